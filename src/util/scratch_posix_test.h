// For the POSIX tests of the host layer: a scratch directory, with COMSPEC
// as it was before the test.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

#include "util/scratch_dir_test.h"

namespace scratch_test {

// A scratch directory, with COMSPEC as it was before the test.
class PosixScratch : public ScratchDirTest {
 protected:
  void SetUp() override {
    ScratchDirTest::SetUp();
    const char* comspec = std::getenv("COMSPEC");
    savedComspec_ = comspec ? std::optional<std::string>(comspec) : std::nullopt;
  }
  void TearDown() override {
    if (savedComspec_)
      ::setenv("COMSPEC", savedComspec_->c_str(), 1);
    else
      ::unsetenv("COMSPEC");
    ScratchDirTest::TearDown();
  }

  static bool shell(const std::string& line) { return std::system(line.c_str()) == 0; }

  std::optional<std::string> savedComspec_;
};

}  // namespace scratch_test
