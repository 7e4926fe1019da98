// Names and paths on a POSIX host: host paths found under other letter case,
// exact names of the current directory, the directory search and the
// current directory (names.h).
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "util/dos_host.h"
#include "util/files.h"
#include "util/host_posix.h"
#include "util/names.h"
#include "util/text.h"

namespace dos {

namespace {

std::string foldedName(const std::string& name) {
  std::string folded = name;
  std::transform(folded.begin(), folded.end(), folded.begin(), asciiUpper);
  return folded;
}

// For every name of one directory in capitals, the byte-wise smallest entry
// that has it, so that the choice does not depend on the order of the
// directory.
struct DirListing {
  dev_t device = 0;
  ino_t inode = 0;
  timespec modified{};
  std::unordered_map<std::string, std::string> byFoldedName;
};

bool sameTime(const timespec& a, const timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// A listing is kept only for a directory that was last changed well before it
// was read: any later change gives the directory a newer time, so an
// unchanged time proves the listing current. A directory the run itself keeps
// changing is read anew for every name that is missing in it.
DirListing* cachedListing() {
  static DirListing listing;
  return &listing;
}

void readListing(DIR* dir, DirListing& listing) {
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    std::string& best = listing.byFoldedName[foldedName(name)];
    if (best.empty() || name < best)
      best = name;
  }
}

std::string scanFor(DIR* dir, const std::string& folded) {
  std::string best;
  while (const dirent* entry = ::readdir(dir)) {
    const char* name = entry->d_name;
    if (std::strlen(name) != folded.size() ||
        !std::equal(folded.begin(), folded.end(), name,
                    [](char f, char c) { return f == asciiUpper(c); }))
      continue;
    if (best.empty() || best > name)
      best = name;
  }
  return best;
}

// The entry of the directory that equals the name but for letter case; empty
// when there is none.
std::string findIgnoringCase(const std::string& dir, const std::string& name) {
  const std::string where = dir.empty() ? "." : dir;
  const std::string folded = foldedName(name);
  struct stat info;
  if (::stat(where.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
    return {};
  DirListing* cached = cachedListing();
  const bool current = cached->device == info.st_dev && cached->inode == info.st_ino &&
                       sameTime(cached->modified, info.st_mtim);
  if (!current) {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    DirHandle handle(where);
    if (handle.get() == nullptr)
      return {};
    if (info.st_mtim.tv_sec + 2 > now.tv_sec)
      return scanFor(handle.get(), folded);
    DirListing fresh;
    readListing(handle.get(), fresh);
    fresh.device = info.st_dev;
    fresh.inode = info.st_ino;
    fresh.modified = info.st_mtim;
    *cached = std::move(fresh);
  }
  const auto found = cached->byFoldedName.find(folded);
  return found == cached->byFoldedName.end() ? std::string() : found->second;
}

}  // namespace

EntryKind kindOf(const struct stat& info) {
  if (S_ISREG(info.st_mode))
    return EntryKind::Regular;
  if (S_ISDIR(info.st_mode))
    return EntryKind::Directory;
  return EntryKind::Other;
}

bool existsExactly(const std::string& path) {
  struct stat info;
  return ::lstat(path.c_str(), &info) == 0;
}

std::string withSlashes(const std::string& path) {
  std::string converted = path;
  std::replace(converted.begin(), converted.end(), '\\', '/');
  return converted;
}

std::string resolveIgnoringCase(const std::string& path) {
  std::string resolved;
  std::string::size_type start = 0;
  while (start <= path.size()) {
    std::string::size_type slash = path.find('/', start);
    if (slash == std::string::npos)
      slash = path.size();
    const std::string component = path.substr(start, slash - start);
    const std::string dir = resolved;
    if (start > 0)
      resolved += '/';
    if (!component.empty() && component != "." && component != ".." &&
        !existsExactly(resolved + component)) {
      const std::string match = findIgnoringCase(dir.empty() && start > 0 ? "/" : dir, component);
      if (match.empty())
        return resolved + path.substr(start);
      resolved += match;
    } else {
      resolved += component;
    }
    start = slash + 1;
  }
  return resolved;
}

bool lstatEntry(const Exact& name, struct stat& info) {
  return isEntryName(name.name) && ::lstat(name.name.c_str(), &info) == 0;
}

bool isRegularEntry(const Exact& name) {
  struct stat info;
  return lstatEntry(name, info) && S_ISREG(info.st_mode);
}

EntryKind entryKind(const Exact& name) {
  struct stat info;
  return lstatEntry(name, info) ? kindOf(info) : EntryKind::Missing;
}

EntryKind entryKind(const std::string& path) {
  struct stat info;
  return ::stat(hostPath(path).c_str(), &info) == 0 ? kindOf(info) : EntryKind::Missing;
}

std::string_view nameSplitters() {
  return "/";
}

// An entry's name (isEntryName), looked at where it lies: no NUL, no
// separator, neither "." nor "..".
bool couldNameAFile(std::string_view name) {
  if (name.empty() || name.size() > kLongestName || name == "." || name == "..")
    return false;
  return std::none_of(name.begin(), name.end(), [](char c) { return c == '\0' || c == '/'; });
}

bool isPathSeparator(char c) {
  return c == '/' || c == '\\';
}

char pathSeparator() {
  return '/';
}

std::string hostPath(const std::string& path) {
  const std::string converted = withSlashes(path);
  if (converted.empty() || existsExactly(converted))
    return converted;
  return resolveIgnoringCase(converted);
}

std::string absolutePath(const std::string& path) {
  const std::string converted = withSlashes(path);
  if (converted.empty() || converted.front() == '/')
    return converted;
  const std::string cwd = getCwd();
  if (cwd.empty())
    return converted;
  return cwd.back() == '/' ? cwd + converted : cwd + '/' + converted;
}

bool namesIgnoreCase() {
  return false;
}

bool sameFile(const std::string& a, const std::string& b) {
  struct stat first;
  struct stat second;
  return ::stat(hostPath(a).c_str(), &first) == 0 && ::stat(hostPath(b).c_str(), &second) == 0 &&
         first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

bool wildcardHasPlace(const std::string& wildcard) {
  return std::any_of(wildcard.begin(), wildcard.end(), isPathSeparator);
}

// The entry's type as the directory gave it (DT_UNKNOWN where the file
// system does not say).
DirectoryListing DirectoryListing::ofCurrent() {
  DirectoryListing listing;
  DirHandle dir(".");
  if (dir.get() == nullptr)
    return listing;
  listing.onFat_ = isFatFileSystem(".");
  while (const dirent* entry = ::readdir(dir.get()))
    listing.add(entry->d_name, static_cast<std::uint8_t>(entry->d_type));
  return listing;
}

// Names that begin with a dot are hidden here.
bool DirectoryListing::isOrdinaryFile(const Entry& entry) const {
  const std::string name(nameOf(entry));
  if (name.empty() || name[0] == '.')
    return false;
  if (entry.hostKind != DT_UNKNOWN ? entry.hostKind != DT_REG : !isRegularEntry(Exact(name)))
    return false;
  return (attributesOf(name, onFat_) & (attrHidden | attrSystem)) == 0;
}

std::vector<std::string> entryNames() {
  std::vector<std::string> names;
  DirHandle dir(".");
  if (dir.get() == nullptr)
    return names;
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..")
      names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string getCwd() {
  std::string buffer(256, '\0');
  while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE)
      return {};
    buffer.resize(buffer.size() * 2);
  }
  buffer.resize(buffer.find('\0'));
  return buffer;
}

Status setDrive(int) {
  return failure("this system has no drives");
}

Status changeDir(const std::string& path) {
  if (path.empty() || startsWithDrive(path))
    return failure("no such directory");
  if (::chdir(hostPath(path).c_str()) != 0)
    return failure(std::strerror(errno));
  return success();
}

}  // namespace dos
