#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "records/list_index.h"
#include "records/list_scan.h"
#include "util/text_stream.h"

namespace {

// The index must give exactly what a scan from the top gives, also where
// many lines share a prefix, names repeat in other letter case, and long
// lines fall into pieces.
TEST(ListIndex, FindsWhatAScanFinds) {
  std::mt19937 random(42);
  const std::string alphabet = "AaBb\xc4. \t|";
  for (int round = 0; round < 40; ++round) {
    std::string list;
    const int lines = 1 + static_cast<int>(random() % 300);
    for (int i = 0; i < lines; ++i) {
      const int length = random() % 20 == 0 ? 150 + static_cast<int>(random() % 300)
                                            : static_cast<int>(random() % 8);
      for (int k = 0; k < length; ++k)
        list += alphabet[random() % alphabet.size()];
      if (random() % 30 != 0)
        list += "\r\n";
    }
    dos::TextFile stream = dos::memoryTextToRead(list);
    ListIndex index;
    index.build(*stream);
    for (int probe = 0; probe < 60; ++probe) {
      std::string name;
      const int length = static_cast<int>(random() % 5);
      for (int k = 0; k < length; ++k)
        name += alphabet[random() % 5];
      dos::setPos(*stream, 0);
      EXPECT_EQ(index.find(name), findFirstLineStartingWith(*stream, name))
          << "name '" << name << "'";
    }
  }
}

}  // namespace
