// The loop over the files that match the FILEMASK's wildcard in the work
// directory: each file's time stamp, the mark, and the file's steps.
#pragma once

#include <string>

#include "driver/options.h"
#include "driver/run_state.h"

void processFiles(Options& options, Run& run, const std::string& wildcard);
