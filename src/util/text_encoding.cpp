/*
 * Tells UTF-8 from the legacy code page by a text's bytes, and rewrites text from one to the
 * other. Detection and the conversion to the code page share one strict sequence check, and a
 * character is decoded only once that check has given its length. The code page is passed in, or
 * is the host's where the caller names none. Nothing is kept between calls.
 */
#include "util/text_encoding.h"

#include <cstdint>
#include <cstring>

#include "util/text.h"

namespace {

constexpr char kUnfit = '?';

// The length of the valid UTF-8 sequence at `at`, or 0: the shortest form
// of a character up to U+10FFFF that is no surrogate.
std::size_t validSequenceAt(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
  const unsigned char lead = byte(0);
  std::size_t length = 0;
  // Bounds for the second byte, narrowed for four leads: E0 80 AF would be an overlong form, ED A0
  // 80 a surrogate, F4 90 80 80 a value past U+10FFFF.
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0)
      low = 0xA0;
    if (lead == 0xED)
      high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0)
      low = 0x90;
    if (lead == 0xF4)
      high = 0x8F;
  } else {
    return 0;
  }
  // The length is tested first, so that byte(1) is read only when it lies inside the text.
  if (text.size() - at < length || byte(1) < low || byte(1) > high)
    return 0;
  for (std::size_t i = 2; i < length; ++i)
    if ((byte(i) & 0xC0) != 0x80)
      return 0;
  return length;
}

// Needs a length from validSequenceAt, as nothing is checked here. For C3 A9 the mask is 0xFF >> 3
// = 0x1F, which leaves 3 of the lead; (3 << 6) | 0x29 gives 0xE9.
char32_t characterAt(std::string_view text, std::size_t at, std::size_t length) {
  const auto lead = static_cast<unsigned char>(text[at]);
  char32_t c = lead & (0xFF >> (length + 1));
  for (std::size_t i = 1; i < length; ++i)
    c = (c << 6) | (static_cast<unsigned char>(text[at + i]) & 0x3F);
  return c;
}

void appendUtf8(std::string& to, char32_t c) {
  if (c < 0x80) {
    to += static_cast<char>(c);
  } else if (c < 0x800) {
    to += static_cast<char>(0xC0 | (c >> 6));
    to += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    to += static_cast<char>(0xE0 | (c >> 12));
    to += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    to += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    to += static_cast<char>(0xF0 | (c >> 18));
    to += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    to += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    to += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::string legacyToUtf8(std::string_view text, const CodePage& page) {
  std::string out;
  out.reserve(text.size() + text.size() / 2);
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      out += c;
    } else {
      // A 0 from the page counts as no character.
      const char32_t character = page.characterOf(byte);
      if (character == 0)
        out += kUnfit;
      else
        appendUtf8(out, character);
    }
  }
  return out;
}

std::string utf8ToLegacy(std::string_view text, const CodePage& page) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte < 0x80) {
      out += text[at++];
      continue;
    }
    const std::size_t length = validSequenceAt(text, at);
    // Only one byte is passed over, so a good character right after a bad byte survives: C3
    // followed by '(' gives "?(".
    if (length == 0) {
      out += kUnfit;
      ++at;
      continue;
    }
    // A result of 0 can only mean that the page lacks the character, since a NUL in the text was
    // copied above.
    const unsigned char legacy = page.byteOf(characterAt(text, at, length));
    out += legacy != 0 ? static_cast<char>(legacy) : kUnfit;
    at += length;
  }
  return out;
}

}  // namespace

bool holdsHighByte(std::string_view text) {
  constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
  const char* at = text.data();
  std::size_t left = text.size();
  for (; left >= 8; at += 8, left -= 8) {
    std::uint64_t word;
    // Copied because the text may start at an unaligned address; the mask is the same for each
    // byte, so byte order does not matter.
    std::memcpy(&word, at, sizeof word);
    if ((word & kHighBits) != 0)
      return true;
  }
  for (; left > 0; ++at, --left)
    if (static_cast<unsigned char>(*at) >= 0x80)
      return true;
  return false;
}

TextEncoding encodingOf(std::string_view bytes) {
  if (afterByteOrderMark(bytes) != 0)
    return TextEncoding::Utf8;
  bool severalBytes = false;
  for (std::size_t at = 0; at < bytes.size();) {
    // Runs of ASCII are passed over a word at a time.
    while (bytes.size() - at >= 8 && !holdsHighByte(bytes.substr(at, 8)))
      at += 8;
    if (at == bytes.size())
      break;
    if (static_cast<unsigned char>(bytes[at]) < 0x80) {
      ++at;
      continue;
    }
    // The byte here is 0x80 or above, so a sequence that passes has at least two bytes.
    const std::size_t length = validSequenceAt(bytes, at);
    if (length == 0)
      return TextEncoding::Legacy;
    severalBytes = true;
    at += length;
  }
  return severalBytes ? TextEncoding::Utf8 : TextEncoding::Legacy;
}

std::string recoded(std::string_view text, TextEncoding from, TextEncoding to,
                    const CodePage& page) {
  // Equal encodings give the text back untouched, malformed UTF-8 included.
  if (from == to)
    return std::string(text);
  return to == TextEncoding::Utf8 ? legacyToUtf8(text, page) : utf8ToLegacy(text, page);
}

std::string recoded(std::string_view text, TextEncoding from, TextEncoding to) {
  // Text that needs no conversion returns before the host's code page is asked for.
  if (!needsRecoding(text, from, to))
    return std::string(text);
  return recoded(text, from, to, dos::legacyCodePage());
}
