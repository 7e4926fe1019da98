// Helpers of the records tests: lists given as bytes, read from streams in
// memory, and records laid out into the bytes a file would get.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>

#include "records/layout.h"
#include "records/reader.h"
#include "util/text_stream.h"

namespace records_test {

// The text that reading a file holding `bytes` gives (CR dropped, cut at
// the first Ctrl-Z).
inline std::string asRead(const std::string& bytes) {
  std::string text;
  dos::appendAsRead(text, bytes);
  return text;
}

// Reads the record at `position` of a list holding `listBytes`.
inline Record readRecordAt(const std::string& listBytes, std::size_t position = 0,
                           const FirstLineRule& rule = {}) {
  return readRecord(asRead(listBytes), position, rule);
}

// The raw bytes of a record laid out and written (CR LF line ends).
inline std::string layOut(const Record& record) {
  dos::TextFile out = dos::memoryTextToWrite();
  // Memory takes every byte.
  static_cast<void>(writeRecord(formatRecord(record), *out));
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
