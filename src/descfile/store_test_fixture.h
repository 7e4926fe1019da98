// The scratch directory of the description store's tests.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "descfile/store.h"
#include "driver/globals.h"
#include "util/dirs.h"
#include "util/dos.h"

namespace store_test {

namespace fs = std::filesystem;

inline std::string readBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void writeBytes(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Each test runs in a fresh directory of its own, made current.
class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = dos::getCwd();
    std::random_device random;
    dir_ = fs::temp_directory_path() / ("labelist-store-" + std::to_string(random()));
    fs::create_directories(dir_);
    ASSERT_EQ(changeDriveDir(dir_.string()), 0);
    descriptionStore = DescriptionStore();
    storeChanged = 0;
    runFailed = false;
  }
  void TearDown() override {
    changeDriveDir(home_);
    // A read-only file could not be removed on every host.
    for (const fs::directory_entry& entry : fs::directory_iterator(dir_))
      dos::setAttributes(entry.path().string(), 0);
    fs::remove_all(dir_);
  }

  fs::path file(const std::string& name) const { return dir_ / name; }
  std::string descript() const { return readBytes(file("descript.ion")); }
  std::vector<std::string> namesInDir() const {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir_))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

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

 private:
  std::string home_;
  fs::path dir_;
};

}  // namespace store_test
