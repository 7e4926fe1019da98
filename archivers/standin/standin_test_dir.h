// A fresh directory for each test of the stand-in's file handling.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "standin_files.h"

class InTempDir : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() /
          ("standin-test-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
           "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  void write(const std::string& name, const Bytes& content) {
    std::ofstream(dir / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(content.data()),
               static_cast<std::streamsize>(content.size()));
  }
  std::string at(const std::string& name) { return (dir / name).string(); }
  // findArchive for the base name in the directory: the path of `found`, or
  // an error that contains `error` when that is not empty.
  void expectFound(const std::string& base, const std::string& found, const std::string& error) {
    std::string path;
    const std::string got = findArchive(at(base), "zip", path);
    if (error.empty()) {
      EXPECT_EQ(got, "") << base;
      EXPECT_EQ(path, at(found)) << base;
    } else {
      EXPECT_NE(got.find(error), std::string::npos) << base << ": " << got;
    }
  }
  std::filesystem::path dir;
};
