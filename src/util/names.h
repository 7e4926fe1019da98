// File names, the directory search, exact names, drives and the current
// directory, as DOS has them: names that ignore letter case, DOS wildcards,
// a current directory (per drive where the host has drives). The hosts'
// names are bytes in the DOS code page, never transcoded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "util/result.h"

namespace dos {

// ---------------------------------------------------------------------------
// Names and paths

// True for a character that separates directory names on this host.
bool isPathSeparator(char c);
// The separator used when the program joins a directory and a name.
char pathSeparator();

// The path as an absolute one, from the current drive and directory, so
// that it names the same file after the current directory has changed.
// Unchanged when it already is absolute (or cannot be made so).
std::string absolutePath(const std::string& path);

// Whether a file of this host could bear the name: not empty, "." or
// "..", at most 255 bytes, and none of the bytes the host keeps out of a
// name (a separator and NUL; on Windows also control bytes, * ? " < > |
// and a blank or a dot at its end).
bool couldNameAFile(std::string_view name);
constexpr std::size_t kLongestName = 255;

// True where the host's file names ignore letter case (Windows), so that a
// name written in any case names the same file for every reader; false where
// readers compare names byte for byte (POSIX).
bool namesIgnoreCase();

// True when both names lead to one and the same existing file.
bool sameFile(const std::string& a, const std::string& b);

// ---------------------------------------------------------------------------
// Directory search

// DOS findfirst matching: name and extension (split at the last dot) are
// compared separately, letter case ignored; '?' matches one character, or
// none at the end of its half; '*' matches the rest of its half.
bool matchWildcard(std::string_view pattern, std::string_view name);

// findfirst/findnext with search attribute 0 in the current directory: the
// ordinary files (no directories, links, hidden or system files) whose names
// match the wildcard, in byte-wise sorted order. A wildcard with a directory
// part finds nothing, since the names found are opened bare.
std::vector<std::string> findFiles(const std::string& wildcard);

// The names of every entry of the current directory, of any kind, hidden
// and system ones too ("." and ".." left out), in byte-wise order: what a
// record's name may find there.
std::vector<std::string> entryNames();

// The current directory read once, every entry of it (hidden names, links
// and folders too), for all the searches of one area: the files to take,
// the run's own files among them, and descript.ion under other letter case.
class DirectoryListing {
 public:
  // The entries there now; none when the directory cannot be read.
  static DirectoryListing ofCurrent();

  // findFiles over these entries: views of the names the listing holds.
  std::vector<std::string_view> findFiles(const std::string& wildcard) const;
  // namesInOtherCase over these entries.
  std::vector<std::string> namesInOtherCase(const std::string& name) const;
  // entryNames over these entries, in the order the directory gave them.
  std::vector<std::string> entryNames() const;
  // The entries one by one, in the order the directory gave them, "." and
  // ".." among them where the host lists them.
  std::size_t size() const { return entries_.size(); }
  std::string_view nameAt(std::size_t entry) const { return nameOf(entries_[entry]); }

 private:
  struct Entry {
    std::uint32_t offset = 0;  // of its name in names_
    std::uint16_t length = 0;
    std::uint8_t hostKind = 0;  // what the host's search told of it
  };
  void add(std::string_view name, std::uint8_t hostKind);
  std::string_view nameOf(const Entry& entry) const {
    return std::string_view(names_).substr(entry.offset, entry.length);
  }
  // The host's own: an ordinary file (no folder, link, hidden or system
  // file), as findFiles takes them.
  bool isOrdinaryFile(const Entry& entry) const;

  std::string names_;  // the names one after the other
  std::vector<Entry> entries_;
  bool onFat_ = false;  // where the file system keeps the DOS attributes itself
};

// ---------------------------------------------------------------------------
// Exact names
//
// The names of a file area are chosen by strangers. An exact name never
// becomes a path and never follows a link planted in the area.

// A name of the current directory taken exactly as it is: a name as the
// directory search found it, or one of the run's own files. It is never
// split at a separator, never looked up under other letter case, and never
// followed through a symlink.
struct Exact {
  explicit Exact(std::string entry) : name(std::move(entry)) {}
  std::string name;
};

// Whether the directory is `top` or lies below it, as the file system leads
// up from it (a directory reached through a link lies where the link leads).
bool liesWithin(const std::string& directory, const std::string& top);

enum class EntryKind {
  Missing,
  Regular,
  Directory,
  Other,  // a symlink (for an exact name), FIFO, device or socket
};

// What the exact name is in the current directory, symlinks not followed.
EntryKind entryKind(const Exact& name);
// What a path as typed (through hostPath) leads to, symlinks followed.
EntryKind entryKind(const std::string& path);

// The names of the current directory's entries, of any kind, that equal
// `name` once A-Z are taken as a-z, the name itself left out, in byte-wise
// order. None where names ignore case (Windows): there every spelling names
// the one file.
std::vector<std::string> namesInOtherCase(const std::string& name);

// Whether a wildcard names a place of its own (a directory part, or a drive
// on a host with drives): it then finds nothing, since the names found are
// opened bare in the current directory.
bool wildcardHasPlace(const std::string& wildcard);

// ---------------------------------------------------------------------------
// Drives and the current directory

// The current drive and directory in the host's form; empty when it cannot
// be read.
std::string getCwd();
// setdisk: 0 is drive A. Fails where the host has no such drive.
Status setDrive(int drive);
// chdir, with or without a drive in the path.
Status changeDir(const std::string& path);

}  // namespace dos
