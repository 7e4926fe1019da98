/*
 * Takes an archive from its path to a listing, a verdict or a rewritten file. A format describes
 * the commented archive as copied ranges and new bytes; that description is compared with what the
 * file holds, and only a difference leads to a rewrite. Reads go through one bounds check, then
 * come from memory for a small archive and from the file for a larger one. The rewrite overloads
 * all end in the one that takes file parts, which needs an archive opened for change.
 */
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
  // Passing this also means that `offset + length` below cannot wrap.
  if (!fits(size(), offset, length))
    return failure("damaged archive: read past its end");
  // An archive of 65536 bytes is loaded here, one of 65537 is read by ranges. The flag is set only
  // once the load succeeds, so a failed one is tried again at the next read.
  if (!heldWhole_ && size() <= kReadWhole) {
    if (Status whole = file_.read(); !whole)
      return failure(whole.reason());
    heldWhole_ = true;
  }
  if (heldWhole_) {
    const Bytes& held = file_.contents();
    // size() dates from the opening and the contents from a later read, so the range is measured
    // again before iterators are made from it: with 80 bytes held of 100, a read of 20 from 70 is
    // refused.
    if (offset + length > held.size())
      return failure("the archive was cut short while it was read");
    return Bytes(held.begin() + static_cast<std::ptrdiff_t>(offset),
                 held.begin() + static_cast<std::ptrdiff_t>(offset + length));
  }
  Result<Bytes> bytes = file_.readRange(offset, length);
  // A short read becomes a failure, so a caller may index all `length` bytes of a successful
  // result.
  if (bytes && bytes->size() != length)
    return failure("the archive was cut short while it was read");
  return bytes;
}

Result<Bytes> OpenArchive::content() {
  // Shares the held copy with read(): whichever comes first loads the file for both.
  if (!heldWhole_) {
    if (Status read = file_.read(); !read)
      return failure(read.reason());
    heldWhole_ = true;
  }
  return file_.contents();
}

Status OpenArchive::rewrite(const Bytes& content, const dos::NewFileNote& note) {
  CommentedArchive whole;
  whole.add(content);
  return rewrite(whole, note);
}

Status OpenArchive::rewrite(const CommentedArchive& commented, const dos::NewFileNote& note) {
  std::vector<dos::FilePart> parts;
  // New bytes are handed over as a view into `commented`, not copied here; `commented` outlives
  // the call below.
  for (const ArchivePart& part : commented.parts)
    parts.push_back(
        part.copied ? dos::FilePart::copied(part.from, part.length)
                    : dos::FilePart::written(std::string_view(
                          reinterpret_cast<const char*>(part.bytes.data()), part.bytes.size())));
  return rewrite(parts, note);
}

Status OpenArchive::rewrite(const std::vector<dos::FilePart>& parts, const dos::NewFileNote& note) {
  if (!forChange_)
    return failure("no archive open for change");
  // Set before the outcome is known, so that even after a failed replacement modifiedTimeKept asks
  // the file instead of assuming that nothing was touched.
  rewritten_ = true;
  return file_.replaceParts(parts, {}, note);
}

namespace {

bool holdsAt(const OpenArchive& archive, uint64_t at, const Bytes& bytes) {
  const Result<Bytes> there = archive.read(at, bytes.size());
  // A failed read counts as a difference, not as an error.
  return there && *there == bytes;
}

// Whether the archive holds `commented` already: its copied parts where
// they were, its new bytes there already.
bool holdsAlready(const OpenArchive& archive, const CommentedArchive& commented) {
  // With equal sizes, the positions walked below stay inside the archive.
  if (archive.size() != commented.size())
    return false;
  uint64_t at = 0;
  for (const ArchivePart& part : commented.parts) {
    // A copied part is judged by its position alone, without reading it. For 100 bytes copied from
    // 0 and 5 new ones, only the 5 bytes at 100 are read and compared. A copied part that has
    // moved counts as a change even if its bytes happen to match.
    if (part.copied ? part.from != at : !holdsAt(archive, at, part.bytes))
      return false;
    at += part.size();
  }
  return true;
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
  // The format knows no path, so its reason gets one here; the reasons of open and rewrite are
  // passed on as they come.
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

Status checkCommentAt(const ArchiveFormat& format, const std::string& path, const Bytes& comment) {
  OpenArchive archive;
  if (Status opened = archive.open(path, false); !opened)
    return opened;
  // Only success or the reason matters; the layout made for it is dropped.
  if (const Result<CommentedArchive> changed = format.withComment(archive, comment); !changed)
    return ofArchive(path, changed.reason());
  return success();
}
