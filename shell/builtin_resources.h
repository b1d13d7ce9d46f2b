// The player's built-in resources: the panels' dialog templates, the link's
// pointing hand and the media cells' play and stop icons.
#pragma once

// Registers them with the layer, once a process; before the first window.
void RegisterPlayerResources();
