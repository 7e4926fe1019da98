#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "archive/formats/pak.h"
#include "archive/formats/test_archives.h"

namespace {

using namespace sample_archives;

std::string printedCrc(uint16_t crc) {
  char text[5];
  std::snprintf(text, sizeof text, "%04X", crc);
  return text;
}

TEST(PakRemark, SetAfterTheEndMarker) {
  Bytes archive = makeArc(kMembers);
  Result<Bytes> out = setPakRemark(archive, toBytes(kRecord));
  ASSERT_TRUE(out.ok()) << out.reason();
  Bytes expected = archive;
  appendBytes(expected, pakRecord(1, 0, kRecord));
  appendBytes(expected, Bytes{0xFE, 0});
  EXPECT_EQ(*out, expected);
}

TEST(PakRemark, ReplacesAnOlderRemarkAndKeepsOtherRecordsAndTail) {
  Bytes path = pakRecord(2, 1, "TOOLS\\");
  Bytes fileRemark = pakRecord(1, 2, "remark of the second file");
  Bytes trailer = path;
  appendBytes(trailer, pakRecord(1, 0, "old remark"));
  appendBytes(trailer, fileRemark);
  appendBytes(trailer, Bytes{0xFE, 0, 0x1A, 0x1A});  // end, then transfer padding
  Result<Bytes> out = setPakRemark(makeArc(kMembers, trailer), toBytes("new"));
  ASSERT_TRUE(out.ok()) << out.reason();
  Bytes expectedTrailer = path;
  appendBytes(expectedTrailer, pakRecord(1, 0, "new"));
  appendBytes(expectedTrailer, fileRemark);
  appendBytes(expectedTrailer, Bytes{0xFE, 0, 0x1A, 0x1A});
  EXPECT_EQ(*out, makeArc(kMembers, expectedTrailer));
}

TEST(PakRemark, EmptyRemarkRestoresThePlainArchive) {
  Bytes remarked = *setPakRemark(makeArc(kMembers), toBytes("x"));
  Result<Bytes> out = setPakRemark(remarked, {});
  ASSERT_TRUE(out.ok()) << out.reason();
  EXPECT_EQ(*out, makeArc(kMembers));
}

TEST(PakRemark, KeepsTheClosingRecordBeforeATailThatLooksLikeRecords) {
  // What follows the closing record is not a record; without the closing
  // record it would be read as the remark.
  Bytes trailer{0xFE, 0};
  appendBytes(trailer, pakRecord(1, 0, "bytes behind the records"));
  Bytes archive = makeArc(kMembers, trailer);
  Result<Bytes> out = setPakRemark(archive, {});
  ASSERT_TRUE(out.ok()) << out.reason();
  EXPECT_EQ(*out, archive);
  const Result<PakLayout> layout = readPak(*out);
  ASSERT_TRUE(layout) << layout.reason();
  EXPECT_TRUE(layout->remark.empty());
}

TEST(PakRemark, DamagedArchivesAreRefused) {
  Bytes good = makeArc(kMembers, pakRecord(1, 0, "remark"));
  Bytes cutInMember(good.begin(), good.begin() + 40);
  Bytes noEndMarker = makeArc(kMembers);
  noEndMarker.pop_back();
  noEndMarker.pop_back();
  Bytes cutRemark(good.begin(), good.end() - 2);
  Bytes badMark = good;
  badMark[0] = 'X';
  for (const Bytes* a : {&cutInMember, &noEndMarker, &cutRemark, &badMark}) {
    Result<Bytes> out = setPakRemark(*a, toBytes("x"));
    EXPECT_FALSE(out.ok());
    EXPECT_FALSE(out.reason().empty());
  }
}

TEST(PakListing, RemarkStandsAsLinesFollowedByAPrintableLine) {
  std::string pakRecordText = kRecord;
  pakRecordText.replace(pakRecordText.find(".ZIP"), 4, ".PAK");
  Result<Bytes> listing =
      listPak(*setPakRemark(makeArc(kMembers), toBytes(pakRecordText)), "TOOLBOX.PAK");
  ASSERT_TRUE(listing.ok()) << listing.reason();
  std::vector<std::string> expected = kRecordLines;
  expected[0].replace(expected[0].find(".ZIP"), 4, ".PAK");
  EXPECT_EQ(recordAt(*listing, "TOOLBOX.PAK "), expected);
}

TEST(PakListing, ShowsEachMembersSizesDateTimeAndCrc) {
  const Result<Bytes> listing = listPak(makeArc(kMembers), "TOOLBOX.PAK");
  ASSERT_TRUE(listing) << listing.reason();
  const std::vector<std::string> all = lines(*listing);
  ASSERT_GE(all.size(), 5u);
  EXPECT_EQ(all[3], "        16  Stored            16     0%  03-15-91  12:30  " +
                        std::string(printedCrc(crc16Of(kMembers[0].data))) + "  README.TXT");
}

}  // namespace
