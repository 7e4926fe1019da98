/*
 * Reads, comments and lists ZOO archives. readZoo checks the header, then follows the chain of
 * directory entries until one whose next offset is 0, checking the ranges each member names and
 * noting how far the used bytes reach. Writer, listing and format check all start from that layout
 * and rely on its checks. An archive's comment is here that of its first member not deleted; to
 * set it, the writer remakes that member's entry at the same length and puts the text at the end
 * of the file or over the old comment, so no other offset changes.
 */
#include "archive/formats/zoo.h"

#include <algorithm>

#include "archive/formats/crc16.h"
#include "archive/formats/listing.h"
#include "util/control_bytes.h"

namespace {

// Stands both in the archive header, at offset 20, and at the start of each directory entry.
constexpr uint32_t kZooTag = 0xFDC4A7DC;
// A directory that starts at 34 marks the short header, which has no archive comment fields.
constexpr size_t kOldHeaderSize = 34;
constexpr size_t kHeaderSize = 42;
constexpr size_t kEntrySize = 51;      // type 1
constexpr size_t kLongEntrySize = 56;  // type 2, before its variable part
// This and the field offsets below count from the first byte of a directory entry.
constexpr size_t kCommentField = 32;
constexpr size_t kCommentSizeField = 36;
constexpr size_t kNameField = 38;
constexpr size_t kNameSize = 13;
constexpr size_t kVarLengthField = 51;
constexpr size_t kDirCrcField = 54;
const char kRule[] = "--------  --- --------  --------- --------\n";

// The CRC of a type 2 directory entry, its bytes `entry`, taken with its
// own CRC field as 0.
uint16_t directoryCrc(Bytes entry) {
  // The entry comes by value, so zeroing the field leaves the caller's bytes as they were.
  put16(entry, kDirCrcField, 0);
  return crc16(entry.data(), entry.size());
}

// Prefers the long name and directory of the variable part, and falls back to the short name where
// these are absent or do not fit. The short name's field ends at 38 + 13 = 51, so the scan stays
// inside even a type 1 entry.
std::string entryName(const Bytes& a, size_t length) {
  size_t name = kNameField, end = name;
  while (end < name + kNameSize && a[end] != 0)
    ++end;
  std::string shortName(a.begin() + static_cast<long>(name), a.begin() + static_cast<long>(end));
  // The variable part begins with two length bytes, so an entry of 57 bytes or fewer has no room
  // for them. Type 1 entries, at 51, leave here too.
  if (length <= kLongEntrySize + 1)
    return shortName;
  size_t var = kLongEntrySize;
  size_t nameLength = a[var];
  size_t dirLength = a[var + 1];
  // An entry of 70 bytes has a variable part of 14: name length 8 and directory length 4 just fit
  // (2 + 8 + 4), while 8 and 5 would reach past the entry.
  if (2 + nameLength + dirLength > length - kLongEntrySize)
    return shortName;
  std::string longName(a.begin() + static_cast<long>(var + 2),
                       a.begin() + static_cast<long>(var + 2 + nameLength));
  std::string dir(a.begin() + static_cast<long>(var + 2 + nameLength),
                  a.begin() + static_cast<long>(var + 2 + nameLength + dirLength));
  while (!dir.empty() && dir.back() == 0)
    dir.pop_back();
  while (!longName.empty() && longName.back() == 0)
    longName.pop_back();
  std::string shown = longName.empty() ? shortName : longName;
  return dir.empty() ? shown : dir + "/" + shown;
}

// The directory entry at pos, its bytes read into `bytes`.
Status readEntryBytes(const ArchiveSource& a, uint64_t pos, Bytes& bytes) {
  // The type is not known yet, so the larger fixed size is asked for; fewer bytes are accepted
  // because a type 1 entry may end the file.
  Result<Bytes> read = readUpTo(a, pos, kLongEntrySize);
  if (!read)
    return failure(read.reason());
  bytes = read.take();
  if (bytes.size() < kEntrySize)
    return failure("truncated archive: directory entry cut short");
  if (get32(bytes, 0) != kZooTag)
    return failure("damaged archive: no directory entry at offset " + std::to_string(pos));
  const uint8_t type = bytes[4];
  if (type != 1 && type != 2)
    return failure("damaged archive: unknown directory entry type");
  if (type == 1) {
    // Drops what was read beyond the entry, since readEntry takes the size of these bytes as the
    // entry's length.
    bytes.resize(kEntrySize);
    return success();
  }
  if (bytes.size() < kLongEntrySize)
    return failure("truncated archive: directory entry cut short");
  // A variable part of 20 bytes makes an entry of 76. The whole entry is read again, because its
  // CRC covers the variable part as well.
  const size_t length = kLongEntrySize + get16(bytes, kVarLengthField);
  if (!fits(a.size(), pos, length))
    return failure("truncated archive: directory entry cut short");
  read = a.read(pos, length);
  if (!read)
    return failure(read.reason());
  bytes = read.take();
  return success();
}

// Reads the directory entry at pos; `next` is 0 for the entry that ends
// the chain.
Status readEntry(const ArchiveSource& a, uint64_t pos, ZooEntry& e, uint32_t& next) {
  Bytes b;
  if (Status read = readEntryBytes(a, pos, b); !read)
    return read;
  e.pos = pos;
  e.type = b[4];
  next = get32(b, 6);
  e.length = b.size();
  // The closing entry describes no member, so its other fields are neither read nor checked;
  // position and length are set because readZoo counts its bytes as used.
  if (next == 0)
    return success();
  e.method = b[5];
  e.dataPos = get32(b, 10);
  e.date = get16(b, 14);
  e.time = get16(b, 16);
  e.size = get32(b, 20);
  e.packed = get32(b, 24);
  e.deleted = b[30] != 0;
  e.commentPos = get32(b, kCommentField);
  e.commentSize = get16(b, kCommentSizeField);
  // Set before the checks below, whose messages name the member.
  e.name = entryName(b, e.length);
  if (!fits(a.size(), e.dataPos, e.packed))
    return failure("truncated archive: data of " + controlBytesAsQuestionMarks(e.name) +
                   " cut short");
  // With size 0 the position means nothing and may hold any value.
  if (e.commentSize > 0 && !fits(a.size(), e.commentPos, e.commentSize))
    return failure("truncated archive: comment of " + controlBytesAsQuestionMarks(e.name) +
                   " cut short");
  if (e.type == 2 && get16(b, kDirCrcField) != directoryCrc(b))
    return failure("damaged archive: directory entry of " + controlBytesAsQuestionMarks(e.name) +
                   " fails its CRC check");
  return success();
}

Status readHeader(const ArchiveSource& source, ZooLayout& layout, uint64_t& first) {
  const Result<Bytes> read = readUpTo(source, 0, kHeaderSize);
  if (!read)
    return failure(read.reason());
  const Bytes& a = *read;
  if (a.size() < kOldHeaderSize || get32(a, 20) != kZooTag)
    return failure("not a ZOO archive");
  uint32_t start = get32(a, 24);
  // The header holds the start and its negative, which add up to 0 in 32 bits: 42 goes with
  // 0xFFFFFFD6.
  if (static_cast<uint32_t>(start + get32(a, 28)) != 0)
    return failure("damaged archive: bad header");
  first = start;
  // The header counts as used even when nothing else does; the archive comment may move this
  // further back.
  layout.usedEnd = start == kOldHeaderSize ? kOldHeaderSize : kHeaderSize;
  if (start != kOldHeaderSize && a.size() >= kHeaderSize) {
    uint32_t archiveComment = get32(a, 35);
    uint16_t archiveCommentSize = get16(a, 39);
    if (archiveCommentSize > 0 && !fits(source.size(), archiveComment, archiveCommentSize))
      return failure("truncated archive: archive comment cut short");
    if (archiveCommentSize > 0)
      layout.usedEnd =
          std::max<uint64_t>(layout.usedEnd, uint64_t{archiveComment} + archiveCommentSize);
  }
  return success();
}

// The slot that the new comment of `e` may take: its old comment when that
// is the last thing in the file, else the end of the file.
uint64_t commentSlot(uint64_t size, const ZooLayout& layout, const ZooEntry& e) {
  // usedEnd covers header, archive comment, entries and member data, but not the members'
  // comments, which the loop adds, those of deleted members included. `e` must be an element of
  // layout.entries and not a copy: it is told apart by address, and a copy's own comment would
  // count as another's. In a file of 1000 bytes with the old comment at 900 to 1000, the slot is
  // 900 if all else ends by 900; if something reaches 950, it is 1000 and the old text stays
  // behind unused.
  uint64_t othersEnd = layout.usedEnd;
  for (const ZooEntry& other : layout.entries)
    if (&other != &e && other.commentSize > 0)
      othersEnd = std::max<uint64_t>(othersEnd, uint64_t{other.commentPos} + other.commentSize);
  bool lastInFile = e.commentSize > 0 && e.commentPos >= othersEnd &&
                    uint64_t{e.commentPos} + e.commentSize == size;
  return lastInFile ? e.commentPos : size;
}

const char kNoMember[] = "the archive holds no member to comment on";

// The member whose comment the archive's comment is.
const ZooEntry* firstLiveMember(const ZooLayout& layout) {
  // The pointer leads into layout.entries, so it is good only while the layout lives and its
  // entries are not changed.
  for (const ZooEntry& e : layout.entries)
    if (!e.deleted)
      return &e;
  return nullptr;
}

}  // namespace

Result<ZooLayout> readZoo(const ArchiveSource& a) {
  ZooLayout layout;
  uint64_t pos = 0;
  HeaderBudget budget;
  if (Status read = readHeader(a, layout, pos); !read)
    return failure(read.reason());
  for (;;) {
    ZooEntry e;
    uint32_t next = 0;
    if (Status read = readEntry(a, pos, e, next); !read)
      return failure(read.reason());
    // What the listing takes of the archive: the entries and their comments.
    if (Status held = budget.take(e.length + e.commentSize); !held)
      return failure(held.reason());
    // Done before the chain's end is tested, so that the closing entry counts too; otherwise a
    // comment slot could be taken to lie free on top of it.
    layout.usedEnd = std::max(layout.usedEnd, e.pos + e.length);
    if (next == 0)
      return layout;
    // Every entry lies behind the one before it; this also ends a chain
    // that a damaged offset turns into a loop.
    if (next <= pos)
      return failure("damaged archive: directory chain runs backwards");
    layout.usedEnd = std::max<uint64_t>(layout.usedEnd, uint64_t{e.dataPos} + e.packed);
    layout.entries.push_back(std::move(e));
    pos = next;
  }
}

Result<ZooLayout> readZoo(const Bytes& archive) {
  return readZoo(BytesSource(archive));
}

// Turns CRLF into LF and stops before a line that is exactly "/end": "a\r\nb\r\n/end\r\nc" gives
// "a\nb\n". A last line without a line end is kept without one.
Bytes zooCommentFromInput(const Bytes& input) {
  Bytes comment;
  size_t start = 0;
  // ZOO read its input as DOS text, where Ctrl-Z ends it.
  size_t inputEnd = std::find(input.begin(), input.end(), 0x1A) - input.begin();
  while (start < inputEnd) {
    size_t end = start;
    while (end < inputEnd && input[end] != '\n')
      ++end;
    size_t textEnd = end;
    // A CR goes only when an LF follows it. The test against start keeps an empty line from
    // looking at the byte before it.
    if (end < inputEnd && textEnd > start && input[textEnd - 1] == '\r')
      --textEnd;
    Bytes line(input.begin() + static_cast<long>(start),
               input.begin() + static_cast<long>(textEnd));
    if (toString(line) == "/end")
      break;
    appendBytes(comment, line);
    if (end < inputEnd)
      comment.push_back('\n');
    start = end + 1;
  }
  return comment;
}

Result<CommentedArchive> withZooComment(const ArchiveSource& archive, const Bytes& comment) {
  if (comment.size() > kZooMaxComment)
    return failure("comment too long: " + std::to_string(comment.size()) + " bytes, at most 65535");
  const Result<ZooLayout> read = readZoo(archive);
  if (!read)
    return failure(read.reason());
  const ZooLayout& layout = *read;
  const ZooEntry* live = firstLiveMember(layout);
  if (live == nullptr)
    return failure(kNoMember);
  // The slot lies at or behind the end of the member's entry, as usedEnd includes every entry; the
  // subtraction for the second copy below depends on that.
  const uint64_t slot = commentSlot(archive.size(), layout, *live);
  // The entry stores the comment's position in 32 bits. An empty comment stores 0 there, so a
  // removal has no such limit.
  if (!comment.empty() && slot + comment.size() > UINT32_MAX)
    return failure("archive too large for a comment");
  // The member's directory entry is made anew, pointing to the comment at
  // its slot; all else up to the slot is copied as it is.
  Result<Bytes> entry = archive.read(live->pos, live->length);
  if (!entry)
    return failure(entry.reason());
  put32(*entry, kCommentField, comment.empty() ? 0 : static_cast<uint32_t>(slot));
  put16(*entry, kCommentSizeField, static_cast<uint16_t>(comment.size()));
  // Must follow both changes above, as the CRC covers these fields and readEntry refuses an entry
  // whose CRC differs. Type 1 entries have no such field.
  if (live->type == 2)
    put16(*entry, kDirCrcField, directoryCrc(*entry));
  CommentedArchive out;
  out.copy(0, live->pos);
  out.add(*entry);
  const uint64_t behind = live->pos + live->length;
  out.copy(behind, slot - behind);
  // With an empty comment the archive ends at the slot: an old comment that was last in the file
  // is cut off, and one elsewhere stays as bytes no entry points to.
  out.add(comment);
  return out;
}

Result<Bytes> setZooComment(const Bytes& archive, const Bytes& comment) {
  return commentedInMemory(withZooComment, archive, comment);
}

Result<Bytes> listZoo(const Bytes& archive, const std::string& shownName) {
  return listZoo(BytesSource(archive), shownName);
}

Result<Bytes> listZoo(const ArchiveSource& archive, const std::string& shownName) {
  const Result<ZooLayout> read = readZoo(archive);
  if (!read)
    return failure(read.reason());
  const ZooLayout& layout = *read;
  Bytes out;
  appendText(out, "Archive " + shownName + ":\n");
  appendText(out, "Length    CF  Size Now  Date      Time\n");
  appendText(out, kRule);
  ListingTotals totals;
  // Tells whether the last line written is a rule. Each comment is closed by one, and the totals
  // need one above them, so this keeps two from standing together, also when no member is listed.
  bool ruleLast = true;
  for (const ZooEntry& e : layout.entries) {
    // Deleted members are left out of the totals as well as the lines.
    if (e.deleted)
      continue;
    appendText(out, printed("%8u %3d%% %8u  %s %s   ", e.size, ratioPercent(e.size, e.packed),
                            e.packed, zooDate(e.date).c_str(), zooTime(e.time).c_str()));
    appendText(out, controlBytesAsQuestionMarks(e.name) + "\n");
    ruleLast = false;
    if (e.commentSize > 0) {
      // The layout holds just position and size, which readEntry has checked against the file; the
      // text is read when its member is listed.
      const Result<Bytes> comment = archive.read(e.commentPos, e.commentSize);
      if (!comment)
        return failure(comment.reason());
      appendCommentLines(out, *comment, " |");
      appendText(out, kRule);
      ruleLast = true;
    }
    totals.count(e.size, e.packed);
  }
  if (!ruleLast)
    appendText(out, kRule);
  appendText(out,
             printed("%8llu %3d%% %8llu  %5zu %s\n", static_cast<unsigned long long>(totals.size),
                     totals.ratio(), static_cast<unsigned long long>(totals.packed), totals.files,
                     totals.filesWord()));
  return out;
}

namespace {

// An archive that reads but has no member to bear the comment is refused
// as the writer refuses it.
Status checkZoo(const ArchiveSource& archive) {
  const Result<ZooLayout> layout = readZoo(archive);
  if (!layout)
    return failure(layout.reason());
  return firstLiveMember(*layout) != nullptr ? success() : failure(kNoMember);
}

Result<Bytes> listZooOf(const ArchiveSource& archive, const std::string& shownName) {
  return listZoo(archive, shownName);
}

}  // namespace

const ArchiveFormat& zooFormat() {
  // The conversion of typed input is a step of its own: withZooComment stores the bytes it is
  // given, without looking for "/end" or Ctrl-Z.
  static constexpr ArchiveFormat format{"ZOO", checkZoo, withZooComment, listZooOf,
                                        zooCommentFromInput};
  return format;
}
