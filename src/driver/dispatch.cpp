#include <string>

#include "archive/commenter.h"
#include "descfile/store.h"
#include "driver/globals.h"
#include "driver/paths.h"
#include "driver/run.h"
#include "records/search.h"
#include "util/console.h"

namespace {

// Under -g the listing of this very file is the only one searched: an old
// "labelist" goes first, and a file for which no listing was made (no
// archive, or the archiver could not be run) gets no record appended.
int retrieveFromArchive(const std::string& name) {
  dos::removeFile("labelist");
  int result = archiveCommenter.listArchive(name);
  if (result == 0 && dos::fileExists("labelist")) findInListing(name);
  return result;
}

}  // namespace

void processFile(std::string& name) {
  if (!optGet && findInList(name) != 1) return;
  if (optShort) addShortDescription(name);
  bool archiverRan = false;
  int stepResult = 0;
  if (optComment) {
    stepResult = archiveCommenter.installComment(name);
    archiverRan = true;
  }
  if (optGet) {
    stepResult = retrieveFromArchive(name);
    archiverRan = true;
  }
  if (archiverRan && stepResult == -1) logArchiveError(name);
}

void logArchiveError(const std::string& name) {
  // The log is addressed by its full name in the start directory, so the
  // work directory stays current throughout.
  std::string logName = joinPath(startDir, "LABELIST.err");
  dos::TextStream* log = dos::openText(logName, dos::OpenMode::Append);
  if (!log) {
    static bool reported = false;
    if (!reported) printError("cannot open the error log " + logName);
    reported = true;
    runFailed = true;
  } else {
    bool written = true;
    if (errorFlag == 0) written = dos::writeLine(*log, "Compression program reports errors in following files");
    written = dos::writeLine(*log, name) && written;
    if (!dos::closeText(log) || !written) {
      printError("cannot write the error log " + logName);
      runFailed = true;
    }
  }
  errorFlag = -1;
}
