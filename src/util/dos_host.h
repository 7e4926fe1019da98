// The seam inside the host layer. What is the same on every host lives in
// dos_shared.cpp, dos_time.cpp, dos_wildcard.cpp and text_stream.cpp; each
// host's file (dos_posix.cpp, dos_win32.cpp) gives them the system calls
// declared first below, and uses the shared routines declared after them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "util/files.h"
#include "util/process.h"
#include "util/session.h"
#include "util/text_stream.h"

namespace dos {

// ===========================================================================
// What each host gives

// The host's name for a DOS path: separators converted, and an existing file
// found under other letter case (the exact name wins). A name that does not
// exist in any case comes back converted but otherwise unchanged.
std::string hostPath(const std::string& path);

// A C stream in binary mode over a host path, its name taken in the DOS code
// page; Write empties an existing file. Reading takes regular files only (a
// FIFO or a device is refused without waiting on it).
std::FILE* openHostFile(const std::string& path, OpenMode mode);
// The same for an exact name of the current directory, never through a
// symlink: Read opens a regular file, Write creates a new one exclusively,
// Append appends to a regular file, created when missing.
std::FILE* openExactFile(const std::string& name, OpenMode mode);

// The size of the file under a C stream, and the file cut back to a size.
std::optional<std::uint64_t> hostFileSize(std::FILE* file);
bool cutHostFile(std::FILE* file, std::uint64_t size);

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
// the daylight saving rule of that date.
std::optional<CalendarTime> localTimeOf(const HostTime& time);
std::optional<HostTime> hostTimeOf(const CalendarTime& local);

// The command processor where COMSPEC is not set: /bin/sh on POSIX; none
// (empty) on Windows, where COMSPEC must name it.
std::string defaultCommandProcessor();

// Starts the command processor with "/c LINE" ("-c LINE") and waits for it.
CommandResult runCommandProcessor(const std::string& comspec, const std::string& line);

// A program that runProgram started, its standard output on a pipe.
struct HostProgram;
struct HostProgramEnd {
  void operator()(HostProgram* program) const;
};
using StartedProgram = std::unique_ptr<HostProgram, HostProgramEnd>;

// Starts a well-formed call (a program name; a file, if any, an entry name
// at a word that exists): nothing, with result.outcome NotFound or Failed,
// when it cannot be started.
StartedProgram startProgram(const ProgramCall& call, ProgramResult& result);
// Reads some of its output: how many bytes, 0 or less at its end.
std::ptrdiff_t readProgramOutput(HostProgram& program, char* buffer, std::size_t size);
// Kills it.
void stopProgram(HostProgram& program);
// Closes its output and waits for it to end: its exit status, or none when
// the host killed it or it cannot be waited for.
std::optional<int> waitForProgram(HostProgram& program);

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

// Writes all the bytes; false when a write fails.
bool writeAll(std::string_view bytes, const WriteSome& writeSome);
// The whole file of `size` bytes (its size when opened): fewer bytes where
// it ends sooner, none when a read fails.
std::optional<std::string> readUpTo(std::size_t size, const ReadSome& readSome);

// The DOS words of a local time (years outside 1980-2107 taken as the ends of
// that range), and the local time they name (false for no valid one).
void packDosWords(const CalendarTime& local, std::uint16_t& time, std::uint16_t& date);
bool unpackDosWords(std::uint16_t time, std::uint16_t date, CalendarTime& local);

// The stamp of a file last changed at `modified`; false when the host cannot
// give its local time.
bool stampAt(const HostTime& modified, FileStamp& stamp);
// The time to give a file for its stamp: the exact host time read when the
// words are unchanged, else the local time the words name; none when they
// name none.
std::optional<HostTime> timeToSet(const FileStamp& stamp);

}  // namespace dos
