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

// A dry run's steps of the file: the same record search, with what the run
// would do printed under the file's name instead of done. The descript.ion
// table is loaded and filled in memory only.
void planFile(const Options& options, Run& run, std::string& name);

// Appends the name to "LABELIST.err" in the start directory.
void logArchiveError(Run& run, const std::string& name);
