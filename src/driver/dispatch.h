// The steps of one file, by the options of the run: worked out once, then
// handed to the run's runner, which does them (or, in a dry run, prints
// them); what they came to is counted and reported here.
#pragma once

#include <string>

#include "driver/options.h"
#include "driver/run_state.h"
#include "driver/step_runner.h"

// What the steps did to the file itself.
struct FileSteps {
  bool archiverRewrote = false;  // an archiver may have rewritten the file
  bool failed = false;           // a step failed or was left out: the file keeps its old stamp
  // The file had a record (found in the list, made by -d, or under -g found
  // in its listing): only then was work done that a mark may stand for.
  bool hadRecord = false;
  // Its record is --no-description's placeholder: no description was
  // there to mark the file for.
  bool placeholder = false;
};

// Runs the file's steps; `stamp` is the file's stamp as read, whose date a
// record in the FILES.BBS form takes. Every step takes the name as stored;
// only descript.ion's entry, on a host whose names ignore case, is lowered.
FileSteps processFile(const Options& options, Run& run, Area& area, StepRunner& runner,
                      const std::string& name, const dos::FileStamp& stamp);

// --catalogue: the record of a file that bears the mark, for the catalogue
// alone; nothing else is done to the file.
void catalogueMarkedFile(Run& run, Area& area, StepRunner& runner, const std::string& name,
                         const dos::FileStamp& stamp);

// The line said once when lsar or unar is not on PATH.
void reportArchiveReadersMissing(Run& run);

// The line said once per list when it holds lines longer than the reader
// takes.
void reportCutLines(Run& run, const Area& area);
