// What the replace routine says the same way on every host.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "util/replace.h"
#include "util/replace_steps.h"

namespace dos {

// Holds the host-independent half of replacing a file: bounds checks, reading, the plan of a
// rewrite in place, and shared failure messages. Whole-file and keep-the-start replacements are
// both turned into a list of parts for the host's replaceParts. That checks the parts with
// partsFit before planRewrite, whose subtractions rely on it. Planning only reads, so a failure
// there leaves the file untouched.
Failure changedDuringRun(const std::string& path) {
  return failure(path + " changed during the run; left as it is", Failure::Kind::ChangedDuringRun);
}

bool ReplaceableFile::partsFit(const std::vector<FilePart>& parts) const {
  // The start is compared first, so the subtraction cannot wrap. In a 5-byte file, 4 bytes from
  // offset 2 are refused, since only 3 remain.
  for (const FilePart& part : parts)
    if (part.fromFile && (part.from > state_.size || part.length > state_.size - part.from))
      return false;
  return true;
}

// Clearing read_ matters as much as clearing the bytes: planRewrite would otherwise take the
// previous file's contents for this one's old tail.
void ReplaceableFile::startOver(const std::string& path) {
  path_ = path;
  contents_.clear();
  read_ = false;
  refusedAsReadOnly_ = false;
  modifiedTimeKept_ = false;
}

Result<std::vector<unsigned char>> ReplaceableFile::readRange(std::uint64_t offset,
                                                              std::size_t length) const {
  if (!isOpen())
    return failure("no file open");
  std::vector<unsigned char> bytes;
  if (Status read = readOpenFile(offset, length, bytes); !read)
    return failure(read.reason());
  return bytes;
}

Status ReplaceableFile::read() {
  if (!isOpen())
    return failure("no file open");
  // Checked before the size is narrowed to size_t and memory is taken for it.
  if (state_.size > kLargestRead)
    return tooLarge(path_);
  Result<std::vector<unsigned char>> bytes = readRange(0, static_cast<std::size_t>(state_.size));
  if (!bytes)
    return failure(bytes.reason());
  contents_ = bytes.take();
  read_ = true;
  return success();
}

Status ReplaceableFile::replace(std::string_view bytes, const std::string& newName,
                                const NewFileNote& note) {
  return replaceKeeping(0, bytes, newName, note);
}

Status ReplaceableFile::replaceKeeping(std::uint64_t kept, std::string_view tail,
                                       const std::string& newName, const NewFileNote& note) {
  // With `kept` 0 the copied part is empty; planRewrite steps over it and is left with the one
  // written part.
  return replaceParts({FilePart::copied(0, kept), FilePart::written(tail)}, newName, note);
}

Status ReplaceableFile::planRewrite(const std::vector<FilePart>& parts,
                                    replacing::RewritePlan& plan) const {
  std::size_t first = 0;
  plan.kept = 0;
  // Only parts that already lie where they will go count as kept. For "headrectail." as bytes 0-3,
  // "RECORD", bytes 7-11, this stops with kept 4 and first 1.
  for (; first < parts.size() && parts[first].fromFile && parts[first].from == plan.kept; ++first)
    plan.kept += parts[first].length;
  plan.tail = {};
  plan.held.clear();
  std::uint64_t copied = 0;
  for (std::size_t i = first; i < parts.size(); ++i)
    copied += parts[i].fromFile ? parts[i].length : 0;
  if (copied > kLargestRead || state_.size - plan.kept > kLargestRead)
    return rewrittenTooFar(path_, plan.kept);
  // A lone written part is only viewed, so the caller's bytes must outlive the plan.
  if (first + 1 == parts.size() && !parts[first].fromFile) {
    plan.tail = parts[first].bytes;
  } else {
    // Copied parts are read into memory now, because writing in place could overwrite them before
    // they are moved. The example above gives "RECORDtail.".
    for (std::size_t i = first; i < parts.size(); ++i) {
      if (!parts[i].fromFile) {
        plan.held.append(parts[i].bytes);
        continue;
      }
      const Result<std::vector<unsigned char>> bytes =
          readRange(parts[i].from, static_cast<std::size_t>(parts[i].length));
      if (!bytes)
        return failure(bytes.reason());
      if (bytes->size() != parts[i].length)
        return changedDuringRun(path_);
      plan.held.append(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    }
    // Taken after the last append, which may move the buffer. The view points into this plan's own
    // `held`.
    plan.tail = plan.held;
  }
  // What the file holds after the kept bytes is put back should writing
  // over it fail.
  if (plan.kept == 0 && read_) {
    plan.oldTail = contents_;
    return success();
  }
  Result<std::vector<unsigned char>> oldTail =
      readRange(plan.kept, static_cast<std::size_t>(state_.size - plan.kept));
  if (!oldTail)
    return failure(oldTail.reason());
  // A short old tail could not restore the file, so it counts as a change.
  if (oldTail->size() != state_.size - plan.kept)
    return changedDuringRun(path_);
  plan.oldTail = oldTail.take();
  return success();
}

Status replacing::replaceOpened(ReplaceableFile& file, const Status& opened,
                                const std::string& path, std::string_view bytes,
                                const std::string& newName, const NewFileNote& note,
                                const FileState* expected) {
  if (!opened)
    return opened;
  if (expected != nullptr && file.state() != *expected)
    return changedDuringRun(path);
  return file.replace(bytes, newName, note);
}

bool replacing::writeEachPart(
    const std::vector<FilePart>& parts,
    const std::function<bool(const FilePart&, std::uint64_t at)>& copy,
    const std::function<bool(std::string_view, std::uint64_t at)>& write) {
  std::uint64_t at = 0;
  for (const FilePart& part : parts) {
    // Stops at the first failure, leaving earlier parts written. Lengths 4, 6 and 5 go to offsets
    // 0, 4 and 10.
    if (part.fromFile ? !copy(part, at) : !write(part.bytes, at))
      return false;
    at += part.length;
  }
  return true;
}

Failure tooLarge(const std::string& path) {
  return failure(path + " is larger than 1 GiB, more than is read whole; left as it is");
}

Failure rewrittenTooFar(const std::string& path, std::uint64_t from) {
  return failure(path + " would be rewritten in place from byte " + std::to_string(from) +
                 ", more than 1 GiB; left as it is");
}

}  // namespace dos
