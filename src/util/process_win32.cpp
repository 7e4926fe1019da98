// Processes on a Windows host: the command line and the environment in the
// OEM code page, the command processor named by COMSPEC, and the children the
// run starts, each in a job of its own (process.h).

// windows.h comes before every other Windows header.
#include <windows.h>

#include <shellapi.h>

#include <algorithm>
#include <chrono>
#include <cwchar>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "util/descriptor_win32.h"
#include "util/dos_host.h"
#include "util/files.h"
#include "util/host_win32.h"
#include "util/names.h"
#include "util/process.h"

namespace dos {

namespace {

// Besides letters, digits and the upper half of the code page.
constexpr std::string_view plainPunctuation = "._+-~#$@{}[]'`";

// Characters that cmd.exe interprets even between quotes (variables with
// '%', delayed expansion with '!'), the quote itself, and control
// characters, which no quoting carries through.
bool isUnquotable(char c) {
  const unsigned char byte = static_cast<unsigned char>(c);
  return c == '%' || c == '!' || c == '"' || byte < 0x20 || byte == 0x7F;
}

std::string quotedForCmd(const std::string& word) {
  std::string quoted = "\"" + word;
  // Backslashes before the closing quote would escape it for the program.
  std::string::size_type trailing = 0;
  while (trailing < word.size() && word[word.size() - 1 - trailing] == '\\')
    ++trailing;
  quoted.append(trailing, '\\');
  return quoted + "\"";
}

}  // namespace

// ---------------------------------------------------------------------------
// Environment and the command processor

// The C runtime gives argv in the ANSI code page; the words are taken from
// the command line as the system keeps it instead, and spelt in the OEM one.
std::vector<std::string> commandLineWords(int argc, char** argv) {
  int count = 0;
  LPWSTR* wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (wide == nullptr)
    return std::vector<std::string>(argv, argv + argc);
  std::vector<std::string> words;
  for (int i = 0; i < count; ++i)
    words.push_back(toOem(wide[i]));
  ::LocalFree(wide);
  return words;
}

std::optional<std::string> getEnv(const std::string& name) {
  const std::wstring wideName = toWide(name);
  ::SetLastError(ERROR_SUCCESS);
  const DWORD length = ::GetEnvironmentVariableW(wideName.c_str(), nullptr, 0);
  if (length == 0)
    return ::GetLastError() == ERROR_ENVVAR_NOT_FOUND ? std::nullopt
                                                      : std::optional<std::string>("");
  std::wstring value(length, L'\0');
  const DWORD got = ::GetEnvironmentVariableW(wideName.c_str(), value.data(), length);
  if (got >= length)
    return std::nullopt;
  value.resize(got);
  return toOem(value);
}

// Windows has no command processor without COMSPEC. The line goes to it as
// "COMSPEC /s /c "LINE"", the archiver's name replaced by the full name of
// its file on PATH (see startCommandProcessor).
std::string defaultCommandProcessor() {
  return "";
}

Result<std::string> quoteForCommandLine(const std::string& word) {
  if (std::any_of(word.begin(), word.end(), isUnquotable))
    return unquotable;
  if (!word.empty() && isPlainWord(word, plainPunctuation))
    return word;
  return quotedForCmd(word);
}

// ---------------------------------------------------------------------------
// Programs started directly

namespace {

// One word of a command line as the C runtime (CommandLineToArgvW) splits it
// back out: quoted when it holds blanks or quotes or is empty, with the
// backslashes before a quote doubled.
std::wstring quotedForArgv(const std::wstring& word) {
  if (!word.empty() && word.find_first_of(L" \t\n\v\"") == std::wstring::npos)
    return word;
  std::wstring quoted = L"\"";
  std::size_t backslashes = 0;
  for (const wchar_t c : word) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(backslashes * 2, L'\\');
  return quoted + L"\"";
}

// The program's file as findProgramOnPath finds it, or empty.
std::wstring findProgram(const std::string& name, StartedBy by) {
  const std::optional<std::string> found = findProgramOnPath(name, by);
  return found ? toWide(*found) : std::wstring();
}

bool isNamed(const std::wstring& name, std::wstring_view wanted) {
  return ::CompareStringOrdinal(name.c_str(), static_cast<int>(name.size()), wanted.data(),
                                static_cast<int>(wanted.size()), TRUE) == CSTR_EQUAL;
}

// The run's environment with NoDefaultCurrentDirectoryInExePath set, so that
// the command processor, and what it starts, never runs a program of the
// current directory, and PATH as cleanedPath() gives it, so that it finds
// the program the run found; as a block for CreateProcessW, sorted by name.
std::wstring environmentBlock() {
  constexpr std::wstring_view setting = L"NoDefaultCurrentDirectoryInExePath";
  constexpr std::wstring_view pathName = L"PATH";
  std::vector<std::wstring> entries;
  bool hasPath = false;
  if (LPWCH block = ::GetEnvironmentStringsW()) {
    for (const wchar_t* entry = block; *entry != L'\0'; entry += std::wcslen(entry) + 1) {
      const std::wstring text = entry;
      const std::wstring name = text.substr(0, text.find(L'=', 1));
      hasPath = hasPath || isNamed(name, pathName);
      if (!isNamed(name, setting) && !isNamed(name, pathName))
        entries.push_back(text);
    }
    ::FreeEnvironmentStringsW(block);
  }
  entries.push_back(std::wstring(setting) + L"=1");
  if (hasPath)
    entries.push_back(std::wstring(pathName) + L"=" + toWide(cleanedPath()));
  std::sort(entries.begin(), entries.end(), [](const std::wstring& a, const std::wstring& b) {
    const std::wstring nameA = a.substr(0, a.find(L'=', 1)), nameB = b.substr(0, b.find(L'=', 1));
    return ::CompareStringOrdinal(nameA.c_str(), static_cast<int>(nameA.size()), nameB.c_str(),
                                  static_cast<int>(nameB.size()), TRUE) == CSTR_LESS_THAN;
  });
  std::wstring joined;
  for (const std::wstring& entry : entries)
    joined += entry + L'\0';
  return joined + L'\0';
}

// A file without a place in the file area that holds the bytes, read from
// its start, for the child's standard input: made in the user's temporary
// folder under a name of the run's own, and gone once closed.
HANDLE unnamedFileHolding(const std::string& bytes) {
  const Result<std::wstring> temp = temporaryFolderWide();
  if (!temp)
    return INVALID_HANDLE_VALUE;
  SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
  for (int tries = 0; tries < 100; ++tries) {
    const std::wstring path = *temp + toWide(privateName("labelist-input-")) + L".tmp";
    HANDLE file =
        ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE,
                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inherited,
                      CREATE_NEW, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      if (::GetLastError() == ERROR_FILE_EXISTS)
        continue;
      return INVALID_HANDLE_VALUE;
    }
    LARGE_INTEGER start{};
    if (!writeAll(bytes, writerOf(file)) || !::SetFilePointerEx(file, start, nullptr, FILE_BEGIN)) {
      ::CloseHandle(file);
      return INVALID_HANDLE_VALUE;
    }
    return file;
  }
  return INVALID_HANDLE_VALUE;
}

enum class ErrorsGo { Dropped, WithOutput, Apart };

// What a child is started with besides its command line.
struct ChildStart {
  std::wstring application;  // the program's file, or empty: the line's first word
  std::wstring commandLine;
  Handle input;  // its standard input, or none: the null device
  ErrorsGo errors = ErrorsGo::Dropped;
  const std::wstring* environment = nullptr;
  std::wstring directory;  // the folder it runs in, or empty: the current one
  DWORD flags = 0;
};

}  // namespace

struct HostChild {
  Handle process;
  Handle thread;
  Handle job;  // the process and everything it starts
  Handle output;
  Handle errors;
};

void HostChildEnd::operator()(HostChild* child) const {
  if (child != nullptr && child->process.isOpen() &&
      ::WaitForSingleObject(child->process.get(), 0) != WAIT_OBJECT_0) {
    stopChild(*child);
    ::WaitForSingleObject(child->process.get(), 5000);
  }
  delete child;
}

namespace {

constexpr int startAttempts = 3;

// Whether a start that failed may succeed when tried again: not for a
// program that is missing, refused, or no program this host runs.
bool mayStartLater(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_ACCESS_DENIED:
    case ERROR_INVALID_NAME:
    case ERROR_DIRECTORY:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_INVALID_PARAMETER:
    case ERROR_BAD_EXE_FORMAT:
    case ERROR_EXE_MACHINE_TYPE_MISMATCH:
      return false;
    default:
      return true;
  }
}

// Starts the child suspended, puts it in a job of its own, and lets it run:
// the job is what the time limit stops, with whatever the child started.
StartedChild spawnChild(ChildStart start) {
  SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
  auto child = StartedChild(new HostChild);
  HANDLE outputRead = nullptr, outputWrite = nullptr, errorsRead = nullptr, errorsWrite = nullptr;
  if (!::CreatePipe(&outputRead, &outputWrite, &inherited, 0))
    return nullptr;
  child->output.reset(outputRead);
  Handle outputEnd(outputWrite);
  Handle errorsEnd;
  if (start.errors == ErrorsGo::Apart) {
    if (!::CreatePipe(&errorsRead, &errorsWrite, &inherited, 0))
      return nullptr;
    child->errors.reset(errorsRead);
    errorsEnd.reset(errorsWrite);
    ::SetHandleInformation(errorsRead, HANDLE_FLAG_INHERIT, 0);
  }
  ::SetHandleInformation(outputRead, HANDLE_FLAG_INHERIT, 0);
  Handle nullDevice(::CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited, OPEN_EXISTING, 0,
                                  nullptr));
  if (!nullDevice.isOpen())
    return nullptr;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = start.input.isOpen() ? start.input.get() : nullDevice.get();
  startup.hStdOutput = outputEnd.get();
  switch (start.errors) {
    case ErrorsGo::Dropped:
      startup.hStdError = nullDevice.get();
      break;
    case ErrorsGo::WithOutput:
      startup.hStdError = outputEnd.get();
      break;
    case ErrorsGo::Apart:
      startup.hStdError = errorsEnd.get();
      break;
  }
  std::wstring environment = start.environment ? *start.environment : std::wstring();
  PROCESS_INFORMATION process{};
  const DWORD flags =
      start.flags | CREATE_SUSPENDED | (start.environment ? CREATE_UNICODE_ENVIRONMENT : DWORD{0});
  // A start the host could not make for want of resources, or whose child
  // ended before its program began, is tried again a moment later: nothing
  // of the program ran.
  for (int attempt = 1;; ++attempt) {
    std::wstring commandLine = start.commandLine;
    if (::CreateProcessW(
            start.application.empty() ? nullptr : start.application.c_str(), commandLine.data(),
            nullptr, nullptr, TRUE, flags, start.environment ? environment.data() : nullptr,
            start.directory.empty() ? nullptr : start.directory.c_str(), &startup, &process))
      break;
    if (attempt == startAttempts || !mayStartLater(::GetLastError()))
      return nullptr;
    ::Sleep(static_cast<DWORD>(100 * attempt));
  }
  child->process.reset(process.hProcess);
  child->thread.reset(process.hThread);
  child->job.reset(::CreateJobObjectW(nullptr, nullptr));
  if (child->job.isOpen() && !::AssignProcessToJobObject(child->job.get(), process.hProcess))
    child->job.close();
  ::ResumeThread(process.hThread);
  // The child holds the only writing ends now, so that its output ends when
  // it does.
  return child;
}

}  // namespace

StartedChild startCommandProcessor(const std::string& comspec, const CommandCall& call,
                                   CommandResult::Outcome& failure) {
  failure = CommandResult::Outcome::NotStarted;
  const std::wstring processor = findProgram(comspec, StartedBy::Run);
  if (processor.empty())
    return nullptr;
  // The program of the line is found here, on PATH as cmd.exe would find
  // it but never in the current directory: an upload named PKZIP.BAT in the
  // file area is never run in place of the archiver.
  const std::string::size_type blank = call.line.find(' ');
  const std::string program = call.line.substr(0, blank);
  const std::optional<std::string> found = findProgramOnPath(program, StartedBy::CommandProcessor);
  const Result<std::string> quoted = found ? quoteForCommandLine(*found) : unquotable;
  if (!quoted) {
    failure = CommandResult::Outcome::NotFound;
    return nullptr;
  }
  const std::string line = *quoted + (blank == std::string::npos ? "" : call.line.substr(blank));
  ChildStart start;
  start.application = processor;
  // With /s, cmd.exe takes what stands between the outer quotes as it is.
  start.commandLine = L"\"" + processor + L"\" /s /c \"" + toWide(line) + L"\"";
  if (call.input) {
    start.input.reset(unnamedFileHolding(*call.input));
    if (!start.input.isOpen())
      return nullptr;
  }
  start.errors = call.errorsApart ? ErrorsGo::Apart : ErrorsGo::WithOutput;
  start.directory = toWide(call.directory);
  const std::wstring environment = environmentBlock();
  start.environment = &environment;
  return spawnChild(std::move(start));
}

StartedChild startProgram(const ProgramCall& call, ProgramResult& result) {
  std::vector<std::string> words = call.words;
  if (!call.file.empty()) {
    // The host hands no descriptor on by a name, so the program gets the
    // file's full path, which never starts like an option. The file is an
    // exact name of the current directory, a regular file, never a link.
    if (!isRegularEntry(Exact(call.file)))
      return nullptr;
    const std::string path = fullPath(call.file);
    if (path.empty())
      return nullptr;
    words[call.fileWord] = path;
  }
  const std::wstring program = findProgram(words[0], StartedBy::Run);
  if (program.empty()) {
    result.outcome = ProgramResult::Outcome::NotFound;
    return nullptr;
  }
  ChildStart start;
  start.application = program;
  start.commandLine = L"\"" + program + L"\"";
  for (std::size_t i = 1; i < words.size(); ++i)
    start.commandLine += L" " + quotedForArgv(toWide(words[i]));
  start.errors = call.errorsToo ? ErrorsGo::WithOutput : ErrorsGo::Dropped;
  start.flags = CREATE_NO_WINDOW;
  const std::wstring environment = environmentBlock();
  start.environment = &environment;
  return spawnChild(std::move(start));
}

namespace {

// Milliseconds to the deadline, at most `most`.
DWORD millisecondsLeft(const std::optional<Deadline>& deadline, DWORD most) {
  if (!deadline)
    return most;
  const auto left =
      std::chrono::ceil<std::chrono::milliseconds>(*deadline - std::chrono::steady_clock::now());
  return static_cast<DWORD>(std::clamp<long long>(left.count(), 0, most));
}

bool pastDeadline(const std::optional<Deadline>& deadline) {
  return deadline && std::chrono::steady_clock::now() >= *deadline;
}

}  // namespace

ChildRead readChild(HostChild& child, char* buffer, std::size_t size,
                    const std::optional<Deadline>& deadline) {
  // Anonymous pipes cannot be waited on: they are looked at in turn, and
  // while they are empty the process is waited for a moment.
  for (;;) {
    // Seen before the pipes are, so that what it wrote before it ended is
    // in them.
    const bool ended = ::WaitForSingleObject(child.process.get(), 0) == WAIT_OBJECT_0;
    bool open = false;
    for (const ChildStream stream : {ChildStream::Output, ChildStream::Errors}) {
      Handle& pipe = stream == ChildStream::Output ? child.output : child.errors;
      if (!pipe.isOpen())
        continue;
      DWORD available = 0;
      if (!::PeekNamedPipe(pipe.get(), nullptr, 0, nullptr, &available, nullptr)) {
        pipe.close();
        continue;
      }
      open = true;
      if (available > 0) {
        const std::ptrdiff_t got =
            readSome(pipe.get(), buffer, std::min<std::size_t>(size, available));
        if (got > 0)
          return {ChildRead::Kind::Bytes, stream, static_cast<std::size_t>(got)};
        pipe.close();
      }
    }
    if (!open)
      return {ChildRead::Kind::Ended, ChildStream::Output, 0};
    // The pipes are empty but open: what the child left in its job holds
    // them.
    if (ended)
      return {ChildRead::Kind::ChildEnded, ChildStream::Output, 0};
    if (pastDeadline(deadline))
      return {ChildRead::Kind::TimedOut, ChildStream::Output, 0};
    ::WaitForSingleObject(child.process.get(), millisecondsLeft(deadline, 10));
  }
}

void stopChild(HostChild& child) {
  if (child.job.isOpen())
    ::TerminateJobObject(child.job.get(), 1);
  else
    ::TerminateProcess(child.process.get(), 1);
}

ChildExit waitForChild(HostChild& child, const std::optional<Deadline>& deadline) {
  child.output.close();
  child.errors.close();
  if (::WaitForSingleObject(child.process.get(), millisecondsLeft(deadline, INFINITE)) !=
      WAIT_OBJECT_0)
    return {ChildExit::Kind::TimedOut, 0};
  // What it left running in its job goes with it.
  if (child.job.isOpen())
    ::TerminateJobObject(child.job.get(), 1);
  DWORD exitCode = 0;
  if (!::GetExitCodeProcess(child.process.get(), &exitCode))
    return {ChildExit::Kind::Lost, 0};
  // Exit codes are DWORDs; NTSTATUS codes such as 0xC000013A (ended by
  // Ctrl+C) come through as negative numbers.
  return {ChildExit::Kind::Exited, static_cast<int>(exitCode)};
}

}  // namespace dos
