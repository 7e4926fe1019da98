/*
 * Reads an ARC/PAK archive into a PakLayout of offsets and header fields, then uses that layout to
 * change the remark or print a listing. The members are walked first, because the extended records
 * start behind the end marker found there, and both walks draw on one HeaderBudget. A changed
 * archive is described as ranges copied from the source with new record bytes between them, so
 * members' data is not loaded here. The format table at the end gives callers these operations as
 * functions.
 */
#include "archive/formats/pak.h"

#include <algorithm>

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

// The member whose header `h` (up to kHeaderSize bytes from `pos`) begins.
Status readMember(const ArchiveSource& a, const Bytes& h, uint64_t pos, ArcMember& m,
                  uint64_t& next) {
  // The caller has made sure of the first two bytes. The length is checked per method because a
  // short read can still hold a whole old header: an empty method 1 member and the end marker take
  // just 25 + 2 = 27 bytes.
  size_t headerSize = h[1] == 1 ? kOldHeaderSize : kHeaderSize;
  if (h.size() < headerSize)
    return failure("truncated archive: member header cut short");
  m.method = h[1];
  size_t nameEnd = 2;
  // A name that fills all 13 bytes has no NUL, so the field's end stops the scan too.
  while (nameEnd < 2 + kNameSize && h[nameEnd] != 0)
    ++nameEnd;
  m.name.assign(h.begin() + 2, h.begin() + static_cast<long>(nameEnd));
  m.packed = get32(h, 15);
  m.date = get16(h, 19);
  m.time = get16(h, 21);
  m.crc = get16(h, 23);
  // Method 1 stores the data unpacked, so the packed size is also the original one.
  m.size = headerSize == kHeaderSize ? get32(h, 25) : m.packed;
  // Checked before next is set, so the walk never moves past the end of the file on the word of a
  // damaged size field.
  if (!fits(a.size(), pos + headerSize, m.packed))
    return failure("truncated archive: member " + controlBytesAsQuestionMarks(m.name) +
                   " cut short");
  next = pos + headerSize + m.packed;
  return success();
}

Status readMembers(const ArchiveSource& a, PakLayout& layout, HeaderBudget& budget) {
  uint64_t pos = 0;
  for (;;) {
    const Result<Bytes> header = readUpTo(a, pos, kHeaderSize);
    if (!header)
      return failure(header.reason());
    const Bytes& h = *header;
    if (h.size() < 2 || h[0] != kHeaderMark) {
      // A bad mark at offset 0 means another kind of file; further on, members were already read,
      // so the archive is reported as truncated or damaged.
      if (pos == 0)
        return failure("not an ARC/PAK archive");
      return failure(pos >= a.size()
                         ? "truncated archive: no end marker"
                         : "damaged archive: no member header at offset " + std::to_string(pos));
    }
    if (h[1] == 0)
      break;
    ArcMember m;
    // pos goes in by value and comes back through next, so it moves only once a member has been
    // accepted, and then by at least 25 bytes, which keeps the loop advancing.
    if (Status read = readMember(a, h, pos, m, pos); !read)
      return read;
    // Taken before the member is stored, so the list cannot outgrow the budget. Old 25-byte
    // headers are charged as 29.
    if (Status held = budget.take(kHeaderSize + m.name.size()); !held)
      return held;
    layout.members.push_back(std::move(m));
  }
  layout.endMarker = pos;
  return success();
}

// Extended records follow the end marker until 0xFE 0x00, the end of the
// file, or a byte that starts none; what follows them is kept as it is.
// Only their headers are read, and the remark's text.
Status readRecords(const ArchiveSource& a, PakLayout& layout, HeaderBudget& budget) {
  uint64_t pos = layout.endMarker + 2;
  for (;;) {
    const Result<Bytes> read = readUpTo(a, pos, kRecordHeaderSize);
    if (!read)
      return failure(read.reason());
    const Bytes& h = *read;
    // The end of the file is a valid end here: an archive without extended records stops right
    // behind its end marker.
    if (h.empty() || h[0] != kRecordMark)
      break;
    if (h.size() < 2)
      return failure("truncated archive: extended record cut short");
    // Tested before the full header length, since the closing record is two bytes and may be the
    // last of the file. Stepping over it keeps it out of the tail, so withPakRemark decides afresh
    // whether to write one.
    if (h[1] == 0) {
      pos += 2;
      break;
    }
    if (h.size() < kRecordHeaderSize)
      return failure("truncated archive: extended record cut short");
    PakRecord r{pos, 0, h[1], get16(h, 2)};
    uint32_t length = get32(h, 4);
    if (!fits(a.size(), pos + kRecordHeaderSize, length))
      return failure("truncated archive: extended record cut short");
    r.end = pos + kRecordHeaderSize + length;
    // The same type with another file number is a member's remark, which is recorded by its
    // offsets but not loaded.
    const bool remark = r.type == kRemarkType && r.file == 0;
    // The text's length is charged before the text is read, so an oversized remark is refused
    // without loading it.
    if (Status held = budget.take(kRecordHeaderSize + (remark ? length : 0)); !held)
      return held;
    if (remark) {
      Result<Bytes> text = a.read(pos + kRecordHeaderSize, length);
      if (!text)
        return failure(text.reason());
      // If several records carry an archive remark, the last one's text is kept.
      layout.remark = text.take();
    }
    layout.records.push_back(r);
    pos = r.end;
  }
  layout.tail = pos;
  return success();
}

// The length cast loses nothing because withPakRemark has already refused longer remarks. "new"
// makes 8 + 3 = 11 bytes.
Bytes remarkRecord(const Bytes& remark) {
  Bytes r{kRecordMark, kRemarkType};
  append16(r, 0);
  append32(r, static_cast<uint32_t>(remark.size()));
  appendBytes(r, remark);
  return r;
}

// The listing pads these names to eight characters; a longer one would push the later columns
// right.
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

Result<PakLayout> readPak(const ArchiveSource& archive) {
  PakLayout layout;
  HeaderBudget budget;
  Status read = readMembers(archive, layout, budget);
  if (read)
    read = readRecords(archive, layout, budget);
  if (!read)
    return failure(read.reason());
  return layout;
}

Result<PakLayout> readPak(const Bytes& archive) {
  // The temporary source lasts until the call returns, which is long enough: the layout holds
  // offsets and bytes of its own.
  return readPak(BytesSource(archive));
}

Result<CommentedArchive> withPakRemark(const ArchiveSource& archive, const Bytes& remark) {
  if (remark.size() > UINT32_MAX)
    return failure("remark too long");
  const Result<PakLayout> read = readPak(archive);
  if (!read)
    return failure(read.reason());
  const PakLayout& layout = *read;
  // Everything up to the end marker stays; the records follow, the remark's
  // in place of the first old one, then what followed them.
  CommentedArchive out;
  // The 2 takes the end marker's own bytes along.
  out.copy(0, layout.endMarker + 2);
  // An empty remark counts as placed from the start, so old remark records are dropped and none is
  // written.
  bool placed = remark.empty();
  bool anyRecord = false;
  for (const PakRecord& r : layout.records) {
    if (r.type == kRemarkType && r.file == 0) {
      if (!placed)
        out.add(remarkRecord(remark));
      // Must come before placed is set, as it notes whether this pass wrote the new record.
      // Further archive remarks are then dropped without a replacement.
      anyRecord = anyRecord || !placed;
      placed = true;
      continue;
    }
    out.copy(r.start, r.end - r.start);
    anyRecord = true;
  }
  // With no old remark to replace, the new one goes behind the other records.
  if (!placed)
    out.add(remarkRecord(remark));
  anyRecord = anyRecord || !placed;
  // Without the closing record, a tail that begins with 0xFE would be read
  // as records.
  const Result<Bytes> tailStart = readUpTo(archive, layout.tail, 1);
  if (!tailStart)
    return failure(tailStart.reason());
  const bool tailLooksLikeRecords = !tailStart->empty() && (*tailStart)[0] == kRecordMark;
  // Removing the only record in front of an empty tail therefore leaves no closing record, just
  // the plain archive.
  if (anyRecord || tailLooksLikeRecords)
    out.add({kRecordMark, 0});
  out.copy(layout.tail, archive.size() - layout.tail);
  return out;
}

Result<Bytes> setPakRemark(const Bytes& archive, const Bytes& remark) {
  return commentedInMemory(withPakRemark, archive, remark);
}

Result<Bytes> listPak(const Bytes& archive, const std::string& shownName) {
  return listPak(BytesSource(archive), shownName);
}

Result<Bytes> listPak(const ArchiveSource& archive, const std::string& shownName) {
  const Result<PakLayout> read = readPak(archive);
  if (!read)
    return failure(read.reason());
  const PakLayout& layout = *read;
  Bytes out;
  appendArchiveTitle(out, shownName, layout.remark);
  // Its first character is printable, which separates the table from indented remark lines above
  // it.
  appendText(out, "Length      Method     Size now  Ratio  Date      Time   CRC   Name\n");
  appendText(out, "----------  --------  ----------  -----  --------  -----  ----  ----\n");
  ListingTotals totals;
  for (const ArcMember& m : layout.members) {
    appendText(out, printed("%10u  %-8s  %10u  %4d%%  %s  %s  %04X  ", m.size, methodName(m.method),
                            m.packed, ratioPercent(m.size, m.packed), dosDate(m.date).c_str(),
                            dosTime(m.time).c_str(), m.crc));
    appendText(out, controlBytesAsQuestionMarks(m.name) + "\n");
    totals.count(m.size, m.packed);
  }
  // Under Method, and under Date, Time and CRC.
  appendTotalLines(out, totals, 12, 23);
  return out;
}

namespace {

Status checkPak(const ArchiveSource& archive) {
  return readStatus(readPak(archive));
}

Result<Bytes> listPakOf(const ArchiveSource& archive, const std::string& shownName) {
  return listPak(archive, shownName);
}

}  // namespace

const ArchiveFormat& pakFormat() {
  // Static storage keeps the returned reference valid for the whole run.
  static constexpr ArchiveFormat format{"PAK", checkPak, withPakRemark, listPakOf, commentAsGiven};
  return format;
}
