/*
 * Checks reading, commenting and listing of ZIP archives on small archives that mostly come from
 * makeZip, then bounds what is read of a very large one. Most comment tests go through
 * setZipComment and read the result back with readZip, so the writer is checked against the same
 * parser it uses itself. Where the choice between several end records matters, the bytes are laid
 * out by hand, since that choice hangs on exact offsets and comment lengths.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "archive/formats/test_archives.h"
#include "archive/formats/zip.h"

namespace {

using namespace sample_archives;

TEST(ZipComment, SetKeepsEverythingBeforeTheCommentField) {
  Bytes archive = makeZip(kMembers, "old comment");
  Result<Bytes> out = setZipComment(archive, toBytes(kRecord));
  ASSERT_TRUE(out.ok()) << out.reason();
  // The comment length is the end record's last field, two bytes right before the comment, so the
  // first byte allowed to change lies at the size less the old comment less 2.
  size_t keep = archive.size() - std::string("old comment").size() - 2;
  ASSERT_GT(out->size(), keep);
  EXPECT_TRUE(std::equal(archive.begin(), archive.begin() + static_cast<long>(keep), out->begin()));
  const Result<ZipLayout> layout = readZip(*out);
  ASSERT_TRUE(layout) << layout.reason();
  EXPECT_EQ(toString(layout->comment), kRecord);
  EXPECT_EQ(layout->members.size(), 2u);
}

// The directory fields here come from a ZIP64 record found through the locator right before the
// end record. Both lie in the part copied unchanged, so a new comment must leave the stored
// offsets valid.
TEST(ZipComment, SetOnZip64Archive) {
  Bytes archive = makeZip(kMembers, "", true);
  Result<Bytes> out = setZipComment(archive, toBytes(kRecord));
  ASSERT_TRUE(out.ok()) << out.reason();
  const Result<ZipLayout> layout = readZip(*out);
  ASSERT_TRUE(layout) << layout.reason();
  EXPECT_EQ(toString(layout->comment), kRecord);
  ASSERT_EQ(layout->members.size(), 2u);
  EXPECT_EQ(layout->members[1].name, "TOOL.EXE");
}

// Compared with an archive built without a comment, so the length field must go back to 0 and no
// old comment byte may remain.
TEST(ZipComment, EmptyInputRemovesTheComment) {
  Result<Bytes> out = setZipComment(makeZip(kMembers, "old"), {});
  ASSERT_TRUE(out.ok()) << out.reason();
  EXPECT_EQ(*out, makeZip(kMembers));
}

// 65535 is the most a 16-bit length can hold. A comment that long puts the end record at the
// lowest offset the backward search of readZip tries, so the accepted case also checks that the
// loop includes its lower bound.
TEST(ZipComment, RefusedComments) {
  const struct {
    const char* what;
    Bytes comment;
    bool accepted;
  } cases[] = {
      {"the longest", Bytes(65535, 'x'), true},
      {"one byte over", Bytes(65536, 'x'), false},
      {"the end signature", toBytes(std::string("a PK\x05\x06 b")), false},
      {"a lone dot and an empty first line", toBytes("\r\n.\r\n"), true},
  };
  Bytes archive = makeZip(kMembers);
  for (const auto& c : cases) {
    Result<Bytes> out = setZipComment(archive, c.comment);
    EXPECT_EQ(out.ok(), c.accepted) << c.what << ": " << out.reason();
    if (!c.accepted) {
      EXPECT_FALSE(out.reason().empty()) << c.what;
    }
  }
}

TEST(ZipComment, CommentHoldingAFalseEndRecordStillReads) {
  // An end record signature inside an older comment written by another tool.
  std::string tricky = std::string("PK\x05\x06", 4) + std::string(18, '\0');
  // The 22 false bytes form a whole end record with comment length 0, ending exactly at the end of
  // the file, so the backward search meets them first. Their directory would end at 0 and not
  // right before them, so the search goes on to the real record.
  Bytes archive = makeZip(kMembers, tricky);
  const Result<ZipLayout> layout = readZip(archive);
  ASSERT_TRUE(layout) << layout.reason();
  EXPECT_EQ(toString(layout->comment), tricky);
}

TEST(ZipComment, RefusedWhenAnotherEndRecordWouldReachTheNewEnd) {
  // An end record at 0 that points to itself, whose comment length of 27
  // reaches the end once the real one (at 22, no comment) gets 5 bytes.
  Bytes archive;
  auto endRecord = [&archive](uint16_t commentLength) {
    append32(archive, 0x06054b50);
    // Four 16-bit fields, the last of them the entry count at offset 10; with 0 entries and size 0
    // the directory reads as empty.
    for (int i = 0; i < 4; ++i)
      append16(archive, 0);
    append32(archive, 0);
    append32(archive, 0);
    append16(archive, commentLength);
  };
  endRecord(27);
  endRecord(0);
  const Result<ZipLayout> layout = readZip(archive);
  ASSERT_TRUE(layout) << layout.reason();
  ASSERT_EQ(layout->endRecord, 22u);
  // The file grows from 44 to 49 bytes, and 0 + 22 + 27 is 49, so the record at 0 now counts. Its
  // empty directory ends where it begins, so it wins over the one at 22.
  Result<Bytes> out = setZipComment(archive, toBytes("hello"));
  EXPECT_FALSE(out.ok());
  EXPECT_NE(out.reason().find("another end record"), std::string::npos) << out.reason();
  // One byte less gives 48, which the length of 27 misses, so the record at 22 is still the one
  // read.
  EXPECT_TRUE(setZipComment(archive, toBytes("hell")).ok());
}

TEST(ZipComment, DamagedArchivesAreRefused) {
  Bytes good = makeZip(kMembers, "c");
  // Cuts the one comment byte and the last four bytes of the end record, leaving 18 of its 22
  // bytes.
  Bytes truncated(good.begin(), good.end() - 5);
  Bytes badDirectory = good;
  badDirectory[good.size() - 1 - 2 - 6] ^= 0x40;  // central directory offset
  // Longer than an end record, so it passes the check for size and is refused by the search for a
  // signature.
  Bytes notZip = toBytes("This is plain text, no archive at all.");
  for (const Bytes* a : {&truncated, &badDirectory, &notZip}) {
    Result<Bytes> out = setZipComment(*a, toBytes("x"));
    EXPECT_FALSE(out.ok());
    EXPECT_FALSE(out.reason().empty());
  }
}

TEST(ZipListing, CommentStandsAsLinesFollowedByAPrintableLine) {
  Result<Bytes> listing =
      listZip(*setZipComment(makeZip(kMembers), toBytes(kRecord)), "TOOLBOX.ZIP");
  ASSERT_TRUE(listing.ok()) << listing.reason();
  EXPECT_EQ(withoutCr(recordAt(*listing, "TOOLBOX.ZIP ")), kRecordLines);
  EXPECT_NE(toString(*listing).find("README.TXT\n"), std::string::npos);
}

TEST(ZipListing, CommentWithoutFinalLineEndGetsOne) {
  Result<Bytes> listing = listZip(makeZip(kMembers, "TOOLBOX.ZIP 1 01-01-91 text"), "T.ZIP");
  ASSERT_TRUE(listing.ok());
  std::vector<std::string> all = lines(*listing);
  ASSERT_GE(all.size(), 3u);
  EXPECT_EQ(all[1], "TOOLBOX.ZIP 1 01-01-91 text");
  EXPECT_EQ(all[2].substr(0, 6), "Length");
}

}  // namespace

namespace {

// Builds a 22-byte end record with no entries and no comment, so the directory's size and offset
// are all that the cases vary.
Bytes endRecord(uint32_t directorySize, uint32_t directoryOffset) {
  Bytes end;
  append32(end, 0x06054b50);
  append32(end, 0);
  append16(end, 0);
  append16(end, 0);
  append32(end, directorySize);
  append32(end, directoryOffset);
  append16(end, 0);
  return end;
}

TEST(ZipBoundedReads, OnlyTheLastBytesAndTheDirectoryAreRead) {
  constexpr uint64_t kSize = uint64_t{64} << 30;
  constexpr uint64_t kLimit = 200 << 10;
  const struct {
    const char* what;
    Bytes tail;
    bool taken;
    const char* reason;
  } cases[] = {
      {"an empty directory", endRecord(0, 0xFFFFFFFF), true, ""},
      {"nothing but zeros", Bytes(22, 0), false, "no end of central directory record"},
      {"a directory of 64 MiB and a byte", endRecord((64 << 20) + 1, 0), false,
       "central directory larger than 64 MiB"},
  };
  for (const auto& c : cases) {
    SparseArchive archive(kSize, c.tail);
    const Result<ZipLayout> layout = readZip(archive);
    EXPECT_EQ(layout.ok(), c.taken) << c.what << ": " << layout.reason();
    EXPECT_NE(layout.reason().find(c.reason), std::string::npos)
        << c.what << ": " << layout.reason();
    // The tail read is at most 65535 + 22 + 20 bytes, well below the limit. The directory over 64
    // MiB has to be refused by its stated size, before its bytes are asked for.
    EXPECT_LT(archive.bytesRead, kLimit) << c.what;
    const Result<CommentedArchive> commented = withZipComment(archive, toBytes("hello"));
    ASSERT_EQ(commented.ok(), c.taken) << c.what;
    if (c.taken) {
      ASSERT_EQ(commented->parts.size(), 2u) << c.what;
      EXPECT_TRUE(commented->parts[0].copied) << c.what;
      EXPECT_EQ(commented->parts[0].from, 0u) << c.what;
      // All but the old two-byte comment length is one copied range, so the 64 GiB need not be
      // held to set a comment.
      EXPECT_EQ(commented->parts[0].length, kSize - 2) << c.what;
      // The length 5 is stored low byte first. The explicit 7 keeps the zero byte from ending the
      // expected string early.
      EXPECT_EQ(toString(commented->parts[1].bytes), std::string("\x05\x00hello", 7)) << c.what;
    }
  }
}

}  // namespace
