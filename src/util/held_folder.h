// Folders the run holds open, and the files it opens in them. A file that
// the run reaches again and again (the list, the -t file, the error log) is
// opened relative to its folder, held from the moment it was found, never by
// a path rebuilt from names: a folder that a stranger renames away, or
// replaces with a link, while the run goes leads no file elsewhere, a name
// read from the disk is never taken apart at a separator, and the way down
// may be longer than any path the system takes.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "util/file_identity.h"
#include "util/names.h"
#include "util/result.h"
#include "util/text_stream.h"

namespace dos {

struct FileStamp;

class HeldFolder {
 public:
  // The current directory.
  static Result<HeldFolder> current();
  // The folder a path as the user typed it leads to (its separators those
  // of DOS, links on the way followed), from the current directory.
  static Result<HeldFolder> typed(const std::string& path);

  // The folder `path` (separators as typed) below this one, every name on
  // the way entered without following a link.
  Result<HeldFolder> below(const std::string& path) const;
  // Whether it is the current directory now.
  bool isCurrent() const;

  // The host's handle, for the host's files.
  std::intptr_t handle() const;

 private:
  struct Held;
  explicit HeldFolder(std::shared_ptr<const Held> held) : held_(std::move(held)) {}
  std::shared_ptr<const Held> held_;
};

// A file by the folder that holds it and its name there (an entry name, no
// path).
struct FileInFolder {
  FileInFolder(HeldFolder in, std::string entry, std::string typed = {})
      : folder(std::move(in)), name(std::move(entry)), asTyped(std::move(typed)) {}

  HeldFolder folder;
  std::string name;
  // For a file placed by a path as typed: its last name exactly as typed,
  // where `name` is the one that exists in other letter case. A file of the
  // current directory is taken by its exact name (names.h), so this one is
  // opened while the folder is the current directory.
  std::string asTyped;

  const std::string& nameIn(bool folderIsCurrent) const {
    return folderIsCurrent && !asTyped.empty() ? asTyped : name;
  }
};

// Whether the folder is `top` or lies below it, as the file system leads up
// from it.
bool liesWithin(const HeldFolder& folder, const HeldFolder& top);

// Whether the run can make files in the folder, as canMakeFilesIn (files.h)
// asks it of a directory by its path.
Status canMakeFilesIn(const HeldFolder& folder, bool makeOne);

// The file a path as the user typed it names, from the current directory:
// its folder, held from now on, and its last name; why not, when the folder
// does not open.
Result<FileInFolder> placeTyped(const std::string& path);
// The same for a path of the file area (a list in a folder of the area, say):
// no folder on the way is entered through a link.
Result<FileInFolder> placeInArea(const std::string& path);

// Read or Append (created when missing) as openText does, relative to the
// folder; `withoutLinks`: the name is never taken through a symlink, as a
// file of the file area never is.
TextFile openText(const FileInFolder& file, OpenMode mode, bool withoutLinks);
Result<Text> readText(const FileInFolder& file, bool withoutLinks);
// What the name is in its folder, a symlink followed unless `withoutLinks`.
EntryKind entryKind(const FileInFolder& file, bool withoutLinks);
// True when both lead to one and the same existing file (links followed).
bool sameFile(const FileInFolder& a, const FileInFolder& b);
// What the regular file is now (its device, inode and change time), its
// name never taken through a link; none for anything else.
std::optional<FileIdentity> identityOf(const FileInFolder& file);
// When the regular file of that identity was made, as birthTimeOf(Exact)
// gives it.
std::optional<std::int64_t> birthTimeOf(const FileInFolder& file, const FileIdentity& identity);
// Removes the file where it is still the one of that identity; succeeds when
// it is gone, fails (notTheFileMade, or the host's reason) as
// removeIfSame(Exact) does.
Status removeIfSame(const FileInFolder& file, const FileIdentity& identity);
// The folder's device and inode (its change time left 0); fails when the
// host cannot tell them.
Result<FileIdentity> identityOf(const HeldFolder& folder);
// The regular file's modification time set to the stamp's, its name never
// taken through a link; stampUnset when it cannot be.
Status setFileTime(const FileInFolder& file, const FileStamp& stamp);

}  // namespace dos
