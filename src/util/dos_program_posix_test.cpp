// Programs started directly on a POSIX host: argument vectors that reach the
// program untouched, the output gathered up to a limit, and a file handed on
// as an open descriptor.
#include "util/process.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "util/process_state_test.h"
#include "util/scratch_dir_test.h"

namespace {

namespace fs = std::filesystem;

using Outcome = dos::ProgramResult::Outcome;
using scratch_test::writeBytes;

// Starts small real programs through dos::runProgram and checks the outcome, exit status and
// output it hands back. The RunProgram tests go through run(), which fills in only the words and
// an output limit (65536 bytes by default), so no file and no time limit is set there. The
// ProgramFile tests need those fields and fill a ProgramCall themselves, inside the fixture's
// scratch directory. The programs started write to relative names, and the tests then look for
// these names in that directory to tell what ran.
dos::ProgramResult run(std::vector<std::string> words, std::size_t limit = 1 << 16) {
  dos::ProgramCall call;
  call.words = std::move(words);
  call.outputLimit = limit;
  return dos::runProgram(call);
}

TEST(RunProgram, WordsReachTheProgramAsGivenWithNoShellBetween) {
  // A shell would change many of these: expand "$HOME", run "`id`", take ">out" as a redirection,
  // drop the empty word. The bytes \x82\xe9\xff are not valid UTF-8, so they also show that
  // nothing converts the text.
  const std::vector<std::string> words = {"plain",       "two words",    "$HOME", "*",  "a;b|c&d",
                                          "`id`",        "'\"\\",        "-x",    "--", "",
                                          "line\nbreak", "\x82\xe9\xff", ">out"};
  // printf repeats its format until the arguments run out, so each word comes back in its own
  // brackets: "two words" as "[two words]", the empty word as "[]". A split or lost word changes
  // the brackets.
  std::vector<std::string> call = {"printf", "[%s]"};
  call.insert(call.end(), words.begin(), words.end());
  const dos::ProgramResult result = run(call);
  std::string expected;
  for (const std::string& word : words)
    expected += "[" + word + "]";
  EXPECT_EQ(result.outcome, Outcome::Exited);
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.output, expected);
}

TEST(RunProgram, ExitStatusMissingProgramsAndKilledPrograms) {
  struct Case {
    std::vector<std::string> words;
    Outcome outcome;
    int exitStatus;
  } const cases[] = {
      {{"true"}, Outcome::Exited, 0},
      {{"false"}, Outcome::Exited, 1},
      {{"sh", "-c", "exit 7"}, Outcome::Exited, 7},
      {{"labelist-no-such-program"}, Outcome::NotFound, 0},
      {{"./labelist-no-such-program"}, Outcome::NotFound, 0},
      {{"sh", "-c", "kill -9 $$"}, Outcome::Failed, 0},
      {{}, Outcome::Failed, 0},
      {{""}, Outcome::Failed, 0},
  };
  // NotFound is kept for a program that was named but does not exist; no words at all, or an empty
  // program name, give Failed, as does death by a signal.
  for (const Case& c : cases) {
    const dos::ProgramResult result = run(c.words);
    // back() must not be called on an empty vector, and one case has no words.
    const std::string label = c.words.empty() ? "(none)" : c.words.back();
    EXPECT_EQ(result.outcome, c.outcome) << label;
    // The 0 in the rows that do not exit only fills the field and is not compared.
    if (c.outcome == Outcome::Exited) {
      EXPECT_EQ(result.exitStatus, c.exitStatus) << label;
    }
    EXPECT_EQ(result.output, "") << label;
  }
}

TEST(RunProgram, StandardInputIsEmptyAndStandardErrorIsDropped) {
  // With empty input cat ends at once with status 0, hence "input:0"; "to-stderr" would show up in
  // the output if the error stream were gathered too.
  const dos::ProgramResult result = run({"sh", "-c", "echo to-stderr >&2; cat; echo \"input:$?\""});
  EXPECT_EQ(result.outcome, Outcome::Exited);
  EXPECT_EQ(result.output, "input:0\n");
}

TEST(RunProgram, OutputIsKeptUpToTheLimitAndAProgramWritingMoreIsStopped) {
  struct Case {
    const char* command;
    std::size_t limit;
    Outcome outcome;
    std::size_t kept;
  } const cases[] = {
      {"head -c 100 /dev/zero", 100, Outcome::Exited, 100},
      {"head -c 101 /dev/zero", 100, Outcome::Stopped, 100},
      {"head -c 300000 /dev/zero", 65536, Outcome::Stopped, 65536},
      {"yes", 70000, Outcome::Stopped, 70000},  // never ends by itself
      {"echo x", 0, Outcome::Stopped, 0},
      {"true", 0, Outcome::Exited, 0},
  };
  // The limit itself is still allowed: 100 bytes under a limit of 100 end as Exited, the 101st
  // makes it Stopped with 100 kept. Under a limit of 0 a silent program still exits normally.
  for (const Case& c : cases) {
    const dos::ProgramResult result = run({"sh", "-c", c.command}, c.limit);
    EXPECT_EQ(result.outcome, c.outcome) << c.command;
    EXPECT_EQ(result.output.size(), c.kept) << c.command;
  }
  // yes writes "y\n" over and over, two bytes a line, so six bytes are the first three lines.
  EXPECT_EQ(run({"yes"}, 6).output, "y\ny\ny\n");
}

using ProgramFile = scratch_test::ScratchDirTest;

// A program past its time limit is stopped with its process group, what it
// started in the background with it.
TEST_F(ProgramFile, AProgramPastItsTimeLimitIsStoppedWithWhatItStarted) {
  dos::ProgramCall call;
  // The single quotes leave $$ to the inner sh, which writes its own process id; exec then puts
  // sleep in its place under the same id. The outer sh stays in wait, so the time limit finds both
  // alive.
  call.words = {"sh", "-c", "sh -c 'echo $$ >started; exec sleep 30' & echo begun; wait"};
  call.outputLimit = 100;
  call.timeLimit = std::chrono::milliseconds(300);
  const auto began = std::chrono::steady_clock::now();
  const dos::ProgramResult result = dos::runProgram(call);
  // Ten seconds is well under the 30 of the sleep, so a call that waited for the background
  // process to end would fail here.
  EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(10));
  EXPECT_EQ(result.outcome, Outcome::TimedOut);
  EXPECT_EQ(result.output, "begun\n");
  // atoi gives 0 for text without a number, so the next line ends the test if no process id was
  // written.
  const pid_t started = std::atoi(scratch_test::readBytes(file("started")).c_str());
  ASSERT_GT(started, 0);
  EXPECT_FALSE(process_test::stillRuns(started)) << "what the program started still runs";
  // Within its limit it runs as ever.
  call.words = {"sh", "-c", "sleep 0.1; echo done"};
  call.timeLimit = std::chrono::seconds(20);
  EXPECT_EQ(dos::runProgram(call).output, "done\n");
}

TEST_F(ProgramFile, TheFileIsHandedOnOpenSoItsNameNeverReachesTheProgram) {
  const std::string name = "-rf \xe9*; 'x'.zip";
  writeBytes(file(name), "archive bytes\r\n");
  dos::ProgramCall call;
  // The second "sh" becomes $0 of the script and "FILE" its $1, which is word 4 counted from 0.
  // The script prints the word it was given, a bar, then the contents.
  call.words = {"sh", "-c", "printf '%s|' \"$1\"; cat -- \"$1\"", "sh", "FILE"};
  call.file = name;
  call.fileWord = 4;
  call.outputLimit = 1000;
  const dos::ProgramResult result = dos::runProgram(call);
  ASSERT_EQ(result.outcome, Outcome::Exited);
  EXPECT_EQ(result.exitStatus, 0);
  // The text before the bar is whatever replaced "FILE"; its form is left open, except that the
  // file's name must not occur in it.
  const std::string::size_type bar = result.output.find('|');
  ASSERT_NE(bar, std::string::npos) << result.output;
  EXPECT_EQ(result.output.substr(bar), "|archive bytes\r\n");
  EXPECT_EQ(result.output.find(name), std::string::npos) << result.output;
  EXPECT_EQ(namesInDir(), std::vector<std::string>{name});
}

// The file is a name of the file area as found: taken exactly, a '\' being
// part of the name, never another file under other letter case.
TEST_F(ProgramFile, TheFileIsTakenByItsExactName) {
  writeBytes(file("Upload.Zip"), "bytes");
  // One file whose name holds a backslash; no directory "sub" exists, so turning the backslash
  // into a slash would leave nothing to open.
  writeBytes(file("sub\\inner.zip"), "inner");
  struct Case {
    const char* file;
    const char* output;
  } const cases[] = {{"Upload.Zip", "bytes"}, {"sub\\inner.zip", "inner"}};
  for (const Case& c : cases) {
    dos::ProgramCall call;
    call.words = {"cat", "FILE"};
    call.file = c.file;
    call.fileWord = 1;
    call.outputLimit = 100;
    EXPECT_EQ(dos::runProgram(call).output, c.output) << c.file;
  }
}

TEST_F(ProgramFile, AFileThatCannotBeOpenedStartsNothing) {
  writeBytes(file("started"), "");
  struct Case {
    const char* file;
    std::size_t fileWord;
  } const cases[] = {
      {"missing.zip", 1}, {".", 1},  // a directory is no file to read
      {"started", 5},                // no such word
      {"STARTED", 1},                // another name than the file's
      {"link", 1},                   // a link planted in the area
      {"fifo", 1},                   // never waited on
  };
  // The target is relative to the link's own directory, so the link leads to a readable file and
  // is refused for being a link, not for being broken.
  fs::create_symlink("started", file("link"));
  // Opening a FIFO for reading normally blocks until a writer comes, and none does here: a plain
  // open would hang the test.
  ASSERT_EQ(std::system(("mkfifo " + file("fifo").string()).c_str()), 0);
  for (const Case& c : cases) {
    dos::ProgramCall call;
    call.words = {"sh", "-c", "echo ran > ran", "sh", "FILE"};
    call.file = c.file;
    // The call has words 0 to 4, so 5 is the first index past the end.
    call.fileWord = c.fileWord;
    call.outputLimit = 100;
    EXPECT_EQ(dos::runProgram(call).outcome, Outcome::Failed) << c.file;
  }
  // Any program that had started would have left a file "ran" in this list.
  EXPECT_EQ(namesInDir(), (std::vector<std::string>{"fifo", "link", "started"}));
}

}  // namespace
