// The state of one run: the names fixed at its start, what has gone wrong so
// far, and the long-lived objects of its steps; and of the area in hand, the
// work directory whose files are taken. runMain owns both and passes them
// down by reference.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "archive/commenter.h"
#include "descfile/store.h"
#include "driver/output.h"
#include "driver/progress.h"
#include "driver/summary.h"
#include "records/gone_records.h"
#include "records/record_file.h"
#include "records/search.h"
#include "util/files.h"
#include "util/held_folder.h"
#include "util/journal.h"
#include "util/names.h"
#include "util/process.h"
#include "util/session.h"

// What a run reaches outside itself through, replaced by the tests.
struct RunServices {
  CommandRunner runner = dos::runCommand;
  // Programs started directly (arj, on the program's own way).
  ProgramRunner programRunner = dos::runProgram;
  // Where the dry run looks for the programs the run would start.
  ProgramFinder findProgram = dos::findOnPath;
  // Which way the archives go: LABELIST_ARCHIVERS (see archiverWayOf).
  std::optional<std::string> archiversSetting = dos::getEnv("LABELIST_ARCHIVERS");
  // How long an archiver (and lsar and unar) may run: LABELIST_TIMEOUT (see
  // archiverTimeLimitOf).
  std::optional<std::string> timeoutSetting = dos::getEnv("LABELIST_TIMEOUT");
  // The mark of -m: LABELIST (see parseMarkTime).
  std::optional<std::string> markSetting = dos::getEnv("LABELIST");
  // The first stop signal noted, or 0.
  std::function<int()> stopSignal = dos::pendingStopSignal;
  // The journal of the work directory in hand (see dos::Journal).
  std::function<Result<dos::Journal>()> openJournal = dos::Journal::openerForRun();
  // The journal of another folder the run writes a file in (the shared
  // list's, the catalogue's).
  std::function<Result<dos::Journal>(const dos::HeldFolder&)> openFolderJournal =
      dos::Journal::ofFolder;
  // Whether standard error is a terminal, where a long run shows progress;
  // and the clock that times it.
  bool errorIsTerminal = dos::isTerminal(dos::ConsoleStream::Error);
  Progress::Clock clock = std::chrono::steady_clock::now;
};

struct Run {
  // `text` is the -t file; `way` the way the archives go, `timeLimit` how
  // long each archiver may run.
  // `showProgress`: a long run shows progress where standard error is a
  // terminal.
  Run(Output& output, const RunServices& services, const std::string& startDir,
      const dos::HeldFolder& startFolder, const std::string& text, ArchiverWay way,
      std::chrono::seconds timeLimit, bool showProgress = false)
      : out(output),
        progress(output, showProgress && services.errorIsTerminal, services.clock),
        archivers{way, services.runner, services.programRunner, timeLimit, services.findProgram},
        stopSignal(services.stopSignal),
        openJournal(services.openJournal),
        openFolderJournal(services.openFolderJournal),
        markSetting(services.markSetting),
        startDir(startDir),
        startFolder(startFolder),
        text(text) {}

  // Says what went wrong in one line on standard error; the run ends with
  // exit status 1.
  void fail(const std::string& message) {
    out.error(message);
    failed = true;
  }

  // Says on standard error what the user may want to know that is no
  // failure; left out under -q, where a run that ends well prints nothing.
  void notice(const std::string& message) {
    if (!quiet)
      out.error(message);
  }
  // A journal that cannot be kept, said once in the run.
  void journalProblem(const std::string& reason) {
    if (journalReported)
      return;
    notice("cannot keep the journal of the run's own files (" + reason +
           "); what a killed run leaves is not removed by the next run");
    journalReported = true;
  }

  Output& out;
  Progress progress;
  const ArchiveCommenter::Setup archivers;  // how each area's archivers are run
  const std::function<int()> stopSignal;
  const std::function<Result<dos::Journal>()> openJournal;
  const std::function<Result<dos::Journal>(const dos::HeldFolder&)> openFolderJournal;
  const std::optional<std::string> markSetting;
  const std::string startDir;  // current directory when the run started
  // The same folder, held: LABELIST.err and "dir" are opened in it.
  const dos::HeldFolder startFolder;
  bool quiet = false;  // -q: notices are left out

  bool archiverErrors = false;         // a file was logged in LABELIST.err
  bool failed = false;                 // something else failed (exit status 1)
  bool errorLogReported = false;       // the error log could not be opened, said once
  bool archiveReadersMissing = false;  // -d found no lsar or unar, said once
  bool journalReported = false;        // a journal that cannot be kept, said once
  RunSummary totals;                   // of every area
  std::size_t filesFound = 0;          // files found in the areas taken so far
  std::size_t filesHandled = 0;        // of them, files handled
  bool startDirInFileArea = false;     // the start directory is an area or below one

  RecordFile text;  // where -t appends
  // --prune: where the records and entries taken out are appended.
  RecordFile pruned{""};
  // Under -r with one list for every area: the names of the files of the
  // areas taken, which its records are judged by once the walk is done.
  NamesPresent namesOfAreas;
  // An area was skipped or not reached: the files of every area are not
  // known.
  bool areaLeftOut = false;
  // --catalogue: the records for the -t file, gathered in memory and
  // written in its place when the run ends (open only then).
  dos::TextFile catalogue;
  // The file in hand's record as read and as laid out, their strings used
  // again from file to file.
  Record found;
  std::size_t foundTextLimit = 0;  // its text's limit as read from the list; 0: not from it
  FormattedRecord laidOut;
  // --long: the record read again with all of its text; -t: the record
  // laid out in the -t file's encoding where the list's differs.
  Record wholeRecord;
  FormattedRecord laidOutForText;
  std::set<std::string> cutListsReported;  // lists whose long lines were said cut
  // -m -u under -r with a list that every area shares: the marks of the
  // files whose record waits for that list's rewrite at the end of the
  // run, in their areas' folders, stamped only once it landed.
  struct HeldMark {
    std::string shown;  // as the error log names it
    dos::FileInFolder file;
    dos::FileStamp stamp;
  };
  std::vector<HeldMark> marksAfterList;
};

// One work directory of the run: the FILEMASK's directory, and under -r
// each directory below it.
struct Area {
  // `shown` is the area's path from the FILEMASK's directory, empty for that
  // one; `list` the list it uses.
  Area(const Run& run, const std::string& shown, RecordList& list)
      : shown(shown), list(list), commenter(run.archivers) {}

  // A file of the area as the error log names it: by its path from the
  // FILEMASK's directory.
  std::string logName(const std::string& file) const {
    return shown.empty() ? file : shown + dos::pathSeparator() + file;
  }

  const std::string shown;
  RecordList& list;  // searched, and appended to by -g and -d
  // The area's lock while the run works there (a real run).
  std::optional<dos::DirectoryLock> lock;
  // What the run makes under a name in the area, and its private folders,
  // recorded outside it (a real run, where the journal can be kept).
  std::optional<dos::Journal> journal;
  DescriptionStore store;
  // The names equal to descript.ion but for letter case that the area's
  // directory search found, for the store to choose from.
  std::vector<std::string> descriptionsInOtherCase;
  bool storeChanged = false;  // a descript.ion entry was set or refused
  ArchiveCommenter commenter;
  RunSummary summary;
  bool textIsList = false;  // -t names the area's list itself
  // -u: the list is rewritten at the end of this area (false for a list
  // that every area of -r shares, rewritten once at the end of the run).
  bool rewritesList = true;
  // -m: the files whose steps all landed, with the stamp that marks them,
  // stamped once the area's descript.ion and -t file are written too.
  struct Mark {
    std::string name;
    dos::FileStamp stamp;
    bool waitsForList = false;  // its record's update waits for a shared list
  };
  std::vector<Mark> marksToStamp;
};
