#include "driver/destination.h"

namespace {

// Whether the file ends in a line break (or is empty or missing).
bool endsInLineBreak(const std::string& name) {
  dos::TextFile stream = dos::openText(name, dos::OpenMode::Read);
  if (!stream)
    return true;
  std::string line, last;
  while (dos::readLine(*stream, line, 4096))
    last.swap(line);
  return last.empty() || last.back() == '\n';
}

}  // namespace

Destination::Result Destination::append(const FormattedRecord& record) {
  if (!stream_) {
    const bool endsLine = endChecked_ || endsInLineBreak(name_);
    endChecked_ = true;
    stream_ = dos::openText(name_, dos::OpenMode::Append);
    if (!stream_)
      return Result::CannotOpen;
    if (!endsLine && !dos::writeText(*stream_, "\n")) {
      dos::closeText(stream_);
      return Result::CannotWrite;
    }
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
