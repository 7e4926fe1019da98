// The comment of a ZIP archive: the text at the end of its end-of-central-
// directory record. Setting it rewrites only that record's last field and
// the comment; everything before it stays byte for byte.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "archive/formats/format.h"

struct ZipMember {
  std::string name;
  uint64_t size = 0;
  uint64_t packed = 0;
  uint16_t method = 0;
  uint16_t date = 0;
  uint16_t time = 0;
  uint32_t crc = 0;
  uint16_t flags = 0;        // general purpose bits (bit 0: encrypted)
  uint64_t localHeader = 0;  // where its local header begins
};

struct ZipLayout {
  uint64_t endRecord = 0;  // offset of the end-of-central-directory record
  Bytes comment;
  std::vector<ZipMember> members;
};

constexpr size_t kZipMaxComment = 65535;

// Reads the end record and the central directory: the one place where the
// archive's structure is read, and all of it that is read (its last 64 KiB,
// and its directory, refused above 64 MiB). Refused when the bytes are no
// ZIP archive or a damaged one.
Result<ZipLayout> readZip(const ArchiveSource& archive);
Result<ZipLayout> readZip(const Bytes& archive);

// The archive with `comment` as its comment: all before the end record's
// comment length kept, a new length and comment after it. Refused (archive
// unchanged) when the comment is too long or holds the end record's
// signature.
Result<CommentedArchive> withZipComment(const ArchiveSource& archive, const Bytes& comment);
Result<Bytes> setZipComment(const Bytes& archive, const Bytes& comment);

// The verbose listing: a first line naming the archive, the comment as lines
// of their own, then the member table, whose header line begins with a
// printable character.
Result<Bytes> listZip(const ArchiveSource& archive, const std::string& shownName);
Result<Bytes> listZip(const Bytes& archive, const std::string& shownName);
