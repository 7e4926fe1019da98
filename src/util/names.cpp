// The names the run checks and makes alike on every host: the exact-name
// guard, drive letters, the file that stands for a name in any letter case,
// whether a directory lies within another, and the run's private names.
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "util/dos_host.h"
#include "util/files.h"
#include "util/names.h"

namespace dos {

// One pass over the name: it is asked of every file the run takes, often
// more than once.
bool isEntryName(const std::string& name) {
  if (name.empty() || name == "." || name == "..")
    return false;
  const std::string_view splitters = nameSplitters();
  for (const char c : name) {
    if (c == '\0')
      return false;
    for (const char splitter : splitters)
      if (c == splitter)
        return false;
  }
  return true;
}

bool startsWithDrive(const std::string& path) {
  return path.size() >= 2 && path[1] == ':' &&
         ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
}

FileInAnyCase fileInAnyCase(const std::string& name) {
  return fileInAnyCase(name, namesInOtherCase(name));
}

FileInAnyCase fileInAnyCase(const std::string& name, std::vector<std::string> inOtherCase) {
  FileInAnyCase chosen;
  chosen.name = name;
  chosen.leftAlone = std::move(inOtherCase);
  chosen.exists = entryKind(Exact(name)) != EntryKind::Missing;
  if (chosen.exists || chosen.leftAlone.size() != 1)
    return chosen;
  const Exact only(chosen.leftAlone.front());
  if (entryKind(only) != EntryKind::Regular)
    return chosen;
  if (!ownedByRunnerOrDirectoryOwner(only)) {
    chosen.leftAloneAsAnothersFile = true;
    return chosen;
  }
  chosen.name = only.name;
  chosen.exists = true;
  chosen.leftAlone.clear();
  return chosen;
}

bool liesWithin(const std::string& directory, const std::string& top) {
  // Up through each ".." as the file system goes (a link on the way leads
  // elsewhere), never by the letters of the path.
  std::string at = directory.empty() ? "." : directory;
  for (int level = 0; level < 256; ++level) {
    if (sameFile(at, top))
      return true;
    std::string up = at + pathSeparator() + "..";
    if (sameFile(up, at))
      return false;  // the root
    at = std::move(up);
  }
  return false;
}

std::string privateName(const std::string& prefix) {
  static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  constexpr std::size_t kRandomLetters = 6;
  std::random_device source;
  std::uniform_int_distribution<std::size_t> pick(0, sizeof kLetters - 2);
  std::string name = prefix;
  for (std::size_t i = 0; i < kRandomLetters; ++i)
    name += kLetters[pick(source)];
  return name;
}

}  // namespace dos
