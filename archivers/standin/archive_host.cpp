/*
 * Opens and reads an archive through dos::ReplaceableFile, and remembers whether the last open
 * asked for change, because rewrite refuses to replace anything otherwise.
 */
#include "archive_host.h"

std::string OpenArchive::open(const std::string& path, bool forChange) {
  forChange_ = forChange;
  const dos::ReplaceableFile::Access access =
      forChange ? dos::ReplaceableFile::Access::Change : dos::ReplaceableFile::Access::Read;
  Status opened = file_.open(path, access);
  // Reading is tried only after a successful open, so the first failure is the one reported.
  if (opened)
    opened = file_.read();
  return opened.reason();
}

std::string OpenArchive::rewrite(const Bytes& content, const dos::NewFileNote& note) {
  if (!forChange_)
    return "no archive open for change";
  const std::string_view bytes(reinterpret_cast<const char*>(content.data()), content.size());
  return file_.replace(bytes, {}, note).reason();
}
