// What an archiver step did, whichever way the archive went.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "util/process.h"

// Which way the archives go: the program's own (the built-in archivers of
// ZIP, PAK and ZOO, and arj started directly), or the archivers found on
// PATH, run through the command processor with the fixed command lines.
enum class ArchiverWay { Own, Path };

struct ArchiverStep {
  enum class Outcome {
    NothingToRun,  // no archive of a known kind
    Done,          // the archiver did it
    Failed,        // it did not, or could not be run
  };
  Outcome outcome = Outcome::NothingToRun;
  ArchiverWay way = ArchiverWay::Path;
  // What ran: the command line (the outside way), or the archiver as a
  // failure line names it (the program's own way); empty when nothing ran.
  std::string line;
  dos::CommandResult command;  // how the command (or arj) ended, where it ran
  std::string reason;          // why it failed, when that is not the command's status
  // The time limit it ran under, which a command that timed out ran into.
  std::chrono::seconds timeLimit{0};
  // The archiver's own output (at most its last lines), when it failed.
  std::vector<std::string> output;
  // The program's own way found the archive changed by someone else since
  // it was read, and left it as it is.
  bool changedMeanwhile = false;
  // The archive has the modification time it had before the step: left as
  // it was, or its new bytes given that time before they took its place
  // (nothing for the file loop to restore).
  bool stampKept = false;

  bool failed() const { return outcome == Outcome::Failed; }
  // Something ran that may have rewritten the archive.
  bool ran() const { return !line.empty(); }
};

// -g: the listing step and, when it went through, the listing itself,
// gathered in memory either way.
struct ArchiveListing {
  ArchiverStep step;
  std::optional<std::string> text;
};

// At most this many of the last lines of an archiver's output are kept.
constexpr std::size_t kOutputLinesKept = 20;

// The most of an archiver's output that is gathered while it stores a
// comment, and of a listing.
constexpr std::size_t kArchiverOutputLimit = std::size_t{1} << 20;
constexpr std::size_t kListingLimit = std::size_t{16} << 20;

// A step that failed before anything ran, and why.
ArchiverStep failedWithout(ArchiverWay way, const std::string& reason);

// The last lines of what a program wrote (CR LF or LF line ends), blank
// lines left out.
std::vector<std::string> lastLinesOf(const std::string& output);
