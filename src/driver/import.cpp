#include "driver/import.h"

#include <cstdint>
#include <optional>

#include "archive/member_description.h"
#include "records/reader.h"
#include "util/names.h"
#include "util/text_stream.h"

namespace {

// A line that begins with a blank continues the record before it, and a
// control character would break or end the line: a name like that cannot
// begin a record. Blanks inside the name are taken by the search.
bool canStandInList(const std::string& name) {
  if (name.empty() || name[0] == ' ')
    return false;
  for (const char c : name)
    if (static_cast<unsigned char>(c) < 0x20)
      return false;
  return true;
}

// The record as a search of the list would read it back.
Record readBack(const std::vector<std::string>& lines, const std::string& name) {
  std::string bytes;
  for (const std::string& line : lines)
    bytes += line + "\r\n";
  dos::TextFile stream = dos::memoryTextToRead(bytes);
  FirstLineRule rule;
  rule.fileName = name;
  return readRecord(*stream, 0, rule);
}

Import notMade(Import::Outcome outcome, const std::string& reason = "") {
  Import import;
  import.outcome = outcome;
  import.reason = reason;
  return import;
}

}  // namespace

Import importFor(const std::string& name, const dos::FileStamp& stamp) {
  const MemberDescription description = readMemberDescription(name);
  switch (description.result) {
    case MemberDescription::Result::Found:
      break;
    case MemberDescription::Result::NoDescription:
    case MemberDescription::Result::NotAnArchive:
      return notMade(Import::Outcome::NoDescription);
    case MemberDescription::Result::Unreadable:
      return notMade(Import::Outcome::Unreadable,
                     "cannot read the archive " + name + "; no description taken from it");
    case MemberDescription::Result::ReaderMissing:
      return notMade(Import::Outcome::ReadersMissing);
  }
  if (!canStandInList(name))
    return notMade(Import::Outcome::Unfit,
                   "the name " + name +
                       " begins with a blank or holds control characters and cannot stand in the"
                       " list; no description taken from it");
  const std::optional<std::uint64_t> size = dos::fileSize(dos::Exact(name));
  if (!size)
    return notMade(Import::Outcome::Unfit,
                   "cannot read the size of " + name + "; no description taken from it");
  Import import;
  import.outcome = Import::Outcome::Made;
  import.made.lines = importedRecord(name, *size, stamp.date, description.lines);
  import.made.record = readBack(import.made.lines, name);
  return import;
}
