// Archive comments through the outside archivers (pkzip, arj, pak, zoo),
// run by the command processor in the current directory.
#pragma once

#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "util/process.h"

// How the commenter runs its command lines: dos::runCommand, unless a test
// gives another runner.
using CommandRunner = std::function<dos::CommandResult(const std::string& line)>;

// True for a name of one of the four archive kinds (by its extension).
bool isArchiveName(const std::string& name);

// The command line a step would run for a file, worked out without running
// or writing anything.
struct CommandPlan {
  enum class Kind {
    NoArchive,  // no archive of the four kinds: nothing to run
    Refused,    // an archive, but its name cannot be put into a command line
    Run,        // `line` is run
  };
  Kind kind = Kind::NoArchive;
  std::string line;
  std::string reason;  // why it is refused
};

// What an archiver step did.
struct ArchiverStep {
  enum class Outcome {
    NothingToRun,  // no archive of the four kinds
    Done,          // the command ended with status 0
    Failed,        // it ended otherwise, or could not be run
  };
  Outcome outcome = Outcome::NothingToRun;
  std::string line;            // the command line run; empty when none was
  dos::CommandResult command;  // how it ended, when one was run
  std::string reason;          // why it failed, when that is not the command's status

  bool failed() const { return outcome == Outcome::Failed; }
  bool ran() const { return !line.empty(); }
};

class ArchiveCommenter {
 public:
  explicit ArchiveCommenter(CommandRunner runner = dos::runCommand);

  static CommandPlan planComment(const std::string& name);
  static CommandPlan planListing(const std::string& name);

  // Writes the record's lines to "comment" and has the archiver store them
  // as the archive's comment. Also fails when a scratch file cannot be
  // made (its name is taken), or the name is refused, such as one holding a
  // wildcard (then nothing runs).
  ArchiverStep installComment(const std::string& name, const std::vector<std::string>& recordLines);
  // Leaves the archive's listing in "labelist" (listingName), an earlier one
  // removed first. Also fails when the ZOO listing cannot be converted.
  ArchiverStep listArchive(const std::string& name);
  // Removes "comment" and "labelist" where this commenter made them.
  void removeScratchFiles();

  // The scratch files that installing a comment into the file, or listing
  // it, makes in the current directory (none for a file that is no archive).
  // Each is made only where its name is free.
  static std::vector<std::string> scratchNames(const std::string& name, bool installing,
                                               bool listing);

  static constexpr const char* listingName = "labelist";

 private:
  std::optional<dos::CommandResult> runThenRemove(const std::string& line,
                                                  std::initializer_list<const char*> madeForIt);
  ArchiverStep ranComment(const std::string& line, std::initializer_list<const char*> madeForIt);

  CommandRunner runner_;
  bool madeComment_ = false;
  bool madeListing_ = false;
};
