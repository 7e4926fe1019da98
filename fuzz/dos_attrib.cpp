// The DOS attribute word as Samba keeps it in user.DOSATTRIB, which anyone
// with write access to a share can set. The input is the value, held in a
// buffer of its own size so that a read past it is caught. Besides never
// failing: the text form this program writes, built from the input's first
// four bytes, reads back as that word, with or without its NUL.
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "fuzz_input.h"
#include "util/dos_attrib.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::unique_ptr<char[]> value(new char[size]);
  std::copy(data, data + size, value.get());
  (void)dos::decodeDosAttrib(std::string_view(value.get(), size));

  std::uint32_t word = 0;
  for (size_t i = 0; i < size && i < 4; ++i)
    word |= static_cast<std::uint32_t>(data[i]) << (8 * i);
  char text[16];
  std::snprintf(text, sizeof text, "0x%x", static_cast<unsigned>(word));
  require(dos::decodeDosAttrib(text) == word, "the text form reads back");
  require(dos::decodeDosAttrib(std::string(text) + '\0') == word,
          "the text form and its NUL read back");
  return 0;
}
