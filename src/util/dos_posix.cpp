// The system calls of the DOS services on a POSIX host (Linux). What every
// host does the same way around them is in dos_shared.cpp (see dos_host.h).
#include <dirent.h>
#include <fcntl.h>
#include <linux/msdos_fs.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iterator>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "util/descriptor_posix.h"
#include "util/dos_attrib.h"
#include "util/dos_host.h"
#include "util/files.h"
#include "util/names.h"
#include "util/private_directory.h"
#include "util/process.h"
#include "util/session.h"
#include "util/text.h"
#include "util/text_stream.h"

namespace dos {

namespace {

// ---------------------------------------------------------------------------
// Names

bool existsExactly(const std::string& path) {
  struct stat info;
  return ::lstat(path.c_str(), &info) == 0;
}

class DirHandle {
 public:
  explicit DirHandle(const std::string& path) : dir_(::opendir(path.c_str())) {}
  ~DirHandle() {
    if (dir_ != nullptr)
      ::closedir(dir_);
  }
  DirHandle(const DirHandle&) = delete;
  DirHandle& operator=(const DirHandle&) = delete;
  DIR* get() const { return dir_; }

 private:
  DIR* dir_;
};

std::string foldedName(const std::string& name) {
  std::string folded = name;
  std::transform(folded.begin(), folded.end(), folded.begin(), asciiUpper);
  return folded;
}

// For every name of one directory in capitals, the byte-wise smallest entry
// that has it, so that the choice does not depend on the order of the
// directory.
struct DirListing {
  dev_t device = 0;
  ino_t inode = 0;
  timespec modified{};
  std::unordered_map<std::string, std::string> byFoldedName;
};

bool sameTime(const timespec& a, const timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// A listing is kept only for a directory that was last changed well before it
// was read: any later change gives the directory a newer time, so an
// unchanged time proves the listing current. A directory the run itself keeps
// changing is read anew for every name that is missing in it.
DirListing* cachedListing() {
  static DirListing listing;
  return &listing;
}

void readListing(DIR* dir, DirListing& listing) {
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    std::string& best = listing.byFoldedName[foldedName(name)];
    if (best.empty() || name < best)
      best = name;
  }
}

std::string scanFor(DIR* dir, const std::string& folded) {
  std::string best;
  while (const dirent* entry = ::readdir(dir)) {
    const char* name = entry->d_name;
    if (std::strlen(name) != folded.size() ||
        !std::equal(folded.begin(), folded.end(), name,
                    [](char f, char c) { return f == asciiUpper(c); }))
      continue;
    if (best.empty() || best > name)
      best = name;
  }
  return best;
}

// The entry of the directory that equals the name but for letter case; empty
// when there is none.
std::string findIgnoringCase(const std::string& dir, const std::string& name) {
  const std::string where = dir.empty() ? "." : dir;
  const std::string folded = foldedName(name);
  struct stat info;
  if (::stat(where.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
    return {};
  DirListing* cached = cachedListing();
  const bool current = cached->device == info.st_dev && cached->inode == info.st_ino &&
                       sameTime(cached->modified, info.st_mtim);
  if (!current) {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    DirHandle handle(where);
    if (handle.get() == nullptr)
      return {};
    if (info.st_mtim.tv_sec + 2 > now.tv_sec)
      return scanFor(handle.get(), folded);
    DirListing fresh;
    readListing(handle.get(), fresh);
    fresh.device = info.st_dev;
    fresh.inode = info.st_ino;
    fresh.modified = info.st_mtim;
    *cached = std::move(fresh);
  }
  const auto found = cached->byFoldedName.find(folded);
  return found == cached->byFoldedName.end() ? std::string() : found->second;
}

std::string withSlashes(const std::string& path) {
  std::string converted = path;
  std::replace(converted.begin(), converted.end(), '\\', '/');
  return converted;
}

// Walks the path one component at a time; a component that does not exist
// exactly is looked up under other letter case. Only called when the whole
// path does not exist as given.
std::string resolveIgnoringCase(const std::string& path) {
  std::string resolved;
  std::string::size_type start = 0;
  while (start <= path.size()) {
    std::string::size_type slash = path.find('/', start);
    if (slash == std::string::npos)
      slash = path.size();
    const std::string component = path.substr(start, slash - start);
    const std::string dir = resolved;
    if (start > 0)
      resolved += '/';
    if (!component.empty() && component != "." && component != ".." &&
        !existsExactly(resolved + component)) {
      const std::string match = findIgnoringCase(dir.empty() && start > 0 ? "/" : dir, component);
      if (match.empty())
        return resolved + path.substr(start);
      resolved += match;
    } else {
      resolved += component;
    }
    start = slash + 1;
  }
  return resolved;
}

// ---------------------------------------------------------------------------
// Attributes

// The file opened for its attributes only (never waiting on a FIFO).
int openForAttributes(const std::string& path) {
  return ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
}

constexpr const char* dosAttribName = "user.DOSATTRIB";

// The value of user.DOSATTRIB; empty when the file has none.
std::string dosAttribValue(const std::string& path) {
  std::string value(64, '\0');
  ssize_t length = ::lgetxattr(path.c_str(), dosAttribName, value.data(), value.size());
  if (length < 0 && errno == ERANGE) {
    // Longer than most: ask for the size, then read it once more.
    const ssize_t size = ::lgetxattr(path.c_str(), dosAttribName, nullptr, 0);
    if (size <= 0)
      return {};
    value.resize(static_cast<std::size_t>(size));
    length = ::lgetxattr(path.c_str(), dosAttribName, value.data(), value.size());
  }
  if (length <= 0)
    return {};
  value.resize(static_cast<std::size_t>(length));
  return value;
}

unsigned attributesFromXattr(const std::string& path) {
  const std::optional<std::uint32_t> attributes = decodeDosAttrib(dosAttribValue(path));
  return attributes ? *attributes & 0xFF : 0;
}

bool attributesFromFat(int fd, unsigned& attributes) {
  __u32 fatAttributes = 0;
  if (::ioctl(fd, FAT_IOCTL_GET_ATTRIBUTES, &fatAttributes) != 0)
    return false;
  attributes = fatAttributes & 0xFF;
  return true;
}

bool isFatFileSystem(const std::string& dir) {
  struct statfs info;
  return ::statfs(dir.c_str(), &info) == 0 && info.f_type == MSDOS_SUPER_MAGIC;
}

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

bool isUnsupported(int error) {
  return error == ENOTSUP || error == EOPNOTSUPP || error == ENOTTY || error == EINVAL;
}

bool writeAttributes(int fd, unsigned attributes) {
  __u32 fatAttributes = attributes & 0xFF;
  if (::ioctl(fd, FAT_IOCTL_SET_ATTRIBUTES, &fatAttributes) == 0)
    return true;
  if (!isUnsupported(errno))
    return false;
  char value[16];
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
  if (errno != ENOENT)
    return false;
  const std::string resolved = resolveIgnoringCase(converted);
  return resolved != converted && call(resolved);
}

bool stampOf(const struct stat& info, FileStamp& stamp) {
  return stampAt(HostTime{info.st_mtim.tv_sec, info.st_mtim.tv_nsec}, stamp);
}

// The modification time for a stamp; none when its words name no time.
std::optional<timespec> modificationTimeFor(const FileStamp& stamp) {
  const std::optional<HostTime> time = timeToSet(stamp);
  if (!time)
    return std::nullopt;
  timespec modified{};
  modified.tv_sec = static_cast<std::time_t>(time->seconds);
  modified.tv_nsec = static_cast<long>(time->nanos);
  return modified;
}

// ---------------------------------------------------------------------------
// Command processor

// Besides letters, digits and the upper half of the code page.
constexpr std::string_view plainPunctuation = "._+,=@%/:";

}  // namespace

// ===========================================================================
// A hostile file area: exact names, the run's own files, the directory lock,
// stop signals and the console.

namespace {

EntryKind kindOf(const struct stat& info) {
  if (S_ISREG(info.st_mode))
    return EntryKind::Regular;
  if (S_ISDIR(info.st_mode))
    return EntryKind::Directory;
  return EntryKind::Other;
}

bool lstatEntry(const Exact& name, struct stat& info) {
  return isEntryName(name.name) && ::lstat(name.name.c_str(), &info) == 0;
}

bool isRegularEntry(const Exact& name) {
  struct stat info;
  return lstatEntry(name, info) && S_ISREG(info.st_mode);
}

// Opens a regular file for reading without waiting on a FIFO or a device;
// -1 for anything else.
int openRegularDescriptor(const std::string& path, int extraFlags) {
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | extraFlags));
  struct stat info;
  if (!fd.isOpen() || ::fstat(fd.get(), &info) != 0)
    return -1;
  if (!S_ISREG(info.st_mode)) {
    errno = EINVAL;
    return -1;
  }
  const int flags = ::fcntl(fd.get(), F_GETFL);
  if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0)
    return -1;
  return fd.release();
}

std::FILE* openRegularForReading(const std::string& path, int extraFlags) {
  FileDescriptor fd(openRegularDescriptor(path, extraFlags));
  if (!fd.isOpen())
    return nullptr;
  std::FILE* file = ::fdopen(fd.get(), "rb");
  if (file != nullptr)
    fd.release();
  return file;
}

int createExclusively(const Exact& name) {
  if (!isEntryName(name.name)) {
    errno = EINVAL;
    return -1;
  }
  return ::open(name.name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
}

// read and write, retried when a signal interrupted them.
std::ptrdiff_t readSome(int fd, char* buffer, std::size_t size) {
  ssize_t got;
  do
    got = ::read(fd, buffer, size);
  while (got < 0 && errno == EINTR);
  return got;
}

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

constexpr int stopSignalList[] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void onStopSignal(int signal) {
  noteStopSignal(signal);
}

// A command processor killed by a signal leaves its own children running;
// the run is their reaper (see StopSignals), so they are waited for too.
void waitForOrphans() {
  int status;
  while (::waitpid(-1, &status, 0) > 0 || errno == EINTR) {
  }
}

}  // namespace

EntryKind entryKind(const Exact& name) {
  struct stat info;
  return lstatEntry(name, info) ? kindOf(info) : EntryKind::Missing;
}

EntryKind entryKind(const std::string& path) {
  struct stat info;
  return ::stat(hostPath(path).c_str(), &info) == 0 ? kindOf(info) : EntryKind::Missing;
}

bool getFileTime(const Exact& name, FileStamp& stamp) {
  struct stat info;
  return lstatEntry(name, info) && S_ISREG(info.st_mode) && stampOf(info, stamp);
}

bool setFileTime(const Exact& name, const FileStamp& stamp) {
  const std::optional<timespec> modified = modificationTimeFor(stamp);
  if (!modified || !isRegularEntry(name))
    return false;
  const timespec times[2] = {{0, UTIME_OMIT}, *modified};
  return ::utimensat(AT_FDCWD, name.name.c_str(), times, AT_SYMLINK_NOFOLLOW) == 0;
}

std::optional<std::uint64_t> fileSize(const Exact& name) {
  struct stat info;
  if (!lstatEntry(name, info) || !S_ISREG(info.st_mode))
    return std::nullopt;
  return static_cast<std::uint64_t>(info.st_size);
}

unsigned getAttributes(const Exact& name) {
  if (!isRegularEntry(name))
    return 0;
  FileDescriptor file(::open(name.name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  unsigned attributes = 0;
  if (file.isOpen() && attributesFromFat(file.get(), attributes))
    return attributes;
  return attributesFromXattr(name.name);
}

bool isReadOnly(const Exact& name) {
  struct stat info;
  if (!lstatEntry(name, info) || !S_ISREG(info.st_mode))
    return false;
  return (info.st_mode & S_IWUSR) == 0 || (getAttributes(name) & attrReadOnly) != 0;
}

bool setAttributes(const Exact& name, unsigned attributes) {
  if (!isRegularEntry(name))
    return false;
  FileDescriptor file(::open(name.name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  return file.isOpen() && writeAttributes(file.get(), attributes);
}

bool createNewFile(const Exact& name) {
  FileDescriptor file(createExclusively(name));
  return file.isOpen();
}

bool writeNewFile(const Exact& name, const std::string& bytes) {
  FileDescriptor file(createExclusively(name));
  if (!file.isOpen())
    return false;
  const bool written = writeAll(bytes, writerOf(file.get())) && ::fsync(file.get()) == 0;
  if (::close(file.release()) == 0 && written)
    return true;
  ::unlink(name.name.c_str());
  return false;
}

std::optional<std::string> readRegularFile(const Exact& name) {
  if (!isEntryName(name.name))
    return std::nullopt;
  FileDescriptor file(openRegularDescriptor(name.name, O_NOFOLLOW));
  struct stat info;
  if (!file.isOpen() || ::fstat(file.get(), &info) != 0)
    return std::nullopt;
  return readUpTo(static_cast<std::size_t>(info.st_size), readerOf(file.get()));
}

bool removeFile(const Exact& name) {
  if (!isEntryName(name.name))
    return false;
  return ::unlink(name.name.c_str()) == 0 || errno == ENOENT;
}

bool replaceFile(const Exact& from, const Exact& to) {
  return isEntryName(from.name) && isEntryName(to.name) &&
         ::rename(from.name.c_str(), to.name.c_str()) == 0;
}

Result<PrivateDirectory> PrivateDirectory::make() {
  const std::optional<std::string> tmpdir = getEnv("TMPDIR");
  std::string path =
      (tmpdir && !tmpdir->empty() ? *tmpdir : std::string("/tmp")) + "/labelist-XXXXXX";
  // Made with mode 0700.
  if (::mkdtemp(path.data()) == nullptr)
    return failure(std::string("cannot make a private directory: ") + std::strerror(errno));
  return PrivateDirectory(path);
}

std::string PrivateDirectory::pathOf(const std::string& name) const {
  return path_ + '/' + name;
}

Status PrivateDirectory::write(const std::string& name, std::string_view bytes) const {
  const std::string path = pathOf(name);
  FileDescriptor file(
      ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600));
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
  std::optional<std::string> bytes =
      readUpTo(static_cast<std::size_t>(info.st_size), readerOf(file.get()));
  if (!bytes)
    return failure("cannot read " + path + ": " + std::strerror(errno));
  return std::move(*bytes);
}

void PrivateDirectory::clear() const {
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
  clear();
  ::rmdir(path_.c_str());
  path_.clear();
}

DirectoryLock::State lockCurrentDirectory(std::intptr_t& handle) {
  FileDescriptor dir(::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!dir.isOpen())
    return DirectoryLock::State::Unavailable;
  if (::flock(dir.get(), LOCK_EX | LOCK_NB) == 0) {
    handle = dir.release();
    return DirectoryLock::State::Held;
  }
  return errno == EWOULDBLOCK ? DirectoryLock::State::Busy : DirectoryLock::State::Unavailable;
}

void unlockDirectory(std::intptr_t handle) {
  ::close(static_cast<int>(handle));
}

unsigned catchStopSignals() {
  unsigned caught = 0;
  ::prctl(PR_SET_CHILD_SUBREAPER, 1);
  for (std::size_t i = 0; i < std::size(stopSignalList); ++i) {
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    action.sa_flags = SA_RESTART;
    ::sigemptyset(&action.sa_mask);
    struct sigaction previous {};
    if (::sigaction(stopSignalList[i], nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN)
      continue;
    if (::sigaction(stopSignalList[i], &action, nullptr) == 0)
      caught |= 1u << i;
  }
  return caught;
}

void releaseStopSignals(unsigned caught) {
  for (std::size_t i = 0; i < std::size(stopSignalList); ++i)
    if ((caught & (1u << i)) != 0)
      ::signal(stopSignalList[i], SIG_DFL);
  ::prctl(PR_SET_CHILD_SUBREAPER, 0);
}

int stoppedExitStatus(int signal) {
  return 128 + signal;
}

bool isTerminalNow(ConsoleStream stream) {
  return ::isatty(stream == ConsoleStream::Output ? STDOUT_FILENO : STDERR_FILENO) == 1;
}

// A regular file of this exact name, created when missing; never a link,
// and never a FIFO or device, whose open could wait or reach elsewhere.
std::FILE* openRegularForAppending(const std::string& name) {
  FileDescriptor fd(::open(
      name.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666));
  struct stat info;
  if (!fd.isOpen() || ::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode))
    return nullptr;
  std::FILE* file = ::fdopen(fd.get(), "ab");
  if (file != nullptr)
    fd.release();
  return file;
}

std::FILE* openExactFile(const std::string& name, OpenMode mode) {
  switch (mode) {
    case OpenMode::Read:
      return isEntryName(name) ? openRegularForReading(name, O_NOFOLLOW) : nullptr;
    case OpenMode::Append:
      return isEntryName(name) ? openRegularForAppending(name) : nullptr;
    case OpenMode::Write:
      break;
  }
  FileDescriptor fd(createExclusively(Exact(name)));
  std::FILE* file = fd.isOpen() ? ::fdopen(fd.get(), "wb") : nullptr;
  if (file != nullptr)
    fd.release();
  return file;
}

std::string_view nameSplitters() {
  return "/";
}

// ---------------------------------------------------------------------------
// Names and paths

bool isPathSeparator(char c) {
  return c == '/' || c == '\\';
}

char pathSeparator() {
  return '/';
}

std::string hostPath(const std::string& path) {
  const std::string converted = withSlashes(path);
  if (converted.empty() || existsExactly(converted))
    return converted;
  return resolveIgnoringCase(converted);
}

std::string absolutePath(const std::string& path) {
  const std::string converted = withSlashes(path);
  if (converted.empty() || converted.front() == '/')
    return converted;
  const std::string cwd = getCwd();
  if (cwd.empty())
    return converted;
  return cwd.back() == '/' ? cwd + converted : cwd + '/' + converted;
}

bool namesIgnoreCase() {
  return false;
}

bool sameFile(const std::string& a, const std::string& b) {
  struct stat first;
  struct stat second;
  return ::stat(hostPath(a).c_str(), &first) == 0 && ::stat(hostPath(b).c_str(), &second) == 0 &&
         first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

std::optional<std::uint64_t> fileSize(const std::string& name) {
  struct stat info;
  if (::stat(hostPath(name).c_str(), &info) != 0)
    return std::nullopt;
  return static_cast<std::uint64_t>(info.st_size);
}

// ---------------------------------------------------------------------------
// Directory search

// A regular file, not a link: told by the entry itself where the file
// system says, else by lstat.
bool isRegularEntry(const dirent& entry) {
  if (entry.d_type != DT_UNKNOWN)
    return entry.d_type == DT_REG;
  struct stat info;
  return ::lstat(entry.d_name, &info) == 0 && S_ISREG(info.st_mode);
}

std::vector<std::string> findFiles(const std::string& wildcard) {
  std::vector<std::string> names;
  // Names are found in the current directory only; a wildcard with a
  // directory part would name files that are then opened in another place.
  if (std::any_of(wildcard.begin(), wildcard.end(), isPathSeparator))
    return names;
  DirHandle dir(".");
  if (dir.get() == nullptr)
    return names;
  const bool onFat = isFatFileSystem(".");
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::string name = entry->d_name;
    if (name.empty() || name[0] == '.' || !matchWildcard(wildcard, name))
      continue;
    if (!isRegularEntry(*entry))
      continue;
    if ((attributesOf(name, onFat) & (attrHidden | attrSystem)) != 0)
      continue;
    names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// ---------------------------------------------------------------------------
// Time stamps

std::optional<CalendarTime> localTimeOf(const HostTime& time) {
  std::tm local{};
  const std::time_t seconds = static_cast<std::time_t>(time.seconds);
  if (::localtime_r(&seconds, &local) == nullptr)
    return std::nullopt;
  return CalendarTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                      local.tm_hour,        local.tm_min,     local.tm_sec};
}

std::optional<HostTime> hostTimeOf(const CalendarTime& local) {
  std::tm fields{};
  fields.tm_year = local.year - 1900;
  fields.tm_mon = local.month - 1;
  fields.tm_mday = local.day;
  fields.tm_hour = local.hours;
  fields.tm_min = local.minutes;
  fields.tm_sec = local.seconds;
  fields.tm_isdst = -1;
  const std::time_t seconds = std::mktime(&fields);
  if (seconds == static_cast<std::time_t>(-1))
    return std::nullopt;
  return HostTime{seconds, 0};
}

bool getFileTime(const std::string& name, FileStamp& stamp) {
  struct stat info;
  return onNameOrCaseVariant(
             name, [&info](const std::string& path) { return ::stat(path.c_str(), &info) == 0; }) &&
         stampOf(info, stamp);
}

// ---------------------------------------------------------------------------
// Drives and the current directory

std::string getCwd() {
  std::string buffer(256, '\0');
  while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE)
      return {};
    buffer.resize(buffer.size() * 2);
  }
  buffer.resize(buffer.find('\0'));
  return buffer;
}

bool setDrive(int) {
  return false;
}

bool changeDir(const std::string& path) {
  if (path.empty() || startsWithDrive(path))
    return false;
  return ::chdir(hostPath(path).c_str()) == 0;
}

// ---------------------------------------------------------------------------
// Files for the text streams

std::optional<std::uint64_t> hostFileSize(std::FILE* file) {
  struct stat info;
  if (::fstat(::fileno(file), &info) != 0)
    return std::nullopt;
  return static_cast<std::uint64_t>(info.st_size);
}

bool cutHostFile(std::FILE* file, std::uint64_t size) {
  return ::ftruncate(::fileno(file), static_cast<off_t>(size)) == 0;
}

std::FILE* openHostFile(const std::string& path, OpenMode mode) {
  switch (mode) {
    case OpenMode::Read:
      return openRegularForReading(path, 0);
    case OpenMode::Write:
      return std::fopen(path.c_str(), "wb");
    case OpenMode::Append:
      return std::fopen(path.c_str(), "ab");
  }
  return nullptr;
}

// ---------------------------------------------------------------------------
// Environment and the command processor

// The arguments are bytes already, in whatever the names are spelt in.
std::vector<std::string> commandLineWords(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

std::optional<std::string> getEnv(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  if (value == nullptr)
    return std::nullopt;
  return std::string(value);
}

namespace {

// The child's wait status, once it has ended; -1 when it cannot be waited
// for.
int waitForChild(pid_t child) {
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR)
      return -1;
  }
  return status;
}

}  // namespace

std::string defaultCommandProcessor() {
  return "/bin/sh";
}

CommandResult runCommandProcessor(const std::string& comspec, const std::string& line) {
  using Outcome = CommandResult::Outcome;
  std::string program = comspec, option = "-c", command = line;
  char* argv[] = {program.data(), option.data(), command.data(), nullptr};
  pid_t child;
  if (::posix_spawnp(&child, program.c_str(), nullptr, nullptr, argv, environ) != 0)
    return {Outcome::NotStarted, 0};
  const int status = waitForChild(child);
  if (status < 0)
    return {Outcome::Lost, 0};
  waitForOrphans();
  if (WIFEXITED(status))
    return {Outcome::Exited, WEXITSTATUS(status)};
  if (WIFSIGNALED(status))
    return {Outcome::Killed, WTERMSIG(status)};
  return {Outcome::Lost, 0};
}

std::optional<std::string> quoteForCommandLine(const std::string& word) {
  if (word.find('\0') != std::string::npos)
    return std::nullopt;
  if (!word.empty() && isPlainWord(word, plainPunctuation))
    return word;
  std::string quoted = "'";
  for (const char c : word) {
    if (c == '\'')
      quoted += "'\\''";
    else
      quoted += c;
  }
  quoted += '\'';
  return quoted;
}

// ---------------------------------------------------------------------------
// Programs started directly

namespace {

// Descriptors of this process are moved above the three standard ones and
// the one handed to the program, so that setting those up in the child can
// never overwrite one of them.
constexpr int firstPrivateDescriptor = 10;
constexpr int programFileDescriptor = 3;

int movedHigh(int fd) {
  if (fd < 0)
    return -1;
  const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, firstPrivateDescriptor);
  ::close(fd);
  return moved;
}

class SpawnActions {
 public:
  SpawnActions() { ::posix_spawn_file_actions_init(&actions_); }
  ~SpawnActions() { ::posix_spawn_file_actions_destroy(&actions_); }
  SpawnActions(const SpawnActions&) = delete;
  SpawnActions& operator=(const SpawnActions&) = delete;
  posix_spawn_file_actions_t* get() { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_;
};

}  // namespace

struct HostProgram {
  pid_t child = -1;
  FileDescriptor output;
};

void HostProgramEnd::operator()(HostProgram* program) const {
  delete program;
}

StartedProgram startProgram(const ProgramCall& call, ProgramResult& result) {
  std::vector<std::string> words = call.words;
  FileDescriptor file;
  if (!call.file.empty()) {
    file.reset(movedHigh(openRegularDescriptor(call.file, O_NOFOLLOW)));
    if (!file.isOpen())
      return nullptr;
    words[call.fileWord] = "/dev/fd/" + std::to_string(programFileDescriptor);
  }
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0)
    return nullptr;
  FileDescriptor readEnd(movedHigh(ends[0]));
  FileDescriptor writeEnd(movedHigh(ends[1]));
  if (!readEnd.isOpen() || !writeEnd.isOpen())
    return nullptr;

  SpawnActions actions;
  ::posix_spawn_file_actions_addopen(actions.get(), STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  ::posix_spawn_file_actions_adddup2(actions.get(), writeEnd.get(), STDOUT_FILENO);
  if (call.errorsToo)
    ::posix_spawn_file_actions_adddup2(actions.get(), writeEnd.get(), STDERR_FILENO);
  else
    ::posix_spawn_file_actions_addopen(actions.get(), STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  if (file.isOpen())
    ::posix_spawn_file_actions_adddup2(actions.get(), file.get(), programFileDescriptor);

  std::vector<char*> argv;
  for (std::string& word : words)
    argv.push_back(word.data());
  argv.push_back(nullptr);
  pid_t child;
  const int error = ::posix_spawnp(&child, argv[0], actions.get(), nullptr, argv.data(), environ);
  if (error != 0) {
    if (error == ENOENT)
      result.outcome = ProgramResult::Outcome::NotFound;
    return nullptr;
  }
  return StartedProgram(new HostProgram{child, std::move(readEnd)});
}

std::ptrdiff_t readProgramOutput(HostProgram& program, char* buffer, std::size_t size) {
  return readSome(program.output.get(), buffer, size);
}

void stopProgram(HostProgram& program) {
  ::kill(program.child, SIGKILL);
}

std::optional<int> waitForProgram(HostProgram& program) {
  program.output.close();
  const int status = waitForChild(program.child);
  if (status >= 0 && WIFEXITED(status))
    return WEXITSTATUS(status);
  return std::nullopt;
}

// ---------------------------------------------------------------------------
// Names in other letter case, whose a file is, and files written from their
// parts

std::vector<std::string> namesInOtherCase(const std::string& name) {
  std::vector<std::string> found;
  DirHandle dir(".");
  if (dir.get() == nullptr)
    return found;
  while (const dirent* entry = ::readdir(dir.get())) {
    if (std::strlen(entry->d_name) != name.size())
      continue;
    const std::string other = entry->d_name;
    if (other != name && equalsIgnoringAsciiCase(other, name))
      found.push_back(other);
  }
  std::sort(found.begin(), found.end());
  return found;
}

bool ownedByRunnerOrDirectoryOwner(const Exact& name) {
  struct stat file;
  if (!lstatEntry(name, file))
    return false;
  struct stat dir;
  return file.st_uid == ::geteuid() || (::stat(".", &dir) == 0 && file.st_uid == dir.st_uid);
}

// ---------------------------------------------------------------------------
// Whether files can be made

Status canMakeFilesIn(const std::string& dir, bool makeOne) {
  const std::string host = dir.empty() ? "." : dir;
  if (!makeOne) {
    if (::access(host.c_str(), W_OK | X_OK) == 0)
      return success();
    return failure(std::strerror(errno));
  }
  for (int tries = 0; tries < 100; ++tries) {
    const std::string probe = host + "/" + privateName(".labelist-probe-");
    const int fd =
        ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
      ::close(fd);
      ::unlink(probe.c_str());
      return success();
    }
    if (errno != EEXIST)
      return failure(std::strerror(errno));
  }
  return failure("no name of the run's own is free there");
}

}  // namespace dos
