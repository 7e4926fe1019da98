// A file written over in place on Windows: the primitives the shared
// rewrite (replace_in_place.cpp) works with, on the open file.
#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "util/handle_identity_win32.h"
#include "util/replace_bytes_win32.h"
#include "util/replace_steps.h"

namespace dos::replacing {

namespace {

bool setEnd(HANDLE file, std::uint64_t size) {
  LARGE_INTEGER end;
  end.QuadPart = static_cast<LONGLONG>(size);
  return ::SetFilePointerEx(file, end, nullptr, FILE_BEGIN) && ::SetEndOfFile(file);
}

class InPlaceHandle : public InPlaceFile {
 public:
  InPlaceHandle(HANDLE file, const std::string& path) : file_(file), path_(path) {}

  std::optional<FileIdentity> identity() override { return identityOfHandle(file_); }

  // The allocation asked for, or else the new end; the file as it was when
  // there is no room.
  Status reserve(std::uint64_t, std::uint64_t size) override {
    LARGE_INTEGER current;
    if (!::GetFileSizeEx(file_, &current))
      return withCode("cannot read " + path_);
    if (static_cast<LONGLONG>(size) <= current.QuadPart)
      return success();
    FILE_ALLOCATION_INFO allocation{};
    allocation.AllocationSize.QuadPart = static_cast<LONGLONG>(size);
    if (::SetFileInformationByHandle(file_, FileAllocationInfo, &allocation, sizeof allocation) ||
        setEnd(file_, size))
      return success();
    const Failure failed = withCode("no room to write " + path_ + " over in place; left as it was");
    setEnd(file_, static_cast<std::uint64_t>(current.QuadPart));
    return failed;
  }

  bool writeAt(std::string_view bytes, std::uint64_t offset) override {
    return replacing::writeAt(file_, bytes, offset);
  }

  bool endAtAndSync(std::uint64_t size) override {
    return setEnd(file_, size) && ::FlushFileBuffers(file_);
  }

  Failure failed(const std::string& what) const override { return withCode(what); }

 private:
  HANDLE file_;
  const std::string& path_;
};

}  // namespace

Status rewriteOpenFile(HANDLE file, const RewritePlan& plan, const std::string& path,
                       const RewriteKeeper& keeper) {
  InPlaceHandle target(file, path);
  return rewriteInPlace(target, plan, path, keeper);
}

}  // namespace dos::replacing
