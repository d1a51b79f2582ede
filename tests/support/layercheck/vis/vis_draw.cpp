// A draw file that reads the mailbox: refused by the layer check.
#include "engine/packet.h"
