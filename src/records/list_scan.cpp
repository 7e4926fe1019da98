#include "records/list_scan.h"

#include "records/reader.h"
#include "util/text.h"
#include "util/text_stream.h"

bool lineStartsWith(const std::string& line, const std::string& name) {
  return line.size() >= name.size() && line.compare(0, name.size(), name) == 0;
}

bool lineStartsWithIgnoringCase(const std::string& line, const std::string& name) {
  return line.size() >= name.size() && equalsIgnoringAsciiCase(line.substr(0, name.size()), name);
}

std::optional<dos::StreamPos> findFirstLineStartingWith(dos::TextStream& stream,
                                                        const std::string& name) {
  std::optional<dos::StreamPos> caseVariant;
  std::string line;
  for (;;) {
    const dos::StreamPos position = dos::getPos(stream);
    if (!readRecordLine(stream, line))
      return caseVariant;
    if (lineStartsWith(line, name))
      return position;
    if (!caseVariant && lineStartsWithIgnoringCase(line, name))
      caseVariant = position;
  }
}
