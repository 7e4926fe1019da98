// What lasts for a run or an area, alike on every host: the directory lock,
// the stop signals and whether a standard stream is a terminal.
#include <atomic>
#include <utility>

#include "util/dos_host.h"
#include "util/session.h"

namespace dos {

// ---------------------------------------------------------------------------
// The directory lock

DirectoryLock::DirectoryLock() : handle_(noLock), state_(lockCurrentDirectory(handle_)) {}

DirectoryLock::~DirectoryLock() {
  release();
}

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
  if (handle_ != noLock)
    unlockDirectory(std::exchange(handle_, noLock));
}

// ---------------------------------------------------------------------------
// Stop signals and the console

// ---------------------------------------------------------------------------
// Stop signals and the console

namespace {

// The note of the stop signal: the one state a signal handler can leave.
constinit std::atomic<int> stopSignalNote{0};

}  // namespace

void noteStopSignal(int signal) {
  int none = 0;
  stopSignalNote.compare_exchange_strong(none, signal);
}

StopSignals::StopSignals() : caught_(0) {
  stopSignalNote = 0;
  caught_ = catchStopSignals();
}

StopSignals::~StopSignals() {
  releaseStopSignals(caught_);
  stopSignalNote = 0;
}

int pendingStopSignal() {
  return stopSignalNote;
}

// Asked once for each stream: what a standard stream is does not change
// during a run, and the answer is wanted for every line.
bool isTerminal(ConsoleStream stream) {
  static const bool output = isTerminalNow(ConsoleStream::Output);
  static const bool error = isTerminalNow(ConsoleStream::Error);
  return stream == ConsoleStream::Output ? output : error;
}

}  // namespace dos
