// An archive opened by the stand-in, and its rewriting: what depends on the
// host (archive_host_posix.cpp, archive_host_win32.cpp).
#pragma once

#include <memory>
#include <string>

#include "bytes.h"

class OpenArchive {
 public:
  OpenArchive();
  ~OpenArchive();
  OpenArchive(const OpenArchive&) = delete;
  OpenArchive& operator=(const OpenArchive&) = delete;

  // Opens the archive at `path` and reads it whole. Only a regular file is
  // taken, never one reached through a symbolic link. With `forChange`, a
  // file without write permission is refused, as DOS refuses a read-only
  // file. An error message, or empty.
  std::string open(const std::string& path, bool forChange);

  const Bytes& content() const { return content_; }

  // Puts `content` in place of the archive opened for change. The new
  // contents go to a new file beside it, which gets the archive's mode,
  // owner, group and extended attributes and then replaces it in one step,
  // so that readers see either the old or the new archive. An archive with
  // more than one name (hard links), or one whose owner, group or extended
  // attributes a new file could not be given, is rewritten in place
  // instead, so that it stays the same file. The archive is refused when
  // something else has taken its name since it was opened. An error
  // message, or empty.
  std::string rewrite(const Bytes& content);

 private:
  struct Host;
  std::unique_ptr<Host> host_;
  std::string path_;
  Bytes content_;
};
