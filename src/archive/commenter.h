// Archive comments through the outside archivers (pkzip, arj, pak, zoo),
// run by the command processor in the current directory.
#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "util/dos.h"

// How the commenter runs its command lines: dos::runCommand, unless a test
// gives another runner.
using CommandRunner = std::function<int(const std::string& line)>;

// True for a name of one of the four archive kinds (by its extension).
bool isArchiveName(const std::string& name);

class ArchiveCommenter {
 public:
  explicit ArchiveCommenter(CommandRunner runner = dos::runCommand);

  // Writes the record's lines to "comment" and has the archiver store them
  // as the archive's comment. -1 when the archiver could not be run (also
  // when the base name cannot be put into a command line safely, or a
  // scratch file cannot be prepared); 0 (ZIP, or no archive) or 4 otherwise.
  int installComment(const std::string& name, const std::vector<std::string>& recordLines);
  // Leaves the archive's listing in "labelist" (listingName), an earlier one
  // removed first. -1 when the archiver could not be run (or the ZOO listing
  // could not be converted), else 0.
  int listArchive(const std::string& name);
  // Removes "comment" and "labelist" where this commenter made them.
  void removeScratchFiles();

  static constexpr const char* listingName = "labelist";

 private:
  int runThenRemove(const std::string& line, std::initializer_list<const char*> scratch);

  CommandRunner runner_;
  bool madeComment_ = false;
  bool madeListing_ = false;
};
