#include "records/gone_records.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

NamesPresent namesOf(const std::vector<std::string>& names) {
  NamesPresent present;
  present.add(names);
  return present;
}

TEST(GoneRecords, ALineFindsAFileAsTheRecordSearchWould) {
  const NamesPresent present = namesOf({"tool.zip", "MY FILE.ZIP", "A.ZIP", "tab\tname"});
  struct Case {
    const char* line;
    bool found;
  };
  const Case cases[] = {
      {"TOOL.ZIP 10 01-01-91 other letter case", true},
      {"tool.zip", true},
      {"tool.zipx a longer name", false},
      {"tool a shorter one", false},
      {"\"MY FILE.ZIP\" quoted", true},
      {"MY FILE.ZIP bare, as written by hand", true},
      {"MY other", false},
      {"\"A.ZIP\" a quoted name without blanks", false},
      {"A.ZIP\tafter a tab", true},
      {"\"tab\tname\" quoted", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(present.findsNameFor(c.line), c.found) << c.line;
}

TEST(GoneRecords, TakenOutWholeWithTheirContinuationLinesEveryOtherByteKept) {
  const std::string list =
      "\xEF\xBB\xBFGONE.ZIP first\r\n  more of it\r\n\x01 and a control line\r\n"
      "\r\nKEEP.ZIP kept\r\n  its own line\r\nLOST.TXT not wanted\r\nLAST.ZIP gone\r\r\n"
      "\x1aTAIL.ZIP";
  const NamesPresent present = namesOf({"keep.zip"});
  const std::vector<GoneRecord> gone =
      goneRecords(list, present, [](std::string_view name) { return name.ends_with(".ZIP"); });
  ASSERT_EQ(gone.size(), 2u);
  EXPECT_EQ(gone[0].name, "GONE.ZIP");
  EXPECT_EQ(gone[0].lines, (std::vector<std::string>{"GONE.ZIP first", "  more of it",
                                                     "\x01 and a control line"}));
  EXPECT_EQ(gone[1].lines, std::vector<std::string>{"LAST.ZIP gone"});
  EXPECT_EQ(withoutRecords(list, gone),
            "\xEF\xBB\xBF\r\nKEEP.ZIP kept\r\n  its own line\r\nLOST.TXT not wanted\r\n"
            "\x1aTAIL.ZIP");
}

TEST(GoneRecords, FirstNamesThenHowManyMore) {
  EXPECT_EQ(firstNames({"A", "B"}), "A, B");
  EXPECT_EQ(firstNames({"A", "B", "C", "D", "E", "F", "G"}), "A, B, C, D, E, ... (2 more)");
}

}  // namespace
