// Walking directories on a Windows host (dir_walk.h).
//
// Windows cannot enter a directory through a handle: each place holds one
// that keeps the directory from being renamed or removed while the walk
// holds it, and is entered and searched by the handle's own final path,
// never by a path rebuilt from names. A directory that is a reparse point
// (a junction or a link) is never walked into.

// windows.h comes before every other Windows header.
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "util/dir_walk.h"
#include "util/dos_host.h"
#include "util/host_win32.h"
#include "util/names.h"

namespace dos {

namespace {

bool isWalkedDirectory(DWORD attributes) {
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
         (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
}

HANDLE handleOf(std::intptr_t handle) {
  return reinterpret_cast<HANDLE>(handle);
}

}  // namespace

void DirectoryPlace::closeHandle(std::intptr_t handle) {
  ::CloseHandle(handleOf(handle));
}

Result<DirectoryPlace> DirectoryPlace::current() {
  const HANDLE held = openHeldFolder(L".", false);
  if (held == INVALID_HANDLE_VALUE)
    return failure("the current directory cannot be read");
  const std::string path = usualPathOf(held);
  return DirectoryPlace(reinterpret_cast<std::intptr_t>(held), 0, path.empty() ? getCwd() : path);
}

Result<std::vector<std::string>> DirectoryPlace::subdirectoryNames() const {
  std::vector<std::string> names;
  WIN32_FIND_DATAW entry;
  FindHandle search(finalPathOf(handleOf(handle_)) + L"\\*", entry);
  if (!search.isOpen())
    return failure("the directory cannot be read");
  do {
    if (!isWalkedDirectory(entry.dwFileAttributes))
      continue;
    const std::string name = usableName(entry);
    if (!name.empty() && name[0] != '.')
      names.push_back(name);
  } while (search.next(entry));
  std::sort(names.begin(), names.end());
  return names;
}

Result<DirectoryPlace> DirectoryPlace::subdirectory(const std::string& name) const {
  if (!isEntryName(name))
    return failure("it is no longer a directory");
  const HANDLE held = openHeldFolder(finalPathOf(handleOf(handle_)) + L"\\" + toWide(name), true);
  if (held == INVALID_HANDLE_VALUE)
    return failure("it is no longer a directory");
  const std::string path = usualPathOf(held);
  return DirectoryPlace(reinterpret_cast<std::intptr_t>(held), 0,
                        path.empty() ? withoutTrailingSeparator(path_) + "\\" + name : path);
}

// Entered by the path the system gives the held directory, which cannot
// have been renamed meanwhile.
Status DirectoryPlace::enter() const {
  const std::string path = usualPathOf(handleOf(handle_));
  if (!changeDir(path.empty() ? path_ : path))
    return failure("it cannot be entered");
  return success();
}

}  // namespace dos
