#include "driver/destination.h"

Destination::Result Destination::append(const FormattedRecord& record) {
  if (!stream_) {
    stream_ = dos::openText(name_, dos::OpenMode::Append);
    if (!stream_)
      return Result::CannotOpen;
  }
  if (!writeRecord(record, *stream_)) {
    dos::closeText(stream_);
    return Result::CannotWrite;
  }
  return Result::Written;
}

bool Destination::close() {
  return dos::closeText(stream_);
}
