#include "archive/commenter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "util/process.h"
#include "util/scratch_dir_test.h"

namespace {

namespace fs = std::filesystem;

const char* const scratchNames[] = {"comment", "tcomment", "VEXtest", "VEXzoo", "labelist"};

using scratch_test::readBytesIfFile;
using scratch_test::writeBytes;

// A scratch directory made current, with a command runner that records each
// line and the scratch files as the archiver would have found them, and that
// can play the archiver's part through `archiver`.
class CommenterTest : public scratch_test::ScratchDirTest {
 protected:
  struct Run {
    std::string line;
    std::map<std::string, std::string> files;  // scratch files present then
  };

  dos::CommandResult runLine(const std::string& line) {
    Run run{line, {}};
    for (const char* name : scratchNames)
      if (std::optional<std::string> bytes = readBytesIfFile(name))
        run.files[name] = *bytes;
    runs_.push_back(run);
    // The redirection of the archiver's output makes "tcomment".
    if (line.find(">tcomment") != std::string::npos)
      writeBytes("tcomment", "archiver output\r\n");
    if (archiver)
      archiver(line);
    return runResult;
  }

  std::vector<Run> runs_;
  dos::CommandResult runResult{dos::CommandResult::Outcome::Exited, 0};
  std::function<void(const std::string&)> archiver;
  ArchiveCommenter commenter{[this](const std::string& line) { return runLine(line); }};
};

using Outcome = dos::CommandResult::Outcome;
using Step = ArchiverStep::Outcome;

const std::vector<std::string> recordLines = {
    "FOO.ZIP    12345 01-02-91 A tool box",
    "                              | second line",
};

const std::string formattedComment =
    "\r\n"
    "FOO.ZIP    12345 01-02-91 A tool box\r\n"
    "                              | second line\r\n";
const std::string commentWithoutFirstLine =
    "FOO.ZIP    12345 01-02-91 A tool box\r\n"
    "                              | second line\r\n";

TEST_F(CommenterTest, CommandLinesAndResultsOfTheFourKinds) {
  struct Case {
    const char* name;
    const char* installLine;
    const char* listLine;
  } const cases[] = {
      {"FOO.ZIP", "pkzip -z FOO <comment >tcomment", "pkzip -v FOO >labelist"},
      {"foo.zip", "pkzip -z foo <comment >tcomment", "pkzip -v foo >labelist"},
      {"Foo.Arj", "arj c Foo -zcomment >tcomment", "arj v Foo >labelist"},
      {"TOOLBOX.ARJ", "arj c TOOLBOX -zcomment >tcomment", "arj v TOOLBOX >labelist"},
      {"FOO.pak", "pak h FOO <VEXtest >tcomment", "pak /v FOO >labelist"},
      {"FOO.ZOO", "zoo -comment FOO <VEXzoo >tcomment", "zoo -l FOO >comment"},
      // The kind is the extension after the last dot; the base is all before it.
      {"FOO.TAR.ZIP", "pkzip -z FOO.TAR <comment >tcomment", "pkzip -v FOO.TAR >labelist"},
      {"v1.0.2.Arj", "arj c v1.0.2 -zcomment >tcomment", "arj v v1.0.2 >labelist"},
  };
  for (const Case& c : cases) {
    runs_.clear();
    const CommandPlan installPlan = commenter.planComment(c.name);
    const CommandPlan listPlan = commenter.planListing(c.name);
    EXPECT_EQ(installPlan.kind, CommandPlan::Kind::Run) << c.name;
    EXPECT_EQ(installPlan.line, c.installLine);
    EXPECT_EQ(listPlan.kind, CommandPlan::Kind::Run) << c.name;
    EXPECT_EQ(listPlan.line, c.listLine);
    EXPECT_TRUE(runs_.empty()) << "planning ran " << c.name;
    const ArchiverStep installed = commenter.installComment(c.name, recordLines);
    EXPECT_EQ(installed.outcome, Step::Done) << c.name;
    EXPECT_EQ(installed.line, c.installLine);
    const ArchiverStep listed = commenter.listArchive(c.name).step;
    EXPECT_EQ(listed.outcome, Step::Done) << c.name;
    EXPECT_EQ(listed.line, c.listLine);
    ASSERT_EQ(runs_.size(), 2u) << c.name;
    EXPECT_EQ(runs_[0].line, c.installLine);
    EXPECT_EQ(runs_[1].line, c.listLine);
  }
}

TEST_F(CommenterTest, BaseNamesWithBlanksAndDotsArePassedWhole) {
  for (const std::string base : {"my upload", "tool-1.2", "a b.c d"}) {
    runs_.clear();
    const std::optional<std::string> word = dos::quoteForCommandLine(base);
    ASSERT_TRUE(word) << base;
    EXPECT_EQ(commenter.installComment(base + ".zip", recordLines).outcome, Step::Done) << base;
    EXPECT_EQ(commenter.listArchive(base + ".ZIP").step.outcome, Step::Done) << base;
    ASSERT_EQ(runs_.size(), 2u) << base;
    EXPECT_EQ(runs_[0].line, "pkzip -z " + *word + " <comment >tcomment");
    EXPECT_EQ(runs_[1].line, "pkzip -v " + *word + " >labelist");
  }
}

TEST_F(CommenterTest, ACommandThatDidNotEndWithStatusZeroFailsTheStepOfEveryKind) {
  const dos::CommandResult failures[] = {
      {Outcome::NotStarted, 0}, {Outcome::Exited, 1}, {Outcome::Exited, 3},
      {Outcome::Exited, 127},   {Outcome::Killed, 9}, {Outcome::Lost, 0},
  };
  for (const dos::CommandResult& failure : failures) {
    runResult = failure;
    for (const char* name : {"FOO.ZIP", "FOO.ARJ", "FOO.PAK", "FOO.ZOO"}) {
      const ArchiverStep installed = commenter.installComment(name, recordLines);
      EXPECT_EQ(installed.outcome, Step::Failed) << name << " status " << failure.status;
      EXPECT_TRUE(installed.failed());
      EXPECT_EQ(installed.line, commenter.planComment(name).line);
      EXPECT_EQ(installed.command.outcome, failure.outcome) << name;
      EXPECT_EQ(installed.command.status, failure.status) << name;
      EXPECT_TRUE(installed.reason.empty()) << installed.reason;
      const ArchiverStep listed = commenter.listArchive(name).step;
      EXPECT_EQ(listed.outcome, Step::Failed) << name << " status " << failure.status;
      EXPECT_EQ(listed.line, commenter.planListing(name).line);
      EXPECT_EQ(listed.command.outcome, failure.outcome) << name;
    }
  }
}

TEST_F(CommenterTest, OtherNamesRunNothingAndTouchNoFile) {
  writeBytes("labelist", "previous listing\r\n");
  for (const char* name :
       {"FOO.TXT", "README", "FOO.", "FOO.ZIPX", "FOO.ZI", "ZIP", "FOO.ZIP.TXT", "A.ZIP B"}) {
    EXPECT_EQ(commenter.planComment(name).kind, CommandPlan::Kind::NoArchive) << name;
    EXPECT_EQ(commenter.planListing(name).kind, CommandPlan::Kind::NoArchive) << name;
    const ArchiverStep installed = commenter.installComment(name, recordLines);
    EXPECT_EQ(installed.outcome, Step::NothingToRun) << name;
    EXPECT_TRUE(installed.line.empty()) << name;
    EXPECT_EQ(commenter.listArchive(name).step.outcome, Step::NothingToRun) << name;
  }
  EXPECT_TRUE(runs_.empty());
  EXPECT_EQ(namesInDir(), std::vector<std::string>{"labelist"});
  EXPECT_EQ(readBytesIfFile("labelist"), "previous listing\r\n");
}

TEST_F(CommenterTest, EachArchiverFindsItsScratchFileAndNoneIsLeftBehind) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> seen;
  } const cases[] = {
      // The output file is made by the run, empty, before the command.
      {"FOO.ZIP", {{"comment", formattedComment}, {"tcomment", ""}}},
      {"FOO.ARJ", {{"comment", formattedComment}, {"tcomment", ""}}},
      {"FOO.PAK", {{"comment", formattedComment}, {"VEXtest", "@comment\r\n"}, {"tcomment", ""}}},
      {"FOO.ZOO",
       {{"comment", formattedComment}, {"VEXzoo", commentWithoutFirstLine}, {"tcomment", ""}}},
  };
  for (int result : {0, 3}) {
    runResult = {Outcome::Exited, result};
    for (const Case& c : cases) {
      runs_.clear();
      commenter.installComment(c.name, recordLines);
      ASSERT_EQ(runs_.size(), 1u) << c.name;
      EXPECT_EQ(runs_[0].files, c.seen) << c.name << " run result " << result;
      EXPECT_EQ(namesInDir(), std::vector<std::string>{"comment"})
          << c.name << " run result " << result;
      commenter.removeScratchFiles();
      EXPECT_TRUE(namesInDir().empty()) << c.name;
    }
  }
}

TEST_F(CommenterTest, OnlyScratchFilesItMadeAreRemoved) {
  writeBytes("comment", "not ours\r\n");
  writeBytes("labelist", "not ours either\r\n");
  commenter.installComment("README.TXT", recordLines);
  commenter.removeScratchFiles();
  EXPECT_EQ(namesInDir(), (std::vector<std::string>{"comment", "labelist"}));
}

TEST_F(CommenterTest, ZooCommentKeepsLongLinesWhole) {
  const std::string longLine(250, 'x');
  commenter.installComment("FOO.ZOO", {longLine, " | end"});
  ASSERT_EQ(runs_.size(), 1u);
  EXPECT_EQ(runs_[0].files["VEXzoo"], longLine + "\r\n | end\r\n");
}

TEST_F(CommenterTest, ScratchFileThatCannotBePreparedRunsNothing) {
  // A directory in the way of a scratch file makes its creation fail.
  struct Case {
    const char* name;
    const char* blocker;
  } const cases[] = {{"FOO.PAK", "VEXtest"}, {"FOO.ZOO", "VEXzoo"}};
  for (const Case& c : cases) {
    fs::create_directory(c.blocker);
    const ArchiverStep step = commenter.installComment(c.name, recordLines);
    EXPECT_EQ(step.outcome, Step::Failed) << c.name;
    EXPECT_TRUE(step.line.empty()) << c.name;
    EXPECT_NE(step.reason.find(c.blocker), std::string::npos) << step.reason;
    fs::remove(c.blocker);
  }
  fs::remove("comment");
  fs::create_directory("comment");
  const ArchiverStep step = commenter.installComment("FOO.ZOO", recordLines);
  EXPECT_EQ(step.outcome, Step::Failed);
  EXPECT_NE(step.reason.find("comment"), std::string::npos) << step.reason;
  fs::remove("comment");
  EXPECT_TRUE(runs_.empty());
  EXPECT_TRUE(namesInDir().empty());
}

TEST_F(CommenterTest, BaseNameThatCannotBePassedSafelyIsRefused) {
  for (const char* name : {"-rf.zip", "-X.ARJ", "-.PAK", "-o.zoo", "x.zip.zip", "X.ARJ.arj",
                           "a.Pak.PAK", ".zoo.zoo"}) {
    for (const CommandPlan& plan : {commenter.planComment(name), commenter.planListing(name)}) {
      EXPECT_EQ(plan.kind, CommandPlan::Kind::Refused) << name;
      EXPECT_TRUE(plan.line.empty()) << name;
      EXPECT_FALSE(plan.reason.empty()) << name;
    }
    const ArchiverStep installed = commenter.installComment(name, recordLines);
    EXPECT_EQ(installed.outcome, Step::Failed) << name;
    EXPECT_EQ(installed.reason, commenter.planComment(name).reason);
    EXPECT_EQ(commenter.listArchive(name).step.outcome, Step::Failed) << name;
  }
  EXPECT_TRUE(runs_.empty());
  EXPECT_TRUE(namesInDir().empty());
}

TEST_F(CommenterTest, BaseNameWithShellCharactersGoesInQuoted) {
  const std::string base = "x;touch${IFS}PWNED;";
  const std::optional<std::string> quoted = dos::quoteForCommandLine(base);
  ASSERT_TRUE(quoted);
  ASSERT_NE(*quoted, base);
  commenter.installComment(base + ".zip", recordLines);
  commenter.listArchive(base + ".zip");
  ASSERT_EQ(runs_.size(), 2u);
  EXPECT_EQ(runs_[0].line, "pkzip -z " + *quoted + " <comment >tcomment");
  EXPECT_EQ(runs_[1].line, "pkzip -v " + *quoted + " >labelist");
}

TEST_F(CommenterTest, ZooListingLosesItsFirstLineAndTwoColumnsOfEveryPiece) {
  const std::string longLine = "  " + std::string(197, 'a') + std::string(60, 'b');
  archiver = [&](const std::string&) {
    const std::string listing =
        "Archive FOO.ZOO:\r\n"
        "  FOO.ZOO    12345 01-02-91 A tool box\r\n"
        "                                | second line\r\n"
        "\r\n"     // one character: vanishes
        "x\r\n"    // two characters: vanishes
        "ab\r\n";  // three characters: an empty line stays
    writeBytes("comment", listing + longLine + "\r\n  end");
  };
  EXPECT_EQ(commenter.listArchive("FOO.ZOO").step.outcome, Step::Done);
  EXPECT_EQ(readBytesIfFile("labelist"),
            "FOO.ZOO    12345 01-02-91 A tool box\r\n"
            "                              | second line\r\n"
            "\r\n" +
                std::string(197, 'a') + std::string(58, 'b') + "\r\n" + "end");
}

TEST_F(CommenterTest, ScratchNamesTakenByACallersFilesRunNothingAndKeepThem) {
  struct Case {
    const char* name;
    bool listing;
    const char* taken;
  } const cases[] = {
      {"FOO.ZIP", false, "comment"}, {"FOO.ZIP", false, "tcomment"}, {"FOO.PAK", false, "VEXtest"},
      {"FOO.ZOO", false, "VEXzoo"},  {"FOO.ARJ", true, "labelist"},  {"FOO.ZOO", true, "comment"},
  };
  for (const Case& c : cases) {
    writeBytes(c.taken, "a caller's file");
    const ArchiverStep step = c.listing ? commenter.listArchive(c.name).step
                                        : commenter.installComment(c.name, recordLines);
    EXPECT_EQ(step.outcome, Step::Failed) << c.name << " " << c.taken;
    EXPECT_NE(step.reason.find(c.taken), std::string::npos) << step.reason;
    commenter.removeScratchFiles();
    EXPECT_EQ(namesInDir(), std::vector<std::string>{c.taken}) << c.name << " " << c.taken;
    EXPECT_EQ(readBytesIfFile(c.taken), "a caller's file");
    fs::remove(c.taken);
  }
  EXPECT_TRUE(runs_.empty());
}

TEST(ScratchNames, AreTheFilesEachKindMakesOnTheOutsideWay) {
  using Names = std::vector<std::string>;
  const ArchiveCommenter commenter{CommandRunner()};
  EXPECT_EQ(commenter.scratchNames("FOO.ZIP", true, false), (Names{"comment", "tcomment"}));
  EXPECT_EQ(commenter.scratchNames("foo.arj", true, false), (Names{"comment", "tcomment"}));
  EXPECT_EQ(commenter.scratchNames("FOO.PAK", true, false),
            (Names{"comment", "tcomment", "VEXtest"}));
  EXPECT_EQ(commenter.scratchNames("FOO.ZOO", true, false),
            (Names{"comment", "tcomment", "VEXzoo"}));
  EXPECT_EQ(commenter.scratchNames("FOO.PAK", false, true), (Names{"labelist"}));
  EXPECT_EQ(commenter.scratchNames("FOO.ZOO", false, true), (Names{"labelist", "comment"}));
  EXPECT_EQ(commenter.scratchNames("FOO.TXT", true, true), Names{});
  EXPECT_EQ(commenter.scratchNames("FOO.ZIP", false, false), Names{});
}

TEST_F(CommenterTest, ZooListingThatWasNotMadeLeavesNoLabelist) {
  // Not started, or ended with a status: "comment" is not converted, even
  // where the archiver wrote a listing into it before it failed.
  archiver = [](const std::string&) {
    writeBytes("comment", "raw listing of an earlier archive\r\n  FOO.ZOO 1 2 x\r\n");
  };
  for (const dos::CommandResult failure :
       {dos::CommandResult{Outcome::NotStarted, 0}, dos::CommandResult{Outcome::Exited, 2}}) {
    runResult = failure;
    EXPECT_EQ(commenter.listArchive("FOO.ZOO").step.outcome, Step::Failed);
    EXPECT_FALSE(fs::exists("labelist"));
  }

  runResult = {Outcome::Exited, 0};
  archiver = [](const std::string&) { fs::remove("comment"); };
  const ArchiverStep unconverted = commenter.listArchive("FOO.ZOO").step;
  EXPECT_EQ(unconverted.outcome, Step::Failed);
  EXPECT_TRUE(unconverted.command.succeeded());
  EXPECT_NE(unconverted.reason.find("labelist"), std::string::npos) << unconverted.reason;
  EXPECT_FALSE(fs::exists("labelist"));

  archiver = [](const std::string&) { writeBytes("comment", "head\r\n  FOO.ZOO\r\n"); };
  fs::create_directory("labelist");
  EXPECT_EQ(commenter.listArchive("FOO.ZOO").step.outcome, Step::Failed);
}

}  // namespace
