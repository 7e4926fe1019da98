/*
 * Checks the name table through the entry numbers it gives back for a name, with letter case
 * ignored and with it kept. A small fixture holds the names beside the table, because the table
 * stores numbers alone and asks for the text through a callback. Lookups walk a chain from first()
 * through next() until kNone, so the order of entries is checked along with their presence.
 * Further cases cover an empty table, clearing, gaps between entries and growth.
 */
#include "util/name_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A table over a list of names, entry N holding names[N].
struct Indexed {
  struct NameOf {
    const std::vector<std::string>* names;
    std::string_view operator()(std::int32_t line) const { return (*names)[line]; }
  };

  explicit Indexed(std::vector<std::string> lines,
                   NameTable::Letters letters = NameTable::Letters::AnyCase)
      : names(std::move(lines)), index(letters) {
    // Entries go in by rising number, as add() requires; next() knows the end of a chain by the
    // step down.
    for (std::size_t i = 0; i < names.size(); ++i)
      index.add(static_cast<std::int32_t>(i), names[i], nameOf());
  }
  // Made anew at each call, so its pointer is to the names of the object at hand, even after an
  // Indexed is copied or moved.
  NameOf nameOf() const { return NameOf{&names}; }
  // The lines of `name` in any case, in the order they were added.
  std::vector<std::int32_t> linesOf(const std::string& name) const {
    std::vector<std::int32_t> lines;
    for (std::int32_t line = index.first(name, nameOf()); line != NameTable::kNone;
         line = index.next(line))
      lines.push_back(line);
    return lines;
  }

  std::vector<std::string> names;
  NameTable index;
};

TEST(NameTable, GivesTheLinesOfANameInAnyCaseInTheirOrder) {
  // The last two names begin with 0xC4 and 0xE4, which differ by 0x20 just as "D" and "d" do;
  // folding that ignored the high bit would merge them.
  const Indexed indexed({"a.zip", "B.ZIP", "A.ZIP", "a.zi", "\"my file.zip\"", "b.zip", "A.zip",
                         "\"MY FILE.ZIP\"", "\xc4.zip", "\xe4.zip"});
  struct Case {
    std::string name;
    std::vector<std::int32_t> lines;
  } const cases[] = {
      {"a.zip", {0, 2, 6}},
      {"A.Zip", {0, 2, 6}},
      {"b.zip", {1, 5}},
      {"a.zi", {3}},
      {"\"My File.zip\"", {4, 7}},
      // Only A-Z fold: code page letters are bytes of their own.
      {"\xc4.zip", {8}},
      {"\xe4.ZIP", {9}},
      {"a.zipx", {}},
      {"", {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(indexed.linesOf(c.name), c.lines) << c.name;
  // The ten names are entries 0 to 9, so 10 lies just past the end of the links.
  EXPECT_EQ(indexed.index.next(10), NameTable::kNone);
}

TEST(NameTable, ExactLettersKeepTheCaseApart) {
  const Indexed indexed({"a.zip", "A.ZIP", "a.zip", "\xc4.zip"}, NameTable::Letters::Exact);
  struct Case {
    std::string name;
    std::vector<std::int32_t> lines;
  } const cases[] = {
      {"a.zip", {0, 2}}, {"A.ZIP", {1}}, {"A.zip", {}}, {"\xc4.zip", {3}}, {"\xe4.zip", {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(indexed.linesOf(c.name), c.lines) << c.name;
}

TEST(NameTable, AnEmptyIndexFindsNothing) {
  // Without an add there are no slots, and first() must return before it computes a mask from
  // their count.
  const Indexed indexed({});
  EXPECT_TRUE(indexed.linesOf("a.zip").empty());
}

TEST(NameTable, ClearedForgetsEveryName) {
  Indexed indexed({"a.zip", "b.zip"});
  indexed.index.clear();
  EXPECT_TRUE(indexed.linesOf("a.zip").empty());
  EXPECT_EQ(indexed.index.next(0), NameTable::kNone);
  // Clearing lets the numbers start again at 0, and this add makes the slots anew.
  indexed.index.add(0, "a.zip", indexed.nameOf());
  EXPECT_EQ(indexed.linesOf("A.ZIP"), std::vector<std::int32_t>{0});
  EXPECT_TRUE(indexed.linesOf("b.zip").empty());
}

// Entries need not follow one another; room made first changes nothing.
TEST(NameTable, EntriesWithGapsKeepTheirOrderInRoomMadeFirst) {
  const std::vector<std::string> names = {"a", "b", "", "A", "", "b", "", "a", "B"};
  for (const bool reserved : {false, true}) {
    NameTable table(NameTable::Letters::AnyCase);
    // Nine names need 18 slots at half use, so 16 doubles to 32; without the reserve the first add
    // makes 16.
    if (reserved)
      table.reserve(names.size());
    const auto nameOf = [&names](std::int32_t at) -> std::string_view { return names[at]; };
    for (std::size_t at = 0; at < names.size(); ++at)
      if (!names[at].empty())
        table.add(static_cast<std::int32_t>(at), names[at], nameOf);
    std::vector<std::int32_t> as;
    for (std::int32_t at = table.first("a", nameOf); at != NameTable::kNone; at = table.next(at))
      as.push_back(at);
    EXPECT_EQ(as, (std::vector<std::int32_t>{0, 3, 7})) << reserved;
    // Entry 8 is the last "b" and links back to 1, the first; the step down reads as the end.
    EXPECT_EQ(table.next(8), NameTable::kNone) << reserved;
    // Entry 2 was skipped: adding 3 filled its link with kNone.
    EXPECT_EQ(table.next(2), NameTable::kNone) << reserved;
    EXPECT_EQ(table.first("B", nameOf), 1) << reserved;
  }
}

// Growing the table keeps every name and every chain.
TEST(NameTable, HoldsManyNames) {
  std::vector<std::string> names;
  // Entries i and i + 10000 differ only in the case of the extension, so 10000 names share 20000
  // entries, and the slots double from 16 up to 32768.
  for (int i = 0; i < 20000; ++i)
    names.push_back("file" + std::to_string(i % 10000) + (i < 10000 ? ".zip" : ".ZIP"));
  const Indexed indexed(names);
  for (int i = 0; i < 10000; i += 97) {
    const std::vector<std::int32_t> lines = indexed.linesOf("FILE" + std::to_string(i) + ".zip");
    EXPECT_EQ(lines, (std::vector<std::int32_t>{i, i + 10000})) << i;
  }
  // The numbers in the names stop at 9999.
  EXPECT_TRUE(indexed.linesOf("file10000.zip").empty());
}

}  // namespace
