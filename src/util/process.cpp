// The command processor and the programs the run starts, alike on every
// host: the supervision of a child's output and time limit, and the checks
// before it starts (the system calls are in process_HOST.cpp).
#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>

#include "util/dos_host.h"
#include "util/process.h"
#include "util/session.h"

namespace dos {

bool isPlainWord(const std::string& word, std::string_view punctuation) {
  return std::all_of(word.begin(), word.end(), [punctuation](char c) {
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
  return std::chrono::steady_clock::now() + limit;
}

// How long a child stopped at its limits is still waited for.
constexpr std::chrono::seconds stoppedChildGrace{5};

// What a child did, as supervise saw it.
struct Supervised {
  enum class End { Ended, TooMuchOutput, TimedOut };
  End end = End::Ended;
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
  return call.file.empty() || (call.fileWord < call.words.size() && isEntryName(call.file));
}

}  // namespace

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
    case Supervised::End::Ended:
      if (seen.exit.kind == ChildExit::Kind::Exited) {
        result.outcome = ProgramResult::Outcome::Exited;
        result.exitStatus = seen.exit.status;
      }
      break;
  }
  return result;
}

}  // namespace dos
