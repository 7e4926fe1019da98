// The scratch directory of the description store's tests.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "descfile/store.h"
#include "driver/globals.h"
#include "util/scratch_dir_test.h"

namespace store_test {

namespace fs = std::filesystem;

using scratch_test::readBytes;
using scratch_test::writeBytes;

// Each test runs in a scratch directory of its own, with an empty store.
class StoreTest : public scratch_test::ScratchDirTest {
 protected:
  void SetUp() override {
    ScratchDirTest::SetUp();
    descriptionStore = DescriptionStore();
    storeChanged = 0;
    runFailed = false;
  }

  std::string descript() const { return readBytes(file("descript.ion")); }

  // Saving an entry for b.zip must fail, report it, fail the run, and leave
  // `old` as the file's contents.
  void expectSaveFailsAndKeeps(const std::string& old) {
    runFailed = false;
    DescriptionStore store;
    std::string name = "b.zip";
    std::string text = "two";
    store.setEntry(name, text);
    testing::internal::CaptureStderr();
    EXPECT_EQ(store.save(), 0);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("descript.ion was not updated"),
              std::string::npos);
    EXPECT_TRUE(runFailed);
    EXPECT_EQ(descript(), old);
  }
};

}  // namespace store_test
