// The files of a POSIX host: time stamps, DOS attributes (kept by FAT or in
// an extended attribute), the run's own files and whether files can be made
// (files.h).
#include <fcntl.h>
#include <linux/msdos_fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>

#include "util/descriptor_posix.h"
#include "util/dos_attrib.h"
#include "util/dos_host.h"
#include "util/files.h"
#include "util/host_posix.h"
#include "util/names.h"
#include "util/replace_new_file_posix.h"

namespace dos {

namespace {

// The file opened for its attributes only (never waiting on a FIFO).
int openForAttributes(const std::string& path) {
  return ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
}

// Read by path in dosAttribValue and written through a descriptor in writeAttributes, so both must
// use this one name.
constexpr const char* dosAttribName = "user.DOSATTRIB";

// The value of user.DOSATTRIB; empty when the file has none.
std::string dosAttribValue(const std::string& path) {
  // A first guess of 64 bytes settles a short value in one call. ERANGE is how the host says the
  // value did not fit. lgetxattr asks about the entry itself, so a link is not followed.
  std::string value(64, '\0');
  ssize_t length = ::lgetxattr(path.c_str(), dosAttribName, value.data(), value.size());
  if (length < 0 && errno == ERANGE) {
    // Longer than most: ask for the size, then read it once more.
    const ssize_t size = ::lgetxattr(path.c_str(), dosAttribName, nullptr, 0);
    if (size <= 0)
      return {};
    value.resize(static_cast<std::size_t>(size));
    // The value may have changed since its size was asked. If it grew past the buffer, this read
    // fails too and the result is empty, as for a file without the attribute.
    length = ::lgetxattr(path.c_str(), dosAttribName, value.data(), value.size());
  }
  if (length <= 0)
    return {};
  // Cut to the length the host gave, or the buffer's zero bytes would go to the decoder as part of
  // the value.
  value.resize(static_cast<std::size_t>(length));
  return value;
}

unsigned attributesFromXattr(const std::string& path) {
  const std::optional<std::uint32_t> attributes = decodeDosAttrib(dosAttribValue(path));
  // Only the low byte is kept, so a decoded 0x120 gives 0x20. A value that cannot be decoded
  // counts as no attributes.
  return attributes ? *attributes & 0xFF : 0;
}

// Where the descriptor's file system does not know this ioctl the call fails and `attributes`
// stays as it was, which lets a caller go on to the extended attribute.
bool attributesFromFat(int fd, unsigned& attributes) {
  __u32 fatAttributes = 0;
  if (::ioctl(fd, FAT_IOCTL_GET_ATTRIBUTES, &fatAttributes) != 0)
    return false;
  attributes = fatAttributes & 0xFF;
  return true;
}

// Tells "this file system has no such thing" from a real refusal such as EPERM, which
// writeAttributes must report as a failure.
bool isUnsupported(int error) {
  return error == ENOTSUP || error == EOPNOTSUPP || error == ENOTTY || error == EINVAL;
}

// Tries the FAT attribute first and the extended attribute second. True also means that neither is
// supported, which is how setAttributes comes to succeed silently where no DOS attributes are
// kept.
bool writeAttributes(int fd, unsigned attributes) {
  __u32 fatAttributes = attributes & 0xFF;
  if (::ioctl(fd, FAT_IOCTL_SET_ATTRIBUTES, &fatAttributes) == 0)
    return true;
  if (!isUnsupported(errno))
    return false;
  char value[16];
  // Attributes 0x21 give the text "0x21" with length 4; the terminating zero is not stored.
  const int length = std::snprintf(value, sizeof value, "0x%x", attributes & 0xFF);
  if (::fsetxattr(fd, dosAttribName, value, static_cast<std::size_t>(length), 0) == 0)
    return true;
  return isUnsupported(errno);
}

// ---------------------------------------------------------------------------
// Time stamps

// Runs the call on the name as given (one system call for a name that exists
// as written, as every name of the directory search does) and, only when no
// such entry exists, on the name found under other letter case.
template <typename Call>
bool onNameOrCaseVariant(const std::string& name, Call call) {
  const std::string converted = withSlashes(name);
  if (call(converted))
    return true;
  // Relies on the errno the failed call left, so `call` must end with its system call. An error
  // other than a missing entry, such as a denied permission, ends the search here.
  if (errno != ENOENT)
    return false;
  const std::string resolved = resolveIgnoringCase(converted);
  // An unchanged name would just fail again, so the second call is made only for a different
  // spelling.
  return resolved != converted && call(resolved);
}

Result<FileStamp> stampOf(const struct stat& info) {
  return stampAt(HostTime{info.st_mtim.tv_sec, info.st_mtim.tv_nsec});
}

// The modification time for a stamp; none when its words name no time.
std::optional<timespec> modificationTimeFor(const FileStamp& stamp) {
  const Result<HostTime> time = timeToSet(stamp);
  if (!time)
    return std::nullopt;
  timespec modified{};
  modified.tv_sec = static_cast<std::time_t>(time->seconds);
  modified.tv_nsec = static_cast<long>(time->nanos);
  return modified;
}

}  // namespace

bool isFatFileSystem(const std::string& dir) {
  struct statfs info;
  return ::statfs(dir.c_str(), &info) == 0 && info.f_type == MSDOS_SUPER_MAGIC;
}

// The caller says which kind of file system it is, so each path needs one lookup: off FAT the file
// is not even opened. On FAT a file that cannot be opened gives 0, with no turn to the extended
// attribute.
unsigned attributesOf(const std::string& path, bool onFat) {
  if (onFat) {
    FileDescriptor file(openForAttributes(path));
    unsigned attributes = 0;
    if (file.isOpen() && attributesFromFat(file.get(), attributes))
      return attributes;
    return 0;
  }
  return attributesFromXattr(path);
}

// Opens first and checks the type on the descriptor, so the file checked is the file used, even if
// the name changes hands meanwhile. O_NONBLOCK keeps the open from waiting on a FIFO. Gives -1 on
// failure; otherwise the caller owns the descriptor and must close it.
int openRegularDescriptorAt(int at, const std::string& name, int flags, mode_t mode) {
  FileDescriptor fd(::openat(at, name.c_str(), flags | O_NONBLOCK | O_CLOEXEC, mode));
  struct stat info;
  if (!fd.isOpen() || ::fstat(fd.get(), &info) != 0)
    return -1;
  if (!S_ISREG(info.st_mode)) {
    // No system call failed here, so errno is set by hand for callers that report it.
    errno = EINVAL;
    return -1;
  }
  // O_NONBLOCK served the open alone; it is taken off again while the other status flags are kept.
  const int status = ::fcntl(fd.get(), F_GETFL);
  if (status < 0 || ::fcntl(fd.get(), F_SETFL, status & ~O_NONBLOCK) != 0)
    return -1;
  return fd.release();
}

int openRegularDescriptor(const std::string& path, int flags, mode_t mode) {
  return openRegularDescriptorAt(AT_FDCWD, path, flags, mode);
}

// A call interrupted by a signal before it moved a byte is made again. A short count is passed on
// as it is, 0 meaning the end of the file; readUpTo does the looping.
std::ptrdiff_t readSome(int fd, char* buffer, std::size_t size) {
  ssize_t got;
  do
    got = ::read(fd, buffer, size);
  while (got < 0 && errno == EINTR);
  return got;
}

// The function holds the descriptor's number, not its ownership, so the descriptor must stay open
// as long as the function is used. The same goes for writerOf.
ReadSome readerOf(int fd) {
  return [fd](char* buffer, std::size_t size) { return readSome(fd, buffer, size); };
}

WriteSome writerOf(int fd) {
  return [fd](const char* bytes, std::size_t size) -> std::ptrdiff_t {
    ssize_t wrote;
    do
      wrote = ::write(fd, bytes, size);
    while (wrote < 0 && errno == EINTR);
    return wrote;
  };
}

Result<FileStamp> getHostFileTime(const Exact& name) {
  struct stat info;
  if (!lstatEntry(name, info) || !S_ISREG(info.st_mode))
    return stampUnread;
  return hostStampAt(HostTime{info.st_mtim.tv_sec, info.st_mtim.tv_nsec});
}

Result<FileStamp> getFileTime(const Exact& name) {
  struct stat info;
  if (!lstatEntry(name, info) || !S_ISREG(info.st_mode))
    return stampUnread;
  return stampOf(info);
}

Status setFileTime(const Exact& name, const FileStamp& stamp) {
  // The time is worked out before the file is touched, so words that name no time leave it
  // unchanged.
  const std::optional<timespec> modified = modificationTimeFor(stamp);
  if (!modified || !isRegularEntry(name))
    return stampUnset;
  // The first entry is the access time, which UTIME_OMIT leaves alone; the second is the
  // modification time.
  const timespec times[2] = {{0, UTIME_OMIT}, *modified};
  if (::utimensat(AT_FDCWD, name.name.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0)
    return stampUnset;
  return success();
}

Result<std::uint64_t> fileSize(const Exact& name) {
  struct stat info;
  if (!lstatEntry(name, info) || !S_ISREG(info.st_mode))
    return sizeUnread;
  return static_cast<std::uint64_t>(info.st_size);
}

unsigned getAttributes(const Exact& name) {
  if (!isRegularEntry(name))
    return 0;
  FileDescriptor file(::open(name.name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  unsigned attributes = 0;
  if (file.isOpen() && attributesFromFat(file.get(), attributes))
    return attributes;
  // Reached when the file cannot be opened or is not on FAT. A FAT answer of 0 is an answer and
  // has already been returned above.
  return attributesFromXattr(name.name);
}

bool isReadOnly(const Exact& name) {
  struct stat info;
  if (!lstatEntry(name, info) || !S_ISREG(info.st_mode))
    return false;
  // The mode is tested first: 0444 gives true without opening the file, while 0644 goes on to the
  // DOS attributes.
  return (info.st_mode & S_IWUSR) == 0 || (getAttributes(name) & attrReadOnly) != 0;
}

Status setAttributes(const Exact& name, unsigned attributes) {
  if (!isRegularEntry(name))
    return attributesUnset;
  // Reading access is enough here, as both the ioctl and fsetxattr work on a descriptor not open
  // for writing.
  FileDescriptor file(::open(name.name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!file.isOpen() || !writeAttributes(file.get(), attributes))
    return attributesUnset;
  return success();
}

Result<FileIdentity> makeOwnFile(const Exact& name, const std::string& bytes,
                                 const NewFileNote& note) {
  if (!isEntryName(name.name))
    return fileUnmade;
  return makeNewFile(name.name, bytes, note);
}

std::optional<FileIdentity> identityOf(const Exact& name) {
  struct stat info;
  if (!lstatEntry(name, info) || !S_ISREG(info.st_mode))
    return std::nullopt;
  return identityFrom(info);
}

std::optional<std::int64_t> birthTimeOf(const Exact& name, const FileIdentity& identity) {
  if (!isEntryName(name.name))
    return std::nullopt;
  return birthTimeAt(AT_FDCWD, name.name, identity);
}

Status removeIfSame(const Exact& name, const FileIdentity& identity) {
  struct stat info;
  if (!isEntryName(name.name))
    return notTheFileMade;
  if (::lstat(name.name.c_str(), &info) != 0)
    return errno == ENOENT ? success() : failure(std::strerror(errno));
  // The identity includes the change time, so even the same inode is left in place once its mode,
  // links or contents have changed.
  if (!S_ISREG(info.st_mode) || identityFrom(info) != identity)
    return notTheFileMade;
  // A file that went away after the check is as good as removed.
  if (::unlink(name.name.c_str()) != 0 && errno != ENOENT)
    return failure(std::strerror(errno));
  return success();
}

Result<std::string> readRegularFile(const Exact& name) {
  if (!isEntryName(name.name))
    return fileUnread;
  FileDescriptor file(openRegularDescriptor(name.name, O_RDONLY | O_NOFOLLOW));
  struct stat info;
  if (!file.isOpen() || ::fstat(file.get(), &info) != 0)
    return fileUnread;
  // The size comes from the open descriptor. Bytes appended later are not read, and a file that
  // shrank gives the shorter contents, since readUpTo stops at the end of the file.
  return readUpTo(static_cast<std::size_t>(info.st_size), readerOf(file.get()));
}

// Unlike the overload for an exact name, this follows links and does not ask for a regular file.
Result<std::uint64_t> fileSize(const std::string& name) {
  struct stat info;
  if (::stat(hostPath(name).c_str(), &info) != 0)
    return sizeUnread;
  return static_cast<std::uint64_t>(info.st_size);
}

Result<CalendarTime> localTimeOf(const HostTime& time) {
  std::tm local{};
  const std::time_t seconds = static_cast<std::time_t>(time.seconds);
  if (::localtime_r(&seconds, &local) == nullptr)
    return stampUnread;
  // The host counts years from 1900 and months from 0: tm_year 95 and tm_mon 0 become year 1995,
  // month 1.
  return CalendarTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                      local.tm_hour,        local.tm_min,     local.tm_sec};
}

Result<HostTime> hostTimeOf(const CalendarTime& local) {
  std::tm fields{};
  fields.tm_year = local.year - 1900;
  fields.tm_mon = local.month - 1;
  fields.tm_mday = local.day;
  fields.tm_hour = local.hours;
  fields.tm_min = local.minutes;
  fields.tm_sec = local.seconds;
  // A negative value has mktime work out itself whether daylight saving time applied at that local
  // time.
  fields.tm_isdst = -1;
  const std::time_t seconds = std::mktime(&fields);
  // -1 is also the real time one second before 1970, but DOS dates begin in 1980, so no DOS stamp
  // is lost by taking it as failure.
  if (seconds == static_cast<std::time_t>(-1))
    return stampUnset;
  return HostTime{seconds, 0};
}

Result<FileStamp> getFileTime(const std::string& name) {
  struct stat info;
  if (!onNameOrCaseVariant(
          name, [&info](const std::string& path) { return ::stat(path.c_str(), &info) == 0; }))
    return stampUnread;
  return stampOf(info);
}

bool ownedByRunnerOrDirectoryOwner(const Exact& name) {
  struct stat file;
  if (!lstatEntry(name, file))
    return false;
  struct stat dir;
  // If the directory cannot be examined, only the runner's own file counts. The effective user is
  // the one compared.
  return file.st_uid == ::geteuid() || (::stat(".", &dir) == 0 && file.st_uid == dir.st_uid);
}

// ---------------------------------------------------------------------------
// Whether files can be made

Status canMakeFilesIn(const std::string& dir, bool makeOne) {
  const std::string host = dir.empty() ? "." : dir;
  if (!makeOne) {
    // Making a name in a directory takes both write and search permission on it.
    if (::access(host.c_str(), W_OK | X_OK) == 0)
      return success();
    return failure(std::strerror(errno));
  }
  // A file without a name leaves nothing behind, even when the run is
  // killed; where the file system has none, a probe of the run's own name
  // goes again while the name is still the probe's.
  if (FileDescriptor(::open(host.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600)).isOpen())
    return success();
  // These errors mean that files without a name are not supported here, so the probe below is
  // tried. Any other, such as EACCES, is the reason to report.
  if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
    return failure(std::strerror(errno));
  for (int tries = 0; tries < 100; ++tries) {
    const std::string probe = host + "/" + privateName(".labelist-probe-");
    // O_EXCL makes the open fail with EEXIST on a name already taken, even by a link; only that
    // error leads to another try with a new name.
    FileDescriptor made(
        ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    struct stat madeInfo;
    struct stat nowInfo;
    if (made.isOpen()) {
      // Device and inode show whether the name still leads to the file held open; if not, it is
      // left alone. The answer is success either way, because the file could be made.
      if (::fstat(made.get(), &madeInfo) == 0 && ::lstat(probe.c_str(), &nowInfo) == 0 &&
          madeInfo.st_dev == nowInfo.st_dev && madeInfo.st_ino == nowInfo.st_ino)
        ::unlink(probe.c_str());
      return success();
    }
    if (errno != EEXIST)
      return failure(std::strerror(errno));
  }
  return failure("no name of the run's own is free there");
}

}  // namespace dos
