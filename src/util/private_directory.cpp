// The run's private directory, made under a name of its own in the host's
// temporary folder, alike on every host.
#include <string>
#include <utility>

#include "util/dos_host.h"
#include "util/files.h"
#include "util/private_directory.h"

namespace dos {

// Tries up to 100 names until makeOwnFolder creates a folder: false means the name was taken and
// leads to another, while a failure ends the search. From then on a non-empty path_ stands for
// ownership. Moves hand the path over and leave the source empty, so that only one object removes
// the folder.
Result<PrivateDirectory> PrivateDirectory::make(const Note& note) {
  const Result<std::string> base = temporaryFolder();
  if (!base)
    return failure(base.reason());
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string path = *base + privateName("labelist-");
    if (note)
      note(path, FileIdentity{0, 0, changeTimeNow()}, false);
    const Result<bool> made = makeOwnFolder(path);
    if (!made)
      return failure("cannot make a private directory: " + made.reason());
    if (*made) {
      PrivateDirectory directory(path);
      if (note)
        note(path, directory.identity(), true);
      return directory;
    }
  }
  return failure("cannot make a private directory: every name tried was taken");
}

FileIdentity PrivateDirectory::identity() const {
  // The default identity stands in where none can be had.
  return folderIdentityOf(path_).value_or(FileIdentity{});
}

PrivateDirectory::PrivateDirectory(PrivateDirectory&& other) noexcept
    : path_(std::exchange(other.path_, std::string())) {}

PrivateDirectory& PrivateDirectory::operator=(PrivateDirectory&& other) noexcept {
  // Without this test, a move onto itself would remove the folder it still holds.
  if (this != &other) {
    remove();
    path_ = std::exchange(other.path_, std::string());
  }
  return *this;
}

PrivateDirectory::~PrivateDirectory() {
  remove();
}

}  // namespace dos
