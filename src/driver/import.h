// -d: a record made for a file that the list holds none for, from the
// description its uploader packed into the archive (FILE_ID.DIZ, else
// DESC.SDI). The record is appended to DIRN and is the file's record for the
// rest of the run.
#pragma once

#include <optional>
#include <string>

#include "driver/run_state.h"
#include "records/record.h"

// No value when the file is no archive, holds no description, or the record
// could not be made or appended (then with a line on standard error).
std::optional<Record> importDescription(Run& run, const std::string& name);

// The line said once when lsar or unar is not on PATH.
void reportArchiveReadersMissing(Run& run);
