// Binds the visualisation's statistics, achievement and score events to the store.
#pragma once

struct VisLinks;

void MainStoreLinksBind(VisLinks* links);
