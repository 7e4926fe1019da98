// Replacing a file on Windows: opened without following reparse points
// (symbolic links, junctions), refused for change when read-only, and
// replaced by ReplaceFile, which carries over the security descriptor and
// the alternate data streams of the old file; the attribute word is copied.
// A file with more names (hard links), or whose name another file holds in
// other letter case, is written over in place. Names are
// taken in the code page of the process's file functions (the program sets
// them to the OEM code page).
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

namespace dos {

using namespace replacing;

namespace {

HANDLE createExclusively(const std::string& name) {
  return ::CreateFileA(name.c_str(), GENERIC_WRITE | FILE_READ_ATTRIBUTES | DELETE, 0, nullptr,
                       CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// The file of the handle goes once the handle is closed.
void deleteByHandle(HANDLE file) {
  FILE_DISPOSITION_INFO disposition{};
  disposition.DeleteFile = TRUE;
  ::SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition);
}

// The new file has its name now: the note is told of it, with the moment
// in place of its change time.
void noteNaming(const NewFileNote& note, HANDLE file, const std::string& name) {
  const std::optional<FileIdentity> identity = namingIdentityOfHandle(file);
  if (note && identity)
    note(name, *identity, false);
}

// The new file is complete: the note is told of it before it takes the
// file's place.
bool noteComplete(const NewFileNote& note, HANDLE file, const std::string& name) {
  const std::optional<FileIdentity> identity = identityOfHandle(file);
  if (!identity)
    return false;
  if (note)
    note(name, *identity, true);
  return true;
}

// A new file beside `path` (`newName`, or the first free PATH.$N), made only
// where its name is free.
Result<std::string> createNewFileFor(const std::string& path, const std::string& newName,
                                     Handle& created) {
  if (!newName.empty()) {
    created.reset(createExclusively(newName));
    if (!created.isOpen())
      return withCode("cannot create " + newName);
    return newName;
  }
  for (int n = 0; n < 1000; ++n) {
    const std::string temporary = path + ".$" + std::to_string(n);
    created.reset(createExclusively(temporary));
    if (created.isOpen())
      return temporary;
    if (::GetLastError() != ERROR_FILE_EXISTS)
      return withCode("cannot create " + temporary);
  }
  return failure("cannot find a free temporary name beside " + path);
}

// Deletes the new file under `name` only while the name is still that file's:
// by a handle on what the name stands for, once it is known to be the file.
void deleteIfStillOurs(const std::string& name, const BY_HANDLE_FILE_INFORMATION& made) {
  Handle file(::CreateFileA(name.c_str(), DELETE | FILE_READ_ATTRIBUTES,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  BY_HANDLE_FILE_INFORMATION now;
  if (file.isOpen() && ::GetFileInformationByHandle(file.get(), &now) && sameFile(now, made))
    deleteByHandle(file.get());
}

Failure appearedMeanwhile(const std::string& path) {
  return failure(path + " appeared while it was written; left alone");
}

Failure replacedMeanwhile(const std::string& path) {
  return failure(path + " was replaced by something else meanwhile; left alone");
}

// Whether the file that the name stands for is the one of `original`.
bool isAt(const std::string& name, const BY_HANDLE_FILE_INFORMATION& original) {
  const Result<BY_HANDLE_FILE_INFORMATION> info = identityOf(name);
  return info && sameFile(*info, original);
}

// After ReplaceFile failed: the original is found where the system's cases
// leave it, under its own name (most failures, and 1176,
// ERROR_UNABLE_TO_MOVE_REPLACEMENT, when a backup name is given) or under
// the backup name (1177, ERROR_UNABLE_TO_MOVE_REPLACEMENT_2), and put back
// under its name while that is free. The new copy is removed only once the
// original is known to be whole under its name; else both are kept, and
// said.
Failure recoverFromReplace(const Failure& failed, const std::string& path,
                           const BY_HANDLE_FILE_INFORMATION& original, const std::string& temporary,
                           const BY_HANDLE_FILE_INFORMATION& made, const std::string& backup,
                           const BY_HANDLE_FILE_INFORMATION& held) {
  bool safe = isAt(path, original);
  if (!safe && isAt(backup, original))
    safe = ::MoveFileExA(backup.c_str(), path.c_str(), 0) && isAt(path, original);
  if (safe) {
    deleteIfStillOurs(temporary, made);
    deleteIfStillOurs(backup, held);
    return failed;
  }
  if (isAt(backup, original))
    return failure(failed.reason + "; it is kept as " + backup + ", and the new copy as " +
                   temporary);
  return failure(failed.reason + "; the new copy is kept as " + temporary);
}

}  // namespace

std::optional<FileIdentity> identityOfHandle(HANDLE file) {
  BY_HANDLE_FILE_INFORMATION info;
  FILE_BASIC_INFO basic;
  if (!::GetFileInformationByHandle(file, &info) ||
      !::GetFileInformationByHandleEx(file, FileBasicInfo, &basic, sizeof basic))
    return std::nullopt;
  return FileIdentity{info.dwVolumeSerialNumber,
                      (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow,
                      basic.ChangeTime.QuadPart};
}

std::optional<FileIdentity> namingIdentityOfHandle(HANDLE file) {
  std::optional<FileIdentity> identity = identityOfHandle(file);
  if (identity) {
    FILETIME now;
    ::GetSystemTimeAsFileTime(&now);
    identity->changed = static_cast<std::int64_t>(
        (static_cast<std::uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime);
  }
  return identity;
}

namespace {

// The path of the folder open as `folder`, as the system spells it from the
// handle (never rebuilt from the names that led there), without its long
// path prefix; empty when it cannot be spelt.
std::string pathOfFolder(std::intptr_t folder) {
  const HANDLE handle = reinterpret_cast<HANDLE>(folder);
  std::vector<char> buffer(MAX_PATH);
  for (;;) {
    const DWORD length =
        ::GetFinalPathNameByHandleA(handle, buffer.data(), static_cast<DWORD>(buffer.size()), 0);
    if (length == 0)
      return {};
    if (length < buffer.size()) {
      std::string path(buffer.data(), length);
      if (path.compare(0, 8, "\\\\?\\UNC\\") == 0)
        path = "\\\\" + path.substr(8);
      else if (path.compare(0, 4, "\\\\?\\") == 0)
        path = path.substr(4);
      while (!path.empty() && path.back() == '\\')
        path.pop_back();
      return path;
    }
    buffer.resize(length + 1);
  }
}

// One name in a folder: no path, no drive, neither "." nor "..".
bool isEntryName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of("\\/:") == std::string::npos;
}

// The file `name` of the folder open as `folder`, by the folder's own path.
Result<std::string> pathIn(std::intptr_t folder, const std::string& name) {
  if (!isEntryName(name))
    return failure(name + " is no name of a file in its folder");
  const std::string base = pathOfFolder(folder);
  if (base.empty())
    return withCode("cannot find the folder of " + name);
  return base + "\\" + name;
}

// The note told of a new file in a folder by its name there, as it is told
// of one in the current directory.
NewFileNote namedInFolder(const NewFileNote& note, const std::string& folder) {
  if (!note || folder.empty())
    return note;
  return [note, folder](const std::string& name, const FileIdentity& identity, bool complete) {
    const bool inFolder = name.compare(0, folder.size(), folder) == 0;
    note(inFolder ? name.substr(folder.size()) : name, identity, complete);
  };
}

}  // namespace

struct ReplaceableFile::Host {
  std::string folder;  // the path of the folder it was opened in, if any
  Handle file;
  bool writable = false;
  BY_HANDLE_FILE_INFORMATION info{};
};

ReplaceableFile::ReplaceableFile() : host_(std::make_unique<Host>()) {}
ReplaceableFile::~ReplaceableFile() = default;

Status ReplaceableFile::open(const std::string& path, Access access) {
  host_->folder.clear();
  startOver(path);
  host_->file.close();
  const DWORD attributes = ::GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES)
    return withCode("cannot open " + path);
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT)
    return failure(path + " is a symbolic link; only a regular file is taken");
  if (attributes & FILE_ATTRIBUTE_DIRECTORY)
    return failure(path + " is not a regular file");
  const bool forChange = access == Access::Change;
  refusedAsReadOnly_ = forChange && (attributes & FILE_ATTRIBUTE_READONLY) != 0;
  if (refusedAsReadOnly_)
    return failure(path + " is read-only; left unchanged");
  const DWORD wanted = GENERIC_READ | (forChange ? GENERIC_WRITE : 0);
  host_->file.reset(::CreateFileA(path.c_str(), wanted, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!host_->file.isOpen()) {
    if (forChange && ::GetLastError() == ERROR_ACCESS_DENIED)
      return failure(path + " cannot be written (access denied); left unchanged");
    return withCode("cannot open " + path);
  }
  host_->writable = forChange;
  const Result<FileState> state = stateOfHandle(host_->file.get());
  if (state)
    state_ = *state;
  if (!state || !::GetFileInformationByHandle(host_->file.get(), &host_->info) ||
      (host_->info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) !=
          0) {
    host_->file.close();
    return failure(path + " changed while it was opened; left alone");
  }
  if (::GetFileType(host_->file.get()) != FILE_TYPE_DISK) {
    host_->file.close();
    return failure(path + " is not a regular file");
  }
  return success();
}

Status ReplaceableFile::open(std::intptr_t folder, const std::string& name, Access access) {
  const Result<std::string> path = pathIn(folder, name);
  if (!path)
    return failure(path.reason());
  Status opened = open(*path, access);
  host_->folder = path->substr(0, path->size() - name.size());
  return opened;
}

Status ReplaceableFile::openHere(const std::string& path, Access access) {
  return open(path, access);
}

// Refused as it is opened for Change (refusedAsReadOnly).
bool ReplaceableFile::dosReadOnly() const {
  return host_->writable && (host_->info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
}

bool ReplaceableFile::isOpen() const {
  return host_->file.isOpen();
}

Status ReplaceableFile::readOpenFile(std::uint64_t offset, std::size_t length,
                                     std::vector<unsigned char>& bytes) const {
  if (const Status read = readAt(host_->file.get(), offset, length, bytes); !read)
    return failure("cannot read " + path_ + " (" + read.reason() + ")");
  return success();
}

Status ReplaceableFile::copyTo(const std::string& path) const {
  if (!host_->file.isOpen())
    return failure("no file open");
  Handle copy(::CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!copy.isOpen() ||
      !writeParts(host_->file.get(), copy.get(), {FilePart::copied(0, state_.size)}))
    return withCode("cannot copy " + path_ + " to " + path);
  return success();
}

Status ReplaceableFile::replaceParts(const std::vector<FilePart>& parts, const std::string& newName,
                                     const NewFileNote& given) {
  const NewFileNote note = namedInFolder(given, host_->folder);
  if (!host_->file.isOpen())
    return failure("no file open to be replaced");
  const Result<BY_HANDLE_FILE_INFORMATION> found = identityOf(path_);
  if (!found || !sameFile(*found, host_->info))
    return replacedMeanwhile(path_);
  if (!stillAsRead(path_, state_))
    return changedDuringRun(path_);
  if (!partsFit(parts))
    return failure("cannot keep more of " + path_ + " than it holds");
  if (found->nNumberOfLinks > 1 || hasTwinInOtherCase(path_)) {
    RewritePlan plan;
    if (Status planned = planRewrite(parts, plan); !planned)
      return planned;
    if (host_->writable)
      return rewriteOpenFile(host_->file.get(), plan, path_, note.keeper);
    // Opened to be read, it lets no writer share it: it is closed first,
    // and the file opened again is checked to be the same one.
    host_->file.close();
    Handle writing(::CreateFileA(path_.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                 nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    BY_HANDLE_FILE_INFORMATION reopened;
    if (!writing.isOpen())
      return withCode("cannot write " + path_);
    if (!::GetFileInformationByHandle(writing.get(), &reopened) || !sameFile(reopened, *found))
      return replacedMeanwhile(path_);
    const Result<FileState> reopenedState = stateOfHandle(writing.get());
    if (!reopenedState || *reopenedState != state_)
      return changedDuringRun(path_);
    return rewriteOpenFile(writing.get(), plan, path_, note.keeper);
  }

  Handle created;
  const Result<std::string> temporary = createNewFileFor(path_, newName, created);
  if (!temporary)
    return failure(temporary.reason());
  BY_HANDLE_FILE_INFORMATION made;
  if (!::GetFileInformationByHandle(created.get(), &made)) {
    const Failure failed = withCode("cannot read " + *temporary);
    deleteByHandle(created.get());
    return failed;
  }
  noteNaming(note, created.get(), *temporary);
  const bool written =
      writeParts(host_->file.get(), created.get(), parts) && ::FlushFileBuffers(created.get());
  if (!written) {
    const Failure failed = withCode("cannot write " + *temporary);
    created.close();
    deleteIfStillOurs(*temporary, made);
    return failed;
  }
  // ReplaceFile keeps the security descriptor and the streams; the
  // attribute word is given to the new file here.
  const DWORD keptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                               FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
  FILE_BASIC_INFO attributes{};
  attributes.FileAttributes = found->dwFileAttributes & keptAttributes;
  if (attributes.FileAttributes != 0 &&
      !::SetFileInformationByHandle(created.get(), FileBasicInfo, &attributes, sizeof attributes)) {
    const Failure failed = withCode("cannot set the attributes of " + *temporary);
    created.close();
    deleteIfStillOurs(*temporary, made);
    return failed;
  }
  const bool noted = noteComplete(note, created.get(), *temporary);
  created.close();
  if (!noted) {
    const Failure failed = withCode("cannot read " + *temporary);
    deleteIfStillOurs(*temporary, made);
    return failed;
  }
  host_->file.close();  // ReplaceFile needs the old file closed
  // The original is moved to a name of the run's own while ReplaceFile
  // works, held free by an empty file made there, so that whatever case of
  // failure the system meets, the original is found again.
  Handle reserved;
  const Result<std::string> backup = createNewFileFor(path_, {}, reserved);
  BY_HANDLE_FILE_INFORMATION held{};
  if (!backup || !::GetFileInformationByHandle(reserved.get(), &held)) {
    const Failure failed = backup ? withCode("cannot read " + *backup) : failure(backup.reason());
    if (backup)
      deleteByHandle(reserved.get());
    deleteIfStillOurs(*temporary, made);
    return failed;
  }
  noteNaming(note, reserved.get(), *backup);
  noteComplete(note, reserved.get(), *backup);
  reserved.close();
  if (!stillAsRead(path_, state_)) {
    deleteIfStillOurs(*temporary, made);
    deleteIfStillOurs(*backup, held);
    return changedDuringRun(path_);
  }
  // A file opened to be read may be read-only, which ReplaceFile refuses;
  // the new file takes its place without that attribute.
  const bool cleared =
      (found->dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0 &&
      ::SetFileAttributesA(path_.c_str(), found->dwFileAttributes & ~FILE_ATTRIBUTE_READONLY);
  if (!::ReplaceFileA(fullPathOf(path_).c_str(), fullPathOf(*temporary).c_str(),
                      fullPathOf(*backup).c_str(), 0, nullptr, nullptr)) {
    const Failure failed = recoverFromReplace(withCode("cannot replace " + path_), path_, *found,
                                              *temporary, made, *backup, held);
    if (cleared && isAt(path_, *found))
      ::SetFileAttributesA(path_.c_str(), found->dwFileAttributes);
    return failed;
  }
  // The original, under the backup name now, goes.
  deleteIfStillOurs(*backup, *found);
  return success();
}

Status replaceContents(const std::string& path, std::string_view bytes, const std::string& newName,
                       const NewFileNote& note, const FileState* expected) {
  if (::GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES ||
      ::GetLastError() != ERROR_FILE_NOT_FOUND) {
    ReplaceableFile file;
    const Status opened = file.open(path, ReplaceableFile::Access::Read);
    return replaceOpened(file, opened, path, bytes, newName, note, expected);
  }
  if (expected != nullptr)
    return changedDuringRun(path);
  Handle created;
  const Result<std::string> made = createNewFileFor(path, newName, created);
  if (!made)
    return failure(made.reason());
  BY_HANDLE_FILE_INFORMATION identity{};
  noteNaming(note, created.get(), *made);
  const bool written = ::GetFileInformationByHandle(created.get(), &identity) &&
                       writeAllAt(created.get(), bytes, 0) && ::FlushFileBuffers(created.get()) &&
                       noteComplete(note, created.get(), *made);
  if (!written) {
    const Failure failed = withCode("cannot write " + *made);
    deleteByHandle(created.get());
    return failed;
  }
  created.close();
  // The name was free: the new file is moved there only while it still is.
  if (::MoveFileExA(made->c_str(), path.c_str(), 0))
    return success();
  const DWORD error = ::GetLastError();
  const Failure failed = error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS
                             ? appearedMeanwhile(path)
                             : withCode("cannot make " + path);
  deleteIfStillOurs(*made, identity);
  return failed;
}

Status replaceContents(std::intptr_t folder, const std::string& name, std::string_view bytes,
                       const std::string& newName, const NewFileNote& note) {
  const Result<std::string> path = pathIn(folder, name);
  if (!path)
    return failure(path.reason());
  const NewFileNote named = namedInFolder(note, path->substr(0, path->size() - name.size()));
  if (newName.empty())
    return replaceContents(*path, bytes, newName, named);
  const Result<std::string> newPath = pathIn(folder, newName);
  if (!newPath)
    return failure(newPath.reason());
  return replaceContents(*path, bytes, *newPath, named);
}

}  // namespace dos
