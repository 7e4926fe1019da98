// The run's private directory on a Windows host: a folder of the user's
// temporary folder (private_directory.h).

// windows.h comes before every other Windows header.
#include <windows.h>

#include <optional>
#include <string>
#include <utility>

#include "util/descriptor_win32.h"
#include "util/dos_host.h"
#include "util/host_win32.h"
#include "util/private_directory.h"

namespace dos {

// Carries out the private directory's work with the wide Windows calls: the path is kept as a
// narrow string and turned by toWide for each call. The temporary folder is fetched wide, then
// narrowed for the shared code, which appends a name to it. Write and read return failures with
// the system's error number, while clear and remove report nothing.
Result<std::wstring> temporaryFolderWide() {
  wchar_t temp[MAX_PATH + 1];
  const DWORD length = ::GetTempPathW(MAX_PATH + 1, temp);
  // Zero means failure; a length above MAX_PATH is the size the buffer would have needed, and temp
  // then holds no usable path.
  if (length == 0 || length > MAX_PATH)
    return failure("cannot find the temporary folder (error " + std::to_string(::GetLastError()) +
                   ")");
  return std::wstring(temp, length);
}

void deleteFilesIn(const std::wstring& dir) {
  WIN32_FIND_DATAW entry;
  HANDLE search = ::FindFirstFileW((dir + L"\\*").c_str(), &entry);
  if (search == INVALID_HANDLE_VALUE)
    return;
  do {
    // The search also gives "." and "..", which carry the directory attribute and are passed over
    // here, as a subfolder is.
    if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
      ::DeleteFileW((dir + L"\\" + entry.cFileName).c_str());
  } while (::FindNextFileW(search, &entry));
  ::FindClose(search);
}

Result<std::string> temporaryFolder() {
  const Result<std::wstring> temp = temporaryFolderWide();
  if (!temp)
    return failure(temp.reason());
  // GetTempPathW ends its path with a backslash, so a name can be appended directly.
  return toOem(*temp);
}

Result<bool> makeOwnFolder(const std::string& path) {
  if (::CreateDirectoryW(toWide(path).c_str(), nullptr))
    return true;
  // A name already taken, by a file as well as by a folder, is no failure: false makes the caller
  // try the next.
  if (::GetLastError() == ERROR_ALREADY_EXISTS)
    return false;
  return failure(path + " (error " + std::to_string(::GetLastError()) + ")");
}

std::int64_t changeTimeNow() {
  FILETIME now;
  ::GetSystemTimeAsFileTime(&now);
  return ticksOf(now);
}

std::string PrivateDirectory::pathOf(const std::string& name) const {
  return path_ + '\\' + name;
}

Status PrivateDirectory::write(const std::string& name, std::string_view bytes) const {
  const std::string path = pathOf(name);
  // The zero share mode keeps others from opening the file while it is written.
  Handle file(::CreateFileW(toWide(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.isOpen() || !writeAll(bytes, writerOf(file.get())))
    return failure("cannot write " + path + " (error " + std::to_string(::GetLastError()) + ")");
  return success();
}

Result<std::string> PrivateDirectory::read(const std::string& name) const {
  const std::string path = pathOf(name);
  Handle file(::CreateFileW(toWide(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  const auto unread = [&path] {
    return failure("cannot read " + path + " (error " + std::to_string(::GetLastError()) + ")");
  };
  LARGE_INTEGER size;
  if (!file.isOpen() || !::GetFileSizeEx(file.get(), &size))
    return unread();
  Result<std::string> bytes =
      readUpTo(static_cast<std::size_t>(size.QuadPart), readerOf(file.get()));
  if (!bytes)
    return unread();
  return bytes;
}

void PrivateDirectory::clear() const {
  if (path_.empty())
    return;
  deleteFilesIn(toWide(path_));
}

void PrivateDirectory::remove() {
  if (path_.empty())
    return;
  // RemoveDirectoryW takes only an empty folder, so the files must go first.
  clear();
  ::RemoveDirectoryW(toWide(path_).c_str());
  // An empty path makes a later remove, such as the destructor's after a move assignment, do
  // nothing.
  path_.clear();
}

}  // namespace dos
