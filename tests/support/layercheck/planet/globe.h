// A planet header that reaches up into the simulation: refused by the layer check.
#include "sim/wld.h"
