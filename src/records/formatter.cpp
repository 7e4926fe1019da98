/*
 * Takes a record from its position through reading to writing, and reads lines in pieces cut at
 * their first NUL byte.
 */
#include "records/formatter.h"

#include "util/text.h"

RecordFormatter::RecordFormatter() : indent(32), width(78), contPrefix(" | "), echo(1) {
  padLeft(contPrefix, indent - 2, ' ');
}

void RecordFormatter::process(dos::StreamPos position) {
  pos = position;
  readRecord();
  writeRecord();
}

bool readRecordLine(dos::TextStream& stream, std::string& line) {
  if (!dos::readLine(stream, line, recordLineLimit))
    return false;
  // A piece that begins with a NUL comes back empty but still returns true, so an empty line is
  // not the end of the input.
  const std::string::size_type nul = line.find('\0');
  if (nul != std::string::npos)
    line.resize(nul);
  return true;
}
