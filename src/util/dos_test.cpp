// The DOS services as the program sees them, on whatever host runs the tests.
#include "util/files.h"
#include "util/names.h"
#include "util/text_stream.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <optional>

#include "util/append_target.h"
#include "util/file_times_test.h"
#include "util/held_folder.h"
#include "util/replace.h"
#include "util/scratch_dir_test.h"

namespace fs = std::filesystem;

namespace {

using scratch_test::readBytes;
using scratch_test::ScratchDirTest;
using scratch_test::writeBytes;

// Leaves an empty file of that name, made through openText. The ASSERT macros return only from
// this helper, so after a failure the calling test still runs on and must not rely on the file.
void makeFile(const std::string& name) {
  dos::TextFile out = dos::openText(name, dos::OpenMode::Write);
  ASSERT_NE(out, nullptr) << name;
  ASSERT_TRUE(dos::closeText(out)) << name;
}

// Reads pieces until readLine returns false. A limit of 200 yields pieces of at most 199 bytes, LF
// included, so one long line can fill several entries of the result.
std::vector<std::string> readAllLines(dos::TextStream& stream, int limit) {
  std::vector<std::string> lines;
  std::string line;
  while (dos::readLine(stream, line, limit))
    lines.push_back(line);
  // The call that finds the end must also empty its line. A caller that looks at the line after
  // the loop would otherwise take the last piece twice.
  EXPECT_EQ(line, "");
  return lines;
}

using TextStreams = ScratchDirTest;

// A CR is dropped wherever it stands, not only before LF: "tw\ro\r\r\n" comes out as "two\n".
// Ctrl-Z ends the text, so "last" is delivered without an LF.
TEST_F(TextStreams, ReadingDropsCrAndStopsAtCtrlZ) {
  // The literal is split after \x1a because a hex escape takes every hex digit that follows:
  // joined, the "af" of "after" would become part of the escape.
  writeBytes("list",
             "one\r\ntw\ro\r\r\nlast\x1a"
             "after\r\n");
  dos::TextFile in = dos::openText("list", dos::OpenMode::Read);
  ASSERT_NE(in, nullptr);
  EXPECT_EQ(readAllLines(*in, 200), (std::vector<std::string>{"one\n", "two\n", "last"}));
  // The end at Ctrl-Z lasts: a further read gives -1 and not the 'a' that follows it in the file.
  EXPECT_EQ(dos::readChar(*in), -1);
  EXPECT_TRUE(dos::closeText(in));
  // closeText takes the handle by reference and leaves it null, so a closed stream cannot be used
  // again through it.
  EXPECT_EQ(in, nullptr);
}

// The limit counts one byte more than a piece can hold, as a C buffer with its closing NUL does.
// With 200, the 450 bytes come as 199 + 199 + 52, the last with its LF. A line of exactly 199
// bytes fills its piece, so its LF follows alone as "\n"; the second "\n" expected is the blank
// line of the file.
TEST_F(TextStreams, LineLimitCutsLongLinesIntoPieces) {
  const std::string longLine(450, 'x');
  const std::string exact(199, 'y');
  writeBytes("list", longLine + "\r\n" + exact + "\r\n\r\nz");
  dos::TextFile in = dos::openText("list", dos::OpenMode::Read);
  ASSERT_NE(in, nullptr);
  EXPECT_EQ(readAllLines(*in, 200),
            (std::vector<std::string>{std::string(199, 'x'), std::string(199, 'x'),
                                      std::string(52, 'x') + "\n", exact, "\n", "\n", "z"}));
  EXPECT_TRUE(dos::closeText(in));
}

TEST_F(TextStreams, NulBytesAreDeliveredAsBytes) {
  // The length is given because a string built from a bare literal would end at the NUL. Of the 5
  // bytes, the 4 without the CR are expected back.
  writeBytes("list", std::string("a\0b\r\n", 5));
  dos::TextFile in = dos::openText("list", dos::OpenMode::Read);
  ASSERT_NE(in, nullptr);
  std::string line;
  ASSERT_TRUE(dos::readLine(*in, line, 200));
  EXPECT_EQ(line, std::string("a\0b\n", 4));
  EXPECT_TRUE(dos::closeText(in));
}

TEST_F(TextStreams, PositionsCountCookedBytesAndGivenBackBytesAreReadAgain) {
  writeBytes("list", "first\r\nsecond\r\n third\r\n");
  dos::TextFile in = dos::openText("list", dos::OpenMode::Read);
  ASSERT_NE(in, nullptr);
  std::string line;
  ASSERT_TRUE(dos::readLine(*in, line, 200));
  const dos::StreamPos second = dos::getPos(*in);
  // "first\r\n" takes 7 bytes in the file but 6 once its CR is dropped, and the position counts
  // the latter.
  EXPECT_EQ(second, 6);

  const int c = dos::readChar(*in);
  EXPECT_EQ(c, 's');
  // Giving a byte back must also move the position back by one, so that a position taken now still
  // marks the start of "second".
  dos::unreadChar(*in, c);
  EXPECT_EQ(dos::getPos(*in), second);
  ASSERT_TRUE(dos::readLine(*in, line, 200));
  EXPECT_EQ(line, "second\n");

  // A byte other than the one read is given back as well, as ungetc does.
  dos::unreadChar(*in, '#');
  ASSERT_TRUE(dos::readLine(*in, line, 200));
  EXPECT_EQ(line, "# third\n");
  EXPECT_FALSE(dos::readLine(*in, line, 200));

  // The read before this one met the end of the file. Setting a position has to undo that end as
  // well, and the position taken earlier must still be good after bytes were given back.
  dos::setPos(*in, second);
  ASSERT_TRUE(dos::readLine(*in, line, 200));
  EXPECT_EQ(line, "second\n");
  EXPECT_TRUE(dos::closeText(in));
}

// Each LF becomes CR LF on the way out, whether it comes from the text or is the one writeLine
// adds. So "one", then "\ntwo\nthree", gives an empty line between "one" and "two", and no line
// end after "three".
TEST_F(TextStreams, WritingTurnsLfIntoCrLfAndAppendingKeepsTheFile) {
  // These 25 bytes are longer than the 17 written next, so a file that was not cut to nothing on
  // opening would show its old tail.
  writeBytes("out", "old contents that must go");
  dos::TextFile out = dos::openText("out", dos::OpenMode::Write);
  ASSERT_NE(out, nullptr);
  EXPECT_TRUE(dos::writeLine(*out, "one"));
  EXPECT_TRUE(dos::writeText(*out, "\ntwo\nthree"));
  EXPECT_TRUE(dos::closeText(out));
  EXPECT_EQ(readBytes("out"), "one\r\n\r\ntwo\r\nthree");

  // Appending starts right after "three", which had no line end. The empty line written here
  // therefore only ends that line.
  out = dos::openText("out", dos::OpenMode::Append);
  ASSERT_NE(out, nullptr);
  EXPECT_TRUE(dos::writeLine(*out, ""));
  EXPECT_TRUE(dos::closeText(out));
  EXPECT_EQ(readBytes("out"), "one\r\n\r\ntwo\r\nthree\r\n");

  // Append mode makes the file when there is none.
  out = dos::openText("new", dos::OpenMode::Append);
  ASSERT_NE(out, nullptr);
  EXPECT_TRUE(dos::writeLine(*out, "made"));
  EXPECT_TRUE(dos::closeText(out));
  EXPECT_EQ(readBytes("new"), "made\r\n");
}

TEST_F(TextStreams, WrittenTextReadsBackAsItWasGiven) {
  // The length 8 counts the escapes as one byte each. The text holds no CR and no Ctrl-Z, since
  // reading would drop the one and stop at the other. The 300 letters pass the limit of 200 and
  // come back as 199 and then 101 with the LF; joining the pieces must restore the line.
  const std::string text = std::string("a\tb\nc\x82\xff\n", 8) + std::string(300, 'q') + "\n";
  dos::TextFile out = dos::openText("round", dos::OpenMode::Write);
  ASSERT_NE(out, nullptr);
  EXPECT_TRUE(dos::writeText(*out, text));
  ASSERT_TRUE(dos::closeText(out));
  dos::TextFile in = dos::openText("round", dos::OpenMode::Read);
  ASSERT_NE(in, nullptr);
  std::string back;
  for (const std::string& piece : readAllLines(*in, 200))
    back += piece;
  EXPECT_EQ(back, text);
  EXPECT_TRUE(dos::closeText(in));
}

// A file read whole at once gives the same text as a stream, also across
// the blocks it is read in.
TEST_F(TextStreams, TextReadWholeDropsCrAndStopsAtCtrlZ) {
  std::string big;
  std::string cooked;
  // Builds just over 3 MiB in step with the text expected from it. The 0 to 6 extra letters vary
  // the line length, so the CR LF pairs do not keep one fixed distance from each other.
  for (int i = 0; big.size() < (3u << 20); ++i) {
    const std::string line =
        "line " + std::to_string(i) + std::string(static_cast<std::size_t>(i % 7), 'x');
    big += line + "\r\n";
    cooked += line + "\n";
  }
  struct Case {
    const char* what;
    std::string bytes, text;
    // Tells a text cut at Ctrl-Z from one that ran to the end of the file. Where two stand in the
    // bytes, the first one cuts.
    bool endedByCtrlZ;
  } const cases[] = {
      {"CR dropped", "one\r\ntw\ro\r\r\nlast", "one\ntwo\nlast", false},
      {"cut at Ctrl-Z",
       "one\r\n\x1a"
       "after\r\n\x1a",
       "one\n", true},
      {"empty", "", "", false},
      {"blocks of a large file", big, cooked, false},
      {"Ctrl-Z in a later block",
       big + "tail\x1a"
             "gone",
       cooked + "tail", true},
  };
  for (const Case& c : cases) {
    writeBytes("list", c.bytes);
    const Result<dos::Text> text = dos::readText("list");
    ASSERT_TRUE(text) << c.what << ": " << text.reason();
    EXPECT_EQ(text->bytes, c.text) << c.what;
    EXPECT_EQ(text->endedByCtrlZ, c.endedByCtrlZ) << c.what;
  }
  const Result<dos::Text> missing = dos::readText("missing");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.reason(), "No such file or directory");
}

// The bytes are cooked as they are appended, and the result says whether a Ctrl-Z was met. The
// text already there stays as it is, and a line may be finished by a later call: "bc" gets its LF
// from the second one. After the Ctrl-Z, "e" is dropped.
TEST(TextAsRead, AppendedBytesAreTakenAsAFileWouldGiveThem) {
  std::string text = "kept\n";
  EXPECT_FALSE(dos::appendAsRead(text, "a\r\nb\rc"));
  EXPECT_EQ(text, "kept\na\nbc");
  EXPECT_TRUE(dos::appendAsRead(text,
                                "\r\nd\x1a"
                                "e"));
  EXPECT_EQ(text, "kept\na\nbc\nd");
}

TEST_F(TextStreams, OpeningAMissingFileForReadingFails) {
  EXPECT_EQ(dos::openText("missing", dos::OpenMode::Read), nullptr);
  // Write mode makes a missing file but not a missing folder.
  EXPECT_EQ(dos::openText("nodir/new", dos::OpenMode::Write), nullptr);
}

TEST_F(TextStreams, TryingToOpenGivesTheStreamOrTheHostsReason) {
  writeBytes("list", "line\r\n");
  Result<dos::TextFile> opened = dos::tryOpenAppendTarget("list", dos::OpenMode::Read, false);
  ASSERT_TRUE(opened);
  EXPECT_EQ(readAllLines(**opened, 80), std::vector<std::string>{"line\n"});

  struct Case {
    const char* name;
    dos::OpenMode mode;
  } const cases[] = {{"missing", dos::OpenMode::Read}, {"nodir/new", dos::OpenMode::Write}};
  for (const Case& c : cases) {
    const Result<dos::TextFile> failed = dos::tryOpenAppendTarget(c.name, c.mode, false);
    EXPECT_FALSE(failed) << c.name;
    // A missing file and a missing folder on the way to a new one give the same reason, the host's
    // text for ENOENT.
    EXPECT_EQ(failed.reason(), std::strerror(ENOENT)) << c.name;
  }
}

using CaseInsensitiveNames = ScratchDirTest;

// Writing under another letter case must reuse the entry that exists. A second entry beside it
// would leave two files that DOS takes for one.
TEST_F(CaseInsensitiveNames, AnExistingFileIsUsedUnderOtherLetterCase) {
  writeBytes("DESCRIPT.ION", "old\r\n");
  dos::TextFile out = dos::openText("descript.ion", dos::OpenMode::Write);
  ASSERT_NE(out, nullptr);
  EXPECT_TRUE(dos::writeLine(*out, "new"));
  ASSERT_TRUE(dos::closeText(out));
  EXPECT_EQ(namesInDir(), std::vector<std::string>{"DESCRIPT.ION"});
  EXPECT_EQ(readBytes("DESCRIPT.ION"), "new\r\n");

  // A plain name is looked up in any letter case, while Exact stands for the name just as spelled.
  // The identity is taken after the last write and is what removeIfSame compares before it
  // removes.
  EXPECT_EQ(dos::entryKind("Descript.Ion"), dos::EntryKind::Regular);
  const std::optional<dos::FileIdentity> identity = dos::identityOf(dos::Exact("DESCRIPT.ION"));
  ASSERT_TRUE(identity.has_value());
  EXPECT_TRUE(dos::removeIfSame(dos::Exact("DESCRIPT.ION"), *identity));
  EXPECT_TRUE(namesInDir().empty());
}

// Each folder on the way is matched in any case, and a backslash separates as a slash does. A file
// that is new keeps the spelling given, so New.Txt appears inside the existing Sub/Deeper.
TEST_F(CaseInsensitiveNames, DirectoriesAreFoundUnderOtherCaseToo) {
  fs::create_directories("Sub/Deeper");
  writeBytes("Sub/Deeper/list.txt", "x\r\n");
  dos::TextFile in = dos::openText("SUB\\DEEPER\\LIST.TXT", dos::OpenMode::Read);
  ASSERT_NE(in, nullptr);
  EXPECT_TRUE(dos::closeText(in));
  dos::TextFile out = dos::openText("sub\\deeper\\New.Txt", dos::OpenMode::Write);
  ASSERT_NE(out, nullptr);
  EXPECT_TRUE(dos::closeText(out));
  EXPECT_TRUE(fs::exists("Sub/Deeper/New.Txt"));
}

TEST_F(CaseInsensitiveNames, RemovingAMissingFileIsNoError) {
  // The file being gone is the state asked for, so this counts as success although the empty
  // identity matches nothing.
  EXPECT_TRUE(dos::removeIfSame(dos::Exact("never-there"), dos::FileIdentity{}));
  EXPECT_EQ(dos::entryKind(dos::Exact("never-there")), dos::EntryKind::Missing);
  fs::create_directory("adir");
  EXPECT_NE(dos::entryKind(dos::Exact("adir")), dos::EntryKind::Regular);
}

TEST_F(CaseInsensitiveNames, ReplaceMovesTheNewFileOverTheOld) {
  writeBytes("DESCRIPT.ION", "old");
  ASSERT_TRUE(dos::replaceContents("DESCRIPT.ION", "fresh", "descript.new"));
  // Only the target may be left: the third argument names the new file while it is being written,
  // and that name must be gone after the move. The target also keeps its own letter case.
  EXPECT_EQ(namesInDir(), std::vector<std::string>{"DESCRIPT.ION"});
  EXPECT_EQ(readBytes("DESCRIPT.ION"), "fresh");
}

// Folders are told apart as files are, and a folder lies within the folders
// that the file system leads up to from it.
TEST_F(CaseInsensitiveNames, FoldersAreComparedAndLieWithinTheirParents) {
  std::filesystem::create_directories("sub/deeper");
  EXPECT_TRUE(dos::sameFile("sub", "sub"));
  EXPECT_TRUE(dos::sameFile("sub/deeper/..", "sub"));
  EXPECT_FALSE(dos::sameFile("sub", "."));
  // "." lies within itself because liesWithin compares before it takes its first step up, and an
  // empty name stands for the current folder.
  for (const char* dir : {".", "", "sub", "sub/deeper"})
    EXPECT_TRUE(dos::liesWithin(dir, ".")) << dir;
  EXPECT_TRUE(dos::liesWithin("sub/deeper", "sub"));
  EXPECT_FALSE(dos::liesWithin(".", "sub"));
  // A parent is not within its child: the climb from ".." goes on to the root without meeting ".".
  EXPECT_FALSE(dos::liesWithin("..", "."));
}

// Pattern and name are each split at the last dot and the halves matched apart, without regard to
// ASCII case. "a.b.c" is "a.b" and "c", so "*.C" takes it and "A.*" does not. A pattern with no
// dot asks for an empty extension: "*" takes "README" and "FOO." but neither "TOOLBOX.ZIP" nor
// ".profile", whose base is empty and whose extension is "profile".
TEST(MatchWildcard, FollowsDosFindFirst) {
  struct Case {
    const char* pattern;
    const char* name;
    bool matches;
  } const cases[] = {
      {"*.*", "TOOLBOX.ZIP", true},
      {"*.*", "README", true},
      {"*.*", "FOO.", true},
      {"*.*", "a.b.c", true},
      {"*", "README", true},
      {"*", "FOO.", true},
      {"*", "TOOLBOX.ZIP", false},
      {"*.ZIP", "toolbox.zip", true},
      {"*.zip", "TOOLBOX.ZIP", true},
      {"*.ZIP", "TOOLBOX.ZIPX", false},
      {"*.ZIP", "ZIP", false},
      {"T*.ZIP", "TOOLBOX.ZIP", true},
      {"T*.ZIP", "XTOOL.ZIP", false},
      {"T*X.ZIP", "TOOLBOX.ZIP", true},  // '*' takes the rest of its half
      {"T*X.ZIP", "TOOL.ZIP", true},
      {"?.ZIP", "A.ZIP", true},
      {"?.ZIP", ".ZIP", true},  // '?' may match nothing at the end
      {"?.ZIP", "AB.ZIP", false},
      {"A?B.*", "AB.ZIP", false},  // but not in the middle
      {"A?B.*", "AXB.ZIP", true},
      {"FOO.??", "FOO.C", true},
      {"FOO.??", "FOO", true},
      {"FOO.??", "FOO.CPP", false},
      {"FOO.", "FOO", true},
      {"FOO.", "FOO.", true},
      {"FOO", "FOO.", true},
      {"FOO", "FOO.BAR", false},
      {"*.C", "a.b.c", true},  // the extension is what follows the last dot
      {"A.*", "a.b.c", false},
      {"*.*", ".profile", true},
      {"*", ".profile", false},
      {"caf\x82.*", "CAF\x82.TXT", true},
      {"caf\x82.*", "CAF\x90.TXT", false},  // no case folding beyond ASCII
      {"", "", true},
      {"", "A", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(dos::matchWildcard(c.pattern, c.name), c.matches) << c.pattern << " " << c.name;
}

using DirectorySearch = ScratchDirTest;

TEST_F(DirectorySearch, GivesOrdinaryFilesInByteOrder) {
  // Made through the layer, so that the byte 0xE9 is a name in the DOS code
  // page on every host.
  for (const char* name : {"b.zip", "A.ZIP", "README", "\xe9t\xe9.zip"})
    makeFile(name);
  // Both folder names would match a pattern below, "*.ZIP" and "*", so they are missing from the
  // results only because they are folders.
  fs::create_directory("DIR.ZIP");
  fs::create_directory("NOEXT");
  std::error_code noLinks;
  // The error_code form does not throw where the host refuses links. The expected lists hold
  // either way, since a link is not an ordinary file and is left out.
  fs::create_symlink("A.ZIP", "LINK.ZIP", noLinks);
  // Byte order puts capitals before small letters, and bytes count as unsigned: 0xE9 comes last,
  // where a signed char would put it first.
  EXPECT_EQ(dos::findFiles("*.*"),
            (std::vector<std::string>{"A.ZIP", "README", "b.zip", "\xe9t\xe9.zip"}));
  EXPECT_EQ(dos::findFiles("*.ZIP"), (std::vector<std::string>{"A.ZIP", "b.zip", "\xe9t\xe9.zip"}));
  EXPECT_EQ(dos::findFiles("*"), std::vector<std::string>{"README"});
  EXPECT_TRUE(dos::findFiles("*.ARJ").empty());
}

// Many names, sorted by their first eight bytes and, where those are the
// same, by the rest: the order is byte order all the same.
TEST_F(DirectorySearch, ManyNamesComeInByteOrder) {
  std::vector<std::string> names;
  for (int i = 0; i < 700; ++i) {
    // 7919 shares no factor with 1000, so the numbers are all different for these 700 values of i,
    // and no two names clash even where case is ignored. The first three are 0, 919 and 838,
    // giving SAMEPREF0.ZIP, 919.ZIP and a838, 0xE9, .zip. "SAMEPREF" is exactly eight bytes, so
    // those names differ only in what follows.
    const std::string n = std::to_string((i * 7919) % 1000);
    names.push_back(i % 3 == 0   ? "SAMEPREF" + n + ".ZIP"
                    : i % 3 == 1 ? n + ".ZIP"
                                 : "a" + n + "\xe9.zip");
  }
  for (const std::string& name : names)
    makeFile(name);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(dos::findFiles("*.*"), names);
}

// A search covers the current folder only. The pattern must not have its folder part stripped
// either: A.ZIP exists here too, and would then be found by mistake.
TEST_F(DirectorySearch, AWildcardWithADirectoryPartFindsNothingHere) {
  fs::create_directory("sub");
  writeBytes("sub/A.ZIP", "x");
  writeBytes("A.ZIP", "x");
  EXPECT_TRUE(dos::findFiles("sub\\*.ZIP").empty());
  EXPECT_TRUE(dos::findFiles("\\*.ZIP").empty());
}

TEST_F(DirectorySearch, FilesHiddenByAttributeAreLeftOut) {
  writeBytes("SHOWN.ZIP", "x");
  writeBytes("HIDDEN.ZIP", "x");
  writeBytes("SYSTEM.ZIP", "x");
  ASSERT_TRUE(dos::setAttributes(dos::Exact("HIDDEN.ZIP"), dos::attrHidden));
  ASSERT_TRUE(dos::setAttributes(dos::Exact("SYSTEM.ZIP"), dos::attrSystem | dos::attrArchive));
  // Setting the attributes has reported success by now, so reading back 0 means that they were not
  // kept. The test is then skipped, as nothing would be hidden.
  if (dos::getAttributes(dos::Exact("HIDDEN.ZIP")) == 0)
    GTEST_SKIP() << "this file system keeps no DOS attributes";
  EXPECT_EQ(dos::findFiles("*.*"), std::vector<std::string>{"SHOWN.ZIP"});
}

// One reading serves every search of the area: a file made after it is not
// in it, and the names in other letter case come from the same entries,
// hidden ones included.
TEST_F(DirectorySearch, AListingIsSearchedAsReadAndFindsNamesInOtherCase) {
  for (const char* name : {"A.ZIP", "descript.ion", "DESCRIPT.ION", "Descript.Ion"})
    writeBytes(name, "x");
  // The result is dropped on purpose: where attributes are not kept the file is simply not hidden,
  // and the names expected below are the same.
  static_cast<void>(dos::setAttributes(dos::Exact("Descript.Ion"), dos::attrHidden));
  const dos::DirectoryListing listing = dos::DirectoryListing::ofCurrent();
  makeFile("B.ZIP");
  EXPECT_EQ(listing.findFiles("*.ZIP"), std::vector<std::string_view>{"A.ZIP"});
  EXPECT_TRUE(listing.findFiles("sub\\*.ZIP").empty());
  // Where the host ignores case, the three spellings written above are one file and there is no
  // other name to report. Elsewhere the name asked for is itself left out of the answer.
  if (dos::namesIgnoreCase())
    EXPECT_TRUE(listing.namesInOtherCase("descript.ion").empty());
  else
    EXPECT_EQ(listing.namesInOtherCase("descript.ion"),
              (std::vector<std::string>{"DESCRIPT.ION", "Descript.Ion"}));
  // The free function reads the folder anew, so it sees B.ZIP, which the listing does not.
  EXPECT_EQ(dos::findFiles("*.ZIP"), (std::vector<std::string>{"A.ZIP", "B.ZIP"}));
}

// ---------------------------------------------------------------------------
// Time stamps

std::uint16_t timeWord(int hours, int minutes, int twoSeconds) {
  // The DOS time word: hours from bit 11, minutes from bit 5, seconds halved in the low five bits.
  // 10:20:30 is 20480 + 640 + 15 = 21135. Nothing is checked, and values just out of range such as
  // hour 24 or minute 60 still fit their fields, which the tests of invalid words need.
  return static_cast<std::uint16_t>(hours << 11 | minutes << 5 | twoSeconds);
}

// The DOS date word: years since 1980 from bit 9, month from bit 5, day in the low five bits. 15
// June 2021 is 41 * 512 + 6 * 32 + 15 = 21199. The seven bits of the year end at 2107.
std::uint16_t dateWord(int year, int month, int day) {
  return static_cast<std::uint16_t>((year - 1980) << 9 | month << 5 | day);
}

test_host::FileTime fileTimeAt(int year, int month, int day, int hours, int minutes, int seconds) {
  std::tm local{};
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  local.tm_hour = hours;
  local.tm_min = minutes;
  local.tm_sec = seconds;
  // A negative value leaves it to mktime to work out whether summer time applies on that date. A
  // fixed 0 would put the June times an hour off in zones that have it.
  local.tm_isdst = -1;
  return test_host::FileTime{std::chrono::seconds(std::mktime(&local))};
}

// The fraction of a second of the fixture, as finely as the host keeps it.
std::chrono::nanoseconds fixtureFraction() {
  const std::chrono::nanoseconds step = test_host::fileTimeStep();
  // Whole-number division rounds down to a multiple of the host's step, so the time set can be
  // read back unchanged: a step of 100 ns gives 123456700.
  return std::chrono::nanoseconds(123456789) / step * step;
}

// Starts each test with FILE.ZIP at a time that DOS words cannot hold, an odd second with a
// fraction. A time set from the words alone therefore differs from original_, which shows whether
// the exact time was restored.
class TimeStamps : public ScratchDirTest {
 protected:
  void SetUp() override {
    ScratchDirTest::SetUp();
    writeBytes("FILE.ZIP", "archive");
    original_ = fileTimeAt(2021, 6, 15, 10, 20, 31) + fixtureFraction();
    // The time is set after the contents are written, because writing stamps the file with the
    // current time.
    ASSERT_TRUE(test_host::setModifiedTime("FILE.ZIP", original_));
  }
  test_host::FileTime original_;
};

TEST_F(TimeStamps, WordsAreTheLocalModificationTime) {
  const Result<dos::FileStamp> stampRead = dos::getFileTime("file.zip");
  ASSERT_TRUE(stampRead);
  dos::FileStamp stamp = *stampRead;
  // 31 seconds halve to 15, and the odd second is lost from the word.
  EXPECT_EQ(stamp.time, timeWord(10, 20, 15));
  EXPECT_EQ(stamp.date, dateWord(2021, 6, 15));
  // The stamp keeps a second copy of the words as they were read, so that a word changed later can
  // be told from one left alone.
  EXPECT_EQ(stamp.readTime, stamp.time);
  EXPECT_EQ(stamp.readDate, stamp.date);
  EXPECT_EQ(stamp.hostNanos, fixtureFraction().count());
}

TEST_F(TimeStamps, WritingBackTheWordsReadRestoresTheExactTime) {
  const Result<dos::FileStamp> stampRead = dos::getFileTime("FILE.ZIP");
  ASSERT_TRUE(stampRead);
  dos::FileStamp stamp = *stampRead;
  writeBytes("FILE.ZIP", "rewritten by the archiver");
  // Makes sure that the rewrite moved the time; otherwise the check after setFileTime would pass
  // without anything being restored.
  ASSERT_NE(test_host::modifiedTime("FILE.ZIP"), original_);
  ASSERT_TRUE(dos::setFileTime(dos::Exact("FILE.ZIP"), stamp));
  EXPECT_EQ(test_host::modifiedTime("FILE.ZIP"), original_);
}

// A stamp read without its words gets the same words on demand, and sets
// the exact time read as long as they were never worked out.
TEST_F(TimeStamps, TheHostTimeAloneGetsItsWordsOnDemandAndRestoresTheExactTime) {
  const Result<dos::FileStamp> full = dos::getFileTime(dos::Exact("FILE.ZIP"));
  ASSERT_TRUE(full);
  Result<dos::FileStamp> hostOnly = dos::getHostFileTime(dos::Exact("FILE.ZIP"));
  ASSERT_TRUE(hostOnly);
  EXPECT_TRUE(hostOnly->wordsPending);
  EXPECT_EQ(hostOnly->hostSeconds, full->hostSeconds);
  EXPECT_EQ(hostOnly->hostNanos, full->hostNanos);

  writeBytes("FILE.ZIP", "rewritten by the archiver");
  ASSERT_TRUE(dos::setFileTime(dos::Exact("FILE.ZIP"), *hostOnly));
  EXPECT_EQ(test_host::modifiedTime("FILE.ZIP"), original_);

  // Works the words out inside the same stamp and clears its pending mark. The copies of the words
  // as read are filled too, so the stamp ends up like one from getFileTime.
  ASSERT_TRUE(dos::withDosWords(*hostOnly));
  EXPECT_FALSE(hostOnly->wordsPending);
  EXPECT_EQ(hostOnly->time, full->time);
  EXPECT_EQ(hostOnly->date, full->date);
  EXPECT_EQ(hostOnly->readDate, full->readDate);

  EXPECT_FALSE(dos::getHostFileTime(dos::Exact("MISSING.ZIP")));
  fs::create_directory("DIR.ZIP");
  EXPECT_FALSE(dos::getHostFileTime(dos::Exact("DIR.ZIP")));
}

TEST_F(TimeStamps, AMarkSetsTheTimeOfDayAndKeepsTheDate) {
  const Result<dos::FileStamp> stampRead = dos::getFileTime("FILE.ZIP");
  ASSERT_TRUE(stampRead);
  dos::FileStamp stamp = *stampRead;
  stamp.time = timeWord(23, 59, 29);
  ASSERT_TRUE(dos::setFileTime(dos::Exact("FILE.ZIP"), stamp));
  // With a word changed, the time comes from the words and not from the host time kept in the
  // stamp: 29 becomes 58 seconds, and the old fraction is gone.
  EXPECT_EQ(test_host::modifiedTime("FILE.ZIP"), fileTimeAt(2021, 6, 15, 23, 59, 58));
  const Result<dos::FileStamp> againRead = dos::getFileTime("FILE.ZIP");
  ASSERT_TRUE(againRead);
  dos::FileStamp again = *againRead;
  EXPECT_EQ(again.time, stamp.time);
  EXPECT_EQ(again.date, stamp.date);
}

// Words that name no real time or date must be refused before the file is touched, for a name and
// for a file in a held folder alike. The day is checked against its month and year: 2100 is no
// leap year, being divisible by 100 but not by 400. Two zero words fail as well, as their month
// and day are 0.
TEST_F(TimeStamps, WordsWithNoValidTimeOrDateLeaveTheFileAlone) {
  struct Case {
    const char* what;
    std::uint16_t time, date;
  } const cases[] = {
      {"hours 24", timeWord(24, 0, 0), dateWord(2021, 6, 15)},
      {"minutes 60", timeWord(10, 60, 0), dateWord(2021, 6, 15)},
      {"two-second field 30", timeWord(10, 20, 30), dateWord(2021, 6, 15)},
      {"month 0", timeWord(10, 0, 0), dateWord(2021, 0, 15)},
      {"month 13", timeWord(10, 0, 0), dateWord(2021, 13, 15)},
      {"day 0", timeWord(10, 0, 0), dateWord(2021, 6, 0)},
      {"31 June", timeWord(10, 0, 0), dateWord(2021, 6, 31)},
      {"29 February 2021", timeWord(10, 0, 0), dateWord(2021, 2, 29)},
      {"29 February 2100", timeWord(10, 0, 0), dateWord(2100, 2, 29)},
      {"never read", 0, 0},
  };
  Result<dos::HeldFolder> here = dos::HeldFolder::current();
  ASSERT_TRUE(here) << here.reason();
  for (const Case& c : cases) {
    dos::FileStamp stamp;
    stamp.time = c.time;
    stamp.date = c.date;
    EXPECT_EQ(dos::setFileTime(dos::Exact("FILE.ZIP"), stamp).reason(),
              "its time stamp cannot be set")
        << c.what;
    EXPECT_EQ(dos::setFileTime(dos::FileInFolder(*here, "FILE.ZIP"), stamp).reason(),
              "its time stamp cannot be set")
        << c.what;
    EXPECT_EQ(test_host::modifiedTime("FILE.ZIP"), original_) << c.what;
  }
  // 2000 is divisible by 400 and so has its 29 February. The stamp was never read from a file,
  // which shows that valid words are enough to set a time.
  dos::FileStamp leapDay;
  leapDay.time = timeWord(12, 0, 0);
  leapDay.date = dateWord(2000, 2, 29);
  EXPECT_TRUE(dos::setFileTime(dos::Exact("FILE.ZIP"), leapDay));
  EXPECT_EQ(test_host::modifiedTime("FILE.ZIP"), fileTimeAt(2000, 2, 29, 12, 0, 0));
}

// 1975 reads as the first moment the words can hold and 2200 as the last, 31 December 2107 at
// 23:59:58. As long as those words are left alone, setting the stamp must bring back the real host
// time and not the end of the range.
TEST_F(TimeStamps, TimesOutsideTheDosRangeReadAsItsEndsAndAreRestoredExactly) {
  struct Case {
    test_host::FileTime host;
    std::uint16_t time, date;
  } const cases[] = {
      {fileTimeAt(1975, 3, 4, 5, 6, 7), timeWord(0, 0, 0), dateWord(1980, 1, 1)},
      {fileTimeAt(2200, 3, 4, 5, 6, 7), timeWord(23, 59, 29), dateWord(2107, 12, 31)},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(test_host::setModifiedTime("FILE.ZIP", c.host));
    const Result<dos::FileStamp> stampRead = dos::getFileTime("FILE.ZIP");
    ASSERT_TRUE(stampRead);
    dos::FileStamp stamp = *stampRead;
    EXPECT_EQ(stamp.time, c.time);
    EXPECT_EQ(stamp.date, c.date);
    // Moves the file away from the time under test, so that only setFileTime can bring it back.
    ASSERT_TRUE(test_host::setModifiedTime("FILE.ZIP", original_));
    ASSERT_TRUE(dos::setFileTime(dos::Exact("FILE.ZIP"), stamp));
    EXPECT_EQ(test_host::modifiedTime("FILE.ZIP"), c.host);
  }
}

TEST_F(TimeStamps, AMissingFileHasNoStamp) {
  EXPECT_FALSE(dos::getFileTime("MISSING.ZIP"));
  const Result<dos::FileStamp> stamp = dos::getFileTime("FILE.ZIP");
  ASSERT_TRUE(stamp);
  EXPECT_FALSE(dos::setFileTime(dos::Exact("MISSING.ZIP"), *stamp));
  // Setting a stamp must fail on a missing file without making one.
  EXPECT_FALSE(fs::exists("MISSING.ZIP"));
}

}  // namespace
