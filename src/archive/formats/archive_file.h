// An archive as a file: opened through the program's one routine for
// replacing a file (util/replace.h), read by its format a range at a time,
// and replaced where its comment changed, the bytes its comment leaves as
// they were copied in blocks. The program's built-in archivers and the
// stand-in programs both work on archives through these.
#pragma once

#include <string>

#include "archive/formats/format.h"
#include "util/replace.h"

class OpenArchive : public ArchiveSource {
 public:
  // Opens the archive at `path`; nothing of it is read yet. Only a regular
  // file is taken, never one reached through a symbolic link. With
  // `forChange`, a file without write permission is refused, as DOS refuses
  // a read-only file.
  Status open(const std::string& path, bool forChange);
  // Whether open refused the archive as read-only (no write permission), or
  // the archive opened for change bears the DOS read-only attribute (as
  // Samba keeps it): DOS would refuse to change it.
  bool readOnlyForDos() const { return file_.refusedAsReadOnly() || file_.dosReadOnly(); }
  // The archive, where it is rewritten, keeps the modification time it had
  // when it was opened; modifiedTimeKept says whether it has that time
  // still (left as it was, or rewritten with it).
  void keepModifiedTime() { file_.keepModifiedTime(); }
  bool modifiedTimeKept() const { return !rewritten_ || file_.modifiedTimeKept(); }

  // The size the archive had when it was opened, and its bytes from there:
  // an archive of at most kReadWhole bytes is read whole at the first read,
  // and its bytes come from memory from then on (its first bytes, too, as
  // they are copied to its new file).
  uint64_t size() const override { return file_.state().size; }
  Result<Bytes> read(uint64_t offset, size_t length) const override;
  static constexpr uint64_t kReadWhole = uint64_t{64} << 10;

  // The archive read whole; one larger than 1 GiB is refused.
  Result<Bytes> content();
  // The archive as it was opened written to `path`, a file of the run's own,
  // a block at a time (dos::ReplaceableFile::copyTo).
  Status copyTo(const std::string& path) const { return file_.copyTo(path); }
  // Puts `parts` in place of the archive opened for change
  // (dos::ReplaceableFile::replaceParts).
  Status rewrite(const std::vector<dos::FilePart>& parts, const dos::NewFileNote& note = {});

  // Puts `content` in place of the archive opened for change, as
  // dos::ReplaceableFile::replace does: a new file that takes the archive's
  // place with its mode, owner, group and extended attributes, or the
  // archive written over in place where it has hard links.
  Status rewrite(const Bytes& content, const dos::NewFileNote& note = {});
  // The same for the archive as `commented` leaves it.
  Status rewrite(const CommentedArchive& commented, const dos::NewFileNote& note = {});

 private:
  mutable dos::ReplaceableFile file_;
  bool forChange_ = false;
  mutable bool heldWhole_ = false;
  bool rewritten_ = false;
};

// Sets the comment of the archive at `path` (a name already found): opened
// for change (only a regular file, never through a link, never a read-only
// one), changed in nothing but the comment, and replaced as a whole with its
// mode, owner, group, attributes and links kept; one that holds that
// comment already is left as it is. The archive is unchanged when it is
// refused. `note` is told of the new file made beside the archive before it
// takes the archive's place.
Status setCommentAt(const ArchiveFormat& format, const std::string& path, const Bytes& comment,
                    const dos::NewFileNote& note = {});
// The same for the archive `archive`, opened for change as `path`.
Status setComment(const ArchiveFormat& format, OpenArchive& archive, const std::string& path,
                  const Bytes& comment, const dos::NewFileNote& note = {});

// The listing of the archive at `path`, which names it as `shownName`, with
// its comment as lines of their own.
Result<Bytes> listingAt(const ArchiveFormat& format, const std::string& path,
                        const std::string& shownName);

// Whether the built-in code takes the archive at `path` for its comment
// (ArchiveFormat::check), the file opened to be read only.
Status checkAt(const ArchiveFormat& format, const std::string& path);
// Whether setCommentAt would take the archive at `path` and `comment` for
// it: the archive opened to be read only, its new bytes made in memory
// (ArchiveFormat::withComment) and not written; refused as setCommentAt
// refuses it, a comment the format cannot hold too.
Status checkCommentAt(const ArchiveFormat& format, const std::string& path, const Bytes& comment);
