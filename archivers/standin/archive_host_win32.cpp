// The archive's file on Windows: opened without following reparse points
// (symbolic links, junctions), refused when read-only, and replaced by
// ReplaceFile, which carries over the security descriptor and the
// alternate data streams of the old file; the attribute word is copied.
#include <windows.h>

#include <algorithm>
#include <string>

#include "archive_host.h"
#include "util/descriptor_win32.h"

namespace {

using dos::Handle;

// Reads the last error code, so it belongs directly after the failed call.
std::string withCode(const std::string& what) {
  return what + " (error " + std::to_string(::GetLastError()) + ")";
}

// The name with its directory; the name itself when that cannot be made.
// Wine's ReplaceFile fails (error 267) on a bare name without a directory
// part, which is how the archivers are called: in the archive's directory.
std::string fullPathOf(const std::string& path) {
  // The first call returns the size with the terminating NUL, the second the length without it:
  // for "C:\T\A.ZIP" they are 11 and 10. A second result not below the size means that the path no
  // longer fits, and the name is used as given.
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

bool readAll(HANDLE file, Bytes& content) {
  content.clear();
  unsigned char buffer[65536];
  for (;;) {
    DWORD got = 0;
    if (!::ReadFile(file, buffer, sizeof buffer, &got, nullptr))
      return false;
    // A successful read of zero bytes marks the end of the file.
    if (got == 0)
      return true;
    content.insert(content.end(), buffer, buffer + got);
  }
}

// Writes content from offset `from` to its end, in pieces of at most 1 MiB so that each length
// fits a DWORD: 2500000 bytes go out as 1048576, 1048576 and 402848. A write that succeeds with
// zero bytes counts as failure, or the loop would not end.
bool writeAllAt(HANDLE file, const Bytes& content, size_t from) {
  LARGE_INTEGER position;
  position.QuadPart = static_cast<LONGLONG>(from);
  if (!::SetFilePointerEx(file, position, nullptr, FILE_BEGIN))
    return false;
  for (size_t done = from; done < content.size();) {
    const size_t chunk = std::min<size_t>(content.size() - done, 1 << 20);
    DWORD written = 0;
    if (!::WriteFile(file, content.data() + done, static_cast<DWORD>(chunk), &written, nullptr) ||
        written == 0)
      return false;
    done += written;
  }
  return true;
}

// Volume serial number and file index together identify a file, whatever name it was reached by.
bool sameFile(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b) {
  return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
         a.nFileIndexLow == b.nFileIndexLow;
}

// The file that the name now stands for, as found without following a
// reparse point.
bool identityOf(const std::string& path, BY_HANDLE_FILE_INFORMATION& info) {
  // Asks for attributes only and shares everything, since the archive may be open for writing
  // through the host's handle at this moment; without FILE_SHARE_WRITE this open would then fail.
  // Backup semantics let a directory at the name be opened and identified too.
  Handle file(::CreateFileA(
      path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
      nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  return file.isOpen() && ::GetFileInformationByHandle(file.get(), &info);
}

}  // namespace

// The open archive and its identity as taken at opening, which rewrite compares with what the name
// stands for later.
struct OpenArchive::Host {
  Handle file;
  BY_HANDLE_FILE_INFORMATION info{};
};

OpenArchive::OpenArchive() : host_(std::make_unique<Host>()) {}
OpenArchive::~OpenArchive() = default;

std::string OpenArchive::open(const std::string& path, bool forChange) {
  path_ = path;
  const DWORD attributes = ::GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES)
    return withCode("cannot open " + path);
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT)
    return path + " is a symbolic link; only a regular file is taken";
  if (attributes & FILE_ATTRIBUTE_DIRECTORY)
    return path + " is not a regular file";
  if (forChange && (attributes & FILE_ATTRIBUTE_READONLY))
    return path + " is read-only; left unchanged";
  const DWORD access = GENERIC_READ | (forChange ? GENERIC_WRITE : 0);
  // Other programs may read the archive while it is held but not write to it. They may still
  // rename or delete it, which is why rewrite checks the name again.
  host_->file.reset(::CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!host_->file.isOpen()) {
    if (::GetLastError() == ERROR_ACCESS_DENIED)
      return path + " cannot be written (access denied); left unchanged";
    return withCode("cannot open " + path);
  }
  // Repeats the attribute checks on the handle, because the name could have been given to
  // something else after GetFileAttributes.
  if (!::GetFileInformationByHandle(host_->file.get(), &host_->info) ||
      (host_->info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) !=
          0)
    return path + " changed while it was opened; left alone";
  if (::GetFileType(host_->file.get()) != FILE_TYPE_DISK)
    return path + " is not a regular file";
  if (!readAll(host_->file.get(), content_))
    return withCode("cannot read " + path);
  return "";
}

namespace {

std::string rewriteInPlace(HANDLE file, const Bytes& old, const Bytes& content,
                           const std::string& path) {
  size_t same = 0;
  while (same < old.size() && same < content.size() && old[same] == content[same])
    ++same;
  // SetEndOfFile cuts at the current file position, so the position is set to the new length
  // first; shorter contents would otherwise keep the old tail.
  LARGE_INTEGER end;
  end.QuadPart = static_cast<LONGLONG>(content.size());
  if (!writeAllAt(file, content, same) || !::SetFilePointerEx(file, end, nullptr, FILE_BEGIN) ||
      !::SetEndOfFile(file) || !::FlushFileBuffers(file))
    return withCode("cannot write " + path);
  return "";
}

}  // namespace

std::string OpenArchive::rewrite(const Bytes& content) {
  if (!host_->file.isOpen())
    return "no archive open for change";
  BY_HANDLE_FILE_INFORMATION now;
  if (!identityOf(path_, now) || !sameFile(now, host_->info))
    return path_ + " was replaced by something else meanwhile; left alone";
  // Replacing the file would separate this name from its other hard links, so a file with several
  // is written over instead.
  if (now.nNumberOfLinks > 1)
    return rewriteInPlace(host_->file.get(), content_, content, path_);

  std::string temporary;
  Handle created;
  // Tries the suffixes .$0 to .$999. CREATE_NEW fails on a name already taken, so an existing file
  // is never overwritten, and an error other than that ends the search.
  for (int n = 0; !created.isOpen(); ++n) {
    if (n == 1000)
      return "cannot find a free temporary name beside " + path_;
    temporary = path_ + ".$" + std::to_string(n);
    created.reset(::CreateFileA(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!created.isOpen() && ::GetLastError() != ERROR_FILE_EXISTS)
      return withCode("cannot create " + temporary);
  }
  const bool written = writeAllAt(created.get(), content, 0) && ::FlushFileBuffers(created.get());
  // The new file was opened without sharing, so it has to be closed before ReplaceFile can open
  // it.
  created.close();
  if (!written) {
    ::DeleteFileA(temporary.c_str());
    return withCode("cannot write " + temporary);
  }
  // ReplaceFile keeps the security descriptor and the streams; the
  // attribute word is given to the new file here.
  const DWORD kept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                     FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
  // Only the bits in `kept` are carried over: an attribute word of 0x822 gives 0x22, hidden and
  // archive. When none of them is set, the new file stays as it was created.
  if ((now.dwFileAttributes & kept) != 0 &&
      !::SetFileAttributesA(temporary.c_str(), now.dwFileAttributes & kept)) {
    std::string error = withCode("cannot set the attributes of " + temporary);
    ::DeleteFileA(temporary.c_str());
    return error;
  }
  // From here on this object holds no open archive, whether the replacement succeeds or not;
  // another rewrite needs a new open.
  host_->file.close();  // ReplaceFile needs the old file closed
  if (!::ReplaceFileA(fullPathOf(path_).c_str(), fullPathOf(temporary).c_str(), nullptr, 0, nullptr,
                      nullptr)) {
    // The message is built before the delete, which could change the last error code.
    std::string error = withCode("cannot replace " + path_);
    ::DeleteFileA(temporary.c_str());
    return error;
  }
  return "";
}
