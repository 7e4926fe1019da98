// What the POSIX host's own files share with the replace routine, which
// makes its new files the same way (replace_posix.cpp).
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "util/file_identity.h"
#include "util/replace.h"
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

}  // namespace dos
