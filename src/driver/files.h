// The loop over the files that match the FILEMASK's wildcard in the work
// directory: each file's time stamp, the mark, and the file's steps.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "driver/mark.h"
#include "driver/options.h"
#include "driver/run_state.h"
#include "driver/step_runner.h"

// The files are taken by their names exactly as the directory search found
// them. A stop signal ends the loop after the file in hand; the result is
// the number of files handled. `label` names the area under -r, where it
// follows "Working on...".
std::size_t processFiles(const Options& options, Run& run, Area& area, StepRunner& runner,
                         const std::vector<std::string_view>& names,
                         const std::optional<Mark>& mark, const std::string& label);

// The mark of this run, or none when -m is off, or (with one line, under -q
// too) when LABELIST is not set or holds no usable mark.
std::optional<Mark> readRunMark(const Options& options, Run& run);
