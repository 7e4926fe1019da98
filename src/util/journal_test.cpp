// The journal of what a run makes under a name: what a run that was killed
// left is removed by the next one, and only while it is still the very file
// or folder that was made.
#include "util/journal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "util/dos_host.h"
#include "util/files.h"
#include "util/held_folder.h"
#include "util/names.h"
#include "util/scratch_dir_test.h"

namespace {

namespace fs = std::filesystem;

using scratch_test::readBytes;
using scratch_test::writeBytes;
using Names = std::vector<std::string>;

class JournalTest : public scratch_test::ScratchDirTest {
 protected:
  dos::Journal open() {
    Result<dos::Journal> journal = dos::Journal::ofCurrentDirectoryIn(state_.root().string());
    EXPECT_TRUE(journal) << journal.reason();
    return journal.take();
  }

  // A file of the run's own, recorded as made.
  void make(dos::Journal& journal, const std::string& name) {
    const Result<dos::FileIdentity> made = dos::makeOwnFile(dos::Exact(name), "made");
    ASSERT_TRUE(made) << name;
    journal.recordFile(name, *made);
  }

  scratch_test::ScratchDir state_;
};

TEST_F(JournalTest, WhatAKilledRunLeftIsRemovedByTheNextAndNamedInTheOrderMade) {
  const fs::path folder = state_.root() / "private folder";
  {
    dos::Journal killed = open();
    make(killed, "comment");
    make(killed, "TOOL 1.ZIP.$0");
    fs::create_directory(folder);
    writeBytes(folder / "archive.arj", "copy");
    killed.folderNote()(folder.string(), *dos::folderIdentityOf(folder.string()), true);
    make(killed, "gone already");
    fs::remove("gone already");
  }
  writeBytes("upload.zip", "an upload");
  dos::Journal next = open();
  EXPECT_EQ(next.removeLeftovers(), (Names{"comment", "TOOL 1.ZIP.$0", folder.string()}));
  EXPECT_EQ(namesInDir(), Names{"upload.zip"});
  EXPECT_FALSE(fs::exists(folder));
  // The records went with what they recorded.
  EXPECT_TRUE(open().removeLeftovers().empty());
}

// The journal of a folder other than the current directory: what the
// replace routine noted there, by the name in that folder, is removed there
// by the next run; the same name in the current directory is left alone.
TEST_F(JournalTest, AFoldersJournalRemovesWhatWasLeftInThatFolder) {
  fs::create_directory("lists");
  writeBytes(fs::path("lists") / "ALL.$0", "left");
  writeBytes("ALL.$0", "a file of the current directory");
  Result<dos::HeldFolder> folder = dos::HeldFolder::typed("lists");
  ASSERT_TRUE(folder) << folder.reason();
  const dos::FileInFolder left(*folder, "ALL.$0");
  {
    Result<dos::Journal> killed = dos::Journal::ofFolderIn(*folder, state_.root().string());
    ASSERT_TRUE(killed) << killed.reason();
    const std::optional<dos::FileIdentity> identity = dos::identityOf(left);
    ASSERT_TRUE(identity);
    killed->note()("ALL.$0", *identity, true);
  }
  Result<dos::Journal> next = dos::Journal::ofFolderIn(*folder, state_.root().string());
  ASSERT_TRUE(next) << next.reason();
  EXPECT_EQ(next->removeLeftovers(), Names{"ALL.$0"});
  EXPECT_FALSE(fs::exists(fs::path("lists") / "ALL.$0"));
  EXPECT_EQ(readBytes("ALL.$0"), "a file of the current directory");
}

TEST_F(JournalTest, ANameTakenSinceIsLeftAlone) {
  {
    dos::Journal killed = open();
    make(killed, "comment");
    make(killed, "labelist");
    // A file of the same device and inode that changed since its record.
    const Result<dos::FileIdentity> made = dos::makeOwnFile(dos::Exact("changed"), "x");
    ASSERT_TRUE(made);
    dos::FileIdentity earlier = *made;
    earlier.changed -= 1;
    killed.recordFile("changed", earlier);
  }
  // Another file under the name (made first, so that it cannot have the
  // inode of the one it replaces), and a directory.
  writeBytes("upload", "a stranger's comment");
  fs::rename("upload", "comment");
  fs::remove("labelist");
  fs::create_directory("labelist");
  dos::Journal next = open();
  EXPECT_TRUE(next.removeLeftovers().empty());
  EXPECT_EQ(readBytes("comment"), "a stranger's comment");
  EXPECT_TRUE(fs::is_directory("labelist"));
  EXPECT_EQ(namesInDir(), (Names{"changed", "comment", "labelist"}));
}

TEST_F(JournalTest, EachDirectoryHasAJournalOfItsOwnThatGoesWhenTheRunIsDone) {
  fs::create_directory("other");
  std::string first;
  {
    dos::Journal journal = open();
    first = journal.path();
    make(journal, "comment");
  }
  ASSERT_TRUE(dos::changeDir("other"));
  writeBytes("comment", "not of this directory's run");
  dos::Journal other = open();
  EXPECT_NE(other.path(), first);
  EXPECT_TRUE(other.removeLeftovers().empty());
  EXPECT_EQ(readBytes("comment"), "not of this directory's run");
  other.finish();
  EXPECT_EQ(scratch_test::namesIn(state_.root()), Names{fs::path(first).filename().string()});
}

// A run killed between naming a file and its complete record leaves the
// record of the naming alone: it stands for the file only while the file is
// of that device and inode and changed last as it was named.
TEST_F(JournalTest, AFileRecordedAsItWasNamedIsRemovedWhileItIsThatFile) {
  {
    dos::Journal killed = open();
    for (const char* name : {"named", "named long ago", "named just before", "completed"}) {
      // Made, and changed, after the journal's last record of it: another's
      // file that took the inode.
      const Result<dos::FileIdentity> made = dos::makeOwnFile(dos::Exact(name), "x");
      ASSERT_TRUE(made);
      dos::FileIdentity naming = *made;
      if (std::string(name) == "named long ago")
        naming.changed -= std::int64_t{60} * 1000000000;
      if (std::string(name) == "named just before")
        naming.changed =
            std::min(naming.changed,
                     dos::birthTimeOf(dos::Exact(name), *made).value_or(naming.changed)) -
            1;
      killed.recordNaming(name, naming);
      // Complete, then changed since: the complete record governs.
      if (std::string(name) == "completed") {
        dos::FileIdentity earlier = *made;
        earlier.changed -= 1;
        killed.recordFile(name, earlier);
      }
    }
  }
  dos::Journal next = open();
  EXPECT_EQ(next.removeLeftovers(), Names{"named"});
  EXPECT_EQ(namesInDir(), (Names{"completed", "named just before", "named long ago"}));
}

// A run killed after it named its file and before it recorded it again: the
// file changed last after the journal's last record of it (its new name),
// yet was made before it, where the file system keeps that.
TEST_F(JournalTest, AFileNamedAfterItsLastRecordIsRemovedWhereItWasMadeBeforeIt) {
  const Result<dos::FileIdentity> made = dos::makeOwnFile(dos::Exact("named"), "x");
  ASSERT_TRUE(made);
  const std::optional<std::int64_t> born = dos::birthTimeOf(dos::Exact("named"), *made);
  if (!born)
    GTEST_SKIP() << "the file system keeps no times files were made";
  dos::FileIdentity naming = *made;
  naming.changed = *born;
  {
    dos::Journal killed = open();
    killed.recordNaming("named", naming);
  }
  // Its new name, after the record.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  fs::rename("named", "other");
  fs::rename("other", "named");
  ASSERT_GT(dos::identityOf(dos::Exact("named"))->changed, naming.changed);
  dos::Journal next = open();
  EXPECT_EQ(next.removeLeftovers(), Names{"named"});
  EXPECT_EQ(namesInDir(), Names{});
}

// A run killed between the record of a private folder about to be made and
// its record as made: the folder at the path is taken for it only while it
// changed last as it was made, and only while no record of it made stands.
TEST_F(JournalTest, AFolderRecordedAsAboutToBeMadeIsRemovedWhileItIsThatFolder) {
  const auto folderAt = [this](const char* name) { return (state_.root() / name).string(); };
  {
    dos::Journal killed = open();
    const dos::PrivateDirectory::Note note = killed.folderNote();
    for (const char* name : {"made", "made long ago", "recorded made"}) {
      dos::FileIdentity moment{0, 0, dos::changeTimeNow()};
      if (std::string(name) == "made long ago")
        moment.changed -= std::int64_t{60} * 1000000000;
      note(folderAt(name), moment, false);
      ASSERT_TRUE(fs::create_directory(folderAt(name)));
    }
    // Recorded as made, then another folder took the path.
    note(folderAt("recorded made"), *dos::folderIdentityOf(folderAt("recorded made")), true);
    fs::rename(folderAt("recorded made"), folderAt("moved away"));
    ASSERT_TRUE(fs::create_directory(folderAt("recorded made")));
    // Recorded as about to be made, and never made.
    note(folderAt("never made"), dos::FileIdentity{0, 0, dos::changeTimeNow()}, false);
  }
  dos::Journal next = open();
  EXPECT_EQ(next.removeLeftovers(), Names{folderAt("made")});
  EXPECT_FALSE(fs::exists(folderAt("made")));
  EXPECT_TRUE(fs::is_directory(folderAt("made long ago")));
  EXPECT_TRUE(fs::is_directory(folderAt("recorded made")));
  EXPECT_TRUE(fs::is_directory(folderAt("moved away")));
}

}  // namespace

// A rewrite in place that a run was killed in: the next run finds the file
// as the rewrite left it and undoes it, or finds it complete, or finds it
// changed by someone else and leaves it.
TEST_F(JournalTest, ARewriteInPlaceAKilledRunLeftIsUndoneOrLeftAsFound) {
  const std::string old = "HEAD old tail bytes";
  const std::string now = "HEAD new tail, longer";
  struct Case {
    std::string leftAs;  // what the file holds when the next run comes
    std::string said;
    std::string after;
  };
  const std::size_t from = 5;
  const std::string midway = now.substr(0, 9) + old.substr(9);
  const std::string reserved = old + std::string(now.size() - old.size(), '\0');
  const Case cases[] = {
      {midway, "undid what a killed run wrote over in A.ZIP; it holds what it held before", old},
      {reserved, "undid what a killed run wrote over in A.ZIP; it holds what it held before", old},
      {now, "A.ZIP: what a killed run wrote over in place was complete", now},
      {"HEAD an upload", "A.ZIP changed since a killed run began to write over it; left as it is",
       "HEAD an upload"},
  };
  for (const Case& c : cases) {
    writeBytes("A.ZIP", old);
    {
      dos::Journal killed = open();
      const std::optional<dos::FileIdentity> file = dos::identityOf(dos::Exact("A.ZIP"));
      ASSERT_TRUE(file);
      ASSERT_TRUE(killed.note().keeper.keep("A.ZIP", *file, from,
                                            std::string_view(old).substr(from),
                                            std::string_view(now).substr(from)));
      writeBytes("A.ZIP", c.leftAs);
    }
    dos::Journal next = open();
    EXPECT_EQ(next.repairRewrites(), Names{c.said}) << c.said;
    EXPECT_EQ(readBytes("A.ZIP"), c.after) << c.said;
    // The copy goes with it; a second look finds nothing.
    EXPECT_EQ(next.repairRewrites(), Names{}) << c.said;
    next.removeLeftovers();
    next.finish();
  }
}
