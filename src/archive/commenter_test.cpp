#include "archive/commenter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "util/file_identity.h"
#include "util/files.h"
#include "util/names.h"
#include "util/process.h"
#include "util/scratch_dir_test.h"

namespace {

namespace fs = std::filesystem;

using scratch_test::readBytesIfFile;
using scratch_test::writeBytes;

// A scratch directory made current, with a command runner that records each
// call and the files of the directory as the archiver would have found
// them, and that can play the archiver's part through `archiver`.
class CommenterTest : public scratch_test::ScratchDirTest {
 protected:
  // The file contents are copied at the time of the call because the private folder is emptied
  // after the command; a test that looked later would find nothing there.
  struct Run {
    dos::CommandCall call;
    // The regular files of the folder the command ran in, then.
    std::map<std::string, std::string> files;
  };

  // Plays the command processor. The files are read before the callback runs, so that the recorded
  // run shows what the commenter prepared and not what the callback then makes of it. The preset
  // result is returned whatever the callback did.
  dos::CommandResult runCall(const dos::CommandCall& call) {
    Run run{call, {}};
    // A call without a directory would run in the current one, so its record would show the work
    // directory's files instead of the private copy.
    const fs::path folder = call.directory.empty() ? fs::path(".") : fs::path(call.directory);
    for (const std::string& name : scratch_test::namesIn(folder))
      if (std::optional<std::string> bytes = readBytesIfFile(folder / name))
        run.files[name] = *bytes;
    runs_.push_back(run);
    // Calling an empty std::function throws, and tests that need no change to the copy leave it
    // empty.
    if (archiver)
      archiver(call);
    return runResult;
  }

  // Archives of these names in the work directory, each holding its name.
  static void makeArchives(std::initializer_list<std::string> names) {
    // The content carries the name, so a copy taken from the wrong archive shows up as different
    // bytes.
    for (const std::string& name : names)
      writeBytes(name, "archive " + name);
  }

  static dos::CommandResult ended(dos::CommandResult::Outcome outcome, int status,
                                  const std::string& output = "", const std::string& errors = "") {
    dos::CommandResult result;
    result.outcome = outcome;
    result.status = status;
    result.output = output;
    result.errors = errors;
    return result;
  }

  std::vector<Run> runs_;
  // With status 0 and no callback the copy stays as it was, which still counts as success, so a
  // test that sets neither gets Done.
  dos::CommandResult runResult = ended(dos::CommandResult::Outcome::Exited, 0);
  std::function<void(const dos::CommandCall&)> archiver;
  // Declared last, after the members its runner uses. The runner reads runResult and archiver at
  // each call, so a test can change them between steps and keep the same commenter. The limit of
  // 77 seconds differs from the default of 600, so a call that carries 77 must have got it from
  // this setup.
  ArchiveCommenter commenter{ArchiverSetup{
      ArchiverWay::Path, [this](const dos::CommandCall& call) { return runCall(call); },
      dos::runProgram, std::chrono::seconds(77)}};
};

using Outcome = dos::CommandResult::Outcome;
using Step = ArchiverStep::Outcome;

const std::vector<std::string> recordLines = {
    "FOO.ZIP    12345 01-02-91 A tool box",
    "                              | second line",
};

// The record as ZIP, ARJ and PAK get it: an empty line first, then each line ended by CR LF, the
// last one too. ZOO gets the same text without the empty line.
const std::string formattedComment =
    "\r\n"
    "FOO.ZIP    12345 01-02-91 A tool box\r\n"
    "                              | second line\r\n";
const std::string commentWithoutFirstLine =
    "FOO.ZIP    12345 01-02-91 A tool box\r\n"
    "                              | second line\r\n";

// The fixed lines are shown whole; the command processor gets them without
// their redirections, which the program opens itself.
TEST_F(CommenterTest, CommandLinesAndResultsOfTheFourKinds) {
  // Each row pairs a shown line with the command really passed on. Only the redirections are cut:
  // "arj c Foo -zcomment >tcomment" becomes "arj c Foo -zcomment", as -zcomment is an argument of
  // arj. The extension is matched in any letter case, while the base keeps the case it was given.
  struct Case {
    const char* name;
    const char* installLine;
    const char* installCommand;
    const char* listLine;
    const char* listCommand;
  } const cases[] = {
      {"FOO.ZIP", "pkzip -z FOO <comment >tcomment", "pkzip -z FOO", "pkzip -v FOO >labelist",
       "pkzip -v FOO"},
      {"foo.zip", "pkzip -z foo <comment >tcomment", "pkzip -z foo", "pkzip -v foo >labelist",
       "pkzip -v foo"},
      {"Foo.Arj", "arj c Foo -zcomment >tcomment", "arj c Foo -zcomment", "arj v Foo >labelist",
       "arj v Foo"},
      {"FOO.pak", "pak h FOO <VEXtest >tcomment", "pak h FOO", "pak /v FOO >labelist",
       "pak /v FOO"},
      {"FOO.ZOO", "zoo -comment FOO <VEXzoo >tcomment", "zoo -comment FOO", "zoo -l FOO >comment",
       "zoo -l FOO"},
      // The kind is the extension after the last dot; the base is all before it.
      {"FOO.TAR.ZIP", "pkzip -z FOO.TAR <comment >tcomment", "pkzip -z FOO.TAR",
       "pkzip -v FOO.TAR >labelist", "pkzip -v FOO.TAR"},
      {"v1.0.2.Arj", "arj c v1.0.2 -zcomment >tcomment", "arj c v1.0.2 -zcomment",
       "arj v v1.0.2 >labelist", "arj v v1.0.2"},
  };
  for (const Case& c : cases) {
    runs_.clear();
    makeArchives({c.name});
    const CommandPlan installPlan = commenter.planComment(c.name);
    const CommandPlan listPlan = commenter.planListing(c.name);
    EXPECT_EQ(installPlan.kind, CommandPlan::Kind::Run) << c.name;
    EXPECT_EQ(installPlan.line, c.installLine);
    EXPECT_EQ(installPlan.command, c.installCommand);
    EXPECT_EQ(installPlan.shown, std::string("run: ") + c.installLine);
    EXPECT_EQ(listPlan.kind, CommandPlan::Kind::Run) << c.name;
    EXPECT_EQ(listPlan.line, c.listLine);
    EXPECT_EQ(listPlan.command, c.listCommand);
    EXPECT_TRUE(runs_.empty()) << "planning ran " << c.name;
    const ArchiverStep installed = commenter.installComment(c.name, recordLines);
    EXPECT_EQ(installed.outcome, Step::Done) << c.name;
    // The step reports the shown line with its redirections, while the recorded call below holds
    // the shorter command.
    EXPECT_EQ(installed.line, c.installLine);
    const ArchiverStep listed = commenter.listArchive(c.name).step;
    EXPECT_EQ(listed.outcome, Step::Done) << c.name;
    EXPECT_EQ(listed.line, c.listLine);
    // An assertion that ends the test, since the checks below index both runs.
    ASSERT_EQ(runs_.size(), 2u) << c.name;
    EXPECT_EQ(runs_[0].call.line, c.installCommand);
    EXPECT_EQ(runs_[1].call.line, c.listCommand);
    // Both run in the private folder, never in the work directory.
    EXPECT_FALSE(runs_[0].call.directory.empty());
    EXPECT_EQ(runs_[0].call.directory, runs_[1].call.directory);
    // The archivers run under the run's time limit.
    EXPECT_EQ(runs_[0].call.timeLimit, std::chrono::seconds(77));
    EXPECT_EQ(runs_[1].call.timeLimit, std::chrono::seconds(77));
  }
}

TEST_F(CommenterTest, BaseNamesWithBlanksAndDotsArePassedWhole) {
  for (const std::string base : {"my upload", "tool-1.2", "a b.c d"}) {
    runs_.clear();
    // The comment goes to the .zip name and the listing is read from the .ZIP name, so both
    // spellings have to be there.
    makeArchives({base + ".zip", base + ".ZIP"});
    // The expected word comes from the quoting function itself, so the test checks that the whole
    // base is passed as one word without fixing how it is quoted.
    const Result<std::string> word = dos::quoteForCommandLine(base);
    ASSERT_TRUE(word) << base;
    EXPECT_EQ(commenter.installComment(base + ".zip", recordLines).outcome, Step::Done) << base;
    EXPECT_EQ(commenter.listArchive(base + ".ZIP").step.outcome, Step::Done) << base;
    ASSERT_EQ(runs_.size(), 2u) << base;
    EXPECT_EQ(runs_[0].call.line, "pkzip -z " + *word);
    EXPECT_EQ(runs_[1].call.line, "pkzip -v " + *word);
  }
}

TEST_F(CommenterTest, ACommandThatDidNotEndWithStatusZeroFailsTheStepOfEveryKind) {
  // Several of these carry status 0 without having exited normally, such as NotFound and TimedOut.
  // They must fail all the same, so the status may count only when the outcome is Exited.
  const dos::CommandResult failures[] = {
      ended(Outcome::NotStarted, 0), ended(Outcome::NotFound, 0), ended(Outcome::Exited, 1),
      ended(Outcome::Exited, 3),     ended(Outcome::Exited, 127), ended(Outcome::Killed, 9),
      ended(Outcome::Lost, 0),       ended(Outcome::TimedOut, 0), ended(Outcome::TooMuchOutput, 0),
  };
  makeArchives({"FOO.ARJ", "FOO.PAK", "FOO.ZIP", "FOO.ZOO"});
  // Each failing archiver leaves a changed copy: it is not put in place.
  archiver = [](const dos::CommandCall& call) {
    // Overwrites whatever lies in the private folder, which for ARJ and PAK includes the file
    // "comment" as well as the copy.
    for (const std::string& name : scratch_test::namesIn(call.directory))
      writeBytes(fs::path(call.directory) / name, "half written");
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
      EXPECT_EQ(installed.timeLimit, std::chrono::seconds(77));
      // The reason stays empty when the command itself failed: its outcome and status already tell
      // what happened. It is filled where the step fails for another cause, such as a refused name
      // or a missing copy.
      EXPECT_TRUE(installed.reason.empty()) << installed.reason;
      const ArchiveListing listing = commenter.listArchive(name);
      EXPECT_EQ(listing.step.outcome, Step::Failed) << name << " status " << failure.status;
      EXPECT_EQ(listing.step.line, commenter.planListing(name).line);
      EXPECT_EQ(listing.step.command.outcome, failure.outcome) << name;
      // A listing that failed is not searched.
      EXPECT_FALSE(listing.text) << name;
      EXPECT_EQ(readBytesIfFile(name), std::string("archive ") + name);
    }
  }
  EXPECT_EQ(namesInDir(), (std::vector<std::string>{"FOO.ARJ", "FOO.PAK", "FOO.ZIP", "FOO.ZOO"}));
}

// What the archiver wrote follows its failure line: the comment command's
// output and errors together, the listing's output, then its errors.
TEST_F(CommenterTest, WhatAFailedArchiverWroteIsKept) {
  makeArchives({"FOO.ZIP"});
  runResult = ended(Outcome::Exited, 3, "pkzip: FOO.zip is no ZIP archive\r\n");
  const ArchiverStep installed = commenter.installComment("FOO.ZIP", recordLines);
  EXPECT_EQ(installed.output, std::vector<std::string>{"pkzip: FOO.zip is no ZIP archive"});
  // For a comment the two streams are gathered as one; a listing needs them apart, because its
  // output is searched and a warning mixed into it would be read as listing text.
  EXPECT_FALSE(runs_.back().call.errorsApart);
  runResult = ended(Outcome::Exited, 2, "Searching ZIP: FOO.ZIP\r\n", "pkzip: damaged\n");
  const ArchiveListing listing = commenter.listArchive("FOO.ZIP");
  EXPECT_TRUE(runs_.back().call.errorsApart);
  // On failure both streams are split into lines without their endings, CR LF and LF alike, the
  // output's lines before the errors' lines. The text of a successful listing, checked below,
  // keeps its CR LF.
  EXPECT_EQ(listing.step.output,
            (std::vector<std::string>{"Searching ZIP: FOO.ZIP", "pkzip: damaged"}));
  // A listing that succeeded is the output alone; its errors are no part of
  // it.
  runResult = ended(Outcome::Exited, 0, "FOO.ZIP 1 01-01-91 x\r\n", "FOO.ZIP: a warning\n");
  EXPECT_EQ(commenter.listArchive("FOO.ZIP").text, "FOO.ZIP 1 01-01-91 x\r\n");
}

// Near misses of the known extensions. FOO.ZIP.TXT counts as TXT because the last dot decides,
// "A.ZIP B" has the extension "ZIP B", and ZIP has no dot at all. These give NothingToRun, which
// is not a failure.
TEST_F(CommenterTest, OtherNamesRunNothingAndTouchNoFile) {
  // Put there under the name that the listing lines redirect to, so that a listing wrongly begun
  // in the work directory would show by changing it.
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

// Each archiver gets the record the way its fixed line gives it: on its
// standard input, or in "comment", which only ARJ and PAK open by name,
// written beside the archive's copy under its own name in the private
// folder, which is emptied after the one command.
TEST_F(CommenterTest, EachArchiverIsGivenTheRecordAndNothingIsLeftBehind) {
  using Files = std::map<std::string, std::string>;
  // An input of nullopt means that no standard input is given at all: ARJ opens "comment" by its
  // -zcomment argument. PAK needs both, the line "@comment" on its input and the file that it
  // names. ZIP and ZOO get the record itself as input, so only the copy lies in their folder.
  struct Case {
    const char* name;
    std::optional<std::string> input;
    Files seen;
  } const cases[] = {
      {"FOO.ZIP", formattedComment, {{"FOO.ZIP", "archive FOO.ZIP"}}},
      {"FOO.ARJ", std::nullopt, {{"FOO.ARJ", "archive FOO.ARJ"}, {"comment", formattedComment}}},
      {"FOO.PAK", "@comment\r\n", {{"FOO.PAK", "archive FOO.PAK"}, {"comment", formattedComment}}},
      {"FOO.ZOO", commentWithoutFirstLine, {{"FOO.ZOO", "archive FOO.ZOO"}}},
  };
  const std::vector<std::string> archives = {"FOO.ARJ", "FOO.PAK", "FOO.ZIP", "FOO.ZOO"};
  makeArchives({"FOO.ARJ", "FOO.PAK", "FOO.ZIP", "FOO.ZOO"});
  // Status 3 is tried as well as 0 because the folder has to be emptied after a failure too.
  for (int result : {0, 3}) {
    runResult = ended(Outcome::Exited, result);
    for (const Case& c : cases) {
      runs_.clear();
      commenter.installComment(c.name, recordLines);
      ASSERT_EQ(runs_.size(), 1u) << c.name;
      EXPECT_EQ(runs_[0].call.input, c.input) << c.name;
      EXPECT_EQ(runs_[0].files, c.seen) << c.name << " run result " << result;
      EXPECT_EQ(namesInDir(), archives) << c.name << " run result " << result;
      // The folder is emptied but not removed after a command; removing it is left to
      // removeScratchFiles, tested at the end.
      EXPECT_TRUE(scratch_test::namesIn(runs_[0].call.directory).empty()) << c.name;
    }
  }
  // Listings read nothing but the copy, and leave nothing.
  for (const Case& c : cases) {
    runs_.clear();
    commenter.listArchive(c.name);
    ASSERT_EQ(runs_.size(), 1u);
    EXPECT_EQ(runs_[0].call.input, std::nullopt) << c.name;
    EXPECT_EQ(runs_[0].files, (Files{{c.name, std::string("archive ") + c.name}})) << c.name;
  }
  const std::string folder = runs_[0].call.directory;
  commenter.removeScratchFiles();
  EXPECT_FALSE(fs::exists(folder));
  EXPECT_EQ(namesInDir(), archives);
}

// A line of 250 characters must reach zoo in one piece, with CR LF only at its end. The input also
// starts directly with the record, as ZOO gets no empty first line.
TEST_F(CommenterTest, ZooCommentKeepsLongLinesWhole) {
  makeArchives({"FOO.ZOO"});
  const std::string longLine(250, 'x');
  commenter.installComment("FOO.ZOO", {longLine, " | end"});
  ASSERT_EQ(runs_.size(), 1u);
  EXPECT_EQ(runs_[0].call.input, longLine + "\r\n | end\r\n");
}

// An upload holding one of the names the fixed lines show fails nothing:
// the archivers work in the private folder, where no upload lies, and the
// caller's file or folder of such a name is neither read nor touched.
TEST_F(CommenterTest, AnUploadUnderAScratchNameFailsNothingAndIsLeftAlone) {
  makeArchives({"FOO.ARJ", "FOO.PAK", "FOO.ZIP", "FOO.ZOO"});
  for (const char* taken : {"comment", "tcomment", "VEXtest", "VEXzoo", "labelist"}) {
    // A folder under the name is tried too, since it would block the making of a file where a
    // plain file could just be overwritten.
    for (const bool isDirectory : {false, true}) {
      if (isDirectory)
        fs::create_directory(taken);
      else
        writeBytes(taken, "a caller's file");
      for (const char* name : {"FOO.ZIP", "FOO.ARJ", "FOO.PAK", "FOO.ZOO"}) {
        runs_.clear();
        EXPECT_EQ(commenter.installComment(name, recordLines).outcome, Step::Done)
            << taken << " " << name;
        EXPECT_EQ(commenter.listArchive(name).step.outcome, Step::Done) << taken << " " << name;
        ASSERT_EQ(runs_.size(), 2u);
        for (const Run& run : runs_) {
          EXPECT_NE(run.files.count(name), 0u) << taken << " " << name;
          // Only the comment commands of ARJ and PAK have this file. Where it exists it must hold
          // the record, not the caller's bytes from the work directory.
          if (run.files.count("comment") != 0) {
            EXPECT_EQ(run.files.at("comment"), formattedComment) << taken << " " << name;
          }
        }
      }
      // The next round uses the same commenter again, so it must be able to make a new private
      // directory after this one is removed.
      commenter.removeScratchFiles();
      if (!isDirectory) {
        EXPECT_EQ(readBytesIfFile(taken), "a caller's file");
      }
      EXPECT_TRUE(fs::exists(taken));
      // For a folder this also shows that nothing was put into it, as fs::remove throws on a
      // folder that is not empty.
      fs::remove(taken);
    }
  }
}

// What the archiver left of the copy takes the archive's place when it
// ended well and changed anything; else the archive stays the very file it
// was. A listing never changes the archive.
TEST_F(CommenterTest, TheArchiversCopyTakesTheArchivesPlaceOnlyWhenItSucceeded) {
  // Equal bytes cannot tell an untouched archive from one replaced by an identical copy; the
  // file's identity can.
  const auto identity = [](const std::string& name) { return dos::identityOf(dos::Exact(name)); };
  struct Case {
    const char* what;
    int status;
    std::optional<std::string> copyBecomes;  // none: the copy is removed
    Step outcome;
    std::string archiveBecomes;  // empty: the archive as it was
  } const cases[] = {
      {"a comment stored", 0, "commented", Step::Done, "commented"},
      {"nothing changed", 0, "archive FOO.ARJ", Step::Done, ""},
      {"the archiver failed", 3, "half written", Step::Failed, ""},
      {"the copy is gone", 0, std::nullopt, Step::Failed, ""},
  };
  for (const Case& c : cases) {
    // Written anew each round, since the first row leaves "commented" in it. The identity must be
    // taken after this.
    makeArchives({"FOO.ARJ"});
    const std::optional<dos::FileIdentity> before = identity("FOO.ARJ");
    runResult = ended(Outcome::Exited, c.status);
    // Rewriting the copy with the same bytes, as the second row does, must count as no change, so
    // the commenter has to judge by content and not by whether the copy was written.
    archiver = [&c](const dos::CommandCall& call) {
      const fs::path copy = fs::path(call.directory) / "FOO.ARJ";
      if (c.copyBecomes)
        writeBytes(copy, *c.copyBecomes);
      else
        fs::remove(copy);
    };
    const ArchiverStep step = commenter.installComment("FOO.ARJ", recordLines);
    EXPECT_EQ(step.outcome, c.outcome) << c.what;
    // A reason is expected exactly when the step failed though the archiver ended with 0. Status 3
    // fails with no reason, the missing copy fails with one, and the two Done rows have none.
    EXPECT_EQ(step.outcome == Step::Failed && c.status == 0, !step.reason.empty()) << c.what;
    const std::string archive = c.archiveBecomes.empty() ? "archive FOO.ARJ" : c.archiveBecomes;
    EXPECT_EQ(readBytesIfFile("FOO.ARJ"), archive) << c.what;
    if (c.archiveBecomes.empty()) {
      EXPECT_EQ(identity("FOO.ARJ"), before) << c.what;
    }
    EXPECT_EQ(namesInDir(), std::vector<std::string>{"FOO.ARJ"}) << c.what;
    // The listing runs the same callback and status, so the rows where the archiver fails or
    // removes the copy are left out.
    if (c.status == 0 && c.copyBecomes) {
      runs_.clear();
      EXPECT_EQ(commenter.listArchive("FOO.ARJ").step.outcome, Step::Done);
      EXPECT_EQ(readBytesIfFile("FOO.ARJ"), archive) << c.what;
    }
  }
  // An archive that is gone runs nothing.
  fs::remove("FOO.ARJ");
  runs_.clear();
  EXPECT_EQ(commenter.installComment("FOO.ARJ", recordLines).outcome, Step::Failed);
  EXPECT_EQ(commenter.listArchive("FOO.ARJ").step.outcome, Step::Failed);
  EXPECT_TRUE(runs_.empty());
}

TEST_F(CommenterTest, BaseNameThatCannotBePassedSafelyIsRefused) {
  // A base that starts with a dash would be taken for a switch. In x.zip.zip the base is x.zip,
  // which already ends in the kind's own extension, so the archiver could take it for another
  // file's name. FOO.TAR.ZIP is accepted, as its base ends in something else.
  for (const char* name : {"-rf.zip", "-X.ARJ", "-.PAK", "-o.zoo", "x.zip.zip", "X.ARJ.arj",
                           "a.Pak.PAK", ".zoo.zoo"}) {
    for (const CommandPlan& plan : {commenter.planComment(name), commenter.planListing(name)}) {
      EXPECT_EQ(plan.kind, CommandPlan::Kind::Refused) << name;
      EXPECT_TRUE(plan.line.empty()) << name;
      EXPECT_FALSE(plan.reason.empty()) << name;
    }
    const ArchiverStep installed = commenter.installComment(name, recordLines);
    EXPECT_EQ(installed.outcome, Step::Failed) << name;
    // None of these archives exists, so Failed alone could come from the missing file. The equal
    // reason shows that the name was refused.
    EXPECT_EQ(installed.reason, commenter.planComment(name).reason);
    EXPECT_EQ(commenter.listArchive(name).step.outcome, Step::Failed) << name;
  }
  EXPECT_TRUE(runs_.empty());
  EXPECT_TRUE(namesInDir().empty());
}

TEST_F(CommenterTest, BaseNameWithShellCharactersGoesInQuoted) {
  // Unquoted, a shell would end the command at each semicolon and expand ${IFS} into blanks.
  const std::string base = "x;touch${IFS}PWNED;";
  makeArchives({base + ".zip"});
  const Result<std::string> quoted = dos::quoteForCommandLine(base);
  ASSERT_TRUE(quoted);
  // Makes sure that quoting changes this base; otherwise the comparisons below would also hold for
  // a name passed bare.
  ASSERT_NE(*quoted, base);
  commenter.installComment(base + ".zip", recordLines);
  commenter.listArchive(base + ".zip");
  ASSERT_EQ(runs_.size(), 2u);
  EXPECT_EQ(runs_[0].call.line, "pkzip -z " + *quoted);
  EXPECT_EQ(runs_[1].call.line, "pkzip -v " + *quoted);
  EXPECT_EQ(commenter.planComment(base + ".zip").line,
            "pkzip -z " + *quoted + " <comment >tcomment");
}

// Two characters go from each piece, not from each line. The line end counts as one character, so
// a line with at most one character before it vanishes whole, and "ab" leaves just its line end.
// What remains ends in LF, not CR LF.
TEST_F(CommenterTest, ZooListingLosesItsFirstLineAndTwoColumnsOfEveryPiece) {
  // Longer than one piece, which holds 199 characters: the two blanks and the 197 a's fill the
  // first. The 60 b's start the second and lose two of their own, so 197 a's and 58 b's are left,
  // joined in one line.
  const std::string longLine = "  " + std::string(197, 'a') + std::string(60, 'b');
  const std::string listing =
      "Archive FOO.ZOO:\r\n"
      "  FOO.ZOO    12345 01-02-91 A tool box\r\n"
      "                                | second line\r\n"
      "\r\n"     // one character: vanishes
      "x\r\n"    // two characters: vanishes
      "ab\r\n";  // three characters: an empty line stays
  makeArchives({"FOO.ZOO"});
  // The last line has no line end, to show that the text is kept to its end and no line end is
  // added: "  end" becomes "end".
  runResult = ended(Outcome::Exited, 0, listing + longLine + "\r\n  end");
  const ArchiveListing listed = commenter.listArchive("FOO.ZOO");
  EXPECT_EQ(listed.step.outcome, Step::Done);
  EXPECT_EQ(listed.text,
            "FOO.ZOO    12345 01-02-91 A tool box\n"
            "                              | second line\n"
            "\n" +
                std::string(197, 'a') + std::string(58, 'b') + "\n" + "end");
  EXPECT_EQ(namesInDir(), std::vector<std::string>{"FOO.ZOO"});
}

}  // namespace
