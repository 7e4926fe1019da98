// One area of a run, a work directory: its lock, the files the wildcard
// matches there, their steps, and its end.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "driver/mark.h"
#include "driver/options.h"
#include "driver/run_state.h"
#include "driver/step_runner.h"
#include "util/names.h"

// What every area of a run shares.
struct Pass {
  const Options& options;
  Run& run;
  StepRunner& runner;
  const std::string wildcard;
  const std::optional<Mark> mark;
};

enum class AreaOutcome {
  Done,
  Refused,  // something in the area stood in the run's way; nothing done there
};

// The files of the area's loop: those the wildcard matches in the current
// directory, less the run's own files there (the list at `listPath`,
// descript.ion in any letter case, the -t file and LABELIST.err), which are
// never printed, counted or stamped. The names are the listing's own.
std::vector<std::string_view> filesOfArea(const Pass& pass, const dos::DirectoryListing& listing,
                                          const std::string& listPath);
// Whether the directory read now holds any.
bool hasFilesOfArea(const Pass& pass, const std::string& listPath);

// Takes the area, which is the current directory. Without -r a refusal ends
// the run (one line, "no file processed"); under -r the area is skipped.
AreaOutcome takeArea(const Pass& pass, Area& area, const std::string& label);
