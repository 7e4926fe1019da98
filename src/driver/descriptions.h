// descript.ion for the run: loaded when the first entry is set, and the
// files named like it in other letter case that the run leaves alone named
// on standard error.
#pragma once

#include "driver/run_state.h"

// Loads the store unless it is loaded already.
void loadDescriptions(Run& run, Area& area);
