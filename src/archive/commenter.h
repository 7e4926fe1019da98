// Archive comments: a record stored as an archive's comment, and an
// archive's listing read back, by the program's own way (the built-in
// archivers, and arj started directly) or by the archivers on PATH, run by
// the command processor with the fixed command lines in the run's private
// directory, on a copy of the archive under its own name, whose result takes
// the archive's place. The program stands in for the lines' redirections
// (the record fed to the archiver's standard input, what it writes gathered
// in memory). What each kind needs is its row in the table of kinds.h.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "archive/archiver_step.h"
#include "archive/own_way.h"
#include "util/journal.h"
#include "util/process.h"
#include "util/result.h"

struct ArchiveKind;

// How the commenter runs its command lines: dos::runCommand, unless a test
// gives another runner.
using CommandRunner = std::function<dos::CommandResult(const dos::CommandCall& call)>;

// True for a name of one of the archive kinds (by its extension).
bool isArchiveName(const std::string& name);

// The way that LABELIST_ARCHIVERS chooses: unset or empty for the program's
// own, "path" (in any letter case) for the archivers on PATH; the reason
// for any other value.
Result<ArchiverWay> archiverWayOf(const std::optional<std::string>& setting);

// The time limit of every archiver (and lsar and unar) that LABELIST_TIMEOUT
// sets: unset or empty for ten minutes, else a whole number of seconds from
// 1 to kLongestTimeLimit; the reason for any other value.
constexpr std::chrono::seconds kDefaultTimeLimit{600};
constexpr long long kLongestTimeLimit = 2000000;
Result<std::chrono::seconds> archiverTimeLimitOf(const std::optional<std::string>& setting);
// "600 seconds", "1 second": a limit as the failure lines name it.
std::string secondsText(std::chrono::seconds limit);

// What a step would do for a file, worked out without running or writing
// anything.
struct CommandPlan {
  enum class Kind {
    NoArchive,  // no archive of a known kind: nothing to run
    Refused,    // an archive, but it cannot be given to its archiver
    Run,        // it would be run
  };
  Kind kind = Kind::NoArchive;
  const ArchiveKind* archive = nullptr;  // the row of the archive's kind, for Run
  std::string line;                      // the outside way: the fixed command line, as shown
  std::string command;                   // and as the command processor is given it
  std::string shown;                     // the dry run's line for it, the way named
  std::string reason;                    // why it is refused
  bool comment = false;                  // a comment's plan, not a listing's
};

// Where a program would be found on PATH: dos::findOnPath, unless a test
// gives another.
using ProgramFinder = std::function<std::optional<std::string>(const std::string& program)>;

// How a commenter runs the archivers: the way, and what it starts them with.
struct ArchiverSetup {
  ArchiverWay way = ArchiverWay::Own;
  CommandRunner runCommand = dos::runCommand;
  ProgramRunner runProgram = dos::runProgram;
  std::chrono::seconds timeLimit = kDefaultTimeLimit;
  ProgramFinder findProgram = dos::findOnPath;
};

class ArchiveCommenter {
 public:
  using Setup = ArchiverSetup;
  explicit ArchiveCommenter(Setup setup = {});
  // The archivers on PATH, their command lines run by `runner`.
  explicit ArchiveCommenter(CommandRunner runner);

  CommandPlan planComment(const std::string& name) const;
  CommandPlan planListing(const std::string& name) const;
  // The plan for storing the record's lines as the comment of the archive
  // `name`, or for its listing, refused where the step would fail before it
  // began: the program it would start is not there (arj on the own way; the
  // command processor and the archiver on the outside way), or the built-in
  // archiver would not take the archive, which is read, never changed (for
  // a comment the new archive made in memory, so that a comment the format
  // cannot hold is refused too; for a listing the listing, in memory).
  // Nothing is started, for the dry run.
  CommandPlan checkedComment(const std::string& name, const std::vector<std::string>& recordLines);
  CommandPlan checkedListing(const std::string& name);

  // Has the archiver store the record's lines as the archive's comment. Fails
  // too where the archive is refused before (a name its archiver would
  // misread, a read-only file), or cannot be copied; nothing runs then. On
  // the outside way "comment", for an archiver that opens it by name, is
  // written beside the copy, and nothing of the file area is opened by the
  // archiver.
  ArchiverStep installComment(const std::string& name, const std::vector<std::string>& recordLines);
  // The size the archive would have with the record as its comment, where
  // that is known before the comment is stored: on the own way, for a kind
  // whose format the program writes itself. Nothing is written.
  std::optional<std::uint64_t> sizeWithComment(const std::string& name,
                                               const std::vector<std::string>& recordLines) const;
  // The archive's listing, in memory either way, as the record search reads
  // it (what "labelist" held).
  ArchiveListing listArchive(const std::string& name);
  // The program's own way's workspace, whose private directory -d's
  // readers work in too.
  OwnWorkspace& workspace() { return workspace_; }
  // Removes the private directory the archivers work in.
  void removeScratchFiles();
  // Records what the commenter makes under a name from now on in the
  // journal (none: nothing is recorded).
  void useJournal(dos::Journal* journal);

 private:
  ArchiverStep installOutside(const std::string& name, const CommandPlan& plan,
                              const std::vector<std::string>& recordLines);
  ArchiveListing listOutside(const std::string& name, const CommandPlan& plan);
  // The plan, checked as checkedComment and checkedListing say; the record's
  // lines for a comment.
  CommandPlan checkedPlan(CommandPlan plan, const std::string& name,
                          const std::vector<std::string>& recordLines);

  Setup setup_;
  OwnWorkspace workspace_;
};
