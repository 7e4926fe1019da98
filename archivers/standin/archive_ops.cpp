/*
 * Joins file access and archive formats: an archive is read whole into memory, handed to the zip,
 * pak or zoo code, and the result is written back or returned as a listing. Format code sees only
 * bytes and never the path, so errors from it get the path put in front here, while messages from
 * opening are passed on as they are.
 */
#include "archive_ops.h"

#include "archive_host.h"
#include "pak_archive.h"
#include "zip_archive.h"
#include "zoo_archive.h"

namespace {

// Zoo leaves the switch and is handled by the last return, so that every path returns a value.
Outcome edited(ArchiveFormat format, const Bytes& archive, const Bytes& comment) {
  switch (format) {
    case ArchiveFormat::Zip:
      return setZipComment(archive, comment);
    case ArchiveFormat::Pak:
      return setPakRemark(archive, comment);
    case ArchiveFormat::Zoo:
      break;
  }
  return setZooComment(archive, comment);
}

Outcome listed(ArchiveFormat format, const Bytes& archive, const std::string& shownName) {
  switch (format) {
    case ArchiveFormat::Zip:
      return listZip(archive, shownName);
    case ArchiveFormat::Pak:
      return listPak(archive, shownName);
    case ArchiveFormat::Zoo:
      break;
  }
  return listZoo(archive, shownName);
}

}  // namespace

Bytes commentFromInput(ArchiveFormat format, const Bytes& input) {
  return format == ArchiveFormat::Zoo ? zooCommentFromInput(input) : input;
}

std::string setCommentAt(ArchiveFormat format, const std::string& path, const Bytes& comment,
                         const dos::NewFileNote& note) {
  OpenArchive archive;
  if (std::string error = archive.open(path, true); !error.empty())
    return error;
  // The new archive is built completely in memory, so a refusal by the format code comes before
  // anything is written.
  const Outcome changed = edited(format, archive.content(), comment);
  if (!changed.ok())
    return path + ": " + changed.error;
  // The same comment once more changes nothing.
  if (changed.data == archive.content())
    return "";
  return archive.rewrite(changed.data, note);
}

Outcome listingAt(ArchiveFormat format, const std::string& path, const std::string& shownName) {
  OpenArchive archive;
  if (std::string error = archive.open(path, false); !error.empty())
    return refused(error);
  Outcome listing = listed(format, archive.content(), shownName);
  if (!listing.ok())
    listing.error = path + ": " + listing.error;
  return listing;
}
