// The comment of a ZOO archive's first live member. A directory entry points
// to its comment by offset and length; a new comment is written at the end
// of the file (over the old one when that is the last thing in the file), and
// the directory entry's own CRC is made right.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "archive/formats/format.h"

struct ZooEntry {
  uint64_t pos = 0;     // offset of the directory entry
  uint64_t length = 0;  // fixed and variable part
  uint8_t type = 0;
  uint8_t method = 0;
  uint32_t dataPos = 0;
  uint32_t size = 0;
  uint32_t packed = 0;
  uint16_t date = 0;
  uint16_t time = 0;
  bool deleted = false;
  uint32_t commentPos = 0;
  uint16_t commentSize = 0;
  std::string name;
};

struct ZooLayout {
  std::vector<ZooEntry> entries;  // the chain, deleted ones included, without the closing entry
  uint64_t usedEnd = 0;           // end of the furthest structure other than member comments
};

constexpr size_t kZooMaxComment = 65535;

// Reads the header and the chain of directory entries: the one place where
// the archive's structure is read, and all of it that is read (the entries,
// whose comments with them may hold at most kLargestHeaders; the members'
// data is skipped). Refused when the bytes are no ZOO archive or a damaged
// one.
Result<ZooLayout> readZoo(const ArchiveSource& archive);
Result<ZooLayout> readZoo(const Bytes& archive);

// The comment text that the ZOO command reads from its input: everything up
// to the end or up to a line "/end", with CR LF line ends made LF as ZOO
// stores them.
Bytes zooCommentFromInput(const Bytes& input);

// The archive with `comment` as the comment of its first live member: that
// member's directory entry made anew, everything else up to the comment's
// slot copied from the archive as it is.
Result<CommentedArchive> withZooComment(const ArchiveSource& archive, const Bytes& comment);
Result<Bytes> setZooComment(const Bytes& archive, const Bytes& comment);

// The listing in the layout of zoo 2.10: a first line naming the archive,
// the member table, and each member's comment lines behind " |". A comment
// is always followed by a line of dashes, so that the comment stands apart
// from the next member's line.
Result<Bytes> listZoo(const ArchiveSource& archive, const std::string& shownName);
Result<Bytes> listZoo(const Bytes& archive, const std::string& shownName);
