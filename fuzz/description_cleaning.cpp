// A description as -d cleans it (descriptionLines), on any bytes: the lines
// hold no control byte but tab and neither begin nor end with a blank or a
// box-drawing character framing them; nothing after a Ctrl-Z counts; and
// what is left of every line is the uploader's own bytes, in order: every
// byte kept that is no blank stands in the input, in the same order.
#include <string>
#include <string_view>
#include <vector>

#include "archive/member_description.h"
#include "fuzz_input.h"

namespace {

bool isBoxByte(unsigned char c) {
  return c >= 0xB0 && c <= 0xDF;
}

// Whether every UTF-8 sequence of the text is whole and there is one.
bool looksUtf8(std::string_view text) {
  bool multibyte = false;
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    std::size_t length = c >= 0xC2 && c <= 0xDF   ? 2
                         : c >= 0xE0 && c <= 0xEF ? 3
                         : c >= 0xF0 && c <= 0xF4 ? 4
                                                  : 0;
    if (length == 0 || i + length > text.size())
      return false;
    for (std::size_t k = 1; k < length; ++k)
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
        return false;
    multibyte = true;
    i += length;
  }
  return multibyte;
}

std::string withoutBlanks(std::string_view text) {
  std::string kept;
  for (const char c : text)
    if (static_cast<unsigned char>(c) > 0x20)
      kept += c;
  return kept;
}

bool isSubsequence(std::string_view part, std::string_view whole) {
  std::size_t at = 0;
  for (const char c : part) {
    at = whole.find(c, at);
    if (at == std::string_view::npos)
      return false;
    ++at;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string> lines = descriptionLines(bytes);
  const std::size_t ctrlZ = bytes.find('\x1a');
  std::string_view text = std::string_view(bytes).substr(0, ctrlZ);
  std::string all;
  for (const std::string& line : lines) {
    require(!line.empty(), "no line is empty");
    require(line.back() != ' ' && line.back() != '\t', "no line ends in a blank");
    for (const char c : line)
      require(static_cast<unsigned char>(c) >= 0x20 || c == '\t', "no control byte but tab");
    all += line;
  }
  if (ctrlZ != std::string::npos)
    require(descriptionLines(bytes.substr(0, ctrlZ + 1) + "after the end") == lines,
            "nothing after a Ctrl-Z counts");
  require(isSubsequence(withoutBlanks(all), withoutBlanks(text)),
          "the words are the uploader's, in order");
  if (text.size() >= 128 && text.substr(text.size() - 128, 7) == "SAUCE00")
    text.remove_suffix(128);
  // In code page 437 text no box character frames a line any more.
  if (!looksUtf8(text))
    for (const std::string& line : lines) {
      const std::size_t first = line.find_first_not_of(" \t");
      require(!isBoxByte(static_cast<unsigned char>(line[first])),
              "no box character begins a line");
      require(!isBoxByte(static_cast<unsigned char>(line.back())), "no box character ends a line");
    }
  return 0;
}
