// Helpers of the records tests: lists given as bytes, read from streams in
// memory, and records laid out into the bytes a file would get.
#pragma once

#include <initializer_list>
#include <string>

#include "records/layout.h"
#include "records/reader.h"
#include "util/text_stream.h"

namespace records_test {

// Reads the record at `position` of a list holding `listBytes`.
inline Record readRecordAt(const std::string& listBytes, dos::StreamPos position = 0) {
  dos::TextFile list = dos::memoryTextToRead(listBytes);
  return readRecord(*list, position);
}

// The raw bytes of a record laid out and written (CR LF line ends).
inline std::string layOut(const Record& record) {
  dos::TextFile out = dos::memoryTextToWrite();
  writeRecord(formatRecord(record), *out);
  return dos::memoryContents(*out);
}

// Reads the record at the start of `listBytes` and lays it out.
inline std::string reformat(const std::string& listBytes) {
  return layOut(readRecordAt(listBytes));
}

// The lines joined, each ended by CR LF.
inline std::string crlf(std::initializer_list<std::string> lines) {
  std::string joined;
  for (const std::string& line : lines)
    joined += line + "\r\n";
  return joined;
}

}  // namespace records_test
