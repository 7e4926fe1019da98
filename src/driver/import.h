// -d: a record made for a file that the list holds none for, from the
// description its uploader packed into the archive (FILE_ID.DIZ, else
// DESC.SDI). The record is appended to DIRN and is the file's record for the
// rest of the run.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "driver/run_state.h"
#include "records/record.h"
#include "util/files.h"

struct ImportedRecord {
  std::vector<std::string> lines;  // as they are appended to DIRN
  Record record;                   // as a search of the list reads them back
};

// Reads the archive's description and makes the record of it; no value when
// the file is no archive or holds no description, or when the record cannot
// be made (then with a line on standard error). Nothing is written.
// The record takes the file's size and the date word of its `stamp`.
std::optional<ImportedRecord> makeImportedRecord(Run& run, const std::string& name,
                                                 const dos::FileStamp& stamp);

// makeImportedRecord, then the record appended to DIRN; no value when it
// could not be appended (then with a line on standard error).
std::optional<Record> importDescription(Run& run, const std::string& name,
                                        const dos::FileStamp& stamp);

// The line said once when lsar or unar is not on PATH.
void reportArchiveReadersMissing(Run& run);
