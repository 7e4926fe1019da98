// A file's encoding and text carried between the encodings, on any bytes.
// Besides never failing: the encoding found agrees with what the bytes are,
// code page text made UTF-8 is valid UTF-8 and comes back byte for byte,
// and UTF-8 text made code page text is no longer and, made UTF-8 and back
// again, stays as it was.
#include <string>

#include "fuzz_input.h"
#include "util/text_encoding.h"

namespace {

bool anyHighByte(const std::string& text) {
  for (const char c : text)
    if (static_cast<unsigned char>(c) >= 0x80)
      return true;
  return false;
}

// Valid UTF-8 (or plain ASCII) as far as the detection says.
bool validUtf8(const std::string& text) {
  return !anyHighByte(text) || encodingOf(text) == TextEncoding::Utf8;
}

std::string asciiOf(const std::string& text) {
  std::string ascii;
  for (const char c : text)
    if (static_cast<unsigned char>(c) < 0x80)
      ascii += c;
  return ascii;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const CodePage& page = codePage437();
  require(holdsHighByte(bytes) == anyHighByte(bytes),
          "a byte from 0x80 up is found wherever it is");
  const TextEncoding found = encodingOf(bytes);
  if (!anyHighByte(bytes))
    require(found == TextEncoding::Legacy, "text without a byte from 0x80 up is legacy");
  require(!needsRecoding(bytes, found, found), "text in its own encoding is never converted");

  const std::string utf8 = recoded(bytes, TextEncoding::Legacy, TextEncoding::Utf8, page);
  require(validUtf8(utf8), "code page text made UTF-8 is valid UTF-8");
  require(recoded(utf8, TextEncoding::Utf8, TextEncoding::Legacy, page) == bytes,
          "code page 437 text comes back from UTF-8 byte for byte");

  const std::string legacy = recoded(bytes, TextEncoding::Utf8, TextEncoding::Legacy, page);
  require(legacy.size() <= bytes.size(), "UTF-8 text made code page text grows no longer");
  require(asciiOf(legacy).size() >= asciiOf(bytes).size(), "no ASCII byte is lost");
  const std::string back = recoded(legacy, TextEncoding::Legacy, TextEncoding::Utf8, page);
  require(recoded(back, TextEncoding::Utf8, TextEncoding::Legacy, page) == legacy,
          "code page text made of UTF-8 goes there and back unchanged");
  return 0;
}
