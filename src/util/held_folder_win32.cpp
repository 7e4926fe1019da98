// Windows opens no file relative to a folder's handle: a folder is held by a
// handle that lets nobody rename or remove it while the run holds it, and a
// file in it is opened by the handle's own final path and its name, never
// by a path rebuilt from the names that led there.
#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <cwchar>
#include <optional>
#include <vector>

#include "util/descriptor_win32.h"
#include "util/dos_host.h"
#include "util/files.h"
#include "util/handle_identity_win32.h"
#include "util/held_folder.h"
#include "util/host_win32.h"

namespace dos {

// The open handle behind a HeldFolder. It is kept through a shared_ptr to const, so it is set
// once, when the folder is opened, and not exchanged later.
struct HeldFolder::Held {
  explicit Held(Handle held) : handle(std::move(held)) {}
  Handle handle;
};

namespace {

HANDLE handleOf(const HeldFolder& folder) {
  return reinterpret_cast<HANDLE>(folder.handle());
}

// Reads the thread's last error, so it has to be called before another system call can overwrite
// that code.
Failure lastError() {
  return failure(openFailureReason(errnoOf(::GetLastError()), "it cannot be opened"));
}

}  // namespace

// Gives a raw handle that the caller must close, or INVALID_HANDLE_VALUE with the reason left in
// GetLastError. CreateFileW opens a directory only with FILE_FLAG_BACKUP_SEMANTICS; the same flag
// also lets plain files through, hence the check of the attributes afterwards.
HANDLE openHeldFolder(const std::wstring& path, bool withoutLinks) {
  Handle folder(::CreateFileW(
      path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | (withoutLinks ? FILE_FLAG_OPEN_REPARSE_POINT : 0),
      nullptr));
  BY_HANDLE_FILE_INFORMATION info;
  if (!folder.isOpen() || !::GetFileInformationByHandle(folder.get(), &info))
    return INVALID_HANDLE_VALUE;
  // kindOfAttributes looks at the reparse bit before the directory bit and answers Other for it.
  // Where links are followed the bit is cleared, so that the folder reached counts as a Directory;
  // where they are refused it stays, and a junction fails the test below.
  const DWORD attributes =
      withoutLinks ? info.dwFileAttributes : info.dwFileAttributes & ~FILE_ATTRIBUTE_REPARSE_POINT;
  if (kindOfAttributes(attributes) != EntryKind::Directory) {
    ::SetLastError(ERROR_DIRECTORY);
    return INVALID_HANDLE_VALUE;
  }
  return folder.release();
}

std::wstring finalPathOf(HANDLE handle) {
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    // On success the length leaves out the closing null; when the buffer is too small it is the
    // size needed. An answer of 300 for a buffer of 260 thus means growing and asking again, in a
    // loop because the path may have changed in between.
    const DWORD length =
        ::GetFinalPathNameByHandleW(handle, buffer.data(), static_cast<DWORD>(buffer.size()), 0);
    if (length == 0)
      return {};
    if (length < buffer.size()) {
      // Only a drive's root ends in a separator: "\\?\C:\" becomes "\\?\C:", so that callers can
      // always add a separator and a name.
      std::wstring path(buffer.data(), length);
      while (!path.empty() && path.back() == L'\\')
        path.pop_back();
      return path;
    }
    buffer.resize(length + 1);
  }
}

std::string usualPathOf(HANDLE handle) {
  std::wstring path = finalPathOf(handle);
  // The UNC form is tested first, since the shorter prefix matches it too. "\\?\UNC\HOST\SHARE"
  // becomes "\\HOST\SHARE", and "\\?\C:\DIR" becomes "C:\DIR".
  if (path.compare(0, 8, L"\\\\?\\UNC\\") == 0)
    path = L"\\\\" + path.substr(8);
  else if (path.compare(0, 4, L"\\\\?\\") == 0)
    path = path.substr(4);
  if (path.empty())
    return {};
  // A bare "C:" would mean the current directory of that drive, not its root.
  if (path.back() == L':')
    path += L'\\';
  bool exact = true;
  std::string oem = toOem(path, &exact);
  // A path with a replaced character could name another folder, so none is given.
  return exact ? oem : std::string();
}

namespace {

Handle openFolder(const std::wstring& path, bool withoutLinks) {
  return Handle(openHeldFolder(path, withoutLinks));
}

std::wstring finalPath(HANDLE folder) {
  return finalPathOf(folder);
}

// Asks for the folder's final path at each call, so the result follows where the folder is now.
// The "\\?\" prefix makes Windows take the rest literally, without resolving "." or ".."; callers
// check the name with isEntryName first. Empty when the folder has no final path.
std::wstring pathIn(const HeldFolder& folder, const std::string& name) {
  const std::wstring base = finalPath(handleOf(folder));
  return base.empty() ? std::wstring() : base + L"\\" + toWide(name);
}

// The one file both handles are open on.
bool sameHandleFile(HANDLE a, HANDLE b) {
  BY_HANDLE_FILE_INFORMATION one;
  BY_HANDLE_FILE_INFORMATION other;
  // A file index is unique only within its volume, so the serial number must match as well.
  return ::GetFileInformationByHandle(a, &one) && ::GetFileInformationByHandle(b, &other) &&
         one.dwVolumeSerialNumber == other.dwVolumeSerialNumber &&
         one.nFileIndexHigh == other.nFileIndexHigh && one.nFileIndexLow == other.nFileIndexLow;
}

// Any entry, a folder too, links followed.
Handle openAny(const std::wstring& path) {
  return Handle(::CreateFileW(path.c_str(), 0,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
}

// Opens a regular file for reading, or for writing in any other mode, and sets errno on each
// failure.
Handle openInFolderHandle(const FileInFolder& file, OpenMode mode, bool withoutLinks) {
  if (!isEntryName(file.name)) {
    errno = EINVAL;
    return Handle();
  }
  const std::wstring path = pathIn(file.folder, file.name);
  if (path.empty()) {
    errno = ENOENT;
    return Handle();
  }
  const DWORD access = mode == OpenMode::Read ? GENERIC_READ : GENERIC_WRITE;
  // OPEN_ALWAYS makes a missing file and keeps the contents of one that exists.
  const DWORD disposition = mode == OpenMode::Read ? OPEN_EXISTING : OPEN_ALWAYS;
  Handle handle(::CreateFileW(
      path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
      disposition, FILE_ATTRIBUTE_NORMAL | (withoutLinks ? FILE_FLAG_OPEN_REPARSE_POINT : 0),
      nullptr));
  if (!handle.isOpen()) {
    errno = errnoOf(::GetLastError());
    return Handle();
  }
  // Tested on the open handle, so the file checked is the one handed out. With links refused, the
  // handle is on the link itself, which is not regular and is turned away here.
  if (::GetFileType(handle.get()) != FILE_TYPE_DISK || !isRegularHandle(handle.get())) {
    errno = EINVAL;
    return Handle();
  }
  return handle;
}

}  // namespace

Result<HeldFolder> HeldFolder::current() {
  return typed(".");
}

// An empty path means the current directory. Links are followed here, unlike in the steps that
// below takes.
Result<HeldFolder> HeldFolder::typed(const std::string& path) {
  Handle folder = openFolder(toWide(path.empty() ? std::string(".") : path), false);
  if (!folder.isOpen())
    return lastError();
  return HeldFolder(std::make_shared<const Held>(std::move(folder)));
}

Result<HeldFolder> HeldFolder::below(const std::string& path) const {
  std::wstring at = finalPath(handleOf(*this));
  if (at.empty())
    return lastError();
  // Opened anew, so that a path without steps, such as "" or ".", still yields a handle of its
  // own.
  Handle folder = openFolder(at, false);
  // Each folder on the way is opened on its own, a link refused, and the
  // next one found by its final path.
  for (std::size_t start = 0; start < path.size();) {
    std::size_t end = path.find_first_of("\\/", start);
    if (end == std::string::npos)
      end = path.size();
    const std::string name = path.substr(start, end - start);
    start = end + 1;
    // Leading, doubled and trailing separators give empty names: "/a//b/" walks a, then b, and a
    // leading separator does not lead to the root.
    if (name.empty() || name == ".")
      continue;
    // A final path holds no link: the folder above is the path cut before
    // its last name (never above the drive's root).
    std::wstring next = at + L"\\" + toWide(name);
    if (name == "..") {
      // From "\\?\C:\DIR\SUB" the cut gives "\\?\C:\DIR". From "\\?\C:\DIR" it gives "\\?\C:",
      // which needs its separator back to mean the root folder. At "\\?\C:" the last separator
      // stands before the colon, so the path stays where it is.
      const std::size_t cut = at.find_last_of(L'\\');
      next = cut != std::wstring::npos && at.find(L':') < cut ? at.substr(0, cut) : at;
      if (next.back() == L':')
        next += L'\\';
    }
    folder = openFolder(next, true);
    if (!folder.isOpen())
      return lastError();
    at = finalPath(folder.get());
    if (at.empty())
      return lastError();
  }
  if (!folder.isOpen())
    return lastError();
  return HeldFolder(std::make_shared<const Held>(std::move(folder)));
}

// Compares the files behind the handles, not their paths, so the spelling that led to the folder
// does not matter.
bool HeldFolder::isCurrent() const {
  const Handle current = openAny(L".");
  return current.isOpen() && sameHandleFile(handleOf(*this), current.get());
}

// The folder goes on owning the handle: the caller must not close it, nor use it once the folder
// is let go.
std::intptr_t HeldFolder::handle() const {
  return reinterpret_cast<std::intptr_t>(held_->handle.get());
}

Status canMakeFilesIn(const HeldFolder& folder, bool makeOne) {
  const std::string path = usualPathOf(handleOf(folder));
  if (path.empty())
    return failure("the folder's path cannot be spelt");
  return canMakeFilesIn(path, makeOne);
}

bool liesWithin(const HeldFolder& folder, const HeldFolder& top) {
  const std::wstring inner = finalPath(handleOf(folder));
  const std::wstring outer = finalPath(handleOf(top));
  // The length test also keeps the comparison below from reading past the end of the inner path.
  if (inner.empty() || outer.empty() || inner.size() < outer.size())
    return false;
  const bool prefix =
      ::CompareStringOrdinal(inner.data(), static_cast<int>(outer.size()), outer.data(),
                             static_cast<int>(outer.size()), TRUE) == CSTR_EQUAL;
  // The prefix must end at a whole name: "C:\TOP\A" lies within "C:\TOP", but "C:\TOPAZ" does not,
  // as an "A" follows instead of a separator.
  return prefix && (inner.size() == outer.size() || inner[outer.size()] == L'\\');
}

std::FILE* openInFolder(const FileInFolder& file, OpenMode mode, bool withoutLinks) {
  // openInFolderHandle tells only Read apart and would treat Write as Append, leaving old contents
  // in place.
  if (mode == OpenMode::Write) {
    errno = EINVAL;
    return nullptr;
  }
  Handle handle = openInFolderHandle(file, mode, withoutLinks);
  if (!handle.isOpen())
    return nullptr;
  const int flags = mode == OpenMode::Read ? _O_RDONLY : _O_WRONLY | _O_APPEND;
  // Until this succeeds the Handle still closes the file; afterwards the descriptor does, and
  // closing the descriptor closes the handle beneath it.
  const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle.get()), flags | _O_BINARY);
  if (fd < 0)
    return nullptr;
  handle.release();  // the descriptor owns it now
  std::FILE* stream = ::_fdopen(fd, mode == OpenMode::Read ? "rb" : "ab");
  if (stream == nullptr)
    ::_close(fd);
  return stream;
}

EntryKind entryKind(const FileInFolder& file, bool withoutLinks) {
  if (!isEntryName(file.name))
    return EntryKind::Missing;
  const std::wstring path = pathIn(file.folder, file.name);
  if (path.empty())
    return EntryKind::Missing;
  // The attributes are the entry's own, so a link comes out as Other. Below, the target is opened
  // instead, and a link that leads nowhere is Missing.
  if (withoutLinks)
    return kindOfAttributes(::GetFileAttributesW(path.c_str()));
  const Handle handle = openAny(path);
  BY_HANDLE_FILE_INFORMATION info;
  if (!handle.isOpen() || !::GetFileInformationByHandle(handle.get(), &info))
    return EntryKind::Missing;
  return kindOfAttributes(info.dwFileAttributes & ~FILE_ATTRIBUTE_REPARSE_POINT);
}

namespace {

// The regular file, opened with that access, never through a link.
Handle openRegularIn(const FileInFolder& file, DWORD access) {
  if (!isEntryName(file.name))
    return Handle();
  const std::wstring path = pathIn(file.folder, file.name);
  if (path.empty())
    return Handle();
  // FILE_READ_ATTRIBUTES is added because the caller may ask for DELETE alone, and the check below
  // has to query the file.
  Handle handle(::CreateFileW(path.c_str(), access | FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!handle.isOpen() || !isRegularHandle(handle.get()))
    return Handle();
  return handle;
}

}  // namespace

// The creation time is any program's to set: no witness of the file made.
std::optional<std::int64_t> birthTimeOf(const FileInFolder&, const FileIdentity&) {
  // Without a birth time, the journal judges a file about to be named by its change time alone.
  return std::nullopt;
}

std::optional<FileIdentity> identityOf(const FileInFolder& file) {
  const Handle handle = openRegularIn(file, 0);
  return handle.isOpen() ? identityOfHandle(handle.get()) : std::nullopt;
}

// A file already gone counts as success. A link or a folder under the name is refused like a
// stranger's file.
Status removeIfSame(const FileInFolder& file, const FileIdentity& identity) {
  if (entryKind(file, true) == EntryKind::Missing)
    return success();
  // The file found is the one deleted: by its handle, once it is known to
  // be the file of that identity.
  const Handle handle = openRegularIn(file, DELETE);
  // An identity that cannot be read is an empty optional, which equals no identity, so the file is
  // kept.
  if (!handle.isOpen() || identityOfHandle(handle.get()) != identity)
    return notTheFileMade;
  FILE_DISPOSITION_INFO disposition{};
  disposition.DeleteFile = TRUE;
  // This only marks the file; it goes once its handles are closed, this one on return.
  if (!::SetFileInformationByHandle(handle.get(), FileDispositionInfo, &disposition,
                                    sizeof disposition))
    return failure("it cannot be removed");
  return success();
}

Result<FileIdentity> identityOf(const HeldFolder& folder) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!::GetFileInformationByHandle(handleOf(folder), &info))
    return failure("the folder cannot be read");
  // The two halves make one 64-bit number: high 1 and low 2 give 0x100000002. The change time
  // stays 0, so this identity tells which folder it is, not whether it changed.
  return FileIdentity{info.dwVolumeSerialNumber,
                      (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow,
                      0};
}

Status setFileTime(const FileInFolder& file, const FileStamp& stamp) {
  const Result<HostTime> time = timeToSet(stamp);
  if (!time || !isEntryName(file.name))
    return stampUnset;
  const std::wstring path = pathIn(file.folder, file.name);
  if (path.empty())
    return stampUnset;
  const Handle handle(::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!handle.isOpen() || !isRegularHandle(handle.get()))
    return stampUnset;
  const FILETIME modified = fileTimeOf(*time);
  // The null pointers leave the creation and access times as they are.
  if (!::SetFileTime(handle.get(), nullptr, nullptr, &modified))
    return stampUnset;
  return success();
}

bool sameFile(const FileInFolder& a, const FileInFolder& b) {
  if (!isEntryName(a.name) || !isEntryName(b.name))
    return false;
  // Links are followed, so a link and its target are the same file. Both handles stay open through
  // the comparison, since an index may be used again once its file is gone.
  const Handle first = openAny(pathIn(a.folder, a.name));
  const Handle second = openAny(pathIn(b.folder, b.name));
  return first.isOpen() && second.isOpen() && sameHandleFile(first.get(), second.get());
}

}  // namespace dos
