#include "driver/run.h"

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "archive/member_description.h"
#include "driver/dispatch.h"
#include "driver/dry_runner.h"
#include "driver/files.h"
#include "driver/info_request.h"
#include "driver/options.h"
#include "driver/paths.h"
#include "driver/real_runner.h"
#include "driver/run_state.h"
#include "driver/summary.h"
#include "driver/usage.h"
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
  errno = 0;
  if (dos::openText(name, dos::OpenMode::Read))
    return std::nullopt;
  const int reason = errno;
  return reason != 0 ? std::strerror(reason) : "cannot be read";
}

// One line on standard error; the run ends before any file is touched.
int refuse(Run& run, const std::string& reason) {
  run.out.error(reason + "; no file processed");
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

int stoppedBySignal(Run& run, int signal, std::size_t handled, std::size_t found) {
  run.out.error("stopped by signal " + std::to_string(signal) + " after " +
                std::to_string(handled) + " of " + std::to_string(found) + " files");
  return dos::stoppedExitStatus(signal);
}

void reportWords(const Options& options, Output& out) {
  for (const std::string& word : options.ignoredWords)
    out.error("ignored \"" + word + "\": not an option");
}

// -d counts nothing when lsar or unar is missing: it was ignored.
void printSummary(const Options& options, const Run& run) {
  Options counted = options;
  counted.optDescribe = options.optDescribe && !run.archiveReadersMissing;
  for (const std::string& line : summaryLines(counted, run.summary))
    run.out.error(line);
}

// Where -t appends: "dir" in the start directory, or the name given after
// -t (a relative one in the work directory, where it is opened).
std::string textFileName(const Options& options, const std::string& startDir) {
  if (!options.optText)
    return "";
  return options.textName.empty() ? joinPath(startDir, "dir") : options.textName;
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

void finishRun(Run& run, StepRunner& runner) {
  runner.finish(run);
  changeDriveDir(run.startDir);
  if (run.archiverErrors) {
    run.out.line("There are errors in one or more files");
    run.out.line("Check LABELIST.ERR");
  }
}

}  // namespace

int runMain(const std::vector<std::string>& commandLine, Output& out, const RunServices& services) {
  if (auto status = answerInfoRequest(commandLine, out))
    return *status;
  if (commandLine.size() < 2) {
    printUsage(out);
    return 0;
  }
  // From here a stop signal ends the run at the file in hand, cleanly.
  const dos::StopSignals stopSignals;
  const std::vector<std::string> words(commandLine.begin() + 1, commandLine.end());
  const Options options = readOptions(words);
  reportWords(options, out);
  const std::string& listName = words[0];
  if (!options.optGet) {
    if (const std::optional<std::string> reason = listUnreadable(listName)) {
      out.line("No such file");
      out.error(listName + ": " + *reason);
      return 1;
    }
  }
  if (!asksForWork(options)) {
    out.line("Nothing to do");
    return 0;
  }
  for (const std::string& dropped : options.dropped)
    out.error(dropped);
  const std::string startDir = dos::getCwd();
  if (startDir.empty()) {
    out.error("cannot read the current directory");
    return 1;
  }
  // A relative DIRN is the list of the start directory for the whole run,
  // after the work directory has become current too.
  const std::string listPath = dos::absolutePath(listName);
  Run run(out, services, startDir, listPath, textFileName(options, startDir));
  // Under -g the list is where the records go.
  if (options.optGet && isOtherThanAFile(listPath))
    return refuse(run, "the description list " + listPath + " is no regular file");
  const std::string fileMask = words.size() > 1 ? words[1] : "";
  const std::string wildcard = splitFileMask(fileMask, run.workDir);
  if (changeDriveDir(run.workDir) != 0)
    return refuse(run, "cannot enter the directory " + run.workDir);
  // One run at a time in a directory: another one's scratch files and
  // descript.ion would be mixed with this one's. A dry run changes nothing.
  std::optional<dos::DirectoryLock> lock;
  if (!options.dryRun && lock.emplace().state() == dos::DirectoryLock::State::Busy)
    return refuse(run, "another run is working in " + dos::getCwd());
  const std::vector<std::string> names = dos::findFiles(wildcard);
  if (const std::optional<std::string> problem = workDirProblem(options, names))
    return refuse(run, *problem);
  run.textIsList = options.optText && dos::sameFile(run.text.name(), listPath);
  if (options.optDescribe && !archiveReadersInstalled())
    reportArchiveReadersMissing(run);
  RealRunner realRunner;
  DryRunner dryRunner;
  StepRunner& runner = options.dryRun ? static_cast<StepRunner&>(dryRunner) : realRunner;
  const std::size_t handled = processFiles(options, run, runner, names);
  if (names.empty())
    out.error("no file matches \"" + fileMask + "\"");
  finishRun(run, runner);
  printSummary(options, run);
  if (const int signal = run.stopSignal())
    return stoppedBySignal(run, signal, handled, names.size());
  return run.archiverErrors || run.failed ? 1 : 0;
}
