/*
 * Checks the detection of a text's encoding, the search for high bytes and the conversion both
 * ways. Conversions are given code page 437 explicitly, so the results do not depend on the host's
 * own page.
 */
#include "util/text_encoding.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace std::string_literals;

// The mark's bytes stand in a literal of their own because a hex escape would take a following 'a'
// as another digit. The last case needs the s suffix: without it the string would end at its
// leading NUL and be empty, which is Legacy.
TEST(TextEncoding, TellsUtf8FromTheLegacyCodePage) {
  struct Case {
    const char* what;
    std::string bytes;
    TextEncoding encoding;
  } const cases[] = {
      {"empty", "", TextEncoding::Legacy},
      {"ASCII alone", "FOO.ZIP  Game utility\r\n", TextEncoding::Legacy},
      {"a byte order mark, ASCII after it",
       "\xEF\xBB\xBF"
       "a.zip x\r\n",
       TextEncoding::Utf8},
      {"a byte order mark decides over bad bytes",
       "\xEF\xBB\xBF"
       "caf\x82",
       TextEncoding::Utf8},
      {"two-byte letter", "caf\xC3\xA9", TextEncoding::Utf8},
      {"three and four bytes", "a \xE2\x80\x93 b \xF0\x9F\x98\x80", TextEncoding::Utf8},
      {"code page 437 letters", "Caf\x82 \x84", TextEncoding::Legacy},
      {"line drawing", "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4", TextEncoding::Legacy},
      {"valid UTF-8 then one bad byte far behind", "caf\xC3\xA9 " + std::string(100, 'x') + "\x82",
       TextEncoding::Legacy},
      {"a sequence cut at the end", "abc\xC3", TextEncoding::Legacy},
      {"overlong form", "\xC0\xAF", TextEncoding::Legacy},
      {"overlong three bytes", "\xE0\x80\xAF", TextEncoding::Legacy},
      {"surrogate", "\xED\xA0\x80", TextEncoding::Legacy},
      {"past U+10FFFF", "\xF4\x90\x80\x80", TextEncoding::Legacy},
      {"a continuation byte alone", "ab\x80", TextEncoding::Legacy},
      {"NUL and controls are ASCII", "\0\x01\x1A\xC3\xA9"s, TextEncoding::Utf8},
  };
  for (const Case& c : cases)
    EXPECT_EQ(encodingOf(c.bytes), c.encoding) << c.what;
}

TEST(TextEncoding, HighBytesFoundAnywhere) {
  // Twenty bytes make two whole words and a tail of four, so positions 0 to 15 are found by the
  // word loop and 16 to 19 by the byte loop.
  for (std::size_t at = 0; at < 20; ++at) {
    std::string text(20, 'a');
    EXPECT_FALSE(holdsHighByte(text));
    text[at] = '\x80';
    EXPECT_TRUE(holdsHighByte(text)) << at;
    // Here the high byte comes first, in views of 20 bytes down to 1 that start at varying
    // alignments.
    EXPECT_TRUE(holdsHighByte(std::string_view(text).substr(at))) << at;
  }
}

TEST(TextEncoding, ConvertsBetweenCodePage437AndUtf8) {
  const CodePage& page = codePage437();
  struct Case {
    std::string legacy, utf8;
  } const cases[] = {
      {"Caf\x82", "Caf\xC3\xA9"},
      {"\xC4\xC4 \xB0\xDB", "\xE2\x94\x80\xE2\x94\x80 \xE2\x96\x91\xE2\x96\x88"},
      {"\x9E \xE1 \xFF", "\xE2\x82\xA7 \xC3\x9F \xC2\xA0"},
      {"plain text", "plain text"},
  };
  // Each pair is run both ways, so it must hold only characters that have a byte in the page.
  for (const Case& c : cases) {
    EXPECT_EQ(recoded(c.legacy, TextEncoding::Legacy, TextEncoding::Utf8, page), c.utf8);
    EXPECT_EQ(recoded(c.utf8, TextEncoding::Utf8, TextEncoding::Legacy, page), c.legacy);
  }
}

TEST(TextEncoding, WhatTheCodePageLacksBecomesAQuestionMark) {
  const CodePage& page = codePage437();
  // A valid character gives one '?' however many bytes it takes: three for the dash, four for the
  // last one. The two-byte letter in between has a place in the page and becomes 8B.
  EXPECT_EQ(recoded("5 \xE2\x82\xAC, na\xC3\xAFve \xE2\x80\x93 \xF0\x9F\x98\x80!",
                    TextEncoding::Utf8, TextEncoding::Legacy, page),
            "5 ?, na\x8Bve ? ?!");
  // Bytes of no valid sequence, one '?' each; what follows is read again.
  EXPECT_EQ(recoded("a\x82z\xC3(\xE2\x82", TextEncoding::Utf8, TextEncoding::Legacy, page),
            "a?z?(??");
}

TEST(TextEncoding, EveryByteOfCodePage437GoesThereAndBack) {
  const CodePage& page = codePage437();
  std::string all;
  // The counter is an int because an unsigned char would wrap at 255 and the loop would not end.
  for (int byte = 0; byte < 256; ++byte)
    all += static_cast<char>(byte);
  const std::string utf8 = recoded(all, TextEncoding::Legacy, TextEncoding::Utf8, page);
  // The detection accepts no malformed sequence, so this also shows that what the conversion wrote
  // is valid UTF-8.
  EXPECT_EQ(encodingOf(utf8), TextEncoding::Utf8);
  // Fails if two bytes shared a character or one had none: a '?' would come back as 0x3F, not as
  // the byte it replaced.
  EXPECT_EQ(recoded(utf8, TextEncoding::Utf8, TextEncoding::Legacy, page), all);
}

}  // namespace
