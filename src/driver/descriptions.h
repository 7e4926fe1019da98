// descript.ion for the run: loaded when the first entry is set, and the
// files named like it in other letter case that the run leaves alone named
// on standard error.
#pragma once

#include "driver/run_state.h"
#include "util/text_encoding.h"

// Loads the store unless it is loaded already; a descript.ion that is made
// now is written in `forNewFile`.
void loadDescriptions(Run& run, Area& area, TextEncoding forNewFile);
