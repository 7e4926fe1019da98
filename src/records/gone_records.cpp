#include "records/gone_records.h"

#include <algorithm>
#include <cstring>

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

// The name a record holds: a quoted one without its quotes, else the first
// word.
std::string_view nameOfRecord(std::string_view key) {
  if (key.size() >= 2 && key.front() == '"')
    return key.substr(1, key.size() - 2);
  return key;
}

// Only a line that begins with a control character other than LF and FF,
// or with a blank, continues a record (as the reader takes it). A CR is no
// part of a line as read: the first other byte counts.
bool continuesRecord(std::string_view bytes, std::size_t at, std::size_t stop) {
  while (at < stop && bytes[at] == '\r')
    ++at;
  if (at == stop || bytes[at] == '\n')
    return false;
  const auto first = static_cast<unsigned char>(bytes[at]);
  return first != '\f' && first < 0x21;
}

// One line of the bytes: where it begins and ends on disk, and as read.
struct RawLine {
  std::size_t begin = 0;
  std::size_t end = 0;    // after its LF, or at a Ctrl-Z or the end
  std::string_view text;  // CRs dropped, without the LF
};

// Where the line that begins at `at` ends: behind its LF, or at `stop`.
std::size_t lineEndAt(std::string_view bytes, std::size_t at, std::size_t stop) {
  const void* lf = std::memchr(bytes.data() + at, '\n', stop - at);
  return lf == nullptr ? stop
                       : static_cast<std::size_t>(static_cast<const char*>(lf) - bytes.data()) + 1;
}

// The line at `at`: a view of the bytes themselves but where a CR stands
// inside it, when `owned` holds it without.
RawLine lineAt(std::string_view bytes, std::size_t at, std::size_t stop, std::string& owned) {
  RawLine line;
  line.begin = at;
  line.end = lineEndAt(bytes, at, stop);
  std::string_view text = bytes.substr(at, line.end - at);
  if (!text.empty() && text.back() == '\n')
    text.remove_suffix(1);
  if (!text.empty() && text.back() == '\r')
    text.remove_suffix(1);
  if (std::memchr(text.data(), '\r', text.size()) != nullptr) {
    owned.clear();
    for (const char c : text)
      if (c != '\r')
        owned += c;
    text = owned;
  }
  line.text = text;
  return line;
}

// The line as the reader reads a text without a line end (listLineAt):
// cut at a NUL and after the bytes it takes.
ListLine lineOfText(std::string_view text) {
  ListLine line;
  line.next = text.size();
  const std::size_t read = std::min(text.size(), longestLineRead);
  line.cut = text.size() > longestLineRead;
  const void* nul = std::memchr(text.data(), '\0', read);
  line.text = text.substr(
      0, nul == nullptr ? read
                        : static_cast<std::size_t>(static_cast<const char*>(nul) - text.data()));
  line.whole = nul != nullptr || !line.cut;
  return line;
}

// nameFieldOf for the line `text` (without its line end) that begins with no
// double quote: its first word, up to a NUL or the bytes the reader takes.
std::string_view bareKeyOf(std::string_view text) {
  const std::size_t read = std::min(text.size(), longestLineRead);
  std::size_t end = 0;
  while (end < read && !endsName(text[end]) && text[end] != '\0')
    ++end;
  return text.substr(0, end);
}

// Where the records end: at a Ctrl-Z, or the end.
std::size_t recordsEnd(std::string_view bytes) {
  return std::min(bytes.find(kCtrlZ), bytes.size());
}

}  // namespace

std::string_view NamesPresent::nameOf(std::int32_t number) const {
  const auto at = static_cast<std::size_t>(number);
  const auto part = std::upper_bound(parts_.begin(), parts_.end(), at,
                                     [](std::size_t n, const Part& p) { return n < p.first; }) -
                    1;
  const std::size_t entry = at - part->first;
  return part->names.empty() ? part->listing.nameAt(entry) : std::string_view(part->names[entry]);
}

std::string_view NamesPresent::firstWordOf(std::int32_t number) const {
  return firstWord(nameOf(number));
}

void NamesPresent::index(std::int32_t number, std::string_view name) {
  byName_.add(number, name, [this](std::int32_t other) { return nameOf(other); });
  if (holdsBlankOrTab(name) && bareFormCanBeFound(name))
    byFirstWord_.add(number, firstWord(name),
                     [this](std::int32_t other) { return firstWordOf(other); });
}

// A part's names are numbered on from the names before; the tables take
// them only once the part has its place, where their names stay.
void NamesPresent::addPart(Part&& part) {
  part.first = count_;
  const std::size_t size = part.names.empty() ? part.listing.size() : part.names.size();
  parts_.push_back(std::move(part));
  const Part& added = parts_.back();
  for (std::size_t entry = 0; entry < size; ++entry) {
    const std::string_view name =
        added.names.empty() ? added.listing.nameAt(entry) : std::string_view(added.names[entry]);
    if (added.names.empty() && (name == "." || name == ".."))
      continue;
    index(static_cast<std::int32_t>(count_ + entry), name);
  }
  count_ += size;
}

void NamesPresent::add(std::string_view name) {
  Part part;
  part.names.emplace_back(name);
  addPart(std::move(part));
}

void NamesPresent::add(const std::vector<std::string>& names) {
  if (names.empty())
    return;
  Part part;
  part.names = names;
  addPart(std::move(part));
}

void NamesPresent::add(dos::DirectoryListing&& listing) {
  if (listing.size() == 0)
    return;
  // With room for the run's own few names that follow.
  byName_.reserve(count_ + listing.size() + 8);
  Part part;
  part.listing = std::move(listing);
  addPart(std::move(part));
}

void NamesPresent::add(NamesPresent&& other) {
  for (Part& part : other.parts_)
    addPart(std::move(part));
  other = NamesPresent();
}

bool NamesPresent::findsNameFor(std::string_view text) const {
  return findsNameFor(listLineAt(text, 0));
}

// The line's key finds the names that may be its file's; each is then
// tried by the record search's own rule.
bool NamesPresent::findsNameFor(const ListLine& line) const {
  return findsNameFor(line, nameFieldOf(line));
}

bool NamesPresent::findsNameFor(const ListLine& line, std::string_view key) const {
  return findsNameFor(
      key, [&line]() -> const ListLine& { return line; }, false);
}

bool NamesPresent::findsNameFor(std::string_view text, std::string_view key) const {
  // A bare key that a blank or a tab ends within the bytes read is a name
  // as it stands: one equal to it (with no blank of its own) is found by it.
  const bool endedByBlank = !key.empty() && key.front() != '"' && key.size() < text.size() &&
                            key.size() < longestLineRead && endsName(text[key.size()]);
  std::optional<ListLine> line;
  return findsNameFor(
      key,
      [&]() -> const ListLine& {
        if (!line)
          line = lineOfText(text);
        return *line;
      },
      endedByBlank);
}

template <typename LineOf>
bool NamesPresent::findsNameFor(std::string_view key, const LineOf& lineOf,
                                bool endedByBlank) const {
  if (key.empty())
    return false;
  const auto holdsName = [&lineOf](std::string_view name) {
    const ListLine& line = lineOf();
    return (holdsBlankOrTab(name) && lineHoldsName(line, quotedName(name), true)) ||
           (bareFormCanBeFound(name) && lineHoldsName(line, name, true));
  };
  const auto names = [this](std::int32_t at) { return nameOf(at); };
  const std::int32_t equal = byName_.first(nameOfRecord(key), names);
  if (endedByBlank && equal != NameTable::kNone)
    return true;
  for (std::int32_t at = equal; at != NameTable::kNone; at = byName_.next(at))
    if (holdsName(nameOf(at)))
      return true;
  if (key.front() == '"')
    return false;
  const auto words = [this](std::int32_t at) { return firstWordOf(at); };
  for (std::int32_t at = byFirstWord_.first(key, words); at != NameTable::kNone;
       at = byFirstWord_.next(at))
    if (holdsName(nameOf(at)))
      return true;
  return false;
}

bool NamesPresent::holds(std::string_view name) const {
  return byName_.first(name, [this](std::int32_t at) { return nameOf(at); }) != NameTable::kNone;
}

namespace {

// The name of the record that begins with the line `first`, where it is a
// gone file's record; empty for any other line. `at` is moved past the
// record's continuation lines.
std::string_view goneNameOf(const RawLine& first, std::string_view bytes, std::size_t& at,
                            std::size_t stop, const NamesPresent& present,
                            const std::function<bool(std::string_view)>& wanted) {
  const std::string_view text = first.text;
  // A line that begins with a blank or a control character begins no
  // record: it is passed without being read as one.
  if (text.empty() || static_cast<unsigned char>(text[0]) < 0x21)
    return {};
  const std::string_view key = text[0] == '"' ? nameFieldOf(lineOfText(text)) : bareKeyOf(text);
  if (key.empty())
    return {};
  while (at < stop && continuesRecord(bytes, at, stop))
    at = lineEndAt(bytes, at, stop);
  // Only a file's record is judged: what a name present finds is no gone
  // file's, whatever the line is, and is passed first.
  const std::string_view name = nameOfRecord(key);
  if (present.findsNameFor(text, key) || !wanted(name) || !recordsAFile(lineOfText(text)))
    return {};
  return name;
}

}  // namespace

namespace {

// The records taken out from a list's first byte on, one after another,
// whose fate waits for the line that follows them: that line becomes the
// list's first. Where the list has no byte order mark of its own and that
// line begins with one, the mark would be read as the list's own and the
// line as a record, so the last of them that begins without a mark stays.
// Only that last one and the records after it are held.
class LeadingRecords {
 public:
  explicit LeadingRecords(const std::function<void(const GoneRecordAt&)>& found) : found_(found) {}

  void add(const GoneRecordAt& record, bool beginsWithMark) {
    if (!beginsWithMark)
      emitAll();
    held_.push_back({std::string(record.name), record.begin, record.end});
  }
  // The line after them stays; `beginsWithMark` whether it begins with a
  // byte order mark.
  void endBefore(bool beginsWithMark) {
    if (beginsWithMark && !held_.empty())
      held_.erase(held_.begin());
    emitAll();
  }

 private:
  struct Held {
    std::string name;
    std::size_t begin, end;
  };
  void emitAll() {
    for (const Held& record : held_)
      found_(GoneRecordAt{record.name, record.begin, record.end});
    held_.clear();
  }

  const std::function<void(const GoneRecordAt&)>& found_;
  std::vector<Held> held_;
};

}  // namespace

void forEachGoneRecord(std::string_view bytes, const NamesPresent& present,
                       const std::function<bool(std::string_view)>& wanted,
                       const std::function<void(const GoneRecordAt&)>& found) {
  const std::size_t stop = recordsEnd(bytes);
  std::string owned;
  const std::size_t start = afterByteOrderMark(bytes.substr(0, stop));
  const auto beginsWithMark = [&](std::size_t at) {
    return afterByteOrderMark(bytes.substr(at, stop - at)) != 0;
  };
  // Records are held only while they follow one another from the first
  // byte of a list without a mark of its own.
  LeadingRecords leading(found);
  bool isLeading = start == 0;
  for (std::size_t at = start; at < stop;) {
    const RawLine first = lineAt(bytes, at, stop, owned);
    at = first.end;
    const std::string_view name = goneNameOf(first, bytes, at, stop, present, wanted);
    if (isLeading && !name.empty()) {
      leading.add(GoneRecordAt{name, first.begin, at}, beginsWithMark(first.begin));
      continue;
    }
    if (isLeading) {
      leading.endBefore(beginsWithMark(first.begin));
      isLeading = false;
    }
    if (!name.empty())
      found(GoneRecordAt{name, first.begin, at});
  }
  if (isLeading)
    leading.endBefore(false);
}

std::vector<GoneRecord> goneRecords(std::string_view bytes, const NamesPresent& present,
                                    const std::function<bool(std::string_view)>& wanted) {
  std::vector<GoneRecord> gone;
  const std::size_t stop = recordsEnd(bytes);
  forEachGoneRecord(bytes, present, wanted, [&](const GoneRecordAt& at) {
    GoneRecord record;
    record.name = at.name;
    record.begin = at.begin;
    record.end = at.end;
    std::string owned;
    for (std::size_t line = at.begin; line < at.end;) {
      const RawLine raw = lineAt(bytes, line, stop, owned);
      record.lines.emplace_back(raw.text);
      line = raw.end;
    }
    gone.push_back(std::move(record));
  });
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

std::string FirstNames::line() const {
  std::string line;
  for (std::size_t i = 0; i < names_.size(); ++i)
    line += (i == 0 ? "" : ", ") + names_[i];
  if (count_ > names_.size())
    line += ", ... (" + std::to_string(count_ - names_.size()) + " more)";
  return line;
}

std::string firstNames(const std::vector<std::string>& names, std::size_t shown) {
  FirstNames first(shown);
  for (const std::string& name : names)
    first.add(name);
  return first.line();
}
