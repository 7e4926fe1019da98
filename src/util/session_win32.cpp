// The session on a Windows host: the directory lock (a named mutex), the
// console's stop events and the console (session.h).

// windows.h comes before every other Windows header.
#include <windows.h>

#include <csignal>
#include <cwchar>
#include <iterator>
#include <optional>
#include <string>

#include "util/descriptor_win32.h"
#include "util/dos_host.h"
#include "util/session.h"

namespace dos {

namespace {

BOOL WINAPI noteStopEvent(DWORD event) {
  int signal = 0;
  if (event == CTRL_C_EVENT)
    signal = SIGINT;
  else if (event == CTRL_BREAK_EVENT)
    signal = SIGBREAK;
  else
    return FALSE;
  noteStopSignal(signal);
  return TRUE;
}

// The name of the mutex that stands for a directory: its volume and its
// file index, the same whatever path or short name reached it.
std::optional<std::wstring> lockNameOfCurrentDirectory() {
  Handle dir(::CreateFileW(L".", FILE_READ_ATTRIBUTES,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  BY_HANDLE_FILE_INFORMATION info;
  if (!dir.isOpen() || !::GetFileInformationByHandle(dir.get(), &info))
    return std::nullopt;
  wchar_t name[64];
  std::swprintf(name, std::size(name), L"labelist-dir-%08lx-%08lx%08lx",
                static_cast<unsigned long>(info.dwVolumeSerialNumber),
                static_cast<unsigned long>(info.nFileIndexHigh),
                static_cast<unsigned long>(info.nFileIndexLow));
  return std::wstring(name);
}

}  // namespace

DirectoryLock::State lockCurrentDirectory(std::intptr_t& handle) {
  const std::optional<std::wstring> name = lockNameOfCurrentDirectory();
  if (!name)
    return DirectoryLock::State::Unavailable;
  // Runs of other sessions see the global name; where it cannot be made, the
  // session's own serves.
  for (const wchar_t* space : {L"Global\\", L"Local\\"}) {
    HANDLE mutex = ::CreateMutexW(nullptr, FALSE, (space + *name).c_str());
    if (mutex == nullptr)
      continue;
    if (::GetLastError() == ERROR_ALREADY_EXISTS) {
      ::CloseHandle(mutex);
      return DirectoryLock::State::Busy;
    }
    handle = reinterpret_cast<std::intptr_t>(mutex);
    return DirectoryLock::State::Held;
  }
  return DirectoryLock::State::Unavailable;
}

void unlockDirectory(std::intptr_t handle) {
  ::CloseHandle(reinterpret_cast<HANDLE>(handle));
}

unsigned catchStopSignals() {
  return ::SetConsoleCtrlHandler(noteStopEvent, TRUE) ? 1 : 0;
}

void releaseStopSignals(unsigned caught) {
  if (caught != 0)
    ::SetConsoleCtrlHandler(noteStopEvent, FALSE);
}

int stoppedExitStatus(int) {
  return 1;
}

bool isTerminalNow(ConsoleStream stream) {
  DWORD mode;
  const DWORD which = stream == ConsoleStream::Output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE;
  return ::GetConsoleMode(::GetStdHandle(which), &mode) != 0;
}

}  // namespace dos
