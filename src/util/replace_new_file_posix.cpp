// The new files of the POSIX host: made beside the file they replace (or
// under a free name), written while they have no name where the file system
// allows, given their name only once complete, never through a link; and a
// file replaced by one that gets its mode, owner, group and attributes.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "util/descriptor_posix.h"
#include "util/replace.h"
#include "util/replace_bytes_posix.h"
#include "util/replace_new_file_posix.h"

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

}  // namespace

namespace replacing {

Failure replacedMeanwhile(const std::string& path) {
  return failure(path + " was replaced by something else meanwhile; left alone");
}

Failure appearedMeanwhile(const std::string& path) {
  return failure(path + " appeared while it was written; left alone");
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

Status makeAtFreeName(int at, const std::string& path, std::string_view bytes,
                      const std::string& newName, const NewFileNote& note) {
  return withCompleteNewFile(at, path, bytes, newName, note, [&](NewFile& created) -> Status {
    if (!created.moveToFreeName(path))
      return errno == EEXIST ? appearedMeanwhile(path) : withReason("cannot make " + path);
    return success();
  });
}

}  // namespace replacing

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
