// An archive as a file: read whole through the program's one routine for
// replacing a file (util/replace.h), handed to its format, and replaced as
// a whole where its comment changed. The program's built-in archivers and
// the stand-in programs both work on archives through these.
#pragma once

#include <string>

#include "archive/formats/format.h"
#include "util/replace.h"

class OpenArchive {
 public:
  // Opens the archive at `path` and reads it whole. Only a regular file is
  // taken, never one reached through a symbolic link. With `forChange`, a
  // file without write permission is refused, as DOS refuses a read-only
  // file.
  Status open(const std::string& path, bool forChange);

  const Bytes& content() const { return file_.contents(); }

  // Puts `content` in place of the archive opened for change, as
  // dos::ReplaceableFile::replace does: a new file that takes the archive's
  // place with its mode, owner, group and extended attributes, or the
  // archive written over in place where it has hard links.
  Status rewrite(const Bytes& content, const dos::NewFileNote& note = {});

 private:
  dos::ReplaceableFile file_;
  bool forChange_ = false;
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

// The listing of the archive at `path`, which names it as `shownName`, with
// its comment as lines of their own.
Result<Bytes> listingAt(const ArchiveFormat& format, const std::string& path,
                        const std::string& shownName);

// Whether the built-in code takes the archive at `path` for its comment
// (ArchiveFormat::check), the file opened to be read only.
Status checkAt(const ArchiveFormat& format, const std::string& path);
