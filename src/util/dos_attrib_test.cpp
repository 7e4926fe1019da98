/*
 * Checks decodeDosAttrib in two passes: a table of values with known answers, then records that
 * are cut short or altered by one byte. Small helpers assemble the binary values, counting their
 * padding from the start of the string because the decoder aligns its offsets from the start of
 * the value. Two table entries are spelled out in hex instead, so they test the decoder without
 * relying on that assembly. The second pass takes the decoder's own reading of the bare text as
 * its expected answer.
 */
#include "util/dos_attrib.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace {

using dos::decodeDosAttrib;

// Appends the lowest byte first: timeLow, 0x8028e792, with length 4 becomes 92 e7 28 80. Length
// may be at most 4, since a shift by 32 bits or more is undefined for this type.
void putLittleEndian(std::string& bytes, std::uint32_t value, int length) {
  for (int i = 0; i < length; ++i)
    bytes += static_cast<char>(value >> (8 * i) & 0xFF);
}

// Adds nothing when the size is already a multiple of the alignment, which must not be zero.
void padTo(std::string& bytes, std::size_t alignment) {
  while (bytes.size() % alignment != 0)
    bytes += '\0';
}

// The text and its NUL, the version and the level (aligned to 2), then the
// record's 32-bit words (aligned to 4).
std::string record(const std::string& text, std::uint16_t version, std::uint16_t level,
                   const std::vector<std::uint32_t>& words) {
  // With "0x20" the NUL makes 5 bytes, so the version lands at 6, the level at 8 and the words at
  // 12. With "0x2" they land at 4, 6 and 8, with no padding at all. Texts of different length thus
  // exercise both alignment steps.
  std::string bytes = text + '\0';
  padTo(bytes, 2);
  putLittleEndian(bytes, version, 2);
  putLittleEndian(bytes, level, 2);
  padTo(bytes, 4);
  for (const std::uint32_t word : words)
    putLittleEndian(bytes, word, 4);
  return bytes;
}

std::string record(const std::string& text, std::uint16_t version,
                   const std::vector<std::uint32_t>& words) {
  return record(text, version, version, words);
}

// A create time, as two words, to fill the records.
const std::uint32_t timeLow = 0x8028e792, timeHigh = 0x01dd936e;

// Takes two digits per byte; an odd last digit is dropped by the loop's bound.
std::string fromHex(const std::string& hex) {
  std::string bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return bytes;
}

struct Case {
  const char* what;
  std::string value;
  // Empty when the decoder must give no value, which differs from an attribute word of 0.
  std::optional<std::uint32_t> attributes;
};

TEST(DosAttribDecoding, TextAndBinaryForms) {
  // Values with a NUL inside need an explicit length or an appended '\0', since a plain literal
  // would end at the first NUL.
  const Case cases[] = {
      {"text as this program writes it", "0x2", 0x2},
      {"text with its NUL", std::string("0x22\0", 5), 0x22},
      {"capital X and hex letters", "0XaF", 0xAF},
      {"eight digits", "0xffffffff", 0xFFFFFFFF},
      {"nine digits", "0x123456789", std::nullopt},
      {"no 0x", "22", std::nullopt},
      {"no digits", "0x", std::nullopt},
      {"not a hex digit", "0x2g", std::nullopt},
      {"empty", "", std::nullopt},
      {"only a NUL", std::string(1, '\0'), std::nullopt},
      {"hidden as Samba 4.17 stores it (version 5)",
       fromHex("0000050005000000110000000200000092e728806e93dd01"), 0x2},
      {"system as Samba 4.17 stores it",
       fromHex("0000050005000000110000000400000092e728806e93dd01"), 0x4},
      {"version 1", record("0x20", 1, {0x22, 0, 5, 0, 8, 0, timeLow, timeHigh, timeLow, timeHigh}),
       0x22},
      {"version 2 with its name",
       record("0x20", 2, {0, 0x06, 0, 5, 0, 8, 0, timeLow, timeHigh, timeLow, timeHigh, 0, 0}) +
           "A.ZIP" + '\0',
       0x06},
      {"version 3",
       record("0x20", 3, {0x3F, 0x23, 0, 5, 0, 8, 0, timeLow, timeHigh, timeLow, timeHigh}), 0x23},
      {"version 4", record("0x20", 4, {0x51, 0x02, timeLow, timeHigh, timeLow, timeHigh}), 0x02},
      {"version 5 behind a text of three digits",
       record("0x20", 5, {0x11, 0x12, timeLow, timeHigh}), 0x12},
      {"version 5 behind a text of one digit", record("0x2", 5, {0x11, 0x24, timeLow, timeHigh}),
       0x24},
      {"version 5 behind an empty text", record("", 5, {0x11, 0x21, timeLow, timeHigh}), 0x21},
      {"the record wins over the text", record("0x2", 5, {0x01, 0x20, timeLow, timeHigh}), 0x20},
      {"a record without a valid attribute word", record("0x2", 5, {0x10, 0x02, timeLow, timeHigh}),
       std::nullopt},
      {"version 3 without a valid attribute word",
       record("0x2", 3, {0x3E, 0x02, 0, 5, 0, 8, 0, timeLow, timeHigh, timeLow, timeHigh}),
       std::nullopt},
      {"a level that is not the version: the text",
       record("0x21", 5, 4, {0x11, 0x02, timeLow, timeHigh}), 0x21},
      {"an unknown version: the text", record("0x21", 6, {0x11, 0x02, timeLow, timeHigh}), 0x21},
      {"the never stored level 0xFFFF: the text", record("0x21", 0xFFFF, {0x02}), 0x21},
      {"a cut record: the text", record("0x21", 5, {0x11, 0x02, timeLow}), 0x21},
      {"a cut record after an empty text", record("", 4, {0x11, 0x02, timeLow, timeHigh}),
       std::nullopt},
      {"bytes after the NUL too few for a version", std::string("0x21\0\0\5", 7), 0x21},
      {"a record after a text that is no number",
       record("junk", 1, {0x02, 0, 0, 0, 0, 0, 0, 0, 0, 0}), 0x02},
  };
  // EXPECT_EQ lets the loop go on after a mismatch, and `what` tells which entry failed.
  for (const Case& c : cases)
    EXPECT_EQ(decodeDosAttrib(c.value), c.attributes) << c.what;
}

// Every prefix of a record and every one-byte change of it are decoded
// without reading past the end; a prefix that cuts the record gives what
// the text alone gives.
TEST(DosAttribDecoding, CutAndDamagedRecordsStayInBounds) {
  // Each record holds exactly the fixed size of its version, 16 bytes for version 5 for example,
  // so dropping even one byte makes it incomplete. A trailing name would break that.
  const std::string records[] = {
      record("0x20", 1, {0x22, 0, 5, 0, 8, 0, timeLow, timeHigh, timeLow, timeHigh}),
      record("0x20", 2, {0, 0x06, 0, 5, 0, 8, 0, timeLow, timeHigh, timeLow, timeHigh, 0, 0}),
      record("0x20", 3, {0x3F, 0x23, 0, 5, 0, 8, 0, timeLow, timeHigh, timeLow, timeHigh}),
      record("0x20", 4, {0x51, 0x02, timeLow, timeHigh, timeLow, timeHigh}),
      record("", 5, {0x11, 0x02, timeLow, timeHigh}),
  };
  for (const std::string& full : records) {
    const std::string text = full.substr(0, full.find('\0'));
    // Stops before the full size, because the whole record would give its own word and not the
    // text's.
    for (std::size_t length = 0; length < full.size(); ++length) {
      // heap copies, so that a read past the end is caught by the sanitizer
      const std::vector<char> cut(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(length));
      const std::optional<std::uint32_t> got =
          decodeDosAttrib(std::string_view(cut.data(), cut.size()));
      // Up to this length the NUL is cut off too, so the text itself is shortened: "0x20" cut at 3
      // reads as 0x2, while at 5 and beyond it reads as 0x20.
      if (length <= text.size())
        EXPECT_EQ(got, decodeDosAttrib(text.substr(0, length))) << length;
      else
        EXPECT_EQ(got, decodeDosAttrib(text)) << "cut at " << length;
    }
    for (std::size_t at = 0; at < full.size(); ++at)
      for (const int bits : {0x01, 0x80, 0xFF}) {
        // A fresh copy for each change keeps the changes from adding up.
        std::vector<char> damaged(full.begin(), full.end());
        damaged[at] = static_cast<char>(damaged[at] ^ bits);
        // The result is not compared, because a changed byte may rightly give another word, as
        // when it falls in the attribute word itself.
        decodeDosAttrib(std::string_view(damaged.data(), damaged.size()));
      }
  }
}

}  // namespace
