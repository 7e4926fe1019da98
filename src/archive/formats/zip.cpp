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

struct Directory {
  uint64_t offset = 0;
  uint64_t size = 0;
  uint64_t entries = 0;
  uint64_t limit = 0;  // where the central directory must end at the latest
};

// The end record's directory fields, or the ZIP64 ones when a ZIP64 locator
// stands right before the end record.
Status readDirectoryFields(const Bytes& a, size_t end, Directory& dir) {
  dir.entries = get16(a, end + 10);
  dir.size = get32(a, end + 12);
  dir.offset = get32(a, end + 16);
  dir.limit = end;
  if (end < kLocatorSize || get32(a, end - kLocatorSize) != kZip64LocatorSignature)
    return success();
  uint64_t zip64End = get64(a, end - kLocatorSize + 8);
  if (!fits(end - kLocatorSize, zip64End, kZip64EndSize) ||
      get32(a, static_cast<size_t>(zip64End)) != kZip64EndSignature)
    return failure("damaged ZIP64 end of central directory");
  size_t z = static_cast<size_t>(zip64End);
  dir.entries = get64(a, z + 32);
  dir.size = get64(a, z + 40);
  dir.offset = get64(a, z + 48);
  dir.limit = z;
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

Status readMembers(const Bytes& a, const Directory& dir, std::vector<ZipMember>& members) {
  if (!fits(dir.limit, dir.offset, dir.size))
    return failure("damaged archive: central directory out of bounds");
  size_t p = static_cast<size_t>(dir.offset);
  size_t stop = p + static_cast<size_t>(dir.size);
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

Status readAt(const Bytes& a, size_t end, ZipLayout& layout, bool& abutting) {
  Directory dir;
  Status read = readDirectoryFields(a, end, dir);
  if (read)
    read = readMembers(a, dir, layout.members);
  if (!read)
    return read;
  abutting = dir.offset + dir.size == dir.limit;
  layout.endRecord = end;
  layout.comment.assign(a.begin() + static_cast<long>(end + kEndSize), a.end());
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

Result<ZipLayout> readZip(const Bytes& a) {
  if (a.size() < kEndSize)
    return failure("not a ZIP archive (too short)");
  // The end record is a signature whose comment length reaches the end of
  // the file exactly. A comment may itself hold such bytes, so of several the
  // one right behind its central directory wins, else the last one. Each is
  // weighed by its own fields alone, and the directory is read once, of the
  // one chosen (and of the last one, should that one not read): a file full
  // of end records costs no more than one that has one.
  size_t lowest = a.size() - kEndSize > kZipMaxComment ? a.size() - kEndSize - kZipMaxComment : 0;
  Status error = failure("not a ZIP archive, or truncated: no end of central directory record");
  std::optional<size_t> last;
  std::optional<size_t> behindItsDirectory;
  for (size_t end = a.size() - kEndSize + 1; end-- > lowest;) {
    if (get32(a, end) != kEndSignature || end + kEndSize + get16(a, end + 20) != a.size())
      continue;
    Directory dir;
    Status fields = readDirectoryFields(a, end, dir);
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
  for (const std::optional<size_t>& end : {behindItsDirectory, last}) {
    if (!end)
      continue;
    ZipLayout layout;
    bool abutting = false;
    const Status read = readAt(a, *end, layout, abutting);
    if (read)
      return layout;
    error = read;
  }
  return failure(error.reason());
}

Result<Bytes> setZipComment(const Bytes& archive, const Bytes& comment) {
  if (comment.size() > kZipMaxComment)
    return failure("comment too long: " + std::to_string(comment.size()) + " bytes, at most 65535");
  if (std::search(comment.begin(), comment.end(), std::begin(kEndSignatureBytes),
                  std::end(kEndSignatureBytes)) != comment.end())
    return failure("comment refused: it holds the end record signature \"PK\\5\\6\"");
  const Result<ZipLayout> layout = readZip(archive);
  if (!layout)
    return failure(layout.reason());
  Bytes out(archive.begin(), archive.begin() + static_cast<long>(layout->endRecord + kEndSize));
  put16(out, layout->endRecord + 20, static_cast<uint16_t>(comment.size()));
  appendBytes(out, comment);
  // Bytes before the end record may look like another end record whose
  // comment would reach the new end of the file.
  const Result<ZipLayout> written = readZip(out);
  if (!written || written->endRecord != layout->endRecord)
    return failure("comment refused: the archive would then be read from another end record");
  return out;
}

Result<Bytes> listZip(const Bytes& archive, const std::string& shownName) {
  const Result<ZipLayout> read = readZip(archive);
  if (!read)
    return failure(read.reason());
  const ZipLayout& layout = *read;
  Bytes out;
  appendText(out, "Archive: " + shownName + "\n");
  appendCommentLines(out, layout.comment, "");
  appendText(out, "Length      Method       Size  Ratio  Date      Time   CRC-32    Name\n");
  appendText(out, "----------  -------  ----------  -----  --------  -----  --------  ----\n");
  uint64_t totalSize = 0, totalPacked = 0;
  for (const ZipMember& m : layout.members) {
    appendText(out,
               printed("%10llu  %-7s  %10llu  %4d%%  %s  %s  %08x  ",
                       static_cast<unsigned long long>(m.size), methodName(m.method),
                       static_cast<unsigned long long>(m.packed), ratioPercent(m.size, m.packed),
                       dosDate(m.date).c_str(), dosTime(m.time).c_str(), m.crc));
    appendText(out, controlBytesAsQuestionMarks(m.name) + "\n");
    totalSize += m.size;
    totalPacked += m.packed;
  }
  appendText(out, "----------           ----------  -----                             ----\n");
  appendText(out, printed("%10llu           %10llu  %4d%%                             %zu file%s\n",
                          static_cast<unsigned long long>(totalSize),
                          static_cast<unsigned long long>(totalPacked),
                          ratioPercent(totalSize, totalPacked), layout.members.size(),
                          layout.members.size() == 1 ? "" : "s"));
  return out;
}

namespace {

Status checkZip(const Bytes& archive) {
  const Result<ZipLayout> layout = readZip(archive);
  return layout ? success() : failure(layout.reason());
}

Bytes asGiven(const Bytes& input) {
  return input;
}

}  // namespace

const ArchiveFormat& zipFormat() {
  static constexpr ArchiveFormat format{"ZIP", checkZip, setZipComment, listZip, asGiven};
  return format;
}
