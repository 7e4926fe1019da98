// Programs started directly on a Windows host: words quoted so that the C
// runtime splits them back out unchanged, programs found on PATH only, the
// output gathered up to a limit, and a file named by its full path.
#include "util/process.h"

// windows.h comes before every other Windows header.
#include <windows.h>

#include <shellapi.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "util/scratch_dir_test.h"

namespace {

using Outcome = dos::ProgramResult::Outcome;
using scratch_test::writeBytes;

// Checks dos::runProgram on Windows with cmd, a copy of it, and this test program itself. To see
// how words arrive, one test sets an environment variable and starts its own executable with a
// filter that selects ProgramChild; that child splits its command line and writes the words to
// standard output, where the parent compares them with those it passed. The variable has to be set
// before the call and is cleared after it, because the child test skips itself whenever the
// variable is missing.
constexpr const wchar_t* echoVariable = L"LABELIST_TEST_ECHO_WORDS";
// None of the words sent holds the byte 1, so the bar in "a&b|c>d" cannot be taken for the end of
// a word.
constexpr const char* wordEnd = "\x01|";

// The first conversion only measures, the second fills the buffer. As the size is passed
// explicitly, no closing NUL is counted; an empty string gives length 0 and comes back empty.
std::string oem(const std::wstring& wide) {
  const int size = static_cast<int>(wide.size());
  const int length =
      ::WideCharToMultiByte(CP_OEMCP, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<std::size_t>(length), '\0');
  ::WideCharToMultiByte(CP_OEMCP, 0, wide.data(), size, text.data(), length, nullptr, nullptr);
  return text;
}

std::string thisProgram() {
  std::wstring path(MAX_PATH, L'\0');
  // The call returns the length without the closing NUL, so the resize cuts off the unused rest of
  // the buffer.
  path.resize(::GetModuleFileNameW(nullptr, path.data(), MAX_PATH));
  return oem(path);
}

// Not a test of its own: run by the test below as the program started, it
// writes the words that the host's own rules split its command line into.
TEST(ProgramChild, EchoesItsWords) {
  // Without a buffer the call returns the size needed, NUL included: 2 for the value "1", and 0
  // when the variable is not set.
  if (::GetEnvironmentVariableW(echoVariable, nullptr, 0) == 0)
    GTEST_SKIP() << "only run as the program of another test";
  int count = 0;
  wchar_t** words = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  std::string out = "<<";
  // Word 0 is the program and word 1 the gtest filter; the words under test start at 2.
  for (int i = 2; i < count; ++i)
    out += oem(words[i]) + wordEnd;
  ::LocalFree(words);
  std::fwrite(out.data(), 1, out.size(), stdout);
  std::fflush(stdout);
}

TEST(RunProgram, WordsReachTheProgramAsTheHostSplitsThem) {
  // Quotes and backslashes are the hard cases: a backslash at the end of a quoted word, as in
  // "tail space\", would escape the closing quote if it were not doubled. "%PATH%" and "a&b|c>d"
  // would change if cmd stood between.
  const std::vector<std::string> words = {
      "plain",        "two words",     "",       "\"",      "a\\\"b", "tail\\",
      "tail space\\", "\\\\server\\x", "%PATH%", "a&b|c>d", "-x",     "tab\there"};
  dos::ProgramCall call;
  call.words = {thisProgram(), "--gtest_filter=ProgramChild.EchoesItsWords"};
  call.words.insert(call.words.end(), words.begin(), words.end());
  call.outputLimit = 1 << 16;
  ASSERT_TRUE(::SetEnvironmentVariableW(echoVariable, L"1"));
  const dos::ProgramResult result = dos::runProgram(call);
  ::SetEnvironmentVariableW(echoVariable, nullptr);
  ASSERT_EQ(result.outcome, Outcome::Exited);
  std::string expected = "<<";
  for (const std::string& word : words)
    expected += word + wordEnd;
  // gtest in the child prints its own lines before and after the words, so the comparison starts
  // at the "<<" mark and covers just the expected length.
  const std::string::size_type start = result.output.find("<<");
  ASSERT_NE(start, std::string::npos) << result.output;
  EXPECT_EQ(result.output.substr(start, expected.size()), expected);
}

TEST(RunProgram, ExitStatusAndMissingPrograms) {
  struct Case {
    std::vector<std::string> words;
    Outcome outcome;
    int exitStatus;
  } const cases[] = {
      {{"cmd", "/c", "exit 0"}, Outcome::Exited, 0},
      {{"cmd.exe", "/c", "exit 7"}, Outcome::Exited, 7},
      {{"labelist-no-such-program"}, Outcome::NotFound, 0},
      {{"C:\\no\\such\\program.exe"}, Outcome::NotFound, 0},
      {{}, Outcome::Failed, 0},
  };
  for (const Case& c : cases) {
    dos::ProgramCall call;
    call.words = c.words;
    call.outputLimit = 100;
    const dos::ProgramResult result = dos::runProgram(call);
    const std::string label = c.words.empty() ? "(none)" : c.words.back();
    EXPECT_EQ(result.outcome, c.outcome) << label;
    // Compared in every row here, so the status must read 0 also when no program ran.
    EXPECT_EQ(result.exitStatus, c.exitStatus) << label;
  }
}

using ProgramFile = scratch_test::ScratchDirTest;

TEST_F(ProgramFile, ProgramsInTheCurrentDirectoryAreNotFound) {
  // The copy is a working program that would exit with 5, so NotFound shows that the current
  // directory was not searched.
  ASSERT_TRUE(::CopyFileW(L"C:\\windows\\system32\\cmd.exe",
                          (scratchDir() / "labelist-local.exe").wstring().c_str(), FALSE));
  dos::ProgramCall call;
  call.words = {"labelist-local", "/c", "exit 5"};
  call.outputLimit = 100;
  EXPECT_EQ(dos::runProgram(call).outcome, Outcome::NotFound);
}

TEST_F(ProgramFile, TheFileIsNamedByItsFullPathAndTheOutputLimited) {
  // The name has a space and an ampersand, at which cmd would end the command if the path were not
  // quoted.
  const std::string name = "-a b&c.txt";
  writeBytes(file(name), std::string(5000, 'x'));
  dos::ProgramCall call;
  call.words = {"cmd", "/c", "type", "FILE"};
  call.file = name;
  call.fileWord = 3;
  // Exactly the size of the file, which still counts as within the limit; the second run with 1000
  // is stopped and keeps the first 1000 bytes.
  call.outputLimit = 5000;
  dos::ProgramResult result = dos::runProgram(call);
  EXPECT_EQ(result.outcome, Outcome::Exited);
  EXPECT_EQ(result.output, std::string(5000, 'x'));
  call.outputLimit = 1000;
  result = dos::runProgram(call);
  EXPECT_EQ(result.outcome, Outcome::Stopped);
  EXPECT_EQ(result.output, std::string(1000, 'x'));
  // Only an exact name of the current directory, a regular file.
  std::filesystem::create_directory(file("sub"));
  // This file exists, so its refusal below comes from the directory in its name and not from a
  // missing file.
  writeBytes(file("sub\\inside.txt"), "x");
  for (const char* other : {"missing.txt", "sub", "sub\\inside.txt", "..\\x.txt", "C:x.txt"}) {
    call.file = other;
    EXPECT_EQ(dos::runProgram(call).outcome, Outcome::Failed) << other;
  }
}

}  // namespace
