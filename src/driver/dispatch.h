// The steps of one file, by the options of the run, and the error log.
#pragma once

#include <string>

#include "driver/options.h"
#include "driver/run_state.h"

// What the steps did to the file itself.
struct FileSteps {
  bool archiverRewrote = false;  // an archiver may have rewritten the file
};

// Runs the file's steps; under -4 the name is lowered first, and the steps
// after it take the lowered name.
FileSteps processFile(const Options& options, Run& run, std::string& name);

// Appends the name to "LABELIST.err" in the start directory.
void logArchiveError(Run& run, const std::string& name);
