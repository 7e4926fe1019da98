#include "records/gone_records.h"

#include <algorithm>
#include <deque>

#include "records/list_scan.h"
#include "records/list_update.h"
#include "records/reader.h"
#include "records/record_name.h"
#include "util/names.h"
#include "util/text.h"

namespace {

constexpr char kCtrlZ = '\x1a';

// The bytes a line begins with up to its first blank or tab.
std::string_view firstWord(std::string_view text) {
  std::size_t end = 0;
  while (end < text.size() && !endsName(text[end]))
    ++end;
  return text.substr(0, end);
}

// The name field of a line that may begin a record: its quoted name with
// the quotes, else its first word; empty where it begins no record.
std::string_view nameFieldOf(const ListLine& line) {
  const std::string_view text = line.text;
  if (text.empty() || static_cast<unsigned char>(text[0]) < 0x21)
    return {};
  if (text[0] == '"')
    return text.substr(0, quotedNameAtStart(text, line.whole));
  return firstWord(text);
}

bool isLetterOrDigit(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte >= 0x80 || (byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') ||
         (byte >= 'a' && byte <= 'z');
}

bool holdsLetterOrDigit(std::string_view text) {
  return std::any_of(text.begin(), text.end(), isLetterOrDigit);
}

// A base and an extension around the last dot, each with a letter or a
// digit in it: "OLD.ZIP", "ARC.001", not "Welcome", "e.g." or "...".
bool looksLikeFileName(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  return dot != std::string_view::npos && holdsLetterOrDigit(name.substr(0, dot)) &&
         holdsLetterOrDigit(name.substr(dot + 1));
}

bool allDigits(std::string_view word) {
  return !word.empty() &&
         std::all_of(word.begin(), word.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The name is followed by a size and a date as -u reads them.
bool holdsSizeAndDate(std::string_view rest) {
  std::string_view size;
  std::string_view date;
  takeFirstWord(rest, size);
  takeFirstWord(rest, date);
  return allDigits(size) && readDate(date).has_value();
}

}  // namespace

bool recordsAFile(std::string_view firstLine) {
  return recordsAFile(listLineAt(firstLine, 0));
}

bool recordsAFile(const ListLine& first) {
  const std::string_view field = nameFieldOf(first);
  if (field.empty())
    return false;
  const std::string_view name =
      field.front() == '"' && field.size() >= 2 ? field.substr(1, field.size() - 2) : field;
  std::string_view rest = first.text.substr(field.size());
  rest.remove_prefix(std::min(rest.size(), rest.find_first_not_of(" \t")));
  return (looksLikeFileName(name) || holdsSizeAndDate(rest)) && dos::couldNameAFile(name);
}

namespace {

// The key of a record's first line: its name field, where the line is
// surely a file's record (recordsAFile); empty where it is not.
std::string_view keyOf(const ListLine& line) {
  return recordsAFile(line) ? nameFieldOf(line) : std::string_view();
}

// The name a record holds: a quoted one without its quotes, else the first
// word.
std::string nameOfRecord(std::string_view key) {
  if (key.size() >= 2 && key.front() == '"')
    return std::string(key.substr(1, key.size() - 2));
  return std::string(key);
}

// Only a line that begins with a control character other than LF and FF,
// or with a blank, continues a record (as the reader takes it).
bool continuesRecord(std::string_view line) {
  if (line.empty())
    return false;
  const auto first = static_cast<unsigned char>(line[0]);
  return first != '\f' && first < 0x21;
}

// One line of the bytes: where it begins and ends on disk, and as read.
struct RawLine {
  std::size_t begin = 0;
  std::size_t end = 0;    // after its LF, or at a Ctrl-Z or the end
  std::string_view text;  // CR dropped, without the LF
};

// The lines of the bytes; a line is a view of the bytes themselves but
// where a CR stands inside it, when `owned` holds it without.
std::vector<RawLine> linesOf(std::string_view bytes, std::deque<std::string>& owned) {
  std::vector<RawLine> lines;
  const std::size_t stop = std::min(bytes.find(kCtrlZ), bytes.size());
  for (std::size_t at = afterByteOrderMark(bytes.substr(0, stop)); at < stop;) {
    RawLine line;
    line.begin = at;
    const std::size_t lf = bytes.find('\n', at);
    line.end = lf == std::string_view::npos || lf >= stop ? stop : lf + 1;
    std::string_view text =
        bytes.substr(at, (lf == std::string_view::npos || lf >= stop ? stop : lf) - at);
    if (!text.empty() && text.back() == '\r')
      text.remove_suffix(1);
    if (text.find('\r') != std::string_view::npos) {
      std::string& kept = owned.emplace_back();
      for (const char c : text)
        if (c != '\r')
          kept += c;
      text = kept;
    }
    line.text = text;
    lines.push_back(line);
    at = line.end;
  }
  return lines;
}

}  // namespace

std::string_view NamesPresent::textOf(std::int32_t key) const {
  const Key& entry = keys_[key];
  return entry.quoted.empty() ? firstWord(names_[entry.name]) : std::string_view(entry.quoted);
}

void NamesPresent::addTaken(std::string&& name) {
  const auto entry = static_cast<std::int32_t>(names_.size());
  names_.push_back(std::move(name));
  const std::string& added = names_.back();
  const auto keyText = [this](std::int32_t key) { return textOf(key); };
  const auto addKey = [&](std::string quoted) {
    const auto key = static_cast<std::int32_t>(keys_.size());
    keys_.push_back(Key{entry, std::move(quoted)});
    byKey_.add(key, textOf(key), keyText);
  };
  if (holdsBlankOrTab(added))
    addKey(quotedName(added));
  if (bareFormCanBeFound(added))
    addKey({});
  byName_.add(entry, added,
              [this](std::int32_t other) -> std::string_view { return names_[other]; });
}

void NamesPresent::add(const std::string& name) {
  addTaken(std::string(name));
}

void NamesPresent::add(const std::vector<std::string>& names) {
  add(std::vector<std::string>(names));
}

void NamesPresent::add(std::vector<std::string>&& names) {
  names_.reserve(names_.size() + names.size());
  keys_.reserve(keys_.size() + names.size());
  for (std::string& name : names)
    addTaken(std::move(name));
}

void NamesPresent::add(NamesPresent&& other) {
  add(std::move(other.names_));
  other = NamesPresent();
}

bool NamesPresent::findsNameFor(std::string_view text) const {
  return findsNameFor(listLineAt(text, 0));
}

bool NamesPresent::findsNameFor(const ListLine& line) const {
  const std::string_view key = nameFieldOf(line);
  if (key.empty())
    return false;
  const auto keyText = [this](std::int32_t at) { return textOf(at); };
  for (std::int32_t at = byKey_.first(key, keyText); at != NameTable::kNone; at = byKey_.next(at)) {
    const std::string& name = names_[keys_[at].name];
    if ((holdsBlankOrTab(name) && lineHoldsName(line, quotedName(name), true)) ||
        (bareFormCanBeFound(name) && lineHoldsName(line, name, true)))
      return true;
  }
  return false;
}

bool NamesPresent::holds(std::string_view name) const {
  return byName_.first(name, [this](std::int32_t at) -> std::string_view { return names_[at]; }) !=
         NameTable::kNone;
}

std::vector<GoneRecord> goneRecords(std::string_view bytes, const NamesPresent& present,
                                    const std::function<bool(const std::string&)>& wanted) {
  std::vector<GoneRecord> gone;
  std::deque<std::string> owned;
  const std::vector<RawLine> lines = linesOf(bytes, owned);
  for (std::size_t i = 0; i < lines.size();) {
    const std::string_view text = lines[i].text;
    // A line that begins with a blank or a control character begins no
    // record: it is passed without being read as one.
    const bool mayBegin = !text.empty() && static_cast<unsigned char>(text[0]) >= 0x21;
    const ListLine first = mayBegin ? listLineAt(text, 0) : ListLine{};
    const std::string_view key = mayBegin ? keyOf(first) : std::string_view();
    if (key.empty()) {
      ++i;
      continue;
    }
    std::size_t next = i + 1;
    while (next < lines.size() && continuesRecord(lines[next].text))
      ++next;
    if (!present.findsNameFor(first) && wanted(nameOfRecord(key))) {
      GoneRecord record;
      record.name = nameOfRecord(key);
      record.begin = lines[i].begin;
      record.end = lines[next - 1].end;
      for (std::size_t line = i; line < next; ++line)
        record.lines.emplace_back(lines[line].text);
      gone.push_back(std::move(record));
    }
    i = next;
  }
  return gone;
}

std::string withoutRecords(std::string_view bytes, const std::vector<GoneRecord>& gone) {
  std::string kept;
  kept.reserve(bytes.size());
  std::size_t at = 0;
  for (const GoneRecord& record : gone) {
    kept.append(bytes.substr(at, record.begin - at));
    at = record.end;
  }
  kept.append(bytes.substr(at));
  return kept;
}

std::string firstNames(const std::vector<std::string>& names, std::size_t shown) {
  std::string line;
  for (std::size_t i = 0; i < names.size() && i < shown; ++i)
    line += (i == 0 ? "" : ", ") + names[i];
  if (names.size() > shown)
    line += ", ... (" + std::to_string(names.size() - shown) + " more)";
  return line;
}
