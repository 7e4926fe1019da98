// For the Windows tests of the host layer: a scratch directory, with COMSPEC
// as it was before the test.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

#include "util/files.h"
#include "util/names.h"
#include "util/process.h"
#include "util/scratch_dir_test.h"

namespace scratch_test {

inline std::wstring wide(const std::string& ascii) {
  return std::wstring(ascii.begin(), ascii.end());
}

// A scratch directory, with COMSPEC as it was before the test.
class WindowsScratch : public ScratchDirTest {
 protected:
  void SetUp() override {
    ScratchDirTest::SetUp();
    savedComspec_ = dos::getEnv("COMSPEC");
  }
  void TearDown() override {
    if (savedComspec_)
      ::SetEnvironmentVariableW(L"COMSPEC", wide(*savedComspec_).c_str());
    ScratchDirTest::TearDown();
  }

  // Wine shows every plain file with the archive bit, whatever was set.
  static unsigned attributesBesidesArchive(const std::string& name) {
    return dos::getAttributes(dos::Exact(name)) & ~dos::attrArchive;
  }

  std::optional<std::string> savedComspec_;
};

}  // namespace scratch_test
