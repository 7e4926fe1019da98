// A file written over in place on a POSIX host: the primitives the shared
// rewrite (replace_in_place.cpp) works with, on the open file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "util/replace_bytes_posix.h"
#include "util/replace_new_file_posix.h"
#include "util/replace_steps.h"

namespace dos::replacing {

namespace {

class InPlaceDescriptor : public InPlaceFile {
 public:
  InPlaceDescriptor(int fd, const std::string& path) : fd_(fd), path_(path) {}

  std::optional<FileIdentity> identity() override {
    struct stat info;
    if (::fstat(fd_, &info) != 0)
      return std::nullopt;
    return identityFrom(info);
  }

  // Only the range written is reserved: the holes of a sparse file before
  // it stay holes.
  Status reserve(std::uint64_t from, std::uint64_t size) override {
    struct stat before;
    if (::fstat(fd_, &before) != 0)
      return withReason("cannot read " + path_);
    if (size <= from)
      return success();
    const int error =
        ::posix_fallocate(fd_, static_cast<off_t>(from), static_cast<off_t>(size - from));
    if (error == 0)
      return success();
    // What a failed reservation may have added to the end goes again.
    struct stat now;
    if (::fstat(fd_, &now) == 0 && now.st_size != before.st_size)
      static_cast<void>(::ftruncate(fd_, before.st_size));
    errno = error;
    return withReason("no room to write " + path_ + " over in place; left as it was");
  }

  bool writeAt(std::string_view bytes, std::uint64_t offset) override {
    return replacing::writeAt(fd_, bytes, offset);
  }

  bool endAtAndSync(std::uint64_t size) override {
    return ::ftruncate(fd_, static_cast<off_t>(size)) == 0 && ::fsync(fd_) == 0;
  }

  Failure failed(const std::string& what) const override { return withReason(what); }

 private:
  int fd_;
  const std::string& path_;
};

}  // namespace

Status rewriteOpenFile(int fd, const RewritePlan& plan, const std::string& path,
                       const RewriteKeeper& keeper) {
  InPlaceDescriptor file(fd, path);
  return rewriteInPlace(file, plan, path, keeper);
}

}  // namespace dos::replacing
