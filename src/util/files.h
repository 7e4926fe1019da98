// What a file is and holds: its DOS time stamp, attributes and size, and the
// run's own files, made exclusively and never through a link, and removed
// only while they are still the file made. Every service below that reads,
// changes or removes a file of an exact name (names.h) takes a regular file
// only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "util/file_identity.h"
#include "util/replace.h"
#include "util/result.h"

namespace dos {

struct Exact;

// ---------------------------------------------------------------------------
// Time stamps

// A file's stamp as DOS gives it (time word, then date word; the bit layout
// is hours 11-15, minutes 5-10, two-second field 0-4 / years since 1980
// 9-15, month 5-8, day 0-4), together with what the host reported, so that
// writing back unchanged words restores the exact original time.
struct FileStamp {
  std::uint16_t time = 0;
  std::uint16_t date = 0;

  std::uint16_t readTime = 0;
  std::uint16_t readDate = 0;
  std::int64_t hostSeconds = 0;
  std::int64_t hostNanos = 0;
  // The words are yet to be worked out from the host time (see
  // getHostFileTime); until then they are 0.
  bool wordsPending = false;
};

// MM-DD-YY of a DOS date word, as a list's records give a date.
std::string dosDateText(std::uint16_t date);

// getftime: fails when the file cannot be opened or its time read. A path
// as typed is found under other letter case where it does not exist as
// written.
Result<FileStamp> getFileTime(const std::string& path);
Result<FileStamp> getFileTime(const Exact& name);
// The same with the host time alone: the local time the DOS words need is
// not free, and most steps never look at them. `withDosWords` works them out
// where a step does; a stamp without them sets the exact time read.
Result<FileStamp> getHostFileTime(const Exact& name);
// Fails when the host cannot give the local time of the stamp's host time.
Status withDosWords(FileStamp& stamp);
// setftime: fails when the time cannot be set, or when the words hold no
// time the host can represent (then the file is left as it was).
Status setFileTime(const Exact& name, const FileStamp& stamp);

// The size of a file in bytes; fails when it cannot be read.
Result<std::uint64_t> fileSize(const std::string& path);
Result<std::uint64_t> fileSize(const Exact& name);

// ---------------------------------------------------------------------------
// Attributes

constexpr unsigned attrReadOnly = 0x01;
constexpr unsigned attrHidden = 0x02;
constexpr unsigned attrSystem = 0x04;
constexpr unsigned attrArchive = 0x20;

// The DOS attribute word of a file; 0 where the file system keeps none.
unsigned getAttributes(const Exact& name);
// True for a file that DOS would refuse to change: the read-only bit of its
// DOS attribute word (the FAT attribute, or Samba's user.DOSATTRIB in either
// form), and on POSIX also a file whose owner may not write it.
bool isReadOnly(const Exact& name);
// Sets the attribute word. Where the file system keeps no DOS attributes
// this silently does nothing and succeeds.
Status setAttributes(const Exact& name, unsigned attributes);

// ---------------------------------------------------------------------------
// The run's own files

// Makes a file of exactly that name, for the run, with the bytes in it, and
// gives what the file is once written (see identityOf); fails (and leaves
// no file behind) when the name is taken by anything at all (file, link,
// FIFO, directory) or the file cannot be made. Where the host can, it is written
// before it gets its name, so that it is there whole or not at all. `note`
// is told of it as the replace routine tells of its new files (replace.h).
Result<FileIdentity> makeOwnFile(const Exact& name, const std::string& bytes,
                                 const NewFileNote& note = {});
// What the regular file of that exact name is; none for anything else.
std::optional<FileIdentity> identityOf(const Exact& name);
// When the regular file of that name and identity was made, where the host
// keeps a time that no change of the file moves; none elsewhere.
std::optional<std::int64_t> birthTimeOf(const Exact& name, const FileIdentity& identity);
// Removes the file while it is still the one of that identity; a name
// taken by another file since is left alone. Succeeds when the file is
// gone (or was gone already).
Status removeIfSame(const Exact& name, const FileIdentity& identity);

// The bytes of a regular file; fails for a missing file, a link or anything
// else, or when it cannot be read. Reads at most the size the file had when
// opened.
Result<std::string> readRegularFile(const Exact& name);
// True when the entry belongs to the user running the program or to the
// owner of the current directory: the directory's own file, not one that
// a stranger put there. False where the host keeps no owners of this kind
// (Windows, whose names ignore case, so that no file can pose as another
// by its case).
bool ownedByRunnerOrDirectoryOwner(const Exact& name);
// The file of the current directory that stands for `name` where names are
// case-sensitive: `name` itself when it is there; else the one entry that
// equals it ignoring case, when that is a regular file of the directory's
// own (see above). What else equals it ignoring case is left alone.
struct FileInAnyCase {
  std::string name;     // the file to take (`name` when none other is)
  bool exists = false;  // that file is there
  std::vector<std::string> leftAlone;
  bool leftAloneAsAnothersFile = false;  // the only one, refused as a stranger's
};
FileInAnyCase fileInAnyCase(const std::string& name);
// The same among `inOtherCase`, the names of the directory equal to `name`
// but for letter case (DirectoryListing::namesInOtherCase).
FileInAnyCase fileInAnyCase(const std::string& name, std::vector<std::string> inOtherCase);

// A name of the run's own making: the prefix and random letters, which a
// stranger cannot foresee (the file is still made exclusively).
std::string privateName(const std::string& prefix);

// Whether the run can make its files in the directory, with the host's
// reason when not (Permission denied, Read-only file system): by making a
// file there that leaves nothing behind (one without a name where the host
// makes them, else one of a private name, gone when the check ends and
// removed only while that name is still the file made), or, where nothing
// may change (a dry run), by asking the host.
Status canMakeFilesIn(const std::string& dir, bool makeOne);

}  // namespace dos
