// The system calls of the DOS services on a Windows host. What every host
// does the same way around them is in dos_shared.cpp (see dos_host.h).
//
// Windows is close to DOS: drive letters, backslash paths, names that ignore
// letter case, DOS attributes and a command processor named by COMSPEC. What
// this layer adds is the DOS code page and the per-drive directories:
//
// - Every string of the program is in the OEM code page, as under DOS. The
//   file APIs are switched to it at start for the C runtime, and this file
//   calls the wide APIs itself, converting from and to the OEM code page, so
//   that it does not depend on how a runtime converts narrow names.
// - DOS keeps a current directory per drive. Windows keeps only one for the
//   process (the C runtime's copies are not dependable, and are not kept at
//   all under Wine), so the layer keeps the others itself.

// windows.h comes before every other Windows header.
#include <windows.h>

#include <shellapi.h>

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <cwchar>
#include <iterator>
#include <string_view>
#include <utility>
#include <vector>

#include "util/descriptor_win32.h"
#include "util/dir_walk.h"
#include "util/dos_host.h"
#include "util/files.h"
#include "util/handle_identity_win32.h"
#include "util/names.h"
#include "util/private_directory.h"
#include "util/process.h"
#include "util/session.h"
#include "util/text_stream.h"

namespace dos {

namespace {

// ---------------------------------------------------------------------------
// The OEM code page

struct OemFileApis {
  OemFileApis() { ::SetFileApisToOEM(); }
};
const OemFileApis oemFileApis;

std::wstring toWide(const std::string& oem) {
  if (oem.empty())
    return {};
  const int size = static_cast<int>(oem.size());
  const int length = ::MultiByteToWideChar(CP_OEMCP, 0, oem.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  ::MultiByteToWideChar(CP_OEMCP, 0, oem.data(), size, wide.data(), length);
  return wide;
}

// `exact` becomes false when some character has no OEM form.
std::string toOem(const std::wstring& wide, bool* exact = nullptr) {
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
// Time stamps

// FILETIME counts 100 ns ticks from 1601; the host seconds of a stamp count
// from 1970, as on every host.
constexpr std::int64_t ticksPerSecond = 10000000;
constexpr std::int64_t secondsFrom1601To1970 = 11644473600;

std::int64_t ticksOf(const FILETIME& time) {
  return static_cast<std::int64_t>((static_cast<std::uint64_t>(time.dwHighDateTime) << 32) |
                                   time.dwLowDateTime);
}

HostTime hostTimeOf(const FILETIME& time) {
  const std::int64_t ticks = ticksOf(time);
  const std::int64_t seconds = ticks / ticksPerSecond;
  return HostTime{seconds - secondsFrom1601To1970, (ticks - seconds * ticksPerSecond) * 100};
}

FILETIME fileTimeOf(const HostTime& time) {
  const std::int64_t ticks =
      (time.seconds + secondsFrom1601To1970) * ticksPerSecond + time.nanos / 100;
  FILETIME fileTime;
  fileTime.dwLowDateTime = static_cast<DWORD>(static_cast<std::uint64_t>(ticks) & 0xFFFFFFFFu);
  fileTime.dwHighDateTime = static_cast<DWORD>(static_cast<std::uint64_t>(ticks) >> 32);
  return fileTime;
}

// Local time with the daylight saving rule of that date, not of today.
bool toLocal(const FILETIME& utc, SYSTEMTIME& local) {
  SYSTEMTIME universal;
  return ::FileTimeToSystemTime(&utc, &universal) &&
         ::SystemTimeToTzSpecificLocalTime(nullptr, &universal, &local);
}

bool fromLocal(const SYSTEMTIME& local, FILETIME& utc) {
  SYSTEMTIME universal;
  return ::TzSpecificLocalTimeToSystemTime(nullptr, &local, &universal) &&
         ::SystemTimeToFileTime(&universal, &utc);
}

bool setModificationTime(const std::string& name, const FILETIME& modified) {
  Handle file(openForAttributes(name, FILE_WRITE_ATTRIBUTES));
  return file.isOpen() && ::SetFileTime(file.get(), nullptr, nullptr, &modified);
}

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

// The absolute form of a path, with "." and ".." resolved.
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

std::string withoutTrailingSeparator(std::string path) {
  while (path.size() > 3 && isSeparator(path.back()))
    path.pop_back();
  return path;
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

// The name as the program can use it: the long name when the OEM code page
// can spell it, else the short (8.3) name; empty when neither works.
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

class FindHandle {
 public:
  FindHandle(const std::wstring& pattern, WIN32_FIND_DATAW& entry)
      : handle_(::FindFirstFileW(pattern.c_str(), &entry)) {}
  ~FindHandle() {
    if (isOpen())
      ::FindClose(handle_);
  }
  FindHandle(const FindHandle&) = delete;
  FindHandle& operator=(const FindHandle&) = delete;
  bool isOpen() const { return handle_ != INVALID_HANDLE_VALUE; }
  bool next(WIN32_FIND_DATAW& entry) { return ::FindNextFileW(handle_, &entry) != 0; }

 private:
  HANDLE handle_;
};

// ---------------------------------------------------------------------------
// Command processor

// Besides letters, digits and the upper half of the code page.
constexpr std::string_view plainPunctuation = "._+-~#$@{}[]'`";

// Characters that cmd.exe interprets even between quotes (variables with
// '%', delayed expansion with '!'), the quote itself, and control
// characters, which no quoting carries through.
bool isUnquotable(char c) {
  const unsigned char byte = static_cast<unsigned char>(c);
  return c == '%' || c == '!' || c == '"' || byte < 0x20 || byte == 0x7F;
}

std::string quotedForCmd(const std::string& word) {
  std::string quoted = "\"" + word;
  // Backslashes before the closing quote would escape it for the program.
  std::string::size_type trailing = 0;
  while (trailing < word.size() && word[word.size() - 1 - trailing] == '\\')
    ++trailing;
  quoted.append(trailing, '\\');
  return quoted + "\"";
}

}  // namespace

// ===========================================================================
// A hostile file area: exact names, the run's own files, the directory lock,
// stop signals and the console.

namespace {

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

// errno for what CreateFileW failed with, for the reason the callers give.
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

// A handle on the entry itself, a link never followed; only files on a disk
// (no device, pipe or console) are taken. Where the system refuses it,
// errno says why.
HANDLE openEntry(const std::string& name, DWORD access, DWORD disposition, DWORD flags = 0) {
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

// The handle when it is open on a regular file; else it is closed.
HANDLE regularOnly(HANDLE handle) {
  if (handle != INVALID_HANDLE_VALUE && !isRegularHandle(handle)) {
    ::CloseHandle(handle);
    return INVALID_HANDLE_VALUE;
  }
  return handle;
}

HANDLE createExclusively(const Exact& name) {
  if (!isEntryName(name.name))
    return INVALID_HANDLE_VALUE;
  return openEntry(name.name, GENERIC_WRITE, CREATE_NEW);
}

// ReadFile and WriteFile, at most 1 GiB at a time.
DWORD chunkOf(std::size_t size) {
  return static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
}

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

BOOL WINAPI noteStopEvent(DWORD event) {
  int signal = 0;
  if (event == CTRL_C_EVENT)
    signal = SIGINT;
  else if (event == CTRL_BREAK_EVENT)
    signal = SIGBREAK;
  else
    return FALSE;
  noteStopSignal(signal);
  return TRUE;
}

// The name of the mutex that stands for a directory: its volume and its
// file index, the same whatever path or short name reached it.
std::optional<std::wstring> lockNameOfCurrentDirectory() {
  Handle dir(::CreateFileW(L".", FILE_READ_ATTRIBUTES,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  BY_HANDLE_FILE_INFORMATION info;
  if (!dir.isOpen() || !::GetFileInformationByHandle(dir.get(), &info))
    return std::nullopt;
  wchar_t name[64];
  std::swprintf(name, std::size(name), L"labelist-dir-%08lx-%08lx%08lx",
                static_cast<unsigned long>(info.dwVolumeSerialNumber),
                static_cast<unsigned long>(info.nFileIndexHigh),
                static_cast<unsigned long>(info.nFileIndexLow));
  return std::wstring(name);
}

// The services below for a name already checked to be a regular entry.

bool setTimeByName(const std::string& name, const FileStamp& stamp) {
  const std::optional<HostTime> time = timeToSet(stamp);
  return time && setModificationTime(name, fileTimeOf(*time));
}

unsigned attributesByName(const std::string& name) {
  const DWORD attributes = hostAttributes(name);
  if (attributes == INVALID_FILE_ATTRIBUTES)
    return 0;
  return attributes & (attrReadOnly | attrHidden | attrSystem | attrArchive);
}

bool setAttributesByName(const std::string& name, unsigned attributes) {
  const DWORD value = attributes & (attrReadOnly | attrHidden | attrSystem | attrArchive);
  return ::SetFileAttributesW(toWide(name).c_str(), value == 0 ? FILE_ATTRIBUTE_NORMAL : value);
}

}  // namespace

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

bool getFileTime(const Exact& name, FileStamp& stamp) {
  return isRegularEntry(name) && getFileTime(name.name, stamp);
}

bool setFileTime(const Exact& name, const FileStamp& stamp) {
  return isRegularEntry(name) && setTimeByName(name.name, stamp);
}

std::optional<std::uint64_t> fileSize(const Exact& name) {
  return isRegularEntry(name) ? fileSize(name.name) : std::nullopt;
}

unsigned getAttributes(const Exact& name) {
  return isRegularEntry(name) ? attributesByName(name.name) : 0;
}

bool isReadOnly(const Exact& name) {
  return (getAttributes(name) & attrReadOnly) != 0;
}

bool setAttributes(const Exact& name, unsigned attributes) {
  return isRegularEntry(name) && setAttributesByName(name.name, attributes);
}

std::optional<std::string> readRegularFile(const Exact& name) {
  if (!isEntryName(name.name))
    return std::nullopt;
  Handle file(openEntry(name.name, GENERIC_READ, OPEN_EXISTING));
  LARGE_INTEGER size;
  if (!file.isOpen() || !isRegularHandle(file.get()) || !::GetFileSizeEx(file.get(), &size))
    return std::nullopt;
  return readUpTo(static_cast<std::size_t>(size.QuadPart), readerOf(file.get()));
}

namespace {

// Deletes the file of the handle, which was opened with DELETE access.
bool deleteByHandle(HANDLE file) {
  FILE_DISPOSITION_INFO disposition{};
  disposition.DeleteFile = TRUE;
  return ::SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition);
}

}  // namespace

std::optional<FileIdentity> makeOwnFile(const Exact& name, const std::string& bytes,
                                        const NewFileNote& note) {
  if (!isEntryName(name.name))
    return std::nullopt;
  Handle file(openEntry(name.name, GENERIC_WRITE | FILE_READ_ATTRIBUTES | DELETE, CREATE_NEW));
  if (!file.isOpen())
    return std::nullopt;
  if (const std::optional<FileIdentity> naming = namingIdentityOfHandle(file.get()); naming && note)
    note(name.name, *naming, false);
  std::optional<FileIdentity> made;
  if (writeAll(bytes, writerOf(file.get())) && ::FlushFileBuffers(file.get()))
    made = identityOfHandle(file.get());
  if (!made) {
    deleteByHandle(file.get());
    return std::nullopt;
  }
  if (note)
    note(name.name, *made, true);
  return made;
}

std::optional<FileIdentity> identityOf(const Exact& name) {
  if (!isEntryName(name.name))
    return std::nullopt;
  Handle file(regularOnly(openEntry(name.name, FILE_READ_ATTRIBUTES, OPEN_EXISTING)));
  return file.isOpen() ? identityOfHandle(file.get()) : std::nullopt;
}

bool removeIfSame(const Exact& name, const FileIdentity& identity) {
  if (!isEntryName(name.name))
    return false;
  if (entryKind(name) == EntryKind::Missing)
    return true;
  // The file found is the one deleted: by its handle, once it is known to
  // be the file of that identity.
  Handle file(regularOnly(openEntry(name.name, FILE_READ_ATTRIBUTES | DELETE, OPEN_EXISTING)));
  if (!file.isOpen() || identityOfHandle(file.get()) != identity)
    return false;
  return deleteByHandle(file.get());
}

namespace {

// The user's temporary folder as the system names it, its separator at the
// end; none when it names none.
std::optional<std::wstring> temporaryFolderWide() {
  wchar_t temp[MAX_PATH + 1];
  const DWORD length = ::GetTempPathW(MAX_PATH + 1, temp);
  if (length == 0 || length > MAX_PATH)
    return std::nullopt;
  return std::wstring(temp, length);
}

}  // namespace

Result<std::string> temporaryFolder() {
  const std::optional<std::wstring> temp = temporaryFolderWide();
  if (!temp)
    return failure("cannot find the temporary folder (error " + std::to_string(::GetLastError()) +
                   ")");
  return toOem(*temp);
}

Result<bool> makeOwnFolder(const std::string& path) {
  if (::CreateDirectoryW(toWide(path).c_str(), nullptr))
    return true;
  if (::GetLastError() == ERROR_ALREADY_EXISTS)
    return false;
  return failure(path + " (error " + std::to_string(::GetLastError()) + ")");
}

std::int64_t changeTimeNow() {
  FILETIME now;
  ::GetSystemTimeAsFileTime(&now);
  return ticksOf(now);
}

namespace {

// A handle on the folder itself, never through a reparse point.
HANDLE openFolder(const std::string& path, DWORD access) {
  return ::CreateFileW(
      toWide(path).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

// Deletes every file in the folder (not the folders in it).
void deleteFilesIn(const std::wstring& dir) {
  WIN32_FIND_DATAW entry;
  HANDLE search = ::FindFirstFileW((dir + L"\\*").c_str(), &entry);
  if (search == INVALID_HANDLE_VALUE)
    return;
  do {
    if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
      ::DeleteFileW((dir + L"\\" + entry.cFileName).c_str());
  } while (::FindNextFileW(search, &entry));
  ::FindClose(search);
}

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
  if (!::CreateDirectoryW(toWide(path).c_str(), nullptr) && !isDirectory(hostAttributes(path)))
    return failure("cannot make " + path + " (error " + std::to_string(::GetLastError()) + ")");
  return path;
}

bool removeHostFile(const std::string& path) {
  return ::DeleteFileW(toWide(path).c_str()) || hostAttributes(path) == INVALID_FILE_ATTRIBUTES;
}

std::optional<std::string> currentDirectoryKey() {
  Handle dir(openFolder(".", FILE_READ_ATTRIBUTES));
  const std::optional<FileIdentity> identity =
      dir.isOpen() ? identityOfFolder(dir.get()) : std::nullopt;
  if (!identity)
    return std::nullopt;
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
  if (!now || !sameInode(*now, identity))
    return false;
  const std::wstring dir = toWide(path);
  deleteFilesIn(dir);
  return ::RemoveDirectoryW(dir.c_str()) != 0;
}

std::string PrivateDirectory::pathOf(const std::string& name) const {
  return path_ + '\\' + name;
}

Status PrivateDirectory::write(const std::string& name, std::string_view bytes) const {
  const std::string path = pathOf(name);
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
  LARGE_INTEGER size;
  std::optional<std::string> bytes;
  if (file.isOpen() && ::GetFileSizeEx(file.get(), &size))
    bytes = readUpTo(static_cast<std::size_t>(size.QuadPart), readerOf(file.get()));
  if (!bytes)
    return failure("cannot read " + path + " (error " + std::to_string(::GetLastError()) + ")");
  return std::move(*bytes);
}

void PrivateDirectory::clear() const {
  if (path_.empty())
    return;
  deleteFilesIn(toWide(path_));
}

void PrivateDirectory::remove() {
  if (path_.empty())
    return;
  clear();
  ::RemoveDirectoryW(toWide(path_).c_str());
  path_.clear();
}

DirectoryLock::State lockCurrentDirectory(std::intptr_t& handle) {
  const std::optional<std::wstring> name = lockNameOfCurrentDirectory();
  if (!name)
    return DirectoryLock::State::Unavailable;
  // Runs of other sessions see the global name; where it cannot be made, the
  // session's own serves.
  for (const wchar_t* space : {L"Global\\", L"Local\\"}) {
    HANDLE mutex = ::CreateMutexW(nullptr, FALSE, (space + *name).c_str());
    if (mutex == nullptr)
      continue;
    if (::GetLastError() == ERROR_ALREADY_EXISTS) {
      ::CloseHandle(mutex);
      return DirectoryLock::State::Busy;
    }
    handle = reinterpret_cast<std::intptr_t>(mutex);
    return DirectoryLock::State::Held;
  }
  return DirectoryLock::State::Unavailable;
}

void unlockDirectory(std::intptr_t handle) {
  ::CloseHandle(reinterpret_cast<HANDLE>(handle));
}

unsigned catchStopSignals() {
  return ::SetConsoleCtrlHandler(noteStopEvent, TRUE) ? 1 : 0;
}

void releaseStopSignals(unsigned caught) {
  if (caught != 0)
    ::SetConsoleCtrlHandler(noteStopEvent, FALSE);
}

int stoppedExitStatus(int) {
  return 1;
}

bool isTerminalNow(ConsoleStream stream) {
  DWORD mode;
  const DWORD which = stream == ConsoleStream::Output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE;
  return ::GetConsoleMode(::GetStdHandle(which), &mode) != 0;
}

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

std::string_view nameSplitters() {
  return "\\/:";
}

// ---------------------------------------------------------------------------
// Names and paths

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

std::optional<std::uint64_t> fileSize(const std::string& name) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!::GetFileAttributesExW(toWide(name).c_str(), GetFileExInfoStandard, &data))
    return std::nullopt;
  return (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

// ---------------------------------------------------------------------------
// Directory search

std::vector<std::string> findFiles(const std::string& wildcard) {
  std::vector<std::string> names;
  // Names are found in the current directory only; a wildcard with a
  // directory part or a drive would name files that are then opened in
  // another place.
  if (wildcard.find_first_of("\\/:") != std::string::npos)
    return names;
  WIN32_FIND_DATAW entry;
  FindHandle search(L"*", entry);
  if (!search.isOpen())
    return names;
  do {
    if (!isOrdinaryFile(entry.dwFileAttributes))
      continue;
    const std::string name = usableName(entry);
    if (!name.empty() && matchWildcard(wildcard, name))
      names.push_back(name);
  } while (search.next(entry));
  std::sort(names.begin(), names.end());
  return names;
}

// ---------------------------------------------------------------------------
// Time stamps

std::optional<CalendarTime> localTimeOf(const HostTime& time) {
  SYSTEMTIME local;
  if (!toLocal(fileTimeOf(time), local))
    return std::nullopt;
  return CalendarTime{local.wYear, local.wMonth,  local.wDay,
                      local.wHour, local.wMinute, local.wSecond};
}

std::optional<HostTime> hostTimeOf(const CalendarTime& local) {
  SYSTEMTIME fields{};
  fields.wYear = static_cast<WORD>(local.year);
  fields.wMonth = static_cast<WORD>(local.month);
  fields.wDay = static_cast<WORD>(local.day);
  fields.wHour = static_cast<WORD>(local.hours);
  fields.wMinute = static_cast<WORD>(local.minutes);
  fields.wSecond = static_cast<WORD>(local.seconds);
  FILETIME utc;
  if (!fromLocal(fields, utc))
    return std::nullopt;
  return hostTimeOf(utc);
}

bool getFileTime(const std::string& name, FileStamp& stamp) {
  Handle file(openForAttributes(name, FILE_READ_ATTRIBUTES));
  FILETIME modified;
  return file.isOpen() && ::GetFileTime(file.get(), nullptr, nullptr, &modified) &&
         stampAt(hostTimeOf(modified), stamp);
}

// ---------------------------------------------------------------------------
// Drives and the current directory

std::string getCwd() {
  return drives().cwd();
}

bool setDrive(int drive) {
  return drives().select(drive);
}

bool changeDir(const std::string& path) {
  return drives().change(path);
}

// ---------------------------------------------------------------------------
// Files for the text streams

std::optional<std::uint64_t> hostFileSize(std::FILE* file) {
  const __int64 size = ::_filelengthi64(::_fileno(file));
  if (size < 0)
    return std::nullopt;
  return static_cast<std::uint64_t>(size);
}

bool cutHostFile(std::FILE* file, std::uint64_t size) {
  return ::_chsize_s(::_fileno(file), static_cast<__int64>(size)) == 0;
}

namespace {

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

// ---------------------------------------------------------------------------
// Environment and the command processor

// The C runtime gives argv in the ANSI code page; the words are taken from
// the command line as the system keeps it instead, and spelt in the OEM one.
std::vector<std::string> commandLineWords(int argc, char** argv) {
  int count = 0;
  LPWSTR* wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (wide == nullptr)
    return std::vector<std::string>(argv, argv + argc);
  std::vector<std::string> words;
  for (int i = 0; i < count; ++i)
    words.push_back(toOem(wide[i]));
  ::LocalFree(wide);
  return words;
}

std::optional<std::string> getEnv(const std::string& name) {
  const std::wstring wideName = toWide(name);
  ::SetLastError(ERROR_SUCCESS);
  const DWORD length = ::GetEnvironmentVariableW(wideName.c_str(), nullptr, 0);
  if (length == 0)
    return ::GetLastError() == ERROR_ENVVAR_NOT_FOUND ? std::nullopt
                                                      : std::optional<std::string>("");
  std::wstring value(length, L'\0');
  const DWORD got = ::GetEnvironmentVariableW(wideName.c_str(), value.data(), length);
  if (got >= length)
    return std::nullopt;
  value.resize(got);
  return toOem(value);
}

// Windows has no command processor without COMSPEC. The line goes to it as
// "COMSPEC /s /c "LINE"", the archiver's name replaced by the full name of
// its file on PATH (see startCommandProcessor).
std::string defaultCommandProcessor() {
  return "";
}

std::optional<std::string> quoteForCommandLine(const std::string& word) {
  if (std::any_of(word.begin(), word.end(), isUnquotable))
    return std::nullopt;
  if (!word.empty() && isPlainWord(word, plainPunctuation))
    return word;
  return quotedForCmd(word);
}

// ---------------------------------------------------------------------------
// Programs started directly

namespace {

// One word of a command line as the C runtime (CommandLineToArgvW) splits it
// back out: quoted when it holds blanks or quotes or is empty, with the
// backslashes before a quote doubled.
std::wstring quotedForArgv(const std::wstring& word) {
  if (!word.empty() && word.find_first_of(L" \t\n\v\"") == std::wstring::npos)
    return word;
  std::wstring quoted = L"\"";
  std::size_t backslashes = 0;
  for (const wchar_t c : word) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(backslashes * 2, L'\\');
  return quoted + L"\"";
}

bool isOrdinaryHostFile(const std::wstring& path) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !isDirectory(attributes);
}

// A folder of PATH that leads from a drive's root or a share: a relative one
// would lead from the current directory, which may be a file area.
bool isAbsoluteFolder(const std::wstring& folder) {
  return (folder.size() >= 3 && folder[1] == L':' && (folder[2] == L'\\' || folder[2] == L'/')) ||
         (folder.size() >= 2 && folder[0] == L'\\' && folder[1] == L'\\');
}

std::vector<std::wstring> pathFolders() {
  std::vector<std::wstring> folders;
  const std::wstring path = toWide(getEnv("PATH").value_or(""));
  for (std::wstring::size_type start = 0; start <= path.size();) {
    std::wstring::size_type end = path.find(L';', start);
    if (end == std::wstring::npos)
      end = path.size();
    std::wstring folder = path.substr(start, end - start);
    folder.erase(std::remove(folder.begin(), folder.end(), L'"'), folder.end());
    if (isAbsoluteFolder(folder))
      folders.push_back(folder);
    start = end + 1;
  }
  return folders;
}

// The program's file: a name with a directory part as it is, else the first
// one found in the folders of PATH that lead from a root (never the current
// directory, which may be a file area), tried with each of the extensions.
std::wstring findProgram(const std::string& name, const std::vector<std::wstring>& extensions) {
  const std::wstring wide = toWide(name);
  std::vector<std::wstring> candidates;
  if (name.find_first_of("\\/:") != std::string::npos) {
    candidates.push_back(wide);
    for (const std::wstring& extension : extensions)
      candidates.push_back(wide + extension);
  } else {
    for (std::wstring folder : pathFolders()) {
      if (folder.back() != L'\\' && folder.back() != L'/')
        folder += L'\\';
      for (const std::wstring& extension : extensions)
        candidates.push_back(folder + wide + extension);
    }
  }
  for (const std::wstring& candidate : candidates)
    if (isOrdinaryHostFile(candidate))
      return candidate;
  return {};
}

// The extensions that cmd.exe tries, as PATHEXT lists them.
std::vector<std::wstring> commandExtensions() {
  std::vector<std::wstring> extensions;
  const std::wstring list = toWide(getEnv("PATHEXT").value_or(".COM;.EXE;.BAT;.CMD"));
  for (std::wstring::size_type start = 0; start < list.size();) {
    std::wstring::size_type end = list.find(L';', start);
    if (end == std::wstring::npos)
      end = list.size();
    if (end > start && list[start] == L'.')
      extensions.push_back(list.substr(start, end - start));
    start = end + 1;
  }
  return extensions;
}

// The run's environment with NoDefaultCurrentDirectoryInExePath set, so that
// the command processor, and what it starts, never runs a program of the
// current directory; as a block for CreateProcessW, sorted by name.
std::wstring environmentBlock() {
  constexpr std::wstring_view setting = L"NoDefaultCurrentDirectoryInExePath";
  std::vector<std::wstring> entries;
  if (LPWCH block = ::GetEnvironmentStringsW()) {
    for (const wchar_t* entry = block; *entry != L'\0'; entry += std::wcslen(entry) + 1) {
      const std::wstring text = entry;
      const std::wstring name = text.substr(0, text.find(L'=', 1));
      if (::CompareStringOrdinal(name.c_str(), static_cast<int>(name.size()), setting.data(),
                                 static_cast<int>(setting.size()), TRUE) != CSTR_EQUAL)
        entries.push_back(text);
    }
    ::FreeEnvironmentStringsW(block);
  }
  entries.push_back(std::wstring(setting) + L"=1");
  std::sort(entries.begin(), entries.end(), [](const std::wstring& a, const std::wstring& b) {
    const std::wstring nameA = a.substr(0, a.find(L'=', 1)), nameB = b.substr(0, b.find(L'=', 1));
    return ::CompareStringOrdinal(nameA.c_str(), static_cast<int>(nameA.size()), nameB.c_str(),
                                  static_cast<int>(nameB.size()), TRUE) == CSTR_LESS_THAN;
  });
  std::wstring joined;
  for (const std::wstring& entry : entries)
    joined += entry + L'\0';
  return joined + L'\0';
}

// A file without a place in the file area that holds the bytes, read from
// its start, for the child's standard input: made in the user's temporary
// folder under a name of the run's own, and gone once closed.
HANDLE unnamedFileHolding(const std::string& bytes) {
  const std::optional<std::wstring> temp = temporaryFolderWide();
  if (!temp)
    return INVALID_HANDLE_VALUE;
  SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
  for (int tries = 0; tries < 100; ++tries) {
    const std::wstring path = *temp + toWide(privateName("labelist-input-")) + L".tmp";
    HANDLE file =
        ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE,
                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inherited,
                      CREATE_NEW, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      if (::GetLastError() == ERROR_FILE_EXISTS)
        continue;
      return INVALID_HANDLE_VALUE;
    }
    LARGE_INTEGER start{};
    if (!writeAll(bytes, writerOf(file)) || !::SetFilePointerEx(file, start, nullptr, FILE_BEGIN)) {
      ::CloseHandle(file);
      return INVALID_HANDLE_VALUE;
    }
    return file;
  }
  return INVALID_HANDLE_VALUE;
}

enum class ErrorsGo { Dropped, WithOutput, Apart };

// What a child is started with besides its command line.
struct ChildStart {
  std::wstring application;  // the program's file, or empty: the line's first word
  std::wstring commandLine;
  Handle input;  // its standard input, or none: the null device
  ErrorsGo errors = ErrorsGo::Dropped;
  const std::wstring* environment = nullptr;
  DWORD flags = 0;
};

}  // namespace

struct HostChild {
  Handle process;
  Handle thread;
  Handle job;  // the process and everything it starts
  Handle output;
  Handle errors;
};

void HostChildEnd::operator()(HostChild* child) const {
  if (child != nullptr && child->process.isOpen() &&
      ::WaitForSingleObject(child->process.get(), 0) != WAIT_OBJECT_0) {
    stopChild(*child);
    ::WaitForSingleObject(child->process.get(), 5000);
  }
  delete child;
}

namespace {

// Starts the child suspended, puts it in a job of its own, and lets it run:
// the job is what the time limit stops, with whatever the child started.
StartedChild spawnChild(ChildStart start) {
  SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
  auto child = StartedChild(new HostChild);
  HANDLE outputRead = nullptr, outputWrite = nullptr, errorsRead = nullptr, errorsWrite = nullptr;
  if (!::CreatePipe(&outputRead, &outputWrite, &inherited, 0))
    return nullptr;
  child->output.reset(outputRead);
  Handle outputEnd(outputWrite);
  Handle errorsEnd;
  if (start.errors == ErrorsGo::Apart) {
    if (!::CreatePipe(&errorsRead, &errorsWrite, &inherited, 0))
      return nullptr;
    child->errors.reset(errorsRead);
    errorsEnd.reset(errorsWrite);
    ::SetHandleInformation(errorsRead, HANDLE_FLAG_INHERIT, 0);
  }
  ::SetHandleInformation(outputRead, HANDLE_FLAG_INHERIT, 0);
  Handle nullDevice(::CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited, OPEN_EXISTING, 0,
                                  nullptr));
  if (!nullDevice.isOpen())
    return nullptr;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = start.input.isOpen() ? start.input.get() : nullDevice.get();
  startup.hStdOutput = outputEnd.get();
  switch (start.errors) {
    case ErrorsGo::Dropped:
      startup.hStdError = nullDevice.get();
      break;
    case ErrorsGo::WithOutput:
      startup.hStdError = outputEnd.get();
      break;
    case ErrorsGo::Apart:
      startup.hStdError = errorsEnd.get();
      break;
  }
  std::wstring environment = start.environment ? *start.environment : std::wstring();
  PROCESS_INFORMATION process{};
  const DWORD flags =
      start.flags | CREATE_SUSPENDED | (start.environment ? CREATE_UNICODE_ENVIRONMENT : DWORD{0});
  if (!::CreateProcessW(start.application.empty() ? nullptr : start.application.c_str(),
                        start.commandLine.data(), nullptr, nullptr, TRUE, flags,
                        start.environment ? environment.data() : nullptr, nullptr, &startup,
                        &process))
    return nullptr;
  child->process.reset(process.hProcess);
  child->thread.reset(process.hThread);
  child->job.reset(::CreateJobObjectW(nullptr, nullptr));
  if (child->job.isOpen() && !::AssignProcessToJobObject(child->job.get(), process.hProcess))
    child->job.close();
  ::ResumeThread(process.hThread);
  // The child holds the only writing ends now, so that its output ends when
  // it does.
  return child;
}

}  // namespace

StartedChild startCommandProcessor(const std::string& comspec, const CommandCall& call,
                                   CommandResult::Outcome& failure) {
  failure = CommandResult::Outcome::NotStarted;
  const std::wstring processor = findProgram(comspec, {L"", L".exe"});
  if (processor.empty())
    return nullptr;
  // The program of the line is found here, on PATH as cmd.exe would find
  // it but never in the current directory: an upload named PKZIP.BAT in the
  // file area is never run in place of the archiver.
  const std::string::size_type blank = call.line.find(' ');
  const std::string program = call.line.substr(0, blank);
  const std::wstring found = findProgram(program, commandExtensions());
  const std::optional<std::string> quoted = quoteForCommandLine(toOem(found));
  if (found.empty() || !quoted) {
    failure = CommandResult::Outcome::NotFound;
    return nullptr;
  }
  const std::string line = *quoted + (blank == std::string::npos ? "" : call.line.substr(blank));
  ChildStart start;
  start.application = processor;
  // With /s, cmd.exe takes what stands between the outer quotes as it is.
  start.commandLine = L"\"" + processor + L"\" /s /c \"" + toWide(line) + L"\"";
  if (call.input) {
    start.input.reset(unnamedFileHolding(*call.input));
    if (!start.input.isOpen())
      return nullptr;
  }
  start.errors = call.errorsApart ? ErrorsGo::Apart : ErrorsGo::WithOutput;
  const std::wstring environment = environmentBlock();
  start.environment = &environment;
  return spawnChild(std::move(start));
}

StartedChild startProgram(const ProgramCall& call, ProgramResult& result) {
  std::vector<std::string> words = call.words;
  if (!call.file.empty()) {
    // The host hands no descriptor on by a name, so the program gets the
    // file's full path, which never starts like an option. The file is an
    // exact name of the current directory, a regular file, never a link.
    if (!isRegularEntry(Exact(call.file)))
      return nullptr;
    const std::string path = fullPath(call.file);
    if (path.empty())
      return nullptr;
    words[call.fileWord] = path;
  }
  const std::wstring program = findProgram(words[0], {L".exe", L""});
  if (program.empty()) {
    result.outcome = ProgramResult::Outcome::NotFound;
    return nullptr;
  }
  ChildStart start;
  start.application = program;
  start.commandLine = L"\"" + program + L"\"";
  for (std::size_t i = 1; i < words.size(); ++i)
    start.commandLine += L" " + quotedForArgv(toWide(words[i]));
  start.errors = call.errorsToo ? ErrorsGo::WithOutput : ErrorsGo::Dropped;
  start.flags = CREATE_NO_WINDOW;
  return spawnChild(std::move(start));
}

namespace {

// Milliseconds to the deadline, at most `most`.
DWORD millisecondsLeft(const std::optional<Deadline>& deadline, DWORD most) {
  if (!deadline)
    return most;
  const auto left =
      std::chrono::ceil<std::chrono::milliseconds>(*deadline - std::chrono::steady_clock::now());
  return static_cast<DWORD>(std::clamp<long long>(left.count(), 0, most));
}

bool pastDeadline(const std::optional<Deadline>& deadline) {
  return deadline && std::chrono::steady_clock::now() >= *deadline;
}

}  // namespace

ChildRead readChild(HostChild& child, char* buffer, std::size_t size,
                    const std::optional<Deadline>& deadline) {
  // Anonymous pipes cannot be waited on: they are looked at in turn, and
  // while they are empty the process is waited for a moment.
  for (;;) {
    bool open = false;
    for (const ChildStream stream : {ChildStream::Output, ChildStream::Errors}) {
      Handle& pipe = stream == ChildStream::Output ? child.output : child.errors;
      if (!pipe.isOpen())
        continue;
      DWORD available = 0;
      if (!::PeekNamedPipe(pipe.get(), nullptr, 0, nullptr, &available, nullptr)) {
        pipe.close();
        continue;
      }
      open = true;
      if (available > 0) {
        const std::ptrdiff_t got =
            readSome(pipe.get(), buffer, std::min<std::size_t>(size, available));
        if (got > 0)
          return {ChildRead::Kind::Bytes, stream, static_cast<std::size_t>(got)};
        pipe.close();
      }
    }
    if (!open)
      return {ChildRead::Kind::Ended, ChildStream::Output, 0};
    if (pastDeadline(deadline))
      return {ChildRead::Kind::TimedOut, ChildStream::Output, 0};
    const DWORD pause = millisecondsLeft(deadline, 10);
    if (::WaitForSingleObject(child.process.get(), 0) == WAIT_OBJECT_0)
      ::Sleep(pause);
    else
      ::WaitForSingleObject(child.process.get(), pause);
  }
}

void stopChild(HostChild& child) {
  if (child.job.isOpen())
    ::TerminateJobObject(child.job.get(), 1);
  else
    ::TerminateProcess(child.process.get(), 1);
}

ChildExit waitForChild(HostChild& child, const std::optional<Deadline>& deadline) {
  child.output.close();
  child.errors.close();
  if (::WaitForSingleObject(child.process.get(), millisecondsLeft(deadline, INFINITE)) !=
      WAIT_OBJECT_0)
    return {ChildExit::Kind::TimedOut, 0};
  DWORD exitCode = 0;
  if (!::GetExitCodeProcess(child.process.get(), &exitCode))
    return {ChildExit::Kind::Lost, 0};
  // Exit codes are DWORDs; NTSTATUS codes such as 0xC000013A (ended by
  // Ctrl+C) come through as negative numbers.
  return {ChildExit::Kind::Exited, static_cast<int>(exitCode)};
}

// ---------------------------------------------------------------------------
// Walking directories
//
// Windows cannot enter a directory through a handle: each place keeps its
// full path, and a directory that became a reparse point (a junction or a
// link) meanwhile is refused when the walk reaches it.

namespace {

bool isWalkedDirectory(DWORD attributes) {
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
         (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
}

}  // namespace

// No handle is held: each place keeps its full path.
void DirectoryPlace::closeHandle(std::intptr_t) {}

Result<DirectoryPlace> DirectoryPlace::current() {
  const std::string path = getCwd();
  if (path.empty())
    return failure("the current directory cannot be read");
  return DirectoryPlace(noHandle, 0, path);
}

Result<std::vector<std::string>> DirectoryPlace::subdirectoryNames() const {
  std::vector<std::string> names;
  WIN32_FIND_DATAW entry;
  FindHandle search(toWide(withoutTrailingSeparator(path_) + "\\*"), entry);
  if (!search.isOpen())
    return failure("the directory cannot be read");
  do {
    if (!isWalkedDirectory(entry.dwFileAttributes))
      continue;
    const std::string name = usableName(entry);
    if (!name.empty() && name[0] != '.')
      names.push_back(name);
  } while (search.next(entry));
  std::sort(names.begin(), names.end());
  return names;
}

Result<DirectoryPlace> DirectoryPlace::subdirectory(const std::string& name) const {
  const std::string path = withoutTrailingSeparator(path_) + "\\" + name;
  if (!isWalkedDirectory(hostAttributes(path)))
    return failure("it is no longer a directory");
  return DirectoryPlace(noHandle, 0, path);
}

Status DirectoryPlace::enter() const {
  if (!isWalkedDirectory(hostAttributes(path_)) || !changeDir(path_))
    return failure("it cannot be entered");
  return success();
}

// ---------------------------------------------------------------------------
// Names in other letter case, whose a file is, and files written from their
// parts. Names ignore case here, so every spelling is the one file and
// there is nothing to choose.

std::vector<std::string> namesInOtherCase(const std::string&) {
  return {};
}

bool ownedByRunnerOrDirectoryOwner(const Exact&) {
  return false;
}

// ---------------------------------------------------------------------------
// Whether files can be made

namespace {

Failure makeFailure(DWORD error) {
  switch (error) {
    case ERROR_ACCESS_DENIED:
      return failure("Permission denied");
    case ERROR_WRITE_PROTECT:
      return failure("Read-only file system");
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return failure("No space left on device");
    default:
      return failure("files cannot be made there");
  }
}

}  // namespace

Status canMakeFilesIn(const std::string& dir, bool makeOne) {
  // Windows tells whether a file can be made only by making one.
  if (!makeOne)
    return success();
  const std::string base = dir.empty() ? std::string(".") : dir;
  for (int tries = 0; tries < 100; ++tries) {
    const std::string probe = base + "\\" + privateName(".labelist-probe-");
    const HANDLE file =
        ::CreateFileW(toWide(probe).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                      FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      ::CloseHandle(file);
      return success();
    }
    const DWORD error = ::GetLastError();
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS)
      return makeFailure(error);
  }
  return failure("no name of the run's own is free there");
}

}  // namespace dos
