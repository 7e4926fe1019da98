#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "util/dir_walk.h"

namespace dos {

namespace {

Failure lastError() {
  return failure(std::strerror(errno));
}

}  // namespace

DirectoryPlace::DirectoryPlace(std::intptr_t handle, std::uint64_t device, std::string path)
    : handle_(handle), device_(device), path_(std::move(path)) {}

DirectoryPlace::DirectoryPlace(DirectoryPlace&& other) noexcept
    : handle_(other.handle_), device_(other.device_), path_(std::move(other.path_)) {
  other.handle_ = -1;
}

DirectoryPlace& DirectoryPlace::operator=(DirectoryPlace&& other) noexcept {
  if (this != &other) {
    release();
    handle_ = other.handle_;
    device_ = other.device_;
    path_ = std::move(other.path_);
    other.handle_ = -1;
  }
  return *this;
}

DirectoryPlace::~DirectoryPlace() {
  release();
}

void DirectoryPlace::release() {
  if (handle_ >= 0)
    close(static_cast<int>(handle_));
  handle_ = -1;
}

Result<DirectoryPlace> DirectoryPlace::current() {
  const int fd = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0)
    return lastError();
  struct stat info;
  if (fstat(fd, &info) != 0) {
    const Failure failed = lastError();
    close(fd);
    return failed;
  }
  return DirectoryPlace(fd, static_cast<std::uint64_t>(info.st_dev), ".");
}

Result<std::vector<std::string>> DirectoryPlace::subdirectoryNames() const {
  // A descriptor of its own: reading the directory moves its position.
  const int fd = openat(static_cast<int>(handle_), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0)
    return lastError();
  DIR* dir = fdopendir(fd);
  if (!dir) {
    const Failure failed = lastError();
    close(fd);
    return failed;
  }
  std::vector<std::string> names;
  errno = 0;
  while (const dirent* entry = readdir(dir)) {
    if (entry->d_name[0] == '.')
      continue;
    if (entry->d_type != DT_DIR && entry->d_type != DT_UNKNOWN)
      continue;
    struct stat info;
    if (fstatat(dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISDIR(info.st_mode) && static_cast<std::uint64_t>(info.st_dev) == device_)
      names.push_back(entry->d_name);
    errno = 0;
  }
  const int error = errno;
  closedir(dir);
  if (error != 0)
    return failure(std::strerror(error));
  std::sort(names.begin(), names.end());
  return names;
}

Result<DirectoryPlace> DirectoryPlace::subdirectory(const std::string& name) const {
  const int fd = openat(static_cast<int>(handle_), name.c_str(),
                        O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0)
    return lastError();
  struct stat info;
  if (fstat(fd, &info) != 0 || static_cast<std::uint64_t>(info.st_dev) != device_) {
    close(fd);
    return failure("it is on another file system");
  }
  return DirectoryPlace(fd, device_, path_ + "/" + name);
}

Status DirectoryPlace::enter() const {
  if (fchdir(static_cast<int>(handle_)) != 0)
    return lastError();
  return success();
}

}  // namespace dos
