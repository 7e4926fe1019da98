// What the files of the Windows host share among them; what they share with
// every host is in dos_host.h.
#pragma once

// windows.h comes before every other Windows header.
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "util/dos_host.h"
#include "util/names.h"

namespace dos {

// ---------------------------------------------------------------------------
// The OEM code page, handles and entries (host_win32.cpp)

std::wstring toWide(const std::string& oem);
// `exact` becomes false when some character has no OEM form.
std::string toOem(const std::wstring& wide, bool* exact = nullptr);

HANDLE openForAttributes(const std::string& name, DWORD access);
DWORD hostAttributes(const std::string& name);
bool isDirectory(DWORD attributes);

EntryKind kindOfAttributes(DWORD attributes);
bool isRegularEntry(const Exact& name);

// errno for what CreateFileW failed with, for the reason the callers give.
int errnoOf(DWORD error);

// A handle on the entry itself, a link never followed; only files on a disk
// (no device, pipe or console) are taken. Where the system refuses it,
// errno says why.
HANDLE openEntry(const std::string& name, DWORD access, DWORD disposition, DWORD flags = 0);

bool isRegularHandle(HANDLE handle);
// A host time as Windows keeps it in a file.
FILETIME fileTimeOf(const HostTime& time);
// The handle when it is open on a regular file; else it is closed.
HANDLE regularOnly(HANDLE handle);

// Reads and writes through a handle (ReadFile, WriteFile).
std::ptrdiff_t readSome(HANDLE file, char* buffer, std::size_t size);
ReadSome readerOf(HANDLE file);
WriteSome writerOf(HANDLE file);

// ---------------------------------------------------------------------------
// Folders held (held_folder_win32.cpp)

// A folder's handle that lets others read and write in it but not rename or
// remove it while it is open. `withoutLinks`: a junction or a link is
// refused, not followed. Not open when it is no folder.
HANDLE openHeldFolder(const std::wstring& path, bool withoutLinks);
// The path the system gives the handle's file now ("\\?\C:\DIR"), without a
// separator at the end; empty when it gives none.
std::wstring finalPathOf(HANDLE handle);
// The same as a path of the usual form ("C:\DIR") in the OEM code page;
// empty where the code page cannot spell it.
std::string usualPathOf(HANDLE handle);

// ---------------------------------------------------------------------------
// Time stamps (files_win32.cpp)

// A FILETIME as one count of 100 ns ticks from 1601.
std::int64_t ticksOf(const FILETIME& time);

// ---------------------------------------------------------------------------
// Names (names_win32.cpp)

// The absolute form of a path, with "." and ".." resolved.
std::string fullPath(const std::string& path);
std::string withoutTrailingSeparator(std::string path);

// The name as the program can use it: the long name when the OEM code page
// can spell it, else the short (8.3) name; empty when neither works.
std::string usableName(const WIN32_FIND_DATAW& entry);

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
// Folders of the run's own (private_directory_win32.cpp)

// The user's temporary folder as the system names it, its separator at the
// end; fails when it names none.
Result<std::wstring> temporaryFolderWide();
// Deletes every file in the folder (not the folders in it).
void deleteFilesIn(const std::wstring& dir);

}  // namespace dos
