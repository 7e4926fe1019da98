// What the files of the Windows host share: names in the OEM code page, the
// handles of entries, and reads and writes through them (host_win32.h).
//
// Every string of the program is in the OEM code page, as under DOS. The
// file APIs are switched to it at start for the C runtime, and the host's
// files call the wide APIs themselves, converting from and to the OEM code
// page, so that they do not depend on how a runtime converts narrow names.

// windows.h comes before every other Windows header.
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <string>

#include "util/descriptor_win32.h"
#include "util/dos_host.h"
#include "util/host_win32.h"
#include "util/names.h"

namespace dos {

namespace {

struct OemFileApis {
  OemFileApis() { ::SetFileApisToOEM(); }
};
const OemFileApis oemFileApis;

}  // namespace

std::wstring toWide(const std::string& oem) {
  if (oem.empty())
    return {};
  const int size = static_cast<int>(oem.size());
  const int length = ::MultiByteToWideChar(CP_OEMCP, 0, oem.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  ::MultiByteToWideChar(CP_OEMCP, 0, oem.data(), size, wide.data(), length);
  return wide;
}

std::string toOem(const std::wstring& wide, bool* exact) {
  if (exact != nullptr)
    *exact = true;
  if (wide.empty())
    return {};
  const int size = static_cast<int>(wide.size());
  BOOL usedDefault = FALSE;
  BOOL* usedDefaultOut = exact != nullptr ? &usedDefault : nullptr;
  const int length = ::WideCharToMultiByte(CP_OEMCP, WC_NO_BEST_FIT_CHARS, wide.data(), size,
                                           nullptr, 0, nullptr, usedDefaultOut);
  std::string oem(static_cast<std::size_t>(length), '\0');
  ::WideCharToMultiByte(CP_OEMCP, WC_NO_BEST_FIT_CHARS, wide.data(), size, oem.data(), length,
                        nullptr, usedDefaultOut);
  if (exact != nullptr && usedDefault)
    *exact = false;
  return oem;
}

// ---------------------------------------------------------------------------
// Handles

HANDLE openForAttributes(const std::string& name, DWORD access) {
  return ::CreateFileW(toWide(name).c_str(), access,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

DWORD hostAttributes(const std::string& name) {
  return ::GetFileAttributesW(toWide(name).c_str());
}

bool isDirectory(DWORD attributes) {
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// ---------------------------------------------------------------------------
// Entries and their handles

EntryKind kindOfAttributes(DWORD attributes) {
  if (attributes == INVALID_FILE_ATTRIBUTES)
    return EntryKind::Missing;
  if ((attributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE)) != 0)
    return EntryKind::Other;
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
    return EntryKind::Directory;
  return EntryKind::Regular;
}

bool isRegularEntry(const Exact& name) {
  return entryKind(name) == EntryKind::Regular;
}

int errnoOf(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_NETPATH:
    case ERROR_INVALID_DRIVE:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return EACCES;
    case ERROR_WRITE_PROTECT:
      return EROFS;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_TOO_MANY_OPEN_FILES:
      return EMFILE;
    default:
      return EINVAL;
  }
}

HANDLE openEntry(const std::string& name, DWORD access, DWORD disposition, DWORD flags) {
  HANDLE handle = ::CreateFileW(
      toWide(name).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
      disposition, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT | flags, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    errno = errnoOf(::GetLastError());
    return handle;
  }
  if (::GetFileType(handle) != FILE_TYPE_DISK) {
    ::CloseHandle(handle);
    return INVALID_HANDLE_VALUE;
  }
  return handle;
}

bool isRegularHandle(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION info;
  return ::GetFileInformationByHandle(handle, &info) &&
         kindOfAttributes(info.dwFileAttributes) == EntryKind::Regular;
}

HANDLE regularOnly(HANDLE handle) {
  if (handle != INVALID_HANDLE_VALUE && !isRegularHandle(handle)) {
    ::CloseHandle(handle);
    return INVALID_HANDLE_VALUE;
  }
  return handle;
}

namespace {

// ReadFile and WriteFile, at most 1 GiB at a time.
DWORD chunkOf(std::size_t size) {
  return static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
}

}  // namespace

std::ptrdiff_t readSome(HANDLE file, char* buffer, std::size_t size) {
  DWORD got = 0;
  return ::ReadFile(file, buffer, chunkOf(size), &got, nullptr) ? std::ptrdiff_t(got) : -1;
}

ReadSome readerOf(HANDLE file) {
  return [file](char* buffer, std::size_t size) { return readSome(file, buffer, size); };
}

WriteSome writerOf(HANDLE file) {
  return [file](const char* bytes, std::size_t size) -> std::ptrdiff_t {
    DWORD wrote = 0;
    return ::WriteFile(file, bytes, chunkOf(size), &wrote, nullptr) ? std::ptrdiff_t(wrote) : -1;
  };
}

}  // namespace dos
