/*
 * Pins down how the words of a command line become an Options value and what happens to words that
 * fit no option. Most tests give readOptions a word list, whole or through read(), which supplies
 * the two leading words that are skipped, and then look at flags, values and the lists of ignored
 * and dropped words. The others check the nearest spelling offered for an unknown long option, and
 * the choice between help, version and a run.
 */
#include "driver/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The words after the program's name: DIRN and FILEMASK are never options.
Options read(std::vector<std::string> options) {
  // The two words put in front are themselves spelled like options. If readOptions began before
  // its third word, optComment and optText would be set in every test that goes through here.
  options.insert(options.begin(), {"-c", "-t"});
  return readOptions(options);
}

TEST(ReadOptions, EveryFormSetsItsOption) {
  struct Case {
    const char* word;
    // A pointer to the member the word should set, so that one loop can check every row.
    bool Options::*flag;
  } const cases[] = {
      {"-4", &Options::optShort},        {"-c", &Options::optComment},
      {"-C", &Options::optComment},      {"-t", &Options::optText},
      {"-T", &Options::optText},         {"-tOUT", &Options::optText},
      {"-g", &Options::optGet},          {"-G", &Options::optGet},
      {"-m", &Options::optMark},         {"-M", &Options::optMark},
      {"-n", &Options::dryRun},          {"-N", &Options::dryRun},
      {"--dry-run", &Options::dryRun},   {"-d", &Options::optDescribe},
      {"-D", &Options::optDescribe},     {"--DRY-RUN", &Options::dryRun},
      {"-q", &Options::quiet},           {"-Q", &Options::quiet},
      {"--quiet", &Options::quiet},      {"--Quiet", &Options::quiet},
      {"-u", &Options::optUpdate},       {"-U", &Options::optUpdate},
      {"--update", &Options::optUpdate},
  };
  for (const Case& c : cases) {
    const Options options = read({c.word});
    EXPECT_TRUE(options.*c.flag) << c.word;
    EXPECT_TRUE(options.ignoredWords.empty()) << c.word;
    // Each bool adds as 0 or 1, so a sum of 1 together with the check above means that no other
    // flag in the sum was set. A new flag is covered only once it is added here.
    int set = options.optShort + options.optComment + options.optText + options.optGet +
              options.optMark + options.dryRun + options.optDescribe + options.quiet +
              options.optUpdate;
    EXPECT_EQ(set, 1) << c.word;
  }
}

TEST(ReadOptions, WordsThatAreNoOptionAreKeptInOrder) {
  // Short options other than -t are compared as whole words, so "-4x" and "-cx" are none. "--" has
  // only two characters, too few to count as a long option, and so leaves unknownLongOption empty.
  const Options options =
      read({"-x", "-4x", "-c", "-cx", "j:\\dl\\", "--", "-nn", "", "-", "4", "-dd", "-qq"});
  EXPECT_TRUE(options.optComment);
  EXPECT_FALSE(options.dryRun);
  EXPECT_EQ(options.ignoredWords, (std::vector<std::string>{"-x", "-4x", "-cx", "j:\\dl\\", "--",
                                                            "-nn", "", "-", "4", "-dd", "-qq"}));
  EXPECT_EQ(options.unknownLongOption, "");
}

// Long options are never abbreviated: a word of "--" that names none stops
// the run, and the first such word is the one named.
TEST(ReadOptions, ALongWordThatNamesNoOptionIsTheOneThatStopsTheRun) {
  // Two words here name no option, and the second must not replace the first. The valid word
  // between them still takes effect, as reading goes on after an unknown one.
  const Options options = read({"--dry", "--DRY-RUN", "--dryrun", "-x"});
  EXPECT_TRUE(options.dryRun);
  EXPECT_EQ(options.unknownLongOption, "--dry");
  const struct {
    const char* word;
    const char* nearest;
  } cases[] = {{"--dry", "--dry-run"},
               {"--dryrun", "--dry-run"},
               {"--quite", "--quiet"},
               {"--verbose", "--version"},
               {"--hlep", "--help"},
               {"--DRY_RUN", "--dry-run"},
               {"--versoin", "--version"},
               {"--prune", "--prune=FILE"},
               {"--no-desc", "--no-description=TEXT"}};
  // Two ways lead to an answer. "--dry" and "--no-desc" begin an option and are found by prefix;
  // "--hlep" begins none, so the edit distance decides: two swapped letters cost 2 edits, and
  // "--help" is nearest.
  for (const auto& c : cases)
    EXPECT_EQ(nearestLongOption(c.word), c.nearest) << c.word;
}

// The values keep their letter case and blanks; an empty one stops the run.
TEST(ReadOptions, PruneAndNoDescriptionTakeTheirValuesAsGiven) {
  // The option's name is matched in any letter case, but the value is cut from the word as typed.
  const Options options = read({"--PRUNE=Gone.Txt", "--No-Description= Not yet described "});
  EXPECT_TRUE(options.optPrune);
  EXPECT_EQ(options.pruneFile, "Gone.Txt");
  EXPECT_TRUE(options.optNoDescription);
  EXPECT_EQ(options.noDescription, " Not yet described ");
  EXPECT_TRUE(asksForWork(readOptions({"LIST", "*.*", "--prune=gone"})));
  EXPECT_EQ(options.badOption, "");
  // For --no-description= a value of blanks alone is refused like an empty one.
  for (const char* word : {"--prune=", "--no-description=", "--no-description=  "})
    EXPECT_NE(read({word}).badOption, "") << word;
  // -g turns both options off after the last word is read, so their order on the line makes no
  // difference.
  EXPECT_FALSE(read({"-g", "--prune=gone", "--no-description=x"}).optPrune);
}

TEST(InfoRequest, HelpAndVersionAnywhereInAnyCaseTheShortFormsOnlyAlone) {
  // Here the first word is the program's name, which readOptions does not get. "-h" therefore
  // counts only on a line of exactly two words, and "--version=1" is no request because the whole
  // word must match.
  const struct {
    std::vector<std::string> line;
    InfoRequest request;
  } cases[] = {
      {{"labelist", "--help"}, InfoRequest::Help},
      {{"labelist", "-h"}, InfoRequest::Help},
      {{"labelist", "LIST", "dl/", "-t", "--HELP"}, InfoRequest::Help},
      {{"labelist", "--Version", "dl/"}, InfoRequest::Version},
      {{"labelist", "LIST", "dl/", "--version", "--help"}, InfoRequest::Version},
      {{"labelist", "-h", "dl/"}, InfoRequest::None},
      {{"labelist", "LIST", "dl/", "-h"}, InfoRequest::None},
      {{"labelist", "--version=1"}, InfoRequest::None},
      {{"labelist"}, InfoRequest::None},
  };
  for (const auto& c : cases)
    EXPECT_EQ(infoRequestOf(c.line), c.request) << c.line.back();
}

// --catalogue is the -t file's; -u and --catalogue have nothing to do
// under -g, which does not search the list.
TEST(ReadOptions, CatalogueAndUpdateWhereTheyHaveNoEffect) {
  const struct {
    std::vector<std::string> words;
    bool catalogue;
    bool update;
    // Compared in order: the --catalogue check runs before the one for -g's other leftovers, so
    // its message comes first.
    std::vector<std::string> dropped;
  } cases[] = {
      {{"-t", "--catalogue", "-u"}, true, true, {}},
      {{"-tCAT", "--Catalogue"}, true, false, {}},
      {{"-4", "--catalogue"}, false, false, {"--catalogue is ignored without -t"}},
      {{"-g", "-t", "--catalogue", "--update"},
       false,
       false,
       {"--catalogue is ignored together with -g", "-u is ignored together with -g"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> words = {"LIST", "dl/"};
    words.insert(words.end(), c.words.begin(), c.words.end());
    const Options options = readOptions(words);
    EXPECT_EQ(options.catalogue, c.catalogue) << c.words.back();
    EXPECT_EQ(options.optUpdate, c.update) << c.words.back();
    EXPECT_EQ(options.dropped, c.dropped) << c.words.back();
    EXPECT_TRUE(options.ignoredWords.empty()) << c.words.back();
  }
  // Update alone is enough to start a run, with no other option beside it.
  EXPECT_TRUE(asksForWork(readOptions({"LIST", "dl/", "-u"})));
}

TEST(ReadOptions, TheLastTextWordCountsAndTheFirstTwoWordsAreNoOptions) {
  // "-g" and "-4" stand in the places of DIRN and FILEMASK and are passed over. "-tA" is read
  // first and then overwritten by "-t".
  const Options options = readOptions({"-g", "-4", "-tA", "-t"});
  EXPECT_FALSE(options.optGet);
  EXPECT_FALSE(options.optShort);
  EXPECT_TRUE(options.optText);
  EXPECT_EQ(options.textWord, "-t");
  EXPECT_TRUE(options.ignoredWords.empty());
}

// --long and --utf8 shape -4's entries; without -4 they are said ignored.
TEST(ReadOptions, LongAndUtf8GoWithMinus4) {
  // --long comes before -4 on purpose: whether it has an effect is decided only when all words are
  // read.
  const Options with = readOptions({"L", "M", "--LONG", "-4", "--utf8"});
  EXPECT_TRUE(with.longEntries);
  EXPECT_TRUE(with.utf8Descriptions);
  EXPECT_TRUE(with.dropped.empty());
  const Options without = readOptions({"L", "M", "-t", "--long"});
  EXPECT_FALSE(without.longEntries);
  // One message speaks for both options, even when just one of them was given.
  EXPECT_EQ(without.dropped, std::vector<std::string>{"--long and --utf8 are ignored without -4"});
  // No option begins with "--utf-8", but removing one character gives "--utf8", a distance of 1.
  EXPECT_EQ(nearestLongOption("--utf-8"), "--utf8");
}

}  // namespace
