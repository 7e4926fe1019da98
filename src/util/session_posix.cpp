// The session on a POSIX host: the directory lock (flock), the stop signals,
// passed on to the child that runs, and the console (session.h).
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <iterator>

#include "util/descriptor_posix.h"
#include "util/dos_host.h"
#include "util/host_posix.h"
#include "util/session.h"

namespace dos {

bool isPassedOn(int signal) {
  return signal == SIGINT || signal == SIGTERM;
}

namespace {

// The process group that gets stop signals forwarded, or 0 for none. Atomic because the handler
// may read it at any moment.
constinit std::atomic<pid_t> runningGroup{0};

constexpr int stopSignalList[] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void onStopSignal(int signal) {
  noteStopSignal(signal);
  const pid_t group = runningGroup.load();
  // With a group of 0, kill would signal this process's own group and so come back here. SIGHUP is
  // noted but not forwarded.
  if (group > 0 && isPassedOn(signal))
    ::kill(-group, signal);
}

}  // namespace

void passStopSignalsTo(pid_t group) {
  runningGroup = group;
}

DirectoryLock::State lockCurrentDirectory(std::intptr_t& handle) {
  // The flock lasts as long as this open directory does. O_CLOEXEC keeps an executed command from
  // inheriting the descriptor and holding the lock after this run ends.
  FileDescriptor dir(::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!dir.isOpen())
    return DirectoryLock::State::Unavailable;
  if (::flock(dir.get(), LOCK_EX | LOCK_NB) == 0) {
    // Ownership passes to the caller, since closing the descriptor here would drop the lock at
    // once.
    handle = dir.release();
    return DirectoryLock::State::Held;
  }
  return errno == EWOULDBLOCK ? DirectoryLock::State::Busy : DirectoryLock::State::Unavailable;
}

void unlockDirectory(std::intptr_t handle) {
  ::close(static_cast<int>(handle));
}

unsigned catchStopSignals() {
  unsigned caught = 0;
  ::prctl(PR_SET_CHILD_SUBREAPER, 1);
  for (std::size_t i = 0; i < std::size(stopSignalList); ++i) {
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    // System calls that can be restarted resume after the handler instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    ::sigemptyset(&action.sa_mask);
    struct sigaction previous {};
    // Reads the present handling without changing it, so an ignored signal is left untouched and
    // gets no bit in caught.
    if (::sigaction(stopSignalList[i], nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN)
      continue;
    if (::sigaction(stopSignalList[i], &action, nullptr) == 0)
      caught |= 1u << i;
  }
  // Bit i stands for stopSignalList[i]: SIGINT and SIGTERM without SIGHUP give 3.
  return caught;
}

void releaseStopSignals(unsigned caught) {
  for (std::size_t i = 0; i < std::size(stopSignalList); ++i)
    if ((caught & (1u << i)) != 0)
      ::signal(stopSignalList[i], SIG_DFL);
  ::prctl(PR_SET_CHILD_SUBREAPER, 0);
}

int stoppedExitStatus(int signal) {
  return 128 + signal;
}

bool isTerminalNow(ConsoleStream stream) {
  return ::isatty(stream == ConsoleStream::Output ? STDOUT_FILENO : STDERR_FILENO) == 1;
}

}  // namespace dos
