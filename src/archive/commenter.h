// Archive comments through the outside archivers (pkzip, arj, pak, zoo),
// run by the command processor in the current directory.
#pragma once

#include <functional>
#include <string>

class ArchiveCommenter {
 public:
  // Stores the record in "comment" as the archive's comment. -1 when the
  // archiver could not be run (also when the base name cannot be put into a
  // command line safely, or a scratch file cannot be prepared); 0 (ZIP, or
  // no archive) or 4 otherwise.
  int installComment(const std::string& name);
  // Leaves the archive's listing in "labelist". -1 when the archiver could
  // not be run (or the ZOO listing could not be converted), else 0.
  int listArchive(const std::string& name);
};

// How the commenter runs its command lines: dos::runCommand, unless a test
// puts another runner in its place. An empty runner restores the default.
using CommandRunner = std::function<int(const std::string& line)>;
void setCommandRunner(CommandRunner runner);
