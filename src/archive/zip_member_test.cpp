/*
 * Checks zipMemberBytes() on archives built in memory, so that each length and offset is known.
 * build() packs a text with rawDeflate() or stores it, and gives both the archive and the matching
 * entry. The tests read such members whole and cut short, then spoil one thing at a time and
 * compare the reason given. The last test uses a sparse archive that counts the bytes read, to
 * show that the size limits hold before data is fetched.
 */
#include "archive/zip_member.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>

#include "archive/formats/test_archives.h"

namespace {

// Makes bare deflate data, matching the negative window bits the reader uses. The output is sized
// by deflateBound(), so a single deflate() call with Z_FINISH can reach the end of the stream.
std::string rawDeflate(const std::string& text) {
  z_stream stream{};
  EXPECT_EQ(deflateInit2(&stream, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
  std::string out(deflateBound(&stream, text.size()), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  stream.avail_in = static_cast<uInt>(text.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

std::uint32_t crcOf(const std::string& text) {
  return static_cast<std::uint32_t>(
      crc32(0L, reinterpret_cast<const Bytef*>(text.data()), static_cast<uInt>(text.size())));
}

// Lowest byte first: le(11, 2) gives 0B 00.
std::string le(std::uint32_t value, int count) {
  std::string out;
  for (int i = 0; i < count; ++i)
    out += static_cast<char>((value >> (8 * i)) & 0xFF);
  return out;
}

// An archive of some leading bytes and one local header with its data; the
// entry as its central directory would give it.
struct Built {
  std::string archive;
  ZipEntry entry;
};

// The leading bytes put the header at offset 13, so a reader that took it to be at 0 would fail.
// The header is 4 + 22 + 2 + 2 = 30 bytes, and with the name (11) and the extra field (4) the data
// begins 45 bytes after the header's start. The 22 zero bytes leave the local method, sizes and
// CRC-32 empty, so the reader has to take these from the entry. The text after the data keeps it
// from ending with the archive.
Built build(const std::string& text, std::uint16_t method) {
  const std::string data = method == 8 ? rawDeflate(text) : text;
  Built built;
  built.archive = "leading bytes";
  built.entry.localHeader = built.archive.size();
  built.archive += le(0x04034b50, 4) + std::string(22, '\0') + le(11, 2) + le(4, 2) +
                   "FILE_ID.DIZ" + "xtra" + data + "central directory";
  built.entry.packed = data.size();
  built.entry.size = text.size();
  built.entry.method = method;
  built.entry.crc = crcOf(text);
  return built;
}

TEST(ZipMember, StoredAndDeflatedMembersReadAndChecked) {
  // Long enough to be cut at 100 bytes, yet well under the 1 MiB limit of the whole read.
  std::string text;
  for (int i = 0; i < 400; ++i)
    text += "Line " + std::to_string(i) + " of the description\r\n";
  for (const std::uint16_t method : {0, 8}) {
    const Built built = build(text, method);
    const Result<std::string> whole = zipMemberBytes(built.archive, built.entry, 1 << 20);
    ASSERT_TRUE(whole) << method << ": " << whole.reason();
    EXPECT_EQ(*whole, text) << method;
    // A member longer than the limit gives its start, unchecked.
    ZipEntry wrongCrc = built.entry;
    // With a wrong CRC-32 the read can succeed only if a cut member is not checked.
    wrongCrc.crc ^= 1;
    const Result<std::string> start = zipMemberBytes(built.archive, wrongCrc, 100);
    ASSERT_TRUE(start) << method << ": " << start.reason();
    EXPECT_EQ(*start, text.substr(0, 100)) << method;
    // A limit equal to the size still counts as whole, so the size and CRC-32 are checked here.
    const Result<std::string> exact = zipMemberBytes(built.archive, built.entry, text.size());
    ASSERT_TRUE(exact) << method;
    EXPECT_EQ(*exact, text) << method;
  }
  // Even an empty text deflates to a few bytes, whose end the reader has to reach.
  const Built empty = build("", 8);
  EXPECT_EQ(*zipMemberBytes(empty.archive, empty.entry, 100), "");
}

TEST(ZipMember, DamagedOrUnreadMembersAreRefusedWithTheirReason) {
  const std::string text = "Cool Tool v1.0, for DOS, for DOS, for DOS\r\n";
  const Built built = build(text, 8);
  struct Case {
    const char* what;
    std::string archive;
    ZipEntry entry;
    const char* reason;
  };
  // Each case starts from a fresh copy of the good archive and entry, so one change cannot affect
  // another case.
  auto with = [&](auto change) {
    Case c{"", built.archive, built.entry, ""};
    change(c);
    return c;
  };
  const Case cases[] = {
      with([](Case& c) {
        c.what = "CRC", c.entry.crc ^= 0x100, c.reason = "its CRC-32 does not match";
      }),
      with([](Case& c) {
        // The text has 43 bytes. With a size of 42 the reader allows 42 + 1, gets all 43 and sees
        // that they are too many.
        c.what = "size too small", --c.entry.size,
        c.reason = "its size is not the one its entry gives";
      }),
      with([](Case& c) {
        // With a size of 44 the stream ends properly, but after 43 bytes.
        c.what = "size too large", ++c.entry.size,
        c.reason = "its size is not the one its entry gives";
      }),
      with([](Case& c) { c.what = "encrypted", c.entry.flags = 1, c.reason = "it is encrypted"; }),
      with([](Case& c) {
        c.what = "method", c.entry.method = 12,
        c.reason = "it is packed with method 12, which is not read here";
      }),
      with([](Case& c) {
        // Leaves 10 bytes where the header needs 30.
        c.what = "header outside", c.entry.localHeader = c.archive.size() - 10,
        c.reason = "its local header lies outside the archive";
      }),
      with([](Case& c) {
        c.what = "signature", c.archive[c.entry.localHeader] = 'X',
        c.reason = "its local header is damaged";
      }),
      with([](Case& c) {
        // The archive's own length is far below 16 MiB, so it passes that limit, but counted from
        // the data's start it overshoots the end.
        c.what = "data past the end", c.entry.packed = c.archive.size(),
        c.reason = "its data reaches past the end of the archive";
      }),
      with([](Case& c) {
        // Offset 45 is the first data byte. In 0xff the two bits after the lowest one give block
        // type 3, which deflate does not allow.
        c.what = "damaged data", c.archive[c.entry.localHeader + 45] = '\xff',
        c.reason = "its deflated data is damaged";
      }),
      with([](Case& c) {
        // The packed length is still that of the deflated data, not the text's 43 bytes.
        c.what = "stored sizes differ", c.entry.method = 0,
        c.reason = "its stored size and size differ";
      }),
  };
  for (const Case& c : cases) {
    // The limit is above the text's size, so the checks made only on whole members are run.
    const Result<std::string> read = zipMemberBytes(c.archive, c.entry, 1 << 16);
    ASSERT_FALSE(read) << c.what;
    EXPECT_EQ(read.reason(), c.reason) << c.what;
  }
}

}  // namespace

namespace {

TEST(ZipMemberBounds, AMemberPackedLargerThan16MiBIsRefusedAndAStoredOneReadOnlyAsFarAsTaken) {
  // A stored member of 64 GB at the start of a sparse archive.
  Bytes header;
  append32(header, 0x04034b50);
  // Zero name and extra lengths put the data right after the header, at 30.
  header.resize(30, 0);
  constexpr uint64_t kSize = uint64_t{64} << 30;
  sample_archives::SparseArchive archive(kSize, {{0, header}});
  ZipEntry entry;
  // The member fills the archive exactly and its two sizes agree, so nothing but the limit on
  // packed size can refuse it.
  entry.packed = entry.size = kSize - 30;
  Result<std::string> refused = zipMemberBytes(archive, entry, 100);
  ASSERT_FALSE(refused.ok());
  EXPECT_NE(refused.reason().find("more than the 16 MiB a description is read from"),
            std::string::npos)
      << refused.reason();
  // The refusal has to come before even the local header is read.
  EXPECT_EQ(archive.bytesRead, 0u);

  // Exactly 16 MiB is still accepted.
  entry.packed = entry.size = kLargestPackedMember;
  const Result<std::string> start = zipMemberBytes(archive, entry, 100);
  ASSERT_TRUE(start.ok()) << start.reason();
  EXPECT_EQ(*start, std::string(100, '\0'));
  // 30 bytes of header and 100 of data make 130, far from the member's 16 MiB.
  EXPECT_LT(archive.bytesRead, 200u);
}

}  // namespace
