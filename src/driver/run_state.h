// The state of one run: the names fixed at its start, what has gone wrong so
// far, and the long-lived objects of its steps. runMain owns it and passes
// it down by reference.
#pragma once

#include <functional>
#include <string>
#include <utility>

#include "archive/commenter.h"
#include "descfile/store.h"
#include "driver/output.h"
#include "driver/summary.h"
#include "records/record_file.h"
#include "records/search.h"
#include "util/process.h"
#include "util/session.h"

// What a run reaches outside itself through, replaced by the tests.
struct RunServices {
  CommandRunner runner = dos::runCommand;
  // The first stop signal noted, or 0.
  std::function<int()> stopSignal = dos::pendingStopSignal;
};

struct Run {
  // `list` is DIRN, the list of the start directory, named by an absolute
  // path; `text` the -t file.
  Run(Output& output, const RunServices& services, const std::string& startDir, RecordList list,
      const std::string& text)
      : out(output),
        stopSignal(services.stopSignal),
        startDir(startDir),
        list(std::move(list)),
        commenter(services.runner),
        text(text) {}

  // Says what went wrong in one line on standard error; the run ends with
  // exit status 1.
  void fail(const std::string& message) {
    out.error(message);
    failed = true;
  }

  Output& out;
  const std::function<int()> stopSignal;
  const std::string startDir;  // current directory when the run started
  std::string workDir;         // the directory part of FILEMASK

  bool archiverErrors = false;    // a file was logged in LABELIST.err
  bool failed = false;            // something else failed (exit status 1)
  bool errorLogReported = false;  // the error log could not be opened, said once
  bool cutLinesReported = false;  // the list's long lines were cut, said once
  bool storeChanged = false;      // a descript.ion entry was set or refused
  RunSummary summary;

  RecordList list;  // DIRN: searched, and appended to by -g and -d
  // The file in hand's record as read and as laid out, their strings used
  // again from file to file.
  Record found;
  FormattedRecord laidOut;
  DescriptionStore store;
  ArchiveCommenter commenter;
  RecordFile text;                     // where -t appends
  bool textIsList = false;             // -t names the list itself
  bool archiveReadersMissing = false;  // -d found no lsar or unar, said once
};
