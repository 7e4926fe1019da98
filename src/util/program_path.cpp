// Programs looked up on PATH by the program itself, in the entries that lead
// from the root alone: the same on every host, around the host's own rules
// for what PATH's entries look like and which files are programs
// (program_path_HOST.cpp).
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/dos_host.h"
#include "util/names.h"
#include "util/process.h"

namespace dos {

namespace {

// PATH's entries that lead from the root, as folders.
std::vector<std::string> absolutePathFolders() {
  std::vector<std::string> folders;
  const std::string path = getEnv("PATH").value_or("");
  const char separator = pathListSeparator();
  for (std::string::size_type start = 0; start <= path.size();) {
    std::string::size_type end = path.find(separator, start);
    if (end == std::string::npos)
      end = path.size();
    if (std::optional<std::string> folder =
            absolutePathFolder(std::string_view(path).substr(start, end - start)))
      folders.push_back(std::move(*folder));
    start = end + 1;
  }
  return folders;
}

std::optional<std::string> firstProgramOf(const std::string& path, StartedBy by) {
  for (const std::string& ending : programEndings(by))
    if (isProgramFile(path + ending))
      return path + ending;
  return std::nullopt;
}

}  // namespace

std::optional<std::string> findProgramOnPath(const std::string& name, StartedBy by) {
  if (name.empty() || name.find('\0') != std::string::npos)
    return std::nullopt;
  if (name.find_first_of(nameSplitters()) != std::string::npos) {
    if (!absolutePathFolder(name))
      return std::nullopt;
    return firstProgramOf(name, by);
  }
  for (std::string folder : absolutePathFolders()) {
    if (folder.find_last_of(nameSplitters()) != folder.size() - 1)
      folder += pathSeparator();
    if (std::optional<std::string> found = firstProgramOf(folder + name, by))
      return found;
  }
  return std::nullopt;
}

std::optional<std::string> findOnPath(const std::string& program) {
  if (std::optional<std::string> found = findProgramOnPath(program, StartedBy::Run))
    return found;
  return findProgramOnPath(program, StartedBy::CommandProcessor);
}

std::string cleanedPath() {
  std::string path;
  for (const std::string& folder : absolutePathFolders()) {
    if (!path.empty())
      path += pathListSeparator();
    path += folder;
  }
  return path;
}

}  // namespace dos
