/*
 * Keeps folders open as descriptors and reaches the files in them with the *at calls, by
 * descriptor and a single entry name, so a folder renamed meanwhile still leads to the same place.
 * HeldFolder::typed opens a path with links followed, and below walks down from a held folder name
 * by name without following one. The functions on a FileInFolder check that its name is an entry
 * name before the system sees it. Identities rest on device and inode, and on the change time for
 * files. Most failures are told through errno, which has to be read before another call changes
 * it.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <optional>

#include "util/descriptor_posix.h"
#include "util/dos_host.h"
#include "util/files.h"
#include "util/held_folder.h"
#include "util/host_posix.h"
#include "util/replace_new_file_posix.h"

namespace dos {

// Copies of a HeldFolder share one Held, and with it one descriptor.
struct HeldFolder::Held {
  explicit Held(FileDescriptor held) : fd(std::move(held)) {}
  FileDescriptor fd;
};

namespace {

// A folder is held for the names in it, never read itself: search
// permission is all it needs where the system can hold it so.
#ifdef O_PATH
constexpr int kFolderFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;
#else
// Without O_PATH the folder must be readable too; one with search permission alone does not open.
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#endif

Failure lastError() {
  return failure(std::strerror(errno));
}

// The descriptor is lent: it stays the folder's and must not be closed by the caller.
int folderOf(const HeldFolder& folder) {
  return static_cast<int>(folder.handle());
}

// A name refused by isEntryName leaves errno as it was, so a caller that goes by errno must check
// the name first, as removeIfSame does.
bool statIn(const FileInFolder& file, struct stat& info, bool withoutLinks) {
  return isEntryName(file.name) && ::fstatat(folderOf(file.folder), file.name.c_str(), &info,
                                             withoutLinks ? AT_SYMLINK_NOFOLLOW : 0) == 0;
}

// A regular file of the folder, opened without waiting on a FIFO or a
// device; -1 for anything else (EINVAL for what is no regular file).
int openRegularIn(const FileInFolder& file, int flags) {
  // No system call has failed here, so errno is set by hand for the caller to report.
  if (!isEntryName(file.name)) {
    errno = EINVAL;
    return -1;
  }
  return openRegularDescriptorAt(folderOf(file.folder), file.name, flags, 0666);
}

}  // namespace

Result<HeldFolder> HeldFolder::current() {
  return typed(".");
}

// An empty path means the current directory. O_NOFOLLOW is left out on purpose of the links that a
// typed path may go through.
Result<HeldFolder> HeldFolder::typed(const std::string& path) {
  const std::string host = path.empty() ? std::string(".") : hostPath(path);
  FileDescriptor fd(::open(host.c_str(), kFolderFlags));
  if (!fd.isOpen())
    return lastError();
  return HeldFolder(std::make_shared<const Held>(std::move(fd)));
}

Result<HeldFolder> HeldFolder::below(const std::string& path) const {
  std::string names = path;
  for (char& c : names)
    if (c == '\\')
      c = '/';
  // The walk starts from a duplicate, since `at` is replaced at each step and this folder's own
  // descriptor must stay open.
  FileDescriptor at(::fcntl(folderOf(*this), F_DUPFD_CLOEXEC, 0));
  if (!at.isOpen())
    return lastError();
  for (std::size_t start = 0; start < names.size();) {
    std::size_t end = names.find('/', start);
    if (end == std::string::npos)
      end = names.size();
    const std::string name = names.substr(start, end - start);
    start = end + 1;
    // Empty names and "." are passed over: "A\\B//./C" enters A, B and C, a leading separator does
    // not lead to the root, and an empty path gives this same folder.
    if (name.empty() || name == ".")
      continue;
    // O_NOFOLLOW guards just the last name of a path, which is why each name is opened by itself
    // from the folder before it.
    FileDescriptor next(::openat(at.get(), name.c_str(), kFolderFlags | O_NOFOLLOW));
    if (!next.isOpen())
      return lastError();
    at = std::move(next);
  }
  return HeldFolder(std::make_shared<const Held>(std::move(at)));
}

// Compares device and inode, so the spelling of a path plays no part. "." is looked up at each
// call, and a change of directory changes the answer.
bool HeldFolder::isCurrent() const {
  struct stat held;
  struct stat current;
  return ::fstat(folderOf(*this), &held) == 0 && ::stat(".", &current) == 0 &&
         held.st_dev == current.st_dev && held.st_ino == current.st_ino;
}

bool liesWithin(const HeldFolder& folder, const HeldFolder& top) {
  struct stat wanted;
  if (::fstat(folderOf(top), &wanted) != 0)
    return false;
  FileDescriptor at(::fcntl(folderOf(folder), F_DUPFD_CLOEXEC, 0));
  // Up through each ".." as the file system leads, to the root at most.
  for (int level = 0; at.isOpen() && level < 4096; ++level) {
    struct stat info;
    if (::fstat(at.get(), &info) != 0)
      return false;
    // Compared before the first step up, so a folder lies within itself.
    if (info.st_dev == wanted.st_dev && info.st_ino == wanted.st_ino)
      return true;
    FileDescriptor up(::openat(at.get(), "..", kFolderFlags));
    // At the root ".." is the root again; the same device and inode twice over end the climb.
    struct stat above;
    if (!up.isOpen() || ::fstat(up.get(), &above) != 0 ||
        (above.st_dev == info.st_dev && above.st_ino == info.st_ino))
      return false;
    at = std::move(up);
  }
  return false;
}

Status canMakeFilesIn(const HeldFolder& folder, bool makeOne) {
  const int at = folderOf(folder);
  if (!makeOne) {
    // A new entry needs both write and search permission in the folder. This asks for the
    // permissions and makes nothing, so a full disk does not show.
    if (::faccessat(at, ".", W_OK | X_OK, 0) == 0)
      return success();
    return lastError();
  }
  // A file without a name leaves nothing behind; where the file system has
  // none, a probe of the run's own name goes again while the name is still
  // the probe's.
  if (FileDescriptor(::openat(at, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600)).isOpen())
    return success();
  // These three mean that the system or file system has no nameless files, and the named probe is
  // tried. Any other error is the answer itself.
  if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
    return lastError();
  for (int tries = 0; tries < 100; ++tries) {
    const std::string probe = privateName(".labelist-probe-");
    FileDescriptor made(
        ::openat(at, probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (made.isOpen()) {
      struct stat madeInfo;
      struct stat nowInfo;
      // The name is unlinked while it still leads to the file just made. The answer is success
      // either way, since the file could be made.
      if (::fstat(made.get(), &madeInfo) == 0 &&
          ::fstatat(at, probe.c_str(), &nowInfo, AT_SYMLINK_NOFOLLOW) == 0 &&
          madeInfo.st_dev == nowInfo.st_dev && madeInfo.st_ino == nowInfo.st_ino)
        ::unlinkat(at, probe.c_str(), 0);
      return success();
    }
    if (errno != EEXIST)
      return lastError();
  }
  return failure("no name of the run's own is free there");
}

std::intptr_t HeldFolder::handle() const {
  return held_->fd.get();
}

// Gives null with errno set on failure. Write is not served here and ends as EINVAL.
std::FILE* openInFolder(const FileInFolder& file, OpenMode mode, bool withoutLinks) {
  const int noLinks = withoutLinks ? O_NOFOLLOW : 0;
  int fd = -1;
  const char* streamMode = "rb";
  switch (mode) {
    case OpenMode::Read:
      fd = openRegularIn(file, O_RDONLY | noLinks);
      break;
    case OpenMode::Append:
      fd = openRegularIn(file, O_WRONLY | O_CREAT | O_APPEND | noLinks);
      streamMode = "ab";
      break;
    case OpenMode::Write:
      errno = EINVAL;
      break;
  }
  if (fd < 0)
    return nullptr;
  // From here the stream owns the descriptor; when fdopen fails it does not, and the descriptor is
  // closed by hand.
  std::FILE* stream = ::fdopen(fd, streamMode);
  if (stream == nullptr)
    ::close(fd);
  return stream;
}

// A failed look at the name counts as Missing, whatever the reason.
EntryKind entryKind(const FileInFolder& file, bool withoutLinks) {
  struct stat info;
  return statIn(file, info, withoutLinks) ? kindOf(info) : EntryKind::Missing;
}

std::optional<FileIdentity> identityOf(const FileInFolder& file) {
  struct stat info;
  if (!statIn(file, info, true) || !S_ISREG(info.st_mode))
    return std::nullopt;
  return identityFrom(info);
}

std::optional<std::int64_t> birthTimeOf(const FileInFolder& file, const FileIdentity& identity) {
  if (!isEntryName(file.name))
    return std::nullopt;
  return birthTimeAt(folderOf(file.folder), file.name, identity);
}

// A name already gone is a success, also when it goes between the look and the unlink. The
// identity includes the change time, so a file altered since then is left alone.
Status removeIfSame(const FileInFolder& file, const FileIdentity& identity) {
  struct stat info;
  if (!isEntryName(file.name))
    return notTheFileMade;
  if (!statIn(file, info, true))
    return errno == ENOENT ? success() : failure(std::strerror(errno));
  if (!S_ISREG(info.st_mode) || identityFrom(info) != identity)
    return notTheFileMade;
  if (::unlinkat(folderOf(file.folder), file.name.c_str(), 0) != 0 && errno != ENOENT)
    return failure(std::strerror(errno));
  return success();
}

Result<FileIdentity> identityOf(const HeldFolder& folder) {
  struct stat info;
  if (::fstat(folderOf(folder), &info) != 0)
    return failure("the folder cannot be read");
  return FileIdentity{static_cast<std::uint64_t>(info.st_dev),
                      static_cast<std::uint64_t>(info.st_ino), 0};
}

Status setFileTime(const FileInFolder& file, const FileStamp& stamp) {
  const Result<HostTime> time = timeToSet(stamp);
  struct stat info;
  if (!time || !statIn(file, info, true) || !S_ISREG(info.st_mode))
    return stampUnset;
  // The first entry is the access time, left as it is; the second is the modification time.
  const timespec times[2] = {
      {0, UTIME_OMIT}, {static_cast<std::time_t>(time->seconds), static_cast<long>(time->nanos)}};
  if (::utimensat(folderOf(file.folder), file.name.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0)
    return stampUnset;
  return success();
}

// Two hard links to one file count as the same; a name that leads nowhere makes the answer false.
bool sameFile(const FileInFolder& a, const FileInFolder& b) {
  struct stat first;
  struct stat second;
  return statIn(a, first, false) && statIn(b, second, false) && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino;
}

}  // namespace dos
