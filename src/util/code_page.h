// The legacy code page: the characters of the bytes 0x80 to 0xFF in the
// text files of DOS and of the BBS world, where a file is not in UTF-8.
#pragma once

#include <array>
#include <utility>
#include <vector>

class CodePage {
 public:
  // `high[i]` is the character (a Unicode code point) of the byte 0x80 + i;
  // 0 where the byte stands for no character of its own.
  explicit CodePage(const std::array<char32_t, 128>& high);

  // The character of a byte from 0x80 up; 0 where it has none.
  char32_t characterOf(unsigned char byte) const { return high_[byte - 0x80]; }
  // The byte of a character from U+0080 up; 0 where the page has none.
  unsigned char byteOf(char32_t character) const;

 private:
  std::array<char32_t, 128> high_;
  std::vector<std::pair<char32_t, unsigned char>> byCharacter_;  // sorted
};

// Code page 437, the IBM PC's.
const CodePage& codePage437();

namespace dos {

// The host's legacy code page: 437 on POSIX, the OEM code page on Windows.
const CodePage& legacyCodePage();

}  // namespace dos
