// A file written over in place, the same way on every host, over the
// host's primitives on the open file.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/replace_steps.h"

namespace dos::replacing {

namespace {

std::size_t firstDifference(const std::vector<unsigned char>& old, std::string_view bytes) {
  std::size_t same = 0;
  while (same < old.size() && same < bytes.size() &&
         old[same] == static_cast<unsigned char>(bytes[same]))
    ++same;
  return same;
}

// What the rewrite writes over, and what it writes, given to the keeper
// before the file is touched (before its room is reserved, too).
bool keepRewrite(const RewriteKeeper& keeper, InPlaceFile& file, const std::string& path,
                 std::uint64_t same, std::string_view old, std::string_view bytes) {
  if (!keeper.keep)
    return true;
  const std::optional<FileIdentity> identity = file.identity();
  return identity && keeper.keep(path, *identity, static_cast<std::size_t>(same), old, bytes);
}

}  // namespace

Status rewriteInPlace(InPlaceFile& file, const RewritePlan& plan, const std::string& path,
                      const RewriteKeeper& keeper) {
  const std::vector<unsigned char>& oldTail = plan.oldTail;
  // Nothing after the kept bytes is "", never a null pointer, for the keeper.
  const std::string_view oldBytes =
      oldTail.empty()
          ? std::string_view("")
          : std::string_view(reinterpret_cast<const char*>(oldTail.data()), oldTail.size());
  const std::size_t sameInTail = firstDifference(oldTail, plan.tail);
  const std::uint64_t same = plan.kept + sameInTail;
  const std::string_view overwritten = oldBytes.substr(sameInTail);
  const std::string_view written = plan.tail.substr(sameInTail);
  if (!keepRewrite(keeper, file, path, same, overwritten, written))
    return failure("cannot keep what " + path +
                   " holds before it is written over in place; left as it was");
  const auto done = [&keeper] {
    if (keeper.done)
      keeper.done();
  };
  const std::uint64_t newSize = plan.kept + plan.tail.size();
  if (Status reserved = file.reserve(same, newSize); !reserved) {
    done();
    return reserved;
  }
  if (file.writeAt(written, same) && file.endAtAndSync(newSize)) {
    done();
    return success();
  }
  const Failure failed = file.failed("cannot write " + path);
  if (file.writeAt(overwritten, same) && file.endAtAndSync(plan.kept + oldTail.size())) {
    done();
    return failure(failed.reason + "; it holds what it held before");
  }
  return failure(failed.reason + "; what it held before could not be written back either");
}

}  // namespace dos::replacing
