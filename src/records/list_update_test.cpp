/*
 * Checks the -u update in two stages: updateFor works out the edits for one first line, and
 * applyEdits carries such edits into a list's raw bytes. The line tests compare the rewritten
 * line, and for a quoted name also the fields read back from it. The raw tests turn on the edits'
 * offsets counting in the text as read, where CRs are gone, and not in the raw bytes.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "records/list_update.h"
#include "util/text_stream.h"

namespace {

// 05-06-2024 as a DOS date word.
constexpr std::uint16_t may6th2024 = ((2024 - 1980) << 9) | (5 << 5) | 6;

// The record's first line as -u leaves it, for a file of `size` bytes
// dated may6th2024; no value when the record is left alone.
std::optional<std::string> updatedLine(const std::string& line, std::uint64_t size) {
  const std::optional<RecordUpdate> update = updateFor(line, 0, "A.ZIP", size, may6th2024);
  if (!update)
    return std::nullopt;
  return update->line;
}

// An `updated` without a value means that updateFor has to decline the line, which is not the same
// as giving it back unchanged.
struct LineCase {
  const char* what;
  std::string line;
  std::uint64_t size;
  std::optional<std::string> updated;
};

// A longer size takes blanks in front first, but leaves one. From 99 to 1234 it takes two of
// twelve, and the date keeps its column. From 1 to 12345 the single blank in front must stay, so
// two of the three behind go and the date moves right by two.
TEST(ListUpdate, FirstLines) {
  const std::vector<LineCase> cases = {
      {"the layout's own form", "A.ZIP            99  01-02-95  Text", 1234,
       "A.ZIP          1234  05-06-24  Text"},
      {"already true: nothing changes", "A.ZIP 1234 05-06-24 Text", 1234,
       "A.ZIP 1234 05-06-24 Text"},
      {"leading zeros are the same number", "A.ZIP 01234 05-06-24 Text", 1234,
       "A.ZIP 01234 05-06-24 Text"},
      {"a shorter size is padded in front", "A.ZIP  123456 05-06-24 Text", 7,
       "A.ZIP       7 05-06-24 Text"},
      {"a longer size takes the blanks behind it too", "A.ZIP 1   05-06-24 Text", 12345,
       "A.ZIP 12345 05-06-24 Text"},
      {"a longer size with no room moves the rest", "A.ZIP 1 05-06-24 Text", 123,
       "A.ZIP 123 05-06-24 Text"},
      {"slashes and a four-digit year kept", "A.ZIP 9 12/31/1999 Text", 9,
       "A.ZIP 9 05/06/2024 Text"},
      {"dots kept", "A.ZIP 9 12.31.99", 9, "A.ZIP 9 05.06.24"},
      {"a date word alone on the line", "A.ZIP 1 01-01-80", 1, "A.ZIP 1 05-06-24"},
      {"the FILES.BBS form is left alone", "A.ZIP Some text here", 5, std::nullopt},
      {"a size that is no number is left alone", "A.ZIP 12K 05-06-24 Text", 5, std::nullopt},
      {"a date of another form is left alone", "A.ZIP 12 2024-05-06 Text", 5, std::nullopt},
      {"mixed separators are no date", "A.ZIP 12 05-06/24 Text", 5, std::nullopt},
      {"no date at all", "A.ZIP 12", 5, std::nullopt},
  };
  for (const LineCase& c : cases)
    EXPECT_EQ(updatedLine(c.line, c.size), c.updated) << c.what;
}

// The name field ends behind the closing quote, at offset 9, so eight blanks precede the 5; the
// six-digit size takes five of them.
TEST(ListUpdate, QuotedNameAndFieldsAsRead) {
  const std::string line = "\"A B.ZIP\"        5  01-01-90  Text";
  const std::optional<RecordUpdate> update = updateFor(line, 0, "A B.ZIP", 123456, may6th2024);
  ASSERT_TRUE(update);
  EXPECT_EQ(update->line, "\"A B.ZIP\"   123456  05-06-24  Text");
  EXPECT_EQ(update->size, " 123456");
  EXPECT_EQ(update->date, "05-06-24");
  EXPECT_EQ(update->edits.size(), 2u);
}

// A list's bytes, each record's fields brought to the file's: only the
// fields change, line ends, CRs and what follows a Ctrl-Z stay.
TEST(ListUpdate, RawBytesKept) {
  const std::string raw =
      "\xEF\xBB\xBF"
      "A.ZIP 1 01-01-90 One\r\n"
      "  | more\n"
      "B.ZIP   2 01-01-90 Two\r\r\n"
      "\x1a"
      "tail\r\n";
  std::string text;
  dos::appendAsRead(text, raw);
  std::vector<FieldEdit> edits;
  for (const char* name : {"A.ZIP", "B.ZIP"}) {
    // Both offsets refer to the same unedited text, so growth in the first record does not shift
    // the second. Taking the names in list order keeps the edits ascending, as applyEdits needs.
    const std::size_t at = text.find(name);
    const std::optional<RecordUpdate> update = updateFor(text, at, name, 100, may6th2024);
    ASSERT_TRUE(update) << name;
    edits.insert(edits.end(), update->edits.begin(), update->edits.end());
  }
  EXPECT_EQ(*applyEdits(raw, text, edits),
            "\xEF\xBB\xBF"
            "A.ZIP 100 05-06-24 One\r\n"
            "  | more\n"
            "B.ZIP 100 05-06-24 Two\r\r\n"
            "\x1a"
            "tail\r\n");
  EXPECT_EQ(*applyEdits(raw, text, {}), raw);
}

TEST(ListUpdate, RawThatReadsOtherwiseIsRefused) {
  const std::string text = "A.ZIP 1 01-01-90 One\n";
  const std::vector<FieldEdit> edits = {FieldEdit{6, 1, "9"}};
  EXPECT_TRUE(applyEdits("A.ZIP 1 01-01-90 One\r\n", text, edits));
  // These fail in turn at a differing letter behind the edited field, at a leftover byte that is
  // neither CR nor Ctrl-Z, partway through the text, and at the very start.
  for (const char* raw : {"A.ZIP 1 01-01-90 Two\r\n", "A.ZIP 1 01-01-90 One\r\nB", "A.ZIP 1", ""})
    EXPECT_EQ(applyEdits(raw, text, edits).reason(), listChanged.reason) << raw;
}

}  // namespace
