#pragma once

#include "PIByteArray.h"

class ZVKUiLoader;

// Hands one packet of the graphics connection to the plots that the loader indexed for the shown form: a
// point batch goes to every curve that shows its variable, each plot refitted and redrawn once for the
// batch; a completion report goes to every plot that shows the variable. A packet that does not read
// whole, a name no plot shows and every other type change nothing.
void feedGraphicsPacket(const ZVKUiLoader& loader, const PIByteArray& packet);
