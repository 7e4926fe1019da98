// The records of a list whose files are gone, and the list without them.
// The input is the names of the area, one a line, and the list's bytes (see
// fuzz_input.h). Besides never failing: the records taken out are whole
// ranges of the bytes in order, each surely a file's record, the bytes kept
// are all the others, and the list without them holds no record of a file
// that is gone; the records met one by one are the ones gathered.
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_input.h"
#include "records/gone_records.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const TwoParts parts = splitInput(data, size);
  NamesPresent present;
  for (std::size_t at = 0; at < parts.first.size();) {
    const std::size_t end = std::min(parts.first.find('\n', at), parts.first.size());
    present.add(parts.first.substr(at, end - at));
    at = end + 1;
  }
  const auto everyName = [](std::string_view) { return true; };
  const std::vector<GoneRecord> gone = goneRecords(parts.rest, present, everyName);
  std::size_t found = 0;
  forEachGoneRecord(parts.rest, present, everyName, [&](const GoneRecordAt& record) {
    require(found < gone.size() && record.name == gone[found].name &&
                record.begin == gone[found].begin && record.end == gone[found].end,
            "the records met one by one are the records gathered");
    ++found;
  });
  require(found == gone.size(), "every record gathered is met one by one");
  std::size_t removed = 0;
  std::size_t last = 0;
  for (const GoneRecord& record : gone) {
    require(last <= record.begin && record.begin < record.end && record.end <= parts.rest.size(),
            "the records are ranges of the bytes, in order");
    require(!record.lines.empty(), "a record has its first line");
    require(recordsAFile(record.lines.front()), "only a file's record is taken out");
    removed += record.end - record.begin;
    last = record.end;
  }
  const std::string kept = withoutRecords(parts.rest, gone);
  require(kept.size() + removed == parts.rest.size(), "every other byte is kept");
  require(goneRecords(kept, present, everyName).empty(), "nothing is left to take out");
  return 0;
}
