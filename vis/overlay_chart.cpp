// The economy chart: each product's history, with a legend that shows or hides it and a
// zoom that folds several history entries into one point.
#include "vis/overlay.h"

void Overlay::DrawEconomyWindow() {}
