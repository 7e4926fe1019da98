#include "records/record_file.h"

#include "util/append_target.h"

namespace {

// Whether the file ends in a line break (or is empty or missing).
bool endsInLineBreak(const std::string& name) {
  dos::TextFile stream = dos::openAppendTarget(name, dos::OpenMode::Read);
  if (!stream)
    return true;
  std::string line, last;
  while (dos::readLine(*stream, line, 4096))
    last.swap(line);
  return last.empty() || last.back() == '\n';
}

}  // namespace

RecordFile::Appended RecordFile::append(const std::vector<std::string>& lines) {
  if (!stream_) {
    const bool endsLine = endsInLineBreak_ ? *endsInLineBreak_ : endsInLineBreak(name_);
    // From here on the file ends in a record's line end.
    endsInLineBreak_ = true;
    stream_ = dos::openAppendTarget(name_, dos::OpenMode::Append);
    if (!stream_)
      return Appended::CannotOpen;
    if (!endsLine && !dos::writeText(*stream_, "\n")) {
      dos::closeText(stream_);
      return Appended::CannotWrite;
    }
  }
  if (!writeLines(lines, *stream_)) {
    dos::closeText(stream_);
    return Appended::CannotWrite;
  }
  return Appended::Written;
}

bool RecordFile::close() {
  return dos::closeText(stream_);
}
