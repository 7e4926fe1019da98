/*
 * Checks the comment code of three archive formats on archives built in memory, then the handling
 * of real files and program names. The usual path is to build an archive, set a comment, read it
 * back through the layout reader or the listing, and compare. For listings, lines,
 * convertZooListing and recordAt imitate the program that reads them, which shows whether the
 * comment comes out as a record again. Refusal tests feed damaged archives to the same calls and
 * expect an error text.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "archive_file.h"
#include "archive_host.h"
#include "crc16.h"
#include "pak_archive.h"
#include "standin.h"
#include "standin_test_dir.h"
#include "test_archives.h"
#include "zip_archive.h"
#include "zoo_archive.h"

namespace {

using namespace sample_archives;

// The empty first line makes the record begin on a line of its own, and the blanks that open its
// second text line mark that as a continuation. The PAK and ZOO tests swap in their own extension.
const std::string kRecord =
    "\r\n"
    "TOOLBOX.ZIP     48213  03-15-91  Handy set of utilities for the sysop, with\r\n"
    "                               | a menu and online help.\r\n";

// Splits at LF only: a CR stays on its line, and a final LF adds no empty line. "a\r\nb\n" gives
// "a\r" and "b".
std::vector<std::string> lines(const Bytes& text) {
  std::vector<std::string> out;
  std::istringstream in(toString(text));
  for (std::string line; std::getline(in, line);)
    out.push_back(line);
  return out;
}

// What the program keeps of a zoo listing: the first line goes, and every
// other line loses its first two characters (and vanishes when nothing but
// its line end is left).
Bytes convertZooListing(const Bytes& listing) {
  Bytes out;
  std::vector<std::string> all = lines(listing);
  // Lines with fewer than two characters are dropped, which also keeps substr(2) within the
  // string. The split took the LF away, so it is put back: "  text" becomes "text\n".
  for (size_t i = 1; i < all.size(); ++i)
    if (all[i].size() >= 2)
      appendText(out, all[i].substr(2) + "\n");
  return out;
}

// The lines from the one that begins with `name` up to the first line that
// begins with a printable character, as the record reader takes them.
std::vector<std::string> recordAt(const Bytes& listing, const std::string& name) {
  std::vector<std::string> all = lines(listing), record;
  size_t i = 0;
  // Compares only the start of each line. Without a match the record stays empty, which makes the
  // caller's comparison fail.
  while (i < all.size() && all[i].compare(0, name.size(), name) != 0)
    ++i;
  if (i == all.size())
    return record;
  record.push_back(all[i]);
  for (++i; i < all.size(); ++i) {
    // An empty line has no first byte, so LF stands in for it. A blank, a tab or a lone CR
    // continues the record; an empty line or a form feed ends it. The unsigned cast keeps bytes
    // from 0x80 up from turning negative and passing as control bytes.
    unsigned char first = all[i].empty() ? '\n' : static_cast<unsigned char>(all[i][0]);
    bool continues = first <= 0x20 && first != '\n' && first != '\f';
    if (!continues)
      break;
    record.push_back(all[i]);
  }
  return record;
}

const std::vector<std::string> kRecordLines = {
    "TOOLBOX.ZIP     48213  03-15-91  Handy set of utilities for the sysop, with",
    "                               | a menu and online help."};

std::vector<std::string> withoutCr(std::vector<std::string> v) {
  for (std::string& s : v)
    if (!s.empty() && s.back() == '\r')
      s.pop_back();
  return v;
}

// ---------------------------------------------------------------- ZIP

TEST(ZipComment, SetKeepsEverythingBeforeTheCommentField) {
  Bytes archive = makeZip(kMembers, "old comment");
  Outcome out = setZipComment(archive, toBytes(kRecord));
  ASSERT_TRUE(out.ok()) << out.error;
  // The end record closes with a two-byte comment length, and the comment follows. With 11 bytes
  // of old comment, all but the last 13 bytes must come out unchanged.
  size_t keep = archive.size() - std::string("old comment").size() - 2;
  ASSERT_GT(out.data.size(), keep);
  EXPECT_TRUE(
      std::equal(archive.begin(), archive.begin() + static_cast<long>(keep), out.data.begin()));
  ZipLayout layout;
  ASSERT_EQ(readZip(out.data, layout), "");
  EXPECT_EQ(toString(layout.comment), kRecord);
  EXPECT_EQ(layout.members.size(), 2u);
}

TEST(ZipComment, SetOnZip64Archive) {
  Bytes archive = makeZip(kMembers, "", true);
  Outcome out = setZipComment(archive, toBytes(kRecord));
  ASSERT_TRUE(out.ok()) << out.error;
  ZipLayout layout;
  ASSERT_EQ(readZip(out.data, layout), "");
  EXPECT_EQ(toString(layout.comment), kRecord);
  ASSERT_EQ(layout.members.size(), 2u);
  EXPECT_EQ(layout.members[1].name, "TOOL.EXE");
}

TEST(ZipComment, EmptyInputRemovesTheComment) {
  Outcome out = setZipComment(makeZip(kMembers, "old"), {});
  ASSERT_TRUE(out.ok()) << out.error;
  // Compared whole: the length field has to be back at zero and no byte of the old comment may
  // remain.
  EXPECT_EQ(out.data, makeZip(kMembers));
}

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
  // The length field has 16 bits, so 65535 bytes fit and 65536 do not. An end signature inside the
  // comment is refused because a reader searching backwards from the end of the file would meet it
  // before the real end record.
  for (const auto& c : cases) {
    Outcome out = setZipComment(archive, c.comment);
    EXPECT_EQ(out.ok(), c.accepted) << c.what << ": " << out.error;
    if (!c.accepted) {
      EXPECT_FALSE(out.error.empty()) << c.what;
    }
  }
}

TEST(ZipComment, CommentHoldingAFalseEndRecordStillReads) {
  // An end record signature inside an older comment written by another tool.
  std::string tricky = std::string("PK\x05\x06", 4) + std::string(18, '\0');
  // These 22 bytes form a complete end record with no comment that finishes exactly at the end of
  // the file. The reader has to settle on the real one, which starts 22 bytes earlier; the false
  // one would give an empty comment.
  Bytes archive = makeZip(kMembers, tricky);
  ZipLayout layout;
  ASSERT_EQ(readZip(archive, layout), "");
  EXPECT_EQ(toString(layout.comment), tricky);
}

TEST(ZipComment, RefusedWhenAnotherEndRecordWouldReachTheNewEnd) {
  // An end record at 0 that points to itself, whose comment length of 27
  // reaches the end once the real one (at 22, no comment) gets 5 bytes.
  Bytes archive;
  auto endRecord = [&archive](uint16_t commentLength) {
    append32(archive, 0x06054b50);
    for (int i = 0; i < 4; ++i)
      append16(archive, 0);
    append32(archive, 0);
    append32(archive, 0);
    append16(archive, commentLength);
  };
  endRecord(27);
  endRecord(0);
  ZipLayout layout;
  ASSERT_EQ(readZip(archive, layout), "");
  ASSERT_EQ(layout.endRecord, 22u);
  Outcome out = setZipComment(archive, toBytes("hello"));
  EXPECT_FALSE(out.ok());
  EXPECT_NE(out.error.find("another end record"), std::string::npos) << out.error;
  // The two records take 44 bytes. Four more make 48, while the first record claims 22 + 27 = 49,
  // so it does not reach the end and the comment is accepted.
  EXPECT_TRUE(setZipComment(archive, toBytes("hell")).ok());
}

TEST(ZipComment, DamagedArchivesAreRefused) {
  Bytes good = makeZip(kMembers, "c");
  // Five bytes off the end take the one-byte comment, its two-byte length and half of the
  // four-byte field before it, so no whole end record is left.
  Bytes truncated(good.begin(), good.end() - 5);
  Bytes badDirectory = good;
  badDirectory[good.size() - 1 - 2 - 6] ^= 0x40;  // central directory offset
  Bytes notZip = toBytes("This is plain text, no archive at all.");
  for (const Bytes* a : {&truncated, &badDirectory, &notZip}) {
    Outcome out = setZipComment(*a, toBytes("x"));
    EXPECT_FALSE(out.ok());
    EXPECT_FALSE(out.error.empty());
  }
}

TEST(ZipListing, CommentStandsAsLinesFollowedByAPrintableLine) {
  Outcome listing = listZip(setZipComment(makeZip(kMembers), toBytes(kRecord)).data, "TOOLBOX.ZIP");
  ASSERT_TRUE(listing.ok()) << listing.error;
  // Were the comment not followed by a printable line, recordAt would take parts of the member
  // table into the record and the comparison would fail.
  EXPECT_EQ(withoutCr(recordAt(listing.data, "TOOLBOX.ZIP ")), kRecordLines);
  EXPECT_NE(toString(listing.data).find("README.TXT\n"), std::string::npos);
}

TEST(ZipListing, CommentWithoutFinalLineEndGetsOne) {
  Outcome listing = listZip(makeZip(kMembers, "TOOLBOX.ZIP 1 01-01-91 text"), "T.ZIP");
  ASSERT_TRUE(listing.ok());
  std::vector<std::string> all = lines(listing.data);
  ASSERT_GE(all.size(), 3u);
  EXPECT_EQ(all[1], "TOOLBOX.ZIP 1 01-01-91 text");
  EXPECT_EQ(all[2].substr(0, 6), "Length");
}

// ---------------------------------------------------------------- PAK

TEST(PakRemark, SetAfterTheEndMarker) {
  Bytes archive = makeArc(kMembers);
  Outcome out = setPakRemark(archive, toBytes(kRecord));
  ASSERT_TRUE(out.ok()) << out.error;
  // A plain archive has no extended records, so a whole trailer is added: the remark for file 0
  // and the closing 0xFE 0x00. The bytes before it stay as they are.
  Bytes expected = archive;
  appendBytes(expected, pakRecord(1, 0, kRecord));
  appendBytes(expected, Bytes{0xFE, 0});
  EXPECT_EQ(out.data, expected);
}

TEST(PakRemark, ReplacesAnOlderRemarkAndKeepsOtherRecordsAndTail) {
  // Only a record of type 1 for file 0 is the archive's remark; this one differs in both, the next
  // only in the file number. The new remark must land in the old one's place between them, and the
  // padding behind the closing record must survive.
  Bytes path = pakRecord(2, 1, "TOOLS\\");
  Bytes fileRemark = pakRecord(1, 2, "remark of the second file");
  Bytes trailer = path;
  appendBytes(trailer, pakRecord(1, 0, "old remark"));
  appendBytes(trailer, fileRemark);
  appendBytes(trailer, Bytes{0xFE, 0, 0x1A, 0x1A});  // end, then transfer padding
  Outcome out = setPakRemark(makeArc(kMembers, trailer), toBytes("new"));
  ASSERT_TRUE(out.ok()) << out.error;
  Bytes expectedTrailer = path;
  appendBytes(expectedTrailer, pakRecord(1, 0, "new"));
  appendBytes(expectedTrailer, fileRemark);
  appendBytes(expectedTrailer, Bytes{0xFE, 0, 0x1A, 0x1A});
  EXPECT_EQ(out.data, makeArc(kMembers, expectedTrailer));
}

TEST(PakRemark, EmptyRemarkRestoresThePlainArchive) {
  Bytes remarked = setPakRemark(makeArc(kMembers), toBytes("x")).data;
  Outcome out = setPakRemark(remarked, {});
  ASSERT_TRUE(out.ok()) << out.error;
  // Removing the only record takes the closing record away too, so the result equals an archive
  // that never had a remark.
  EXPECT_EQ(out.data, makeArc(kMembers));
}

TEST(PakRemark, KeepsTheClosingRecordBeforeATailThatLooksLikeRecords) {
  // What follows the closing record is not a record; without the closing
  // record it would be read as the remark.
  Bytes trailer{0xFE, 0};
  appendBytes(trailer, pakRecord(1, 0, "bytes behind the records"));
  Bytes archive = makeArc(kMembers, trailer);
  Outcome out = setPakRemark(archive, {});
  ASSERT_TRUE(out.ok()) << out.error;
  EXPECT_EQ(out.data, archive);
  PakLayout layout;
  ASSERT_EQ(readPak(out.data, layout), "");
  EXPECT_TRUE(layout.remark.empty());
}

TEST(PakRemark, DamagedArchivesAreRefused) {
  // Four kinds of damage follow: the file cut off after 40 bytes, the 0x1A 0x00 marker gone, a
  // remark whose length runs two bytes past the end of the file, and a first member without its
  // leading mark.
  Bytes good = makeArc(kMembers, pakRecord(1, 0, "remark"));
  Bytes cutInMember(good.begin(), good.begin() + 40);
  Bytes noEndMarker = makeArc(kMembers);
  noEndMarker.pop_back();
  noEndMarker.pop_back();
  Bytes cutRemark(good.begin(), good.end() - 2);
  Bytes badMark = good;
  badMark[0] = 'X';
  for (const Bytes* a : {&cutInMember, &noEndMarker, &cutRemark, &badMark}) {
    Outcome out = setPakRemark(*a, toBytes("x"));
    EXPECT_FALSE(out.ok());
    EXPECT_FALSE(out.error.empty());
  }
}

TEST(PakListing, RemarkStandsAsLinesFollowedByAPrintableLine) {
  std::string pakRecordText = kRecord;
  pakRecordText.replace(pakRecordText.find(".ZIP"), 4, ".PAK");
  Outcome listing =
      listPak(setPakRemark(makeArc(kMembers), toBytes(pakRecordText)).data, "TOOLBOX.PAK");
  ASSERT_TRUE(listing.ok()) << listing.error;
  std::vector<std::string> expected = kRecordLines;
  expected[0].replace(expected[0].find(".ZIP"), 4, ".PAK");
  // Compared without withoutCr, so the listing itself must have dropped the CRs that the remark
  // was stored with.
  EXPECT_EQ(recordAt(listing.data, "TOOLBOX.PAK "), expected);
}

// ---------------------------------------------------------------- ZOO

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
  // "/end" counts only when it fills a line, closed by LF or CR LF, and nothing behind it is kept.
  // Ctrl-Z ends the text too. A missing final line end is not added.
  for (const auto& c : cases) {
    EXPECT_EQ(toString(zooCommentFromInput(toBytes(c.input))), c.stored) << c.input;
  }
}

uint16_t storedDirectoryCrc(const Bytes& archive, const ZooEntry& e) {
  return get16(archive, e.pos + 54);
}

uint16_t computedDirectoryCrc(const Bytes& archive, const ZooEntry& e) {
  Bytes entry(archive.begin() + static_cast<long>(e.pos),
              archive.begin() + static_cast<long>(e.pos + e.length));
  // The stored CRC covers the entry with its own two CRC bytes as zero, so they are cleared in the
  // copy before the sum is taken.
  put16(entry, 54, 0);
  return crc16(entry.data(), entry.size());
}

TEST(ZooComment, SetOnFirstLiveMemberWithItsDirectoryCrc) {
  // With true the first entry is a deleted one, so the comment has to go to the second.
  Bytes archive = makeZoo(kMembers, true);
  Outcome out = setZooComment(archive, toBytes("first line\nsecond\n"));
  ASSERT_TRUE(out.ok()) << out.error;
  ZooLayout layout;
  ASSERT_EQ(readZoo(out.data, layout), "");
  ASSERT_EQ(layout.entries.size(), 2u);
  const ZooEntry& live = layout.entries[1];
  EXPECT_EQ(layout.entries[0].commentSize, 0);
  EXPECT_EQ(live.commentPos, archive.size());
  // "first line" with its LF takes 11 bytes and "second" with its LF 7, together 18.
  EXPECT_EQ(live.commentSize, 18);
  EXPECT_EQ(storedDirectoryCrc(out.data, live), computedDirectoryCrc(out.data, live));
  // Only the comment fields and the directory CRC of that entry changed.
  for (size_t i = 0; i < archive.size(); ++i) {
    // Bytes 32 to 35 of an entry hold the comment's position, 36 and 37 its size.
    bool field = i >= live.pos + 32 && i < live.pos + 38;
    bool crc = i == live.pos + 54 || i == live.pos + 55;
    if (!field && !crc) {
      ASSERT_EQ(archive[i], out.data[i]) << "offset " << i;
    }
  }
}

TEST(ZooComment, ANewCommentTakesTheSlotOfTheLastOne) {
  Bytes once = setZooComment(makeZoo(kMembers), toBytes(std::string(300, 'a'))).data;
  Bytes twice = setZooComment(once, toBytes("short\n")).data;
  // The 300 bytes of the first comment stood last in the file, so they are cut off before the six
  // of the second are added. Otherwise each edit would make the file grow.
  EXPECT_EQ(twice.size(), makeZoo(kMembers).size() + 6);
  ZooLayout layout;
  ASSERT_EQ(readZoo(twice, layout), "");
  EXPECT_EQ(layout.entries[0].commentSize, 6);
}

TEST(ZooComment, RefusedArchives) {
  Bytes good = makeZoo(kMembers);
  Bytes truncated(good.begin(), good.end() - 10);
  Bytes badCrc = good;
  badCrc[42 + 20] ^= 1;  // original size of the first member
  // An archive without members, or with deleted ones only, has no entry that could carry the
  // comment.
  Bytes noMembers = makeZoo({});
  Bytes allDeleted = makeZoo({kMembers[0]}, true);
  // Following the chain from an entry that names itself as the next would never end without a
  // check.
  Bytes loop = good;
  put32(loop, 42 + 6, 42);  // first entry's next points to itself
  // An archive comment behind the end, which a comment appended to the
  // file would turn into one.
  Bytes archiveCommentOutside = good;
  put32(archiveCommentOutside, 35, static_cast<uint32_t>(good.size()));
  put16(archiveCommentOutside, 39, 4);
  for (const Bytes* a :
       {&truncated, &badCrc, &noMembers, &allDeleted, &loop, &archiveCommentOutside}) {
    Outcome out = setZooComment(*a, toBytes("x\n"));
    EXPECT_FALSE(out.ok());
    EXPECT_FALSE(out.error.empty());
  }
}

TEST(ZooListing, ConversionGivesBackTheRecord) {
  std::string zooRecord = kRecord.substr(2);  // the program feeds it without its empty first line
  zooRecord.replace(zooRecord.find(".ZIP"), 4, ".ZOO");
  std::vector<std::string> expected = kRecordLines;
  expected[0].replace(expected[0].find(".ZIP"), 4, ".ZOO");
  // Run with two members and with one, so the record must end properly both when another member
  // follows the commented one and when none does.
  for (const auto& members : {kMembers, std::vector<Member>{kMembers[0]}}) {
    Bytes archive = setZooComment(makeZoo(members), zooCommentFromInput(toBytes(zooRecord))).data;
    Outcome listing = listZoo(archive, "toolbox.zoo");
    ASSERT_TRUE(listing.ok()) << listing.error;
    EXPECT_EQ(lines(listing.data)[0], "Archive toolbox.zoo:");
    EXPECT_EQ(recordAt(convertZooListing(listing.data), "TOOLBOX.ZOO "), expected)
        << members.size();
  }
}

// ---------------------------------------------------------------- all kinds

// Member names are chosen by whoever made the archive. A control byte in one
// shows as '?': a Ctrl-Z cannot end the listing before the record (the
// program reads it as DOS text), and a line end cannot split a name.
TEST(Listings, ShowControlBytesOfMemberNamesAsQuestionMarks) {
  const std::vector<Member> members = {{"\x1a", "z"}, {"A\r\nB\x7f\x1b", "x"}};
  std::string record = kRecord.substr(2);
  auto withKind = [&](const std::string& extension) {
    std::string text = record;
    text.replace(text.find(".ZIP"), 4, extension);
    return text;
  };
  struct Case {
    const char* kind;
    Outcome listing;
    std::string recordName;
  };
  const Case cases[] = {
      {"ZIP", listZip(setZipComment(makeZip(members), toBytes(record)).data, "T.ZIP"),
       "TOOLBOX.ZIP "},
      {"PAK", listPak(setPakRemark(makeArc(members), toBytes(withKind(".PAK"))).data, "T.PAK"),
       "TOOLBOX.PAK "},
      {"ZOO",
       listZoo(setZooComment(makeZoo(members), zooCommentFromInput(toBytes(withKind(".ZOO")))).data,
               "T.ZOO"),
       "TOOLBOX.ZOO "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    ASSERT_TRUE(c.listing.ok()) << c.listing.error;
    const std::string text = toString(c.listing.data);
    EXPECT_NE(text.find(" ?\n"), std::string::npos) << text;
    EXPECT_NE(text.find(" A??B??\n"), std::string::npos) << text;
    // LF is the only control byte let through, so the CRs of the stored record have to be gone as
    // well.
    for (const char byte : text)
      EXPECT_TRUE(byte == '\n' || (static_cast<unsigned char>(byte) >= 0x20 && byte != 0x7F))
          << static_cast<int>(byte);
    const Bytes shown =
        std::string(c.kind) == "ZOO" ? convertZooListing(c.listing.data) : c.listing.data;
    // More than two lines would mean that the record ran on into the member table.
    EXPECT_EQ(withoutCr(recordAt(shown, c.recordName)).size(), 2u);
  }
}

// Damaged copies of each kind, and random bytes: every operation must give
// an answer, and an edit that succeeds must read back.
TEST(Robustness, DamagedAndRandomInputNeverBreaksTheReaders) {
  // The fixed seed gives the same 3000 inputs in each run, 750 from each of the four seeds, so a
  // failure can be repeated.
  std::mt19937 random(20240601);
  const std::vector<Bytes> seeds = {
      setZipComment(makeZip(kMembers), toBytes(kRecord)).data,
      setZipComment(makeZip(kMembers, "", true), toBytes(kRecord)).data,
      makeArc(kMembers, pakRecord(1, 0, kRecord)),
      setZooComment(makeZoo(kMembers), toBytes("comment\n")).data,
  };
  // Works on a copy, so the seeds stay whole. The input is cut short, has up to four bytes
  // overwritten or one bit flipped, or gives way to at most 199 random bytes. The emptiness tests
  // keep the remainder by a.size() from dividing by zero.
  auto mutate = [&](Bytes a) {
    switch (random() % 4) {
      case 0:
        if (!a.empty())
          a.resize(random() % a.size());
        break;
      case 1:
        for (int i = 0; i < 4 && !a.empty(); ++i)
          a[random() % a.size()] = static_cast<unsigned char>(random());
        break;
      case 2:
        if (!a.empty())
          a[random() % a.size()] ^= static_cast<unsigned char>(1u << (random() % 8));
        break;
      default:
        a.assign(random() % 200, 0);
        for (auto& b : a)
          b = static_cast<unsigned char>(random());
        break;
    }
    return a;
  };
  const Bytes comment = toBytes("x\r\n");
  for (int round = 0; round < 3000; ++round) {
    Bytes a = mutate(seeds[static_cast<size_t>(round) % seeds.size()]);
    // These listings may succeed or fail; what counts is that each call returns.
    listZip(a, "A");
    listPak(a, "A");
    listZoo(a, "A");
    Outcome zip = setZipComment(a, comment);
    if (zip.ok()) {
      EXPECT_TRUE(listZip(zip.data, "A").ok());
    }
    Outcome pak = setPakRemark(a, comment);
    if (pak.ok()) {
      EXPECT_TRUE(listPak(pak.data, "A").ok());
    }
    Outcome zoo = setZooComment(a, comment);
    if (zoo.ok()) {
      EXPECT_TRUE(listZoo(zoo.data, "A").ok());
    }
  }
}

// ---------------------------------------------------------------- files

TEST_F(InTempDir, FindArchiveIgnoresCaseOfNameAndExtension) {
  // The base may come with or without the extension, and either may differ in case from the file.
  // The path found carries the spelling on disk.
  write("ToolBox.Zip", {});
  write("OTHER.ZIP", {});
  const struct {
    std::string base, found, error;
  } cases[] = {
      {"TOOLBOX", "ToolBox.Zip", ""},     {"toolbox.ZIP", "ToolBox.Zip", ""},
      {"OTHER", "OTHER.ZIP", ""},         {"other.zip", "OTHER.ZIP", ""},
      {"missing", "", "no such archive"},
  };
  for (const auto& c : cases)
    expectFound(c.base, c.found, c.error);
}

TEST_F(InTempDir, RewriteReplacesTheArchiveAndLeavesNoTemporaryBehind) {
  write("A.ZIP", toBytes("old"));
  {
    // The inner block closes the archive before the checks, so they see what remains once the
    // object is gone.
    OpenArchive archive;
    ASSERT_EQ(archive.open(at("A.ZIP"), true), "");
    EXPECT_EQ(toString(archive.content()), "old");
    ASSERT_EQ(archive.rewrite(toBytes("new content")), "");
  }
  Bytes content;
  ASSERT_EQ(readFile(at("A.ZIP"), content), "");
  EXPECT_EQ(toString(content), "new content");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir),
                          std::filesystem::directory_iterator()),
            1);
}

TEST_F(InTempDir, ADirectoryOfTheArchivesNameIsRefused) {
  std::filesystem::create_directory(dir / "DIR.ZIP");
  std::string path;
  // findArchive goes by the name and still finds the directory; open is what refuses it. After
  // that, rewrite has to fail too and not replace the directory.
  ASSERT_EQ(findArchive(at("DIR"), "zip", path), "");
  OpenArchive archive;
  EXPECT_NE(archive.open(path, false).find("not a regular file"), std::string::npos);
  EXPECT_NE(archive.rewrite(toBytes("x")), "");
  EXPECT_TRUE(std::filesystem::is_directory(dir / "DIR.ZIP"));
}

TEST(Personality, ComesFromTheProgramName) {
  const struct {
    const char* path;
    const char* personality;
  } cases[] = {{"/usr/libexec/labelist/archivers/pkzip", "pkzip"},
               {"C:\\BIN\\PAK.EXE", "pak"},
               {"zoo", "zoo"},
               {"labelist_standin", ""},
               {"zoology", ""}};
  // The whole last part of the path has to match, less its .exe, so zoology is not taken for zoo.
  for (const auto& c : cases) {
    EXPECT_EQ(personalityOf(c.path), c.personality) << c.path;
  }
}

}  // namespace
