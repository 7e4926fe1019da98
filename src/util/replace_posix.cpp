// Replacing a file on a POSIX host: opened without following links, replaced
// by a new file that gets its mode, owner, group and extended attributes, or
// written over in place where it has more names or a new file could not be
// given them.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "util/descriptor_posix.h"
#include "util/dos_attrib.h"
#include "util/new_file_posix.h"
#include "util/replace.h"
#include "util/replace_bytes_posix.h"

namespace dos {

using namespace replacing;

FileIdentity identityFrom(const struct stat& info) {
  constexpr std::int64_t nanosPerSecond = 1000000000;
  return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino),
          static_cast<std::int64_t>(info.st_ctim.tv_sec) * nanosPerSecond + info.st_ctim.tv_nsec};
}

std::optional<std::int64_t> birthTimeAt(int at, const std::string& name,
                                        const FileIdentity& identity) {
  struct statx info {};
  if (::statx(at, name.c_str(), AT_SYMLINK_NOFOLLOW | AT_STATX_SYNC_AS_STAT,
              STATX_BTIME | STATX_INO | STATX_CTIME, &info) != 0 ||
      (info.stx_mask & (STATX_BTIME | STATX_INO | STATX_CTIME)) !=
          (STATX_BTIME | STATX_INO | STATX_CTIME))
    return std::nullopt;
  constexpr std::int64_t nanosPerSecond = 1000000000;
  const FileIdentity now{
      static_cast<std::uint64_t>(makedev(info.stx_dev_major, info.stx_dev_minor)),
      static_cast<std::uint64_t>(info.stx_ino),
      static_cast<std::int64_t>(info.stx_ctime.tv_sec) * nanosPerSecond + info.stx_ctime.tv_nsec};
  if (now != identity)
    return std::nullopt;
  return static_cast<std::int64_t>(info.stx_btime.tv_sec) * nanosPerSecond + info.stx_btime.tv_nsec;
}

namespace {

int createExclusively(int at, const std::string& name, mode_t mode) {
  return ::openat(at, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
}

// The names a new file beside `path` may take: `newName`, or else PATH.$0,
// PATH.$1, ...
std::vector<std::string> namesFor(const std::string& path, const std::string& newName) {
  if (!newName.empty())
    return {newName};
  std::vector<std::string> names;
  for (int n = 0; n < 1000; ++n)
    names.push_back(path + ".$" + std::to_string(n));
  return names;
}

std::string directoryOf(const std::string& path) {
  const std::string::size_type slash = path.rfind('/');
  if (slash == std::string::npos)
    return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The file is about to get its name: its device and inode (`info`, its
// status once made), and the moment, by the fine clock, never behind the
// times given to files (coarse, or fine where the file system takes them
// so).
void noteNaming(const NewFileNote& note, const struct stat& info, const std::string& name) {
  timespec now{};
  if (!note || ::clock_gettime(CLOCK_REALTIME, &now) != 0)
    return;
  FileIdentity identity = identityFrom(info);
  identity.changed = static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
  note(name, identity, false);
}

// The new file is complete: the note is told of it before it takes the
// file's place.
bool noteNewFile(const NewFileNote& note, int fd, const std::string& name) {
  struct stat info;
  if (::fstat(fd, &info) != 0)
    return false;
  if (note)
    note(name, identityFrom(info), true);
  return true;
}

// The new file beside `path`: written while it has no name where the file
// system allows (an unnamed file of the directory), and given its name only
// once complete, so that a run killed while it is written leaves nothing
// behind; elsewhere made under its name first. Its name is always one that
// was free, never reached through a link. `at` is the folder `path` is
// taken from (AT_FDCWD: the current directory).
class NewFile {
 public:
  NewFile(int at, std::string path, std::string newName, bool unnamed, const NewFileNote& note)
      : at_(at),
        path_(std::move(path)),
        newName_(std::move(newName)),
        unnamed_(unnamed),
        note_(note) {}
  NewFile(const NewFile&) = delete;
  NewFile& operator=(const NewFile&) = delete;

  // Made with `mode`; one without a name, which no one else can open, may
  // be made with `unnamedMode` (the permissions it is to end with).
  Status open(mode_t mode, mode_t unnamedMode) {
    if (unnamed_) {
      fd_.reset(
          ::openat(at_, directoryOf(path_).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, unnamedMode));
      if (fd_.isOpen())
        return ::fstat(fd_.get(), &made_) == 0 ? success()
                                               : withReason("cannot read " + shownName());
      unnamed_ = false;
    }
    for (const std::string& name : namesFor(path_, newName_)) {
      fd_.reset(createExclusively(at_, name, mode));
      if (fd_.isOpen()) {
        name_ = name;
        if (::fstat(fd_.get(), &made_) != 0) {
          const Failure failed = withReason("cannot read " + name_);
          discard();
          return failed;
        }
        noteNaming(note_, made_, name_);
        return success();
      }
      if (errno != EEXIST || !newName_.empty())
        return withReason("cannot create " + name);
    }
    return failure("cannot find a free temporary name beside " + path_);
  }

  int fd() const { return fd_.get(); }
  // Its status as it was made: its owner, group and mode then.
  const struct stat& made() const { return made_; }
  // What the file is called in the messages while it has no name.
  std::string shownName() const { return name_.empty() ? path_ + " (new)" : name_; }

  // The file, complete, under its name; false (errno set) when no name can
  // be given to it. The caller records it as complete right after
  // (noteNewFile), which stands for it from then on.
  bool name() {
    if (!name_.empty())
      return true;
    const std::string proc = "/proc/self/fd/" + std::to_string(fd_.get());
    for (const std::string& name : namesFor(path_, newName_)) {
      noteNaming(note_, made_, name);
      if (::linkat(AT_FDCWD, proc.c_str(), at_, name.c_str(), AT_SYMLINK_FOLLOW) == 0 ||
          (errno != EEXIST && ::linkat(fd_.get(), "", at_, name.c_str(), AT_EMPTY_PATH) == 0)) {
        name_ = name;
        return true;
      }
      if (errno != EEXIST || !newName_.empty())
        return false;
    }
    errno = EEXIST;
    return false;
  }
  const std::string& nameGiven() const { return name_; }

  // Moves the file from its name to `path`, which was missing: never over
  // what took that name meanwhile (false, errno EEXIST, then).
  bool moveToFreeName(const std::string& path) {
    if (::renameat2(at_, name_.c_str(), at_, path.c_str(), RENAME_NOREPLACE) == 0) {
      name_.clear();
      return true;
    }
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
      return false;
    // A file system that cannot rename so: a second name, then the first
    // one dropped.
    if (::linkat(at_, name_.c_str(), at_, path.c_str(), 0) != 0)
      return false;
    discard();
    return true;
  }

  // Removes its name, when it has one and the name is still this file's:
  // whatever a stranger put under it meanwhile is left alone.
  void discard() {
    struct stat mine;
    struct stat named;
    if (!name_.empty() && ::fstat(fd_.get(), &mine) == 0 &&
        ::fstatat(at_, name_.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && sameFile(mine, named))
      ::unlinkat(at_, name_.c_str(), 0);
    name_.clear();
  }

 private:
  int at_;
  std::string path_;
  std::string newName_;
  bool unnamed_;
  const NewFileNote& note_;
  std::string name_;
  FileDescriptor fd_;
  struct stat made_ {};
};

bool writeAndSync(int fd, std::string_view bytes) {
  return writeAllAt(fd, bytes, 0) && ::fsync(fd) == 0;
}

// A complete new file beside `path` that takes its place; NotFaithful when
// the new file could not be given the file's owner, group or extended
// attributes (nothing changed then), Unnamed when a file written without a
// name could not be given one (to be made under its name instead).
enum class Replaced { Done, Failed, NotFaithful, Unnamed };

Failure replacedMeanwhile(const std::string& path) {
  return failure(path + " was replaced by something else meanwhile; left alone");
}

Failure appearedMeanwhile(const std::string& path) {
  return failure(path + " appeared while it was written; left alone");
}

// A complete new file of its own (made as the user's umask says) beside
// `path`, under its free name, handed to `then`; removed again where it or
// `then` fails.
template <typename Then>
Status withCompleteNewFile(int at, const std::string& path, std::string_view bytes,
                           const std::string& newName, const NewFileNote& note, Then then) {
  for (const bool unnamed : {true, false}) {
    NewFile created(at, path, newName, unnamed, note);
    if (Status opened = created.open(0666, 0666); !opened)
      return opened;
    if (!writeAndSync(created.fd(), bytes)) {
      const Failure failed = withReason("cannot write " + created.shownName());
      created.discard();
      return failed;
    }
    if (!created.name()) {
      // A file written without a name that cannot be given one is made
      // under its name instead.
      if (errno != EEXIST && unnamed)
        continue;
      return withReason("cannot name " + created.shownName());
    }
    const Status status = noteNewFile(note, created.fd(), created.nameGiven())
                              ? then(created)
                              : Status(withReason("cannot read " + created.nameGiven()));
    if (!status)
      created.discard();
    return status;
  }
  return failure("cannot make " + path);
}

// The file replaced, as it was opened and read.
struct OldFile {
  int fd;
  const struct stat& info;
  const FileState& read;
  const std::vector<Attribute>& attributes;
  // Its bytes, where they were read whole: the kept ones are written from
  // them instead of being read again.
  std::optional<std::string_view> held;
  bool keepModifiedTime;
};

// The new file's bytes, the parts in order: from the old one's bytes in
// memory where they were read whole (in one call), else copied in blocks.
bool writeNewBytes(const OldFile& old, int fd, const std::vector<FilePart>& parts) {
  if (!old.held)
    return writeParts(old.fd, fd, parts);
  std::vector<std::string_view> pieces;
  for (const FilePart& part : parts)
    pieces.push_back(part.fromFile ? old.held->substr(static_cast<std::size_t>(part.from),
                                                      static_cast<std::size_t>(part.length))
                                   : part.bytes);
  return writePiecesAt(fd, std::move(pieces), 0);
}

// The old file's modification time given to `fd`.
bool giveModifiedTime(int fd, const struct stat& old) {
  const timespec times[2] = {{0, UTIME_OMIT}, old.st_mtim};
  return ::futimens(fd, times) == 0;
}

Replaced replaceByNewFile(const OldFile& old, int at, const std::string& path,
                          const std::vector<FilePart>& parts, const std::string& newName,
                          const NewFileNote& note, bool unnamed, Status& status) {
  NewFile created(at, path, newName, unnamed, note);
  if (Status opened = created.open(0600, old.info.st_mode & 0777); !opened) {
    status = opened;
    return Replaced::Failed;
  }
  // Owner, group and mode are set only where the new file did not get them
  // as it was made.
  const struct stat& made = created.made();
  const bool ownerDiffers = made.st_uid != old.info.st_uid || made.st_gid != old.info.st_gid;
  const bool modeDiffers = ownerDiffers || (made.st_mode & 07777) != (old.info.st_mode & 07777);
  Replaced result = Replaced::Done;
  if (!writeNewBytes(old, created.fd(), parts) ||
      (old.keepModifiedTime && !giveModifiedTime(created.fd(), old.info)) ||
      ::fsync(created.fd()) != 0) {
    status = withReason("cannot write " + created.shownName());
    result = Replaced::Failed;
  } else if ((ownerDiffers && ::fchown(created.fd(), old.info.st_uid, old.info.st_gid) != 0) ||
             !giveAttributes(old.attributes, created.fd())) {
    result = Replaced::NotFaithful;
  } else if (modeDiffers && ::fchmod(created.fd(), old.info.st_mode & 07777) != 0) {
    // Last: a change of owner clears the set-user and set-group bits.
    status = withReason("cannot set the mode of " + created.shownName());
    result = Replaced::Failed;
  } else if (!created.name()) {
    status = withReason("cannot name " + created.shownName());
    result = errno == EEXIST ? Replaced::Failed : Replaced::Unnamed;
  } else if (!noteNewFile(note, created.fd(), created.nameGiven())) {
    status = withReason("cannot read " + created.nameGiven());
    result = Replaced::Failed;
  } else {
    // The name still holds the file opened (its device and inode), and
    // that file is still as it was read: one status of the name tells both.
    struct stat named;
    if (::fstatat(at, path.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
        !sameFile(named, old.info)) {
      status = replacedMeanwhile(path);
      result = Replaced::Failed;
    } else if (stateFrom(named) != old.read) {
      status = changedDuringRun(path);
      result = Replaced::Failed;
    } else if (::renameat(at, created.nameGiven().c_str(), at, path.c_str()) != 0) {
      status = withReason("cannot replace " + path);
      result = Replaced::Failed;
    }
  }
  if (result != Replaced::Done)
    created.discard();
  return result;
}

// Room on the disk for the file at `size` bytes, so that writing it over in
// place cannot run out of it; the file as it was when there is none.
Status reserve(int fd, std::size_t size, const std::string& path) {
  struct stat before;
  if (::fstat(fd, &before) != 0)
    return withReason("cannot read " + path);
  if (size == 0)
    return success();
  const int error = ::posix_fallocate(fd, 0, static_cast<off_t>(size));
  if (error == 0)
    return success();
  // What a failed reservation may have added to the end goes again.
  struct stat now;
  if (::fstat(fd, &now) == 0 && now.st_size != before.st_size)
    static_cast<void>(::ftruncate(fd, before.st_size));
  errno = error;
  return withReason("no room to write " + path + " over in place; left as it was");
}

std::size_t firstDifference(const std::vector<unsigned char>& old, std::string_view bytes) {
  std::size_t same = 0;
  while (same < old.size() && same < bytes.size() &&
         old[same] == static_cast<unsigned char>(bytes[same]))
    ++same;
  return same;
}

// What the rewrite writes over, and what it writes, given to the keeper
// before the file is touched (before its room is reserved, too).
bool keepRewrite(const RewriteKeeper& keeper, int fd, const std::string& path, std::uint64_t same,
                 std::string_view old, std::string_view bytes) {
  struct stat info;
  if (!keeper.keep)
    return true;
  return ::fstat(fd, &info) == 0 &&
         keeper.keep(path, identityFrom(info), static_cast<std::size_t>(same), old, bytes);
}

// The new tail written over the old one (the file's bytes from `kept`),
// from the first byte that differs; the file keeps everything else. The
// keeper has the bytes written over first, so that a run killed meanwhile
// can be undone; nothing is written without room for all of it, and a
// write that fails after all has the old bytes put back, so that the file
// is never left cut short.
Status rewriteInPlace(int fd, const std::vector<unsigned char>& oldTail, std::uint64_t kept,
                      std::string_view tail, const std::string& path, const RewriteKeeper& keeper) {
  // Nothing after the kept bytes is "", never a null pointer, for the keeper.
  const std::string_view oldBytes =
      oldTail.empty()
          ? std::string_view("")
          : std::string_view(reinterpret_cast<const char*>(oldTail.data()), oldTail.size());
  const std::size_t sameInTail = firstDifference(oldTail, tail);
  const std::uint64_t same = kept + sameInTail;
  const std::string_view overwritten = oldBytes.substr(sameInTail);
  const std::string_view written = tail.substr(sameInTail);
  if (!keepRewrite(keeper, fd, path, same, overwritten, written))
    return failure("cannot keep what " + path +
                   " holds before it is written over in place; left as it was");
  const auto done = [&keeper] {
    if (keeper.done)
      keeper.done();
  };
  const std::uint64_t newSize = kept + tail.size();
  if (Status reserved = reserve(fd, static_cast<std::size_t>(newSize), path); !reserved) {
    done();
    return reserved;
  }
  if (writeAt(fd, written, same) && ::ftruncate(fd, static_cast<off_t>(newSize)) == 0 &&
      ::fsync(fd) == 0) {
    done();
    return success();
  }
  const Failure failed = withReason("cannot write " + path);
  const bool restored = writeAt(fd, overwritten, same) &&
                        ::ftruncate(fd, static_cast<off_t>(kept + oldTail.size())) == 0 &&
                        ::fsync(fd) == 0;
  if (restored) {
    done();
    return failure(failed.reason + "; it holds what it held before");
  }
  return failure(failed.reason + "; what it held before could not be written back either");
}

}  // namespace

struct ReplaceableFile::Host {
  // The folder the file's name is taken from, where it was opened in one.
  FileDescriptor folder;
  int at() const { return folder.isOpen() ? folder.get() : AT_FDCWD; }
  FileDescriptor file;
  bool writable = false;
  struct stat info {};
  // Its extended attributes, read once: as it is opened for Change, else
  // when it is replaced; none where they could not be read.
  std::optional<std::vector<Attribute>> attributes;
};

ReplaceableFile::ReplaceableFile() : host_(std::make_unique<Host>()) {}
ReplaceableFile::~ReplaceableFile() = default;

Status ReplaceableFile::open(const std::string& path, Access access) {
  host_->folder.close();
  return openHere(path, access);
}

Status ReplaceableFile::open(std::intptr_t folder, const std::string& name, Access access) {
  host_->folder.reset(::fcntl(static_cast<int>(folder), F_DUPFD_CLOEXEC, 0));
  if (!host_->folder.isOpen())
    return withReason("cannot open " + name);
  if (!isEntryName(name))
    return notAnEntryName(name);
  return openHere(name, access);
}

namespace {

constexpr const char* kDosAttribName = "user.DOSATTRIB";
constexpr std::uint32_t kDosReadOnly = 0x01;

Failure readOnlyByMode(const std::string& path) {
  return failure(path + " is read-only (no write permission); left unchanged");
}

}  // namespace

// Opened first, looked at after: the open never follows a link nor waits
// (on a FIFO), and the status of what it opened decides. Only where the
// open fails is the name looked at, for the reason.
Status ReplaceableFile::openHere(const std::string& path, Access access) {
  path_ = path;
  contents_.clear();
  read_ = false;
  refusedAsReadOnly_ = false;
  modifiedTimeKept_ = false;
  host_->file.close();
  host_->attributes.reset();
  const bool forChange = access == Access::Change;
  const int flags = (forChange ? O_RDWR : O_RDONLY) | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
  host_->file.reset(::openat(host_->at(), path.c_str(), flags));
  if (!host_->file.isOpen()) {
    const int openError = errno;
    struct stat named;
    if (::fstatat(host_->at(), path.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0)
      return withReason("cannot open " + path);
    if (S_ISLNK(named.st_mode))
      return failure(path + " is a symbolic link; only a regular file is taken");
    if (!S_ISREG(named.st_mode))
      return failure(path + " is not a regular file");
    // The owner's write bit is the DOS read-only attribute (as Samba and
    // the FAT driver show it).
    refusedAsReadOnly_ = forChange && (named.st_mode & S_IWUSR) == 0;
    if (refusedAsReadOnly_)
      return readOnlyByMode(path);
    errno = openError;
    if (forChange && errno == EACCES)
      return failure(path + " is read-only for this user (no write permission); left unchanged");
    return withReason("cannot open " + path);
  }
  host_->writable = forChange;
  if (::fstat(host_->file.get(), &host_->info) != 0) {
    const Failure failed = withReason("cannot read " + path);
    host_->file.close();
    return failed;
  }
  if (!S_ISREG(host_->info.st_mode)) {
    host_->file.close();
    return failure(path + " is not a regular file");
  }
  // The super-user, whom the open lets write it, is refused it too.
  refusedAsReadOnly_ = forChange && (host_->info.st_mode & S_IWUSR) == 0;
  if (refusedAsReadOnly_) {
    host_->file.close();
    return readOnlyByMode(path);
  }
  if (forChange) {
    std::vector<Attribute> attributes;
    if (readAttributes(host_->file.get(), attributes))
      host_->attributes = std::move(attributes);
  }
  state_ = stateFrom(host_->info);
  return success();
}

bool ReplaceableFile::dosReadOnly() const {
  if (!host_->writable || !host_->attributes)
    return false;
  for (const Attribute& attribute : *host_->attributes) {
    if (attribute.name != kDosAttribName)
      continue;
    const std::optional<std::uint32_t> word =
        decodeDosAttrib(std::string_view(attribute.value.data(), attribute.value.size()));
    return word && (*word & kDosReadOnly) != 0;
  }
  return false;
}

Status ReplaceableFile::read() {
  if (!host_->file.isOpen())
    return failure("no file open");
  if (state_.size > kLargestRead)
    return tooLarge(path_);
  if (const Status read =
          readAt(host_->file.get(), 0, static_cast<std::size_t>(host_->info.st_size), contents_);
      !read)
    return failure("cannot read " + path_ + ": " + read.reason());
  read_ = true;
  return success();
}

Result<std::vector<unsigned char>> ReplaceableFile::readRange(std::uint64_t offset,
                                                              std::size_t length) const {
  if (!host_->file.isOpen())
    return failure("no file open");
  std::vector<unsigned char> bytes;
  if (const Status read = readAt(host_->file.get(), offset, length, bytes); !read)
    return failure("cannot read " + path_ + ": " + read.reason());
  return bytes;
}

Status ReplaceableFile::copyTo(const std::string& path) const {
  if (!host_->file.isOpen())
    return failure("no file open");
  FileDescriptor copy(
      ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!copy.isOpen() ||
      !writeParts(host_->file.get(), copy.get(), {FilePart::copied(0, state_.size)}) ||
      ::close(copy.release()) != 0)
    return withReason("cannot copy " + path_ + " to " + path);
  return success();
}

Status ReplaceableFile::replace(std::string_view bytes, const std::string& newName,
                                const NewFileNote& note) {
  return replaceKeeping(0, bytes, newName, note);
}

Status ReplaceableFile::replaceKeeping(std::uint64_t kept, std::string_view tail,
                                       const std::string& newName, const NewFileNote& note) {
  return replaceParts({FilePart::copied(0, kept), FilePart::written(tail)}, newName, note);
}

Status ReplaceableFile::replaceParts(const std::vector<FilePart>& parts, const std::string& newName,
                                     const NewFileNote& note) {
  const int fd = host_->file.get();
  modifiedTimeKept_ = false;
  if (fd < 0)
    return failure("no file open to be replaced");
  if (!partsFit(parts))
    return failure("cannot keep more of " + path_ + " than it holds");
  // A new file takes its place: the file as it was opened decides, and is
  // checked once more just before (the name still this file, the file
  // still as read).
  if (host_->info.st_nlink <= 1) {
    if (!host_->attributes) {
      std::vector<Attribute> attributes;
      if (readAttributes(fd, attributes))
        host_->attributes = std::move(attributes);
    }
    if (host_->attributes) {
      std::optional<std::string_view> held;
      if (read_ && contents_.size() == state_.size)
        held = std::string_view(reinterpret_cast<const char*>(contents_.data()), contents_.size());
      const OldFile old{fd, host_->info, state_, *host_->attributes, held, keepModifiedTime_};
      Status status;
      const int at = host_->at();
      Replaced replaced = replaceByNewFile(old, at, path_, parts, newName, note, true, status);
      if (replaced == Replaced::Unnamed)
        replaced = replaceByNewFile(old, at, path_, parts, newName, note, false, status);
      if (replaced == Replaced::Done) {
        modifiedTimeKept_ = keepModifiedTime_;
        return success();
      }
      if (replaced == Replaced::Failed)
        return status;
    }
  }
  // Written over in place: the file is looked at again first.
  struct stat info;
  if (::fstat(fd, &info) != 0)
    return withReason("cannot read " + path_);
  struct stat named;
  if (::fstatat(host_->at(), path_.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
      !sameFile(named, info))
    return replacedMeanwhile(path_);
  if (stateFrom(info) != state_)
    return changedDuringRun(path_);
  std::uint64_t kept = 0;
  std::string_view tail;
  std::string held;
  if (Status found = newTailOf(parts, kept, tail, held); !found)
    return found;
  // What the file holds after the kept bytes is put back should writing
  // over it fail.
  std::vector<unsigned char> oldTail;
  if (kept == 0) {
    if (!read_) {
      if (Status readFirst = read(); !readFirst)
        return readFirst;
    }
    oldTail = contents_;
  } else {
    if (state_.size - kept > kLargestRead)
      return tooLarge(path_);
    if (const Status read = readAt(fd, kept, static_cast<std::size_t>(state_.size - kept), oldTail);
        !read)
      return failure("cannot read " + path_ + ": " + read.reason());
  }
  if (host_->writable) {
    if (!stillAsRead(fd, state_))
      return changedDuringRun(path_);
    const Status rewritten = rewriteInPlace(fd, oldTail, kept, tail, path_, note.keeper);
    modifiedTimeKept_ = rewritten && keepModifiedTime_ && giveModifiedTime(fd, info);
    return rewritten;
  }
  // Opened for reading: the same file, opened again to be written.
  FileDescriptor writing(
      ::openat(host_->at(), path_.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  struct stat reopened;
  if (!writing.isOpen())
    return withReason("cannot write " + path_);
  if (::fstat(writing.get(), &reopened) != 0 || !sameFile(reopened, info))
    return replacedMeanwhile(path_);
  if (stateFrom(reopened) != state_)
    return changedDuringRun(path_);
  const Status rewritten = rewriteInPlace(writing.get(), oldTail, kept, tail, path_, note.keeper);
  modifiedTimeKept_ = rewritten && keepModifiedTime_ && giveModifiedTime(writing.get(), info);
  return rewritten;
}

namespace {

// The file `path` of the folder, or of the current directory without one,
// replaced.
Status replaceIn(const std::optional<std::intptr_t>& folder, const std::string& path,
                 std::string_view bytes, const std::string& newName, const NewFileNote& note,
                 const FileState* expected) {
  const int at = folder ? static_cast<int>(*folder) : AT_FDCWD;
  struct stat named;
  if (::fstatat(at, path.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT) {
    ReplaceableFile file;
    const ReplaceableFile::Access access = ReplaceableFile::Access::Read;
    if (Status opened = folder ? file.open(*folder, path, access) : file.open(path, access);
        !opened)
      return opened;
    if (expected != nullptr && file.state() != *expected)
      return changedDuringRun(path);
    return file.replace(bytes, newName, note);
  }
  if (expected != nullptr)
    return changedDuringRun(path);
  return withCompleteNewFile(at, path, bytes, newName, note, [&](NewFile& created) -> Status {
    if (!created.moveToFreeName(path))
      return errno == EEXIST ? appearedMeanwhile(path) : withReason("cannot make " + path);
    return success();
  });
}

}  // namespace

Status replaceContents(const std::string& path, std::string_view bytes, const std::string& newName,
                       const NewFileNote& note, const FileState* expected) {
  return replaceIn(std::nullopt, path, bytes, newName, note, expected);
}

Status replaceContents(std::intptr_t folder, const std::string& name, std::string_view bytes,
                       const std::string& newName, const NewFileNote& note) {
  if (!isEntryName(name))
    return notAnEntryName(name);
  return replaceIn(folder, name, bytes, newName, note, nullptr);
}

Result<FileIdentity> makeNewFile(const std::string& name, std::string_view bytes,
                                 const NewFileNote& note) {
  FileIdentity identity;
  const Status made =
      withCompleteNewFile(AT_FDCWD, name, bytes, name, note, [&](NewFile& created) -> Status {
        struct stat info;
        if (::fstat(created.fd(), &info) != 0)
          return withReason("cannot read " + name);
        identity = identityFrom(info);
        return success();
      });
  if (!made)
    return failure(made.reason());
  return identity;
}

}  // namespace dos
