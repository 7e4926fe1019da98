// The steps of a run through runMain, in a scratch directory, with the
// archivers' command lines recorded instead of run.
#include "driver/dispatch.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "driver/run.h"
#include "util/scratch_dir_test.h"

namespace {

namespace fs = std::filesystem;

using scratch_test::readBytes;
using scratch_test::readBytesIfFile;
using scratch_test::writeBytes;

class RunSteps : public scratch_test::ScratchDirTest {
 protected:
  int run(std::vector<std::string> words) {
    words.insert(words.begin(), "labelist");
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int status = runMain(words, [this](const std::string& line) {
      lines_.push_back(line);
      commentSeen_.push_back(readBytesIfFile("comment").value_or("<none>"));
      return 0;
    });
    stdout_ = testing::internal::GetCapturedStdout();
    stderr_ = testing::internal::GetCapturedStderr();
    return status;
  }

  std::vector<std::string> lines_;
  std::vector<std::string> commentSeen_;
  std::string stdout_;
  std::string stderr_;
};

const std::string list =
    "A.ZIP 1 d first\r\n"
    "B.TXT 2 d second\r\n";
const std::string firstLineA = "A.ZIP               1  d         first";
const std::string firstLineB = "B.TXT               2  d         second";

TEST_F(RunSteps, EachOptionInstallsTheRecordItsOwnWay) {
  writeBytes("list", list);
  writeBytes("A.ZIP", "a");
  writeBytes("B.TXT", "b");
  writeBytes("C.ZIP", "c");  // no record
  EXPECT_EQ(run({"list", "*.*", "-t", "-4", "-c"}), 0) << stderr_;
  EXPECT_EQ(stdout_, "Working on...\nA.ZIP\nB.TXT\nC.ZIP\nlist\n");
  EXPECT_EQ(readBytes("dir"), firstLineA + "\r\n" + firstLineB + "\r\n");
  EXPECT_EQ(readBytes("descript.ion"), "a.zip first\r\nb.txt second\r\n");
  EXPECT_EQ(lines_, std::vector<std::string>{"pkzip -z a <comment >tcomment"});
  EXPECT_EQ(commentSeen_, std::vector<std::string>{"\r\n" + firstLineA + "\r\n"});
  EXPECT_FALSE(fs::exists("comment"));
}

TEST_F(RunSteps, WithoutCommentsNoScratchFileIsMade) {
  writeBytes("list", list);
  writeBytes("A.ZIP", "a");
  EXPECT_EQ(run({"list", "A.ZIP", "-t", "-4"}), 0) << stderr_;
  EXPECT_EQ(namesInDir(), (std::vector<std::string>{"A.ZIP", "descript.ion", "dir", "list"}));
}

TEST_F(RunSteps, ADestinationThatCannotBeOpenedLosesOnlyItsCopy) {
  writeBytes("list", list);
  writeBytes("A.ZIP", "a");
  fs::create_directory("dir");
  EXPECT_EQ(run({"list", "A.ZIP", "-t", "-4"}), 1);
  EXPECT_NE(stderr_.find("dir"), std::string::npos) << stderr_;
  EXPECT_EQ(readBytes("descript.ion"), "a.zip first\r\n");
}

TEST_F(RunSteps, RecordsGoIntoTheListItselfOneAfterTheOther) {
  writeBytes("list", list);
  writeBytes("A.ZIP", "a");
  writeBytes("B.TXT", "b");
  EXPECT_EQ(run({"list", "*.*", "-tlist"}), 0) << stderr_;
  EXPECT_EQ(readBytes("list"), list + firstLineA + "\r\n" + firstLineB + "\r\n");
}

TEST_F(RunSteps, ListingRecordGoesBackToTheList) {
  writeBytes("list", "");
  writeBytes("A.ZIP", "a");
  writeBytes("B.ZIP", "b");
  int listings = 0;
  testing::internal::CaptureStdout();
  const int status = runMain({"labelist", "list", "*.ZIP", "-g"}, [&](const std::string& line) {
    ++listings;
    if (line == "pkzip -v A >labelist")
      writeBytes("labelist", "Archive:  A.ZIP\r\nA.ZIP           48213  03-15-91  Handy\r\n\r\n");
    return 0;
  });
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(status, 0);
  EXPECT_EQ(listings, 2);
  // B.ZIP's listing made nothing: A's listing is not searched again for it.
  EXPECT_EQ(readBytes("list"), "A.ZIP           48213  03-15-91  Handy\r\n");
  EXPECT_FALSE(fs::exists("labelist"));
}

}  // namespace
