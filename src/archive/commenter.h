// Archive comments through the outside archivers (pkzip, arj, pak, zoo),
// run by the command processor in the current directory.
#pragma once

#include <string>

class ArchiveCommenter {
 public:
  // Stores the record in "comment" as the archive's comment. -1 when the
  // archiver could not be run; 0 (ZIP, or no archive) or 4 otherwise.
  int installComment(const std::string& name);
  // Leaves the archive's listing in "labelist". -1 when the archiver could
  // not be run, else 0.
  int listArchive(const std::string& name);
};
