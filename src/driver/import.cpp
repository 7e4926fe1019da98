#include "driver/import.h"

#include <cstdint>
#include <optional>

#include "archive/commenter.h"
#include "archive/member_description.h"
#include "records/list_scan.h"
#include "records/reader.h"
#include "util/names.h"
#include "util/text.h"
#include "util/text_stream.h"

namespace {

// A line that begins with a blank continues the record before it, and a
// control character would break or end the line: a name like that cannot
// begin a record. A name that holds blanks is written in quotes.
bool canStandInList(const std::string& name) {
  if (name.empty() || name[0] == ' ')
    return false;
  for (const char c : name)
    if (static_cast<unsigned char>(c) < 0x20)
      return false;
  return true;
}

// The lines as a reading of the list gives them once appended.
std::string asListText(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) {
    dos::appendAsRead(text, line);
    text += '\n';
  }
  return text;
}

// A search of the list finds the record again, whole: none of its lines is
// longer than the reader takes, and its first line holds the name.
bool foundAgain(const std::string& text, const std::string& name) {
  for (std::size_t at = 0; at < text.size();) {
    const ListLine line = listLineAt(text, at);
    if (line.cut)
      return false;
    at = line.next;
  }
  return findFirstRecordOf(text, 0, name) == std::optional<std::size_t>(0);
}

// The description's lines in the list's encoding; a byte order mark in
// front of the first says it is UTF-8 and goes.
std::vector<std::string> inListEncoding(std::vector<std::string> lines,
                                        std::optional<TextEncoding> listEncoding) {
  std::string whole;
  for (const std::string& line : lines)
    whole += line + '\n';
  const TextEncoding encoding = encodingOf(whole);
  if (!lines.empty())
    lines.front().erase(0, afterByteOrderMark(lines.front()));
  if (listEncoding && needsRecoding(whole, encoding, *listEncoding))
    for (std::string& line : lines)
      line = recoded(line, encoding, *listEncoding);
  return lines;
}

Import notMade(Import::Outcome outcome, const std::string& reason = "") {
  Import import;
  import.outcome = outcome;
  import.reason = reason;
  return import;
}

// The lines of the record in the list's form; a FILES.BBS record whose
// description would read as a size and a date is written in the full form.
std::vector<std::string> recordLines(const std::string& name, std::uint64_t size,
                                     std::uint16_t date,
                                     const std::vector<std::string>& description,
                                     const ListForm& form) {
  RecordShape shape;
  shape.continuationIndent = form.continuationIndent;
  if (form.filesBbs) {
    shape.sizeAndDate = false;
    std::vector<std::string> lines = importedRecord(name, size, date, description, shape);
    if (!lines.empty() && inFilesBbsForm(lines.front()))
      return lines;
    shape.sizeAndDate = true;
  }
  return importedRecord(name, size, date, description, shape);
}

// The record of the lines for the file of that size, made where it can be
// found in the list again; `notMadeText` ends the reason where not.
Import laidOutRecord(const std::string& name, const std::string& shown, std::uint64_t size,
                     const dos::FileStamp& stamp, const std::vector<std::string>& lines,
                     const ListForm& form, const std::string& notMadeText) {
  Import import;
  import.outcome = Import::Outcome::Made;
  import.made.description = lines;
  import.made.lines = recordLines(nameAsWritten(name), size, stamp.date, lines, form);
  const std::string text = asListText(import.made.lines);
  if (!foundAgain(text, name))
    return notMade(Import::Outcome::Unfit,
                   "the name " + shown +
                       " is too long for a line of the list, where its record could not be found"
                       " again; " +
                       notMadeText);
  FirstLineRule rule;
  rule.fileName = name;
  rule.filesBbsForm = true;
  import.made.record = readRecord(text, 0, rule);
  if (import.made.record.sizeAndDateFromFile)
    takeFileSizeAndDate(import.made.record, size, stamp.date);
  return import;
}

// The record of the lines for the file, made where it can stand in the list
// and be found there again; `notMadeText` ends the reason where not.
Import recordOf(const std::string& name, const std::string& shown, const dos::FileStamp& stamp,
                const std::vector<std::string>& lines, const ListForm& form,
                const std::string& notMadeText) {
  if (!canStandInList(name))
    return notMade(Import::Outcome::Unfit,
                   "the name " + shown +
                       " begins with a blank or holds control characters and cannot stand in the"
                       " list; " +
                       notMadeText);
  // A quoted name would end at the quote, and a bare one that begins with
  // it would read as quoted.
  if (name.find('"') != std::string::npos)
    return notMade(Import::Outcome::Unfit,
                   "the name " + shown +
                       " holds a double quote and could not be found in the list again; " +
                       notMadeText);
  const Result<std::uint64_t> size = dos::fileSize(dos::Exact(name));
  if (!size)
    return notMade(Import::Outcome::Unfit, "cannot read the size of " + shown + "; " + notMadeText);
  return laidOutRecord(name, shown, *size, stamp, lines, form, notMadeText);
}

const char kNoDescriptionTaken[] = "no description taken from it";

}  // namespace

Import remadeFor(const std::string& name, const std::string& shown, std::uint64_t size,
                 const dos::FileStamp& stamp, const std::vector<std::string>& description,
                 const ListForm& form) {
  return laidOutRecord(name, shown, size, stamp, description, form, kNoDescriptionTaken);
}

Import importFor(const std::string& name, const std::string& shown, const dos::FileStamp& stamp,
                 OwnWorkspace& workspace, bool lsarAvailable, const ListForm& form,
                 std::optional<TextEncoding> listEncoding) {
  const MemberDescription description = readMemberDescription(name, workspace, lsarAvailable);
  switch (description.result) {
    case MemberDescription::Result::Found:
      break;
    case MemberDescription::Result::NoDescription:
    case MemberDescription::Result::NotAnArchive:
      return notMade(Import::Outcome::NoDescription);
    case MemberDescription::Result::Unreadable:
      return notMade(Import::Outcome::Unreadable, "cannot read the description in " + shown + ": " +
                                                      description.reason +
                                                      "; no description taken from it");
    case MemberDescription::Result::ReaderMissing:
      return notMade(Import::Outcome::ReadersMissing);
    case MemberDescription::Result::TimedOut:
      return notMade(Import::Outcome::Unreadable,
                     "cannot read the description in " + shown + ": " + description.program +
                         " ran longer than " + secondsText(workspace.timeLimit()) +
                         " (LABELIST_TIMEOUT) and was stopped; no description taken from it");
  }
  return recordOf(name, shown, stamp, inListEncoding(description.lines, listEncoding), form,
                  kNoDescriptionTaken);
}

Import placeholderFor(const std::string& name, const std::string& shown,
                      const dos::FileStamp& stamp, const std::string& text, const ListForm& form) {
  return recordOf(name, shown, stamp, {text}, form, "no record made for it");
}
