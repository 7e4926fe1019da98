// Descriptions read out of real archives through the installed lsar and
// unar, with the archives made by zip for each test.
#include "archive/member_description.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "util/scratch_dir_test.h"

namespace fs = std::filesystem;

namespace {

using Lines = std::vector<std::string>;
// Wide limit for the cases that are meant to succeed or to be refused, so that a slow machine does
// not turn their result into TimedOut; the test of the limit passes one second of its own.
constexpr std::chrono::seconds kTimeLimit{60};
using Result = MemberDescription::Result;
using scratch_test::readBytes;
using scratch_test::writeBytes;

// The description read with a workspace of its own.
MemberDescription readDescriptionOf(const std::string& name, std::chrono::seconds timeLimit) {
  // Each read gets a fresh workspace, so no test sees what another read left in one. The
  // description owns its strings, which is why it can still be returned after the workspace has
  // been released.
  OwnWorkspace workspace(nullptr, timeLimit);
  MemberDescription description = readMemberDescription(name, workspace);
  workspace.release();
  return description;
}

class ArchiveMembers : public scratch_test::ScratchDirTest {
 protected:
  void SetUp() override {
    ScratchDirTest::SetUp();
    // Copied into a string at once: the pointer that getenv gives need not outlive a later setenv,
    // and onlyOnPath calls setenv.
    savedPath_ = std::getenv("PATH");
  }
  // The environment belongs to the whole process. Without this step the tests that follow would go
  // on with a PATH that names a directory under this test's scratch directory.
  void TearDown() override {
    ::setenv("PATH", savedPath_.c_str(), 1);
    ScratchDirTest::TearDown();
  }

  // Makes the zip archive `name` in the current directory from the files
  // given (name, bytes), stored uncompressed under those names.
  void makeZip(const std::string& name,
               const std::vector<std::pair<std::string, std::string>>& members) {
    // Members are named one by one on the command line, in the order given, so a case can put
    // DESC.SDI ahead of FILE_ID.DIZ. They stand in single quotes and so must hold none themselves.
    // A member that ends in "/" only has its directory made and is not named to zip.
    fs::create_directory("src");
    std::string command = "cd src && zip -q -0 -r ../made.zip";
    for (const auto& [member, bytes] : members) {
      fs::create_directories(fs::path("src") / fs::path(member).parent_path());
      if (member.back() == '/')
        continue;
      writeBytes(fs::path("src") / member, bytes);
      command += " '" + member + "'";
    }
    // With nothing to pack, the archive is written by hand: the 4 bytes of the end record's mark
    // and 18 zero bytes give the 22 bytes of a ZIP end record that counts no entries.
    if (members.empty())
      command = "printf 'PK\\005\\006' > made.zip && head -c 18 /dev/zero >> made.zip";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    fs::remove_all("src");
    // The final name is given by a rename and never passes through the shell, so an archive may
    // have a name full of shell characters. A failed ASSERT above leaves only this helper, not the
    // test that called it.
    fs::rename("made.zip", name);
  }

  // Only the named programs of the installed ones are found on PATH.
  void onlyOnPath(const std::vector<std::string>& programs) {
    // The directory must be gone before the next call, since making a link that already exists
    // throws; the tests therefore remove "bin" after each round. Archives must be made before the
    // first call, because zip is not on the narrowed PATH.
    fs::create_directory(scratchDir() / "bin");
    for (const std::string& program : programs) {
      const std::string found = "/usr/bin/" + program;
      fs::create_symlink(found, scratchDir() / "bin" / program);
    }
    ::setenv("PATH", (scratchDir() / "bin").c_str(), 1);
  }

  std::string savedPath_;
};

// The members stand in archive order, so the second case shows that the rank of the name decides
// and not the position: desc.sdi comes first and File_Id.Diz still wins. A FILE_ID.DIZ that holds
// only blanks and colour codes counts as having no text, and the next name gets its turn.
TEST_F(ArchiveMembers, TheDescriptionIsTakenFromTheTopLevelInAnyLetterCase) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> members;
    Result result;
    Lines lines;
  } const cases[] = {
      {"FILE_ID.DIZ",
       {{"README", "no"}, {"FILE_ID.DIZ", "One\r\n\r\nTwo\r\n"}},
       Result::Found,
       {"One", "Two"}},
      {"any letter case, before DESC.SDI",
       {{"desc.sdi", "sdi"}, {"sub/FILE_ID.DIZ", "nested"}, {"File_Id.Diz", "diz"}},
       Result::Found,
       {"diz"}},
      {"DESC.SDI when there is no FILE_ID.DIZ",
       {{"sub/file_id.diz", "nested"}, {"Desc.Sdi", "sdi"}},
       Result::Found,
       {"sdi"}},
      {"DESC.SDI when FILE_ID.DIZ holds no text",
       {{"FILE_ID.DIZ", "\r\n \r\n\x1b[0m\r\n"}, {"DESC.SDI", "sdi"}},
       Result::Found,
       {"sdi"}},
      {"only nested ones", {{"DOCS/FILE_ID.DIZ", "nested"}}, Result::NoDescription, {}},
      {"a directory of that name",
       {{"FILE_ID.DIZ/", ""}, {"FILE_ID.DIZ/x", "x"}},
       Result::NoDescription,
       {}},
      {"similar names",
       {{"FILE_ID.DIZ.BAK", "x"}, {"XFILE_ID.DIZ", "x"}, {"DESC.SD", "x"}},
       Result::NoDescription,
       {}},
      {"an empty archive", {}, Result::NoDescription, {}},
  };
  for (const Case& c : cases) {
    makeZip("UPLOAD.ZIP", c.members);
    const MemberDescription description = readDescriptionOf("UPLOAD.ZIP", kTimeLimit);
    EXPECT_EQ(description.result, c.result) << c.what;
    EXPECT_EQ(description.lines, c.lines) << c.what;
    fs::remove("UPLOAD.ZIP");
  }
}

TEST_F(ArchiveMembers, TheArchiveIsOnlyReadWhateverItsName) {
  // A name that would go wrong if it were passed on carelessly: it begins like a switch, and holds
  // a blank, bytes that are not UTF-8, a quote and a command substitution.
  const std::string name = "-x \xe9\x81'$(id).zip";
  makeZip(name, {{"FILE_ID.DIZ",
                  "Gr\x81\xe1"
                  "e"}});
  // Without write permission, a reader that opened the archive for writing would fail here, unless
  // the tests run as root. Time stamp and bytes are taken after this step, as the state to compare
  // with.
  ASSERT_EQ(::chmod(name.c_str(), 0444), 0);
  const fs::file_time_type modified = fs::last_write_time(name);
  const std::string bytes = readBytes(name);
  const MemberDescription description = readDescriptionOf(name, kTimeLimit);
  EXPECT_EQ(description.result, Result::Found);
  EXPECT_EQ(description.lines, Lines{"Gr\x81\xe1"
                                     "e"});
  EXPECT_EQ(readBytes(name), bytes);
  EXPECT_EQ(fs::last_write_time(name), modified);
  EXPECT_EQ(namesInDir(), Lines{name});
}

TEST_F(ArchiveMembers, AtMost64KBOfTheDescriptionAreRead) {
  std::string big;
  // Grows just past 70000 bytes, over the limit of 65536, so the cut may fall inside a line. The
  // expected lines come from the same 64 KB prefix and thus include that cut last line.
  for (int i = 0; big.size() < 70000; ++i)
    big += "line " + std::to_string(i) + "\r\n";
  makeZip("BIG.ZIP", {{"FILE_ID.DIZ", big}});
  const MemberDescription description = readDescriptionOf("BIG.ZIP", kTimeLimit);
  EXPECT_EQ(description.result, Result::Found);
  EXPECT_EQ(description.lines, descriptionLines(big.substr(0, maxDescriptionBytes)));
}

TEST_F(ArchiveMembers, FilesThatAreNoArchivesOrCannotBeRead) {
  // The members are stored uncompressed, which the damaged copies below count on: the 3000 bytes
  // of the description stand in the archive as they are, and a cut at 1000 bytes also loses the
  // directory at the end.
  makeZip("GOOD.ZIP", {{"FILE_ID.DIZ", std::string(3000, 'x')}, {"OTHER", std::string(9000, 'o')}});
  const std::string good = readBytes("GOOD.ZIP");
  writeBytes("CUT.ZIP", good.substr(0, 1000));  // inside the description
  std::string corrupt = good;
  // Finds the first byte of the stored description and turns 'x' (0x78) into '-' (0x2d). Lengths
  // and headers still agree; only the checksum shows the damage.
  corrupt[good.find(std::string(100, 'x'))] ^= 0x55;
  writeBytes("BAD.ZIP", corrupt);
  writeBytes("NOTES.TXT", "plain text\r\n");
  writeBytes("EMPTY.ZIP", "");
  struct Case {
    const char* name;
    Result result;
  } const cases[] = {
      {"NOTES.TXT", Result::NotAnArchive}, {"EMPTY.ZIP", Result::NotAnArchive},
      {"CUT.ZIP", Result::Unreadable},     {"BAD.ZIP", Result::Unreadable},
      {"MISSING.ZIP", Result::Unreadable}, {"GOOD.ZIP", Result::Found},
  };
  for (const Case& c : cases) {
    const MemberDescription description = readDescriptionOf(c.name, kTimeLimit);
    EXPECT_EQ(description.result, c.result) << c.name;
    EXPECT_EQ(description.lines.empty(), c.result != Result::Found) << c.name;
  }
}

// ZIP archives are read by the program itself; an ARC archive needs nomarch
// or arc, else lsar and unar.
TEST_F(ArchiveMembers, EitherReaderMissingFromPath) {
  makeZip("UPLOAD.ZIP", {{"FILE_ID.DIZ", "text"}});
  // arc packs the file from the current directory. It is removed again after that, so that the
  // check of the directory at the end finds the two archives alone.
  writeBytes("FILE_ID.DIZ", "arc text\r\n");
  ASSERT_EQ(std::system("arc a UPLOAD.ARC FILE_ID.DIZ > /dev/null"), 0);
  fs::remove("FILE_ID.DIZ");
  // None of these sets can read the ARC archive, as lsar and unar are needed together. The ZIP
  // archive is read in each round all the same, since that takes no program.
  for (const Lines& installed : {Lines{}, Lines{"unar"}, Lines{"lsar"}}) {
    onlyOnPath(installed);
    EXPECT_EQ(readDescriptionOf("UPLOAD.ARC", kTimeLimit).result, Result::ReaderMissing)
        << installed.size();
    EXPECT_EQ(readDescriptionOf("UPLOAD.ZIP", kTimeLimit).lines, Lines{"text"}) << installed.size();
    fs::remove_all(scratchDir() / "bin");
  }
  // Each of these sets is enough by itself for the ARC archive.
  for (const Lines& installed : {Lines{"lsar", "unar"}, Lines{"nomarch"}, Lines{"arc"}}) {
    onlyOnPath(installed);
    EXPECT_EQ(readDescriptionOf("UPLOAD.ARC", kTimeLimit).lines, Lines{"arc text"})
        << installed.front();
    fs::remove_all(scratchDir() / "bin");
  }
  // The readers left nothing beside the archives.
  EXPECT_EQ(namesInDir(), (Lines{"UPLOAD.ARC", "UPLOAD.ZIP"}));
}

// A reader that runs too long is stopped; where the next one is missing,
// its reason stands.
TEST_F(ArchiveMembers, AReaderPastItsTimeLimitIsStopped) {
  // The first two bytes alone make this an ARJ archive. The rest need not be valid, because the
  // program that stands in for arj never opens it.
  writeBytes("UPLOAD.ARJ", "\x60\xea and the rest of a header");
  writeBytes("UPLOAD.LZH", "an archive of a kind only lsar reads");
  for (const char* program : {"arj", "lsar"}) {
    // In the arj round lsar is missing, so the reader tried after arj cannot run; the expected
    // TimedOut shows that this does not replace arj's own result.
    onlyOnPath({"unar"});
    // sleep is named by its full path because PATH holds only "bin", and exec puts it in the place
    // of the shell. It would run 30 seconds: an end within 10 shows that the limit of one second
    // took effect.
    writeBytes(scratchDir() / "bin" / program, "#!/bin/sh\nexec /bin/sleep 30\n");
    fs::permissions(scratchDir() / "bin" / program, fs::perms::owner_all);
    const auto began = std::chrono::steady_clock::now();
    const MemberDescription description = readDescriptionOf(
        std::string(program) == "arj" ? "UPLOAD.ARJ" : "UPLOAD.LZH", std::chrono::seconds(1));
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(10)) << program;
    EXPECT_EQ(description.result, Result::TimedOut) << program;
    EXPECT_EQ(description.program, program);
    fs::remove_all(scratchDir() / "bin");
  }
}

}  // namespace
