// Processes on a POSIX host in particular: /bin/sh as the command processor.
#include "util/process.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "util/process_state_test.h"
#include "util/scratch_posix_test.h"

namespace fs = std::filesystem;

namespace {

using scratch_test::PosixScratch;
using scratch_test::readBytes;
using scratch_test::writeBytes;

using CommandProcessor = PosixScratch;

// The line run by the command processor, its output gathered.
dos::CommandResult runLine(const std::string& line, std::optional<std::string> input = {},
                           bool errorsApart = false) {
  dos::CommandCall call;
  call.line = line;
  call.input = std::move(input);
  call.errorsApart = errorsApart;
  return dos::runCommand(call);
}

TEST_F(CommandProcessor, RunsTheLineThroughComspecAndReportsHowItEnded) {
  using Outcome = dos::CommandResult::Outcome;
  struct Case {
    const char* line;
    Outcome outcome;
    int status;
    const char* output;
  } const cases[] = {
      {"echo made", Outcome::Exited, 0, "made\n"},
      {"echo made; exit 3", Outcome::Exited, 3, "made\n"},
      {"exit 255", Outcome::Exited, 255, ""},
      {"no-such-archiver-here -z x 2>/dev/null", Outcome::Exited, 127, ""},
      {"kill -TERM $$", Outcome::Killed, SIGTERM, ""},
      {"kill -KILL $$", Outcome::Killed, SIGKILL, ""},
  };
  ::setenv("COMSPEC", "/bin/sh", 1);
  for (const Case& c : cases) {
    const dos::CommandResult result = runLine(c.line);
    EXPECT_EQ(result.outcome, c.outcome) << c.line;
    EXPECT_EQ(result.status, c.status) << c.line;
    EXPECT_EQ(result.output, c.output) << c.line;
    EXPECT_TRUE(result.started()) << c.line;
    EXPECT_EQ(result.succeeded(), c.outcome == Outcome::Exited && c.status == 0) << c.line;
  }
  const std::string longWord(500, 'x');
  EXPECT_EQ(runLine("printf %s " + longWord).output, longWord);
  // Nothing is made in the current directory for the command's streams.
  EXPECT_TRUE(namesInDir().empty());
}

// The program feeds and gathers the streams that a DOS line would have
// redirected to files: the input bytes exactly, the output and the errors
// together in the order written, or apart.
TEST_F(CommandProcessor, TheProgramFeedsTheInputAndGathersTheOutputItself) {
  ::setenv("COMSPEC", "/bin/sh", 1);
  const std::string bytes = std::string("\r\nA.ZIP  1  01-01-91  x\r\n\0\x1a\xff", 28) +
                            std::string(300000, 'y');  // more than a pipe holds
  const dos::CommandResult fed = runLine("cat", bytes);
  EXPECT_TRUE(fed.succeeded());
  EXPECT_EQ(fed.output, bytes);
  EXPECT_EQ(runLine("cat; echo \"end:$?\"").output, "end:0\n");  // no input: empty
  const dos::CommandResult together = runLine("echo one; echo two >&2; echo three");
  EXPECT_EQ(together.output, "one\ntwo\nthree\n");
  EXPECT_EQ(together.errors, "");
  const dos::CommandResult apart = runLine("echo one; echo two >&2; echo three", {}, true);
  EXPECT_EQ(apart.output, "one\nthree\n");
  EXPECT_EQ(apart.errors, "two\n");
  EXPECT_TRUE(namesInDir().empty());
}

TEST_F(CommandProcessor, ACommandWritingMoreThanTheLimitIsStopped) {
  ::setenv("COMSPEC", "/bin/sh", 1);
  for (const bool apart : {false, true}) {
    dos::CommandCall call;
    call.line = apart ? "yes >&2" : "yes";
    call.errorsApart = apart;
    call.outputLimit = 70000;
    const dos::CommandResult result = dos::runCommand(call);
    EXPECT_EQ(result.outcome, dos::CommandResult::Outcome::TooMuchOutput) << call.line;
    EXPECT_EQ((apart ? result.errors : result.output).size(), 70000u) << call.line;
  }
}

// A command that runs past its limit is stopped with its process group:
// what it started in the background goes with it.
TEST_F(CommandProcessor, ACommandPastItsTimeLimitIsStoppedWithWhatItStarted) {
  ::setenv("COMSPEC", "/bin/sh", 1);
  for (const char* line : {"sh -c 'echo $$ >started; exec sleep 30' & wait",
                           "exec >&- 2>&-; sh -c 'echo $$ >started; exec sleep 30'"}) {
    fs::remove("started");
    dos::CommandCall call;
    call.line = line;
    call.timeLimit = std::chrono::milliseconds(300);
    const auto began = std::chrono::steady_clock::now();
    const dos::CommandResult result = dos::runCommand(call);
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(10)) << line;
    EXPECT_EQ(result.outcome, dos::CommandResult::Outcome::TimedOut) << line;
    const pid_t started = std::atoi(readBytes("started").c_str());
    ASSERT_GT(started, 0) << line;
    EXPECT_FALSE(process_test::stillRuns(started)) << line << ": what it started still runs";
  }
}

TEST_F(CommandProcessor, FailsWhenTheProcessorCannotBeStarted) {
  writeBytes("not-a-program", "");
  const std::string comspecs[] = {
      (scratchDir() / "no-such-shell").string(),
      (scratchDir() / "not-a-program").string(),
  };
  for (const std::string& comspec : comspecs) {
    ::setenv("COMSPEC", comspec.c_str(), 1);
    const dos::CommandResult result = runLine("echo x >out");
    EXPECT_EQ(result.outcome, dos::CommandResult::Outcome::NotStarted) << comspec;
    EXPECT_FALSE(result.started());
    EXPECT_FALSE(result.succeeded());
  }
  EXPECT_FALSE(fs::exists("out"));
}

// A program is found in the folders of PATH that lead from the root only,
// as an executable file; the current directory (a relative folder, an empty
// entry) is never searched, so an upload there is never taken for it.
TEST_F(CommandProcessor, FindsAProgramOnlyInTheAbsoluteFoldersOfPath) {
  const char* saved = std::getenv("PATH");
  const std::string savedPath = saved ? saved : "";
  const std::string bin = (scratchDir() / "bin").string();
  fs::create_directory(bin);
  writeBytes("bin/tool", "#!/bin/sh\n");
  fs::permissions(bin + "/tool", fs::perms::owner_all);
  writeBytes("bin/plain", "");
  writeBytes("upload", "#!/bin/sh\n");
  fs::permissions("upload", fs::perms::owner_all);
  struct Case {
    std::string path;
    std::string program;
    std::optional<std::string> found;
  } const cases[] = {
      {"/no/such:" + bin, "tool", bin + "/tool"},
      {bin + "/", "tool", bin + "/tool"},
      {bin, "plain", std::nullopt},  // not executable
      {bin, "missing", std::nullopt},
      {":.:bin", "upload", std::nullopt},
      {":.:bin", "tool", std::nullopt},
      {"", bin + "/tool", bin + "/tool"},  // a path as it is
  };
  for (const Case& c : cases) {
    ::setenv("PATH", c.path.c_str(), 1);
    EXPECT_EQ(dos::findOnPath(c.program), c.found) << c.path << " " << c.program;
  }
  ::setenv("PATH", savedPath.c_str(), 1);
  ::setenv("COMSPEC", "/no/such/shell", 1);
  EXPECT_EQ(dos::findCommandProcessor().reason(),
            "the command processor (COMSPEC) cannot be found");
  ::unsetenv("COMSPEC");
  const Result<std::string> processor = dos::findCommandProcessor();
  ASSERT_TRUE(processor);
  EXPECT_EQ(*processor, "/bin/sh");
}

// Without COMSPEC the lines go to /bin/sh, so that nothing needs setting up
// for the archivers on PATH.
TEST_F(CommandProcessor, WithoutComspecTheLineGoesToBinSh) {
  for (const std::optional<std::string>& comspec :
       {std::optional<std::string>(), std::optional<std::string>("")}) {
    if (comspec)
      ::setenv("COMSPEC", comspec->c_str(), 1);
    else
      ::unsetenv("COMSPEC");
    const dos::CommandResult result = runLine("echo x");
    EXPECT_TRUE(result.succeeded()) << comspec.value_or("unset");
    EXPECT_EQ(result.output, "x\n") << comspec.value_or("unset");
  }
}

TEST_F(CommandProcessor, QuotedWordsReachTheCommandUnchanged) {
  struct Case {
    std::string word;
    bool plain;
  } const cases[] = {
      {"TOOLBOX", true},      {"a.b_c+d,e=f@g%h/i:j", true},
      {"caf\x82", true},      {"two words", false},
      {"it's", false},        {"''", false},
      {"$HOME", false},       {"`id`", false},
      {"a;b|c&d", false},     {"<in>out", false},
      {"back\\slash", false}, {"new\nline", false},
      {"x-y", false},
  };
  ::setenv("COMSPEC", "/bin/sh", 1);
  for (const Case& c : cases) {
    const Result<std::string> quoted = dos::quoteForCommandLine(c.word);
    ASSERT_TRUE(quoted) << c.word;
    EXPECT_EQ(*quoted == c.word, c.plain) << c.word;
    const dos::CommandResult result = runLine("printf %s " + *quoted);
    ASSERT_TRUE(result.succeeded());
    EXPECT_EQ(result.output, c.word) << *quoted;
  }
  EXPECT_EQ(*dos::quoteForCommandLine("it's"), "'it'\\''s'");
  EXPECT_TRUE(namesInDir().empty());
}

TEST_F(CommandProcessor, RefusesOnlyWhatNoQuotingCarries) {
  // What an archiver would misread (a leading '-', a wildcard) is refused by
  // the archive kinds, not by the shell: the shell passes it on unchanged.
  ::setenv("COMSPEC", "/bin/sh", 1);
  for (const std::string& word :
       {std::string("-z"), std::string("-"), std::string(), std::string("*"), std::string("*.zip"),
        std::string("a?c"), std::string("[xy]"), std::string("x[")}) {
    const Result<std::string> quoted = dos::quoteForCommandLine(word);
    ASSERT_TRUE(quoted) << word;
    const dos::CommandResult result = runLine("printf %s " + *quoted);
    ASSERT_TRUE(result.succeeded());
    EXPECT_EQ(result.output, word) << *quoted;
  }
  EXPECT_EQ(dos::quoteForCommandLine(std::string("a\0b", 3)).reason(), dos::unquotable.reason);
}

TEST_F(CommandProcessor, EnvironmentValuesAreReadAsTheyAre) {
  ::setenv("LABELIST_TEST_VALUE", " 10:20:30 ", 1);
  EXPECT_EQ(dos::getEnv("LABELIST_TEST_VALUE"), " 10:20:30 ");
  ::unsetenv("LABELIST_TEST_VALUE");
  EXPECT_EQ(dos::getEnv("LABELIST_TEST_VALUE"), std::nullopt);
}

}  // namespace

// A program of that name in bin/ (which says "bin"), in the current
// directory, a relative folder and an empty one (each of which would say
// where it is, and leave a file "ran-..."): only absolute entries of PATH
// are searched, by the program itself, for the programs it starts and the
// command processor alike; the child gets PATH without the others, so that
// the command processor finds the same program.
class ProgramsOnPath : public PosixScratch {
 protected:
  void SetUp() override {
    PosixScratch::SetUp();
    const char* path = std::getenv("PATH");
    savedPath_ = path != nullptr ? path : "";
    bin_ = (scratchDir() / "bin").string();
    for (const char* folder : {"bin", "rel", "sub"}) {
      fs::create_directory(folder);
      makeScript(std::string(folder) + "/tool", folder);
    }
    makeScript("tool", "cwd");
    makeScript("sh", "cwd-sh");
  }
  void TearDown() override {
    ::setenv("PATH", savedPath_.c_str(), 1);
    PosixScratch::TearDown();
  }
  static void makeScript(const std::string& path, const std::string& says) {
    writeBytes(path, "#!/bin/sh\necho " + says + "\n: > " + fs::current_path().string() + "/ran-" +
                         says + "\n");
    fs::permissions(path, fs::perms::owner_all);
  }
  bool anyRan() const {
    for (const std::string& name : namesInDir())
      if (name.rfind("ran-", 0) == 0 && name != "ran-bin")
        return true;
    return false;
  }

  std::string savedPath_;
  std::string bin_;
};

TEST_F(ProgramsOnPath, OnlyAbsoluteEntriesAreSearchedAndTheChildGetsThoseAlone) {
  struct Case {
    std::string path;
    bool found;          // tool is bin/tool
    std::string passed;  // PATH as the child sees it
    bool shellFound;     // sh is /bin/sh
  } const cases[] = {
      {".:" + bin_ + ":/bin", true, bin_ + ":/bin", true},
      {":" + bin_ + "::/bin:", true, bin_ + ":/bin", true},
      {"rel:./sub:" + bin_ + ":/bin", true, bin_ + ":/bin", true},
      {"/bin:" + bin_ + "/:.", true, "/bin:" + bin_ + "/", true},
      {".:rel:/bin", false, "/bin", true},
      {"", false, "", false},
      {".", false, "", false},
  };
  for (const Case& c : cases) {
    ::setenv("PATH", c.path.c_str(), 1);
    EXPECT_EQ(dos::cleanedPath(), c.passed) << c.path;
    EXPECT_EQ(dos::findProgramOnPath("tool"),
              c.found ? std::optional<std::string>(bin_ + "/tool") : std::nullopt)
        << c.path;
    dos::ProgramCall call;
    call.words = {"tool"};
    call.outputLimit = 1000;
    const dos::ProgramResult program = dos::runProgram(call);
    EXPECT_EQ(program.outcome,
              c.found ? dos::ProgramResult::Outcome::Exited : dos::ProgramResult::Outcome::NotFound)
        << c.path;
    EXPECT_EQ(program.output, c.found ? "bin\n" : "") << c.path;
    // With no entry left, PATH is a file that holds no program: an empty
    // one would stand for the current directory.
    call.words = {"/bin/sh", "-c", "printf %s \"$PATH\""};
    EXPECT_EQ(dos::runProgram(call).output, c.passed.empty() ? "/dev/null" : c.passed) << c.path;
    // The command processor by its bare name, as COMSPEC may give it: found
    // in /bin, never in the current directory; and what it runs finds the
    // same tool.
    ::setenv("COMSPEC", "sh", 1);
    const dos::CommandResult command = runLine("tool 2>/dev/null; printf %s \"$PATH\"");
    EXPECT_EQ(command.outcome, c.shellFound ? dos::CommandResult::Outcome::Exited
                                            : dos::CommandResult::Outcome::NotStarted)
        << c.path;
    if (command.started()) {
      EXPECT_EQ(command.output, (c.found ? "bin\n" : "") + c.passed) << c.path;
    }
    EXPECT_FALSE(anyRan()) << c.path;
  }
}
