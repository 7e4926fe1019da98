// The DOS services the program relies on, provided for the host it runs on.
//
// Everything above this layer keeps DOS semantics: text files in text mode
// (CR dropped and Ctrl-Z ending the input on reading, LF written as CR LF),
// file names that ignore letter case, DOS wildcards, DOS date and time words,
// DOS attributes, a current directory, and a command processor named by
// COMSPEC. Strings are 8-bit bytes in the DOS code page and are never
// transcoded.
//
// dos_stream.cpp and dos_wildcard.cpp hold what is the same on every host;
// dos_posix.cpp (and dos_win32.cpp) what is not.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace dos {

// ---------------------------------------------------------------------------
// Names and paths

// True for a character that separates directory names on this host.
bool isPathSeparator(char c);
// The separator used when the program joins a directory and a name.
char pathSeparator();

// The host's name for a DOS path: separators converted, and an existing file
// found under other letter case (the exact name wins). A name that does not
// exist in any case comes back converted but otherwise unchanged.
std::string hostPath(const std::string& path);

// The path as an absolute one, from the current drive and directory, so
// that it names the same file after the current directory has changed.
// Unchanged when it already is absolute (or cannot be made so).
std::string absolutePath(const std::string& path);

// True where the host's file names ignore letter case (Windows), so that a
// name written in any case names the same file for every reader; false where
// readers compare names byte for byte (POSIX).
bool namesIgnoreCase();

bool fileExists(const std::string& name);

// True when both names lead to one and the same existing file.
bool sameFile(const std::string& a, const std::string& b);

// The size of a file in bytes; no value when it cannot be read.
std::optional<std::uint64_t> fileSize(const std::string& name);

// Deletes a file; a missing file is no error. Returns true when the file is
// gone afterwards.
bool removeFile(const std::string& name);

// Moves a completely written file over another one, as one step where the
// host allows it, so that readers see either the old or the new file.
bool replaceFile(const std::string& from, const std::string& to);

// ---------------------------------------------------------------------------
// Text streams in DOS text mode

class TextStream;

enum class OpenMode {
  Read,    // the file must exist
  Write,   // created, or an existing one (hidden or not) emptied
  Append,  // created when missing
};

using StreamPos = std::int64_t;

// A stream owns its file: dropping it closes the file (a failure then goes
// unreported). Callers that wrote through it close it with closeText, which
// says whether everything reached the file.
struct TextStreamCloser {
  void operator()(TextStream* stream) const;
};
using TextFile = std::unique_ptr<TextStream, TextStreamCloser>;

// Empty when the file cannot be opened. Reading takes regular files only,
// up to the size they had when opened.
TextFile openText(const std::string& name, OpenMode mode);
// The same for an exact name (see Exact below), never through a symlink:
// Write creates the run's own new file and fails where the name is taken;
// Append takes a regular file only, created when missing.
struct Exact;
TextFile openText(const Exact& name, OpenMode mode);
// Closes the stream and empties the handle. False when anything written
// through it could not be written completely.
bool closeText(TextFile& stream);

// Streams in memory, for the tests of the routines that read and write
// streams: one to read that holds `rawBytes` as a file would (CR dropped,
// cut at Ctrl-Z), and one to write whose raw bytes memoryContents gives.
TextFile memoryTextToRead(const std::string& rawBytes);
TextFile memoryTextToWrite();
std::string memoryContents(const TextStream& stream);

// Reads like fgets with limit n: at most n-1 bytes, up to and including the
// LF; NUL bytes come through as bytes. Returns false, with `line` empty, at
// the end of the input (and for a limit below 2).
bool readLine(TextStream& stream, std::string& line, int limit);
// The next byte (0..255), or -1 at the end of the input.
int readChar(TextStream& stream);
// Gives back the byte just read (ungetc).
void unreadChar(TextStream& stream, int c);
// A position is an offset into the bytes as read (CRs dropped). On a stream
// being written getPos gives the bytes written so far and setPos does nothing.
StreamPos getPos(TextStream& stream);
void setPos(TextStream& stream, StreamPos pos);

// Writes bytes, every LF as CR LF. False when the write failed.
bool writeText(TextStream& stream, const std::string& text);
// Writes the line and a line end ("%s\n").
bool writeLine(TextStream& stream, const std::string& line);

// ---------------------------------------------------------------------------
// Directory search

// DOS findfirst matching: name and extension (split at the last dot) are
// compared separately, letter case ignored; '?' matches one character, or
// none at the end of its half; '*' matches the rest of its half.
bool matchWildcard(const std::string& pattern, const std::string& name);

// findfirst/findnext with search attribute 0 in the current directory: the
// ordinary files (no directories, links, hidden or system files) whose names
// match the wildcard, in byte-wise sorted order. A wildcard with a directory
// part finds nothing, since the names found are opened bare.
std::vector<std::string> findFiles(const std::string& wildcard);

// ---------------------------------------------------------------------------
// Time stamps

// A file's stamp as DOS gives it (time word, then date word; the bit layout
// is hours 11-15, minutes 5-10, two-second field 0-4 / years since 1980
// 9-15, month 5-8, day 0-4), together with what the host reported, so that
// writing back unchanged words restores the exact original time.
struct FileStamp {
  std::uint16_t time = 0;
  std::uint16_t date = 0;

  std::uint16_t readTime = 0;
  std::uint16_t readDate = 0;
  std::int64_t hostSeconds = 0;
  std::int64_t hostNanos = 0;
};

// MM-DD-YY of a DOS date word, as a list's records give a date.
std::string dosDateText(std::uint16_t date);

// getftime: false when the file cannot be opened or its time read.
bool getFileTime(const std::string& name, FileStamp& stamp);
// setftime: false when the time cannot be set, or when the words hold no
// time the host can represent (then the file is left as it was).
bool setFileTime(const std::string& name, const FileStamp& stamp);

// ---------------------------------------------------------------------------
// Attributes

constexpr unsigned attrReadOnly = 0x01;
constexpr unsigned attrHidden = 0x02;
constexpr unsigned attrSystem = 0x04;
constexpr unsigned attrArchive = 0x20;

// The DOS attribute word of a file; 0 where the file system keeps none.
unsigned getAttributes(const std::string& name);
// Sets the attribute word. Where the file system keeps no DOS attributes
// this silently does nothing and succeeds.
bool setAttributes(const std::string& name, unsigned attributes);

// ---------------------------------------------------------------------------
// Drives and the current directory

// The current drive and directory in the host's form; empty when it cannot
// be read.
std::string getCwd();
// setdisk: 0 is drive A. False where the host has no such drive.
bool setDrive(int drive);
// chdir, with or without a drive in the path.
bool changeDir(const std::string& path);

// ---------------------------------------------------------------------------
// Environment and the command processor

// The program's arguments, argv[0] first, as bytes in the DOS code page
// (main's argv may come in another one).
std::vector<std::string> commandLineWords(int argc, char** argv);

std::optional<std::string> getEnv(const std::string& name);

// How a command line run by the command processor ended.
struct CommandResult {
  enum class Outcome {
    NotStarted,  // COMSPEC not set, or the processor could not be started
    Exited,      // the processor ended with `status`, its exit status
    Killed,      // a signal, `status`, ended the processor
    Lost,        // it started, but how it ended could not be learnt
  };
  Outcome outcome = Outcome::NotStarted;
  int status = 0;

  bool started() const { return outcome != Outcome::NotStarted; }
  // Ran to its end with exit status 0.
  bool succeeded() const { return outcome == Outcome::Exited && status == 0; }
};

// system(): starts the command processor named by COMSPEC with the line and
// waits for it to end. Unlike system() on DOS, it tells how the processor
// ended, and so how the command it ran ended.
CommandResult runCommand(const std::string& line);

// A word as it must stand in a command line so that the command processor
// passes it on as one argument, unchanged and uninterpreted: the word itself
// when it is plain, else quoted in the processor's own form. No value when it
// cannot be passed safely: for example a leading '-', which the archiver
// would take for a switch, or a '*', '?' or '[', which the archiver would
// expand to other files however the word is quoted.
std::optional<std::string> quoteForCommandLine(const std::string& word);

// ---------------------------------------------------------------------------
// Programs started directly
//
// A program run without the command processor: it is looked up on PATH, its
// arguments reach it as they are given, none of them interpreted, its
// standard input is the null device, its standard error is dropped and its
// standard output is gathered in memory.

struct ProgramCall {
  // The program's name, then its arguments.
  std::vector<std::string> words;
  // A file the program is to read, or empty: a regular file of the current
  // directory by its exact name, as the directory search found it (never
  // split at a separator, never through a link). It is opened here and the word
  // at `fileWord` is replaced by the name under which the program opens it:
  // where the host can, an open descriptor is handed on, so that the file's
  // own name (chosen by whoever put the file there) never reaches the
  // program.
  std::string file;
  std::size_t fileWord = 0;
  // The most bytes of standard output kept.
  std::size_t outputLimit = 0;
};

struct ProgramResult {
  enum class Outcome {
    Exited,    // the program ended by itself; exitStatus holds its status
    Stopped,   // it wrote more than the limit, and was stopped there
    NotFound,  // no such program on PATH
    Failed,    // it could not be started (or the file not opened), or it was
               // killed by the host
  };
  Outcome outcome = Outcome::Failed;
  int exitStatus = 0;
  // Its standard output, at most outputLimit bytes.
  std::string output;
};

ProgramResult runProgram(const ProgramCall& call);

// ===========================================================================
// A hostile file area
//
// The names of a file area are chosen by strangers. The services below never
// let such a name become a path or follow a link planted in the area, keep a
// second run out of a directory in use, and let the run stop cleanly at a
// signal.

// ---------------------------------------------------------------------------
// Exact names

// A name of the current directory taken exactly as it is: a name as the
// directory search found it, or one of the run's own files. It is never
// split at a separator, never looked up under other letter case, and never
// followed through a symlink.
struct Exact {
  explicit Exact(std::string entry) : name(std::move(entry)) {}
  std::string name;
};

enum class EntryKind {
  Missing,
  Regular,
  Directory,
  Other,  // a symlink (for an exact name), FIFO, device or socket
};

// What the exact name is in the current directory, symlinks not followed.
EntryKind entryKind(const Exact& name);
// What a path as typed (through hostPath) leads to, symlinks followed.
EntryKind entryKind(const std::string& path);

// The stamp and attribute services for an exact name; a name that is no
// regular file has no stamp.
bool getFileTime(const Exact& name, FileStamp& stamp);
bool setFileTime(const Exact& name, const FileStamp& stamp);
std::optional<std::uint64_t> fileSize(const Exact& name);
unsigned getAttributes(const Exact& name);
bool setAttributes(const Exact& name, unsigned attributes);

// ---------------------------------------------------------------------------
// The run's own files

// Creates an empty file of exactly that name, for the run: false when the
// name is taken by anything at all (file, link, FIFO, directory), or the file
// cannot be made.
bool createNewFile(const Exact& name);
// Creates the file as createNewFile does and writes the bytes into it, as
// they are and completely on the disk; false (and no file left behind) when
// that fails.
bool writeNewFile(const Exact& name, const std::string& bytes);
// The bytes of a regular file; no value for a missing file, a link or
// anything else, or when it cannot be read. Reads at most the size the file
// had when opened.
std::optional<std::string> readRegularFile(const Exact& name);
// Deletes the entry (never a directory); a missing one is no error.
bool removeFile(const Exact& name);
// Moves a completely written file over another one in one step.
bool replaceFile(const Exact& from, const Exact& to);
// Gives the run's new `copy` of a file the mode, owner, group and extended
// attributes of the `original`, as far as the host lets the run give them.
// False when the copy cannot stand in for the original: the original is no
// regular file, its owner, group or mode cannot be given, or it has other
// names (hard links) that a replacement would cut off.
bool takeOverOwnership(const Exact& original, const Exact& copy);
// Writes the bytes over an existing regular file in place, so that it keeps
// its owner, mode, attributes and every name it has; false when that fails
// (the file may then hold part of the new bytes).
bool rewriteFile(const Exact& name, const std::string& bytes);

// ---------------------------------------------------------------------------
// One run at a time

// Holds the current directory for the run while it lives: a second run that
// asks for the same directory finds it busy. Advisory: only runs that ask
// are kept out.
class DirectoryLock {
 public:
  enum class State {
    Held,         // this run has the directory
    Busy,         // another run is working there
    Unavailable,  // the host cannot lock this directory
  };

  DirectoryLock();  // locks the current directory
  ~DirectoryLock();
  DirectoryLock(DirectoryLock&& other) noexcept;
  DirectoryLock& operator=(DirectoryLock&& other) noexcept;
  DirectoryLock(const DirectoryLock&) = delete;
  DirectoryLock& operator=(const DirectoryLock&) = delete;

  State state() const { return state_; }

 private:
  void release();

  std::intptr_t handle_;
  State state_;
};

// ---------------------------------------------------------------------------
// Stop signals

// While it lives, SIGINT, SIGTERM and SIGHUP (Ctrl-C and Ctrl-Break on
// Windows) no longer end the process: the first one is noted, for the run to
// look at between its steps, and a command that runCommand started is still
// waited for (with whatever it started itself). A signal the process was
// started with ignored stays ignored.
class StopSignals {
 public:
  StopSignals();
  ~StopSignals();  // the former handling back, the note cleared
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

 private:
  unsigned caught_;  // which of the signals this object caught
};

// The first stop signal noted, or 0.
int pendingStopSignal();
// The exit status of a run stopped by that signal: 128 plus its number (1
// on Windows).
int stoppedExitStatus(int signal);

// ---------------------------------------------------------------------------
// The console

enum class ConsoleStream { Output, Error };

// True when the stream is a terminal (where control bytes would act).
bool isTerminal(ConsoleStream stream);

}  // namespace dos
