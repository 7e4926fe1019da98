// The bytes of an archive kind that the program reads and writes itself:
// one format a file (zip.cpp, pak.cpp, zoo.cpp), each behind this one
// interface, which the kind's row in archive/kinds.cpp points to. The
// formats work on an archive's bytes in memory (archive_file.h reads and
// replaces the file); each reads the archive through one reader of its own
// (readZip, readPak, readZoo), which its check, listing and writer share.
#pragma once

#include <string>
#include <string_view>

#include "archive/formats/bytes.h"
#include "util/result.h"

struct ArchiveFormat {
  // The kind as the program names it: "ZIP".
  std::string_view name;
  // Whether the built-in code takes `archive` for its comment, reading
  // only: success, or the reason it refuses the archive (damaged, not of
  // the kind, no member to comment on). A comment of its own may still be
  // refused (see withComment).
  Status (*check)(const Bytes& archive);
  // The archive with `comment` as its comment, changed in nothing else; or
  // why the archive or the comment is refused.
  Result<Bytes> (*withComment)(const Bytes& archive, const Bytes& comment);
  // The verbose listing of the archive, which names it as `shownName`, with
  // its comment as lines of their own.
  Result<Bytes> (*listing)(const Bytes& archive, const std::string& shownName);
  // The comment that the kind's archiver makes of what its comment command
  // is given on standard input.
  Bytes (*commentFromInput)(const Bytes& input);
};

// The formats, one for each kind the program reads itself.
const ArchiveFormat& zipFormat();
const ArchiveFormat& pakFormat();
const ArchiveFormat& zooFormat();
