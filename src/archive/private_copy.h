// An archive copied into the run's private directory, for an archiver to
// work on away from the file area, and what the archiver left there put in
// the archive's place by the one replace routine.
#pragma once

#include <string>
#include <string_view>

#include "archive/own_way.h"
#include "util/private_directory.h"
#include "util/replace.h"
#include "util/result.h"

class PrivateCopy {
 public:
  PrivateCopy() = default;
  PrivateCopy(const PrivateCopy&) = delete;
  PrivateCopy& operator=(const PrivateCopy&) = delete;
  // The private directory is emptied, however the step ended.
  ~PrivateCopy();

  // Opens the archive `name` (a file of the current directory as the
  // directory search found it, refused for Change where DOS would refuse
  // it) and copies it a block at a time, its holes kept, to the
  // workspace's private directory as `copyName`.
  Status make(OwnWorkspace& workspace, const std::string& name, dos::ReplaceableFile::Access access,
              const std::string& copyName);

  // The directory the copy lies in, and the copy's host path.
  const dos::PrivateDirectory& directory() const { return *directory_; }
  std::string path() const { return directory_->pathOf(copyName_); }

  // Puts the copy, as the archiver left it, in the archive's place, where
  // it differs from the archive as read: the bytes both begin and end with
  // alike are copied from the archive in blocks, and only what lies between
  // is read into memory, at most 64 MiB (refused above). The archive is
  // left as it was where the copy cannot be read. It takes the archive's
  // place with the archive's modification time.
  Status putInPlace(const dos::NewFileNote& note);
  // The archive has the modification time it had as it was copied: left
  // as it was, or replaced with that time.
  bool modifiedTimeKept() const { return !replaced_ || archive_.modifiedTimeKept(); }

 private:
  dos::ReplaceableFile archive_;
  const dos::PrivateDirectory* directory_ = nullptr;
  std::string copyName_;
  bool replaced_ = false;
  std::string name_;
};
