// The replace routine's work on a file's bytes and extended attributes:
// reads and writes at an offset, block copies, whether it is still as read
// (POSIX; shared by the files of the routine only).
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "util/replace.h"

namespace dos::replacing {

struct Attribute {
  std::string name;
  std::vector<char> value;
};

FileState stateFrom(const struct stat& info);
bool stillAsRead(int fd, const FileState& read);
Failure withReason(const std::string& what);
bool isEntryName(const std::string& name);
Failure notAnEntryName(const std::string& name);
bool sameFile(const struct stat& a, const struct stat& b);
bool writeAt(int fd, std::string_view bytes, std::uint64_t offset);
bool writeAllAt(int fd, std::string_view bytes, std::size_t from);
// Reads into `buffer`, which a block copy uses again and again; fails with
// the host's reason (strerror).
Status readAt(int fd, std::uint64_t offset, std::size_t length, std::vector<unsigned char>& buffer);
bool copyRange(int source, int target, std::uint64_t from, std::uint64_t to);
bool writeParts(int source, int target, const std::vector<FilePart>& parts);
Result<std::vector<std::string>> attributeNames(int fd);
// The extended attributes of a file, read whole; false when they cannot be
// read (a file system without them has none).
bool readAttributes(int fd, std::vector<Attribute>& attributes);
// A new file given those attributes, and none but those.
bool giveAttributes(const std::vector<Attribute>& attributes, int to);
// The pieces written in order from `offset`, in one call where the system
// takes it.
bool writePiecesAt(int fd, std::vector<std::string_view> pieces, std::uint64_t offset);
// The old file's modification time given to `fd`.
bool giveModifiedTime(int fd, const struct stat& old);

struct RewritePlan;
// The file of `fd` written over in place as planned (replace_in_place_posix.cpp).
Status rewriteOpenFile(int fd, const RewritePlan& plan, const std::string& path,
                       const RewriteKeeper& keeper);

}  // namespace dos::replacing
