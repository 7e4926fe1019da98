// Processes on a POSIX host: the environment, the command processor
// (/bin/sh) and the children the run starts, each in a process group of its
// own (process.h).
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "util/descriptor_posix.h"
#include "util/dos_host.h"
#include "util/host_posix.h"
#include "util/process.h"
#include "util/session.h"

namespace dos {

namespace {

// Besides letters, digits and the upper half of the code page.
constexpr std::string_view plainPunctuation = "._+,=@%/:";

}  // namespace

// The arguments are bytes already, in whatever the names are spelt in.
std::vector<std::string> commandLineWords(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

std::optional<std::string> getEnv(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  if (value == nullptr)
    return std::nullopt;
  return std::string(value);
}

std::string defaultCommandProcessor() {
  return "/bin/sh";
}

Result<std::string> quoteForCommandLine(const std::string& word) {
  if (word.find('\0') != std::string::npos)
    return unquotable;
  if (!word.empty() && isPlainWord(word, plainPunctuation))
    return word;
  std::string quoted = "'";
  for (const char c : word) {
    if (c == '\'')
      quoted += "'\\''";
    else
      quoted += c;
  }
  quoted += '\'';
  return quoted;
}

// ---------------------------------------------------------------------------
// Children: the command processor, and programs started directly

namespace {

// Descriptors of this process are moved above the three standard ones and
// the one handed to the program, so that setting those up in the child can
// never overwrite one of them.
constexpr int firstPrivateDescriptor = 10;
constexpr int programFileDescriptor = 3;

int movedHigh(int fd) {
  if (fd < 0)
    return -1;
  const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, firstPrivateDescriptor);
  ::close(fd);
  return moved;
}

class SpawnActions {
 public:
  SpawnActions() { ::posix_spawn_file_actions_init(&actions_); }
  ~SpawnActions() { ::posix_spawn_file_actions_destroy(&actions_); }
  SpawnActions(const SpawnActions&) = delete;
  SpawnActions& operator=(const SpawnActions&) = delete;
  posix_spawn_file_actions_t* get() { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_;
};

// A process group of its own for the child: the time limit stops it whole,
// and the stop signals are passed on to it.
class SpawnAttributes {
 public:
  SpawnAttributes() {
    ::posix_spawnattr_init(&attributes_);
    ::posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETPGROUP);
    ::posix_spawnattr_setpgroup(&attributes_, 0);
  }
  ~SpawnAttributes() { ::posix_spawnattr_destroy(&attributes_); }
  SpawnAttributes(const SpawnAttributes&) = delete;
  SpawnAttributes& operator=(const SpawnAttributes&) = delete;
  const posix_spawnattr_t* get() const { return &attributes_; }

 private:
  posix_spawnattr_t attributes_;
};

struct Pipe {
  FileDescriptor readEnd;
  FileDescriptor writeEnd;
};

bool makePipe(Pipe& pipe) {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0)
    return false;
  pipe.readEnd.reset(movedHigh(ends[0]));
  pipe.writeEnd.reset(movedHigh(ends[1]));
  return pipe.readEnd.isOpen() && pipe.writeEnd.isOpen();
}

// A file without a name that holds the bytes, read from its start: the
// child's standard input. In memory where the host allows, else an unnamed
// file of the temporary directory.
int unnamedFileHolding(const std::string& bytes) {
  FileDescriptor file(::memfd_create("labelist-input", MFD_CLOEXEC));
  if (!file.isOpen()) {
    const Result<std::string> dir = temporaryFolder();
    if (dir)
      file.reset(::open(dir->c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
  }
  if (!file.isOpen() || !writeAll(bytes, writerOf(file.get())) ||
      ::lseek(file.get(), 0, SEEK_SET) != 0)
    return -1;
  return movedHigh(file.release());
}

enum class ErrorsGo { Dropped, WithOutput, Apart };

// What a child is given besides its words: its standard input, and where
// its standard output and standard error go.
struct ChildStreams {
  FileDescriptor input;  // none: the null device
  FileDescriptor file;   // handed on as descriptor 3, or none
  ErrorsGo errors = ErrorsGo::Dropped;
};

std::chrono::steady_clock::duration remainingUntil(const std::optional<Deadline>& deadline) {
  return deadline ? *deadline - std::chrono::steady_clock::now()
                  : std::chrono::steady_clock::duration::max();
}

void pause(std::chrono::steady_clock::duration length) {
  const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(length).count();
  if (nanos <= 0)
    return;
  const timespec time{static_cast<std::time_t>(nanos / 1000000000),
                      static_cast<long>(nanos % 1000000000)};
  ::nanosleep(&time, nullptr);
}

// How long what is left of a child's process group, killed, is waited for.
constexpr std::chrono::seconds killedGroupGrace{5};

// Reaps, without waiting, every child of the run that has ended: what a
// child left that has left its process group (setsid) is no longer the
// run's to wait for, but becomes its child once its parent is gone (the run
// is a subreaper while it catches the stop signals; see StopSignals).
void reapEnded() {
  for (;;) {
    int status;
    const pid_t reaped = ::waitpid(-1, &status, WNOHANG);
    if (reaped <= 0 && !(reaped < 0 && errno == EINTR))
      return;
  }
}

// Waits a short while for what is left of the process group `group`,
// killed, to be gone (reaping those that became the run's own children), so
// that nothing of it writes on once the run goes on.
void awaitGroupGone(pid_t group) {
  const Deadline deadline = std::chrono::steady_clock::now() + killedGroupGrace;
  std::chrono::milliseconds step{1};
  for (;;) {
    int status;
    while (::waitpid(-group, &status, WNOHANG) > 0) {
    }
    if (::kill(-group, 0) != 0 && errno == ESRCH)
      return;
    if (std::chrono::steady_clock::now() >= deadline)
      return;
    pause(step);
    step = std::min(step * 2, std::chrono::milliseconds(20));
  }
}

// A descriptor that becomes readable when the process ends, or none where
// the kernel gives none (the run then looks at the process in short steps).
int processDescriptor(pid_t pid) {
  return movedHigh(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
}

}  // namespace

struct HostChild {
  pid_t pid = -1;
  FileDescriptor output;
  FileDescriptor errors;
  FileDescriptor process;  // readable once the child ended (pidfd), if any
  bool reaped = false;
};

void HostChildEnd::operator()(HostChild* child) const {
  if (child != nullptr && !child->reaped) {
    ::kill(-child->pid, SIGKILL);
    passStopSignalsTo(0);
    int status;
    while (::waitpid(child->pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  delete child;
}

namespace {

// The run's environment, with PATH as cleanedPath() gives it. A PATH left
// with no entry becomes /dev/null, which holds no program: an empty one
// would stand for the current directory.
std::vector<std::string> childEnvironment() {
  std::vector<std::string> entries;
  for (char** entry = environ; *entry != nullptr; ++entry)
    if (std::strncmp(*entry, "PATH=", 5) != 0)
      entries.emplace_back(*entry);
  if (getEnv("PATH")) {
    const std::string path = cleanedPath();
    entries.push_back("PATH=" + (path.empty() ? std::string("/dev/null") : path));
  }
  return entries;
}

std::vector<char*> pointersTo(std::vector<std::string>& words) {
  std::vector<char*> pointers;
  for (std::string& word : words)
    pointers.push_back(word.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Starts the program at the host path `program` with the words, in
// `directory` (empty: the current one).
StartedChild spawnChild(const std::string& program, std::vector<std::string> words,
                        ChildStreams streams, const std::string& directory) {
  Pipe output;
  Pipe errors;
  if (!makePipe(output) || (streams.errors == ErrorsGo::Apart && !makePipe(errors)))
    return nullptr;
  SpawnActions actions;
  if (streams.input.isOpen())
    ::posix_spawn_file_actions_adddup2(actions.get(), streams.input.get(), STDIN_FILENO);
  else
    ::posix_spawn_file_actions_addopen(actions.get(), STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  ::posix_spawn_file_actions_adddup2(actions.get(), output.writeEnd.get(), STDOUT_FILENO);
  switch (streams.errors) {
    case ErrorsGo::Dropped:
      ::posix_spawn_file_actions_addopen(actions.get(), STDERR_FILENO, "/dev/null", O_WRONLY, 0);
      break;
    case ErrorsGo::WithOutput:
      ::posix_spawn_file_actions_adddup2(actions.get(), output.writeEnd.get(), STDERR_FILENO);
      break;
    case ErrorsGo::Apart:
      ::posix_spawn_file_actions_adddup2(actions.get(), errors.writeEnd.get(), STDERR_FILENO);
      break;
  }
  if (streams.file.isOpen())
    ::posix_spawn_file_actions_adddup2(actions.get(), streams.file.get(), programFileDescriptor);
  if (!directory.empty())
    ::posix_spawn_file_actions_addchdir_np(actions.get(), directory.c_str());

  std::vector<char*> argv = pointersTo(words);
  std::vector<std::string> environment = childEnvironment();
  std::vector<char*> envp = pointersTo(environment);
  const SpawnAttributes attributes;
  pid_t pid;
  if (::posix_spawn(&pid, program.c_str(), actions.get(), attributes.get(), argv.data(),
                    envp.data()) != 0)
    return nullptr;
  passStopSignalsTo(pid);
  // A stop signal that came while the child was being started reaches it
  // too.
  if (isPassedOn(pendingStopSignal()))
    ::kill(-pid, pendingStopSignal());
  auto child = StartedChild(new HostChild);
  child->pid = pid;
  child->output = std::move(output.readEnd);
  child->errors = std::move(errors.readEnd);
  child->process.reset(processDescriptor(pid));
  return child;
}

}  // namespace

StartedChild startCommandProcessor(const std::string& comspec, const CommandCall& call,
                                   CommandResult::Outcome& failure) {
  failure = CommandResult::Outcome::NotStarted;
  ChildStreams streams;
  if (call.input) {
    streams.input.reset(unnamedFileHolding(*call.input));
    if (!streams.input.isOpen())
      return nullptr;
  }
  streams.errors = call.errorsApart ? ErrorsGo::Apart : ErrorsGo::WithOutput;
  const std::optional<std::string> processor = findProgramOnPath(comspec);
  if (!processor)
    return nullptr;
  return spawnChild(*processor, {comspec, "-c", call.line}, std::move(streams), call.directory);
}

StartedChild startProgram(const ProgramCall& call, ProgramResult& result) {
  std::vector<std::string> words = call.words;
  ChildStreams streams;
  if (!call.file.empty()) {
    streams.file.reset(movedHigh(openRegularDescriptor(call.file, O_RDONLY | O_NOFOLLOW)));
    if (!streams.file.isOpen())
      return nullptr;
    words[call.fileWord] = "/dev/fd/" + std::to_string(programFileDescriptor);
  }
  streams.errors = call.errorsToo ? ErrorsGo::WithOutput : ErrorsGo::Dropped;
  const std::optional<std::string> program = findProgramOnPath(words[0]);
  if (!program) {
    result.outcome = ProgramResult::Outcome::NotFound;
    return nullptr;
  }
  return spawnChild(*program, std::move(words), std::move(streams), {});
}

namespace {

// Whether the child has ended (seen, not reaped).
bool hasEnded(const HostChild& child) {
  siginfo_t info{};
  return ::waitid(P_PID, static_cast<id_t>(child.pid), &info, WEXITED | WNOWAIT | WNOHANG) == 0 &&
         info.si_pid == child.pid;
}

// Without a descriptor of the process, the child is looked at this often
// while its streams are quiet.
constexpr int endCheckMilliseconds = 20;

}  // namespace

ChildRead readChild(HostChild& child, char* buffer, std::size_t size,
                    const std::optional<Deadline>& deadline) {
  for (;;) {
    pollfd polled[3];
    ChildStream streams[2];
    nfds_t count = 0;
    if (child.output.isOpen()) {
      polled[count] = {child.output.get(), POLLIN, 0};
      streams[count++] = ChildStream::Output;
    }
    if (child.errors.isOpen()) {
      polled[count] = {child.errors.get(), POLLIN, 0};
      streams[count++] = ChildStream::Errors;
    }
    if (count == 0)
      return {ChildRead::Kind::Ended, ChildStream::Output, 0};
    const nfds_t streamCount = count;
    if (child.process.isOpen())
      polled[count++] = {child.process.get(), POLLIN, 0};
    int timeout = -1;
    if (deadline) {
      const auto left =
          std::chrono::ceil<std::chrono::milliseconds>(remainingUntil(deadline)).count();
      timeout = static_cast<int>(std::clamp<long long>(left, 0, 1 << 30));
    }
    if (!child.process.isOpen() && (timeout < 0 || timeout > endCheckMilliseconds))
      timeout = endCheckMilliseconds;
    const int ready = ::poll(polled, count, timeout);
    if (ready < 0) {
      if (errno == EINTR)
        continue;
      return {ChildRead::Kind::Failed, ChildStream::Output, 0};
    }
    for (nfds_t i = 0; i < streamCount; ++i) {
      if (polled[i].revents == 0)
        continue;
      const std::ptrdiff_t got = readSome(polled[i].fd, buffer, size);
      if (got > 0)
        return {ChildRead::Kind::Bytes, streams[i], static_cast<std::size_t>(got)};
      (streams[i] == ChildStream::Output ? child.output : child.errors).close();
    }
    // Its streams are quiet: the child may have ended while what it left
    // holds them open.
    const bool quiet = std::none_of(polled, polled + streamCount,
                                    [](const pollfd& stream) { return stream.revents != 0; });
    if (quiet && ((count > streamCount && polled[streamCount].revents != 0) ||
                  (!child.process.isOpen() && hasEnded(child))))
      return {ChildRead::Kind::ChildEnded, ChildStream::Output, 0};
    if (ready == 0 && remainingUntil(deadline) <= std::chrono::steady_clock::duration::zero())
      return {ChildRead::Kind::TimedOut, ChildStream::Output, 0};
  }
}

void stopChild(HostChild& child) {
  if (!child.reaped)
    ::kill(-child.pid, SIGKILL);
}

namespace {

// Waits on the descriptor of the process until it ended or the deadline
// passed; false where there is none to wait on.
bool awaitEnd(const HostChild& child, const std::optional<Deadline>& deadline) {
  if (!child.process.isOpen())
    return false;
  pollfd ended{child.process.get(), POLLIN, 0};
  int timeout = -1;
  if (deadline) {
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(remainingUntil(deadline)).count();
    timeout = static_cast<int>(std::clamp<long long>(left, 0, 1 << 30));
  }
  return ::poll(&ended, 1, timeout) >= 0 || errno == EINTR;
}

}  // namespace

ChildExit waitForChild(HostChild& child, const std::optional<Deadline>& deadline) {
  child.output.close();
  child.errors.close();
  // Seen ended, but not reaped yet, so that its number cannot stand for
  // another process while the signal handler may still use it.
  std::chrono::milliseconds step{1};
  for (;;) {
    siginfo_t info{};
    const int options = WEXITED | WNOWAIT | (deadline ? WNOHANG : 0);
    if (::waitid(P_PID, static_cast<id_t>(child.pid), &info, options) == 0) {
      if (info.si_pid == child.pid)
        break;
    } else if (errno != EINTR) {
      break;
    }
    if (remainingUntil(deadline) <= std::chrono::steady_clock::duration::zero())
      return {ChildExit::Kind::TimedOut, 0};
    // Its output may close a moment before it has ended: the descriptor of
    // the process tells the moment it has, where the kernel gives one.
    if (awaitEnd(child, deadline))
      continue;
    pause(std::min<std::chrono::steady_clock::duration>(step, remainingUntil(deadline)));
    step = std::min(step * 2, std::chrono::milliseconds(20));
  }
  // What is left of its process group goes with it; the group's number
  // stays its own until the child is reaped.
  passStopSignalsTo(0);
  ::kill(-child.pid, SIGKILL);
  int status = 0;
  pid_t reaped;
  do
    reaped = ::waitpid(child.pid, &status, 0);
  while (reaped < 0 && errno == EINTR);
  child.reaped = true;
  awaitGroupGone(child.pid);
  reapEnded();
  if (reaped != child.pid)
    return {ChildExit::Kind::Lost, 0};
  if (WIFEXITED(status))
    return {ChildExit::Kind::Exited, WEXITSTATUS(status)};
  if (WIFSIGNALED(status))
    return {ChildExit::Kind::Killed, WTERMSIG(status)};
  return {ChildExit::Kind::Lost, 0};
}

}  // namespace dos
