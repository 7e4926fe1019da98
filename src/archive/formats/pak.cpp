#include "archive/formats/pak.h"

#include "archive/formats/listing.h"
#include "util/control_bytes.h"

namespace {

constexpr unsigned char kHeaderMark = 0x1A;
constexpr unsigned char kRecordMark = 0xFE;
constexpr uint8_t kRemarkType = 1;
constexpr size_t kOldHeaderSize = 25;  // method 1: no original size field
constexpr size_t kHeaderSize = 29;
constexpr size_t kNameSize = 13;
constexpr size_t kRecordHeaderSize = 8;

Status readMember(const Bytes& a, size_t pos, ArcMember& m, size_t& next) {
  size_t headerSize = a[pos + 1] == 1 ? kOldHeaderSize : kHeaderSize;
  if (!fits(a.size(), pos, headerSize))
    return failure("truncated archive: member header cut short");
  m.method = a[pos + 1];
  size_t nameEnd = pos + 2;
  while (nameEnd < pos + 2 + kNameSize && a[nameEnd] != 0)
    ++nameEnd;
  m.name.assign(a.begin() + static_cast<long>(pos + 2), a.begin() + static_cast<long>(nameEnd));
  m.packed = get32(a, pos + 15);
  m.date = get16(a, pos + 19);
  m.time = get16(a, pos + 21);
  m.crc = get16(a, pos + 23);
  m.size = headerSize == kHeaderSize ? get32(a, pos + 25) : m.packed;
  if (!fits(a.size(), pos + headerSize, m.packed))
    return failure("truncated archive: member " + controlBytesAsQuestionMarks(m.name) +
                   " cut short");
  next = pos + headerSize + m.packed;
  return success();
}

Status readMembers(const Bytes& a, PakLayout& layout) {
  size_t pos = 0;
  for (;;) {
    if (pos + 2 > a.size() || a[pos] != kHeaderMark) {
      if (pos == 0)
        return failure("not an ARC/PAK archive");
      return failure(pos >= a.size()
                         ? "truncated archive: no end marker"
                         : "damaged archive: no member header at offset " + std::to_string(pos));
    }
    if (a[pos + 1] == 0)
      break;
    ArcMember m;
    if (Status read = readMember(a, pos, m, pos); !read)
      return read;
    layout.members.push_back(std::move(m));
  }
  layout.endMarker = pos;
  return success();
}

// Extended records follow the end marker until 0xFE 0x00, the end of the
// file, or a byte that starts none; what follows them is kept as it is.
Status readRecords(const Bytes& a, PakLayout& layout) {
  size_t pos = layout.endMarker + 2;
  while (pos < a.size() && a[pos] == kRecordMark) {
    if (pos + 2 > a.size())
      return failure("truncated archive: extended record cut short");
    if (a[pos + 1] == 0) {
      pos += 2;
      break;
    }
    if (!fits(a.size(), pos, kRecordHeaderSize))
      return failure("truncated archive: extended record cut short");
    PakRecord r{pos, 0, a[pos + 1], get16(a, pos + 2)};
    uint32_t length = get32(a, pos + 4);
    if (!fits(a.size(), pos + kRecordHeaderSize, length))
      return failure("truncated archive: extended record cut short");
    r.end = pos + kRecordHeaderSize + length;
    if (r.type == kRemarkType && r.file == 0)
      layout.remark.assign(a.begin() + static_cast<long>(pos + kRecordHeaderSize),
                           a.begin() + static_cast<long>(r.end));
    layout.records.push_back(r);
    pos = r.end;
  }
  layout.tail = pos;
  return success();
}

Bytes remarkRecord(const Bytes& remark) {
  Bytes r{kRecordMark, kRemarkType};
  append16(r, 0);
  append32(r, static_cast<uint32_t>(remark.size()));
  appendBytes(r, remark);
  return r;
}

const char* methodName(uint8_t method) {
  switch (method) {
    case 1:
    case 2:
      return "Stored";
    case 3:
      return "Packed";
    case 4:
      return "Squeezed";
    case 5:
    case 6:
    case 7:
    case 8:
      return "Crunched";
    case 9:
      return "Squashed";
    case 10:
      return "Crushed";
    case 11:
      return "Distill";
    default:
      return "Unknown";
  }
}

}  // namespace

Result<PakLayout> readPak(const Bytes& archive) {
  PakLayout layout;
  Status read = readMembers(archive, layout);
  if (read)
    read = readRecords(archive, layout);
  if (!read)
    return failure(read.reason());
  return layout;
}

Result<Bytes> setPakRemark(const Bytes& archive, const Bytes& remark) {
  if (remark.size() > UINT32_MAX)
    return failure("remark too long");
  const Result<PakLayout> read = readPak(archive);
  if (!read)
    return failure(read.reason());
  const PakLayout& layout = *read;
  Bytes records;
  bool placed = remark.empty();
  for (const PakRecord& r : layout.records) {
    if (r.type == kRemarkType && r.file == 0) {
      if (!placed)
        appendBytes(records, remarkRecord(remark));
      placed = true;
      continue;
    }
    records.insert(records.end(), archive.begin() + static_cast<long>(r.start),
                   archive.begin() + static_cast<long>(r.end));
  }
  if (!placed)
    appendBytes(records, remarkRecord(remark));
  Bytes out(archive.begin(), archive.begin() + static_cast<long>(layout.endMarker + 2));
  // Without the closing record, a tail that begins with 0xFE would be read
  // as records.
  const bool tailLooksLikeRecords =
      layout.tail < archive.size() && archive[layout.tail] == kRecordMark;
  if (!records.empty() || tailLooksLikeRecords) {
    appendBytes(out, records);
    out.push_back(kRecordMark);
    out.push_back(0);
  }
  out.insert(out.end(), archive.begin() + static_cast<long>(layout.tail), archive.end());
  return out;
}

Result<Bytes> listPak(const Bytes& archive, const std::string& shownName) {
  const Result<PakLayout> read = readPak(archive);
  if (!read)
    return failure(read.reason());
  const PakLayout& layout = *read;
  Bytes out;
  appendText(out, "Archive: " + shownName + "\n");
  appendCommentLines(out, layout.remark, "");
  appendText(out, "Length      Method     Size now  Ratio  Date      Time   CRC   Name\n");
  appendText(out, "----------  --------  ----------  -----  --------  -----  ----  ----\n");
  uint64_t totalSize = 0, totalPacked = 0;
  for (const ArcMember& m : layout.members) {
    appendText(out, printed("%10u  %-8s  %10u  %4d%%  %s  %s  %04X  ", m.size, methodName(m.method),
                            m.packed, ratioPercent(m.size, m.packed), dosDate(m.date).c_str(),
                            dosTime(m.time).c_str(), m.crc));
    appendText(out, controlBytesAsQuestionMarks(m.name) + "\n");
    totalSize += m.size;
    totalPacked += m.packed;
  }
  appendText(out, "----------            ----------  -----                       ----\n");
  appendText(out, printed("%10llu            %10llu  %4d%%                       %zu file%s\n",
                          static_cast<unsigned long long>(totalSize),
                          static_cast<unsigned long long>(totalPacked),
                          ratioPercent(totalSize, totalPacked), layout.members.size(),
                          layout.members.size() == 1 ? "" : "s"));
  return out;
}

namespace {

Status checkPak(const Bytes& archive) {
  const Result<PakLayout> layout = readPak(archive);
  return layout ? success() : failure(layout.reason());
}

Bytes asGiven(const Bytes& input) {
  return input;
}

}  // namespace

const ArchiveFormat& pakFormat() {
  static constexpr ArchiveFormat format{"PAK", checkWhole<checkPak>, commentWhole<setPakRemark>,
                                        listWhole<listPak>, asGiven};
  return format;
}
