// The steps of a run through runMain, in a scratch directory, with the
// archivers' command lines recorded instead of run.
#include "driver/dispatch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "driver/captured_output_test.h"
#include "driver/run.h"
#include "util/files.h"
#include "util/journal.h"
#include "util/names.h"
#include "util/process.h"
#include "util/scratch_dir_test.h"
#include "util/text.h"

namespace {

namespace fs = std::filesystem;

using scratch_test::readBytes;
using scratch_test::readBytesIfFile;
using scratch_test::writeBytes;

class RunSteps : public scratch_test::ScratchDirTest {
 protected:
  RunServices services() {
    RunServices services;
    services.archiversSetting = "path";
    services.timeoutSetting = timeoutSetting_;
    services.markSetting = markSetting_;
    services.runner = [this](const dos::CommandCall& call) {
      lines_.push_back(call.line);
      inputSeen_.push_back(call.input.value_or("<none>"));
      timeLimits_.push_back(call.timeLimit);
      return runResult_;
    };
    // The journal is kept apart from the user's own.
    services.openJournal = [this] {
      return dos::Journal::ofCurrentDirectoryIn(state_.root().string());
    };
    services.openFolderJournal = [this](const dos::HeldFolder& folder) {
      return dos::Journal::ofFolderIn(folder, state_.root().string());
    };
    if (stopSignal_)
      services.stopSignal = stopSignal_;
    services.findProgram = [this](const std::string& program) -> std::optional<std::string> {
      if (!archiversOnPath_)
        return std::nullopt;
      return "/bin/" + program;
    };
    return services;
  }

  int run(std::vector<std::string> words) {
    words.insert(words.begin(), "labelist");
    CapturedOutput output;
    const int status = runMain(words, output, services());
    stdout_ = output.out;
    stderr_ = output.err;
    return status;
  }

  static dos::CommandResult ended(dos::CommandResult::Outcome outcome, int status) {
    dos::CommandResult result;
    result.outcome = outcome;
    result.status = status;
    return result;
  }

  scratch_test::ScratchDir state_;
  dos::CommandResult runResult_ = ended(dos::CommandResult::Outcome::Exited, 0);
  std::optional<std::string> timeoutSetting_;
  std::optional<std::string> markSetting_;
  std::function<int()> stopSignal_;
  bool archiversOnPath_ = true;  // what the dry run finds on PATH
  std::vector<std::string> lines_;
  std::vector<std::string> inputSeen_;
  std::vector<dos::TimeLimit> timeLimits_;
  std::string stdout_;
  std::string stderr_;
};

const std::string list =
    "A.ZIP 1 1-2-93 first\r\n"
    "B.TXT 2 1-2-93 second\r\n";
const std::string firstLineA = "A.ZIP               1  1-2-93    first";
const std::string firstLineB = "B.TXT               2  1-2-93    second";

// Under -4 a host whose names ignore case lowers descript.ion's entries;
// every other step takes the name as stored.
std::string asWritten(const std::string& name) {
  std::string written = name;
  if (dos::namesIgnoreCase())
    lowercaseStr(written);
  return written;
}

TEST_F(RunSteps, EachOptionInstallsTheRecordItsOwnWay) {
  writeBytes("list", list);
  writeBytes("A.ZIP", "a");
  writeBytes("B.TXT", "b");
  writeBytes("C.ZIP", "c");  // no record
  EXPECT_EQ(run({"list", "*.*", "-t", "-4", "-c"}), 0) << stderr_;
  // The list lies in the area, but is no file of it.
  EXPECT_EQ(stdout_, "Working on...\nA.ZIP\nB.TXT\nC.ZIP\n");
  EXPECT_EQ(readBytes("dir"), firstLineA + "\r\n" + firstLineB + "\r\n");
  EXPECT_EQ(readBytes("descript.ion"),
            asWritten("A.ZIP") + " first\r\n" + asWritten("B.TXT") + " second\r\n");
  // The command processor gets the line without its redirections; the
  // program feeds the comment to the archiver itself.
  EXPECT_EQ(lines_, std::vector<std::string>{"pkzip -z A"});
  EXPECT_EQ(inputSeen_, std::vector<std::string>{"\r\n" + firstLineA + "\r\n"});
  EXPECT_EQ(timeLimits_, std::vector<dos::TimeLimit>{std::chrono::seconds(600)});
  EXPECT_FALSE(fs::exists("comment"));
}

TEST_F(RunSteps, WithoutCommentsNoScratchFileIsMade) {
  writeBytes("list", list);
  writeBytes("A.ZIP", "a");
  EXPECT_EQ(run({"list", "A.ZIP", "-t", "-4"}), 0) << stderr_;
  EXPECT_EQ(namesInDir(), (std::vector<std::string>{"A.ZIP", "descript.ion", "dir", "list"}));
}

// The -t file is checked before the first file: a run that could not
// append its records touches nothing.
TEST_F(RunSteps, ADestinationThatCannotBeOpenedStopsTheRunBeforeAnyFile) {
  writeBytes("list", list);
  writeBytes("A.ZIP", "a");
  fs::create_directory("dir");
  EXPECT_EQ(run({"list", "A.ZIP", "-t", "-4"}), 1);
  EXPECT_NE(
      stderr_.find("cannot open " + (fs::current_path() / "dir").string() + " to append to it: "),
      std::string::npos)
      << stderr_;
  EXPECT_EQ(stdout_, "");
  EXPECT_FALSE(fs::exists("descript.ion"));
}

TEST_F(RunSteps, RecordsGoIntoTheListItselfOneAfterTheOther) {
  writeBytes("list", list);
  writeBytes("A.ZIP", "a");
  writeBytes("B.TXT", "b");
  EXPECT_EQ(run({"list", "*.*", "-tlist"}), 0) << stderr_;
  EXPECT_EQ(readBytes("list"), list + firstLineA + "\r\n" + firstLineB + "\r\n");
}

TEST_F(RunSteps, ARecordNeverRunsIntoALastLineWithoutLineEnd) {
  struct Case {
    const char* old;
    std::string after;
  } const cases[] = {
      {"kept\r\nlast", "kept\r\nlast\r\n" + firstLineA + "\r\n"},
      {"kept\r\n", "kept\r\n" + firstLineA + "\r\n"},
      {"", firstLineA + "\r\n"},
  };
  writeBytes("list", list);
  writeBytes("A.ZIP", "a");
  for (const Case& c : cases) {
    writeBytes("dir", c.old);
    EXPECT_EQ(run({"list", "A.ZIP", "-t"}), 0) << stderr_;
    EXPECT_EQ(readBytes("dir"), c.after) << c.old;
  }
}

TEST_F(RunSteps, ListingRecordGoesBackToTheList) {
  writeBytes("list", "");
  writeBytes("A.ZIP", "a");
  writeBytes("B.ZIP", "b");
  int listings = 0;
  RunServices services = this->services();
  services.runner = [&](const dos::CommandCall& call) {
    ++listings;
    dos::CommandResult result = ended(dos::CommandResult::Outcome::Exited, 0);
    if (call.line == "pkzip -v A")
      result.output = "Archive:  A.ZIP\r\nA.ZIP           48213  03-15-91  Handy\r\n\r\n";
    return result;
  };
  CapturedOutput output;
  const int status = runMain({"labelist", "list", "*.ZIP", "-g"}, output, services);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(listings, 2);
  // B.ZIP's listing made nothing: A's listing is not searched again for it.
  EXPECT_EQ(readBytes("list"), "A.ZIP           48213  03-15-91  Handy\r\n");
  EXPECT_FALSE(fs::exists("labelist"));
}

TEST_F(RunSteps, AFailedArchiverRunIsLoggedNamedWithHowItEndedAndCounted) {
  using Outcome = dos::CommandResult::Outcome;
  struct Case {
    dos::CommandResult result;
    std::string how;
  };
  const std::string line = "\"pkzip -z A <comment >tcomment\"";
  const Case cases[] = {
      {ended(Outcome::Exited, 3), line + " ended with exit status 3"},
      {ended(Outcome::Exited, 127), line + " ended with exit status 127"},
      {ended(Outcome::Killed, 9), line + " was ended by signal 9"},
      {ended(Outcome::Lost, 0), line + " ran, but how it ended could not be learnt"},
      {ended(Outcome::NotStarted, 0),
       line + " was not run: the command processor (COMSPEC) could not be started"},
      {ended(Outcome::NotFound, 0), line + " was not run: its archiver is not on PATH"},
      {ended(Outcome::TimedOut, 0),
       line + " ran longer than 600 seconds (LABELIST_TIMEOUT) and was stopped"},
      {ended(Outcome::TooMuchOutput, 0),
       line + " wrote more than the program keeps of it and was stopped"},
  };
  writeBytes("list", list);
  writeBytes("A.ZIP", "a");
  writeBytes("B.TXT", "b");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    fs::remove("LABELIST.err");
    runResult_ = c.result;
    EXPECT_EQ(run({"list", "*.*", "-c", "-4"}), 1);
    EXPECT_EQ(stdout_,
              "Working on...\nA.ZIP\nB.TXT\n"
              "There are errors in one or more files\nCheck LABELIST.ERR\n");
    // Where names are case-sensitive the log is named as it is on disk.
    const std::string logLine = dos::namesIgnoreCase()
                                    ? ""
                                    : "labelist: the files are listed in " +
                                          (fs::current_path() / "LABELIST.err").string() + "\n";
    EXPECT_EQ(stderr_,
              "labelist: A.ZIP: " + c.how + "\n" + logLine +
                  "labelist: files taken 2, skipped as marked 0, with a record 2, without 0\n"
                  "labelist: descript.ion entries set 2, refused 0; "
                  "archive comments installed 0, failed 1\n");
    EXPECT_EQ(readBytes("LABELIST.err"),
              "Compression program reports errors in following files\r\nA.ZIP\r\n");
  }
}

TEST_F(RunSteps, ANameThatCannotBePassedIsLoggedWithTheReason) {
  writeBytes("list", "-RF.ZIP 1 1-2-93 first\r\n");
  writeBytes("-RF.ZIP", "a");
  EXPECT_EQ(run({"list", "*.ZIP", "-c"}), 1);
  EXPECT_TRUE(lines_.empty());
  EXPECT_EQ(stderr_.rfind("labelist: -RF.ZIP: not run: the name cannot be passed", 0), 0u)
      << stderr_;
  EXPECT_EQ(readBytes("LABELIST.err"),
            "Compression program reports errors in following files\r\n-RF.ZIP\r\n");
}

TEST_F(RunSteps, ADryRunPrintsThePlanAndRunsNothing) {
  writeBytes("list", list + "-RF.ZIP 1 1-2-93 refused\r\n");
  writeBytes("A.ZIP", "a");
  writeBytes("B.TXT", "b");
  writeBytes("-RF.ZIP", "r");
  const std::vector<std::string> before = namesInDir();
  // The refused name is a failure the dry run can see already: status 1.
  EXPECT_EQ(run({"list", "*.*", "-c", "-4", "-n"}), 1);
  EXPECT_EQ(
      stdout_,
      "Working on...\n"
      "-RF.ZIP\n"
      "    -RF.ZIP             1  1-2-93    refused\n"
      "    descript.ion: " +
          asWritten("-RF.ZIP") +
          " refused\n"
          "    not run: the name cannot be passed to the archiver safely (it would be read as a "
          "switch)\n"
          "A.ZIP\n    " +
          firstLineA +
          "\n"
          "    descript.ion: " +
          asWritten("A.ZIP") +
          " first\n"
          "    run: pkzip -z A <comment >tcomment\n"
          "B.TXT\n    " +
          firstLineB +
          "\n"
          "    descript.ion: " +
          asWritten("B.TXT") + " second\n");
  EXPECT_EQ(stderr_,
            "labelist: dry run: files taken 3, skipped as marked 0, with a record 3, without 0\n"
            "labelist: dry run: descript.ion entries set 3, refused 0; "
            "archive comments installed 1, failed 1\n");
  EXPECT_TRUE(lines_.empty());
  EXPECT_EQ(namesInDir(), before);
}

// The dry run asks whether the archiver it would start is on PATH: one that
// is not is planned as the failure the real run would have.
TEST_F(RunSteps, ADryRunPlansAnArchiverMissingFromPathAsFailed) {
  writeBytes("list", list);
  writeBytes("A.ZIP", "a");
  archiversOnPath_ = false;
  EXPECT_EQ(run({"list", "A.ZIP", "-c", "-n"}), 1);
  EXPECT_EQ(stdout_,
            "Working on...\nA.ZIP\n    " + firstLineA + "\n    not run: pkzip is not on PATH\n");
  EXPECT_EQ(stderr_,
            "labelist: dry run: files taken 1, skipped as marked 0, with a record 1, without 0\n"
            "labelist: dry run: archive comments installed 0, failed 1\n");
  EXPECT_TRUE(lines_.empty());
}

// A stop signal that comes while a file is in hand: its steps before the
// archiver are done and kept, but no archiver is started any more.
TEST_F(RunSteps, NoArchiverStartsOnceAStopSignalCame) {
  writeBytes("list", list);
  writeBytes("A.ZIP", "a");
  int asked = 0;
  // Asked before the file, then before its archiver.
  stopSignal_ = [&asked] { return ++asked > 1 ? 15 : 0; };
  EXPECT_EQ(run({"list", "A.ZIP", "-c", "-4"}), dos::stoppedExitStatus(15));
  EXPECT_TRUE(lines_.empty());
  EXPECT_EQ(readBytes("descript.ion"), asWritten("A.ZIP") + " first\r\n");
  EXPECT_NE(stderr_.find("stopped by signal 15 after 1 of 1 files"), std::string::npos) << stderr_;
}

// -m marks a file only for work that landed: a file whose archiver step was
// left out after a stop signal, or whose -d description could not be read
// for want of lsar and unar, keeps its old stamp; a file done is marked.
TEST_F(RunSteps, AFileWhoseStepsWereLeftOutIsNotMarked) {
  markSetting_ = "10:20:15";
  const std::uint16_t marked = 10 << 11 | 20 << 5 | 15;
  const auto timeWordOf = [](const char* name) {
    const Result<dos::FileStamp> stamp = dos::getFileTime(dos::Exact(name));
    EXPECT_TRUE(stamp) << name;
    return stamp ? stamp->time : 0;
  };
  writeBytes("list", list);
  writeBytes("A.ZIP", "a");
  int asked = 0;
  stopSignal_ = [&asked] { return ++asked > 1 ? 15 : 0; };
  EXPECT_EQ(run({"list", "A.ZIP", "-c", "-4", "-m"}), dos::stoppedExitStatus(15));
  EXPECT_TRUE(lines_.empty());
  EXPECT_NE(timeWordOf("A.ZIP"), marked);
  // With no stop signal, the same run marks it.
  stopSignal_ = [] { return 0; };
  EXPECT_EQ(run({"list", "A.ZIP", "-c", "-4", "-m"}), 0) << stderr_;
  EXPECT_EQ(timeWordOf("A.ZIP"), marked);
}

// LABELIST_TIMEOUT sets how long each archiver may run; a value that is no
// time limit stops a run that would start one, before anything is touched.
TEST_F(RunSteps, LabelistTimeoutLimitsEveryArchiver) {
  writeBytes("list", list);
  writeBytes("A.ZIP", "a");
  for (const char* setting : {"0", "-5", "ten", "1.5", " 5", "2000001", "99999999999"}) {
    timeoutSetting_ = setting;
    EXPECT_EQ(run({"list", "A.ZIP", "-c", "-4"}), 1) << setting;
    EXPECT_EQ(stderr_, std::string("labelist: LABELIST_TIMEOUT=") + setting +
                           " is no time limit (a whole number of seconds from 1 to 2000000; unset, "
                           "600); no file processed\n");
    EXPECT_EQ(stdout_, "");
  }
  EXPECT_TRUE(lines_.empty());
  EXPECT_EQ(namesInDir(), (std::vector<std::string>{"A.ZIP", "list"}));
  // A run that starts no archiver is not stopped by it.
  EXPECT_EQ(run({"list", "A.ZIP", "-4"}), 0) << stderr_;
  for (const char* setting : {"1", "2000000", ""}) {
    timeoutSetting_ = setting;
    EXPECT_EQ(run({"list", "A.ZIP", "-c"}), 0) << stderr_;
  }
  EXPECT_EQ(timeLimits_,
            (std::vector<dos::TimeLimit>{std::chrono::seconds(1), std::chrono::seconds(2000000),
                                         std::chrono::seconds(600)}));
}

// What a run that was killed left in the work directory is removed by the
// next run there, and named, where it is still the very file that was made;
// a file that took such a name since is left alone.
TEST_F(RunSteps, WhatAKilledRunLeftIsRemovedByTheNextRunAndNamed) {
  writeBytes("list", list);
  writeBytes("A.ZIP", "a");
  {
    Result<dos::Journal> killed = dos::Journal::ofCurrentDirectoryIn(state_.root().string());
    ASSERT_TRUE(killed) << killed.reason();
    writeBytes("comment", "left by a killed run");
    writeBytes("A.ZIP.$0", "half an archive");
    writeBytes("labelist", "an upload of that name");
    for (const char* name : {"comment", "A.ZIP.$0", "labelist"})
      killed->recordFile(name, *dos::identityOf(dos::Exact(name)));
    // The upload took the name after the run that made it.
    fs::remove("labelist");
    writeBytes("labelist", "an upload of that name");
  }
  EXPECT_EQ(run({"list", "A.ZIP", "-4"}), 0) << stderr_;
  EXPECT_EQ(stderr_.rfind("labelist: removed what a killed run left in " +
                              fs::current_path().string() + ": comment, A.ZIP.$0\n",
                          0),
            0u)
      << stderr_;
  EXPECT_EQ(namesInDir(), (std::vector<std::string>{"A.ZIP", "descript.ion", "labelist", "list"}));
  // The next run finds nothing to remove; nor does a dry run remove anything.
  EXPECT_EQ(run({"list", "A.ZIP", "-4"}), 0);
  EXPECT_EQ(stderr_.find("removed"), std::string::npos) << stderr_;
  EXPECT_TRUE(scratch_test::namesIn(state_.root()).empty());
}

}  // namespace
