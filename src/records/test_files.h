// Scratch files for the records tests: a list written byte for byte, the
// run's streams opened on it, and the destination read back raw.
#pragma once

#include <filesystem>
#include <string>

#include "driver/globals.h"
#include "records/formatter.h"
#include "util/dos.h"
#include "util/scratch_dir_test.h"

namespace records_test {

// A scratch directory that is not made current: names are given inside it.
class ScratchDir : public scratch_test::ScratchDir {
 public:
  void put(const std::string& name, const std::string& bytes) const {
    scratch_test::writeBytes(path(name), bytes);
  }
  std::string get(const std::string& name) const { return scratch_test::readBytes(path(name)); }
  bool exists(const std::string& name) const { return std::filesystem::exists(path(name)); }
};

// Reads the record at `position` of a list holding `listBytes`.
inline Record readRecordAt(const std::string& listBytes, dos::StreamPos position = 0) {
  ScratchDir dir;
  dir.put("list", listBytes);
  inFile = dos::openText(dir.path("list"), dos::OpenMode::Read);
  RecordFormatter formatter;
  formatter.pos = position;
  formatter.readRecord();
  dos::closeText(inFile);
  return formatter.current;
}

// Writes a record laid out; the raw bytes written (CR LF line ends).
inline std::string layOut(const Record& record) {
  ScratchDir dir;
  outFile = dos::openText(dir.path("out"), dos::OpenMode::Write);
  RecordFormatter formatter;
  formatter.setEcho(0);
  formatter.current = record;
  formatter.writeRecord();
  dos::closeText(outFile);
  return dir.get("out");
}

// Reads the record at the start of `listBytes` and writes it laid out.
inline std::string reformat(const std::string& listBytes) {
  ScratchDir dir;
  dir.put("list", listBytes);
  inFile = dos::openText(dir.path("list"), dos::OpenMode::Read);
  outFile = dos::openText(dir.path("out"), dos::OpenMode::Write);
  RecordFormatter formatter;
  formatter.setEcho(0);
  formatter.process(0);
  dos::closeText(inFile);
  dos::closeText(outFile);
  return dir.get("out");
}

// The lines joined, each ended by CR LF.
inline std::string crlf(std::initializer_list<std::string> lines) {
  std::string joined;
  for (const std::string& line : lines)
    joined += line + "\r\n";
  return joined;
}

}  // namespace records_test
