// Reading, writing and copying a file's bytes for the replace routine (Windows).
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "util/descriptor_win32.h"
#include "util/handle_identity_win32.h"
#include "util/replace.h"
#include "util/replace_bytes_win32.h"
#include "util/replace_steps.h"

namespace dos::replacing {

namespace {

// The host's reason for the last call that failed.
Failure withHostCode() {
  return failure("error " + std::to_string(::GetLastError()));
}

}  // namespace

Failure withCode(const std::string& what) {
  return failure(what + " (error " + std::to_string(::GetLastError()) + ")");
}

// The name with its directory; the name itself when that cannot be made.
// Wine's ReplaceFile fails (error 267) on a bare name without a directory
// part, which is how the files of the current directory are named.
std::string fullPathOf(const std::string& path) {
  const DWORD size = ::GetFullPathNameA(path.c_str(), 0, nullptr, nullptr);
  if (size == 0)
    return path;
  std::string full(size, '\0');
  const DWORD length = ::GetFullPathNameA(path.c_str(), size, full.data(), nullptr);
  if (length == 0 || length >= size)
    return path;
  full.resize(length);
  return full;
}

bool writeAllAt(HANDLE file, std::string_view bytes, std::size_t from) {
  return writeAt(file, bytes.substr(std::min(from, bytes.size())), from);
}

// Up to `length` bytes from `offset`; fewer where the file ends sooner.
Status readAt(HANDLE file, std::uint64_t offset, std::size_t length,
              std::vector<unsigned char>& out) {
  out.assign(length, 0);
  std::size_t got = 0;
  while (got < length) {
    OVERLAPPED at{};
    const std::uint64_t position = offset + got;
    at.Offset = static_cast<DWORD>(position);
    at.OffsetHigh = static_cast<DWORD>(position >> 32);
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(length - got, 1 << 20));
    DWORD read = 0;
    if (!::ReadFile(file, out.data() + got, chunk, &read, &at)) {
      if (::GetLastError() == ERROR_HANDLE_EOF)
        break;
      return withHostCode();
    }
    if (read == 0)
      break;
    got += read;
  }
  out.resize(got);
  return success();
}

// `bytes` written at `offset` of the file.
bool writeAt(HANDLE file, std::string_view bytes, std::uint64_t offset) {
  LARGE_INTEGER position;
  position.QuadPart = static_cast<LONGLONG>(offset);
  if (!::SetFilePointerEx(file, position, nullptr, FILE_BEGIN))
    return false;
  for (std::size_t done = 0; done < bytes.size();) {
    const std::size_t chunk = std::min<std::size_t>(bytes.size() - done, 1 << 20);
    DWORD written = 0;
    if (!::WriteFile(file, bytes.data() + done, static_cast<DWORD>(chunk), &written, nullptr) ||
        written == 0)
      return false;
    done += written;
  }
  return true;
}

namespace {

// The `length` bytes of `from` from `offset` copied to `to` from `at` on, a
// block at a time.
bool copyBlocks(HANDLE from, HANDLE to, std::uint64_t offset, std::uint64_t length,
                std::uint64_t at) {
  constexpr std::size_t kBlock = std::size_t{1} << 20;
  std::vector<unsigned char> block;
  for (std::uint64_t done = 0; done < length;) {
    const std::size_t piece =
        static_cast<std::size_t>(std::min<std::uint64_t>(kBlock, length - done));
    if (!readAt(from, offset + done, piece, block) || block.size() != piece)
      return false;
    if (!writeAt(to, std::string_view(reinterpret_cast<const char*>(block.data()), piece),
                 at + done))
      return false;
    done += piece;
  }
  return true;
}

}  // namespace

// The parts written in order to the empty `to`, those of `from` copied a
// block at a time.
bool writeParts(HANDLE from, HANDLE to, const std::vector<FilePart>& parts) {
  return writeEachPart(
      parts,
      [&](const FilePart& part, std::uint64_t at) {
        return copyBlocks(from, to, part.from, part.length, at);
      },
      [&](std::string_view bytes, std::uint64_t at) { return writeAt(to, bytes, at); });
}

bool sameFile(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b) {
  return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
         a.nFileIndexLow == b.nFileIndexLow;
}

// The file that the name now stands for, as found without following a
// reparse point.
Result<BY_HANDLE_FILE_INFORMATION> identityOf(const std::string& path) {
  Handle file(::CreateFileA(
      path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
      nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  BY_HANDLE_FILE_INFORMATION info;
  if (!file.isOpen() || !::GetFileInformationByHandle(file.get(), &info))
    return withHostCode();
  return info;
}

// What the file of the handle is now, and what changes with its contents:
// its size, last write and change time (where the file system keeps one).
Result<FileState> stateOfHandle(HANDLE file) {
  BY_HANDLE_FILE_INFORMATION info;
  FILE_BASIC_INFO basic;
  if (!::GetFileInformationByHandle(file, &info) ||
      !::GetFileInformationByHandleEx(file, FileBasicInfo, &basic, sizeof basic))
    return withHostCode();
  FileState state;
  state.identity = {info.dwVolumeSerialNumber,
                    (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow,
                    basic.ChangeTime.QuadPart};
  state.size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  state.modified = basic.LastWriteTime.QuadPart;
  return state;
}

// Whether the file that the name stands for is still as it was read.
bool stillAsRead(const std::string& path, const FileState& read) {
  Handle file(::CreateFileA(path.c_str(), FILE_READ_ATTRIBUTES,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!file.isOpen())
    return false;
  const Result<FileState> now = stateOfHandle(file.get());
  return now && *now == read;
}

// Whether another entry of the directory has the file's name in other
// letter case (a directory that tells case apart, or Wine's view of one):
// no file can then be moved to that name, so the file must never be moved
// away from it.
bool hasTwinInOtherCase(const std::string& path) {
  const std::string::size_type cut = path.find_last_of("\\/:");
  const std::string name = cut == std::string::npos ? path : path.substr(cut + 1);
  WIN32_FIND_DATAA found;
  HANDLE search = ::FindFirstFileA((path + "*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE)
    return false;
  int alike = 0;
  do {
    if (::lstrcmpiA(found.cFileName, name.c_str()) == 0)
      ++alike;
  } while (alike < 2 && ::FindNextFileA(search, &found));
  ::FindClose(search);
  return alike > 1;
}

}  // namespace dos::replacing
