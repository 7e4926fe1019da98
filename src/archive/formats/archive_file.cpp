#include "archive/formats/archive_file.h"

namespace {

// The reason, said of the archive at `path`.
Failure ofArchive(const std::string& path, const std::string& reason) {
  return failure(path + ": " + reason);
}

}  // namespace

Status OpenArchive::open(const std::string& path, bool forChange) {
  forChange_ = forChange;
  const dos::ReplaceableFile::Access access =
      forChange ? dos::ReplaceableFile::Access::Change : dos::ReplaceableFile::Access::Read;
  Status opened = file_.open(path, access);
  if (opened)
    opened = file_.read();
  return opened;
}

Status OpenArchive::rewrite(const Bytes& content, const dos::NewFileNote& note) {
  if (!forChange_)
    return failure("no archive open for change");
  const std::string_view bytes(reinterpret_cast<const char*>(content.data()), content.size());
  return file_.replace(bytes, {}, note);
}

Status setCommentAt(const ArchiveFormat& format, const std::string& path, const Bytes& comment,
                    const dos::NewFileNote& note) {
  OpenArchive archive;
  if (Status opened = archive.open(path, true); !opened)
    return opened;
  const Result<Bytes> changed = format.withComment(archive.content(), comment);
  if (!changed)
    return ofArchive(path, changed.reason());
  // The same comment once more changes nothing.
  if (*changed == archive.content())
    return success();
  return archive.rewrite(*changed, note);
}

Result<Bytes> listingAt(const ArchiveFormat& format, const std::string& path,
                        const std::string& shownName) {
  OpenArchive archive;
  if (Status opened = archive.open(path, false); !opened)
    return failure(opened.reason());
  Result<Bytes> listing = format.listing(archive.content(), shownName);
  if (!listing)
    return ofArchive(path, listing.reason());
  return listing;
}

Status checkAt(const ArchiveFormat& format, const std::string& path) {
  OpenArchive archive;
  if (Status opened = archive.open(path, false); !opened)
    return opened;
  if (Status taken = format.check(archive.content()); !taken)
    return ofArchive(path, taken.reason());
  return success();
}
