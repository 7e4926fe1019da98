// PATH's parts on Windows: entries parted by ';', quotes dropped, a folder
// from the root one that begins at a drive's root or a share, a program's
// name tried with ".exe" (or, for the command processor, PATHEXT's
// extensions), and a program any file that is no folder.
#include "util/host_win32.h"

#include <algorithm>

#include "util/dos_host.h"

namespace dos {

namespace {

bool isSeparator(char c) {
  return c == '\\' || c == '/';
}

}  // namespace

char pathListSeparator() {
  return ';';
}

std::optional<std::string> absolutePathFolder(std::string_view entry) {
  std::string folder(entry);
  folder.erase(std::remove(folder.begin(), folder.end(), '"'), folder.end());
  const bool fromDrive = folder.size() >= 3 && startsWithDrive(folder) && isSeparator(folder[2]);
  const bool fromShare = folder.size() >= 2 && folder[0] == '\\' && folder[1] == '\\';
  if (!fromDrive && !fromShare)
    return std::nullopt;
  return folder;
}

std::vector<std::string> programEndings(StartedBy by) {
  if (by == StartedBy::Run)
    return {".exe", ""};
  // The extensions that cmd.exe tries, as PATHEXT lists them.
  std::vector<std::string> endings;
  const std::string list = getEnv("PATHEXT").value_or(".COM;.EXE;.BAT;.CMD");
  for (std::string::size_type start = 0; start < list.size();) {
    std::string::size_type end = list.find(';', start);
    if (end == std::string::npos)
      end = list.size();
    if (end > start && list[start] == '.')
      endings.push_back(list.substr(start, end - start));
    start = end + 1;
  }
  return endings;
}

bool isProgramFile(const std::string& path) {
  const DWORD attributes = ::GetFileAttributesW(toWide(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !isDirectory(attributes);
}

}  // namespace dos
