// The seam inside the host layer. What is the same on every host lives in
// the shared files of each concern (names.cpp, process.cpp, session.cpp,
// dos_time.cpp, text_stream.cpp, journal.cpp and the others without a host's
// suffix); each host's files (names_posix.cpp, process_win32.cpp and the
// others of their concern) give them the system calls declared first below,
// and use the shared routines declared after them.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/files.h"
#include "util/process.h"
#include "util/session.h"
#include "util/text_stream.h"

namespace dos {

struct FileInFolder;

// ===========================================================================
// What each host gives

// The host's name for a DOS path: separators converted, and an existing file
// found under other letter case (the exact name wins). A name that does not
// exist in any case comes back converted but otherwise unchanged.
std::string hostPath(const std::string& path);

// A C stream in binary mode over a host path, its name taken in the DOS code
// page; Write empties an existing file. Only regular files are taken, in
// every mode (a FIFO or a device is refused without waiting on it), and the
// file is not passed on to the processes the run starts.
std::FILE* openHostFile(const std::string& path, OpenMode mode);
// The same for an exact name of the current directory, never through a
// symlink: Read opens a regular file, Write creates a new one exclusively,
// Append appends to a regular file, created when missing.
std::FILE* openExactFile(const std::string& name, OpenMode mode);
// Read or Append as openExactFile, for a path: its last name is never taken
// through a symlink.
std::FILE* openPathWithoutLink(const std::string& path, OpenMode mode);

// Read or Append as openPathWithoutLink, for a name in a folder the run
// holds (held_folder.h); a symlink followed unless `withoutLinks`.
std::FILE* openInFolder(const FileInFolder& file, OpenMode mode, bool withoutLinks);

// The size of the file under a C stream (sizeUnread when the host cannot
// tell), and the file cut back to a size.
Result<std::uint64_t> hostFileSize(std::FILE* file);
Status cutHostFile(std::FILE* file, std::uint64_t size);

// The characters that split a name on this host; an exact name holds none.
std::string_view nameSplitters();

// A local date and time of day, field by field.
struct CalendarTime {
  int year = 0;   // e.g. 1991
  int month = 0;  // 1-12
  int day = 0;    // 1-31
  int hours = 0;
  int minutes = 0;
  int seconds = 0;
};

// A file's time as the host keeps it, counted from 1970 on every host.
struct HostTime {
  std::int64_t seconds = 0;
  std::int64_t nanos = 0;
};

// The local time of a host time, and the host time of a local one, with
// the daylight saving rule of that date; they fail (stampUnread, stampUnset)
// where the host cannot convert it.
Result<CalendarTime> localTimeOf(const HostTime& time);
Result<HostTime> hostTimeOf(const CalendarTime& local);

// The command processor where COMSPEC is not set: /bin/sh on POSIX; none
// (empty) on Windows, where COMSPEC must name it.
std::string defaultCommandProcessor();

// PATH's parts (program_path_HOST.cpp): the character between its entries;
// the folder an entry names where it leads from the root ('/' on POSIX; a
// drive's root or a share on Windows, its quotes dropped), none for an empty
// or relative one; the endings tried after a program's name (PATHEXT's for
// the command processor on Windows); and whether a file of that host path
// can be started as a program.
char pathListSeparator();
std::optional<std::string> absolutePathFolder(std::string_view entry);
std::vector<std::string> programEndings(StartedBy by);
bool isProgramFile(const std::string& path);

// A point in time by the steady clock, by which something must be done.
using Deadline = std::chrono::steady_clock::time_point;

// A child that the run started, the command processor or a program started
// directly: in a process group of its own (a job on Windows), its standard
// output (and its standard error, where it is gathered apart) on pipes.
struct HostChild;
struct HostChildEnd {
  void operator()(HostChild* child) const;  // stops and reaps it, if need be
};
using StartedChild = std::unique_ptr<HostChild, HostChildEnd>;

// Starts the command processor with the call's line and streams: nothing,
// with the reason in `failure` (NotStarted, or NotFound on Windows for a
// program not on PATH), when it cannot be started.
StartedChild startCommandProcessor(const std::string& comspec, const CommandCall& call,
                                   CommandResult::Outcome& failure);
// Starts a well-formed call (a program name; a file, if any, an entry name
// at a word that exists): nothing, with result.outcome NotFound or Failed,
// when it cannot be started.
StartedChild startProgram(const ProgramCall& call, ProgramResult& result);

enum class ChildStream { Output, Errors };
struct ChildRead {
  enum class Kind {
    Bytes,       // `size` bytes of `stream` were read
    Ended,       // every stream of the child is at its end
    ChildEnded,  // the child itself ended, and its streams hold nothing now
                 // (what it left running may hold them open)
    TimedOut,    // the deadline passed first
    Failed,      // the streams cannot be read
  };
  Kind kind = Kind::Failed;
  ChildStream stream = ChildStream::Output;
  std::size_t size = 0;
};
// Reads some of what the child writes, waiting at most until the deadline
// (none: as long as it takes; one that has passed: not at all).
ChildRead readChild(HostChild& child, char* buffer, std::size_t size,
                    const std::optional<Deadline>& deadline);
// Kills the child with everything in its process group (its job).
void stopChild(HostChild& child);

struct ChildExit {
  enum class Kind {
    Exited,    // with `status`
    Killed,    // by the signal `status` (POSIX)
    Lost,      // how it ended cannot be learnt
    TimedOut,  // it still runs at the deadline
  };
  Kind kind = Kind::Lost;
  int status = 0;
};
// Closes its streams and waits, at most until the deadline, for it to end;
// then stops what is left of its process group (its job) and reaps it. What
// left the group (setsid) is not waited for.
ChildExit waitForChild(HostChild& child, const std::optional<Deadline>& deadline);

// ---------------------------------------------------------------------------
// The journal's part of the host (journal.h)

// The user's state directory for the program ($XDG_STATE_HOME/labelist, else
// $HOME/.local/state/labelist; %LOCALAPPDATA%\labelist), made where missing,
// for the user alone; the reason when it cannot be.
Result<std::string> stateDirectory();
// Removes the file at a host path of the program's own (no file of the
// area); true when it is gone.
bool removeHostFile(const std::string& path);
// The current directory's device and inode (volume and file index), as a
// word for a file name; fails when they cannot be read.
Result<std::string> currentDirectoryKey();
// What the folder is (its device, inode and change time), when it is a
// folder of the user's own.
std::optional<FileIdentity> folderIdentityOf(const std::string& path);
// The folder private directories are made in, its separator at the end.
Result<std::string> temporaryFolder();
// Makes a folder that only the user may enter: true once made, false when
// the name is taken; the reason when it cannot be made.
Result<bool> makeOwnFolder(const std::string& path);
// The moment now, by the clock that file times are taken from, as a change
// time (see FileIdentity::changed).
std::int64_t changeTimeNow();
// Removes the folder and the files in it while it is the folder of that
// device and inode, never following a link; true when it is gone.
bool removeFolderIfSame(const std::string& path, const FileIdentity& identity);

// Locks the current directory for DirectoryLock, putting the host's handle
// of the lock in `handle` when it is Held; unlockDirectory lets it go.
DirectoryLock::State lockCurrentDirectory(std::intptr_t& handle);
void unlockDirectory(std::intptr_t handle);
constexpr std::intptr_t noLock = -1;

// Hands the stop signals to noteStopSignal while StopSignals lives: which
// of them were caught, for releaseStopSignals to give back.
unsigned catchStopSignals();
void releaseStopSignals(unsigned caught);

// Whether the standard stream is a terminal now.
bool isTerminalNow(ConsoleStream stream);

// ===========================================================================
// What the hosts share

// The exact-name guard: a name of an entry of the current directory, never
// a path (no splitter, no NUL, not "." or "..").
bool isEntryName(const std::string& name);

// True when the word is all letters, digits, bytes of the code page's upper
// half and the host's plain `punctuation`: nothing a command processor would
// interpret.
bool isPlainWord(const std::string& word, std::string_view punctuation);

// True for a drive letter and a colon at the start.
bool startsWithDrive(const std::string& path);

// Notes the first stop signal; called by the host's handler.
void noteStopSignal(int signal);

// Moves bytes through a host's open file: how many moved, 0 at the end of the
// input, less than 0 on failure. A host retries what was only interrupted.
using ReadSome = std::function<std::ptrdiff_t(char* buffer, std::size_t size)>;
using WriteSome = std::function<std::ptrdiff_t(const char* bytes, std::size_t size)>;

// Writes all the bytes; fails when a write fails.
Status writeAll(std::string_view bytes, const WriteSome& writeSome);
// The whole file of `size` bytes (its size when opened): fewer bytes where
// it ends sooner; fails when a read fails.
Result<std::string> readUpTo(std::size_t size, const ReadSome& readSome);

// The DOS words of a local time (years outside 1980-2107 taken as the ends of
// that range), and the local time they name (stampUnset for none: the words
// are not a time to give a file).
struct DosWords {
  std::uint16_t time = 0;
  std::uint16_t date = 0;
};
DosWords packDosWords(const CalendarTime& local);
Result<CalendarTime> unpackDosWords(std::uint16_t time, std::uint16_t date);

// The stamp of a file last changed at `modified`; fails when the host cannot
// give its local time.
Result<FileStamp> stampAt(const HostTime& modified);
// The stamp of a file last changed at `modified`, its words pending.
FileStamp hostStampAt(const HostTime& modified);
// Why a step on a file did not happen, alike on every host: its stamp,
// size, bytes or attributes not read or set; a file of the run's own not
// made, or no longer the one made.
inline const Failure stampUnread{"its time stamp cannot be read"};
inline const Failure stampUnset{"its time stamp cannot be set"};
inline const Failure sizeUnread{"its size cannot be read"};
inline const Failure fileUnread{"it cannot be read"};
inline const Failure attributesUnset{"its attributes cannot be set"};
inline const Failure fileUnmade{"the name is taken, or the file cannot be made"};
inline const Failure notTheFileMade{"it is no longer the file the run made"};
// The time to give a file for its stamp: the exact host time read when the
// words are unchanged, else the local time the words name; stampUnset when
// they name none.
Result<HostTime> timeToSet(const FileStamp& stamp);

}  // namespace dos
