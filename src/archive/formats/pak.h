// The remark of an ARC/PAK archive. PAK keeps it in an extended record
// behind the ARC end marker (0x1A 0x00): 0xFE, type 1, file number 0 (the
// archive itself), a 32-bit length and the text; a record 0xFE 0x00 ends the
// extended records. ARC readers stop at the end marker and never see them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "archive/formats/format.h"

struct ArcMember {
  std::string name;
  uint8_t method = 0;
  uint32_t size = 0;
  uint32_t packed = 0;
  uint16_t date = 0;
  uint16_t time = 0;
  uint16_t crc = 0;
};

struct PakRecord {
  uint64_t start = 0;  // offset of its 0xFE
  uint64_t end = 0;    // offset just behind its data
  uint8_t type = 0;
  uint16_t file = 0;
};

struct PakLayout {
  std::vector<ArcMember> members;
  uint64_t endMarker = 0;          // offset of 0x1A 0x00
  std::vector<PakRecord> records;  // extended records, the final 0xFE 0x00 not included
  uint64_t tail = 0;               // offset of what follows the records (kept as it is)
  Bytes remark;
};

// Reads the members, the end marker and the extended records: the one place
// where the archive's structure is read, and all of it that is read (the
// headers and the remark's text, at most kLargestHeaders of them; the
// members' data and the other records are skipped). Refused when the bytes
// are no ARC/PAK archive or a damaged one.
Result<PakLayout> readPak(const ArchiveSource& archive);
Result<PakLayout> readPak(const Bytes& archive);

// The archive with `remark` as its remark, replacing an older one; an empty
// remark removes it. Everything up to the end marker, the other records and
// what follows them are copied from the archive as they are.
Result<CommentedArchive> withPakRemark(const ArchiveSource& archive, const Bytes& remark);
Result<Bytes> setPakRemark(const Bytes& archive, const Bytes& remark);

// The verbose listing: a first line naming the archive, the remark as lines
// of their own, then the member table, whose header line begins with a
// printable character.
Result<Bytes> listPak(const ArchiveSource& archive, const std::string& shownName);
Result<Bytes> listPak(const Bytes& archive, const std::string& shownName);
