// The system calls of the DOS services on a POSIX host (Linux). What every
// host does the same way around them is in dos_shared.cpp (see dos_host.h).
#include <dirent.h>
#include <fcntl.h>
#include <linux/msdos_fs.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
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
#include "util/new_file_posix.h"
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

// Opens a regular file (`flags` as open takes them, `mode` for one it
// creates) without waiting on a FIFO or a device, not passed on to child
// processes; -1 for anything else (EINVAL for what is no regular file).
int openRegularDescriptor(const std::string& path, int flags, mode_t mode = 0) {
  FileDescriptor fd(::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC, mode));
  struct stat info;
  if (!fd.isOpen() || ::fstat(fd.get(), &info) != 0)
    return -1;
  if (!S_ISREG(info.st_mode)) {
    errno = EINVAL;
    return -1;
  }
  const int status = ::fcntl(fd.get(), F_GETFL);
  if (status < 0 || ::fcntl(fd.get(), F_SETFL, status & ~O_NONBLOCK) != 0)
    return -1;
  return fd.release();
}

// A C stream over the descriptor, which belongs to the stream afterwards, or
// is closed when there is none.
std::FILE* streamOver(int descriptor, const char* mode) {
  FileDescriptor fd(descriptor);
  if (!fd.isOpen())
    return nullptr;
  std::FILE* file = ::fdopen(fd.get(), mode);
  if (file != nullptr)
    fd.release();
  return file;
}

std::FILE* openRegularForReading(const std::string& path, int extraFlags) {
  return streamOver(openRegularDescriptor(path, O_RDONLY | extraFlags), "rb");
}

// A regular file opened to be written, created when missing (as the umask
// says); never a FIFO or device, whose open could wait or reach elsewhere.
std::FILE* openRegularForWriting(const std::string& path, int extraFlags, const char* mode) {
  return streamOver(openRegularDescriptor(path, O_WRONLY | O_CREAT | extraFlags, 0666), mode);
}

// A regular file of this exact name, created when missing; never a link.
std::FILE* openRegularForAppending(const std::string& name) {
  return openRegularForWriting(name, O_APPEND | O_NOFOLLOW, "ab");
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

// The process group of the child that runs now, or 0: the one state besides
// the signal's note that the signal handler reads. SIGINT and SIGTERM are
// passed on to it, since it does not share the run's own group (the
// terminal's Ctrl-C reaches the run alone).
constinit std::atomic<pid_t> runningGroup{0};

bool isPassedOn(int signal) {
  return signal == SIGINT || signal == SIGTERM;
}

extern "C" void onStopSignal(int signal) {
  noteStopSignal(signal);
  const pid_t group = runningGroup.load();
  if (group > 0 && isPassedOn(signal))
    ::kill(-group, signal);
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

std::optional<FileIdentity> makeOwnFile(const Exact& name, const std::string& bytes,
                                        const NewFileNote& note) {
  if (!isEntryName(name.name))
    return std::nullopt;
  Result<FileIdentity> made = makeNewFile(name.name, bytes, note);
  if (!made)
    return std::nullopt;
  return made.take();
}

std::optional<FileIdentity> identityOf(const Exact& name) {
  struct stat info;
  if (!lstatEntry(name, info) || !S_ISREG(info.st_mode))
    return std::nullopt;
  return identityFrom(info);
}

bool removeIfSame(const Exact& name, const FileIdentity& identity) {
  struct stat info;
  if (!isEntryName(name.name))
    return false;
  if (::lstat(name.name.c_str(), &info) != 0)
    return errno == ENOENT;
  if (!S_ISREG(info.st_mode) || identityFrom(info) != identity)
    return false;
  return ::unlink(name.name.c_str()) == 0 || errno == ENOENT;
}

std::optional<std::string> readRegularFile(const Exact& name) {
  if (!isEntryName(name.name))
    return std::nullopt;
  FileDescriptor file(openRegularDescriptor(name.name, O_RDONLY | O_NOFOLLOW));
  struct stat info;
  if (!file.isOpen() || ::fstat(file.get(), &info) != 0)
    return std::nullopt;
  return readUpTo(static_cast<std::size_t>(info.st_size), readerOf(file.get()));
}

Result<std::string> temporaryFolder() {
  const std::optional<std::string> tmpdir = getEnv("TMPDIR");
  return (tmpdir && !tmpdir->empty() ? *tmpdir : std::string("/tmp")) + "/";
}

Result<bool> makeOwnFolder(const std::string& path) {
  if (::mkdir(path.c_str(), 0700) == 0)
    return true;
  if (errno == EEXIST)
    return false;
  return failure(path + ": " + std::strerror(errno));
}

std::int64_t changeTimeNow() {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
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

// ---------------------------------------------------------------------------
// The journal's part

namespace {

// Makes each missing directory of the path, for the user alone.
Status makeDirectories(const std::string& path) {
  for (std::string::size_type slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    const std::string part = path.substr(0, slash);
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
      return failure("cannot make " + part + ": " + std::strerror(errno));
    if (slash == std::string::npos)
      break;
  }
  struct stat info;
  if (::stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
    return failure(path + " is no directory");
  return success();
}

}  // namespace

Result<std::string> stateDirectory() {
  std::string base = getEnv("XDG_STATE_HOME").value_or("");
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

bool removeHostFile(const std::string& path) {
  return ::unlink(path.c_str()) == 0 || errno == ENOENT;
}

std::optional<std::string> currentDirectoryKey() {
  struct stat info;
  if (::stat(".", &info) != 0)
    return std::nullopt;
  char key[64];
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
  const std::optional<FileIdentity> now = ownFolderIdentity(info);
  if (!now || !sameInode(*now, identity))
    return false;
  const int listed = ::dup(folder.get());
  DIR* entries = listed < 0 ? nullptr : ::fdopendir(listed);
  if (entries == nullptr) {
    if (listed >= 0)
      ::close(listed);
    return false;
  }
  while (const dirent* entry = ::readdir(entries)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..")
      ::unlinkat(folder.get(), name.c_str(), 0);
  }
  ::closedir(entries);
  return ::rmdir(path.c_str()) == 0 || errno == ENOENT;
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

std::FILE* openPathWithoutLink(const std::string& path, OpenMode mode) {
  switch (mode) {
    case OpenMode::Read:
      return openRegularForReading(path, O_NOFOLLOW);
    case OpenMode::Append:
      return openRegularForAppending(path);
    case OpenMode::Write:
      break;
  }
  return nullptr;
}

std::FILE* openExactFile(const std::string& name, OpenMode mode) {
  if (mode != OpenMode::Write)
    return isEntryName(name) ? openPathWithoutLink(name, mode) : nullptr;
  return streamOver(createExclusively(Exact(name)), "wb");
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

namespace {

// A regular file, not a link: told by the entry itself where the file
// system says, else by lstat.
bool isRegularEntry(const dirent& entry) {
  if (entry.d_type != DT_UNKNOWN)
    return entry.d_type == DT_REG;
  struct stat info;
  return ::lstat(entry.d_name, &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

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
      return openRegularForWriting(path, O_TRUNC, "wb");
    case OpenMode::Append:
      return openRegularForWriting(path, O_APPEND, "ab");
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

std::string defaultCommandProcessor() {
  return "/bin/sh";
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
// Children: the command processor, and programs started directly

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

// A process group of its own for the child: the time limit stops it whole,
// and the stop signals are passed on to it.
class SpawnAttributes {
 public:
  SpawnAttributes() {
    ::posix_spawnattr_init(&attributes_);
    ::posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETPGROUP);
    ::posix_spawnattr_setpgroup(&attributes_, 0);
  }
  ~SpawnAttributes() { ::posix_spawnattr_destroy(&attributes_); }
  SpawnAttributes(const SpawnAttributes&) = delete;
  SpawnAttributes& operator=(const SpawnAttributes&) = delete;
  const posix_spawnattr_t* get() const { return &attributes_; }

 private:
  posix_spawnattr_t attributes_;
};

struct Pipe {
  FileDescriptor readEnd;
  FileDescriptor writeEnd;
};

bool makePipe(Pipe& pipe) {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0)
    return false;
  pipe.readEnd.reset(movedHigh(ends[0]));
  pipe.writeEnd.reset(movedHigh(ends[1]));
  return pipe.readEnd.isOpen() && pipe.writeEnd.isOpen();
}

// A file without a name that holds the bytes, read from its start: the
// child's standard input. In memory where the host allows, else an unnamed
// file of the temporary directory.
int unnamedFileHolding(const std::string& bytes) {
  FileDescriptor file(::memfd_create("labelist-input", MFD_CLOEXEC));
  if (!file.isOpen()) {
    const Result<std::string> dir = temporaryFolder();
    if (dir)
      file.reset(::open(dir->c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
  }
  if (!file.isOpen() || !writeAll(bytes, writerOf(file.get())) ||
      ::lseek(file.get(), 0, SEEK_SET) != 0)
    return -1;
  return movedHigh(file.release());
}

enum class ErrorsGo { Dropped, WithOutput, Apart };

// What a child is given besides its words: its standard input, and where
// its standard output and standard error go.
struct ChildStreams {
  FileDescriptor input;  // none: the null device
  FileDescriptor file;   // handed on as descriptor 3, or none
  ErrorsGo errors = ErrorsGo::Dropped;
};

std::chrono::steady_clock::duration remainingUntil(const std::optional<Deadline>& deadline) {
  return deadline ? *deadline - std::chrono::steady_clock::now()
                  : std::chrono::steady_clock::duration::max();
}

void pause(std::chrono::steady_clock::duration length) {
  const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(length).count();
  if (nanos <= 0)
    return;
  const timespec time{static_cast<std::time_t>(nanos / 1000000000),
                      static_cast<long>(nanos % 1000000000)};
  ::nanosleep(&time, nullptr);
}

// Waits, without a deadline blocking and with one in short steps, until no
// child of the run is left: what a command processor killed by a signal
// left running is the run's to reap (see StopSignals).
void waitForOrphans(const std::optional<Deadline>& deadline) {
  std::chrono::milliseconds step{1};
  for (;;) {
    int status;
    const pid_t reaped = ::waitpid(-1, &status, deadline ? WNOHANG : 0);
    if (reaped > 0 || (reaped < 0 && errno == EINTR))
      continue;
    if (reaped < 0 || remainingUntil(deadline) <= std::chrono::steady_clock::duration::zero())
      return;
    pause(std::min<std::chrono::steady_clock::duration>(step, remainingUntil(deadline)));
    step = std::min(step * 2, std::chrono::milliseconds(20));
  }
}

}  // namespace

struct HostChild {
  pid_t pid = -1;
  FileDescriptor output;
  FileDescriptor errors;
  bool reapsOrphans = false;
  bool reaped = false;
};

void HostChildEnd::operator()(HostChild* child) const {
  if (child != nullptr && !child->reaped) {
    ::kill(-child->pid, SIGKILL);
    runningGroup = 0;
    int status;
    while (::waitpid(child->pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  delete child;
}

namespace {

StartedChild spawnChild(std::vector<std::string> words, ChildStreams streams, bool reapsOrphans,
                        int& error) {
  error = 0;
  Pipe output;
  Pipe errors;
  if (!makePipe(output) || (streams.errors == ErrorsGo::Apart && !makePipe(errors)))
    return nullptr;
  SpawnActions actions;
  if (streams.input.isOpen())
    ::posix_spawn_file_actions_adddup2(actions.get(), streams.input.get(), STDIN_FILENO);
  else
    ::posix_spawn_file_actions_addopen(actions.get(), STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  ::posix_spawn_file_actions_adddup2(actions.get(), output.writeEnd.get(), STDOUT_FILENO);
  switch (streams.errors) {
    case ErrorsGo::Dropped:
      ::posix_spawn_file_actions_addopen(actions.get(), STDERR_FILENO, "/dev/null", O_WRONLY, 0);
      break;
    case ErrorsGo::WithOutput:
      ::posix_spawn_file_actions_adddup2(actions.get(), output.writeEnd.get(), STDERR_FILENO);
      break;
    case ErrorsGo::Apart:
      ::posix_spawn_file_actions_adddup2(actions.get(), errors.writeEnd.get(), STDERR_FILENO);
      break;
  }
  if (streams.file.isOpen())
    ::posix_spawn_file_actions_adddup2(actions.get(), streams.file.get(), programFileDescriptor);

  std::vector<char*> argv;
  for (std::string& word : words)
    argv.push_back(word.data());
  argv.push_back(nullptr);
  const SpawnAttributes attributes;
  pid_t pid;
  error = ::posix_spawnp(&pid, argv[0], actions.get(), attributes.get(), argv.data(), environ);
  if (error != 0)
    return nullptr;
  runningGroup = pid;
  // A stop signal that came while the child was being started reaches it
  // too.
  if (isPassedOn(pendingStopSignal()))
    ::kill(-pid, pendingStopSignal());
  auto child = StartedChild(new HostChild);
  child->pid = pid;
  child->output = std::move(output.readEnd);
  child->errors = std::move(errors.readEnd);
  child->reapsOrphans = reapsOrphans;
  return child;
}

}  // namespace

StartedChild startCommandProcessor(const std::string& comspec, const CommandCall& call,
                                   CommandResult::Outcome& failure) {
  failure = CommandResult::Outcome::NotStarted;
  ChildStreams streams;
  if (call.input) {
    streams.input.reset(unnamedFileHolding(*call.input));
    if (!streams.input.isOpen())
      return nullptr;
  }
  streams.errors = call.errorsApart ? ErrorsGo::Apart : ErrorsGo::WithOutput;
  int error;
  return spawnChild({comspec, "-c", call.line}, std::move(streams), true, error);
}

StartedChild startProgram(const ProgramCall& call, ProgramResult& result) {
  std::vector<std::string> words = call.words;
  ChildStreams streams;
  if (!call.file.empty()) {
    streams.file.reset(movedHigh(openRegularDescriptor(call.file, O_RDONLY | O_NOFOLLOW)));
    if (!streams.file.isOpen())
      return nullptr;
    words[call.fileWord] = "/dev/fd/" + std::to_string(programFileDescriptor);
  }
  streams.errors = call.errorsToo ? ErrorsGo::WithOutput : ErrorsGo::Dropped;
  int error;
  StartedChild child = spawnChild(std::move(words), std::move(streams), false, error);
  if (!child && error == ENOENT)
    result.outcome = ProgramResult::Outcome::NotFound;
  return child;
}

ChildRead readChild(HostChild& child, char* buffer, std::size_t size,
                    const std::optional<Deadline>& deadline) {
  for (;;) {
    pollfd polled[2];
    ChildStream streams[2];
    nfds_t count = 0;
    if (child.output.isOpen()) {
      polled[count] = {child.output.get(), POLLIN, 0};
      streams[count++] = ChildStream::Output;
    }
    if (child.errors.isOpen()) {
      polled[count] = {child.errors.get(), POLLIN, 0};
      streams[count++] = ChildStream::Errors;
    }
    if (count == 0)
      return {ChildRead::Kind::Ended, ChildStream::Output, 0};
    int timeout = -1;
    if (deadline) {
      const auto left =
          std::chrono::ceil<std::chrono::milliseconds>(remainingUntil(deadline)).count();
      timeout = static_cast<int>(std::clamp<long long>(left, 0, 1 << 30));
    }
    const int ready = ::poll(polled, count, timeout);
    if (ready < 0) {
      if (errno == EINTR)
        continue;
      return {ChildRead::Kind::Failed, ChildStream::Output, 0};
    }
    if (ready == 0)
      return {ChildRead::Kind::TimedOut, ChildStream::Output, 0};
    for (nfds_t i = 0; i < count; ++i) {
      if (polled[i].revents == 0)
        continue;
      const std::ptrdiff_t got = readSome(polled[i].fd, buffer, size);
      if (got > 0)
        return {ChildRead::Kind::Bytes, streams[i], static_cast<std::size_t>(got)};
      (streams[i] == ChildStream::Output ? child.output : child.errors).close();
    }
  }
}

void stopChild(HostChild& child) {
  if (!child.reaped)
    ::kill(-child.pid, SIGKILL);
}

ChildExit waitForChild(HostChild& child, const std::optional<Deadline>& deadline) {
  child.output.close();
  child.errors.close();
  // Seen ended, but not reaped yet, so that its number cannot stand for
  // another process while the signal handler may still use it.
  std::chrono::milliseconds step{1};
  for (;;) {
    siginfo_t info{};
    const int options = WEXITED | WNOWAIT | (deadline ? WNOHANG : 0);
    if (::waitid(P_PID, static_cast<id_t>(child.pid), &info, options) == 0) {
      if (info.si_pid == child.pid)
        break;
    } else if (errno != EINTR) {
      break;
    }
    if (remainingUntil(deadline) <= std::chrono::steady_clock::duration::zero())
      return {ChildExit::Kind::TimedOut, 0};
    pause(std::min<std::chrono::steady_clock::duration>(step, remainingUntil(deadline)));
    step = std::min(step * 2, std::chrono::milliseconds(20));
  }
  runningGroup = 0;
  int status = 0;
  pid_t reaped;
  do
    reaped = ::waitpid(child.pid, &status, 0);
  while (reaped < 0 && errno == EINTR);
  child.reaped = true;
  if (child.reapsOrphans)
    waitForOrphans(deadline);
  if (reaped != child.pid)
    return {ChildExit::Kind::Lost, 0};
  if (WIFEXITED(status))
    return {ChildExit::Kind::Exited, WEXITSTATUS(status)};
  if (WIFSIGNALED(status))
    return {ChildExit::Kind::Killed, WTERMSIG(status)};
  return {ChildExit::Kind::Lost, 0};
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
  // A file without a name leaves nothing behind, even when the run is
  // killed; where the file system has none, a probe of the run's own name
  // goes again while the name is still the probe's.
  if (FileDescriptor(::open(host.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600)).isOpen())
    return success();
  if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
    return failure(std::strerror(errno));
  for (int tries = 0; tries < 100; ++tries) {
    const std::string probe = host + "/" + privateName(".labelist-probe-");
    FileDescriptor made(
        ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    struct stat madeInfo;
    struct stat nowInfo;
    if (made.isOpen()) {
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
