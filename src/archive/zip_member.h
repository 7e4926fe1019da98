// A member of a ZIP archive read in-process: its bytes where the local
// header its central directory entry points to says they are, stored or
// inflated with zlib, and checked against the entry's size and CRC-32.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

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

// The member's first `limit` bytes; the whole member is checked against
// its size and CRC-32 where it is no longer than that. Why not, where the
// archive is damaged there or the member is packed in a way not read here.
Result<std::string> zipMemberBytes(std::string_view archive, const ZipEntry& entry,
                                   std::size_t limit);
