// The new files of the POSIX host (replace_new_file_posix.cpp): what the host's own
// files share with the replace routine, which makes its new files the same
// way, and the routine's replace by a new file.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/file_identity.h"
#include "util/replace.h"
#include "util/replace_bytes_posix.h"
#include "util/result.h"

namespace dos {

// The file's device, inode and change time, as its status gives them.
FileIdentity identityFrom(const struct stat& info);

// When the file `name` of the folder `at` (AT_FDCWD: the current
// directory), not followed through a link, was made, in nanoseconds, where
// its file system keeps that and it is still of that identity: a time no
// change of the file moves, that a new file taking the inode gets anew.
std::optional<std::int64_t> birthTimeAt(int at, const std::string& name,
                                        const FileIdentity& identity);

// A new file `name` of the current directory holding `bytes`, made as the
// user's umask says: written while it has no name where the file system
// allows, and named only where the name is free, never through a link;
// `note` is told of it as the replace routine tells it. Its identity once
// complete; nothing is left under the name when it cannot be made.
Result<FileIdentity> makeNewFile(const std::string& name, std::string_view bytes,
                                 const NewFileNote& note);

namespace replacing {

Failure replacedMeanwhile(const std::string& path);
Failure appearedMeanwhile(const std::string& path);

// The file replaced, as it was opened and read.
struct OldFile {
  int fd;
  const struct stat& info;
  const FileState& read;
  const std::vector<Attribute>& attributes;
  // Its bytes, where they were read whole: the kept ones are written from
  // them instead of being read again.
  std::optional<std::string_view> held;
  bool keepModifiedTime;
};

// A complete new file beside `path` that takes its place; NotFaithful when
// the new file could not be given the file's owner, group or extended
// attributes (nothing changed then), Unnamed when a file written without a
// name could not be given one (to be made under its name instead).
enum class Replaced { Done, Failed, NotFaithful, Unnamed };

// The parts written to a new file beside `path` (of the folder `at`), which
// takes the old file's place while the name still holds it as read.
Replaced replaceByNewFile(const OldFile& old, int at, const std::string& path,
                          const std::vector<FilePart>& parts, const std::string& newName,
                          const NewFileNote& note, bool unnamed, Status& status);

// A new file holding `bytes` made at the missing name `path` of the folder
// `at`, never over what took that name meanwhile.
Status makeAtFreeName(int at, const std::string& path, std::string_view bytes,
                      const std::string& newName, const NewFileNote& note);

}  // namespace replacing

}  // namespace dos
