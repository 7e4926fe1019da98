// The program's own command line and environment, the command processor
// named by COMSPEC, and programs started directly with an argument vector.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace dos {

// The program's arguments, argv[0] first, as bytes in the DOS code page
// (main's argv may come in another one).
std::vector<std::string> commandLineWords(int argc, char** argv);

std::optional<std::string> getEnv(const std::string& name);

// ---------------------------------------------------------------------------
// The command processor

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
// waits for it to end; where COMSPEC is not set, the host's own processor
// (/bin/sh on POSIX; Windows has none without COMSPEC). Unlike system() on
// DOS, it tells how the processor ended, and so how the command it ran
// ended.
CommandResult runCommand(const std::string& line);

// A word as it must stand in a command line so that the command processor
// passes it on as one argument, unchanged and uninterpreted: the word itself
// when it is plain, else quoted in the processor's own form. No value when
// the processor cannot be given it safely however it is quoted (on Windows a
// '%', '!', '"' or a control character; anywhere a NUL byte). What the
// program the word goes to would misread is for the caller to refuse.
std::optional<std::string> quoteForCommandLine(const std::string& word);

// ---------------------------------------------------------------------------
// Programs started directly
//
// A program run without the command processor: it is looked up on PATH, its
// arguments reach it as they are given, none of them interpreted, its
// standard input is the null device, its standard error is dropped (or
// gathered with its output) and its standard output is gathered in memory.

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
  // Its standard error goes where its standard output goes.
  bool errorsToo = false;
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

}  // namespace dos
