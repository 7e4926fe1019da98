/*
 * Appends laid-out records to a text file through a stream that stays open between calls. The
 * first append looks at the file's end, opens it and completes an unfinished last line before the
 * record goes in. The two report functions turn a failed append or close into an error line and a
 * false result.
 */
#include "driver/destination.h"

#include "util/console.h"
#include "util/names.h"
#include "util/text_stream.h"

namespace {

// Where the last name of the path begins (after a separator or a drive).
std::size_t lastNameStart(const std::string& path) {
  // For "a/b.txt" this returns 2, so the directory part keeps its separator and "/x" gives "/",
  // not an empty string.
  for (std::size_t i = path.size(); i > 0; --i)
    if (dos::isPathSeparator(path[i - 1]) || path[i - 1] == ':')
      return i;
  return 0;
}

// Whether the file ends in a line break (or is empty or missing).
bool endsInLineBreak(const std::string& name) {
  dos::TextFile stream = openAppendTarget(name, dos::OpenMode::Read);
  if (!stream)
    return true;
  std::string line, last;
  // The read that fails at the end leaves the final piece in `last`; an empty file leaves it
  // empty.
  while (dos::readLine(*stream, line, 4096))
    last.swap(line);
  return last.empty() || last.back() == '\n';
}

}  // namespace

dos::TextFile openAppendTarget(const std::string& path, dos::OpenMode mode) {
  const std::size_t start = lastNameStart(path);
  const std::string dir = start == 0 ? "." : path.substr(0, start);
  if (dos::sameFile(dir, "."))
    return dos::openText(dos::Exact(path.substr(start)), mode);
  return dos::openText(path, mode);
}

Destination::Result Destination::append(const FormattedRecord& record) {
  if (!stream_) {
    // The end must be read before the file is opened to append.
    const bool endsLine = endChecked_ || endsInLineBreak(name_);
    endChecked_ = true;
    stream_ = openAppendTarget(name_, dos::OpenMode::Append);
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

bool reportAppend(const Destination& destination, Destination::Result result) {
  switch (result) {
    case Destination::Result::Written:
      return true;
    case Destination::Result::CannotOpen:
      printError("cannot open " + destination.name() + " to append to it");
      return false;
    case Destination::Result::CannotWrite:
      break;
  }
  printError("cannot write " + destination.name() + " completely");
  return false;
}

bool closeAndReport(Destination& destination) {
  if (destination.close())
    return true;
  // Written is not final: text already accepted can still fail to reach the file here.
  printError("cannot write " + destination.name() + " completely");
  return false;
}
