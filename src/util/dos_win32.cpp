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
#include <csignal>
#include <cstdio>
#include <ctime>
#include <cwchar>
#include <iterator>
#include <string_view>
#include <utility>

#include "util/descriptor_win32.h"
#include "util/dir_walk.h"
#include "util/dos_host.h"
#include "util/files.h"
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

// A handle on the entry itself, a link never followed; only files on a disk
// (no device, pipe or console) are taken.
HANDLE openEntry(const std::string& name, DWORD access, DWORD disposition, DWORD flags = 0) {
  HANDLE handle = ::CreateFileW(
      toWide(name).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
      disposition, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT | flags, nullptr);
  if (handle != INVALID_HANDLE_VALUE && ::GetFileType(handle) != FILE_TYPE_DISK) {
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

bool removeByName(const std::string& name) {
  if (::DeleteFileW(toWide(name).c_str()))
    return true;
  return hostAttributes(name) == INVALID_FILE_ATTRIBUTES;
}

// A hidden, system or read-only target cannot be replaced as it is; its
// attributes are cleared first and put back if the move fails.
bool replaceByName(const std::string& from, const std::string& to) {
  const std::wstring source = toWide(from), target = toWide(to);
  const DWORD previous = ::GetFileAttributesW(target.c_str());
  constexpr DWORD blocking =
      FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
  const bool cleared = previous != INVALID_FILE_ATTRIBUTES && !isDirectory(previous) &&
                       (previous & blocking) != 0 &&
                       ::SetFileAttributesW(target.c_str(), previous & ~blocking);
  if (::MoveFileExW(source.c_str(), target.c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return true;
  if (cleared)
    ::SetFileAttributesW(target.c_str(), previous);
  return false;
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

bool createNewFile(const Exact& name) {
  Handle file(createExclusively(name));
  return file.isOpen();
}

bool writeNewFile(const Exact& name, const std::string& bytes) {
  bool written = false;
  {
    Handle file(createExclusively(name));
    if (!file.isOpen())
      return false;
    written = writeAll(bytes, writerOf(file.get())) && ::FlushFileBuffers(file.get());
  }
  if (!written)
    ::DeleteFileW(toWide(name.name).c_str());
  return written;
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

bool removeFile(const Exact& name) {
  const EntryKind kind = entryKind(name);
  if (kind == EntryKind::Directory || !isEntryName(name.name))
    return false;
  return kind == EntryKind::Missing || removeByName(name.name);
}

bool replaceFile(const Exact& from, const Exact& to) {
  return isEntryName(from.name) && isEntryName(to.name) && entryKind(to) != EntryKind::Other &&
         replaceByName(from.name, to.name);
}

Result<PrivateDirectory> PrivateDirectory::make() {
  wchar_t temp[MAX_PATH + 1];
  const DWORD length = ::GetTempPathW(MAX_PATH + 1, temp);
  if (length == 0 || length > MAX_PATH)
    return failure("cannot find the temporary folder (error " + std::to_string(::GetLastError()) +
                   ")");
  const std::wstring base =
      std::wstring(temp, length) + L"labelist-" + std::to_wstring(::GetCurrentProcessId()) + L"-";
  for (unsigned n = 0; n < 1000; ++n) {
    const std::wstring path = base + std::to_wstring(::GetTickCount() + n);
    if (::CreateDirectoryW(path.c_str(), nullptr))
      return PrivateDirectory(toOem(path));
    if (::GetLastError() != ERROR_ALREADY_EXISTS)
      break;
  }
  return failure("cannot make a private folder (error " + std::to_string(::GetLastError()) + ")");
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
  const std::wstring dir = toWide(path_);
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

std::FILE* openExactFile(const std::string& name, OpenMode mode) {
  if (!isEntryName(name))
    return nullptr;
  switch (mode) {
    case OpenMode::Read:
      return streamOver(regularOnly(openEntry(name, GENERIC_READ, OPEN_EXISTING)), _O_RDONLY, "rb");
    case OpenMode::Write:
      return streamOver(createExclusively(Exact(name)), _O_WRONLY, "wb");
    case OpenMode::Append:
      return streamOver(regularOnly(openEntry(name, GENERIC_WRITE, OPEN_ALWAYS)),
                        _O_WRONLY | _O_APPEND, "ab");
  }
  return nullptr;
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
  Handle first(openForAttributes(a, 0));
  Handle second(openForAttributes(b, 0));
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

// The name is converted here: not every C runtime's fopen follows the file
// APIs to the OEM code page (Wine's converts with the ANSI one).
std::FILE* openHostFile(const std::string& path, OpenMode mode) {
  const wchar_t* const modes[] = {L"rb", L"wb", L"ab"};
  std::FILE* file = ::_wfopen(toWide(path).c_str(), modes[static_cast<int>(mode)]);
  if (file != nullptr && mode == OpenMode::Read &&
      ::GetFileType(reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(file)))) !=
          FILE_TYPE_DISK) {
    std::fclose(file);
    return nullptr;
  }
  return file;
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

// The line goes to the processor as "COMSPEC /c LINE". The program's lines
// begin with the archiver's name, never with a quote, so cmd.exe takes the
// rest of the line as it stands.
std::string defaultCommandProcessor() {
  return "";
}

CommandResult runCommandProcessor(const std::string& comspec, const std::string& line) {
  using Outcome = CommandResult::Outcome;
  std::wstring commandLine = L"\"" + toWide(comspec) + L"\" /c " + toWide(line);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                        &startup, &process))
    return {Outcome::NotStarted, 0};
  Handle thread(process.hThread);
  Handle child(process.hProcess);
  DWORD exitCode = 0;
  if (::WaitForSingleObject(child.get(), INFINITE) != WAIT_OBJECT_0 ||
      !::GetExitCodeProcess(child.get(), &exitCode))
    return {Outcome::Lost, 0};
  // Exit codes are DWORDs; NTSTATUS codes such as 0xC000013A (ended by
  // Ctrl+C) come through as negative numbers.
  return {Outcome::Exited, static_cast<int>(exitCode)};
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

// The program's file: a name with a directory part as it is, else the first
// one found in the directories of PATH (never the current directory, which
// may be a file area). ".exe" is tried where the name has no extension.
std::wstring findProgram(const std::string& name) {
  const std::wstring wide = toWide(name);
  if (name.find_first_of("\\/:") != std::string::npos) {
    for (const std::wstring& candidate : {wide, wide + L".exe"})
      if (isOrdinaryHostFile(candidate))
        return candidate;
    return {};
  }
  const std::optional<std::string> path = getEnv("PATH");
  if (!path || path->empty())
    return {};
  const std::wstring directories = toWide(*path);
  std::wstring found(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = ::SearchPathW(directories.c_str(), wide.c_str(), L".exe",
                                       static_cast<DWORD>(found.size()), found.data(), nullptr);
    if (length == 0)
      return {};
    if (length < found.size()) {
      found.resize(length);
      return isOrdinaryHostFile(found) ? found : std::wstring();
    }
    found.resize(length);
  }
}

}  // namespace

struct HostProgram {
  Handle output;
  Handle thread;
  Handle process;
};

void HostProgramEnd::operator()(HostProgram* program) const {
  delete program;
}

StartedProgram startProgram(const ProgramCall& call, ProgramResult& result) {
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
  const std::wstring program = findProgram(words[0]);
  if (program.empty()) {
    result.outcome = ProgramResult::Outcome::NotFound;
    return nullptr;
  }
  std::wstring commandLine = L"\"" + program + L"\"";
  for (std::size_t i = 1; i < words.size(); ++i)
    commandLine += L" " + quotedForArgv(toWide(words[i]));

  SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
  HANDLE readHandle = nullptr;
  HANDLE writeHandle = nullptr;
  if (!::CreatePipe(&readHandle, &writeHandle, &inherited, 0))
    return nullptr;
  StartedProgram started(new HostProgram{Handle(readHandle), Handle(), Handle()});
  ::SetHandleInformation(readHandle, HANDLE_FLAG_INHERIT, 0);
  PROCESS_INFORMATION process{};
  {
    // Once the program runs it holds the only writing end, so that the pipe
    // ends when the program does.
    Handle writeEnd(writeHandle);
    Handle nullDevice(::CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited, OPEN_EXISTING,
                                    0, nullptr));
    if (!nullDevice.isOpen())
      return nullptr;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nullDevice.get();
    startup.hStdOutput = writeEnd.get();
    startup.hStdError = call.errorsToo ? writeEnd.get() : nullDevice.get();
    if (!::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                          CREATE_NO_WINDOW, nullptr, nullptr, &startup, &process))
      return nullptr;
  }
  started->thread.reset(process.hThread);
  started->process.reset(process.hProcess);
  return started;
}

std::ptrdiff_t readProgramOutput(HostProgram& program, char* buffer, std::size_t size) {
  return readSome(program.output.get(), buffer, size);
}

void stopProgram(HostProgram& program) {
  ::TerminateProcess(program.process.get(), 1);
}

std::optional<int> waitForProgram(HostProgram& program) {
  program.output.close();
  ::WaitForSingleObject(program.process.get(), INFINITE);
  DWORD exitCode = 0;
  if (!::GetExitCodeProcess(program.process.get(), &exitCode))
    return std::nullopt;
  return static_cast<int>(exitCode);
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
