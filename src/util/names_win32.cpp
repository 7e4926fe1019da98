// Names and paths on a Windows host: the drives and the directory DOS keeps
// for each, exact names of the current directory and the directory search
// (names.h).
//
// Windows is close to DOS: drive letters, backslash paths and names that
// ignore letter case. But DOS keeps a current directory per drive, and
// Windows keeps only one for the process (the C runtime's copies are not
// dependable, and are not kept at all under Wine), so the host keeps the
// others itself.

// windows.h comes before every other Windows header.
#include <windows.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "util/descriptor_win32.h"
#include "util/dos_host.h"
#include "util/host_win32.h"
#include "util/names.h"
#include "util/process.h"

namespace dos {

namespace {

// ---------------------------------------------------------------------------
// Drives and the per-drive directories

constexpr int driveCount = 26;
constexpr int noDrive = -1;

int driveOf(char letter) {
  return letter >= 'a' ? letter - 'a' : letter - 'A';
}

std::string driveRoot(int drive) {
  return std::string(1, static_cast<char>('A' + drive)) + ":\\";
}

bool isSeparator(char c) {
  return c == '\\' || c == '/';
}

std::string processCwd() {
  const DWORD length = ::GetCurrentDirectoryW(0, nullptr);
  std::wstring buffer(length, L'\0');
  const DWORD got = ::GetCurrentDirectoryW(length, buffer.data());
  if (got == 0 || got >= length)
    return {};
  buffer.resize(got);
  return toOem(buffer);
}

// The path with each directory name spelt as the file system stores it, as
// DOS reports the current directory, whatever case it was typed in.
std::string storedCase(const std::string& path) {
  std::string::size_type start = path.find('\\');
  if (start == std::string::npos)
    return path;
  std::string result = path.substr(0, start);
  while (start < path.size()) {
    std::string::size_type end = path.find('\\', start + 1);
    if (end == std::string::npos)
      end = path.size();
    const std::string name = path.substr(start + 1, end - start - 1);
    WIN32_FIND_DATAW entry;
    HANDLE found = INVALID_HANDLE_VALUE;
    if (!name.empty() && name.find_first_of("*?") == std::string::npos)
      found = ::FindFirstFileW(toWide(result + "\\" + name).c_str(), &entry);
    bool exact = false;
    const std::string stored = found != INVALID_HANDLE_VALUE ? toOem(entry.cFileName, &exact) : "";
    if (found != INVALID_HANDLE_VALUE)
      ::FindClose(found);
    result += "\\" + (exact ? stored : name);
    start = end;
  }
  return result;
}

// The directories of the drives that are not current (empty: not visited
// yet, which means the root, or the directory the process inherited for
// it). The current drive and its directory are the process's own, so that
// relative names and the command processor find the files there.
class Drives {
 public:
  int current() const {
    const std::string cwd = processCwd();
    return startsWithDrive(cwd) ? driveOf(cwd[0]) : noDrive;
  }

  std::string cwd() const { return upperDrive(processCwd()); }

  bool select(int drive) {
    if (drive < 0 || drive >= driveCount || !exists(drive))
      return false;
    const int previous = current();
    if (drive == previous)
      return true;
    const std::string leaving = cwd();
    if (!enter(dirOf(drive)) && !enter(driveRoot(drive)))
      return false;
    if (previous != noDrive)
      dirs_[static_cast<std::size_t>(previous)] = leaving;
    return true;
  }

  // A name with a drive but no root ("C:LIST") is below that drive's own
  // directory, as DOS resolves it.
  std::string absolute(const std::string& path) const {
    if (startsWithDrive(path) && (path.size() == 2 || !isSeparator(path[2]))) {
      const int drive = driveOf(path[0]);
      if (drive != noDrive && drive != current() && exists(drive))
        return resolve(drive, path.substr(2));
    }
    return fullPath(path);
  }

  bool change(const std::string& path) {
    if (path.empty())
      return false;
    if (path.size() > 1 && isSeparator(path[0]) && isSeparator(path[1]))
      return isDirectory(hostAttributes(path)) && enter(path);
    const int drive = startsWithDrive(path) ? driveOf(path[0]) : current();
    if (drive == noDrive || !exists(drive))
      return false;
    const std::string target = resolve(drive, startsWithDrive(path) ? path.substr(2) : path);
    if (target.empty() || !startsWithDrive(target) || driveOf(target[0]) != drive ||
        !isDirectory(hostAttributes(target)))
      return false;
    if (drive == current())
      return enter(storedCase(target));
    dirs_[static_cast<std::size_t>(drive)] = storedCase(target);
    return true;
  }

 private:
  std::string dirOf(int drive) const {
    if (drive == current())
      return cwd();
    const std::string& dir = dirs_[static_cast<std::size_t>(drive)];
    return dir.empty() ? inheritedDir(drive) : dir;
  }

  static std::string upperDrive(std::string path) {
    if (startsWithDrive(path) && path[0] >= 'a')
      path[0] = static_cast<char>(path[0] - 'a' + 'A');
    return withoutTrailingSeparator(path);
  }

  // cmd.exe leaves the directories of other drives in variables "=X:".
  static std::string inheritedDir(int drive) {
    const std::string name{'=', static_cast<char>('A' + drive), ':'};
    const std::optional<std::string> dir = getEnv(name);
    if (dir && startsWithDrive(*dir) && driveOf((*dir)[0]) == drive &&
        isDirectory(hostAttributes(*dir)))
      return upperDrive(*dir);
    return driveRoot(drive);
  }

  static bool exists(int drive) {
    return ::GetDriveTypeW(toWide(driveRoot(drive)).c_str()) != DRIVE_NO_ROOT_DIR;
  }

  static bool enter(const std::string& dir) {
    return ::SetCurrentDirectoryW(toWide(dir).c_str()) != 0;
  }

  std::string resolve(int drive, const std::string& rest) const {
    if (rest.empty())
      return dirOf(drive);
    if (isSeparator(rest[0]))
      return upperDrive(fullPath(driveRoot(drive).substr(0, 2) + rest));
    const std::string base = dirOf(drive);
    return upperDrive(fullPath(isSeparator(base.back()) ? base + rest : base + "\\" + rest));
  }

  std::array<std::string, driveCount> dirs_;
};

Drives& drives() {
  static Drives state;
  return state;
}

// ---------------------------------------------------------------------------
// Directory search

bool isOrdinaryFile(DWORD attributes) {
  constexpr DWORD leftOut = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN |
                            FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_REPARSE_POINT |
                            FILE_ATTRIBUTE_DEVICE;
  return (attributes & leftOut) == 0;
}

}  // namespace

std::string fullPath(const std::string& path) {
  const std::wstring wide = toWide(path);
  const DWORD length = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (length == 0)
    return {};
  std::wstring buffer(length, L'\0');
  const DWORD got = ::GetFullPathNameW(wide.c_str(), length, buffer.data(), nullptr);
  if (got == 0 || got >= length)
    return {};
  buffer.resize(got);
  return toOem(buffer);
}

std::string withoutTrailingSeparator(std::string path) {
  while (path.size() > 3 && isSeparator(path.back()))
    path.pop_back();
  return path;
}

std::string usableName(const WIN32_FIND_DATAW& entry) {
  bool exact;
  std::string name = toOem(entry.cFileName, &exact);
  if (exact)
    return name;
  if (entry.cAlternateFileName[0] == L'\0')
    return {};
  name = toOem(entry.cAlternateFileName, &exact);
  return exact ? name : std::string();
}

EntryKind entryKind(const Exact& name) {
  if (!isEntryName(name.name))
    return EntryKind::Missing;
  return kindOfAttributes(hostAttributes(name.name));
}

EntryKind entryKind(const std::string& path) {
  Handle file(::CreateFileW(toWide(path).c_str(), FILE_READ_ATTRIBUTES,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!file.isOpen())
    return EntryKind::Missing;
  BY_HANDLE_FILE_INFORMATION info;
  if (::GetFileType(file.get()) != FILE_TYPE_DISK ||
      !::GetFileInformationByHandle(file.get(), &info))
    return EntryKind::Other;
  return (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? EntryKind::Directory
                                                                 : EntryKind::Regular;
}

std::string_view nameSplitters() {
  return "\\/:";
}

// ---------------------------------------------------------------------------
// Names and paths

bool couldNameAFile(std::string_view name) {
  if (name.size() > kLongestName || !isEntryName(std::string(name)) || name.back() == ' ' ||
      name.back() == '.')
    return false;
  return std::none_of(name.begin(), name.end(), [](char c) {
    return static_cast<unsigned char>(c) < 0x20 ||
           std::string_view("*?\"<>|").find(c) != std::string_view::npos;
  });
}

bool isPathSeparator(char c) {
  return c == '\\';
}

char pathSeparator() {
  return '\\';
}

// The file system already ignores letter case and takes backslashes.
std::string hostPath(const std::string& path) {
  return path;
}

std::string absolutePath(const std::string& path) {
  if (path.empty())
    return path;
  const std::string full = drives().absolute(path);
  return full.empty() ? path : full;
}

bool namesIgnoreCase() {
  return true;
}

bool sameFile(const std::string& a, const std::string& b) {
  // Backup semantics, so that a folder opens too; links are followed.
  const auto openAny = [](const std::string& name) {
    return ::CreateFileW(toWide(name).c_str(), 0,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  };
  Handle first(openAny(a));
  Handle second(openAny(b));
  BY_HANDLE_FILE_INFORMATION one;
  BY_HANDLE_FILE_INFORMATION other;
  return first.isOpen() && second.isOpen() && ::GetFileInformationByHandle(first.get(), &one) &&
         ::GetFileInformationByHandle(second.get(), &other) &&
         one.dwVolumeSerialNumber == other.dwVolumeSerialNumber &&
         one.nFileIndexHigh == other.nFileIndexHigh && one.nFileIndexLow == other.nFileIndexLow;
}

// ---------------------------------------------------------------------------
// Directory search

bool wildcardHasPlace(const std::string& wildcard) {
  return wildcard.find_first_of("\\/:") != std::string::npos;
}

// Whether the entry is an ordinary file, as its attributes say. A name the
// code page cannot hold is left out (a usable short name taken instead).
DirectoryListing DirectoryListing::ofCurrent() {
  DirectoryListing listing;
  WIN32_FIND_DATAW entry;
  FindHandle search(L"*", entry);
  if (!search.isOpen())
    return listing;
  do {
    const std::string name = usableName(entry);
    if (!name.empty())
      listing.add(name, dos::isOrdinaryFile(entry.dwFileAttributes) ? 1 : 0);
  } while (search.next(entry));
  return listing;
}

bool DirectoryListing::isOrdinaryFile(const Entry& entry) const {
  return entry.hostKind != 0;
}

std::vector<std::string> entryNames() {
  std::vector<std::string> names;
  WIN32_FIND_DATAW entry;
  FindHandle search(L"*", entry);
  if (!search.isOpen())
    return names;
  do {
    const std::string name = usableName(entry);
    if (!name.empty() && name != "." && name != "..")
      names.push_back(name);
  } while (search.next(entry));
  std::sort(names.begin(), names.end());
  return names;
}

// ---------------------------------------------------------------------------
// Drives and the current directory

std::string getCwd() {
  return drives().cwd();
}

Status setDrive(int drive) {
  if (!drives().select(drive))
    return failure("no such drive");
  return success();
}

Status changeDir(const std::string& path) {
  if (!drives().change(path))
    return failure("no such directory");
  return success();
}

}  // namespace dos
