#include "records/list_scan.h"

#include "records/reader.h"

bool lineStartsWith(const std::string& line, const std::string& name) {
  return line.size() >= name.size() && line.compare(0, name.size(), name) == 0;
}

std::optional<dos::StreamPos> findFirstLineStartingWith(dos::TextStream& stream,
                                                        const std::string& name) {
  std::string line;
  for (;;) {
    const dos::StreamPos position = dos::getPos(stream);
    if (!readRecordLine(stream, line))
      return std::nullopt;
    if (lineStartsWith(line, name))
      return position;
  }
}
