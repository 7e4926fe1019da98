// The program's own command line and environment, the command processor
// named by COMSPEC, and programs started directly with an argument vector.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "util/result.h"

namespace dos {

// The program's arguments, argv[0] first, as bytes in the DOS code page
// (main's argv may come in another one).
std::vector<std::string> commandLineWords(int argc, char** argv);

std::optional<std::string> getEnv(const std::string& name);

// ---------------------------------------------------------------------------
// Programs on PATH

// How a program is to be started: by the run itself, or by the command
// processor from a command line (on Windows the two try other extensions).
enum class StartedBy { Run, CommandProcessor };

// The host path of the program's file, looked up by the program itself in
// the folders of PATH that lead from the root (on Windows from a drive's
// root or a share), in their order: an empty entry, "." and every other
// relative one are passed over, since they lead from the current directory,
// which may be a file area. A name with a folder part is taken as it is
// where it leads from the root, and never otherwise. Nothing when no such
// program is found. The programs the run starts (arj, lsar, unar and the
// command processor) are all found here.
std::optional<std::string> findProgramOnPath(const std::string& name,
                                             StartedBy by = StartedBy::Run);

// PATH as the programs the run starts are given it: its entries that lead
// from the root alone, so that the command processor finds the archiver
// that the run would.
std::string cleanedPath();

// ---------------------------------------------------------------------------
// Limits of what the run starts

// The longest a program the run starts may take; zero for no limit. One that
// runs longer is stopped with everything it started (its process group, or
// its job on Windows).
using TimeLimit = std::chrono::milliseconds;

// ---------------------------------------------------------------------------
// The command processor

// A command line for the command processor, and the streams that the program
// feeds and gathers itself, in place of the redirections that a DOS line
// would hold: nothing is opened by name for it.
struct CommandCall {
  // The line: the program's name first, then its words, no redirection.
  std::string line;
  // The folder it runs in (a private one of the run's own, where the
  // archiver finds what the line names); empty: the current directory.
  std::string directory;
  // The bytes of its standard input; none for the null device.
  std::optional<std::string> input;
  // Its standard error gathered apart, in `errors`, rather than with its
  // standard output.
  bool errorsApart = false;
  // The most bytes kept of its output, and of its errors: a command that
  // writes more is stopped there.
  std::size_t outputLimit = std::size_t{1} << 20;
  TimeLimit timeLimit{0};
};

// How a command line run by the command processor ended.
struct CommandResult {
  enum class Outcome {
    NotStarted,     // COMSPEC not set, or the processor could not be started
    NotFound,       // its program is not on PATH (Windows, where the program
                    // finds it: the work directory is never searched)
    Exited,         // the processor ended with `status`, its exit status
    Killed,         // a signal, `status`, ended the processor
    Lost,           // it started, but how it ended could not be learnt
    TimedOut,       // it ran longer than its time limit and was stopped
    TooMuchOutput,  // it wrote more than its limit and was stopped
  };
  Outcome outcome = Outcome::NotStarted;
  int status = 0;
  // What it wrote to its standard output (with its standard error, unless
  // that was gathered apart), and to its standard error apart.
  std::string output;
  std::string errors;

  bool started() const { return outcome != Outcome::NotStarted && outcome != Outcome::NotFound; }
  // Ran to its end with exit status 0.
  bool succeeded() const { return outcome == Outcome::Exited && status == 0; }
};

// system(), with the program in the place of the redirections: starts the
// command processor named by COMSPEC (found by findProgramOnPath) with the
// line, in the call's folder, feeds its standard input and gathers what it
// writes, and waits for it to end; where COMSPEC is not set, the host's own
// processor (/bin/sh on POSIX; Windows has none without COMSPEC). It is
// given PATH as cleanedPath() has it, so that it finds the programs the run
// would find. The processor runs in a process group of its own (a job on
// Windows), which the stop signals SIGINT and SIGTERM are passed on to, and
// which is stopped whole when the time limit passes, and once the processor
// ended: the run waits for the processor, not for its output to close, and
// what it left running in its group goes then (what left the group is not
// the run's, and is not waited for). On Windows the program on the line is
// looked for on PATH by the program itself too, and the processor is
// started with NoDefaultCurrentDirectoryInExePath set, so that it never
// runs a program of the current directory. Unlike system() on DOS, it tells
// how the processor ended, and so how the command it ran ended.
CommandResult runCommand(const CommandCall& call);

// Where a program the run starts by this name is found, without starting
// it: as findProgramOnPath finds one started by the run, else one the
// command processor runs (on Windows the extensions differ). None when
// there is no such program.
std::optional<std::string> findOnPath(const std::string& program);

// The command processor runCommand would start (COMSPEC, else the host's
// own), found as findOnPath finds a program; fails when there is none.
Result<std::string> findCommandProcessor();

// A word as it must stand in a command line so that the command processor
// passes it on as one argument, unchanged and uninterpreted: the word itself
// when it is plain, else quoted in the processor's own form. Fails
// (unquotable) when the processor cannot be given it safely however it is
// quoted (on Windows a '%', '!', '"' or a control character; anywhere a NUL
// byte). What the program the word goes to would misread is for the caller
// to refuse.
Result<std::string> quoteForCommandLine(const std::string& word);
inline const Failure unquotable{"the name cannot be passed to the command processor safely"};

// ---------------------------------------------------------------------------
// Programs started directly
//
// A program run without the command processor: it is looked up on PATH
// (findProgramOnPath) and gets the cleaned PATH, its
// arguments reach it as they are given, none of them interpreted, its
// standard input is the null device, its standard error is dropped (or
// gathered with its output) and its standard output is gathered in memory.
// It runs in a process group (a job) of its own, as the command processor
// does: the stop signals reach it, the time limit stops it whole, and what
// it left in its group is stopped once it ended.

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
  TimeLimit timeLimit{0};
};

struct ProgramResult {
  enum class Outcome {
    Exited,    // the program ended by itself; exitStatus holds its status
    Stopped,   // it wrote more than the limit, and was stopped there
    TimedOut,  // it ran longer than its time limit, and was stopped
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
