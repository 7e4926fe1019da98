#include "records/gone_records.h"

#include <algorithm>

#include "records/list_scan.h"
#include "records/reader.h"
#include "records/record_name.h"
#include "util/text.h"

namespace {

constexpr char kCtrlZ = '\x1a';

std::string folded(std::string_view text) {
  std::string key(text);
  lowercaseStr(key);
  return key;
}

// The bytes a line begins with up to its first blank or tab.
std::string_view firstWord(std::string_view text) {
  std::size_t end = 0;
  while (end < text.size() && !endsName(text[end]))
    ++end;
  return text.substr(0, end);
}

// The key of a record's first line: its quoted name with the quotes, else
// its first word; empty where it begins no record.
std::string_view keyOf(const ListLine& line) {
  const std::string_view text = line.text;
  if (text.empty() || static_cast<unsigned char>(text[0]) < 0x21)
    return {};
  if (text[0] == '"')
    return text.substr(0, quotedNameAtStart(text, line.whole));
  return firstWord(text);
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
  std::size_t end = 0;  // after its LF, or at a Ctrl-Z or the end
  std::string text;     // CR dropped, without the LF
};

std::vector<RawLine> linesOf(std::string_view bytes) {
  std::vector<RawLine> lines;
  const std::size_t stop = std::min(bytes.find(kCtrlZ), bytes.size());
  for (std::size_t at = afterByteOrderMark(bytes.substr(0, stop)); at < stop;) {
    RawLine line;
    line.begin = at;
    const std::size_t lf = bytes.find('\n', at);
    line.end = lf == std::string_view::npos || lf >= stop ? stop : lf + 1;
    for (std::size_t i = at; i < line.end; ++i)
      if (bytes[i] != '\r' && bytes[i] != '\n')
        line.text += bytes[i];
    lines.push_back(std::move(line));
    at = lines.back().end;
  }
  return lines;
}

}  // namespace

void NamesPresent::add(const std::string& name) {
  if (holdsBlankOrTab(name))
    byKey_.emplace(folded(quotedName(name)), name);
  if (bareFormCanBeFound(name))
    byKey_.emplace(folded(firstWord(name)), name);
  byName_.emplace(folded(name), name);
}

void NamesPresent::add(const std::vector<std::string>& names) {
  for (const std::string& name : names)
    add(name);
}

void NamesPresent::add(NamesPresent&& other) {
  byKey_.merge(other.byKey_);
  byName_.merge(other.byName_);
}

bool NamesPresent::findsNameFor(std::string_view text) const {
  const ListLine line = listLineAt(text, 0);
  const std::string_view key = keyOf(line);
  if (key.empty())
    return false;
  const auto [from, to] = byKey_.equal_range(folded(key));
  return std::any_of(from, to, [&](const auto& entry) {
    const std::string& name = entry.second;
    return (holdsBlankOrTab(name) && lineHoldsName(line, quotedName(name), true)) ||
           (bareFormCanBeFound(name) && lineHoldsName(line, name, true));
  });
}

bool NamesPresent::holds(std::string_view name) const {
  return byName_.count(folded(name)) != 0;
}

std::vector<GoneRecord> goneRecords(std::string_view bytes, const NamesPresent& present,
                                    const std::function<bool(const std::string&)>& wanted) {
  std::vector<GoneRecord> gone;
  const std::vector<RawLine> lines = linesOf(bytes);
  for (std::size_t i = 0; i < lines.size();) {
    const ListLine first = listLineAt(lines[i].text, 0);
    const std::string_view key = keyOf(first);
    std::size_t next = i + 1;
    while (next < lines.size() && continuesRecord(lines[next].text))
      ++next;
    if (!key.empty() && wanted(nameOfRecord(key)) && !present.findsNameFor(lines[i].text)) {
      GoneRecord record;
      record.name = nameOfRecord(key);
      record.begin = lines[i].begin;
      record.end = lines[next - 1].end;
      for (std::size_t line = i; line < next; ++line)
        record.lines.push_back(lines[line].text);
      gone.push_back(std::move(record));
    }
    i = key.empty() ? i + 1 : next;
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
