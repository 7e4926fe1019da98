/*
 * Walks directories through open descriptors: current() opens the start, subdirectory() opens a
 * child relative to its parent's descriptor, and enter() goes to whatever directory the descriptor
 * holds. Each place passes its device number to its children, and listing and opening both compare
 * against it.
 */
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "util/descriptor_posix.h"
#include "util/dir_walk.h"

namespace dos {

namespace {

// Call it before anything else can change errno; in a return statement the reason is built before
// a local descriptor closes.
Failure lastError() {
  return failure(std::strerror(errno));
}

}  // namespace

void DirectoryPlace::closeHandle(std::intptr_t handle) {
  ::close(static_cast<int>(handle));
}

Result<DirectoryPlace> DirectoryPlace::current() {
  FileDescriptor fd(open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  struct stat info;
  if (!fd.isOpen() || fstat(fd.get(), &info) != 0)
    return lastError();
  return DirectoryPlace(fd.release(), static_cast<std::uint64_t>(info.st_dev), ".");
}

Result<std::vector<std::string>> DirectoryPlace::subdirectoryNames() const {
  // A descriptor of its own: reading the directory moves its position.
  FileDescriptor fd(openat(static_cast<int>(handle_), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd.isOpen())
    return lastError();
  // When this fails, fd still owns the descriptor and closes it.
  DIR* dir = fdopendir(fd.get());
  if (!dir)
    return lastError();
  fd.release();  // the directory stream owns it now
  std::vector<std::string> names;
  // readdir gives null at the end and on failure alike; only errno tells them apart, so it is
  // zeroed before each call.
  errno = 0;
  while (const dirent* entry = readdir(dir)) {
    if (entry->d_name[0] == '.')
      continue;
    // Some file systems report no type, so DT_UNKNOWN passes and fstatat decides. An entry that
    // has vanished by then is skipped.
    if (entry->d_type != DT_DIR && entry->d_type != DT_UNKNOWN)
      continue;
    struct stat info;
    if (fstatat(dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISDIR(info.st_mode) && static_cast<std::uint64_t>(info.st_dev) == device_)
      names.push_back(entry->d_name);
    errno = 0;
  }
  // Saved because closedir may change errno.
  const int error = errno;
  closedir(dir);
  if (error != 0)
    return failure(std::strerror(error));
  std::sort(names.begin(), names.end());
  return names;
}

Result<DirectoryPlace> DirectoryPlace::subdirectory(const std::string& name) const {
  FileDescriptor fd(openat(static_cast<int>(handle_), name.c_str(),
                           O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd.isOpen())
    return lastError();
  struct stat info;
  if (fstat(fd.get(), &info) != 0 || static_cast<std::uint64_t>(info.st_dev) != device_)
    return failure("it is on another file system");
  return DirectoryPlace(fd.release(), device_, path_ + "/" + name);
}

Status DirectoryPlace::enter() const {
  if (fchdir(static_cast<int>(handle_)) != 0)
    return lastError();
  return success();
}

}  // namespace dos
