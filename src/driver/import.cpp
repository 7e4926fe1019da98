#include "driver/import.h"

#include <cstdint>
#include <vector>

#include "archive/member_description.h"
#include "records/layout.h"
#include "records/reader.h"
#include "util/console.h"
#include "util/files.h"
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

bool appendToList(Run& run, const std::vector<std::string>& lines) {
  FormattedRecord record;
  record.lines = lines;
  const bool written = reportAppend(run.imports, run.imports.append(record));
  // Closed at once, so that the list is whole for whoever reads it next.
  const bool closed = closeAndReport(run.imports);
  run.list.mayHaveChanged();
  if (written && closed)
    return true;
  run.failed = true;
  return false;
}

}  // namespace

void reportArchiveReadersMissing(Run& run) {
  if (!run.archiveReadersMissing)
    printError("lsar and unar (package unar) are not on PATH; -d is ignored");
  run.archiveReadersMissing = true;
  run.failed = true;
}

std::optional<ImportedRecord> makeImportedRecord(Run& run, const std::string& name,
                                                 const dos::FileStamp& stamp) {
  if (run.archiveReadersMissing)
    return std::nullopt;
  const MemberDescription description = readMemberDescription(name);
  switch (description.result) {
    case MemberDescription::Result::Found:
      break;
    case MemberDescription::Result::NoDescription:
    case MemberDescription::Result::NotAnArchive:
      return std::nullopt;
    case MemberDescription::Result::Unreadable:
      printError("cannot read the archive " + name + "; no description taken from it");
      ++run.summary.archivesUnreadable;
      run.failed = true;
      return std::nullopt;
    case MemberDescription::Result::ReaderMissing:
      reportArchiveReadersMissing(run);
      return std::nullopt;
  }
  if (!canStandInList(name)) {
    printError("the name " + name +
               " begins with a blank or holds control characters and cannot stand in the"
               " list; no description taken from it");
    run.failed = true;
    return std::nullopt;
  }
  const std::optional<std::uint64_t> size = dos::fileSize(dos::Exact(name));
  if (!size) {
    printError("cannot read the size of " + name + "; no description taken from it");
    run.failed = true;
    return std::nullopt;
  }
  ImportedRecord imported;
  imported.lines = importedRecord(name, *size, stamp.date, description.lines);
  imported.record = readBack(imported.lines, name);
  return imported;
}

std::optional<Record> importDescription(Run& run, const std::string& name,
                                        const dos::FileStamp& stamp) {
  std::optional<ImportedRecord> imported = makeImportedRecord(run, name, stamp);
  if (!imported || !appendToList(run, imported->lines))
    return std::nullopt;
  ++run.summary.recordsImported;
  return std::move(imported->record);
}
