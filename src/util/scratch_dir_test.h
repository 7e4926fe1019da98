// For the tests: a fresh directory of their own, and the few file helpers
// they share.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include "util/dirs.h"
#include "util/names.h"
#include "util/result.h"

namespace scratch_test {

namespace fs = std::filesystem;

// A result's value, or nothing when the step failed: what a test compares.
template <typename T>
std::optional<T> valueOf(const Result<T>& result) {
  return result ? std::optional<T>(*result) : std::nullopt;
}

inline void writeBytes(const fs::path& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary) << bytes;
}

// The bytes of a regular file; nothing when there is no such file.
inline std::optional<std::string> readBytesIfFile(const fs::path& file) {
  if (!fs::is_regular_file(file))
    return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  if (!in)
    return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The bytes of a file; empty when there is no such file.
inline std::string readBytes(const fs::path& file) {
  return readBytesIfFile(file).value_or("");
}

// The names in a directory, sorted byte for byte.
inline std::vector<std::string> namesIn(const fs::path& dir) {
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(dir))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A directory made fresh under the temporary directory, removed with all it
// holds when the object goes.
class ScratchDir {
 public:
  ScratchDir() : root_(makeFreshDirectory()) {}
  ~ScratchDir() { remove(); }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const fs::path& root() const { return root_; }
  // The host path of `name` inside the directory.
  std::string path(const std::string& name) const { return (root_ / name).string(); }

  // Whether the directory is gone (or was never made).
  bool remove() const {
    if (root_.empty())
      return true;
    clearAttributes();
    std::error_code error;
    fs::remove_all(root_, error);
    return !error;
  }

 private:
  // A name that is taken already is never reused, so tests running at the
  // same time each get a directory of their own.
  static fs::path makeFreshDirectory() {
    std::random_device random;
    const fs::path temp = fs::temp_directory_path();
    for (unsigned attempt = 0;; ++attempt) {
      const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
      const fs::path candidate = temp / ("labelist-test-" + std::to_string(random()) + "-" +
                                         std::to_string(now) + "-" + std::to_string(attempt));
      if (fs::create_directory(candidate))
        return candidate;
    }
  }

  // A read-only file could not be removed on every host (on Windows the
  // owner's write permission is the read-only attribute). Links are left as
  // they are: what they point at is no part of the directory.
  void clearAttributes() const {
    std::error_code error;
    for (auto entry = fs::recursive_directory_iterator(root_, error);
         !error && entry != fs::recursive_directory_iterator(); entry.increment(error))
      if (std::error_code ignored; !entry->is_symlink(ignored))
        fs::permissions(entry->path(), fs::perms::owner_write, fs::perm_options::add, ignored);
  }

  fs::path root_;
};

// Each test runs in a ScratchDir of its own, made current with its drive,
// and goes back to where it started when it ends.
class ScratchDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = dos::getCwd();
    ASSERT_FALSE(home_.empty());
    scratch_.emplace();
    ASSERT_TRUE(changeDriveDir(scratchDir().string())) << scratchDir();
  }
  void TearDown() override {
    goHome();
    if (scratch_ && !scratch_->remove())
      ADD_FAILURE() << "scratch directory not removed: " << scratchDir();
    scratch_.reset();
  }

  void goHome() const { static_cast<void>(changeDriveDir(home_)); }
  const fs::path& scratchDir() const { return scratch_->root(); }
  fs::path file(const std::string& name) const { return scratchDir() / name; }
  std::vector<std::string> namesInDir() const { return namesIn(scratchDir()); }

 private:
  std::string home_;
  std::optional<ScratchDir> scratch_;
};

}  // namespace scratch_test
