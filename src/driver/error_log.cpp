#include "driver/error_log.h"

#include "archive/commenter.h"
#include "driver/paths.h"
#include "util/append_target.h"
#include "util/control_bytes.h"

namespace {

constexpr const char kErrorLogName[] = "LABELIST.err";

}  // namespace

std::string errorLogName(const Run& run) {
  return joinPath(run.startDir, kErrorLogName);
}

void logArchiveError(Run& run, const std::string& name) {
  // The log is opened in the start directory, held since the run began, so
  // the work directory stays current throughout.
  const std::string logName = errorLogName(run);
  dos::TextFile log = dos::openAppendTarget(dos::FileInFolder(run.startFolder, kErrorLogName),
                                            dos::OpenMode::Append, run.startDirInFileArea);
  if (!log) {
    if (!run.errorLogReported)
      run.fail("cannot open the error log " + logName);
    run.errorLogReported = true;
    run.failed = true;
  } else {
    bool written = true;
    if (!run.archiverErrors)
      written = dos::writeLine(*log, "Compression program reports errors in following files").ok();
    // One line a file: a line end (or any control byte) in a stranger's
    // name would make a line that names another file.
    written = dos::writeLine(*log, controlBytesAsQuestionMarks(name)) && written;
    if (!dos::closeText(log) || !written)
      run.fail("cannot write the error log " + logName);
  }
  run.archiverErrors = true;
}

std::string failureText(const std::string& name, const ArchiverStep& step) {
  using Outcome = dos::CommandResult::Outcome;
  const std::string head = name + ": ";
  if (step.line.empty())
    return head + "not run: " + step.reason;
  // A command line stands in quotes; the program's own archiver by its name.
  const bool own = step.way == ArchiverWay::Own;
  const std::string line = own ? step.line : "\"" + step.line + "\"";
  if (!step.reason.empty())
    return head + line + " ran, but " + step.reason;
  switch (step.command.outcome) {
    case Outcome::NotStarted:
      break;
    case Outcome::NotFound:
      return head + line + " was not run: its archiver is not on PATH";
    case Outcome::TimedOut:
      return head + line + " ran longer than " + secondsText(step.timeLimit) +
             " (LABELIST_TIMEOUT) and was stopped";
    case Outcome::TooMuchOutput:
      return head + line + " wrote more than the program keeps of it and was stopped";
    case Outcome::Exited:
      return head + line + " ended with exit status " + std::to_string(step.command.status);
    case Outcome::Killed:
      return head + line + " was ended by signal " + std::to_string(step.command.status);
    case Outcome::Lost:
      return head + line + " ran, but how it ended could not be learnt";
  }
  // A built-in archiver's own words follow, as a program's output does.
  if (own)
    return head + line + " failed";
  return head + line + " was not run: the command processor (COMSPEC) could not be started";
}
