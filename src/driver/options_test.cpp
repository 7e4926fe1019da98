#include "driver/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The words after the program's name: DIRN and FILEMASK are never options.
Options read(std::vector<std::string> options) {
  options.insert(options.begin(), {"-c", "-t"});
  return readOptions(options);
}

TEST(ReadOptions, EveryFormSetsItsOption) {
  struct Case {
    const char* word;
    bool Options::*flag;
  } const cases[] = {
      {"-4", &Options::optShort},      {"-c", &Options::optComment},  {"-C", &Options::optComment},
      {"-t", &Options::optText},       {"-T", &Options::optText},     {"-tOUT", &Options::optText},
      {"-g", &Options::optGet},        {"-G", &Options::optGet},      {"-m", &Options::optMark},
      {"-M", &Options::optMark},       {"-n", &Options::dryRun},      {"-N", &Options::dryRun},
      {"--dry-run", &Options::dryRun}, {"-d", &Options::optDescribe}, {"-D", &Options::optDescribe},
  };
  for (const Case& c : cases) {
    const Options options = read({c.word});
    EXPECT_TRUE(options.*c.flag) << c.word;
    EXPECT_TRUE(options.ignoredWords.empty()) << c.word;
    int set = options.optShort + options.optComment + options.optText + options.optGet +
              options.optMark + options.dryRun + options.optDescribe;
    EXPECT_EQ(set, 1) << c.word;
  }
}

TEST(ReadOptions, WordsThatAreNoOptionAreKeptInOrder) {
  const Options options = read(
      {"-x", "-4x", "-c", "-cx", "j:\\dl\\", "--DRY-RUN", "--dry", "-nn", "", "-", "4", "-dd"});
  EXPECT_TRUE(options.optComment);
  EXPECT_FALSE(options.dryRun);
  EXPECT_EQ(options.ignoredWords,
            (std::vector<std::string>{"-x", "-4x", "-cx", "j:\\dl\\", "--DRY-RUN", "--dry", "-nn",
                                      "", "-", "4", "-dd"}));
}

TEST(ReadOptions, TheLastTextWordCountsAndTheFirstTwoWordsAreNoOptions) {
  const Options options = readOptions({"-g", "-4", "-tA", "-t"});
  EXPECT_FALSE(options.optGet);
  EXPECT_FALSE(options.optShort);
  EXPECT_TRUE(options.optText);
  EXPECT_EQ(options.textWord, "-t");
  EXPECT_TRUE(options.ignoredWords.empty());
}

}  // namespace
