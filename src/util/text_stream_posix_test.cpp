// Text streams on a POSIX host in particular: a write that does not reach
// the file, and the check for new files.
#include "util/files.h"
#include "util/text_stream.h"

#include <sys/resource.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>

#include "util/scratch_posix_test.h"

namespace {

using scratch_test::PosixScratch;

using PosixTextStreams = PosixScratch;

// A regular file that takes no more bytes (the file size limit of the
// process; a device such as /dev/full is never opened to be written).
TEST_F(PosixTextStreams, CloseReportsAWriteThatDidNotReachTheFile) {
  struct rlimit before;
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  dos::TextFile out = dos::openText("full", dos::OpenMode::Write);
  ASSERT_NE(out, nullptr);
  struct rlimit limit = before;
  limit.rlim_cur = 2;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
  // The write may fail now or only when the stream is closed.
  static_cast<void>(dos::writeLine(*out, "lost"));
  EXPECT_FALSE(dos::closeText(out));
  EXPECT_EQ(out, nullptr);
  ::setrlimit(RLIMIT_FSIZE, &before);
  std::signal(SIGXFSZ, oldHandler);
}

// The check that a run may make files in a directory makes none that stays,
// and says why it may not.
TEST_F(PosixTextStreams, TheCheckForNewFilesLeavesTheDirectoryAsItWas) {
  std::filesystem::create_directory("area");
  EXPECT_TRUE(dos::canMakeFilesIn("area", true));
  EXPECT_TRUE(std::filesystem::is_empty("area"));
  const Status missing = dos::canMakeFilesIn("missing", true);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.reason(), std::strerror(ENOENT));
}

}  // namespace
