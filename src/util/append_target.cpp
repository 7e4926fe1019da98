/*
 * Opens append targets from a placed file or a typed path; a path is placed first and then takes
 * the same route. The try forms turn a null stream into a reason read from errno.
 */
#include "util/append_target.h"

#include <cerrno>

#include "util/dos_host.h"
#include "util/names.h"

namespace dos {

TextFile openAppendTarget(const FileInFolder& file, OpenMode mode, bool inFileArea) {
  const bool current = file.folder.isCurrent();
  const FileInFolder exact(file.folder, file.nameIn(current));
  return openText(exact, mode, inFileArea || current);
}

Result<TextFile> tryOpenAppendTarget(const FileInFolder& file, OpenMode mode, bool inFileArea) {
  // Cleared so that a failure that sets no errno is not explained by an older one.
  errno = 0;
  TextFile stream = openAppendTarget(file, mode, inFileArea);
  if (stream)
    return stream;
  if (errno == ELOOP)
    return failure("it is a symbolic link, which the run never writes through");
  return failure(openFailureReason(errno, "no regular file"));
}

TextFile openAppendTarget(const std::string& path, OpenMode mode, bool inFileArea) {
  Result<FileInFolder> file = placeTyped(path);
  // The reason is lost here; tryOpenAppendTarget keeps it.
  if (!file)
    return nullptr;
  return openAppendTarget(*file, mode, inFileArea);
}

Result<TextFile> tryOpenAppendTarget(const std::string& path, OpenMode mode, bool inFileArea) {
  errno = 0;
  Result<FileInFolder> file = placeTyped(path);
  if (!file)
    return failure(file.reason());
  return tryOpenAppendTarget(*file, mode, inFileArea);
}

}  // namespace dos
