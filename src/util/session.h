// What the run holds while it works: the directory lock that keeps a second
// run out, the stop signals that let it stop cleanly between its steps, and
// what the console is.
#pragma once

#include <cstdint>

namespace dos {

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
