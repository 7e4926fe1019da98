// The parts of the DOS services that are the same on every host: the checks
// and the bookkeeping around the host's system calls (dos_host.h).
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <optional>
#include <random>
#include <string>
#include <utility>

#include "util/dir_walk.h"
#include "util/dos_host.h"
#include "util/files.h"
#include "util/names.h"
#include "util/private_directory.h"
#include "util/process.h"
#include "util/session.h"

namespace dos {

// One pass over the name: it is asked of every file the run takes, often
// more than once.
bool isEntryName(const std::string& name) {
  if (name.empty() || name == "." || name == "..")
    return false;
  const std::string_view splitters = nameSplitters();
  for (const char c : name) {
    if (c == '\0')
      return false;
    for (const char splitter : splitters)
      if (c == splitter)
        return false;
  }
  return true;
}

// Only ASCII letters count, so the locale has no say. "C:" and "c:x" pass, "1:" does not, and the
// size test must come first because a one-byte path has no path[1].
bool startsWithDrive(const std::string& path) {
  return path.size() >= 2 && path[1] == ':' &&
         ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
}

// One call may take only part of the bytes, so the rest is offered again: of 10 bytes, 4 and then
// 6. On false some bytes may already be written; empty input succeeds without a call.
bool writeAll(std::string_view bytes, const WriteSome& writeSome) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const std::ptrdiff_t wrote = writeSome(bytes.data() + done, bytes.size() - done);
    // Zero counts as failure too; going on after it could loop forever without progress.
    if (wrote <= 0)
      return false;
    done += static_cast<std::size_t>(wrote);
  }
  return true;
}

Result<std::string> readUpTo(std::size_t size, const ReadSome& readSome) {
  std::string bytes(size, '\0');
  std::size_t got = 0;
  while (got < bytes.size()) {
    const std::ptrdiff_t read = readSome(bytes.data() + got, bytes.size() - got);
    if (read < 0)
      return fileUnread;
    if (read == 0)
      break;
    got += static_cast<std::size_t>(read);
  }
  bytes.resize(got);
  return bytes;
}

// ---------------------------------------------------------------------------
// The command processor and programs

bool isPlainWord(const std::string& word, std::string_view punctuation) {
  // An empty word passes, since there is no byte to object to; callers that need a word must check
  // that themselves.
  return std::all_of(word.begin(), word.end(), [punctuation](char c) {
    // Where char is signed, a byte such as 0xE9 is negative and would fail the test against 0x80
    // without this cast.
    const unsigned char byte = static_cast<unsigned char>(c);
    return byte >= 0x80 || (byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') ||
           (byte >= 'a' && byte <= 'z') || punctuation.find(c) != std::string_view::npos;
  });
}

namespace {

// A child's deadline, none for no limit.
std::optional<Deadline> deadlineOf(TimeLimit limit) {
  if (limit <= TimeLimit::zero())
    return std::nullopt;
  // The steady clock keeps a change of the wall clock from shortening or stretching the limit.
  return std::chrono::steady_clock::now() + limit;
}

// How long a child stopped at its limits is still waited for.
constexpr std::chrono::seconds stoppedChildGrace{5};

// What a child did, as supervise saw it.
struct Supervised {
  enum class End { Ended, TooMuchOutput, TimedOut };
  End end = End::Ended;
  // After a stop this holds what the second wait saw, so `end` has to be looked at first.
  ChildExit exit;
  std::string output;
  std::string errors;
};

// Keeps what was read of the child's stream; false once that passes the
// limit (what is kept is cut there).
bool keep(Supervised& seen, const ChildRead& read, const char* buffer, std::size_t limit) {
  std::string& kept = read.stream == ChildStream::Output ? seen.output : seen.errors;
  kept.append(buffer, read.size);
  if (kept.size() <= limit)
    return true;
  kept.resize(limit);
  seen.end = Supervised::End::TooMuchOutput;
  return false;
}

// Gathers what the child writes, at most `limit` bytes of each stream, until
// the child ends: not until its streams close, which what it left running
// may hold open. What its streams still hold then is read without waiting,
// and what is left of its process group is stopped. A child that writes
// more, or runs past its deadline, is stopped with its process group.
Supervised supervise(HostChild& child, std::size_t limit, TimeLimit timeLimit) {
  const std::optional<Deadline> deadline = deadlineOf(timeLimit);
  Supervised seen;
  char buffer[8192];
  for (;;) {
    const ChildRead read = readChild(child, buffer, sizeof buffer, deadline);
    if (read.kind == ChildRead::Kind::TimedOut) {
      seen.end = Supervised::End::TimedOut;
      break;
    }
    if (read.kind == ChildRead::Kind::ChildEnded) {
      const Deadline now = std::chrono::steady_clock::now();
      for (ChildRead left = readChild(child, buffer, sizeof buffer, now);
           left.kind == ChildRead::Kind::Bytes && keep(seen, left, buffer, limit);
           left = readChild(child, buffer, sizeof buffer, now)) {
      }
      break;
    }
    if (read.kind != ChildRead::Kind::Bytes || !keep(seen, read, buffer, limit))
      break;
  }
  if (seen.end == Supervised::End::Ended) {
    seen.exit = waitForChild(child, deadline);
    if (seen.exit.kind != ChildExit::Kind::TimedOut)
      return seen;
    seen.end = Supervised::End::TimedOut;
  }
  stopChild(child);
  seen.exit = waitForChild(child, std::chrono::steady_clock::now() + stoppedChildGrace);
  return seen;
}

// COMSPEC, else the host's own command processor; empty for none.
std::string commandProcessorName() {
  const std::string comspec = getEnv("COMSPEC").value_or("");
  return comspec.empty() ? defaultCommandProcessor() : comspec;
}

}  // namespace

Result<std::string> findCommandProcessor() {
  const std::string comspec = commandProcessorName();
  std::optional<std::string> found = comspec.empty() ? std::nullopt : findOnPath(comspec);
  if (!found)
    return failure("the command processor (COMSPEC) cannot be found");
  return std::move(*found);
}

CommandResult runCommand(const CommandCall& call) {
  using Outcome = CommandResult::Outcome;
  CommandResult result;
  const std::string comspec = commandProcessorName();
  if (comspec.empty())
    return result;
  std::fflush(stdout);
  std::fflush(stderr);
  const StartedChild child = startCommandProcessor(comspec, call, result.outcome);
  if (!child)
    return result;
  Supervised seen = supervise(*child, call.outputLimit, call.timeLimit);
  result.output = std::move(seen.output);
  result.errors = std::move(seen.errors);
  switch (seen.end) {
    case Supervised::End::TimedOut:
      result.outcome = Outcome::TimedOut;
      return result;
    case Supervised::End::TooMuchOutput:
      result.outcome = Outcome::TooMuchOutput;
      return result;
    case Supervised::End::Ended:
      break;
  }
  switch (seen.exit.kind) {
    case ChildExit::Kind::Exited:
      result.outcome = Outcome::Exited;
      break;
    case ChildExit::Kind::Killed:
      result.outcome = Outcome::Killed;
      break;
    case ChildExit::Kind::Lost:
    case ChildExit::Kind::TimedOut:
      result.outcome = Outcome::Lost;
      break;
  }
  result.status = seen.exit.status;
  return result;
}

namespace {

// A program's name, and a file only as a name of the file area taken as
// found (never split, folded or followed through a link), at a word that
// exists.
bool isWellFormed(const ProgramCall& call) {
  if (call.words.empty() || call.words[0].empty())
    return false;
  // With no file, fileWord is not looked at. Otherwise it must index an existing word: 0 to 2 for
  // three words.
  return call.file.empty() || (call.fileWord < call.words.size() && isEntryName(call.file));
}

}  // namespace

// A malformed call returns before anything is started. The child's error text is not passed on,
// though it is gathered and counts against the output limit as well.
ProgramResult runProgram(const ProgramCall& call) {
  ProgramResult result;
  if (!isWellFormed(call))
    return result;
  const StartedChild child = startProgram(call, result);
  if (!child)
    return result;
  Supervised seen = supervise(*child, call.outputLimit, call.timeLimit);
  result.output = std::move(seen.output);
  switch (seen.end) {
    case Supervised::End::TimedOut:
      result.outcome = ProgramResult::Outcome::TimedOut;
      break;
    case Supervised::End::TooMuchOutput:
      result.outcome = ProgramResult::Outcome::Stopped;
      break;
    // A child that was killed or lost leaves the outcome as it stood after startProgram; only a
    // normal exit sets the status.
    case Supervised::End::Ended:
      if (seen.exit.kind == ChildExit::Kind::Exited) {
        result.outcome = ProgramResult::Outcome::Exited;
        result.exitStatus = seen.exit.status;
      }
      break;
  }
  return result;
}

// ---------------------------------------------------------------------------
// The run's private directory

Result<PrivateDirectory> PrivateDirectory::make(const Note& note) {
  const Result<std::string> base = temporaryFolder();
  if (!base)
    return failure(base.reason());
  // A taken name (a false value in `made`) leads to another random name, while a real error ends
  // the search at once.
  for (int attempt = 0; attempt < 100; ++attempt) {
    // The name is joined on without a separator, so the base has to end in one already.
    const std::string path = *base + privateName("labelist-");
    // Noted before the folder exists, so that a run cut short in between still leaves word of the
    // path. The second note, with true, carries the real identity.
    if (note)
      note(path, FileIdentity{0, 0, changeTimeNow()}, false);
    const Result<bool> made = makeOwnFolder(path);
    if (!made)
      return failure("cannot make a private directory: " + made.reason());
    if (*made) {
      // From here the object owns the folder, so its destructor calls remove() even if the note
      // throws.
      PrivateDirectory directory(path);
      if (note)
        note(path, directory.identity(), true);
      return directory;
    }
  }
  return failure("cannot make a private directory: every name tried was taken");
}

// When the identity cannot be had, a default one is returned instead of an error.
FileIdentity PrivateDirectory::identity() const {
  return folderIdentityOf(path_).value_or(FileIdentity{});
}

// The source must end up with an empty path, which a plain move does not promise; otherwise its
// destructor would still name the folder that now belongs to this object.
PrivateDirectory::PrivateDirectory(PrivateDirectory&& other) noexcept
    : path_(std::exchange(other.path_, std::string())) {}

PrivateDirectory& PrivateDirectory::operator=(PrivateDirectory&& other) noexcept {
  // Without this test a self-assignment would remove the folder the object still stands for.
  if (this != &other) {
    remove();
    path_ = std::exchange(other.path_, std::string());
  }
  return *this;
}

PrivateDirectory::~PrivateDirectory() {
  remove();
}

// ---------------------------------------------------------------------------
// The directory lock

DirectoryLock::DirectoryLock() : handle_(noLock), state_(lockCurrentDirectory(handle_)) {}

DirectoryLock::~DirectoryLock() {
  release();
}

// The handle changes owner but the state is copied, so the source still shows its old state while
// holding no lock.
DirectoryLock::DirectoryLock(DirectoryLock&& other) noexcept
    : handle_(std::exchange(other.handle_, noLock)), state_(other.state_) {}

DirectoryLock& DirectoryLock::operator=(DirectoryLock&& other) noexcept {
  if (this != &other) {
    release();
    handle_ = std::exchange(other.handle_, noLock);
    state_ = other.state_;
  }
  return *this;
}

void DirectoryLock::release() {
  // The member is reset before the unlock call runs, so a second release does nothing.
  if (handle_ != noLock)
    unlockDirectory(std::exchange(handle_, noLock));
}

// ---------------------------------------------------------------------------
// A place of a directory walk

DirectoryPlace::DirectoryPlace(std::intptr_t handle, std::uint64_t device, std::string path)
    : handle_(handle), device_(device), path_(std::move(path)) {}

DirectoryPlace::DirectoryPlace(DirectoryPlace&& other) noexcept
    : handle_(std::exchange(other.handle_, noHandle)),
      device_(other.device_),
      path_(std::move(other.path_)) {}

DirectoryPlace& DirectoryPlace::operator=(DirectoryPlace&& other) noexcept {
  if (this != &other) {
    // The old handle is closed before it is overwritten, or nothing would be left to close it by.
    release();
    handle_ = std::exchange(other.handle_, noHandle);
    device_ = other.device_;
    path_ = std::move(other.path_);
  }
  return *this;
}

DirectoryPlace::~DirectoryPlace() {
  release();
}

void DirectoryPlace::release() {
  if (handle_ != noHandle)
    closeHandle(std::exchange(handle_, noHandle));
}

// ---------------------------------------------------------------------------
// Stop signals and the console

namespace {

// The note of the stop signal: the one state a signal handler can leave.
constinit std::atomic<int> stopSignalNote{0};

}  // namespace

// The first signal wins, because the exchange succeeds only from 0: after 2 and then 15 the note
// still says 2.
void noteStopSignal(int signal) {
  int none = 0;
  stopSignalNote.compare_exchange_strong(none, signal);
}

StopSignals::StopSignals() : caught_(0) {
  // Cleared before the catching begins; the other way round, a signal arriving in between would be
  // wiped out.
  stopSignalNote = 0;
  caught_ = catchStopSignals();
}

StopSignals::~StopSignals() {
  // Catching ends first, so that no late signal can set the note again after it is cleared.
  releaseStopSignals(caught_);
  stopSignalNote = 0;
}

// 0 means that none has come. Asking does not clear the note.
int pendingStopSignal() {
  return stopSignalNote;
}

// Asked once for each stream: what a standard stream is does not change
// during a run, and the answer is wanted for every line.
bool isTerminal(ConsoleStream stream) {
  // Both answers are taken at the first call, whichever stream it asks about.
  static const bool output = isTerminalNow(ConsoleStream::Output);
  static const bool error = isTerminalNow(ConsoleStream::Error);
  return stream == ConsoleStream::Output ? output : error;
}

// ---------------------------------------------------------------------------
// The run's own names

FileInAnyCase fileInAnyCase(const std::string& name) {
  return fileInAnyCase(name, namesInOtherCase(name));
}

FileInAnyCase fileInAnyCase(const std::string& name, std::vector<std::string> inOtherCase) {
  FileInAnyCase chosen;
  chosen.name = name;
  chosen.leftAlone = std::move(inOtherCase);
  chosen.exists = entryKind(Exact(name)) != EntryKind::Missing;
  if (chosen.exists || chosen.leftAlone.size() != 1)
    return chosen;
  const Exact only(chosen.leftAlone.front());
  if (entryKind(only) != EntryKind::Regular)
    return chosen;
  if (!ownedByRunnerOrDirectoryOwner(only)) {
    chosen.leftAloneAsAnothersFile = true;
    return chosen;
  }
  chosen.name = only.name;
  chosen.exists = true;
  chosen.leftAlone.clear();
  return chosen;
}

bool liesWithin(const std::string& directory, const std::string& top) {
  // Up through each ".." as the file system goes (a link on the way leads
  // elsewhere), never by the letters of the path.
  std::string at = directory.empty() ? "." : directory;
  // A directory lies within itself, as the first round shows. From "sub/deeper" the second round
  // compares "sub/deeper/.." with the top. The bound ends the climb in any case, and a top further
  // up than that gives false.
  for (int level = 0; level < 256; ++level) {
    if (sameFile(at, top))
      return true;
    std::string up = at + pathSeparator() + "..";
    if (sameFile(up, at))
      return false;  // the root
    at = std::move(up);
  }
  return false;
}

// Names are random but not certain to be free, so a caller has to cope with one that is taken, as
// PrivateDirectory::make does.
std::string privateName(const std::string& prefix) {
  static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  constexpr std::size_t kRandomLetters = 6;
  std::random_device source;
  // Both ends are inclusive: the array has 53 elements with its closing NUL, so the last index is
  // 51, the letter 'z'.
  std::uniform_int_distribution<std::size_t> pick(0, sizeof kLetters - 2);
  std::string name = prefix;
  for (std::size_t i = 0; i < kRandomLetters; ++i)
    name += kLetters[pick(source)];
  return name;
}

}  // namespace dos
