/*
 * Lets an archiver work on a copy of an archive and then writes back only the stretch that
 * changed. make() opens the archive and copies it out. Once the archiver has run, putInPlace()
 * compares the copy with archive_ from both ends and hands the replace routine an old head, a new
 * middle and an old tail. path() goes through directory_, so make() must have succeeded before
 * putInPlace() is called.
 */
#include "archive/private_copy.h"

#include <algorithm>
#include <vector>

namespace {

constexpr std::size_t kBlock = std::size_t{1} << 20;
// The most of the archiver's result that is held in memory: what differs
// from the archive as read. The rest is copied from the archive in blocks.
constexpr std::uint64_t kLargestChange = std::uint64_t{64} << 20;

// How many bytes the two files begin with alike, at most `limit`; none
// where either cannot be read.
std::uint64_t sameAtStart(const dos::ReplaceableFile& a, const dos::ReplaceableFile& b,
                          std::uint64_t limit) {
  std::uint64_t same = 0;
  while (same < limit) {
    const std::size_t length =
        static_cast<std::size_t>(std::min<std::uint64_t>(kBlock, limit - same));
    const auto x = a.readRange(same, length);
    const auto y = b.readRange(same, length);
    if (!x || !y)
      return same;
    // Only bytes present in both blocks are compared. Fewer equal bytes than were asked for,
    // through a difference or a short read, end the loop.
    const std::size_t common = std::min(x->size(), y->size());
    const std::size_t equal = static_cast<std::size_t>(
        std::mismatch(x->begin(), x->begin() + static_cast<long>(common), y->begin()).first -
        x->begin());
    same += equal;
    if (equal < length)
      break;
  }
  return same;
}

// How many bytes the two files end with alike, at most `limit`.
std::uint64_t sameAtEnd(const dos::ReplaceableFile& a, const dos::ReplaceableFile& b,
                        std::uint64_t limit) {
  const std::uint64_t aSize = a.state().size, bSize = b.state().size;
  std::uint64_t same = 0;
  while (same < limit) {
    const std::size_t length =
        static_cast<std::size_t>(std::min<std::uint64_t>(kBlock, limit - same));
    // `limit` must not exceed either file's size, or these unsigned offsets would wrap.
    const auto x = a.readRange(aSize - same - length, length);
    const auto y = b.readRange(bSize - same - length, length);
    // The blocks are compared from their last bytes backwards, so a short one would be lined up
    // wrongly; it ends the count instead.
    if (!x || !y || x->size() != length || y->size() != length)
      return same;
    const std::size_t equal = static_cast<std::size_t>(
        std::mismatch(x->rbegin(), x->rend(), y->rbegin()).first - x->rbegin());
    same += equal;
    if (equal < length)
      break;
  }
  return same;
}

}  // namespace

PrivateCopy::~PrivateCopy() {
  if (directory_ != nullptr)
    directory_->clear();
}

Status PrivateCopy::make(OwnWorkspace& workspace, const std::string& name,
                         dos::ReplaceableFile::Access access, const std::string& copyName) {
  if (Status opened = archive_.open(name, access); !opened)
    return opened;
  const Result<const dos::PrivateDirectory*> directory = workspace.privateDirectory();
  if (!directory)
    return failure(directory.reason());
  // Set before the copy is made: path() needs it, and the destructor then clears up after a copy
  // that fails halfway.
  directory_ = *directory;
  copyName_ = copyName;
  name_ = name;
  return archive_.copyTo(path());
}

Status PrivateCopy::putInPlace(const dos::NewFileNote& note) {
  dos::ReplaceableFile result;
  if (Status opened = result.open(path(), dos::ReplaceableFile::Access::Read); !opened)
    return opened;
  const std::uint64_t oldSize = archive_.state().size, newSize = result.state().size;
  const std::uint64_t before = sameAtStart(archive_, result, std::min(oldSize, newSize));
  // replaced_ stays false here, so modifiedTimeKept() answers true.
  if (before == oldSize && before == newSize)
    return success();
  // The tail may claim only what the head left of the shorter file. From "aaa" to "aaaaa" the head
  // is 3, the limit 0 and `changed` 5 - 3 - 0 = 2; a tail of 3 as well would make it wrap.
  const std::uint64_t behind = sameAtEnd(archive_, result, std::min(oldSize, newSize) - before);
  const std::uint64_t changed = newSize - before - behind;
  if (changed > kLargestChange)
    return failure(name_ +
                   ": the archiver's result differs from it in more than 64 MiB; left as it was");
  const Result<std::vector<unsigned char>> middle =
      result.readRange(before, static_cast<std::size_t>(changed));
  if (!middle)
    return failure(middle.reason());
  if (middle->size() != changed)
    return failure("the archiver's result " + path() + " was cut short while it was read");
  const std::string_view written(reinterpret_cast<const char*>(middle->data()), middle->size());
  archive_.keepModifiedTime();
  // Set before the outcome is known, so that after a failed replace modifiedTimeKept() still asks
  // archive_.
  replaced_ = true;
  // The tail's offset counts in the old archive, not in the result. `written` only views `middle`,
  // which has to outlive this call.
  return archive_.replaceParts({dos::FilePart::copied(0, before), dos::FilePart::written(written),
                                dos::FilePart::copied(oldSize - behind, behind)},
                               {}, note);
}
