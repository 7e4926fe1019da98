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
  size_t pos = 0;     // offset of the directory entry
  size_t length = 0;  // fixed and variable part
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
  size_t usedEnd = 0;             // end of the furthest structure other than member comments
};

constexpr size_t kZooMaxComment = 65535;

// Reads the header and the chain of directory entries: the one place where
// the archive's structure is read.
Result<ZooLayout> readZoo(const Bytes& archive);

// The comment text that the ZOO command reads from its input: everything up
// to the end or up to a line "/end", with CR LF line ends made LF as ZOO
// stores them.
Bytes zooCommentFromInput(const Bytes& input);

Result<Bytes> setZooComment(const Bytes& archive, const Bytes& comment);

// The listing in the layout of zoo 2.10: a first line naming the archive,
// the member table, and each member's comment lines behind " |". A comment
// is always followed by a line of dashes, so that the comment stands apart
// from the next member's line.
Result<Bytes> listZoo(const Bytes& archive, const std::string& shownName);
