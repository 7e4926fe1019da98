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

// The record of the lines for the file, made where it can stand in the list
// and be found there again; `notMadeText` ends the reason where not.
Import recordOf(const std::string& name, const std::string& shown, const dos::FileStamp& stamp,
                const std::vector<std::string>& lines, const std::string& notMadeText) {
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
  const std::optional<std::uint64_t> size = dos::fileSize(dos::Exact(name));
  if (!size)
    return notMade(Import::Outcome::Unfit, "cannot read the size of " + shown + "; " + notMadeText);
  Import import;
  import.outcome = Import::Outcome::Made;
  import.made.lines = importedRecord(nameAsWritten(name), *size, stamp.date, lines);
  const std::string text = asListText(import.made.lines);
  if (!foundAgain(text, name))
    return notMade(Import::Outcome::Unfit,
                   "the name " + shown +
                       " is too long for a line of the list, where its record could not be found"
                       " again; " +
                       notMadeText);
  FirstLineRule rule;
  rule.fileName = name;
  import.made.record = readRecord(text, 0, rule);
  return import;
}

}  // namespace

Import importFor(const std::string& name, const std::string& shown, const dos::FileStamp& stamp,
                 std::chrono::seconds timeLimit, std::optional<TextEncoding> listEncoding) {
  const MemberDescription description = readMemberDescription(name, timeLimit);
  switch (description.result) {
    case MemberDescription::Result::Found:
      break;
    case MemberDescription::Result::NoDescription:
    case MemberDescription::Result::NotAnArchive:
      return notMade(Import::Outcome::NoDescription);
    case MemberDescription::Result::Unreadable:
      return notMade(Import::Outcome::Unreadable,
                     "cannot read the archive " + shown + "; no description taken from it");
    case MemberDescription::Result::ReaderMissing:
      return notMade(Import::Outcome::ReadersMissing);
    case MemberDescription::Result::TimedOut:
      return notMade(Import::Outcome::Unreadable,
                     "cannot read the archive " + shown + ": " + description.program +
                         " ran longer than " + secondsText(timeLimit) +
                         " (LABELIST_TIMEOUT) and was stopped; no description taken from it");
  }
  return recordOf(name, shown, stamp, inListEncoding(description.lines, listEncoding),
                  "no description taken from it");
}

Import placeholderFor(const std::string& name, const std::string& shown,
                      const dos::FileStamp& stamp, const std::string& text) {
  return recordOf(name, shown, stamp, {text}, "no record made for it");
}
