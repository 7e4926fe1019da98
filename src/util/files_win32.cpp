// The files of a Windows host: time stamps, DOS attributes, the run's own
// files and whether files can be made (files.h).

// windows.h comes before every other Windows header.
#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>

#include "util/descriptor_win32.h"
#include "util/dos_host.h"
#include "util/files.h"
#include "util/handle_identity_win32.h"
#include "util/host_win32.h"
#include "util/names.h"

namespace dos {

// The halves are joined in unsigned 64-bit arithmetic, since a DWORD shifted by 32 would be
// undefined. High 1 and low 5 give 4294967301.
std::int64_t ticksOf(const FILETIME& time) {
  return static_cast<std::int64_t>((static_cast<std::uint64_t>(time.dwHighDateTime) << 32) |
                                   time.dwLowDateTime);
}

namespace {

// FILETIME counts 100 ns ticks from 1601; the host seconds of a stamp count
// from 1970, as on every host.
constexpr std::int64_t ticksPerSecond = 10000000;
// The span is 134774 days of 86400 seconds.
constexpr std::int64_t secondsFrom1601To1970 = 11644473600;

// The remainder after whole seconds is in ticks, so times 100 it is nanoseconds.
// 132682260311234567 ticks give 13268226031 seconds and 1234567 ticks over: a HostTime of
// 1623752431 seconds and 123456700 nanoseconds.
HostTime hostTimeOf(const FILETIME& time) {
  const std::int64_t ticks = ticksOf(time);
  const std::int64_t seconds = ticks / ticksPerSecond;
  return HostTime{seconds - secondsFrom1601To1970, (ticks - seconds * ticksPerSecond) * 100};
}

}  // namespace

// The way back from hostTimeOf. Nanoseconds below a full tick of 100 are cut off, so a time that
// came from a FILETIME returns to the same tick.
FILETIME fileTimeOf(const HostTime& time) {
  const std::int64_t ticks =
      (time.seconds + secondsFrom1601To1970) * ticksPerSecond + time.nanos / 100;
  FILETIME fileTime;
  fileTime.dwLowDateTime = static_cast<DWORD>(static_cast<std::uint64_t>(ticks) & 0xFFFFFFFFu);
  fileTime.dwHighDateTime = static_cast<DWORD>(static_cast<std::uint64_t>(ticks) >> 32);
  return fileTime;
}

namespace {

// Local time with the daylight saving rule of that date, not of today.
bool toLocal(const FILETIME& utc, SYSTEMTIME& local) {
  // The null zone in the call below means the system's active time zone. A SYSTEMTIME holds
  // milliseconds at the finest, so the smaller part of the ticks is lost here.
  SYSTEMTIME universal;
  return ::FileTimeToSystemTime(&utc, &universal) &&
         ::SystemTimeToTzSpecificLocalTime(nullptr, &universal, &local);
}

// The reverse of toLocal. The result in utc counts when both conversions succeed; fields that make
// no date fail.
bool fromLocal(const SYSTEMTIME& local, FILETIME& utc) {
  SYSTEMTIME universal;
  return ::TzSpecificLocalTimeToSystemTime(nullptr, &local, &universal) &&
         ::SystemTimeToFileTime(&universal, &utc);
}

// The two null times leave creation and last access as they were. FILE_WRITE_ATTRIBUTES is enough
// for SetFileTime and is granted on a read-only file too, where write access to the data would be
// refused.
bool setModificationTime(const std::string& name, const FILETIME& modified) {
  Handle file(openForAttributes(name, FILE_WRITE_ATTRIBUTES));
  return file.isOpen() && ::SetFileTime(file.get(), nullptr, nullptr, &modified);
}

// The services below for a name already checked to be a regular entry.

bool setTimeByName(const std::string& name, const FileStamp& stamp) {
  const Result<HostTime> time = timeToSet(stamp);
  return time && setModificationTime(name, fileTimeOf(*time));
}

// INVALID_FILE_ATTRIBUTES has every bit set, so it must be caught before the mask: otherwise a
// missing file would seem to have all four attributes. The mask drops what DOS does not know, such
// as the directory bit.
unsigned attributesByName(const std::string& name) {
  const DWORD attributes = hostAttributes(name);
  if (attributes == INVALID_FILE_ATTRIBUTES)
    return 0;
  return attributes & (attrReadOnly | attrHidden | attrSystem | attrArchive);
}

// The word replaces the old one, so an attribute not passed is cleared. For none at all Windows
// has FILE_ATTRIBUTE_NORMAL, which is valid only by itself.
bool setAttributesByName(const std::string& name, unsigned attributes) {
  const DWORD value = attributes & (attrReadOnly | attrHidden | attrSystem | attrArchive);
  return ::SetFileAttributesW(toWide(name).c_str(), value == 0 ? FILE_ATTRIBUTE_NORMAL : value);
}

// Deletes the file of the handle, which was opened with DELETE access.
bool deleteByHandle(HANDLE file) {
  // This marks the file for deletion; its entry goes once the handles to it are closed.
  FILE_DISPOSITION_INFO disposition{};
  disposition.DeleteFile = TRUE;
  return ::SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition);
}

// The first three texts are worded as strerror words EACCES, EROFS and ENOSPC. Any other error, a
// missing folder for one, gets the general text.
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

// No access to the data is asked for, so a program that holds the file without sharing does not
// stop the time from being read.
bool modifiedTimeOf(const std::string& name, FILETIME& modified) {
  Handle file(openForAttributes(name, FILE_READ_ATTRIBUTES));
  return file.isOpen() && ::GetFileTime(file.get(), nullptr, nullptr, &modified);
}

}  // namespace

// The entry check comes first, so a directory or a missing name ends as stampUnread. The overload
// by path, called after it, makes no such check.
Result<FileStamp> getFileTime(const Exact& name) {
  if (!isRegularEntry(name))
    return stampUnread;
  return getFileTime(name.name);
}

Result<FileStamp> getHostFileTime(const Exact& name) {
  FILETIME modified;
  if (!isRegularEntry(name) || !modifiedTimeOf(name.name, modified))
    return stampUnread;
  return hostStampAt(hostTimeOf(modified));
}

// The file is not opened for the change unless the name is a regular entry. A stamp that timeToSet
// cannot turn into a time fails with the same stampUnset.
Status setFileTime(const Exact& name, const FileStamp& stamp) {
  if (!isRegularEntry(name) || !setTimeByName(name.name, stamp))
    return stampUnset;
  return success();
}

Result<std::uint64_t> fileSize(const Exact& name) {
  if (!isRegularEntry(name))
    return sizeUnread;
  return fileSize(name.name);
}

// 0 stands for a file without attributes and for no regular file alike; a caller that must tell
// them apart has to ask entryKind.
unsigned getAttributes(const Exact& name) {
  return isRegularEntry(name) ? attributesByName(name.name) : 0;
}

bool isReadOnly(const Exact& name) {
  return (getAttributes(name) & attrReadOnly) != 0;
}

Status setAttributes(const Exact& name, unsigned attributes) {
  if (!isRegularEntry(name) || !setAttributesByName(name.name, attributes))
    return attributesUnset;
  return success();
}

// The kind and the size are asked of the open handle, not of the name, so they belong to the very
// file that is read even if the name is given to another meanwhile.
Result<std::string> readRegularFile(const Exact& name) {
  if (!isEntryName(name.name))
    return fileUnread;
  Handle file(openEntry(name.name, GENERIC_READ, OPEN_EXISTING));
  LARGE_INTEGER size;
  if (!file.isOpen() || !isRegularHandle(file.get()) || !::GetFileSizeEx(file.get(), &size))
    return fileUnread;
  return readUpTo(static_cast<std::size_t>(size.QuadPart), readerOf(file.get()));
}

// CREATE_NEW refuses a name that exists, so no file is overwritten. The note is called before the
// bytes are written (false) and again when they are on the disk (true); a failed write ends
// without the second call.
Result<FileIdentity> makeOwnFile(const Exact& name, const std::string& bytes,
                                 const NewFileNote& note) {
  if (!isEntryName(name.name))
    return fileUnmade;
  // DELETE is asked for now so that a failed write can take the file back by this handle;
  // FILE_READ_ATTRIBUTES is for the identity.
  Handle file(openEntry(name.name, GENERIC_WRITE | FILE_READ_ATTRIBUTES | DELETE, CREATE_NEW));
  if (!file.isOpen())
    return fileUnmade;
  if (const std::optional<FileIdentity> naming = namingIdentityOfHandle(file.get()); naming && note)
    note(name.name, *naming, false);
  std::optional<FileIdentity> made;
  // The identity holds a change time, which writing moves, so it is taken after the flush.
  if (writeAll(bytes, writerOf(file.get())) && ::FlushFileBuffers(file.get()))
    made = identityOfHandle(file.get());
  if (!made) {
    // By handle, so that a file which took over the name is not the one deleted.
    deleteByHandle(file.get());
    return fileUnmade;
  }
  if (note)
    note(name.name, *made, true);
  return *made;
}

// The creation time is any program's to set: no witness of the file made.
std::optional<std::int64_t> birthTimeOf(const Exact&, const FileIdentity&) {
  return std::nullopt;
}

std::optional<FileIdentity> identityOf(const Exact& name) {
  if (!isEntryName(name.name))
    return std::nullopt;
  Handle file(regularOnly(openEntry(name.name, FILE_READ_ATTRIBUTES, OPEN_EXISTING)));
  return file.isOpen() ? identityOfHandle(file.get()) : std::nullopt;
}

// A name that is already gone is a success, so the call may be repeated. An identity that cannot
// be read is an empty optional, which equals no identity, and the file stays.
Status removeIfSame(const Exact& name, const FileIdentity& identity) {
  if (!isEntryName(name.name))
    return notTheFileMade;
  if (entryKind(name) == EntryKind::Missing)
    return success();
  // The file found is the one deleted: by its handle, once it is known to
  // be the file of that identity.
  Handle file(regularOnly(openEntry(name.name, FILE_READ_ATTRIBUTES | DELETE, OPEN_EXISTING)));
  if (!file.isOpen() || identityOfHandle(file.get()) != identity)
    return notTheFileMade;
  if (!deleteByHandle(file.get()))
    return failure("it cannot be removed");
  return success();
}

// Takes any path, without the check for a regular entry. High 1 and low 0 make 4294967296 bytes.
Result<std::uint64_t> fileSize(const std::string& name) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!::GetFileAttributesExW(toWide(name).c_str(), GetFileExInfoStandard, &data))
    return sizeUnread;
  return (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

// ---------------------------------------------------------------------------
// Time stamps

Result<CalendarTime> localTimeOf(const HostTime& time) {
  SYSTEMTIME local;
  if (!toLocal(fileTimeOf(time), local))
    return stampUnread;
  return CalendarTime{local.wYear, local.wMonth,  local.wDay,
                      local.wHour, local.wMinute, local.wSecond};
}

Result<HostTime> hostTimeOf(const CalendarTime& local) {
  // Zeroed first, so that the milliseconds are 0 and the result falls on a whole second; the day
  // of the week is ignored by the conversion.
  SYSTEMTIME fields{};
  fields.wYear = static_cast<WORD>(local.year);
  fields.wMonth = static_cast<WORD>(local.month);
  fields.wDay = static_cast<WORD>(local.day);
  fields.wHour = static_cast<WORD>(local.hours);
  fields.wMinute = static_cast<WORD>(local.minutes);
  fields.wSecond = static_cast<WORD>(local.seconds);
  FILETIME utc;
  if (!fromLocal(fields, utc))
    return stampUnset;
  return hostTimeOf(utc);
}

Result<FileStamp> getFileTime(const std::string& name) {
  FILETIME modified;
  if (!modifiedTimeOf(name, modified))
    return stampUnread;
  return stampAt(hostTimeOf(modified));
}

// Names ignore case here: every spelling is the one file.
bool ownedByRunnerOrDirectoryOwner(const Exact&) {
  return false;
}

Status canMakeFilesIn(const std::string& dir, bool makeOne) {
  // Windows tells whether a file can be made only by making one.
  if (!makeOne)
    return success();
  // With an empty name the backslash added below would lead to the root of the drive instead of
  // the current directory.
  const std::string base = dir.empty() ? std::string(".") : dir;
  for (int tries = 0; tries < 100; ++tries) {
    const std::string probe = base + "\\" + privateName(".labelist-probe-");
    // CREATE_NEW keeps the probe off a file that exists, and FILE_FLAG_DELETE_ON_CLOSE removes it
    // when the handle is closed.
    const HANDLE file =
        ::CreateFileW(toWide(probe).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                      FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      ::CloseHandle(file);
      return success();
    }
    // Read at once, before another call can overwrite it. A taken name is worth a new try; any
    // other error would come back with the next name too.
    const DWORD error = ::GetLastError();
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS)
      return makeFailure(error);
  }
  return failure("no name of the run's own is free there");
}

}  // namespace dos
