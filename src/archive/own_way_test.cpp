// The program's own way with the archives: the built-in archivers in a
// scratch directory, and arj started through a runner that plays its part.
#include "archive/own_way.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "archive/commenter.h"
#include "archive/formats/format.h"
#include "archive/formats/test_archives.h"
#include "archive/own_way_test_fixture.h"
#include "records/layout.h"
#include "records/search.h"
#include "util/files.h"
#include "util/names.h"
#include "util/scratch_dir_test.h"
#include "util/text_stream.h"

namespace {

using namespace own_way_test;

// "comment" as the outside way writes it: an empty line, then the record.
const std::string commentFile =
    "\r\n"
    "TOOLBOX.ZIP     48213  03-15-91  Handy set of utilities for the sysop, with\r\n"
    "                               | a menu and online help.\r\n";

// One kind under test: the name its archive is written under, the format that handles it, and the
// archive's bytes before any comment is installed.
struct Kind {
  const char* name;
  const ArchiveFormat* format;
  Bytes archive;
  std::string input;  // what the stand-in is given on the outside way
};

std::vector<Kind> builtInKinds(
    const std::vector<sample_archives::Member>& members = sample_archives::kMembers) {
  using namespace sample_archives;
  // The ZIP sample is built with a comment already in it, so installing there means replacing.
  // commentFile opens with CR LF, two bytes, which is why substr(2) leaves the record alone.
  return {
      {"TOOLBOX.ZIP", &zipFormat(), makeZip(members, "old comment"), commentFile},
      {"TOOLBOX.PAK", &pakFormat(), makeArc(members), commentFile},
      // ZOO is given the record without the empty line in front.
      {"TOOLBOX.ZOO", &zooFormat(), makeZoo(members), commentFile.substr(2)},
  };
}

// Members named with a Ctrl-Z (which ends DOS text) and a line end: the
// record must still be found in the listing (ZOO lists it after the name).
const std::vector<sample_archives::Member> hostileMembers = {{"\x1a", "z"}, {"A\r\nB", "x"}};

// The stand-in's own result for the kind.
Bytes standInResult(const Kind& kind) {
  // Calls the format directly on bytes in memory, with no files and no commenter. The expected
  // result thus comes from the same format code, and the tests compare what the route around it
  // makes of the archive. The old archive is needed twice: as the source, and as the base the
  // result is applied to.
  return applied(kind.archive,
                 *kind.format->withComment(BytesSource(kind.archive),
                                           kind.format->commentFromInput(toBytes(kind.input))));
}

using OwnWay = scratch_test::ScratchDirTest;

// Compares whole files byte for byte, so a difference anywhere in the archive shows, not just one
// in the comment.
TEST_F(OwnWay, BuiltInArchiversWriteWhatTheStandInsWriteAndNothingElse) {
  for (const Kind& kind : builtInKinds()) {
    writeBytes(kind.name, asText(kind.archive));
    ArchiveCommenter commenter;
    const ArchiverStep step = commenter.installComment(kind.name, recordLines);
    EXPECT_EQ(step.outcome, Step::Done) << kind.name;
    EXPECT_EQ(step.way, ArchiverWay::Own);
    EXPECT_TRUE(step.ran()) << "its stamp is to be restored";
    EXPECT_EQ(readBytes(kind.name), asText(standInResult(kind))) << kind.name;
    EXPECT_EQ(namesInDir(), std::vector<std::string>{kind.name}) << "no scratch file";
    // The directory check above expects a single name, so this archive must go before the next
    // kind is written.
    fs::remove(kind.name);
  }
}

TEST_F(OwnWay, TheListingIsHandedBackInMemoryAndHoldsTheRecord) {
  // Both sets use the same three file names, so each round has to remove its archive before the
  // same name comes up again.
  std::vector<Kind> kinds = builtInKinds(), hostile = builtInKinds(hostileMembers);
  kinds.insert(kinds.end(), hostile.begin(), hostile.end());
  for (const Kind& kind : kinds) {
    writeBytes(kind.name, asText(kind.archive));
    ArchiveCommenter commenter;
    // An ASSERT, since without a stored comment the listing checks below would have nothing to
    // find.
    ASSERT_EQ(commenter.installComment(kind.name, recordLines).outcome, Step::Done);
    const ArchiveListing listing = commenter.listArchive(kind.name);
    EXPECT_EQ(listing.step.outcome, Step::Done) << kind.name;
    ASSERT_TRUE(listing.text) << kind.name;
    std::string text;
    dos::appendAsRead(text, *listing.text);
    // The record is looked up as TOOLBOX.ZIP for the PAK and ZOO archives too: that is the name
    // inside the stored record, whatever the archive is called.
    const std::optional<Record> record = findInListing(text, "TOOLBOX.ZIP");
    ASSERT_TRUE(record) << kind.name << ":\n" << *listing.text;
    // The same record as the one stored.
    std::string stored;
    // The stored text goes through the same conversion as the listing, so both sides are compared
    // in the same form.
    dos::appendAsRead(stored, commentFile);
    // Both records are laid out anew by formatRecord, so the comparison is of their contents and
    // not of how each listing set out its lines.
    EXPECT_EQ(formatRecord(*record).lines,
              formatRecord(*findInListing(stored, "TOOLBOX.ZIP")).lines)
        << kind.name;
    // Must run before the directory is looked at, so that the check covers what is left after
    // cleaning up.
    commenter.removeScratchFiles();
    EXPECT_EQ(namesInDir(), std::vector<std::string>{kind.name});
    fs::remove(kind.name);
  }
}

TEST_F(OwnWay, ADamagedArchiveFailsWithTheArchiversWordsAndIsKept) {
  // These ten bytes are fewer than the 22 that a ZIP end record takes, hence the words "too short"
  // below.
  writeBytes("BAD.ZIP", "no archive");
  ArchiveCommenter commenter;
  const ArchiverStep step = commenter.installComment("BAD.ZIP", recordLines);
  EXPECT_EQ(step.outcome, Step::Failed);
  EXPECT_EQ(step.line, "the built-in ZIP archiver");
  // The built-in archiver's words arrive in output, where a program's last lines would be, and not
  // in reason.
  EXPECT_EQ(step.output, std::vector<std::string>{"BAD.ZIP: not a ZIP archive (too short)"});
  EXPECT_EQ(readBytes("BAD.ZIP"), "no archive");
  EXPECT_EQ(commenter.listArchive("BAD.ZIP").step.outcome, Step::Failed);
}

// What the outside way refuses because the archiver would misread it, the
// program's own way takes: no archiver sees the name. A name that would
// name another archive, and a read-only file, are refused either way.
TEST_F(OwnWay, TheWaysRefuseWhatTheirArchiversWouldMisread) {
  // The two flags say whether each way's plan is to run. Cutting the extension off x.zip.zip
  // leaves x.zip, which can be another archive's name.
  struct Case {
    const char* name;
    bool own;
    bool outside;
  } const cases[] = {
      {"-rf.zip", true, false},       {"@LIST.ZIP", true, false}, {"a*b.zip", true, false},
      {"a?b.zip", true, false},       {"[x].zip", true, false},   {"x.zip.zip", false, false},
      {"READONLY.ZIP", false, false}, {"plain.zip", true, true},
  };
  for (const Case& c : cases)
    writeBytes(c.name, sampleZipText());
  // Set only after all the files are written, since the attribute could keep the file from being
  // written.
  ASSERT_TRUE(dos::setAttributes(dos::Exact("READONLY.ZIP"), dos::attrReadOnly));
  // Read back from the directory, so that a name the host would not create, such as one with an
  // asterisk on Windows, is missing here and its case is skipped.
  const std::vector<std::string> made = namesInDir();
  const ArchiveCommenter own;
  const ArchiveCommenter outside{CommandRunner()};
  for (const Case& c : cases) {
    if (std::find(made.begin(), made.end(), c.name) == made.end())
      continue;  // a name the host cannot have
    for (const bool isOwn : {true, false}) {
      // Only plans are asked for, so no archiver is started for any of these names.
      const CommandPlan plan = (isOwn ? own : outside).planComment(c.name);
      const bool runs = plan.kind == CommandPlan::Kind::Run;
      EXPECT_EQ(runs, isOwn ? c.own : c.outside) << c.name << (isOwn ? " own" : " outside");
      // A find from the end limited to position 0 tests for a prefix. A plan that runs starts with
      // "comment: by " on the own way and "run: " on the outside way; one that does not starts
      // with "not run: " on both.
      EXPECT_EQ(plan.shown.rfind(runs ? (isOwn ? "comment: by " : "run: ") : "not run: ", 0), 0u)
          << plan.shown;
    }
  }
  EXPECT_EQ(
      own.planComment("READONLY.ZIP").reason,
      "READONLY.ZIP is read-only (its DOS attribute, or no write permission); left unchanged");
  // Listing a read-only archive changes nothing, and is done.
  EXPECT_EQ(own.planListing("READONLY.ZIP").kind, CommandPlan::Kind::Run);
  // Cleared again because some hosts refuse to delete a read-only file, and the scratch directory
  // has to go.
  ASSERT_TRUE(dos::setAttributes(dos::Exact("READONLY.ZIP"), 0));
}

// Needs no scratch directory: the plans follow from the names alone, and none of these files is
// created.
TEST(OwnWayPlans, NameTheWayEachArchiveGoes) {
  const ArchiveCommenter own;
  const ArchiveCommenter outside{CommandRunner()};
  struct Case {
    const char* name;
    const char* own;
    const char* outside;
  } const cases[] = {
      {"FOO.ZIP", "comment: by the built-in ZIP archiver", "run: pkzip -z FOO <comment >tcomment"},
      {"FOO.PAK", "comment: by the built-in PAK archiver", "run: pak h FOO <VEXtest >tcomment"},
      {"FOO.ZOO", "comment: by the built-in ZOO archiver",
       "run: zoo -comment FOO <VEXzoo >tcomment"},
      {"FOO.ARJ", "comment: by arj, started directly on a private copy",
       "run: arj c FOO -zcomment >tcomment"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(own.planComment(c.name).shown, c.own);
    EXPECT_EQ(outside.planComment(c.name).shown, c.outside);
    // Only the start is compared here, as the rest differs from kind to kind.
    EXPECT_EQ(own.planListing(c.name).shown.rfind("listing: by ", 0), 0u) << c.name;
  }
  // A name that belongs to no kind gets a plan of its own sort, not a refusal.
  EXPECT_EQ(own.planComment("README.TXT").kind, CommandPlan::Kind::NoArchive);
}

// Unset and empty both mean the own way, and "path" counts in any letter case. Anything else is an
// error and not a silent default; "own" is refused as well, although it names a way.
TEST(ArchiverWays, AreChosenByLabelistArchivers) {
  struct Case {
    std::optional<std::string> setting;
    std::optional<ArchiverWay> way;
  } const cases[] = {
      {std::nullopt, ArchiverWay::Own},
      {"", ArchiverWay::Own},
      {"path", ArchiverWay::Path},
      {"PATH", ArchiverWay::Path},
      {"Path", ArchiverWay::Path},
      {"paths", std::nullopt},
      {"own", std::nullopt},
      {"/usr/bin", std::nullopt},
  };
  for (const Case& c : cases) {
    const Result<ArchiverWay> way = archiverWayOf(c.setting);
    EXPECT_EQ(way.ok(), c.way.has_value()) << c.setting.value_or("unset");
    // Both sides are checked before they are dereferenced, so a wrong result fails the expectation
    // above and does not read an empty value.
    if (way && c.way) {
      EXPECT_EQ(*way, *c.way);
    }
    if (!way) {
      // Each refused row of the table has a setting, so there is a value to dereference; the unset
      // row is expected to be accepted.
      EXPECT_NE(way.reason().find("LABELIST_ARCHIVERS=" + *c.setting), std::string::npos);
    }
  }
}

// Thirty lines, each followed by a blank one, make sixty. Blank lines are dropped before counting,
// so the last twenty are 11 to 30; if they counted, the first line kept would be 21.
TEST(ArchiverOutput, TheLastTwentyLinesAreKeptBlankOnesLeftOut) {
  std::string many;
  for (int i = 1; i <= 30; ++i)
    many += "line " + std::to_string(i) + "\r\n\r\n";
  const std::vector<std::string> last = lastLinesOf(many);
  ASSERT_EQ(last.size(), kOutputLinesKept);
  EXPECT_EQ(last.front(), "line 11");
  EXPECT_EQ(last.back(), "line 30");
  // A line of spaces counts as blank, a bare line feed ends a line, and the last line needs no
  // end.
  EXPECT_EQ(lastLinesOf("one\n  \ntwo"), (std::vector<std::string>{"one", "two"}));
  EXPECT_TRUE(lastLinesOf("").empty());
}

// -----------------------------------------------------------------------
// arj, played by the runner

class ArjWay : public scratch_test::ScratchDirTest {
 protected:
  // Plays arj: records its words and what the files it was given held, and
  // does to the copy what `arjDoes` says.
  dos::ProgramResult playArj(const dos::ProgramCall& call) {
    calls_.push_back(call.words);
    timeLimits_.push_back(call.timeLimit);
    // The files are read during the call, as what a step puts in the private directory is gone
    // once it ends. Word 2 is the copy and word 3, if present, the switch with the comment file's
    // path right behind its two characters.
    if (call.words.size() >= 3) {
      copySeen_ = readBytes(call.words[2]);
      if (call.words.size() >= 4 && call.words[3].rfind("-z", 0) == 0)
        commentSeen_ = readBytes(call.words[3].substr(2));
      copyPath_ = call.words[2];
    }
    // Runs after the copy has been read, so copySeen_ holds what arj was given and not what it
    // made of it.
    if (arjDoes)
      arjDoes(call);
    // The result does not depend on what arjDoes did, so a test can let arj change the copy and
    // still fail.
    return result_;
  }

  // The runner captures this and uses members declared further down. That works because it is
  // called only once the fixture is complete; it must not be called while commenter_ is being
  // built.
  ArchiveCommenter commenter_{ArchiverSetup{
      ArchiverWay::Own, CommandRunner(),
      [this](const dos::ProgramCall& call) { return playArj(call); }, std::chrono::seconds(42)}};
  std::vector<std::vector<std::string>> calls_;
  std::vector<dos::TimeLimit> timeLimits_;
  std::string copySeen_;
  std::string commentSeen_;
  std::string copyPath_;
  // Unless a test says otherwise, arj exits with status 0 and writes nothing.
  dos::ProgramResult result_{dos::ProgramResult::Outcome::Exited, 0, ""};
  std::function<void(const dos::ProgramCall&)> arjDoes;
};

TEST_F(ArjWay, ArjWorksOnAPrivateCopyWhoseResultTakesTheArchivesPlace) {
  // The leading dash and the space would be misread on a command line, as a switch and as two
  // words.
  writeBytes("-Tool 1.ARJ", "old archive");
  arjDoes = [](const dos::ProgramCall& call) { writeBytes(call.words[2], "commented archive"); };
  const ArchiverStep step = commenter_.installComment("-Tool 1.ARJ", recordLines);
  EXPECT_EQ(step.outcome, Step::Done) << step.reason;
  EXPECT_EQ(step.line, "arj c (on a private copy)");
  ASSERT_EQ(calls_.size(), 1u);
  const std::vector<std::string>& words = calls_[0];
  ASSERT_EQ(words.size(), 4u);
  EXPECT_EQ(words[0], "arj");
  EXPECT_EQ(words[1], "c");
  // Neither the archive's name nor the file area reach arj.
  for (const std::string& word : words)
    EXPECT_EQ(word.find("Tool"), std::string::npos) << word;
  EXPECT_EQ(fs::path(words[2]).filename(), "archive.arj");
  // The copy must lie outside the current directory, which stands for the file area here.
  EXPECT_NE(fs::path(words[2]).parent_path(), fs::current_path());
  EXPECT_EQ(copySeen_, "old archive");
  EXPECT_EQ(commentSeen_, commentFile);
  EXPECT_EQ(readBytes("-Tool 1.ARJ"), "commented archive");
  EXPECT_EQ(namesInDir(), std::vector<std::string>{"-Tool 1.ARJ"});
  // arj runs under the run's time limit.
  EXPECT_EQ(timeLimits_, std::vector<dos::TimeLimit>{std::chrono::seconds(42)});
  // The private directory outlives the step and goes only with this call, which is why its path
  // was remembered.
  commenter_.removeScratchFiles();
  EXPECT_FALSE(fs::exists(fs::path(copyPath_).parent_path())) << "the private directory stays";
}

// arj's result takes the archive's place as parts: what it begins and ends
// with as the archive did copied from the archive, what lies between from
// the copy; whatever arj changed, the archive ends up as arj left it.
TEST_F(ArjWay, WhateverArjChangedTheArchiveEndsUpAsArjLeftIt) {
  // Several pairs share a beginning and an end that would overlap. From "aaaa" to "aaaaaa", four
  // bytes match at the front and four at the back, but the old archive has only four in all; from
  // "abcabc" to "abc", three and three match while the new one has just three. Counting such bytes
  // twice would give a wrong length. The last pair leaves nothing to share.
  const struct {
    const char* before;
    const char* after;
  } cases[] = {
      {"header|members|end", "header, commented|members|end"},
      {"header, commented|members|end", "header|members|end"},
      {"aaaa", "aaaaaa"},
      {"aaaaaa", "aaaa"},
      {"abcabc", "abc"},
      {"members", "new start members"},
      {"members", "members and a new end"},
      {"old", "entirely other bytes"},
      {"something", ""},
  };
  for (const auto& c : cases) {
    writeBytes("A.ARJ", c.before);
    const std::string after = c.after;
    // The lambda holds its own copy of the text, so it does not depend on this round's local
    // variable.
    arjDoes = [after](const dos::ProgramCall& call) { writeBytes(call.words[2], after); };
    const ArchiverStep step = commenter_.installComment("A.ARJ", recordLines);
    EXPECT_EQ(step.outcome, Step::Done) << c.before << " -> " << c.after << ": " << step.reason;
    EXPECT_EQ(readBytes("A.ARJ"), c.after) << c.before;
  }
}

TEST_F(ArjWay, ArjsFailuresLeaveTheArchiveAsItWas) {
  using Outcome = dos::ProgramResult::Outcome;
  std::string output;
  for (int i = 1; i <= 25; ++i)
    output += "arj says " + std::to_string(i) + "\n";
  // The reason is empty where something else tells the story: the exit status and output for
  // status 9, the command's outcome and time limit for the time-out. Only a missing arj counts as
  // not run.
  struct Case {
    Outcome outcome;
    int status;
    bool ran;
    const char* reason;
  } const cases[] = {
      {Outcome::Exited, 9, true, ""},
      {Outcome::NotFound, 0, false, "arj is not installed (no arj on PATH)"},
      {Outcome::Failed, 0, true, "arj could not be started, or was killed"},
      {Outcome::Stopped, 0, true, "arj wrote more than 1 MB, and was stopped"},
      {Outcome::TimedOut, 0, true, ""},
  };
  // Written once for all cases: each must leave it as it was, so damage done by one would also
  // show in those after it.
  writeBytes("OLD.ARJ", "old archive");
  // arj spoils its copy in each case, so the archive stays whole only if a failed run's copy is
  // never put in place.
  arjDoes = [](const dos::ProgramCall& call) { writeBytes(call.words[2], "half written"); };
  for (const Case& c : cases) {
    result_.outcome = c.outcome;
    result_.exitStatus = c.status;
    result_.output = output;
    const ArchiverStep step = commenter_.installComment("OLD.ARJ", recordLines);
    EXPECT_EQ(step.outcome, Step::Failed);
    EXPECT_EQ(step.ran(), c.ran) << c.reason;
    EXPECT_EQ(step.reason, c.reason);
    EXPECT_EQ(readBytes("OLD.ARJ"), "old archive") << c.reason;
    if (c.outcome == Outcome::TimedOut) {
      EXPECT_EQ(step.command.outcome, dos::CommandResult::Outcome::TimedOut);
      EXPECT_EQ(step.timeLimit, std::chrono::seconds(42));
    }
  }
  // The loop ended with a time-out, so the exit with status 9 is set up again before its details
  // are checked.
  result_.outcome = Outcome::Exited;
  result_.exitStatus = 9;
  const ArchiverStep failed = commenter_.installComment("OLD.ARJ", recordLines);
  EXPECT_EQ(failed.command.outcome, dos::CommandResult::Outcome::Exited);
  EXPECT_EQ(failed.command.status, 9);
  // Of the 25 lines written, 20 are kept: "arj says 6" to "arj says 25".
  ASSERT_EQ(failed.output.size(), kOutputLinesKept);
  EXPECT_EQ(failed.output.back(), "arj says 25");
  EXPECT_EQ(namesInDir(), std::vector<std::string>{"OLD.ARJ"});
}

TEST_F(ArjWay, ACommentLongerThanArjKeepsIsReportedAsCut) {
  writeBytes("LONG.ARJ", "old archive");
  arjDoes = [](const dos::ProgramCall& call) { writeBytes(call.words[2], "cut comment"); };
  // The comment file: an empty line, then the record's lines.
  for (const std::size_t size : {kArjCommentLimit, kArjCommentLimit + 1}) {
    // The comment file adds four bytes to the line: CR LF for the empty line in front and CR LF at
    // the end. So 2039 letters make exactly 2043 bytes, the most arj keeps, and 2040 make 2044,
    // one too many.
    const std::vector<std::string> lines = {std::string(size - 4, 'x')};
    const ArchiverStep step = commenter_.installComment("LONG.ARJ", lines);
    EXPECT_EQ(commentSeen_.size(), size);
    if (size <= kArjCommentLimit) {
      EXPECT_EQ(step.outcome, Step::Done) << step.reason;
    } else {
      EXPECT_EQ(step.outcome, Step::Failed);
      EXPECT_EQ(step.reason, "the comment was cut: it has 2044 bytes, and arj keeps at most 2043");
    }
    // arj's result is in place all the same, as arj left it.
    EXPECT_EQ(readBytes("LONG.ARJ"), "cut comment");
  }
}

TEST_F(ArjWay, TheListingIsWhatArjWrote) {
  writeBytes("GAMES.ARJ", "archive");
  // No arjDoes is set, so arj only writes output and leaves its copy alone.
  result_.output = "Processing archive\nGAMES.ARJ 1 01-01-91 text\n";
  const ArchiveListing listing = commenter_.listArchive("GAMES.ARJ");
  EXPECT_EQ(listing.step.outcome, Step::Done);
  // Compares an optional with a string, so it also fails if there is no text at all.
  EXPECT_EQ(listing.text, result_.output);
  ASSERT_EQ(calls_.size(), 1u);
  // The program, the command and the copy: a listing passes no comment file.
  EXPECT_EQ(calls_[0].size(), 3u);
  EXPECT_EQ(calls_[0][1], "v");
  EXPECT_EQ(copySeen_, "archive");
  EXPECT_EQ(readBytes("GAMES.ARJ"), "archive");
}

}  // namespace
