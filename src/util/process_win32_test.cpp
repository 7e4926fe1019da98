// Processes on a Windows host in particular: cmd.exe as the command
// processor.
#include "util/process.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include "util/scratch_win32_test.h"

namespace fs = std::filesystem;

namespace {

using namespace scratch_test;

// ---------------------------------------------------------------------------
// The command processor

using CommandProcessor = WindowsScratch;

std::string systemCmd() {
  wchar_t dir[MAX_PATH];
  const UINT length = ::GetSystemDirectoryW(dir, MAX_PATH);
  std::string path(dir, dir + length);
  return path + "\\cmd.exe";
}

dos::CommandResult runLine(const std::string& line, std::optional<std::string> input = {}) {
  dos::CommandCall call;
  call.line = line;
  call.input = std::move(input);
  return dos::runCommand(call);
}

TEST_F(CommandProcessor, RunsTheLineInTheCurrentDirectoryAndReportsItsExitStatus) {
  using Outcome = dos::CommandResult::Outcome;
  ASSERT_TRUE(::SetEnvironmentVariableW(L"COMSPEC", wide(systemCmd()).c_str()));
  fs::create_directory("WORK");
  ASSERT_TRUE(dos::changeDir("WORK"));
  const dos::CommandResult made = runLine("cmd /c echo made>OUT.TXT& cd");
  EXPECT_TRUE(made.succeeded());
  EXPECT_EQ(readBytes((scratchDir() / "WORK" / "OUT.TXT").string()), "made\r\n");
  EXPECT_NE(made.output.find("WORK"), std::string::npos) << made.output;
  struct Case {
    const char* line;
    int status;
  } const cases[] = {
      {"cmd /c exit 0", 0},
      {"cmd /c exit 3", 3},
  };
  for (const Case& c : cases) {
    const dos::CommandResult result = runLine(c.line);
    EXPECT_EQ(result.outcome, Outcome::Exited) << c.line;
    EXPECT_EQ(result.status, c.status) << c.line;
    EXPECT_EQ(result.succeeded(), c.status == 0) << c.line;
  }
  const dos::CommandResult missing = runLine("no-such-archiver-here -z x");
  EXPECT_EQ(missing.outcome, Outcome::NotFound);
  EXPECT_FALSE(missing.started());
}

// The program's standard input is fed from memory and its output gathered,
// no file of the current directory made for them.
TEST_F(CommandProcessor, TheProgramFeedsTheInputAndGathersTheOutputItself) {
  ASSERT_TRUE(::SetEnvironmentVariableW(L"COMSPEC", wide(systemCmd()).c_str()));
  const std::string comment = "\r\nA.ZIP  1  01-01-91  the record\r\n";
  const dos::CommandResult fed = runLine("cmd /c more", comment);
  EXPECT_TRUE(fed.succeeded());
  EXPECT_NE(fed.output.find("A.ZIP  1  01-01-91  the record"), std::string::npos) << fed.output;
  EXPECT_TRUE(namesInDir().empty());
}

// An upload named like the archiver in the current directory (the file
// area) is never run: the program finds the archiver on PATH itself, and
// without one there nothing runs.
TEST_F(CommandProcessor, AProgramOfTheCurrentDirectoryIsNeverRun) {
  ASSERT_TRUE(::SetEnvironmentVariableW(L"COMSPEC", wide(systemCmd()).c_str()));
  fs::create_directory("AREA");
  fs::create_directory("BIN");
  writeBytes("AREA\\PKZIP.BAT", "@echo ran the upload\r\n");
  writeBytes("AREA\\PKZIP.COM", "MZ");
  writeBytes("BIN\\pkzip.bat", "@echo ran the archiver %1 %2\r\n");
  const std::wstring path = L"PATH";
  wchar_t saved[32767];
  const DWORD length = ::GetEnvironmentVariableW(path.c_str(), saved, 32767);
  ASSERT_TRUE(dos::changeDir("AREA"));
  const std::wstring bin = wide((scratchDir() / "BIN").string());
  ASSERT_TRUE(
      ::SetEnvironmentVariableW(path.c_str(), (bin + L";" + std::wstring(saved, length)).c_str()));
  const dos::CommandResult found = runLine("pkzip -z TOOLBOX");
  EXPECT_TRUE(found.succeeded());
  EXPECT_EQ(found.output, "ran the archiver -z TOOLBOX\r\n");
  // "." on PATH leads from the current directory: it is passed over.
  ASSERT_TRUE(
      ::SetEnvironmentVariableW(path.c_str(), (L".;" + std::wstring(saved, length)).c_str()));
  const dos::CommandResult notFound = runLine("pkzip -z TOOLBOX");
  EXPECT_EQ(notFound.outcome, dos::CommandResult::Outcome::NotFound);
  EXPECT_EQ(notFound.output, "");
  // The processor gets PATH without its relative entries, so that it finds
  // the program the run found.
  writeBytes(scratchDir() / "BIN" / "showpath.bat", "@echo %PATH%\r\n");
  ASSERT_TRUE(::SetEnvironmentVariableW(
      path.c_str(), (L".;rel;J:;" + bin + L";" + std::wstring(saved, length)).c_str()));
  const std::string cleaned = dos::cleanedPath();
  EXPECT_EQ(cleaned.rfind((scratchDir() / "BIN").string() + ";", 0), 0u) << cleaned;
  const dos::CommandResult shown = runLine("showpath");
  EXPECT_TRUE(shown.succeeded());
  EXPECT_EQ(shown.output, cleaned + "\r\n");
  ::SetEnvironmentVariableW(path.c_str(), std::wstring(saved, length).c_str());
}

TEST_F(CommandProcessor, ACommandPastItsTimeLimitIsStoppedWithWhatItStarted) {
  ASSERT_TRUE(::SetEnvironmentVariableW(L"COMSPEC", wide(systemCmd()).c_str()));
  dos::CommandCall call;
  call.line = "cmd /c ping -n 60 127.0.0.1";
  call.timeLimit = std::chrono::milliseconds(500);
  const auto began = std::chrono::steady_clock::now();
  const dos::CommandResult result = dos::runCommand(call);
  EXPECT_EQ(result.outcome, dos::CommandResult::Outcome::TimedOut);
  EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(20));
}

TEST_F(CommandProcessor, FailsWhenTheProcessorCannotBeStarted) {
  const wchar_t* const comspecs[] = {nullptr, L"", L"C:\\no\\such\\command.com"};
  for (const wchar_t* comspec : comspecs) {
    ::SetEnvironmentVariableW(L"COMSPEC", comspec);
    const dos::CommandResult result = runLine("cmd /c echo x");
    EXPECT_EQ(result.outcome, dos::CommandResult::Outcome::NotStarted);
    EXPECT_FALSE(result.started());
  }
}

TEST_F(CommandProcessor, QuotedWordsReachTheProgramUnchanged) {
  ASSERT_TRUE(::SetEnvironmentVariableW(L"COMSPEC", wide(systemCmd()).c_str()));
  for (const std::string name :
       {"PLAIN.ZIP", "A B.ZIP", "X&Y.ZIP", "P(1).ZIP", "C^D.ZIP", "E;F,G=H.ZIP", "I'J.ZIP"}) {
    writeBytes("SOURCE", name);
    const Result<std::string> quoted = dos::quoteForCommandLine(name);
    ASSERT_TRUE(quoted) << name;
    EXPECT_TRUE(runLine("cmd /c copy SOURCE " + *quoted).succeeded()) << name;
    EXPECT_EQ(readBytes(name), name) << name;
    EXPECT_TRUE(dos::removeIfSame(dos::Exact(name), dos::identityOf(dos::Exact(name)).value()))
        << name;
  }
}

TEST_F(CommandProcessor, QuotesOnlyWhereCmdWouldInterpret) {
  struct Case {
    const char* word;
    const char* quoted;
  } const cases[] = {
      {"TOOLBOX", "TOOLBOX"}, {"tool_box.v2", "tool_box.v2"},
      {"A-B", "A-B"},         {"A B", "\"A B\""},
      {"X&Y", "\"X&Y\""},     {"A>B", "\"A>B\""},
      {"A|B", "\"A|B\""},     {"A^B", "\"A^B\""},
      {"P(1)", "\"P(1)\""},   {"E;F", "\"E;F\""},
      {"A=B", "\"A=B\""},     {"DIR\\", "\"DIR\\\\\""},
      {"caf\x82", "caf\x82"},
  };
  for (const Case& c : cases) {
    const Result<std::string> quoted = dos::quoteForCommandLine(c.word);
    ASSERT_TRUE(quoted) << c.word;
    EXPECT_EQ(*quoted, c.quoted) << c.word;
  }
}

TEST_F(CommandProcessor, RefusesWordsThatCannotBePassedSafely) {
  for (const std::string word : {"100%", "%PATH%", "WOW!", "A\"B", "A\tB", "A\nB", "A\x7f"})
    EXPECT_EQ(dos::quoteForCommandLine(word).reason(), dos::unquotable.reason) << word;
  // What an archiver would misread (a leading switch character, a wildcard)
  // is refused by the archive kinds; cmd.exe passes it on.
  for (const std::string word : {"-z", "@LIST", "/X", "[XY]", "A[B", "*", "A?B"})
    EXPECT_TRUE(dos::quoteForCommandLine(word).ok()) << word;
}

}  // namespace
