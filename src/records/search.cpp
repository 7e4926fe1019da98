#include "records/search.h"

#include "records/list_scan.h"
#include "records/reader.h"
#include "util/files.h"
#include "util/text_stream.h"

std::optional<RecordList::Signature> RecordList::signatureOnDisk() const {
  dos::FileStamp stamp;
  if (!dos::getFileTime(name_, stamp))
    return std::nullopt;
  const std::optional<std::uint64_t> size = dos::fileSize(name_);
  if (!size)
    return std::nullopt;
  return Signature{*size, stamp.hostSeconds, stamp.hostNanos};
}

bool RecordList::load() {
  stream_.reset();
  const std::optional<Signature> signature = signatureOnDisk();
  if (!signature)
    return false;
  stream_ = dos::openText(name_, dos::OpenMode::Read);
  if (!stream_)
    return false;
  index_.build(*stream_);
  signature_ = *signature;
  return true;
}

std::optional<Record> RecordList::findInList(const std::string& name) {
  if (checkSignature_ && stream_) {
    const std::optional<Signature> signature = signatureOnDisk();
    if (!signature || !(*signature == signature_))
      stream_.reset();
  }
  checkSignature_ = false;
  if (!stream_ && !load())
    return std::nullopt;
  const std::optional<dos::StreamPos> position = index_.find(name);
  if (!position)
    return std::nullopt;
  return readRecord(*stream_, *position, FirstLineRule{name, true});
}

std::optional<Record> findInListing(dos::TextStream& listing, const std::string& name) {
  const std::optional<dos::StreamPos> position = findFirstLineStartingWith(listing, name);
  if (!position)
    return std::nullopt;
  // The listing shows a record as the layout wrote it, with its own size
  // and date.
  return readRecord(listing, *position, FirstLineRule{name, false});
}
