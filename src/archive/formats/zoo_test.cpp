/*
 * Checks how a ZOO archive gets its comment, from the input text through the rewritten directory
 * entry to the listing. Small archives built in memory go through setZooComment and are read back
 * with readZoo, so the tests rely on that parser to find the fields they compare. The directory
 * CRC is worked out here from the raw bytes instead. The large sizes use a sparse source that
 * counts the bytes read from it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "archive/formats/crc16.h"
#include "archive/formats/test_archives.h"
#include "archive/formats/zoo.h"

namespace {

using namespace sample_archives;

// The end mark must fill its line: "/end" ends the text with LF or CR LF behind it, but not within
// "keep /end inside". A Ctrl-Z (0x1A) ends it too, and a last line without a line end gets none
// added.
TEST(ZooComment, InputEndsAtEndLineAndStoresLfLineEnds) {
  const struct {
    std::string input;
    std::string stored;
  } cases[] = {
      {"one\r\ntwo\r\n", "one\ntwo\n"},
      {"one\n/end\nnot this\n", "one\n"},
      {"one\r\n/end\r\n", "one\n"},
      {"/end\n", ""},
      {"no line end", "no line end"},
      {"keep /end inside\n", "keep /end inside\n"},
      {"dos text\r\n\x1a junk", "dos text\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(toString(zooCommentFromInput(toBytes(c.input))), c.stored) << c.input;
  }
}

uint16_t storedDirectoryCrc(const Bytes& archive, const ZooEntry& e) {
  return get16(archive, e.pos + 54);
}

// Position and length are used unchecked, so `e` must be an entry that readZoo gave for this same
// archive.
uint16_t computedDirectoryCrc(const Bytes& archive, const ZooEntry& e) {
  Bytes entry(archive.begin() + static_cast<long>(e.pos),
              archive.begin() + static_cast<long>(e.pos + e.length));
  // The CRC is taken with its own two bytes as zero. They are cleared in the copy, so the archive
  // keeps the stored value to compare with.
  put16(entry, 54, 0);
  return crc16(entry.data(), entry.size());
}

TEST(ZooComment, SetOnFirstLiveMemberWithItsDirectoryCrc) {
  // The flag marks the first member deleted, so the comment has to go to entries[1] and leave
  // entries[0] without one.
  Bytes archive = makeZoo(kMembers, true);
  Result<Bytes> out = setZooComment(archive, toBytes("first line\nsecond\n"));
  ASSERT_TRUE(out.ok()) << out.reason();
  const Result<ZooLayout> layout = readZoo(*out);
  ASSERT_TRUE(layout) << layout.reason();
  ASSERT_EQ(layout->entries.size(), 2u);
  const ZooEntry& live = layout->entries[1];
  EXPECT_EQ(layout->entries[0].commentSize, 0);
  EXPECT_EQ(live.commentPos, archive.size());
  // 11 bytes for "first line\n" and 7 for "second\n".
  EXPECT_EQ(live.commentSize, 18);
  EXPECT_EQ(storedDirectoryCrc(*out, live), computedDirectoryCrc(*out, live));
  // Only the comment fields and the directory CRC of that entry changed.
  for (size_t i = 0; i < archive.size(); ++i) {
    // Six bytes from 32 on: four for the comment's offset and two for its length.
    bool field = i >= live.pos + 32 && i < live.pos + 38;
    bool crc = i == live.pos + 54 || i == live.pos + 55;
    if (!field && !crc) {
      ASSERT_EQ(archive[i], (*out)[i]) << "offset " << i;
    }
  }
}

TEST(ZooComment, ANewCommentTakesTheSlotOfTheLastOne) {
  Bytes once = *setZooComment(makeZoo(kMembers), toBytes(std::string(300, 'a')));
  Bytes twice = *setZooComment(once, toBytes("short\n"));
  // The 300 bytes were the last thing in the file, so the new text replaces them: the file grows
  // by 6 bytes over the uncommented one, not by 306.
  EXPECT_EQ(twice.size(), makeZoo(kMembers).size() + 6);
  const Result<ZooLayout> layout = readZoo(twice);
  ASSERT_TRUE(layout) << layout.reason();
  EXPECT_EQ(layout->entries[0].commentSize, 6);
}

TEST(ZooComment, RefusedArchives) {
  Bytes good = makeZoo(kMembers);
  Bytes truncated(good.begin(), good.end() - 10);
  Bytes badCrc = good;
  // The entry's stored CRC is left as it was and no longer matches.
  badCrc[42 + 20] ^= 1;  // original size of the first member
  Bytes noMembers = makeZoo({});
  Bytes allDeleted = makeZoo({kMembers[0]}, true);
  Bytes loop = good;
  put32(loop, 42 + 6, 42);  // first entry's next points to itself, its CRC left wrong
  // (test_standins.sh holds the loop whose CRC is right, under a time limit)
  // An archive comment behind the end, which a comment appended to the
  // file would turn into one.
  Bytes archiveCommentOutside = good;
  put32(archiveCommentOutside, 35, static_cast<uint32_t>(good.size()));
  put16(archiveCommentOutside, 39, 4);
  for (const Bytes* a :
       {&truncated, &badCrc, &noMembers, &allDeleted, &loop, &archiveCommentOutside}) {
    Result<Bytes> out = setZooComment(*a, toBytes("x\n"));
    EXPECT_FALSE(out.ok());
    EXPECT_FALSE(out.reason().empty());
  }
}

TEST(ZooListing, ConversionGivesBackTheRecord) {
  std::string zooRecord = kRecord.substr(2);  // the program feeds it without its empty first line
  zooRecord.replace(zooRecord.find(".ZIP"), 4, ".ZOO");
  std::vector<std::string> expected = kRecordLines;
  expected[0].replace(expected[0].find(".ZIP"), 4, ".ZOO");
  // With two members another row follows the commented one, with one member none does; the record
  // must come back the same from both.
  for (const auto& members : {kMembers, std::vector<Member>{kMembers[0]}}) {
    Bytes archive = *setZooComment(makeZoo(members), zooCommentFromInput(toBytes(zooRecord)));
    Result<Bytes> listing = listZoo(archive, "toolbox.zoo");
    ASSERT_TRUE(listing.ok()) << listing.reason();
    EXPECT_EQ(lines(*listing)[0], "Archive toolbox.zoo:");
    EXPECT_EQ(recordAt(convertZooListing(*listing), "TOOLBOX.ZOO "), expected) << members.size();
  }
}

}  // namespace

namespace {

TEST(ZooBoundedReads, ALargeArchiveIsReadByItsEntriesAndCommentedAsParts) {
  // An archive followed by nothing up to almost 4 GiB, and one of 64 GB.
  const Bytes start = makeZoo(kMembers);
  const ZooLayout small = *readZoo(start);
  // Points into `small`, which is why the layout is kept in a named variable.
  const ZooEntry& first = small.entries.front();
  const struct {
    // The comment's offset has 32 bits: 0xF0000000 is below 2^32 and fits, 64 << 30 is 2^36 and
    // does not.
    uint64_t size;
    bool taken;
  } cases[] = {{0xF0000000, true}, {uint64_t{64} << 30, false}};
  for (const auto& c : cases) {
    SparseArchive archive(c.size, {{0, start}});
    const Result<CommentedArchive> commented = withZooComment(archive, toBytes("hello\n"));
    EXPECT_LT(archive.bytesRead, 4096u) << c.size;
    if (!c.taken) {
      ASSERT_FALSE(commented.ok()) << c.size;
      EXPECT_EQ(commented.reason(), "archive too large for a comment");
      continue;
    }
    ASSERT_TRUE(commented.ok()) << commented.reason();
    const std::vector<ArchivePart>& parts = commented->parts;
    ASSERT_EQ(parts.size(), 4u);
    EXPECT_TRUE(parts[0].copied);
    EXPECT_EQ(parts[0].length, first.pos);
    // The new entry is as long as the old one, so nothing behind it moves and offsets into that
    // part stay right.
    EXPECT_EQ(parts[1].bytes.size(), first.length);
    EXPECT_TRUE(parts[2].copied);
    // The copied rest ends at the old end of the archive, which puts the comment at offset c.size.
    EXPECT_EQ(parts[2].from + parts[2].length, c.size);
    EXPECT_EQ(toString(parts[3].bytes), "hello\n");
    // Read back as it would be written: the entry's CRC holds, and it
    // points to the comment at the old end.
    const Result<ZooLayout> back = readZoo(CommentedSource(archive, *commented));
    ASSERT_TRUE(back.ok()) << back.reason();
    EXPECT_EQ(back->entries.front().commentPos, c.size);
    EXPECT_EQ(back->entries.front().commentSize, 6u);
    // The count runs on from the check above, so this bound covers making the parts and reading
    // them back.
    EXPECT_LT(archive.bytesRead, 16384u);
  }
}

}  // namespace
