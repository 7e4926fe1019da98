/*
 * Checks with a table of inputs that masking swaps bytes one for one and leaves printable and high
 * bytes alone.
 */
#include "util/console.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(TerminalSafe, ControlBytesBecomeQuestionMarksAndEverythingElseStays) {
  // The text with a NUL is given its length, 10, or it would end after the 'a'.
  struct Case {
    std::string text;
    std::string shown;
  } const cases[] = {
      {"TOOLBOX.ZIP", "TOOLBOX.ZIP"},
      {"\x1b[2J\x1b]0;title\x07.zip", "?[2J?]0;title?.zip"},
      {std::string("a\0b\tc\rd\ne\x7f", 10), "a?b?c?d?e?"},
      {"\x1f \x20~", "? \x20~"},
      // Bytes from 0x80 up are the code page's characters.
      {"caf\x82 \x80\xff", "caf\x82 \x80\xff"},
      {"", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(terminalSafe(c.text), c.shown) << c.text;
}

}  // namespace
