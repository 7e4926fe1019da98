// Archive comments: a record stored as an archive's comment, and an
// archive's listing read back, by the program's own way (the built-in
// archivers, and arj started directly) or by the archivers on PATH, run by
// the command processor in the current directory with the fixed command
// lines. What each kind needs is its row in the table of kinds.h.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "archive/archiver_step.h"
#include "archive/own_way.h"
#include "util/process.h"
#include "util/result.h"

// How the commenter runs its command lines: dos::runCommand, unless a test
// gives another runner.
using CommandRunner = std::function<dos::CommandResult(const std::string& line)>;

// True for a name of one of the archive kinds (by its extension).
bool isArchiveName(const std::string& name);

// The way that LABELIST_ARCHIVERS chooses: unset or empty for the program's
// own, "path" (in any letter case) for the archivers on PATH; the reason
// for any other value.
Result<ArchiverWay> archiverWayOf(const std::optional<std::string>& setting);

// What a step would do for a file, worked out without running or writing
// anything.
struct CommandPlan {
  enum class Kind {
    NoArchive,  // no archive of a known kind: nothing to run
    Refused,    // an archive, but it cannot be given to its archiver
    Run,        // it would be run
  };
  Kind kind = Kind::NoArchive;
  std::string line;    // the outside way: the command line
  std::string shown;   // the dry run's line for it, the way named
  std::string reason;  // why it is refused
};

// How a commenter runs the archivers: the way, and what it starts them with.
struct ArchiverSetup {
  ArchiverWay way = ArchiverWay::Own;
  CommandRunner runCommand = dos::runCommand;
  ProgramRunner runProgram = dos::runProgram;
};

class ArchiveCommenter {
 public:
  using Setup = ArchiverSetup;
  explicit ArchiveCommenter(Setup setup = {});
  // The archivers on PATH, their command lines run by `runner`.
  explicit ArchiveCommenter(CommandRunner runner);

  ArchiverWay way() const { return setup_.way; }
  CommandPlan planComment(const std::string& name) const;
  CommandPlan planListing(const std::string& name) const;

  // Has the archiver store the record's lines as the archive's comment. Fails
  // too where the archive is refused before (a name its archiver would
  // misread, a read-only file), and on the outside way where a scratch file
  // cannot be made (its name is taken); nothing runs then.
  ArchiverStep installComment(const std::string& name, const std::vector<std::string>& recordLines);
  // The archive's listing: on the outside way left in "labelist"
  // (listingName), an earlier one removed first; on the program's own way
  // handed back in memory. Also fails when the ZOO listing cannot be
  // converted.
  ArchiveListing listArchive(const std::string& name);
  // Removes "comment" and "labelist" where this commenter made them, and the
  // private directory of the program's own way.
  void removeScratchFiles();

  // The scratch files that installing a comment into the file, or listing
  // it, makes in the current directory: none for a file that is no archive,
  // and none on the program's own way. Each is made only where its name is
  // free.
  std::vector<std::string> scratchNames(const std::string& name, bool installing,
                                        bool listing) const;

  static constexpr const char* listingName = "labelist";

 private:
  ArchiverStep installOutside(const std::string& name, const std::string& line,
                              const std::vector<std::string>& recordLines);
  ArchiveListing listOutside(const std::string& name, const std::string& line);
  std::optional<dos::CommandResult> runThenRemove(const std::string& line,
                                                  const std::string& extraInput,
                                                  std::vector<std::string>& output);

  Setup setup_;
  OwnWorkspace workspace_;
  bool madeComment_ = false;
  bool madeListing_ = false;
};
