#include "archive/formats/zip.h"

#include <algorithm>
#include <optional>

#include "archive/formats/listing.h"
#include "util/control_bytes.h"

namespace {

constexpr uint32_t kEndSignature = 0x06054b50;
constexpr uint32_t kZip64EndSignature = 0x06064b50;
constexpr uint32_t kZip64LocatorSignature = 0x07064b50;
constexpr uint32_t kCentralSignature = 0x02014b50;
constexpr size_t kEndSize = 22;
constexpr size_t kLocatorSize = 20;
constexpr size_t kZip64EndSize = 56;
constexpr size_t kCentralSize = 46;
const char kEndSignatureBytes[] = {'P', 'K', 5, 6};

constexpr uint64_t kLargestDirectory = uint64_t{64} << 20;

struct Directory {
  uint64_t offset = 0;
  uint64_t size = 0;
  uint64_t entries = 0;
  uint64_t limit = 0;  // where the central directory must end at the latest
};

// The archive's last bytes, where its end record and its comment are, with
// room for a ZIP64 locator before the earliest end record there can be.
struct Tail {
  uint64_t start = 0;  // where in the archive `bytes` begin
  Bytes bytes;
  uint16_t get16At(uint64_t at) const { return get16(bytes, static_cast<size_t>(at - start)); }
  uint32_t get32At(uint64_t at) const { return get32(bytes, static_cast<size_t>(at - start)); }
  uint64_t get64At(uint64_t at) const { return get64(bytes, static_cast<size_t>(at - start)); }
};

// The end record's directory fields, or the ZIP64 ones when a ZIP64 locator
// stands right before the end record.
Status readDirectoryFields(const ArchiveSource& source, const Tail& tail, uint64_t end,
                           Directory& dir) {
  dir.entries = tail.get16At(end + 10);
  dir.size = tail.get32At(end + 12);
  dir.offset = tail.get32At(end + 16);
  dir.limit = end;
  if (end < tail.start + kLocatorSize || tail.get32At(end - kLocatorSize) != kZip64LocatorSignature)
    return success();
  const uint64_t zip64End = tail.get64At(end - kLocatorSize + 8);
  if (!fits(end - kLocatorSize, zip64End, kZip64EndSize))
    return failure("damaged ZIP64 end of central directory");
  const Result<Bytes> record = source.read(zip64End, kZip64EndSize);
  if (!record)
    return failure(record.reason());
  const Bytes& z = *record;
  if (get32(z, 0) != kZip64EndSignature)
    return failure("damaged ZIP64 end of central directory");
  dir.entries = get64(z, 32);
  dir.size = get64(z, 40);
  dir.offset = get64(z, 48);
  dir.limit = zip64End;
  return success();
}

// Sizes and offsets that do not fit 32 bits stand in the ZIP64 extra field
// (id 1), in the order size, packed size, local header offset, for those
// fields that hold 0xFFFFFFFF.
void applyZip64Extra(const Bytes& a, size_t extra, size_t extraLength, ZipMember& m) {
  bool sizeInExtra = m.size == 0xFFFFFFFF;
  bool packedInExtra = m.packed == 0xFFFFFFFF;
  bool offsetInExtra = m.localHeader == 0xFFFFFFFF;
  size_t p = extra, stop = extra + extraLength;
  while (p + 4 <= stop) {
    uint16_t id = get16(a, p), length = get16(a, p + 2);
    if (!fits(stop, p + 4, length))
      return;
    if (id == 1) {
      size_t q = p + 4, fieldsEnd = p + 4 + length;
      if (sizeInExtra && q + 8 <= fieldsEnd)
        m.size = get64(a, q), q += 8;
      if (packedInExtra && q + 8 <= fieldsEnd)
        m.packed = get64(a, q), q += 8;
      if (offsetInExtra && q + 8 <= fieldsEnd)
        m.localHeader = get64(a, q);
      return;
    }
    p += 4 + length;
  }
}

// The members of the central directory, itself read into memory: refused
// above 64 MiB, so that what an archive makes the reader hold stays small.
Status readMembers(const ArchiveSource& source, const Directory& dir,
                   std::vector<ZipMember>& members) {
  if (!fits(dir.limit, dir.offset, dir.size))
    return failure("damaged archive: central directory out of bounds");
  if (dir.size > kLargestDirectory)
    return failure("central directory larger than 64 MiB; not read");
  const Result<Bytes> read = source.read(dir.offset, static_cast<size_t>(dir.size));
  if (!read)
    return failure(read.reason());
  const Bytes& a = *read;
  size_t p = 0;
  const size_t stop = a.size();
  for (uint64_t i = 0; i < dir.entries; ++i) {
    if (!fits(stop, p, kCentralSize) || get32(a, p) != kCentralSignature)
      return failure("damaged archive: bad central directory entry");
    size_t nameLength = get16(a, p + 28), extraLength = get16(a, p + 30),
           commentLength = get16(a, p + 32);
    if (!fits(stop, p + kCentralSize, nameLength + extraLength + commentLength))
      return failure("damaged archive: central directory entry out of bounds");
    ZipMember m;
    m.method = get16(a, p + 10);
    m.time = get16(a, p + 12);
    m.date = get16(a, p + 14);
    m.crc = get32(a, p + 16);
    m.packed = get32(a, p + 20);
    m.size = get32(a, p + 24);
    m.flags = get16(a, p + 8);
    m.localHeader = get32(a, p + 42);
    size_t name = p + kCentralSize;
    m.name.assign(a.begin() + static_cast<long>(name),
                  a.begin() + static_cast<long>(name + nameLength));
    applyZip64Extra(a, name + nameLength, extraLength, m);
    members.push_back(std::move(m));
    p = name + nameLength + extraLength + commentLength;
  }
  return success();
}

Status readAt(const ArchiveSource& source, const Tail& tail, uint64_t end, ZipLayout& layout) {
  Directory dir;
  Status read = readDirectoryFields(source, tail, end, dir);
  if (read)
    read = readMembers(source, dir, layout.members);
  if (!read)
    return read;
  layout.endRecord = end;
  layout.comment.assign(tail.bytes.begin() + static_cast<long>(end + kEndSize - tail.start),
                        tail.bytes.end());
  return success();
}

const char* methodName(uint16_t method) {
  switch (method) {
    case 0:
      return "Stored";
    case 1:
      return "Shrunk";
    case 2:
    case 3:
    case 4:
    case 5:
      return "Reduced";
    case 6:
      return "Implode";
    case 8:
      return "Deflate";
    case 9:
      return "Defl64";
    case 12:
      return "BZip2";
    case 14:
      return "LZMA";
    default:
      return "Unknown";
  }
}

}  // namespace

Result<ZipLayout> readZip(const ArchiveSource& source) {
  const uint64_t size = source.size();
  if (size < kEndSize)
    return failure("not a ZIP archive (too short)");
  // The end record is a signature whose comment length reaches the end of
  // the file exactly. A comment may itself hold such bytes, so of several the
  // one right behind its central directory wins, else the last one. Each is
  // weighed by its own fields alone, and the directory is read once, of the
  // one chosen (and of the last one, should that one not read): a file full
  // of end records costs no more than one that has one. Only the archive's
  // last bytes and its directory are read.
  const uint64_t lowest = size - kEndSize > kZipMaxComment ? size - kEndSize - kZipMaxComment : 0;
  Tail tail;
  tail.start = lowest > kLocatorSize ? lowest - kLocatorSize : 0;
  Result<Bytes> lastBytes = source.read(tail.start, static_cast<size_t>(size - tail.start));
  if (!lastBytes)
    return failure(lastBytes.reason());
  tail.bytes = std::move(*lastBytes);
  Status error = failure("not a ZIP archive, or truncated: no end of central directory record");
  std::optional<uint64_t> last;
  std::optional<uint64_t> behindItsDirectory;
  for (uint64_t end = size - kEndSize + 1; end-- > lowest;) {
    if (tail.get32At(end) != kEndSignature || end + kEndSize + tail.get16At(end + 20) != size)
      continue;
    Directory dir;
    Status fields = readDirectoryFields(source, tail, end, dir);
    if (fields && !fits(dir.limit, dir.offset, dir.size))
      fields = failure("damaged archive: central directory out of bounds");
    if (!fields) {
      if (!last)
        error = fields;
      continue;
    }
    if (!last)
      last = end;
    if (dir.offset + dir.size == dir.limit) {
      behindItsDirectory = end;
      break;
    }
  }
  for (const std::optional<uint64_t>& end : {behindItsDirectory, last}) {
    if (!end)
      continue;
    ZipLayout layout;
    const Status read = readAt(source, tail, *end, layout);
    if (read)
      return layout;
    error = read;
  }
  return failure(error.reason());
}

Result<ZipLayout> readZip(const Bytes& archive) {
  return readZip(BytesSource(archive));
}

Result<CommentedArchive> withZipComment(const ArchiveSource& archive, const Bytes& comment) {
  if (comment.size() > kZipMaxComment)
    return failure("comment too long: " + std::to_string(comment.size()) + " bytes, at most 65535");
  if (std::search(comment.begin(), comment.end(), std::begin(kEndSignatureBytes),
                  std::end(kEndSignatureBytes)) != comment.end())
    return failure("comment refused: it holds the end record signature \"PK\\5\\6\"");
  const Result<ZipLayout> layout = readZip(archive);
  if (!layout)
    return failure(layout.reason());
  // Everything up to the comment length stays; the length and the comment
  // follow.
  CommentedArchive out;
  Bytes tail(2 + comment.size(), 0);
  put16(tail, 0, static_cast<uint16_t>(comment.size()));
  std::copy(comment.begin(), comment.end(), tail.begin() + 2);
  out.copy(0, layout->endRecord + kEndSize - 2);
  out.add(tail);
  // Bytes before the end record may look like another end record whose
  // comment would reach the new end of the file.
  const Result<ZipLayout> written = readZip(CommentedSource(archive, out));
  if (!written || written->endRecord != layout->endRecord)
    return failure("comment refused: the archive would then be read from another end record");
  return out;
}

Result<Bytes> setZipComment(const Bytes& archive, const Bytes& comment) {
  return commentedInMemory(withZipComment, archive, comment);
}

Result<Bytes> listZip(const Bytes& archive, const std::string& shownName) {
  return listZip(BytesSource(archive), shownName);
}

Result<Bytes> listZip(const ArchiveSource& archive, const std::string& shownName) {
  const Result<ZipLayout> read = readZip(archive);
  if (!read)
    return failure(read.reason());
  const ZipLayout& layout = *read;
  Bytes out;
  appendArchiveTitle(out, shownName, layout.comment);
  appendText(out, "Length      Method       Size  Ratio  Date      Time   CRC-32    Name\n");
  appendText(out, "----------  -------  ----------  -----  --------  -----  --------  ----\n");
  ListingTotals totals;
  for (const ZipMember& m : layout.members) {
    appendText(out,
               printed("%10llu  %-7s  %10llu  %4d%%  %s  %s  %08x  ",
                       static_cast<unsigned long long>(m.size), methodName(m.method),
                       static_cast<unsigned long long>(m.packed), ratioPercent(m.size, m.packed),
                       dosDate(m.date).c_str(), dosTime(m.time).c_str(), m.crc));
    appendText(out, controlBytesAsQuestionMarks(m.name) + "\n");
    totals.count(m.size, m.packed);
  }
  // Under Method, and under Date, Time and CRC-32.
  appendTotalLines(out, totals, 11, 29);
  return out;
}

namespace {

Status checkZip(const ArchiveSource& archive) {
  return readStatus(readZip(archive));
}

Result<Bytes> listZipOf(const ArchiveSource& archive, const std::string& shownName) {
  return listZip(archive, shownName);
}

}  // namespace

const ArchiveFormat& zipFormat() {
  static constexpr ArchiveFormat format{"ZIP", checkZip, withZipComment, listZipOf, commentAsGiven};
  return format;
}
