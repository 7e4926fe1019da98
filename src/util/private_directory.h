// A directory of the run's own, away from the file area.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "util/file_identity.h"
#include "util/result.h"

namespace dos {

// A directory of the run's own under the temporary directory (TMPDIR on
// POSIX, the user's temporary folder on Windows) that nobody else may enter:
// where an outside program works on copies, away from the file area. It
// goes, with the files in it, when the object goes.
class PrivateDirectory {
 public:
  // Told of the directory as it is about to be made (`made` false; the
  // identity holds only the moment, in place of a change time) and once it
  // is made, so that a run killed in between leaves no folder unrecorded.
  using Note =
      std::function<void(const std::string& path, const FileIdentity& identity, bool made)>;

  static Result<PrivateDirectory> make(const Note& note = {});
  PrivateDirectory(PrivateDirectory&& other) noexcept;
  PrivateDirectory& operator=(PrivateDirectory&& other) noexcept;
  PrivateDirectory(const PrivateDirectory&) = delete;
  PrivateDirectory& operator=(const PrivateDirectory&) = delete;
  ~PrivateDirectory();

  // Its own path, and what it is (its device and inode), for the journal.
  const std::string& path() const { return path_; }
  FileIdentity identity() const;
  // The host's path of the file `name` in it.
  std::string pathOf(const std::string& name) const;
  // Writes the file, made anew or emptied first.
  Status write(const std::string& name, std::string_view bytes) const;
  // The bytes of the file, up to the size it had when opened.
  Result<std::string> read(const std::string& name) const;
  // Removes every file in it.
  void clear() const;

 private:
  explicit PrivateDirectory(std::string path) : path_(std::move(path)) {}
  void remove();
  std::string path_;
};

}  // namespace dos
