#include "records/search.h"

#include "records/list_scan.h"
#include "records/reader.h"
#include "util/files.h"
#include "util/text_stream.h"

bool RecordList::load() {
  stream_ = dos::openText(name_, dos::OpenMode::Read);
  if (!stream_)
    return false;
  index_.build(*stream_);
  return true;
}

RecordFile::Appended RecordList::append(const FormattedRecord& record) {
  // The stream read so far ends where the file ended; the next search reads
  // the list again, whole with what was appended.
  stream_.reset();
  const RecordFile::Appended appended = appended_.append(record);
  if (!appended_.close() && appended == RecordFile::Appended::Written)
    return RecordFile::Appended::CannotWrite;
  return appended;
}

std::optional<Record> RecordList::findInList(const std::string& name) {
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
