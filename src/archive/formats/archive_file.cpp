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
  return file_.open(path, access);
}

Result<Bytes> OpenArchive::read(uint64_t offset, size_t length) const {
  if (!fits(size(), offset, length))
    return failure("damaged archive: read past its end");
  if (!heldWhole_ && size() <= kReadWhole) {
    if (Status whole = file_.read(); !whole)
      return failure(whole.reason());
    heldWhole_ = true;
  }
  if (heldWhole_) {
    const Bytes& held = file_.contents();
    if (offset + length > held.size())
      return failure("the archive was cut short while it was read");
    return Bytes(held.begin() + static_cast<std::ptrdiff_t>(offset),
                 held.begin() + static_cast<std::ptrdiff_t>(offset + length));
  }
  Result<Bytes> bytes = file_.readRange(offset, length);
  if (bytes && bytes->size() != length)
    return failure("the archive was cut short while it was read");
  return bytes;
}

Result<Bytes> OpenArchive::content() {
  if (!heldWhole_) {
    if (Status read = file_.read(); !read)
      return failure(read.reason());
    heldWhole_ = true;
  }
  return file_.contents();
}

Status OpenArchive::rewrite(const Bytes& content, const dos::NewFileNote& note) {
  return rewrite(CommentedArchive{0, content}, note);
}

Status OpenArchive::rewrite(const CommentedArchive& commented, const dos::NewFileNote& note) {
  if (!forChange_)
    return failure("no archive open for change");
  const std::string_view tail(reinterpret_cast<const char*>(commented.tail.data()),
                              commented.tail.size());
  rewritten_ = true;
  return file_.replaceKeeping(commented.kept, tail, {}, note);
}

namespace {

// Whether the archive holds `commented` already.
bool holdsAlready(const OpenArchive& archive, const CommentedArchive& commented) {
  if (archive.size() != commented.kept + commented.tail.size())
    return false;
  const Result<Bytes> tail = archive.read(commented.kept, commented.tail.size());
  return tail && *tail == commented.tail;
}

}  // namespace

Status setCommentAt(const ArchiveFormat& format, const std::string& path, const Bytes& comment,
                    const dos::NewFileNote& note) {
  OpenArchive archive;
  if (Status opened = archive.open(path, true); !opened)
    return opened;
  return setComment(format, archive, path, comment, note);
}

Status setComment(const ArchiveFormat& format, OpenArchive& archive, const std::string& path,
                  const Bytes& comment, const dos::NewFileNote& note) {
  const Result<CommentedArchive> changed = format.withComment(archive, comment);
  if (!changed)
    return ofArchive(path, changed.reason());
  // The same comment once more changes nothing.
  if (holdsAlready(archive, *changed))
    return success();
  return archive.rewrite(*changed, note);
}

Result<Bytes> listingAt(const ArchiveFormat& format, const std::string& path,
                        const std::string& shownName) {
  OpenArchive archive;
  if (Status opened = archive.open(path, false); !opened)
    return failure(opened.reason());
  Result<Bytes> listing = format.listing(archive, shownName);
  if (!listing)
    return ofArchive(path, listing.reason());
  return listing;
}

Status checkAt(const ArchiveFormat& format, const std::string& path) {
  OpenArchive archive;
  if (Status opened = archive.open(path, false); !opened)
    return opened;
  if (Status taken = format.check(archive); !taken)
    return ofArchive(path, taken.reason());
  return success();
}
