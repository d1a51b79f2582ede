// The information panels: frame time, the selected train, station and depot with the
// buttons that edit routes and order trains, tile information and messages.
#include "vis/overlay.h"

void Overlay::DrawPanels() {}
