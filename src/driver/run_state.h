// The state of one run: the names fixed at its start, what has gone wrong so
// far, and the long-lived objects of its steps. runMain owns it and passes
// it down by reference.
#pragma once

#include <string>

#include "archive/commenter.h"
#include "descfile/store.h"
#include "driver/destination.h"
#include "driver/summary.h"
#include "records/search.h"
#include "util/process.h"

struct Run {
  // `list` is DIRN, the list of the start directory, as an absolute path.
  Run(std::string list, std::string destination, CommandRunner runner = dos::runCommand)
      : list(list),
        commenter(std::move(runner)),
        destination(std::move(destination)),
        imports(std::move(list)) {}

  std::string startDir;  // current directory when the run started
  std::string workDir;   // the directory part of FILEMASK

  bool archiverErrors = false;    // a file was logged in LABELIST.err
  bool failed = false;            // something else failed (exit status 1)
  bool errorLogReported = false;  // the error log could not be opened, said once
  bool storeChanged = false;      // a descript.ion entry was set or refused
  RunSummary summary;

  RecordList list;
  DescriptionStore store;
  ArchiveCommenter commenter;
  Destination destination;             // of -t, or of -g
  Destination imports;                 // where -d appends: DIRN, named as for -g
  bool archiveReadersMissing = false;  // -d found no lsar or unar, said once
  bool destinationIsList = false;      // -t appends to the list itself
};
