#include "driver/run.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "driver/area.h"
#include "driver/dispatch.h"
#include "driver/dry_runner.h"
#include "driver/error_log.h"
#include "driver/files.h"
#include "driver/info_request.h"
#include "driver/options.h"
#include "driver/paths.h"
#include "driver/prune.h"
#include "driver/real_runner.h"
#include "driver/record_update.h"
#include "driver/run_state.h"
#include "driver/summary.h"
#include "driver/usage.h"
#include "driver/walk.h"
#include "util/append_target.h"
#include "util/dirs.h"
#include "util/held_folder.h"
#include "util/names.h"
#include "util/session.h"
#include "util/text.h"
#include "util/text_stream.h"

namespace {

// A name that does not lead from the current directory.
bool isAbsolute(const std::string& path) {
  return dos::absolutePath(path) == path;
}

// DIRN must be a regular file: a FIFO would block, a device never end.
bool isOtherThanAFile(const dos::FileInFolder& file) {
  const dos::EntryKind kind = dos::entryKind(file, false);
  return kind != dos::EntryKind::Missing && kind != dos::EntryKind::Regular;
}

// One line on standard error; the run ends before any file is touched.
int refuse(Run& run, const std::string& reason) {
  run.out.error(reason + "; no file processed");
  return 1;
}

std::string countOf(std::size_t n, const std::string& what) {
  return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
}

// Under -r the areas not reached were never searched: the files taken and
// the areas done are what can be told.
int stoppedBySignal(const Options& options, Run& run, const Walk& walk, int signal) {
  const std::string after =
      options.recursive
          ? countOf(run.filesHandled, "file") + " in " +
                countOf(static_cast<std::size_t>(walk.counts.taken), "area")
          : std::to_string(run.filesHandled) + " of " + std::to_string(run.filesFound) + " files";
  run.out.error("stopped by signal " + std::to_string(signal) + " after " + after);
  return dos::stoppedExitStatus(signal);
}

// A mistyped long option stops the run before anything is touched.
int refuseCommandLine(const std::string& word, Output& out) {
  out.error("\"" + word + "\" is no option (the nearest is " + nearestLongOption(word) +
            "); usage: labelist DIRN FILEMASK [OPTION]..., see labelist --help");
  return 2;
}

void reportWords(const Options& options, Output& out) {
  for (const std::string& word : options.ignoredWords)
    out.error("ignored \"" + word + "\": not an option");
}

Options countedOptions(const Options& options, const Run&) {
  return options;
}

// Under -r one line per area, then the walk's counts and the totals.
void printSummary(const Options& options, const Run& run, const Walk& walk) {
  const Options counted = countedOptions(options, run);
  for (const AreaSummary& area : walk.areas)
    run.out.error(areaSummaryLine(counted, area.label, area.summary));
  if (options.recursive)
    run.out.error(areaCountsLine(options, walk.counts));
  for (const std::string& line : summaryLines(counted, run.totals))
    run.out.error(line);
}

// Where -t appends: "dir" in the start directory, or the name given after
// -t (a relative one in the work directory, where it is opened; under -r in
// the start directory, the same for every area).
std::string textFileName(const Options& options, const std::string& startDir) {
  if (!options.optText)
    return "";
  if (options.textName.empty())
    return joinPath(startDir, "dir");
  // Either separator parts its names, as in DIRN and FILEMASK.
  std::string name = options.textName;
  std::replace_if(name.begin(), name.end(), dos::isPathSeparator, dos::pathSeparator());
  return options.recursive ? dos::absolutePath(name) : name;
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

// The work directory and the wildcard searched in it. Under -r a FILEMASK
// that names a directory means that directory and every file in it.
std::string splitFileMask(const Options& options, const std::string& fileMask,
                          std::string& workDir) {
  if (options.recursive && dos::entryKind(fileMask) == dos::EntryKind::Directory) {
    workDir = fileMask;
    return "*.*";
  }
  std::string wildcard;
  splitDirMask(fileMask, workDir, wildcard, false);
  moveLocationIntoWorkDir(wildcard, workDir);
  if (wildcard.empty())
    wildcard = "*.*";
  return wildcard;
}

// -m: the marks held for the list that the areas share, stamped once it
// landed; dropped where it did not, so that the next run does that work
// again.
void stampMarksAfterList(Run& run, StepRunner& runner, bool listLanded) {
  if (listLanded)
    for (const Run::HeldMark& mark : run.marksAfterList)
      if (!runner.restoreStamp(mark.file, mark.stamp))
        run.fail("cannot mark " + mark.shown);
  run.marksAfterList.clear();
}

// --catalogue: the -t file replaced by the records gathered, unless a stop
// signal ended the run, which leaves the old one.
void writeCatalogue(Run& run, StepRunner& runner) {
  if (!run.catalogue)
    return;
  if (run.stopSignal() != 0) {
    run.out.error(run.text.name() + " is left as it was: the run was stopped");
    return;
  }
  if (const Status written = runner.writeCatalogue(run); !written)
    run.fail(run.text.name() + " was not written anew: " + written.reason());
}

// The closing lines name the log as DOS did; where names are
// case-sensitive, one more line names it as it is on disk.
void finishRun(Run& run, StepRunner& runner) {
  writeCatalogue(run, runner);
  run.progress.finish();
  runner.finish(run);
  static_cast<void>(changeDriveDir(run.startDir));
  if (!run.archiverErrors)
    return;
  run.out.line("There are errors in one or more files");
  run.out.line("Check LABELIST.ERR");
  if (!dos::namesIgnoreCase())
    run.out.error("the files are listed in " + errorLogName(run));
}

// Whether records can be appended to the -t file: it opens as the appends
// open it, or where it is missing, it can be made. Nothing is written.
Status canAppendTo(const RecordFile& text, bool inArea, StepRunner& runner) {
  const std::optional<dos::FileInFolder>& file = text.placed();
  if (file && dos::entryKind(*file, false) != dos::EntryKind::Missing) {
    const Result<dos::TextFile> opened =
        dos::tryOpenAppendTarget(*file, dos::OpenMode::Append, inArea);
    return opened ? success() : Status(failure(opened.reason()));
  }
  if (file)
    return runner.canMakeFilesIn(file->folder);
  std::string dir;
  std::string name;
  splitDirMask(text.name(), dir, name, false);
  return runner.canMakeFilesIn(dir);
}

// Where the -t file lies: "dir" in the start directory; a name given, from
// the start directory under -r, else from the work directory, once that is
// current (`inWorkDir`).
void placeText(const Options& options, Run& run, bool inWorkDir) {
  if (!options.optText)
    return;
  if (options.textName.empty()) {
    if (!inWorkDir)
      run.text.place(dos::FileInFolder(run.startFolder, "dir"));
    return;
  }
  // A name under -r is placed before the work directory is entered, one
  // without -r once it is.
  if (inWorkDir == options.recursive)
    return;
  if (Result<dos::FileInFolder> file = dos::placeTyped(options.textName))
    run.text.place(file.take());
}

// Whether the file lies in the file area, the current directory's tree: by
// its folder where it has been placed.
bool liesInArea(const RecordFile& file, const dos::HeldFolder& here) {
  if (file.placed())
    return dos::liesWithin(file.placed()->folder, here);
  return fileLiesWithin(file.name(), ".");
}

// A FILEMASK that names a directory without its separator is the name of
// that directory in its parent, where it matches no file.
std::optional<std::string> maskNamesADirectory(const std::string& fileMask,
                                               const std::string& wildcard) {
  if (dos::entryKind(dos::Exact(wildcard)) != dos::EntryKind::Directory ||
      !dos::findFiles(wildcard).empty())
    return std::nullopt;
  return fileMask + " is a directory: write " + fileMask + dos::pathSeparator() + " for its files";
}

// The --prune file must lie outside the file area, where the records taken
// out would be files' records again, and must not be the list itself.
std::optional<std::string> pruneFileProblem(const Run& run,
                                            const std::optional<RecordList>& sharedList,
                                            const dos::HeldFolder& here) {
  if (liesInArea(run.pruned, here))
    return "--prune=" + run.pruned.name() + " lies in the file area; it must lie outside it";
  if (sharedList && run.pruned.isSameFileAs(sharedList->file()))
    return "--prune=" + run.pruned.name() + " is the list itself";
  return std::nullopt;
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
  if (!options.unknownLongOption.empty())
    return refuseCommandLine(options.unknownLongOption, out);
  if (!options.badOption.empty()) {
    out.error(options.badOption + "; see labelist --help");
    return 2;
  }
  if (!options.quiet)
    reportWords(options, out);
  const std::string& listName = words[0];
  const bool listPerArea = options.recursive && !isAbsolute(listName);
  // A relative DIRN is the list of the start directory for the whole run,
  // after the work directory has become current too; under -r it is each
  // area's own. The list is read here, once: the run searches it in memory.
  // Under -g it is only appended to.
  const std::string listPath = dos::absolutePath(listName);
  const std::string fileMask = words.size() > 1 ? words[1] : "";
  std::string topDir;
  const std::string wildcard = splitFileMask(options, fileMask, topDir);
  std::optional<RecordList> sharedList;
  if (!options.optGet && !listPerArea) {
    // A list in the file area is never read through a link a stranger put
    // in its place.
    Result<dos::FileInFolder> listFile = dos::placeTyped(listName);
    const Result<dos::HeldFolder> top = dos::HeldFolder::typed(topDir.empty() ? "." : topDir);
    const bool listInArea = listFile && (!top || dos::liesWithin(listFile->folder, *top));
    Result<RecordList> read = listFile ? RecordList::read(listPath, *listFile, listInArea)
                                       : Result<RecordList>(failure(listFile.reason()));
    if (!read) {
      out.line("No such file");
      out.error(listName + ": " + read.reason());
      return 1;
    }
    sharedList.emplace(read.take());
  }
  if (!asksForWork(options)) {
    out.line("Nothing to do");
    return 0;
  }
  if (!options.quiet)
    for (const std::string& dropped : options.dropped)
      out.error(dropped);
  // Which way the archives go; a value that names none stops a run that
  // would use them, before anything is touched.
  const Result<ArchiverWay> way = archiverWayOf(services.archiversSetting);
  if (!way && (options.optComment || options.optGet)) {
    out.error(way.reason() + "; no file processed");
    return 1;
  }
  // How long an archiver may run; a value that is no limit stops a run that
  // would start them.
  const Result<std::chrono::seconds> timeLimit = archiverTimeLimitOf(services.timeoutSetting);
  if (!timeLimit && (options.optComment || options.optGet || options.optDescribe)) {
    out.error(timeLimit.reason() + "; no file processed");
    return 1;
  }
  const std::string startDir = dos::getCwd();
  const Result<dos::HeldFolder> startFolder = dos::HeldFolder::current();
  if (startDir.empty() || !startFolder) {
    out.error("cannot read the current directory");
    return 1;
  }
  Run run(out, services, startDir, *startFolder, textFileName(options, startDir),
          way ? *way : ArchiverWay::Own, timeLimit ? *timeLimit : kDefaultTimeLimit,
          !options.quiet);
  run.quiet = options.quiet;
  placeText(options, run, false);
  if (options.optPrune) {
    Result<dos::FileInFolder> pruned = dos::placeTyped(options.pruneFile);
    if (!pruned)
      return refuse(run, "cannot reach " + options.pruneFile + ": " + pruned.reason());
    run.pruned = RecordFile(options.pruneFile, pruned.take(), false);
  }
  // Under -g the list is where the records go.
  if (options.optGet && !listPerArea) {
    const Result<dos::FileInFolder> listFile = dos::placeTyped(listName);
    if (!listFile)
      return refuse(
          run, "the description list " + listPath + " cannot be reached: " + listFile.reason());
    if (isOtherThanAFile(*listFile))
      return refuse(run, "the description list " + listPath + " is no regular file");
    sharedList.emplace(RecordList::forAppending(listPath, *listFile, false));
  }
  if (const Status entered = changeDriveDir(topDir); !entered)
    return refuse(run, entered.reason());
  placeText(options, run, true);
  if (!options.recursive) {
    if (const std::optional<std::string> directory = maskNamesADirectory(fileMask, wildcard)) {
      out.error(*directory);
      return 1;
    }
  }
  // The files the run appends to that lie in the file area (a strangers'
  // place) are never written through a link, whichever area is current.
  const Result<dos::HeldFolder> here = dos::HeldFolder::current();
  if (!here)
    return refuse(run, "cannot read the directory " + topDir + ": " + here.reason());
  run.startDirInFileArea = dos::liesWithin(run.startFolder, *here);
  if (sharedList && liesInArea(sharedList->file(), *here))
    sharedList->keepOffLinks();
  RealRunner realRunner;
  DryRunner dryRunner;
  StepRunner& runner = options.dryRun ? static_cast<StepRunner&>(dryRunner) : realRunner;
  if (options.optText && !options.optGet) {
    const bool textInArea = liesInArea(run.text, *here);
    if (textInArea)
      run.text.keepOffLinks();
    if (const Status can = canAppendTo(run.text, textInArea, runner); !can)
      return refuse(run, "cannot open " + run.text.name() + " to append to it: " + can.reason());
  }
  if (options.optPrune) {
    if (const std::optional<std::string> problem = pruneFileProblem(run, sharedList, *here)) {
      out.error(*problem + "; no file processed");
      return 2;
    }
    if (const Status can = canAppendTo(run.pruned, false, runner); !can)
      return refuse(run, "cannot open " + run.pruned.name() + " to append to it: " + can.reason());
  }
  if (options.catalogue)
    run.catalogue = dos::memoryTextToWrite();
  const std::optional<Mark> mark = readRunMark(options, run);
  if (mark)
    runner.marking(run, stampedTimeOf(*mark));
  const Pass pass{options, run, runner, wildcard, mark};
  Walk walk(pass, topDir, listName, sharedList ? &*sharedList : nullptr);
  if (options.recursive) {
    walk.walkFromHere();
  } else if (walk.takeTop() == AreaOutcome::Refused) {
    return 1;
  }
  if (options.recursive && sharedList && !run.areaLeftOut && walk.counts.unreadable == 0 &&
      run.stopSignal() == 0)
    judgeList(pass, *sharedList, run.namesOfAreas, sharedList->name(),
              "any area of " + areaShownAs(joinPath(topDir, "")));
  if (options.recursive && sharedList) {
    const Status listLanded =
        rewriteUpdatedList(run, runner, *sharedList, nullptr, run.totals.recordsUpdated);
    if (!listLanded)
      run.fail(listLanded.reason());
    stampMarksAfterList(run, runner, listLanded.ok());
  }
  if (run.filesFound == 0)
    run.notice("no file matches \"" + fileMask + "\"");
  finishRun(run, runner);
  if (!options.quiet)
    printSummary(options, run, walk);
  if (const int signal = run.stopSignal())
    return stoppedBySignal(options, run, walk, signal);
  return run.archiverErrors || run.failed ? 1 : 0;
}
