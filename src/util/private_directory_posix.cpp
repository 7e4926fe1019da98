// The run's private directory on a POSIX host: a folder of the temporary
// directory that only the user may enter (private_directory.h).
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>
#include <utility>

#include "util/descriptor_posix.h"
#include "util/dos_host.h"
#include "util/host_posix.h"
#include "util/private_directory.h"
#include "util/process.h"

namespace dos {

// Carries out the private directory's work with POSIX calls: the shared code appends a name to the
// slash-ended base given here and creates the folder through makeOwnFolder, and the object then
// works on files directly inside it. Write and read return failures with the errno text, while
// clear and remove report nothing. An unset or empty TMPDIR gives "/tmp/".
Result<std::string> temporaryFolder() {
  const std::optional<std::string> tmpdir = getEnv("TMPDIR");
  return (tmpdir && !tmpdir->empty() ? *tmpdir : std::string("/tmp")) + "/";
}

Result<bool> makeOwnFolder(const std::string& path) {
  if (::mkdir(path.c_str(), 0700) == 0)
    return true;
  // mkdir gives EEXIST for a file or link of that name too, so nothing already there is taken
  // over; false lets the caller try another name.
  if (errno == EEXIST)
    return false;
  return failure(path + ": " + std::strerror(errno));
}

std::int64_t changeTimeNow() {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
  // Seconds and nanoseconds joined in one count: 2 s and 5 ns give 2000000005.
  return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

std::string PrivateDirectory::pathOf(const std::string& name) const {
  return path_ + '/' + name;
}

Status PrivateDirectory::write(const std::string& name, std::string_view bytes) const {
  const std::string path = pathOf(name);
  FileDescriptor file(
      ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600));
  // The close is checked because some file systems report a failed write only then.
  if (!file.isOpen() || !writeAll(bytes, writerOf(file.get())) || ::close(file.release()) != 0)
    return failure("cannot write " + path + ": " + std::strerror(errno));
  return success();
}

Result<std::string> PrivateDirectory::read(const std::string& name) const {
  const std::string path = pathOf(name);
  FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  struct stat info;
  if (!file.isOpen() || ::fstat(file.get(), &info) != 0)
    return failure("cannot read " + path + ": " + std::strerror(errno));
  Result<std::string> bytes =
      readUpTo(static_cast<std::size_t>(info.st_size), readerOf(file.get()));
  if (!bytes)
    return failure("cannot read " + path + ": " + std::strerror(errno));
  return bytes;
}

void PrivateDirectory::clear() const {
  // A moved-from object has an empty path, from which pathOf would name files of the root.
  if (path_.empty())
    return;
  DirHandle dir(path_);
  if (dir.get() == nullptr)
    return;
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..")
      ::unlink(pathOf(name).c_str());
  }
}

void PrivateDirectory::remove() {
  if (path_.empty())
    return;
  // rmdir takes only an empty folder, so the files must go first.
  clear();
  ::rmdir(path_.c_str());
  path_.clear();
}

}  // namespace dos
