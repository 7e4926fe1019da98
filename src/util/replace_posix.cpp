// Replacing a file on a POSIX host: opened without following links, replaced
// by a new file that gets its mode, owner, group and extended attributes
// (replace_new_file_posix.cpp), or written over in place where it has more names or
// a new file could not be given them (replace_in_place_posix.cpp).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "util/descriptor_posix.h"
#include "util/dos_attrib.h"
#include "util/replace.h"
#include "util/replace_bytes_posix.h"
#include "util/replace_new_file_posix.h"
#include "util/replace_steps.h"

namespace dos {

using namespace replacing;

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
  startOver(path);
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

bool ReplaceableFile::isOpen() const {
  return host_->file.isOpen();
}

Status ReplaceableFile::readOpenFile(std::uint64_t offset, std::size_t length,
                                     std::vector<unsigned char>& bytes) const {
  if (const Status read = readAt(host_->file.get(), offset, length, bytes); !read)
    return failure("cannot read " + path_ + ": " + read.reason());
  return success();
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
  RewritePlan plan;
  if (Status planned = planRewrite(parts, plan); !planned)
    return planned;
  if (host_->writable) {
    if (!stillAsRead(fd, state_))
      return changedDuringRun(path_);
    const Status rewritten = rewriteOpenFile(fd, plan, path_, note.keeper);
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
  const Status rewritten = rewriteOpenFile(writing.get(), plan, path_, note.keeper);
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
    const Status opened = folder ? file.open(*folder, path, access) : file.open(path, access);
    return replaceOpened(file, opened, path, bytes, newName, note, expected);
  }
  if (expected != nullptr)
    return changedDuringRun(path);
  return makeAtFreeName(at, path, bytes, newName, note);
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

}  // namespace dos
