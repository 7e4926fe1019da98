// A member of a ZIP archive read in-process: its bytes where the local
// header its central directory entry points to says they are, stored or
// inflated with zlib, and checked against the entry's size and CRC-32.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "archive/formats/format.h"
#include "util/result.h"

// What the central directory says of a member.
struct ZipEntry {
  std::uint64_t localHeader = 0;  // where its local header begins
  std::uint64_t packed = 0;       // its bytes in the archive
  std::uint64_t size = 0;         // and unpacked
  std::uint16_t method = 0;       // 0 stored, 8 deflated; others are refused
  std::uint16_t flags = 0;        // bit 0: encrypted (refused)
  std::uint32_t crc = 0;
};

// The most bytes a member may take in the archive to be read: one packed
// larger is refused, never read.
constexpr std::uint64_t kLargestPackedMember = std::uint64_t{16} << 20;

// The member's first `limit` bytes; the whole member is checked against
// its size and CRC-32 where it is no longer than that. Only its local
// header and its packed bytes are read of the archive, and of a stored
// member no more than `limit`. Why not, where the archive is damaged there,
// the member is packed in a way not read here or packed larger than
// kLargestPackedMember.
Result<std::string> zipMemberBytes(const ArchiveSource& archive, const ZipEntry& entry,
                                   std::size_t limit);
Result<std::string> zipMemberBytes(std::string_view archive, const ZipEntry& entry,
                                   std::size_t limit);
