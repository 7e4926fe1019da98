// The archive's file on a POSIX host: opened without following links,
// replaced with its mode, owner, group and extended attributes.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "archive_host.h"
#include "util/descriptor_posix.h"

namespace {

using Descriptor = dos::FileDescriptor;

// Reads errno, so it must be called before any other call that could change it.
std::string withReason(const std::string& what) {
  return what + ": " + std::strerror(errno);
}

// Writes content from offset `from` to its end. The explicit offset of pwrite makes the file
// position left behind by readAll irrelevant. Short writes are continued, and a write of zero
// bytes counts as failure, since it would otherwise repeat forever.
bool writeAll(int fd, const Bytes& content, size_t from) {
  for (size_t done = from; done < content.size();) {
    ssize_t n =
        ::pwrite(fd, content.data() + done, content.size() - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

bool readAll(int fd, Bytes& content) {
  content.clear();
  unsigned char buffer[65536];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0)
      return false;
    if (n == 0)
      return true;
    content.insert(content.end(), buffer, buffer + n);
  }
}

// The names of the file's extended attributes; false when they cannot be
// listed (a file system without them has none).
bool attributeNames(int fd, std::vector<std::string>& names) {
  names.clear();
  std::vector<char> list;
  for (;;) {
    ssize_t size = ::flistxattr(fd, nullptr, 0);
    if (size < 0)
      return errno == ENOTSUP;
    list.resize(static_cast<size_t>(size));
    // A zero size would turn the second call into another size query, so it is skipped. If the
    // list grows between the two calls, ERANGE sends the loop back to ask for the size again.
    size = size == 0 ? 0 : ::flistxattr(fd, list.data(), list.size());
    if (size >= 0) {
      list.resize(static_cast<size_t>(size));
      break;
    }
    if (errno != ERANGE)
      return false;  // grew meanwhile: ask again
  }
  // The list is a run of NUL-terminated names: for "user.a" and "user.bc" it is 15 bytes long, and
  // `at` goes from 0 to 7 to 15, the end.
  for (size_t at = 0; at < list.size();) {
    std::string name(list.data() + at);
    at += name.size() + 1;
    if (!name.empty())
      names.push_back(name);
  }
  return true;
}

// Makes the attributes of `to` match those of `from`: each one is copied, then those found only on
// `to` are removed. Any failure returns false, possibly with some attributes already set, which is
// why it is used on the temporary file and not on the archive.
bool copyAttributes(int from, int to) {
  std::vector<std::string> names;
  if (!attributeNames(from, names))
    return false;
  for (const std::string& name : names) {
    std::vector<char> value;
    ssize_t size;
    for (;;) {
      size = ::fgetxattr(from, name.c_str(), nullptr, 0);
      if (size < 0)
        return false;
      value.resize(static_cast<size_t>(size));
      size = size == 0 ? 0 : ::fgetxattr(from, name.c_str(), value.data(), value.size());
      if (size >= 0)
        break;
      if (errno != ERANGE)
        return false;
    }
    if (::fsetxattr(to, name.c_str(), value.data(), static_cast<size_t>(size), 0) != 0)
      return false;
  }
  // What the new file got from its directory (a default ACL) and the old
  // one did not have.
  std::vector<std::string> given;
  if (!attributeNames(to, given))
    return false;
  for (const std::string& name : given) {
    bool kept = false;
    for (const std::string& old : names)
      kept = kept || old == name;
    if (!kept && ::fremovexattr(to, name.c_str()) != 0)
      return false;
  }
  return true;
}

// Device and inode number together identify a file, whatever name it was reached by.
bool sameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

struct OpenArchive::Host {
  Descriptor file;
  struct stat info {};
};

OpenArchive::OpenArchive() : host_(std::make_unique<Host>()) {}
OpenArchive::~OpenArchive() = default;

std::string OpenArchive::open(const std::string& path, bool forChange) {
  path_ = path;
  struct stat named;
  if (::lstat(path.c_str(), &named) != 0)
    return withReason("cannot open " + path);
  if (S_ISLNK(named.st_mode))
    return path + " is a symbolic link; only a regular file is taken";
  if (!S_ISREG(named.st_mode))
    return path + " is not a regular file";
  // The owner's write bit is the DOS read-only attribute (as Samba and the
  // FAT driver show it); the super-user is refused such a file too.
  if (forChange && (named.st_mode & S_IWUSR) == 0)
    return path + " is read-only (no write permission); left unchanged";
  // O_NOFOLLOW refuses a link put at the name since the lstat, and O_NONBLOCK keeps the open from
  // hanging on a FIFO put there.
  const int flags = (forChange ? O_RDWR : O_RDONLY) | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
  host_->file.reset(::open(path.c_str(), flags));
  if (host_->file.get() < 0) {
    if (errno == EACCES)
      return path + " is read-only for this user (no write permission); left unchanged";
    return withReason("cannot open " + path);
  }
  if (::fstat(host_->file.get(), &host_->info) != 0)
    return withReason("cannot read " + path);
  // The checks above were made on the name, this one on the descriptor. Comparing the two makes
  // sure that the file about to be read is the one that passed them.
  if (!S_ISREG(host_->info.st_mode) || !sameFile(host_->info, named))
    return path + " changed while it was opened; left alone";
  if (!readAll(host_->file.get(), content_))
    return withReason("cannot read " + path);
  return "";
}

namespace {

// The new contents written over the old ones, from the first byte that
// differs; the file keeps everything else.
std::string rewriteInPlace(int fd, const Bytes& old, const Bytes& content,
                           const std::string& path) {
  // For old "ABCDEF" and new "ABXY", `same` is 2: "XY" is written at offset 2 and the file is cut
  // to 4 bytes. The cut is needed whenever the new contents are shorter.
  size_t same = 0;
  while (same < old.size() && same < content.size() && old[same] == content[same])
    ++same;
  if (!writeAll(fd, content, same) || ::ftruncate(fd, static_cast<off_t>(content.size())) != 0 ||
      ::fsync(fd) != 0)
    return withReason("cannot write " + path);
  return "";
}

enum class Replaced { Done, Failed, NotFaithful };

// A complete new file beside `path` that takes its place; NotFaithful when
// the new file could not be given the archive's owner, group or extended
// attributes (nothing changed then).
Replaced replaceByNewFile(int fd, const struct stat& info, const std::string& path,
                          const Bytes& content, std::string& error) {
  std::string temporary;
  Descriptor created;
  // Tries the suffixes .$0 to .$999. O_EXCL makes the open fail with EEXIST on a name already
  // taken, so an existing file is never overwritten; any other error ends the search. Mode 0600
  // keeps the contents private to the owner until the final mode is set.
  for (int n = 0; created.get() < 0; ++n) {
    if (n == 1000) {
      error = "cannot find a free temporary name beside " + path;
      return Replaced::Failed;
    }
    temporary = path + ".$" + std::to_string(n);
    created.reset(
        ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (created.get() < 0 && errno != EEXIST) {
      error = withReason("cannot create " + temporary);
      return Replaced::Failed;
    }
  }
  // The order of steps matters. The data is synced before the new file can take the archive's
  // name. The mode comes after owner and attributes, because fchown can clear the set-ID bits and
  // an ACL attribute can alter the permission bits.
  Replaced result = Replaced::Done;
  if (!writeAll(created.get(), content, 0) || ::fsync(created.get()) != 0) {
    error = withReason("cannot write " + temporary);
    result = Replaced::Failed;
  } else if (::fchown(created.get(), info.st_uid, info.st_gid) != 0 ||
             !copyAttributes(fd, created.get())) {
    result = Replaced::NotFaithful;
  } else if (::fchmod(created.get(), info.st_mode & 07777) != 0) {
    error = withReason("cannot set the mode of " + temporary);
    result = Replaced::Failed;
  } else {
    // The name must still stand for the archive that was opened, or the rename would displace
    // somebody else's file.
    struct stat named;
    if (::lstat(path.c_str(), &named) != 0 || !sameFile(named, info)) {
      error = path + " was replaced by something else meanwhile; left alone";
      result = Replaced::Failed;
    } else if (::rename(temporary.c_str(), path.c_str()) != 0) {
      error = withReason("cannot replace " + path);
      result = Replaced::Failed;
    }
  }
  // On success the temporary name is gone through the rename; in the other cases the new file is
  // removed here.
  if (result != Replaced::Done)
    ::unlink(temporary.c_str());
  return result;
}

}  // namespace

std::string OpenArchive::rewrite(const Bytes& content) {
  const int fd = host_->file.get();
  if (fd < 0)
    return "no archive open for change";
  struct stat info;
  if (::fstat(fd, &info) != 0)
    return withReason("cannot read " + path_);
  // A rename would give this name a new file and leave the other hard links with the old contents,
  // so only a file with a single link is replaced that way. NotFaithful falls through to writing
  // in place, which keeps owner and attributes because the file stays the same.
  if (info.st_nlink <= 1) {
    std::string error;
    Replaced replaced = replaceByNewFile(fd, info, path_, content, error);
    if (replaced == Replaced::Done)
      return "";
    if (replaced == Replaced::Failed)
      return error;
  }
  // Writing goes to the descriptor, so the name is checked first: if it now stands for another
  // file, the change would land in one no longer found under that name.
  struct stat named;
  if (::lstat(path_.c_str(), &named) != 0 || !sameFile(named, info))
    return path_ + " was replaced by something else meanwhile; left alone";
  return rewriteInPlace(fd, content_, content, path_);
}
