#include "util/code_page.h"

#include <windows.h>

namespace dos {

namespace {

// Each byte from 0x80 up alone through the system's conversion; a byte
// that is no character by itself (the lead byte of a double-byte code
// page) stands for none.
std::array<char32_t, 128> oemCharacters() {
  std::array<char32_t, 128> high{};
  const UINT page = GetOEMCP();
  for (int i = 0; i < 128; ++i) {
    const char byte = static_cast<char>(0x80 + i);
    wchar_t wide[2] = {};
    const int made = MultiByteToWideChar(page, MB_ERR_INVALID_CHARS, &byte, 1, wide, 2);
    if (made == 1 && (wide[0] < 0xD800 || wide[0] > 0xDFFF))
      high[static_cast<std::size_t>(i)] = wide[0];
  }
  return high;
}

}  // namespace

// The OEM code page is the one the console and DOS programs of this
// machine use for text files.
const CodePage& legacyCodePage() {
  static const CodePage page(oemCharacters());
  return page;
}

}  // namespace dos
