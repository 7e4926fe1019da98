// Processes on a POSIX host: the environment, the command processor
// (/bin/sh) and the children the run starts, each in a process group of its
// own (process.h).
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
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

namespace {

bool isExecutableFile(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
         ::access(path.c_str(), X_OK) == 0;
}

}  // namespace

std::optional<std::string> findOnPath(const std::string& program) {
  if (program.find('/') != std::string::npos)
    return isExecutableFile(program) ? std::optional<std::string>(program) : std::nullopt;
  const std::string path = getEnv("PATH").value_or("");
  for (std::string::size_type start = 0; start <= path.size();) {
    std::string::size_type end = path.find(':', start);
    if (end == std::string::npos)
      end = path.size();
    const std::string folder = path.substr(start, end - start);
    start = end + 1;
    if (folder.empty() || folder.front() != '/' || program.empty())
      continue;
    const std::string candidate = folder + (folder.back() == '/' ? "" : "/") + program;
    if (isExecutableFile(candidate))
      return candidate;
  }
  return std::nullopt;
}

std::optional<std::string> quoteForCommandLine(const std::string& word) {
  if (word.find('\0') != std::string::npos)
    return std::nullopt;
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

// Waits, without a deadline blocking and with one in short steps, until no
// child of the run is left: what a command processor killed by a signal
// left running is the run's to reap (see StopSignals).
void waitForOrphans(const std::optional<Deadline>& deadline) {
  std::chrono::milliseconds step{1};
  for (;;) {
    int status;
    const pid_t reaped = ::waitpid(-1, &status, deadline ? WNOHANG : 0);
    if (reaped > 0 || (reaped < 0 && errno == EINTR))
      continue;
    if (reaped < 0 || remainingUntil(deadline) <= std::chrono::steady_clock::duration::zero())
      return;
    pause(std::min<std::chrono::steady_clock::duration>(step, remainingUntil(deadline)));
    step = std::min(step * 2, std::chrono::milliseconds(20));
  }
}

}  // namespace

struct HostChild {
  pid_t pid = -1;
  FileDescriptor output;
  FileDescriptor errors;
  bool reapsOrphans = false;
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

StartedChild spawnChild(std::vector<std::string> words, ChildStreams streams, bool reapsOrphans,
                        int& error) {
  error = 0;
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

  std::vector<char*> argv;
  for (std::string& word : words)
    argv.push_back(word.data());
  argv.push_back(nullptr);
  const SpawnAttributes attributes;
  pid_t pid;
  error = ::posix_spawnp(&pid, argv[0], actions.get(), attributes.get(), argv.data(), environ);
  if (error != 0)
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
  child->reapsOrphans = reapsOrphans;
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
  int error;
  return spawnChild({comspec, "-c", call.line}, std::move(streams), true, error);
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
  int error;
  StartedChild child = spawnChild(std::move(words), std::move(streams), false, error);
  if (!child && error == ENOENT)
    result.outcome = ProgramResult::Outcome::NotFound;
  return child;
}

ChildRead readChild(HostChild& child, char* buffer, std::size_t size,
                    const std::optional<Deadline>& deadline) {
  for (;;) {
    pollfd polled[2];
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
    int timeout = -1;
    if (deadline) {
      const auto left =
          std::chrono::ceil<std::chrono::milliseconds>(remainingUntil(deadline)).count();
      timeout = static_cast<int>(std::clamp<long long>(left, 0, 1 << 30));
    }
    const int ready = ::poll(polled, count, timeout);
    if (ready < 0) {
      if (errno == EINTR)
        continue;
      return {ChildRead::Kind::Failed, ChildStream::Output, 0};
    }
    if (ready == 0)
      return {ChildRead::Kind::TimedOut, ChildStream::Output, 0};
    for (nfds_t i = 0; i < count; ++i) {
      if (polled[i].revents == 0)
        continue;
      const std::ptrdiff_t got = readSome(polled[i].fd, buffer, size);
      if (got > 0)
        return {ChildRead::Kind::Bytes, streams[i], static_cast<std::size_t>(got)};
      (streams[i] == ChildStream::Output ? child.output : child.errors).close();
    }
  }
}

void stopChild(HostChild& child) {
  if (!child.reaped)
    ::kill(-child.pid, SIGKILL);
}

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
    pause(std::min<std::chrono::steady_clock::duration>(step, remainingUntil(deadline)));
    step = std::min(step * 2, std::chrono::milliseconds(20));
  }
  passStopSignalsTo(0);
  int status = 0;
  pid_t reaped;
  do
    reaped = ::waitpid(child.pid, &status, 0);
  while (reaped < 0 && errno == EINTR);
  child.reaped = true;
  if (child.reapsOrphans)
    waitForOrphans(deadline);
  if (reaped != child.pid)
    return {ChildExit::Kind::Lost, 0};
  if (WIFEXITED(status))
    return {ChildExit::Kind::Exited, WEXITSTATUS(status)};
  if (WIFSIGNALED(status))
    return {ChildExit::Kind::Killed, WTERMSIG(status)};
  return {ChildExit::Kind::Lost, 0};
}

}  // namespace dos
