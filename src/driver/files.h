// The loop over the files that match the FILEMASK's wildcard in the work
// directory: each file's time stamp, the mark, and the file's steps.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "driver/options.h"
#include "driver/run_state.h"
#include "driver/step_runner.h"

// The files are taken by their names exactly as the directory search found
// them. A stop signal ends the loop after the file in hand; the result is
// the number of files handled.
std::size_t processFiles(const Options& options, Run& run, StepRunner& runner,
                         const std::vector<std::string>& names);
