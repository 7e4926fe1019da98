// What the replace routine says the same way on every host.
#include <cstdint>
#include <string>
#include <vector>

#include "util/replace.h"

namespace dos {

namespace {

constexpr const char* kChangedDuringRun = " changed during the run; left as it is";

}  // namespace

Failure changedDuringRun(const std::string& path) {
  return failure(path + kChangedDuringRun);
}

bool isChangedDuringRun(const std::string& reason) {
  return reason.find(kChangedDuringRun) != std::string::npos;
}

Failure tooLarge(const std::string& path) {
  return failure(path + " is larger than 1 GiB, more than is read whole; left as it is");
}

Result<std::vector<unsigned char>> ReplaceableFile::bytesFrom(std::uint64_t kept) {
  if (kept == 0) {
    if (!read_) {
      if (Status readFirst = read(); !readFirst)
        return failure(readFirst.reason());
    }
    return contents_;
  }
  if (state_.size - kept > kLargestRead)
    return tooLarge(path_);
  return readRange(kept, static_cast<std::size_t>(state_.size - kept));
}

}  // namespace dos
