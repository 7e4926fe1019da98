// A file's contents replaced as one step, the file kept as it was: its
// mode, owner, group, extended attributes (or on Windows its security and
// attribute word) and every name it has. The one routine for every file the
// program and the stand-in archivers rewrite, in a small library of its own
// (labelist_replace) that both link; each host's part is in
// replace_posix.cpp or replace_win32.cpp.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "util/file_identity.h"
#include "util/result.h"

namespace dos {

// Told of the new file made beside the one replaced, so that what a run
// killed before it took that file's place left can be removed later (see
// journal.h): just before it gets its name (`complete` false: its device and
// inode, and as its change time the moment it is named), and once it is
// complete, just before it takes the file's place (`complete` true).
using NamingNote =
    std::function<void(const std::string& name, const FileIdentity& identity, bool complete)>;

// A file written over in place kept so that a run killed in the middle of
// it can be undone: before a byte is written, `keep` is given the file's
// name and identity, where the rewrite begins, the bytes from there that it
// writes over and the ones it writes; true once they are kept where the
// next run finds them. `done` follows once the file holds all of the one
// or the other again.
struct RewriteKeeper {
  std::function<bool(const std::string& name, const FileIdentity& file, std::size_t from,
                     std::string_view oldTail, std::string_view newTail)>
      keep;
  std::function<void()> done;
};

// What the replace routine tells of the files it makes and rewrites; either
// part may be missing.
struct NewFileNote {
  NewFileNote() = default;
  template <typename Named>
  requires(!std::is_same_v<std::decay_t<Named>, NewFileNote> &&
           std::is_invocable_v<Named&, const std::string&, const FileIdentity&, bool>)
      NewFileNote(Named named)
      : naming(std::move(named)) {}

  explicit operator bool() const { return static_cast<bool>(naming); }
  void operator()(const std::string& name, const FileIdentity& identity, bool complete) const {
    naming(name, identity, complete);
  }

  NamingNote naming;
  RewriteKeeper keeper;
};

// The reason a file is not replaced because it is no longer the one read
// (of the kind Failure::Kind::ChangedDuringRun).
Failure changedDuringRun(const std::string& path);
// A file not read whole, or not rewritten in place from byte `from` on,
// because that is more than kLargestRead.
Failure tooLarge(const std::string& path);
Failure rewrittenTooFar(const std::string& path, std::uint64_t from);

namespace replacing {
struct RewritePlan;
}

// One piece of a file's new contents, in order: `length` bytes of the file
// as it was opened, from `from`, copied as they are; or new bytes.
struct FilePart {
  static FilePart copied(std::uint64_t from, std::uint64_t length) {
    return {true, from, length, {}};
  }
  static FilePart written(std::string_view bytes) { return {false, 0, bytes.size(), bytes}; }
  bool fromFile = false;
  std::uint64_t from = 0;
  std::uint64_t length = 0;
  std::string_view bytes;
};

class ReplaceableFile {
 public:
  enum class Access {
    Read,    // to be read; it may still be replaced as it is
    Change,  // to be changed: a read-only file is refused, as DOS refuses it
  };

  ReplaceableFile();
  ~ReplaceableFile();
  ReplaceableFile(const ReplaceableFile&) = delete;
  ReplaceableFile& operator=(const ReplaceableFile&) = delete;

  // Opens the file at `path`. Only a regular file is taken, never one
  // reached through a symbolic link. For Change, a file its owner may not
  // write (the DOS read-only attribute, as Samba and the FAT driver show it;
  // the super-user is refused it too) or this user may not write is refused.
  Status open(const std::string& path, Access access);
  // The same for the file `name` (one name, no path) of the folder open as
  // `folder` (the host's handle of a directory, HeldFolder::handle): it is
  // opened, and its new copy made and moved into its place, relative to
  // that folder, never by a path.
  Status open(std::intptr_t folder, const std::string& name, Access access);
  // Reads the opened file whole, into contents(); a file larger than
  // kLargestRead is refused (tooLarge), never read.
  Status read();
  static constexpr std::uint64_t kLargestRead = std::uint64_t{1} << 30;
  const std::vector<unsigned char>& contents() const { return contents_; }
  // The `length` bytes of the opened file from `offset`, read without
  // reading the rest; fewer where the file ends sooner.
  Result<std::vector<unsigned char>> readRange(std::uint64_t offset, std::size_t length) const;
  // The file as it was opened.
  const FileState& state() const { return state_; }
  // Whether the last open refused the file as read-only: its owner may not
  // write it (on Windows: its read-only attribute).
  bool refusedAsReadOnly() const { return refusedAsReadOnly_; }
  // The read-only bit of the DOS attribute word that Samba keeps beside the
  // opened file (user.DOSATTRIB; the FAT driver shows its own as the
  // owner's missing write bit, which open refuses for Change), read once
  // with the file's other attributes, from the open file. False for a file
  // opened to be read.
  bool dosReadOnly() const;
  // From now on the new bytes take the file's place with the modification
  // time it had when it was opened, set on the new file before it does
  // (where the host can: modifiedTimeKept says whether the last replace
  // did).
  void keepModifiedTime() { keepModifiedTime_ = true; }
  bool modifiedTimeKept() const { return modifiedTimeKept_; }
  // Writes the opened file, as far as it was when opened, to the file at
  // `path` (a path of the run's own, made anew or emptied, never reached
  // through a link), a block at a time, its holes kept where the host shows
  // them.
  Status copyTo(const std::string& path) const;

  // Puts `bytes` in the place of the opened file. They go to a new file
  // beside it, made only where its name is free (`newName`, or else the
  // first free one of PATH.$0, PATH.$1, ...), which gets the file's mode,
  // owner, group and extended attributes and then takes its place in one
  // step, so that a reader sees either the old or the new file. A file with
  // more than one name (hard links), or one whose owner, group or attributes
  // a new file could not be given, is written over in place instead (from
  // the first byte that differs from what read() gave), so that it stays
  // the same file; it is never left cut short: the room for the new bytes
  // is reserved first (posix_fallocate, or the new end of the file on
  // Windows) and nothing is written where there is none, and where a write
  // fails after that, the old bytes are written back; a rewrite in place is
  // first kept by the note's keeper where it has one (refused when it cannot
  // be kept). Refused, the file left alone, when something else has taken
  // its name since it was opened, or when the file is no longer as it was
  // opened (its size, contents or inode changed: changedDuringRun), checked
  // once more just before the new bytes take its place.
  Status replace(std::string_view bytes, const std::string& newName = {},
                 const NewFileNote& note = {});
  // The same, where the new file is the opened one's first `kept` bytes as
  // they are, followed by `tail`: those are copied in blocks, never read
  // whole, and a rewrite in place reads and writes only what follows them.
  Status replaceKeeping(std::uint64_t kept, std::string_view tail, const std::string& newName = {},
                        const NewFileNote& note = {});
  // The same, where the new file is `parts` in order: the opened file's own
  // bytes are copied in blocks wherever they go (holes kept), never read
  // whole. A rewrite in place writes from the first part that does not stay
  // where it is, and reads at most kLargestRead of the file from there
  // (rewrittenTooFar otherwise).
  Status replaceParts(const std::vector<FilePart>& parts, const std::string& newName = {},
                      const NewFileNote& note = {});

 private:
  Status openHere(const std::string& path, Access access);
  bool isOpen() const;
  // What was known of the file opened last forgotten, as `path` is opened.
  void startOver(const std::string& path);
  // The host's read of the open file; its reason names the file.
  Status readOpenFile(std::uint64_t offset, std::size_t length,
                      std::vector<unsigned char>& bytes) const;
  // Whether the parts take no byte from beyond the file as opened.
  bool partsFit(const std::vector<FilePart>& parts) const;
  // For a rewrite in place: where the first part that does not stay where
  // it is begins, the new bytes from there and the old ones they replace;
  // refused where more than kLargestRead would be read (rewrittenTooFar).
  Status planRewrite(const std::vector<FilePart>& parts, replacing::RewritePlan& plan) const;

  struct Host;
  std::unique_ptr<Host> host_;
  std::string path_;
  std::vector<unsigned char> contents_;
  FileState state_;
  bool read_ = false;  // contents_ holds the file (an in-place rewrite needs it)
  bool refusedAsReadOnly_ = false;
  bool keepModifiedTime_ = false;
  bool modifiedTimeKept_ = false;
};

// The file at `path` replaced by `bytes` as ReplaceableFile::replace does;
// where no file has the name, the new file made through `newName` is moved
// there. With `expected`, the file must be there and still in that state
// (changedDuringRun otherwise).
Status replaceContents(const std::string& path, std::string_view bytes, const std::string& newName,
                       const NewFileNote& note = {}, const FileState* expected = nullptr);
// The same for the file `name` of the folder open as `folder` (see open).
Status replaceContents(std::intptr_t folder, const std::string& name, std::string_view bytes,
                       const std::string& newName, const NewFileNote& note = {});

}  // namespace dos
