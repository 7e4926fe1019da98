// LABELIST.err in the start directory: the files whose archiver step
// failed, appended to across runs.
#pragma once

#include <string>

#include "archive/commenter.h"
#include "driver/run_state.h"

// The log's full name, in the start directory.
std::string errorLogName(const Run& run);

// Appends the name, behind the log's header line once per run.
void logArchiveError(Run& run, const std::string& name);

// The line on standard error for a file whose archiver step failed.
std::string failureText(const std::string& name, const ArchiverStep& step);
