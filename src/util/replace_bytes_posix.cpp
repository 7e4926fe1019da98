// Reading, writing and copying a file's bytes for the replace routine (POSIX).
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/uio.h>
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

#include "util/replace.h"
#include "util/replace_bytes_posix.h"
#include "util/replace_new_file_posix.h"
#include "util/replace_steps.h"

namespace dos::replacing {

FileState stateFrom(const struct stat& info) {
  constexpr std::int64_t nanosPerSecond = 1000000000;
  return {identityFrom(info), static_cast<std::uint64_t>(info.st_size),
          static_cast<std::int64_t>(info.st_mtim.tv_sec) * nanosPerSecond + info.st_mtim.tv_nsec};
}

// Whether the file of `fd` is still as it was read.
bool stillAsRead(int fd, const FileState& read) {
  struct stat now;
  return ::fstat(fd, &now) == 0 && stateFrom(now) == read;
}

Failure withReason(const std::string& what) {
  return failure(what + ": " + std::strerror(errno));
}

// One name in a folder: no path, and neither "." nor "..".
bool isEntryName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

Failure notAnEntryName(const std::string& name) {
  return failure(name + " is no name of a file in its folder");
}

bool sameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// `bytes` written at `offset` of the file.
bool writeAt(int fd, std::string_view bytes, std::uint64_t offset) {
  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t n =
        ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

bool writeAllAt(int fd, std::string_view bytes, std::size_t from) {
  return writeAt(fd, bytes.substr(std::min(from, bytes.size())), from);
}

// Up to `length` bytes from `offset`; fewer where the file ends sooner (so
// that a file that keeps growing cannot keep the reader reading).
Status readAt(int fd, std::uint64_t offset, std::size_t length, std::vector<unsigned char>& out) {
  out.assign(length, 0);
  std::size_t got = 0;
  while (got < length) {
    const ssize_t n = ::pread(fd, out.data() + got, length - got, static_cast<off_t>(offset + got));
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0)
      return failure(std::strerror(errno));
    if (n == 0)
      break;
    got += static_cast<std::size_t>(n);
  }
  out.resize(got);
  return success();
}

// The bytes [from, to) of `source` copied to `target` from `at` on, a block
// at a time.
bool copyBlocks(int source, int target, std::uint64_t from, std::uint64_t to, std::uint64_t at) {
  constexpr std::size_t kBlock = std::size_t{1} << 20;
  std::vector<unsigned char> block;
  for (std::uint64_t done = from; done < to;) {
    const std::size_t length = static_cast<std::size_t>(std::min<std::uint64_t>(kBlock, to - done));
    if (!readAt(source, done, length, block) || block.size() != length)
      return false;
    if (!writeAt(target, std::string_view(reinterpret_cast<const char*>(block.data()), length),
                 at + (done - from)))
      return false;
    done += length;
  }
  return true;
}

// The bytes [from, to) of `source` copied to the same place of `target`, a
// block at a time.
bool copyRange(int source, int target, std::uint64_t from, std::uint64_t to) {
  return copyBlocks(source, target, from, to, from);
}

namespace {

// The `length` bytes of `source` from `from` copied to the end of `target`,
// which holds `at` bytes; where the file system shows the holes of a sparse
// file, only its data is copied, and the copy has the same holes.
bool copyKeepingHoles(int source, int target, std::uint64_t from, std::uint64_t length,
                      std::uint64_t at) {
  if (length == 0)
    return true;
  const std::uint64_t end = from + length;
  if (::ftruncate(target, static_cast<off_t>(at + length)) != 0)
    return false;
  for (std::uint64_t next = from; next < end;) {
    const off_t data = ::lseek(source, static_cast<off_t>(next), SEEK_DATA);
    if (data < 0)
      return errno == ENXIO || copyBlocks(source, target, next, end, at + (next - from));
    if (static_cast<std::uint64_t>(data) >= end)
      return true;
    const off_t hole = ::lseek(source, data, SEEK_HOLE);
    const std::uint64_t stop =
        hole < 0 ? end : std::min<std::uint64_t>(static_cast<std::uint64_t>(hole), end);
    if (!copyBlocks(source, target, static_cast<std::uint64_t>(data), stop,
                    at + (static_cast<std::uint64_t>(data) - from)))
      return false;
    next = stop;
  }
  return true;
}

}  // namespace

// The parts written in order to the empty `target`, those of `source`
// copied with their holes.
bool writeParts(int source, int target, const std::vector<FilePart>& parts) {
  return writeEachPart(
      parts,
      [&](const FilePart& part, std::uint64_t at) {
        return copyKeepingHoles(source, target, part.from, part.length, at);
      },
      [&](std::string_view bytes, std::uint64_t at) { return writeAt(target, bytes, at); });
}

// The names of the file's extended attributes, or the host's reason they
// cannot be listed (a file system without them has none).
Result<std::vector<std::string>> attributeNames(int fd) {
  std::vector<std::string> names;
  std::vector<char> list;
  for (;;) {
    ssize_t size = ::flistxattr(fd, nullptr, 0);
    if (size < 0 && errno == ENOTSUP)
      return names;
    if (size < 0)
      return failure(std::strerror(errno));
    list.resize(static_cast<std::size_t>(size));
    size = size == 0 ? 0 : ::flistxattr(fd, list.data(), list.size());
    if (size >= 0) {
      list.resize(static_cast<std::size_t>(size));
      break;
    }
    if (errno != ERANGE)
      return failure(std::strerror(errno));  // ERANGE: grew meanwhile, ask again
  }
  for (std::size_t at = 0; at < list.size();) {
    std::string name(list.data() + at);
    at += name.size() + 1;
    if (!name.empty())
      names.push_back(name);
  }
  return names;
}

bool readAttributes(int fd, std::vector<Attribute>& attributes) {
  attributes.clear();
  Result<std::vector<std::string>> names = attributeNames(fd);
  if (!names)
    return false;
  for (std::string& name : *names) {
    std::vector<char> value;
    for (;;) {
      ssize_t size = ::fgetxattr(fd, name.c_str(), nullptr, 0);
      if (size < 0)
        return false;
      value.resize(static_cast<std::size_t>(size));
      size = size == 0 ? 0 : ::fgetxattr(fd, name.c_str(), value.data(), value.size());
      if (size >= 0) {
        value.resize(static_cast<std::size_t>(size));
        break;
      }
      if (errno != ERANGE)
        return false;
    }
    attributes.push_back({std::move(name), std::move(value)});
  }
  return true;
}

bool giveAttributes(const std::vector<Attribute>& attributes, int to) {
  for (const Attribute& attribute : attributes)
    if (::fsetxattr(to, attribute.name.c_str(), attribute.value.data(), attribute.value.size(),
                    0) != 0)
      return false;
  // What the new file got from its directory (a default ACL) and the old
  // one did not have.
  const Result<std::vector<std::string>> given = attributeNames(to);
  if (!given)
    return false;
  for (const std::string& name : *given) {
    const bool kept = std::any_of(attributes.begin(), attributes.end(),
                                  [&name](const Attribute& old) { return old.name == name; });
    if (!kept && ::fremovexattr(to, name.c_str()) != 0)
      return false;
  }
  return true;
}

bool writePiecesAt(int fd, std::vector<std::string_view> pieces, std::uint64_t offset) {
  std::size_t first = 0;
  while (first < pieces.size()) {
    if (pieces[first].empty()) {
      ++first;
      continue;
    }
    std::vector<iovec> vectors;
    for (std::size_t i = first; i < pieces.size() && vectors.size() < 64; ++i)
      vectors.push_back({const_cast<char*>(pieces[i].data()), pieces[i].size()});
    const ssize_t n =
        ::pwritev(fd, vectors.data(), static_cast<int>(vectors.size()), static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return false;
    std::size_t done = static_cast<std::size_t>(n);
    offset += done;
    for (; done > 0; ++first) {
      const std::size_t taken = std::min(done, pieces[first].size());
      pieces[first].remove_prefix(taken);
      done -= taken;
      if (!pieces[first].empty())
        break;
    }
  }
  return true;
}

bool giveModifiedTime(int fd, const struct stat& old) {
  const timespec times[2] = {{0, UTIME_OMIT}, old.st_mtim};
  return ::futimens(fd, times) == 0;
}

}  // namespace dos::replacing
