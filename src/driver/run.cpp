#include "driver/run.h"

#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "archive/member_description.h"
#include "driver/files.h"
#include "driver/import.h"
#include "driver/info_request.h"
#include "driver/options.h"
#include "driver/paths.h"
#include "driver/run_state.h"
#include "driver/summary.h"
#include "driver/usage.h"
#include "util/console.h"
#include "util/dirs.h"
#include "util/names.h"
#include "util/session.h"
#include "util/text.h"
#include "util/text_stream.h"

namespace {

// DIRN must be a regular file: a FIFO would block, a device never end.
bool isOtherThanAFile(const std::string& name) {
  const dos::EntryKind kind = dos::entryKind(name);
  return kind != dos::EntryKind::Missing && kind != dos::EntryKind::Regular;
}

// Why the list cannot be read; no value when it can.
std::optional<std::string> listUnreadable(const std::string& name) {
  if (isOtherThanAFile(name))
    return "no regular file (a FIFO, a device or a directory is never read)";
  const Result<dos::TextFile> opened = dos::tryOpenText(name, dos::OpenMode::Read);
  if (opened)
    return std::nullopt;
  return opened.reason();
}

// One line on standard error; the run ends before any file is touched.
int refuse(const std::string& reason) {
  printError(reason + "; no file processed");
  return 1;
}

// The files the run makes for itself in the work directory, for the files
// found there.
std::set<std::string> scratchNamesNeeded(const Options& options,
                                         const std::vector<std::string>& names) {
  std::set<std::string> needed;
  for (const std::string& name : names)
    for (const std::string& scratch :
         ArchiveCommenter::scratchNames(name, options.optComment, options.optGet))
      needed.insert(scratch);
  if (options.optShort && !names.empty())
    needed.insert(DescriptionStore::scratchName);
  return needed;
}

// What stands in the run's way in the work directory, before the first
// file: a name the run needs for a file of its own that is taken by anything
// at all, or a descript.ion that is no regular file.
std::optional<std::string> workDirProblem(const Options& options,
                                          const std::vector<std::string>& names) {
  for (const std::string& name : scratchNamesNeeded(options, names))
    if (dos::entryKind(dos::Exact(name)) != dos::EntryKind::Missing)
      return "the work directory holds \"" + name +
             "\", a name the run needs for a file of its own";
  if (!options.optShort || names.empty())
    return std::nullopt;
  const dos::EntryKind descript = dos::entryKind(dos::Exact(DescriptionStore::fileName));
  if (descript != dos::EntryKind::Missing && descript != dos::EntryKind::Regular)
    return std::string("the work directory's ") + DescriptionStore::fileName +
           " is no regular file";
  return std::nullopt;
}

int stoppedBySignal(int signal, std::size_t handled, std::size_t found) {
  printError("stopped by signal " + std::to_string(signal) + " after " + std::to_string(handled) +
             " of " + std::to_string(found) + " files");
  return dos::stoppedExitStatus(signal);
}

void reportIgnoredWords(const Options& options) {
  for (const std::string& word : options.ignoredWords)
    printError("ignored \"" + word + "\": not an option");
}

void printSummary(const Options& options, const Run& run) {
  for (const std::string& line : summaryLines(options, run.summary))
    printError(line);
}

// Under -g the record search of the list is skipped, so no record of the
// file is at hand: -c and -4 would have nothing to install.
void dropOptionsThatNeedTheList(Options& options) {
  if (!options.optGet || (!options.optComment && !options.optShort))
    return;
  printError("-c and -4 are ignored together with -g");
  options.optComment = false;
  options.optShort = false;
}

// Under -g the list is not searched, so -d could not tell which files lack
// a record.
void dropDescribeUnderGet(Options& options) {
  if (!options.optGet || !options.optDescribe)
    return;
  printError("-d is ignored together with -g");
  options.optDescribe = false;
}

// `listPath` is the list of the start directory, as an absolute path.
std::string destinationName(const Options& options, const std::string& listPath,
                            const std::string& startDir) {
  std::string name;
  if (options.optText) {
    if (options.textWord.size() == 2) {
      name = joinPath(startDir, "dir");
    } else {
      name = options.textWord;
      deleteChars(name, 1, 2);
    }
  }
  if (options.optGet)
    name = listPath;
  return name;
}

// A wildcard that still names a drive ("J:*.ZIP") or starts at the root
// ("\*.ZIP") is searched where it points: that place becomes the work
// directory, so that the names found are opened there.
void moveLocationIntoWorkDir(std::string& wildcard, std::string& workDir) {
  if (wildcard.size() >= 2 && wildcard[1] == ':') {
    workDir = wildcard.substr(0, 2) + ".";
    wildcard.erase(0, 2);
  } else if (!wildcard.empty() && dos::isPathSeparator(wildcard[0])) {
    workDir = std::string(1, wildcard[0]);
    wildcard.erase(0, 1);
  }
}

// The work directory and the wildcard searched in it.
std::string splitFileMask(const std::string& fileMask, std::string& workDir) {
  std::string wildcard;
  splitDirMask(fileMask, workDir, wildcard, false);
  moveLocationIntoWorkDir(wildcard, workDir);
  if (wildcard.empty())
    wildcard = "*.*";
  return wildcard;
}

void saveDescriptions(Run& run) {
  const SaveResult saved = run.store.save();
  if (saved.status == SaveResult::Status::NotUpdated) {
    printError("descript.ion was not updated: " + saved.reason);
    run.failed = true;
  }
}

// A dry run opened nothing to write, made no scratch file and set no entry,
// so it ends the same way without writing anything.
void finishRun(const Options& options, Run& run) {
  if (!closeAndReport(run.destination))
    run.failed = true;
  run.commenter.removeScratchFiles();
  if (options.optShort && run.storeChanged)
    saveDescriptions(run);
  static_cast<void>(changeDriveDir(run.startDir));
  if (run.archiverErrors) {
    printLine("There are errors in one or more files");
    printLine("Check LABELIST.ERR");
  }
}

}  // namespace

int runMain(const std::vector<std::string>& commandLine, CommandRunner runner) {
  if (auto status = answerInfoRequest(commandLine))
    return *status;
  if (commandLine.size() < 2) {
    printUsage();
    return 0;
  }
  // From here a stop signal ends the run at the file in hand, cleanly.
  const dos::StopSignals stopSignals;
  const std::vector<std::string> words(commandLine.begin() + 1, commandLine.end());
  Options options = readOptions(words);
  reportIgnoredWords(options);
  const std::string& listName = words[0];
  if (!options.optGet) {
    if (const std::optional<std::string> reason = listUnreadable(listName)) {
      printLine("No such file");
      printError(listName + ": " + *reason);
      return 1;
    }
  }
  if (!options.optComment && !options.optShort && !options.optText && !options.optGet &&
      !options.optDescribe) {
    printLine("Nothing to do");
    return 0;
  }
  dropOptionsThatNeedTheList(options);
  dropDescribeUnderGet(options);
  const std::string startDir = dos::getCwd();
  if (startDir.empty()) {
    printError("cannot read the current directory");
    return 1;
  }
  // A relative DIRN is the list of the start directory for the whole run,
  // after the work directory has become current too.
  const std::string listPath = dos::absolutePath(listName);
  Run run(listPath, destinationName(options, listPath, startDir), std::move(runner));
  run.startDir = startDir;
  // Under -g the list is where the records go.
  if (options.optGet && isOtherThanAFile(run.destination.name()))
    return refuse("the description list " + run.destination.name() + " is no regular file");
  const std::string fileMask = words.size() > 1 ? words[1] : "";
  const std::string wildcard = splitFileMask(fileMask, run.workDir);
  if (const Status entered = changeDriveDir(run.workDir); !entered)
    return refuse(entered.reason());
  // One run at a time in a directory: another one's scratch files and
  // descript.ion would be mixed with this one's. A dry run changes nothing.
  std::optional<dos::DirectoryLock> lock;
  if (!options.dryRun && lock.emplace().state() == dos::DirectoryLock::State::Busy)
    return refuse("another run is working in " + dos::getCwd());
  const std::vector<std::string> names = dos::findFiles(wildcard);
  if (const std::optional<std::string> problem = workDirProblem(options, names))
    return refuse(*problem);
  run.destinationIsList = options.optText && dos::sameFile(run.destination.name(), listPath);
  if (options.optDescribe && !archiveReadersInstalled()) {
    reportArchiveReadersMissing(run);
    options.optDescribe = false;
  }
  const std::size_t handled = processFiles(options, run, names);
  if (names.empty())
    printError("no file matches \"" + fileMask + "\"");
  finishRun(options, run);
  printSummary(options, run);
  if (const int signal = dos::pendingStopSignal())
    return stoppedBySignal(signal, handled, names.size());
  return run.archiverErrors || run.failed ? 1 : 0;
}
