// Walking a tree of directories in a file area where strangers may put links
// while the walk goes on: every directory is held open, so that going into
// it, or back to it, never follows a link put in its place meanwhile.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "util/result.h"

namespace dos {

class DirectoryPlace {
 public:
  // The current directory.
  static Result<DirectoryPlace> current();

  DirectoryPlace(DirectoryPlace&& other) noexcept;
  DirectoryPlace& operator=(DirectoryPlace&& other) noexcept;
  DirectoryPlace(const DirectoryPlace&) = delete;
  DirectoryPlace& operator=(const DirectoryPlace&) = delete;
  ~DirectoryPlace();

  // The names of the subdirectories a walk enters, in byte order: real
  // directories (never a link to one) on this directory's file system, whose
  // names do not begin with a dot.
  Result<std::vector<std::string>> subdirectoryNames() const;
  // The subdirectory of exactly that name, refused when it is no longer a
  // directory of this file system (a link put in its place, say).
  Result<DirectoryPlace> subdirectory(const std::string& name) const;
  // Makes this directory the current one.
  Status enter() const;

 private:
  DirectoryPlace(std::intptr_t handle, std::uint64_t device, std::string path);
  void release();
  // The host's own: closes the handle that holds the directory open.
  static void closeHandle(std::intptr_t handle);
  static constexpr std::intptr_t noHandle = -1;

  std::intptr_t handle_;  // noHandle where the host holds none
  std::uint64_t device_;  // the file system it is on
  std::string path_;      // where the host needs one to enter it
};

}  // namespace dos
