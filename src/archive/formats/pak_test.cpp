/*
 * Checks remark editing, listings and refusals on archives assembled byte by byte with the
 * sample_archives helpers. The editing tests compare whole outputs, so a changed byte in a member,
 * another record or the tail also fails them. The bounded-read tests implement ArchiveSource with
 * bytes made on demand, which lets them present huge archives without storing them and, for the
 * sparse one, count the bytes read.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "archive/formats/pak.h"
#include "archive/formats/test_archives.h"

namespace {

using namespace sample_archives;

std::string printedCrc(uint16_t crc) {
  // Four hex digits and the NUL; a 16-bit value needs no more.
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
  // The plain archive had no records, so the closing record has to be new as well.
  appendBytes(expected, Bytes{0xFE, 0});
  EXPECT_EQ(*out, expected);
}

TEST(PakRemark, ReplacesAnOlderRemarkAndKeepsOtherRecordsAndTail) {
  Bytes path = pakRecord(2, 1, "TOOLS\\");
  // Its type is that of the archive's remark and only the file number differs, so this record
  // catches a replacement that looks at the type alone.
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
  // The new remark takes the old one's place between the two records, and the padding stays behind
  // a single closing record.
  appendBytes(expectedTrailer, Bytes{0xFE, 0, 0x1A, 0x1A});
  EXPECT_EQ(*out, makeArc(kMembers, expectedTrailer));
}

TEST(PakRemark, EmptyRemarkRestoresThePlainArchive) {
  Bytes remarked = *setPakRemark(makeArc(kMembers), toBytes("x"));
  Result<Bytes> out = setPakRemark(remarked, {});
  ASSERT_TRUE(out.ok()) << out.reason();
  // The remark was the only record and nothing follows it, so the closing record has to go too.
  EXPECT_EQ(*out, makeArc(kMembers));
}

TEST(PakRemark, KeepsTheClosingRecordBeforeATailThatLooksLikeRecords) {
  // What follows the closing record is not a record; without the closing
  // record it would be read as the remark.
  Bytes trailer{0xFE, 0};
  appendBytes(trailer, pakRecord(1, 0, "bytes behind the records"));
  Bytes archive = makeArc(kMembers, trailer);
  // The layout has no records at all here, so the closing record is kept solely because the tail
  // starts with 0xFE.
  Result<Bytes> out = setPakRemark(archive, {});
  ASSERT_TRUE(out.ok()) << out.reason();
  EXPECT_EQ(*out, archive);
  const Result<PakLayout> layout = readPak(*out);
  ASSERT_TRUE(layout) << layout.reason();
  EXPECT_TRUE(layout->remark.empty());
}

TEST(PakRemark, DamagedArchivesAreRefused) {
  Bytes good = makeArc(kMembers, pakRecord(1, 0, "remark"));
  // The first member takes 29 header bytes and 16 of data, 45 in all, so cutting at 40 loses the
  // end of its data.
  Bytes cutInMember(good.begin(), good.begin() + 40);
  Bytes noEndMarker = makeArc(kMembers);
  // The two bytes removed are the end marker; the walk then reaches the end of the file where a
  // header is due.
  noEndMarker.pop_back();
  noEndMarker.pop_back();
  // The record still claims six bytes of text but only four are left.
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
  // The replacement is as long as what it replaces, so the columns of the record stay aligned.
  pakRecordText.replace(pakRecordText.find(".ZIP"), 4, ".PAK");
  Result<Bytes> listing =
      listPak(*setPakRemark(makeArc(kMembers), toBytes(pakRecordText)), "TOOLBOX.PAK");
  ASSERT_TRUE(listing.ok()) << listing.reason();
  std::vector<std::string> expected = kRecordLines;
  expected[0].replace(expected[0].find(".ZIP"), 4, ".PAK");
  // recordAt collects lines until one starts with a printable character. Equality thus shows both
  // that the table heading ends the record and that the CRs of the stored remark are gone.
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

namespace {

// The header of a stored member that says it holds `packed` bytes.
Bytes memberHeader(const std::string& name, uint32_t packed) {
  // Method 2 calls for the long header: 2 + 13 + 4 + 2 + 2 + 2 + 4 = 29 bytes, with the same
  // number as packed and original size.
  Bytes h{0x1A, 2};
  std::string field = name;
  field.resize(13, '\0');
  appendText(h, field);
  append32(h, packed);
  append16(h, kDate);
  append16(h, kTime);
  append16(h, 0);
  append32(h, packed);
  return h;
}

TEST(PakBoundedReads, AnArchiveOf64GBIsReadByItsHeadersAndCommentedAsParts) {
  // Seventeen members of almost 4 GiB each, only their headers written; an
  // old remark between a path record and bytes behind the records.
  constexpr uint32_t kPacked = 0xF0000000;
  // Computed in 64 bits because the header offsets go far beyond 4 GiB: the seventeenth header
  // lies at 16 strides.
  constexpr uint64_t kStride = 29 + uint64_t{kPacked};
  std::map<uint64_t, Bytes> pieces;
  for (int i = 0; i < 17; ++i)
    pieces[i * kStride] = memberHeader("PART" + std::to_string(i), kPacked);
  const uint64_t endMarker = 17 * kStride;
  Bytes trailer{0x1A, 0};
  const Bytes path = pakRecord(2, 1, "DATA\\");
  appendBytes(trailer, path);
  appendBytes(trailer, pakRecord(1, 0, "old remark"));
  appendBytes(trailer, Bytes{0xFE, 0, 0x1A});
  pieces[endMarker] = trailer;
  const uint64_t size = endMarker + trailer.size();
  SparseArchive archive(size, pieces);

  // Getting past the first member already requires 64-bit positions; a wrapped offset would land
  // on zeros and be refused as damaged.
  const Result<PakLayout> layout = readPak(archive);
  ASSERT_TRUE(layout.ok()) << layout.reason();
  EXPECT_EQ(layout->members.size(), 17u);
  EXPECT_EQ(layout->endMarker, endMarker);
  EXPECT_EQ(toString(layout->remark), "old remark");
  // Seventeen headers are 17 * 29 = 493 bytes and the records add little, so the limit leaves room
  // for short reads but none for members' data.
  EXPECT_LT(archive.bytesRead, 4096u);

  const Result<CommentedArchive> commented = withPakRemark(archive, toBytes("new"));
  ASSERT_TRUE(commented.ok()) << commented.reason();
  const std::vector<ArchivePart>& parts = commented->parts;
  // Neighbouring pieces are expected as one part: the copied path record joins the range before
  // it, and the closing record joins the new remark.
  ASSERT_EQ(parts.size(), 3u);
  // Everything up to the old remark, the path record with it, copied.
  EXPECT_TRUE(parts[0].copied);
  EXPECT_EQ(parts[0].from, 0u);
  EXPECT_EQ(parts[0].length, endMarker + 2 + path.size());
  Bytes made = pakRecord(1, 0, "new");
  appendBytes(made, Bytes{0xFE, 0});
  EXPECT_EQ(parts[1].bytes, made);
  // The byte behind the records, copied from where it was.
  EXPECT_TRUE(parts[2].copied);
  // The last byte of the archive is the lone 0x1A behind the closing record.
  EXPECT_EQ(parts[2].from, size - 1);
  EXPECT_EQ(parts[2].length, 1u);
  // The counter is not reset, so this limit covers both the first reading and the one inside
  // withPakRemark.
  EXPECT_LT(archive.bytesRead, 8192u);
}

TEST(PakBoundedReads, SizesThatReachPastTheFileAndHeadersPast64MiBAreRefused) {
  // A member that says it holds 4 GiB in a file of a few bytes.
  Bytes short_ = memberHeader("BIG", 0xFFFFFFFF);
  appendBytes(short_, Bytes{0x1A, 0});
  const Result<PakLayout> cut = readPak(short_);
  ASSERT_FALSE(cut.ok());
  EXPECT_NE(cut.reason().find("cut short"), std::string::npos) << cut.reason();

  // Empty members, one a header, for more than 64 MiB.
  const Bytes header = memberHeader("A", 0);
  // 67108864 / 29 rounds down to 2314098; one more header makes 67108871 bytes, 7 past 64 MiB.
  // This local kMembers hides the sample list of the same name.
  constexpr uint64_t kMembers = (uint64_t{64} << 20) / 29 + 1;
  const uint64_t size = kMembers * header.size() + 2;
  class EmptyMembers : public ArchiveSource {
   public:
    EmptyMembers(const Bytes& header, uint64_t size) : header_(header), size_(size) {}
    uint64_t size() const override { return size_; }
    Result<Bytes> read(uint64_t offset, size_t length) const override {
      Bytes out(length);
      for (size_t i = 0; i < length; ++i) {
        const uint64_t at = offset + i;
        // Members without data put a header at every multiple of 29, so the offset modulo the
        // header's size finds the byte. The last two bytes form the end marker.
        out[i] = at >= size_ - 2 ? (at == size_ - 2 ? 0x1A : 0) : header_[at % header_.size()];
      }
      return out;
    }

   private:
    // Only a reference, so the header has to outlive the archive; it is declared before it in the
    // test.
    const Bytes& header_;
    uint64_t size_;
  } archive(header, size);
  const Result<PakLayout> many = readPak(archive);
  ASSERT_FALSE(many.ok());
  // The archive is well formed to its end marker, so the exact text shows that the budget stopped
  // the reading and not a structural error.
  EXPECT_EQ(many.reason(), "its headers pass 64 MiB; not read");
}

}  // namespace
