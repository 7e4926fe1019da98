// An archive opened by the stand-in, and its rewriting, through the
// program's one routine for replacing a file (util/replace.h).
#pragma once

#include <string>

#include "bytes.h"
#include "util/replace.h"

class OpenArchive {
 public:
  // Opens the archive at `path` and reads it whole. Only a regular file is
  // taken, never one reached through a symbolic link. With `forChange`, a
  // file without write permission is refused, as DOS refuses a read-only
  // file. An error message, or empty.
  std::string open(const std::string& path, bool forChange);

  const Bytes& content() const { return file_.contents(); }

  // Puts `content` in place of the archive opened for change, as
  // dos::ReplaceableFile::replace does: a new file that takes the archive's
  // place with its mode, owner, group and extended attributes, or the
  // archive written over in place where it has hard links. An error
  // message, or empty.
  std::string rewrite(const Bytes& content, const dos::NewFileNote& note = {});

 private:
  dos::ReplaceableFile file_;
  bool forChange_ = false;
};
