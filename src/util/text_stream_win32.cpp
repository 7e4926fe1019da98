// The files the text streams open on a Windows host: files on a disk only, by
// a host path or by an exact name never taken through a link (text_stream.h).

// windows.h comes before every other Windows header.
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "util/dos_host.h"
#include "util/host_win32.h"
#include "util/names.h"
#include "util/text_stream.h"

namespace dos {

namespace {

HANDLE createExclusively(const Exact& name) {
  if (!isEntryName(name.name))
    return INVALID_HANDLE_VALUE;
  return openEntry(name.name, GENERIC_WRITE, CREATE_NEW);
}

// A C stream over a handle; the handle belongs to the stream afterwards, or
// is closed when there is none.
std::FILE* streamOver(HANDLE handle, int flags, const char* mode) {
  if (handle == INVALID_HANDLE_VALUE)
    return nullptr;
  const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), flags | _O_BINARY);
  if (fd < 0) {
    ::CloseHandle(handle);
    return nullptr;
  }
  std::FILE* file = ::_fdopen(fd, mode);
  if (file == nullptr)
    ::_close(fd);
  return file;
}

// A handle on the file a path names, links followed, not inherited by child
// processes; only files on a disk (no device, pipe or console), and Write
// empties the file only once it is known to be one.
HANDLE openPathHandle(const std::string& path, OpenMode mode) {
  const DWORD access = mode == OpenMode::Read ? GENERIC_READ : GENERIC_WRITE;
  const DWORD disposition = mode == OpenMode::Read ? OPEN_EXISTING : OPEN_ALWAYS;
  HANDLE handle = ::CreateFileW(toWide(path).c_str(), access,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    errno = errnoOf(::GetLastError());
    return handle;
  }
  if (::GetFileType(handle) != FILE_TYPE_DISK) {
    ::CloseHandle(handle);
    errno = EINVAL;
    return INVALID_HANDLE_VALUE;
  }
  if (mode == OpenMode::Write && !::SetEndOfFile(handle)) {
    errno = errnoOf(::GetLastError());
    ::CloseHandle(handle);
    return INVALID_HANDLE_VALUE;
  }
  return handle;
}

}  // namespace

std::FILE* openPathWithoutLink(const std::string& path, OpenMode mode) {
  switch (mode) {
    case OpenMode::Read:
      return streamOver(regularOnly(openEntry(path, GENERIC_READ, OPEN_EXISTING)), _O_RDONLY, "rb");
    case OpenMode::Append:
      return streamOver(regularOnly(openEntry(path, GENERIC_WRITE, OPEN_ALWAYS)),
                        _O_WRONLY | _O_APPEND, "ab");
    case OpenMode::Write:
      break;
  }
  return nullptr;
}

std::FILE* openExactFile(const std::string& name, OpenMode mode) {
  if (!isEntryName(name))
    return nullptr;
  if (mode != OpenMode::Write)
    return openPathWithoutLink(name, mode);
  return streamOver(createExclusively(Exact(name)), _O_WRONLY, "wb");
}

Result<std::uint64_t> hostFileSize(std::FILE* file) {
  const __int64 size = ::_filelengthi64(::_fileno(file));
  if (size < 0)
    return sizeUnread;
  return static_cast<std::uint64_t>(size);
}

Status cutHostFile(std::FILE* file, std::uint64_t size) {
  if (const errno_t error = ::_chsize_s(::_fileno(file), static_cast<__int64>(size)); error != 0)
    return failure(std::strerror(error));
  return success();
}

// The name is converted here: not every C runtime's fopen follows the file
// APIs to the OEM code page (Wine's converts with the ANSI one).
std::FILE* openHostFile(const std::string& path, OpenMode mode) {
  switch (mode) {
    case OpenMode::Read:
      return streamOver(openPathHandle(path, mode), _O_RDONLY, "rb");
    case OpenMode::Write:
      return streamOver(openPathHandle(path, mode), _O_WRONLY, "wb");
    case OpenMode::Append:
      return streamOver(openPathHandle(path, mode), _O_WRONLY | _O_APPEND, "ab");
  }
  return nullptr;
}

}  // namespace dos
