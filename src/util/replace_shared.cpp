// What the replace routine says the same way on every host.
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

bool ReplaceableFile::partsFit(const std::vector<FilePart>& parts) const {
  for (const FilePart& part : parts)
    if (part.fromFile && (part.from > state_.size || part.length > state_.size - part.from))
      return false;
  return true;
}

Status ReplaceableFile::newTailOf(const std::vector<FilePart>& parts, std::uint64_t& same,
                                  std::string_view& tail, std::string& held) const {
  std::size_t first = 0;
  same = 0;
  for (; first < parts.size() && parts[first].fromFile && parts[first].from == same; ++first)
    same += parts[first].length;
  tail = {};
  held.clear();
  if (first + 1 == parts.size() && !parts[first].fromFile) {
    tail = parts[first].bytes;
    return success();
  }
  std::uint64_t copied = 0;
  for (std::size_t i = first; i < parts.size(); ++i)
    copied += parts[i].fromFile ? parts[i].length : 0;
  if (copied > kLargestRead)
    return tooLarge(path_);
  for (std::size_t i = first; i < parts.size(); ++i) {
    if (!parts[i].fromFile) {
      held.append(parts[i].bytes);
      continue;
    }
    const Result<std::vector<unsigned char>> bytes =
        readRange(parts[i].from, static_cast<std::size_t>(parts[i].length));
    if (!bytes)
      return failure(bytes.reason());
    if (bytes->size() != parts[i].length)
      return changedDuringRun(path_);
    held.append(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  }
  tail = held;
  return success();
}

Failure tooLarge(const std::string& path) {
  return failure(path + " is larger than 1 GiB, more than is read whole; left as it is");
}

}  // namespace dos
