// The journal's part of a Windows host: the user's state folder, the key of
// the current directory and the folders of the run's own (journal.h).

// windows.h comes before every other Windows header.
#include <windows.h>

#include <cstdio>
#include <optional>
#include <string>

#include "util/descriptor_win32.h"
#include "util/dos_host.h"
#include "util/handle_identity_win32.h"
#include "util/host_win32.h"
#include "util/process.h"

namespace dos {

namespace {

// A handle on the folder itself, never through a reparse point.
HANDLE openFolder(const std::string& path, DWORD access) {
  // Windows opens a folder this way only with FILE_FLAG_BACKUP_SEMANTICS. Together with
  // FILE_FLAG_OPEN_REPARSE_POINT, a junction or link opens as itself, so identityOfFolder can see
  // its attribute and refuse it.
  return ::CreateFileW(
      toWide(path).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

// The attributes come from the open handle, not from the path, so they belong to the very object
// whose identity is returned. A plain file or a reparse point gives no identity.
std::optional<FileIdentity> identityOfFolder(HANDLE folder) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!::GetFileInformationByHandle(folder, &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
    return std::nullopt;
  return identityOfHandle(folder);
}

}  // namespace

Result<std::string> stateDirectory() {
  const std::string base = getEnv("LOCALAPPDATA").value_or("");
  if (base.empty())
    return failure("LOCALAPPDATA names no folder");
  const std::string path = withoutTrailingSeparator(base) + "\\labelist";
  // CreateDirectoryW also fails when the folder is already there, so a failure counts only if no
  // directory stands at the path.
  if (!::CreateDirectoryW(toWide(path).c_str(), nullptr) && !isDirectory(hostAttributes(path)))
    return failure("cannot make " + path + " (error " + std::to_string(::GetLastError()) + ")");
  return path;
}

bool removeHostFile(const std::string& path) {
  // A failed delete still gives true when the path has no attributes to read, as when the file was
  // already gone.
  return ::DeleteFileW(toWide(path).c_str()) || hostAttributes(path) == INVALID_FILE_ATTRIBUTES;
}

Result<std::string> currentDirectoryKey() {
  Handle dir(openFolder(".", FILE_READ_ATTRIBUTES));
  const std::optional<FileIdentity> identity =
      dir.isOpen() ? identityOfFolder(dir.get()) : std::nullopt;
  if (!identity)
    return failure("the work directory cannot be read");
  // Two 64-bit numbers take at most 16 hex digits each, so with the dash and the NUL 34 of the 64
  // bytes are used. Device 0x1a and file 0x2b give "1a-2b".
  char key[64];
  std::snprintf(key, sizeof key, "%llx-%llx", static_cast<unsigned long long>(identity->device),
                static_cast<unsigned long long>(identity->file));
  return std::string(key);
}

std::optional<FileIdentity> folderIdentityOf(const std::string& path) {
  Handle folder(openFolder(path, FILE_READ_ATTRIBUTES));
  return folder.isOpen() ? identityOfFolder(folder.get()) : std::nullopt;
}

bool removeFolderIfSame(const std::string& path, const FileIdentity& identity) {
  if (hostAttributes(path) == INVALID_FILE_ATTRIBUTES)
    return true;
  const std::optional<FileIdentity> now = folderIdentityOf(path);
  // A different folder now bearing the name, or a link in its place, stays untouched.
  if (!now || !sameInode(*now, identity))
    return false;
  const std::wstring dir = toWide(path);
  // RemoveDirectoryW takes only an empty folder, so the files go first; anything still inside
  // makes the result false.
  deleteFilesIn(dir);
  return ::RemoveDirectoryW(dir.c_str()) != 0;
}

}  // namespace dos
