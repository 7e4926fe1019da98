// The journal's part of a POSIX host: the user's state directory, the key of
// the current directory and the folders of the run's own (journal.h).
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "util/descriptor_posix.h"
#include "util/dos_host.h"
#include "util/process.h"
#include "util/replace_new_file_posix.h"

namespace dos {

namespace {

// Makes each missing directory of the path, for the user alone.
Status makeDirectories(const std::string& path) {
  // The search starts at 1 so that the leading slash yields no empty part: "/a/b" makes "/a", then
  // "/a/b", where no slash is left and substr takes the whole path.
  for (std::string::size_type slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    const std::string part = path.substr(0, slash);
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
      return failure("cannot make " + part + ": " + std::strerror(errno));
    if (slash == std::string::npos)
      break;
  }
  // EEXIST is also what mkdir gives for a plain file of that name, so the finished path is checked
  // to be a directory.
  struct stat info;
  if (::stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
    return failure(path + " is no directory");
  return success();
}

}  // namespace

Result<std::string> stateDirectory() {
  std::string base = getEnv("XDG_STATE_HOME").value_or("");
  // A relative value counts as unset, since it would tie the journals' place to the current
  // directory.
  if (base.empty() || base.front() != '/') {
    const std::string home = getEnv("HOME").value_or("");
    if (home.empty() || home.front() != '/')
      return failure("neither XDG_STATE_HOME nor HOME names a directory");
    base = home + "/.local/state";
  }
  const std::string path = base + "/labelist";
  if (Status made = makeDirectories(path); !made)
    return failure(made.reason());
  return path;
}

// A file already gone counts as removed.
bool removeHostFile(const std::string& path) {
  return ::unlink(path.c_str()) == 0 || errno == ENOENT;
}

Result<std::string> currentDirectoryKey() {
  struct stat info;
  if (::stat(".", &info) != 0)
    return failure("the work directory cannot be read");
  char key[64];
  // Both numbers are in hexadecimal: device 2049 and inode 255 give "801-ff".
  std::snprintf(key, sizeof key, "%llx-%llx", static_cast<unsigned long long>(info.st_dev),
                static_cast<unsigned long long>(info.st_ino));
  return std::string(key);
}

namespace {

// What the folder of that status is, when it is a folder of the user's own.
std::optional<FileIdentity> ownFolderIdentity(const struct stat& info) {
  if (!S_ISDIR(info.st_mode) || info.st_uid != ::geteuid())
    return std::nullopt;
  return identityFrom(info);
}

}  // namespace

std::optional<FileIdentity> folderIdentityOf(const std::string& path) {
  struct stat info;
  // lstat does not follow a symbolic link, so a link at the path fails the directory test and
  // gives no identity.
  if (::lstat(path.c_str(), &info) != 0)
    return std::nullopt;
  return ownFolderIdentity(info);
}

bool removeFolderIfSame(const std::string& path, const FileIdentity& identity) {
  FileDescriptor folder(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  struct stat info;
  if (!folder.isOpen())
    return errno == ENOENT;
  if (::fstat(folder.get(), &info) != 0)
    return false;
  // Judged through the open descriptor, so the files removed below are those of the folder
  // checked, even if the path is renamed meanwhile.
  const std::optional<FileIdentity> now = ownFolderIdentity(info);
  if (!now || !sameInode(*now, identity))
    return false;
  // closedir closes the descriptor its stream was given; a duplicate keeps the folder's own open
  // for unlinkat.
  const int listed = ::fcntl(folder.get(), F_DUPFD_CLOEXEC, 0);
  DIR* entries = listed < 0 ? nullptr : ::fdopendir(listed);
  if (entries == nullptr) {
    if (listed >= 0)
      ::close(listed);
    return false;
  }
  while (const dirent* entry = ::readdir(entries)) {
    const std::string name = entry->d_name;
    // With flags 0 unlinkat removes no subdirectory; whatever stays makes the rmdir below fail,
    // and the result is false.
    if (name != "." && name != "..")
      ::unlinkat(folder.get(), name.c_str(), 0);
  }
  ::closedir(entries);
  return ::rmdir(path.c_str()) == 0 || errno == ENOENT;
}

}  // namespace dos
