// Small archives of each kind, made byte by byte as their archivers lay
// them out, for the tests of the stand-ins and of the built-in archivers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "archive/formats/bytes.h"
#include "archive/formats/crc16.h"
#include "archive/formats/format.h"

namespace sample_archives {

// An archive of `size` bytes, nothing but zeros but for the pieces given at
// their offsets (as a sparse file with a few headers in it); counts what is
// read of it.
class SparseArchive : public ArchiveSource {
 public:
  SparseArchive(uint64_t size, std::map<uint64_t, Bytes> pieces)
      : size_(size), pieces_(std::move(pieces)) {}
  // `tail` ends the archive.
  SparseArchive(uint64_t size, Bytes tail) : size_(size) {
    const uint64_t at = size - tail.size();
    pieces_[at] = std::move(tail);
  }
  uint64_t size() const override { return size_; }
  Result<Bytes> read(uint64_t offset, size_t length) const override {
    if (!fits(size_, offset, length))
      return failure("read past the end");
    bytesRead += length;
    Bytes out(length, 0);
    for (const auto& [at, piece] : pieces_)
      for (size_t i = 0; i < piece.size(); ++i)
        if (at + i >= offset && at + i < offset + length)
          out[static_cast<size_t>(at + i - offset)] = piece[i];
    return out;
  }
  mutable uint64_t bytesRead = 0;

 private:
  uint64_t size_;
  std::map<uint64_t, Bytes> pieces_;
};

struct Member {
  std::string name;
  std::string data;
};

inline const std::vector<Member> kMembers = {{"README.TXT", "Read me first.\r\n"},
                                             {"TOOL.EXE", "MZ\x90\x00tool"}};
inline const uint16_t kDate = (11 << 9) | (3 << 5) | 15;  // 1991-03-15
inline const uint16_t kTime = (12 << 11) | (30 << 5);

inline uint32_t crc32(const std::string& data) {
  uint32_t crc = 0xFFFFFFFF;
  for (unsigned char c : data) {
    crc ^= c;
    for (int bit = 0; bit < 8; ++bit)
      crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320 : crc >> 1;
  }
  return ~crc;
}

inline uint16_t crc16Of(const std::string& data) {
  return crc16(reinterpret_cast<const unsigned char*>(data.data()), data.size());
}

inline void append64(Bytes& b, uint64_t v) {
  append32(b, static_cast<uint32_t>(v));
  append32(b, static_cast<uint32_t>(v >> 32));
}

// A ZIP archive of stored members; with zip64 the end record defers to a
// ZIP64 end record and locator.
inline Bytes makeZip(const std::vector<Member>& members, const std::string& comment = "",
                     bool zip64 = false) {
  Bytes out, central;
  for (const Member& m : members) {
    uint32_t offset = static_cast<uint32_t>(out.size());
    append32(out, 0x04034b50);
    for (uint16_t v : {uint16_t{10}, uint16_t{0}, uint16_t{0}, kTime, kDate})
      append16(out, v);
    append32(out, crc32(m.data));
    append32(out, static_cast<uint32_t>(m.data.size()));
    append32(out, static_cast<uint32_t>(m.data.size()));
    append16(out, static_cast<uint16_t>(m.name.size()));
    append16(out, 0);
    appendText(out, m.name + m.data);
    append32(central, 0x02014b50);
    for (uint16_t v : {uint16_t{20}, uint16_t{10}, uint16_t{0}, uint16_t{0}, kTime, kDate})
      append16(central, v);
    append32(central, crc32(m.data));
    append32(central, static_cast<uint32_t>(m.data.size()));
    append32(central, static_cast<uint32_t>(m.data.size()));
    for (uint16_t v :
         {static_cast<uint16_t>(m.name.size()), uint16_t{0}, uint16_t{0}, uint16_t{0}, uint16_t{0}})
      append16(central, v);
    append32(central, 0);
    append32(central, offset);
    appendText(central, m.name);
  }
  uint32_t centralOffset = static_cast<uint32_t>(out.size());
  appendBytes(out, central);
  if (zip64) {
    uint64_t zip64End = out.size();
    append32(out, 0x06064b50);
    append64(out, 44);
    append16(out, 45);
    append16(out, 45);
    append32(out, 0);
    append32(out, 0);
    append64(out, members.size());
    append64(out, members.size());
    append64(out, central.size());
    append64(out, centralOffset);
    append32(out, 0x07064b50);
    append32(out, 0);
    append64(out, zip64End);
    append32(out, 1);
  }
  append32(out, 0x06054b50);
  append16(out, 0);
  append16(out, 0);
  append16(out, zip64 ? 0xFFFF : static_cast<uint16_t>(members.size()));
  append16(out, zip64 ? 0xFFFF : static_cast<uint16_t>(members.size()));
  append32(out, zip64 ? 0xFFFFFFFF : static_cast<uint32_t>(central.size()));
  append32(out, zip64 ? 0xFFFFFFFF : centralOffset);
  append16(out, static_cast<uint16_t>(comment.size()));
  appendText(out, comment);
  return out;
}

// An ARC archive of stored members (method 2), then `trailer`.
inline Bytes makeArc(const std::vector<Member>& members, const Bytes& trailer = {}) {
  Bytes out;
  for (const Member& m : members) {
    out.push_back(0x1A);
    out.push_back(2);
    std::string name = m.name;
    name.resize(13, '\0');
    appendText(out, name);
    append32(out, static_cast<uint32_t>(m.data.size()));
    append16(out, kDate);
    append16(out, kTime);
    append16(out, crc16Of(m.data));
    append32(out, static_cast<uint32_t>(m.data.size()));
    appendText(out, m.data);
  }
  out.push_back(0x1A);
  out.push_back(0);
  appendBytes(out, trailer);
  return out;
}

inline Bytes pakRecord(uint8_t type, uint16_t file, const std::string& data) {
  Bytes r{0xFE, type};
  append16(r, file);
  append32(r, static_cast<uint32_t>(data.size()));
  appendText(r, data);
  return r;
}

// A ZOO 2.10 archive of stored members with type 2 directory entries, laid
// out as zoo writes it: header, then per member its entry, a file leader and
// the data, then the closing entry.
inline Bytes makeZoo(const std::vector<Member>& members, bool deleteFirst = false) {
  Bytes out;
  std::string text = "ZOO 2.10 Archive.\x1a";
  text.resize(20, '\0');
  appendText(out, text);
  append32(out, 0xFDC4A7DC);
  append32(out, 42);
  append32(out, static_cast<uint32_t>(-42));
  out.push_back(2);
  out.push_back(0);
  out.push_back(1);  // header type
  append32(out, 0);  // archive comment
  append16(out, 0);
  out.push_back(0);
  const size_t varLength = 10;  // namlen, dirlen, system id, attributes, version
  const size_t entryLength = 56 + varLength;
  auto entry = [&](const Member* m, uint32_t next, uint32_t dataPos, bool deleted) {
    size_t pos = out.size();
    append32(out, 0xFDC4A7DC);
    out.push_back(2);
    out.push_back(0);
    append32(out, next);
    append32(out, dataPos);
    append16(out, m ? kDate : 0);
    append16(out, m ? kTime : 0);
    append16(out, m ? crc16Of(m->data) : 0);
    uint32_t size = m ? static_cast<uint32_t>(m->data.size()) : 0;
    append32(out, size);
    append32(out, size);
    out.push_back(2);
    out.push_back(1);
    out.push_back(deleted ? 1 : 0);
    out.push_back(0);
    append32(out, 0);
    append16(out, 0);
    std::string name = m ? m->name : "";
    name.resize(13, '\0');
    appendText(out, name);
    append16(out, static_cast<uint16_t>(varLength));
    out.push_back(127);
    append16(out, 0);  // directory CRC, below
    for (int i = 0; i < 10; ++i)
      out.push_back(0);
    put16(out, pos + 54, crc16(out.data() + pos, entryLength));
  };
  for (size_t i = 0; i < members.size(); ++i) {
    const Member& m = members[i];
    uint32_t here = static_cast<uint32_t>(out.size());
    uint32_t dataPos = here + static_cast<uint32_t>(entryLength + 5);
    entry(&m, dataPos + static_cast<uint32_t>(m.data.size()), dataPos, deleteFirst && i == 0);
    appendText(out, std::string("@)#(\0", 5) + m.data);
  }
  entry(nullptr, 0, 0, false);
  return out;
}

// ---------------------------------------------------------------- listings
inline const std::string kRecord =
    "\r\n"
    "TOOLBOX.ZIP     48213  03-15-91  Handy set of utilities for the sysop, with\r\n"
    "                               | a menu and online help.\r\n";

inline std::vector<std::string> lines(const Bytes& text) {
  std::vector<std::string> out;
  std::istringstream in(toString(text));
  for (std::string line; std::getline(in, line);)
    out.push_back(line);
  return out;
}

// What the program keeps of a zoo listing: the first line goes, and every
// other line loses its first two characters (and vanishes when nothing but
// its line end is left).
inline Bytes convertZooListing(const Bytes& listing) {
  Bytes out;
  std::vector<std::string> all = lines(listing);
  for (size_t i = 1; i < all.size(); ++i)
    if (all[i].size() >= 2)
      appendText(out, all[i].substr(2) + "\n");
  return out;
}

// The lines from the one that begins with `name` up to the first line that
// begins with a printable character, as the record reader takes them.
inline std::vector<std::string> recordAt(const Bytes& listing, const std::string& name) {
  std::vector<std::string> all = lines(listing), record;
  size_t i = 0;
  while (i < all.size() && all[i].compare(0, name.size(), name) != 0)
    ++i;
  if (i == all.size())
    return record;
  record.push_back(all[i]);
  for (++i; i < all.size(); ++i) {
    unsigned char first = all[i].empty() ? '\n' : static_cast<unsigned char>(all[i][0]);
    bool continues = first <= 0x20 && first != '\n' && first != '\f';
    if (!continues)
      break;
    record.push_back(all[i]);
  }
  return record;
}

inline const std::vector<std::string> kRecordLines = {
    "TOOLBOX.ZIP     48213  03-15-91  Handy set of utilities for the sysop, with",
    "                               | a menu and online help."};

inline std::vector<std::string> withoutCr(std::vector<std::string> v) {
  for (std::string& s : v)
    if (!s.empty() && s.back() == '\r')
      s.pop_back();
  return v;
}

}  // namespace sample_archives
