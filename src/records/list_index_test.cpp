#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "records/list_index.h"
#include "records/list_scan.h"
#include "records/test_files.h"

namespace {

// The index must give exactly what a scan from the top gives, also where
// many lines share a prefix, names repeat in other letter case, hold blanks,
// tabs or quotes, and long lines are cut; and again once lines were added,
// also after its tables went.
TEST(ListIndex, FindsWhatAScanFinds) {
  std::mt19937 random(42);
  const std::string alphabet = "AaBb\xc4. \t\"|";
  const auto pick = [&](std::size_t from) { return alphabet[random() % from]; };
  for (int round = 0; round < 60; ++round) {
    std::string list;
    const int lines = 1 + static_cast<int>(random() % 300);
    for (int i = 0; i < lines; ++i) {
      const int length = random() % 20 == 0 ? 150 + static_cast<int>(random() % 300)
                                            : static_cast<int>(random() % 8);
      for (int k = 0; k < length; ++k)
        list += pick(alphabet.size());
      if (random() % 30 != 0)
        list += "\r\n";
    }
    const std::string text = records_test::asRead(list);
    // The index over all of the text, and one that took its second half in
    // as lines appended later.
    ListIndex whole;
    whole.add(text, 0);
    const std::size_t half = text.find('\n', text.size() / 2);
    ListIndex grown;
    grown.add(text.substr(0, half == std::string::npos ? text.size() : half + 1), 0);
    if (half != std::string::npos)
      grown.add(text, half + 1);
    // And one whose tables went before the lines were appended.
    ListIndex released;
    released.add(text.substr(0, half == std::string::npos ? text.size() : half + 1), 0);
    released.release();
    if (half != std::string::npos)
      released.add(text, half + 1);
    for (int probe = 0; probe < 60; ++probe) {
      std::string name;
      const int length = 1 + static_cast<int>(random() % 5);
      for (int k = 0; k < length; ++k)
        name += pick(random() % 4 == 0 ? alphabet.size() : 5);
      const std::optional<std::size_t> scanned = findFirstRecordOf(text, 0, name);
      EXPECT_EQ(whole.find(text, name), scanned) << "name '" << name << "'";
      EXPECT_EQ(grown.find(text, name), scanned) << "name '" << name << "'";
      EXPECT_EQ(released.find(text, name), scanned) << "name '" << name << "'";
    }
  }
}

}  // namespace
