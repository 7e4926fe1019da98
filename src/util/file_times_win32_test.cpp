/*
 * Reads and sets a file's last write time through Win32 calls, converting between FILETIME's ticks
 * and the nanoseconds from 1970 that the tests use.
 */
#include <windows.h>

#include <filesystem>

#include "util/file_times_test.h"

namespace test_host {

namespace {

using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, 10000000>>;
// FILETIME counts 100 ns ticks from 1601.
constexpr Ticks from1601To1970 = std::chrono::seconds(11644473600);

std::wstring wideName(const std::string& name) {
  return std::filesystem::path(name).wstring();
}

}  // namespace

std::chrono::nanoseconds fileTimeStep() {
  return Ticks(1);
}

FileTime modifiedTime(const std::string& name) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!::GetFileAttributesExW(wideName(name).c_str(), GetFileExInfoStandard, &data))
    return FileTime{};
  // The high half is widened before the shift, as shifting a 32-bit value by 32 is undefined.
  const Ticks ticks(static_cast<std::int64_t>(
      (static_cast<std::uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) |
      data.ftLastWriteTime.dwLowDateTime));
  return FileTime{ticks - from1601To1970};
}

bool setModifiedTime(const std::string& name, FileTime time) {
  // What is finer than a tick is dropped: 150 ns after 1970 becomes 116444736000000001 ticks,
  // which reads back as 100 ns.
  const auto ticks = static_cast<std::uint64_t>(
      (std::chrono::floor<Ticks>(time.time_since_epoch()) + from1601To1970).count());
  const FILETIME modified = {static_cast<DWORD>(ticks & 0xFFFFFFFFu),
                             static_cast<DWORD>(ticks >> 32)};
  // OPEN_EXISTING makes a missing name fail instead of creating the file.
  HANDLE file =
      ::CreateFileW(wideName(name).c_str(), FILE_WRITE_ATTRIBUTES,
                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE)
    return false;
  // The null pointers leave the creation and access times as they are.
  const bool set = ::SetFileTime(file, nullptr, nullptr, &modified) != 0;
  ::CloseHandle(file);
  return set;
}

}  // namespace test_host
