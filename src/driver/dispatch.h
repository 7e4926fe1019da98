// The steps of one file, by the options of the run, and the error log.
#pragma once

#include <string>

#include "driver/options.h"
#include "driver/run_state.h"
#include "util/files.h"

// What the steps did to the file itself.
struct FileSteps {
  bool archiverRewrote = false;  // an archiver may have rewritten the file
  bool archiverFailed = false;   // its archiver step failed and was logged
};

// Runs the file's steps; `stamp` is the file's stamp as read, whose date a
// record in the FILES.BBS form takes. Under -4, on a host whose names ignore
// case, the name is lowered first, and the steps after it take the lowered
// name; elsewhere every step takes the name as stored.
FileSteps processFile(const Options& options, Run& run, std::string& name,
                      const dos::FileStamp& stamp);

// A dry run's steps of the file: the same record search, with what the run
// would do printed under the file's name instead of done. The descript.ion
// table is loaded and filled in memory only.
void planFile(const Options& options, Run& run, std::string& name, const dos::FileStamp& stamp);

// Appends the name to "LABELIST.err" in the start directory.
void logArchiveError(Run& run, const std::string& name);
