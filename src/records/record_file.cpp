#include "records/record_file.h"

#include "util/append_target.h"
#include "util/names.h"

#include <utility>

namespace {

// Whether the file ends in a line break (or is empty or missing).
bool endsInLineBreak(const dos::FileInFolder& file, bool inFileArea) {
  dos::TextFile stream = dos::openAppendTarget(file, dos::OpenMode::Read, inFileArea);
  if (!stream)
    return true;
  std::string line, last;
  while (dos::readLine(*stream, line, 4096))
    last.swap(line);
  return last.empty() || last.back() == '\n';
}

// The file's text as a reading gives it; empty when it is missing.
std::string textOf(const dos::FileInFolder& file, bool inFileArea) {
  dos::TextFile stream = dos::openAppendTarget(file, dos::OpenMode::Read, inFileArea);
  std::string text;
  if (!stream)
    return text;
  std::string line;
  while (dos::readLine(*stream, line, 1 << 16))
    text += line;
  return text;
}

}  // namespace

Status RecordFile::placeByName() {
  if (file_)
    return success();
  Result<dos::FileInFolder> placed = dos::placeTyped(name_);
  if (!placed)
    return failure(placed.reason());
  file_ = placed.take();
  return success();
}

bool RecordFile::isSameFileAs(const RecordFile& other) const {
  if (file_ && other.file_)
    return dos::sameFile(*file_, *other.file_);
  return dos::sameFile(name_, other.name_);
}

TextEncoding RecordFile::encoding(TextEncoding forNewFile) {
  if (!encoding_) {
    // A file that cannot be placed is not appended to either.
    const std::string text = placeByName().ok() ? textOf(*file_, inFileArea_) : std::string();
    encoding_ = text.empty() ? forNewFile : encodingOf(text);
  }
  return *encoding_;
}

RecordFile::Appended RecordFile::append(const std::vector<std::string>& lines) {
  if (!stream_) {
    if (!placeByName())
      return failed(Appended::CannotOpen);
    const bool endsLine =
        endsInLineBreak_ ? *endsInLineBreak_ : endsInLineBreak(*file_, inFileArea_);
    // From here on the file ends in a record's line end, as long as the
    // records reach it.
    endsInLineBreak_ = true;
    stream_ = dos::openAppendTarget(*file_, dos::OpenMode::Append, inFileArea_);
    if (!stream_)
      return failed(Appended::CannotOpen);
    dos::keepRecordsWhole(*stream_);
    if (bareLineEnds_)
      dos::writeBareLineEnds(*stream_);
    if (!endsLine && !dos::writeText(*stream_, "\n"))
      return failed(Appended::CannotWrite);
  }
  if (!writeLines(lines, *stream_))
    return failed(Appended::CannotWrite);
  switch (dos::endRecord(*stream_)) {
    case dos::RecordsHanded::Held:
      ++held_;
      break;
    case dos::RecordsHanded::Written:
      held_ = 0;
      break;
    case dos::RecordsHanded::Lost:
      tally_.takenBack += held_;
      held_ = 0;
      return failed(Appended::CannotWrite);
  }
  return Appended::Written;
}

RecordFile::Appended RecordFile::failed(Appended why) {
  // The file was written to in vain already: why it does not close adds nothing.
  static_cast<void>(close());
  endsInLineBreak_.reset();
  return why;
}

Status RecordFile::close() {
  Status closed = dos::closeText(stream_);
  if (!closed) {
    tally_.takenBack += held_;
    // What was taken back may have held the line end the file lacked.
    endsInLineBreak_.reset();
  }
  held_ = 0;
  return closed;
}

RecordFile::Tally RecordFile::takeTally() {
  return std::exchange(tally_, Tally{});
}
