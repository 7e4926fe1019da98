// The files the text streams open on a POSIX host: regular files only, by a
// host path or by an exact name never taken through a link (text_stream.h).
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
#include "util/host_posix.h"
#include "util/names.h"
#include "util/text_stream.h"

namespace dos {

namespace {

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

}  // namespace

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

Result<std::uint64_t> hostFileSize(std::FILE* file) {
  struct stat info;
  if (::fstat(::fileno(file), &info) != 0)
    return sizeUnread;
  return static_cast<std::uint64_t>(info.st_size);
}

Status cutHostFile(std::FILE* file, std::uint64_t size) {
  if (::ftruncate(::fileno(file), static_cast<off_t>(size)) != 0)
    return failure(std::strerror(errno));
  return success();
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

}  // namespace dos
