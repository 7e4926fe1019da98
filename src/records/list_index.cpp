#include "records/list_index.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "records/list_scan.h"
#include "records/reader.h"
#include "records/record_name.h"
#include "util/text.h"

namespace {

// The length of the line's key: a quoted name with both its quotes, else
// the first word, ended by a blank or a tab; none for a line that begins no
// record, or whose name does not end within the bytes read.
std::optional<std::size_t> keyLength(const ListLine& line) {
  const std::string_view text = line.text;
  if (text.empty() || static_cast<unsigned char>(text[0]) < 0x21)
    return std::nullopt;
  if (text[0] == '"') {
    if (const std::size_t length = quotedNameAtStart(text, line.whole))
      return length;
    return std::nullopt;
  }
  for (std::size_t end = 1; end < text.size(); ++end)
    if (endsName(text[end]))
      return end;
  // In a cut line the word may go on past the bytes read, so it gets no key. The limit of 199
  // bytes also keeps a line's key length within the 8 bits that `lines_` has for it.
  return line.whole ? std::optional<std::size_t>(text.size()) : std::nullopt;
}

// The key of the line that begins at `at`, where it ends (`next`: behind
// its line end), and whether the line is longer than the reader takes. A
// bare name that ends in a blank or a tab within the bytes read is taken
// where it lies; any other line is read as the reader reads it.
std::optional<std::size_t> keyAt(std::string_view text, std::size_t at, std::size_t& next,
                                 bool& cut) {
  const std::size_t limit = std::min(text.size(), at + longestLineRead);
  std::size_t end = at + 1;
  if (text[at] != '"') {
    while (end < limit && !endsName(text[end]) && text[end] != '\n' && text[end] != '\0')
      ++end;
  }
  if (text[at] == '"' || end == limit || !endsName(text[end])) {
    const ListLine line = listLineAt(text, at);
    cut = cut || line.cut;
    next = line.next;
    return keyLength(line);
  }
  const void* lineEnd = std::memchr(text.data() + end, '\n', text.size() - end);
  const std::size_t length =
      lineEnd == nullptr
          ? text.size() - at
          : static_cast<std::size_t>(static_cast<const char*>(lineEnd) - text.data()) - at;
  cut = cut || length > longestLineRead;
  next = lineEnd == nullptr ? text.size() : at + length + 1;
  return end - at;
}

// Line numbers the table holds; a list of more record lines (4 GiB of text
// and more) is searched from the top instead.
constexpr std::size_t mostLines =
    static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max());

}  // namespace

bool ListIndex::add(std::string_view text, std::size_t from) {
  if (!firstLine_)
    firstLine_ = from;
  bool cut = false;
  for (std::size_t at = from; at < text.size();) {
    // A line that continues a record needs only its end found.
    if (static_cast<unsigned char>(text[at]) < 0x21) {
      const void* lineEnd = std::memchr(text.data() + at, '\n', text.size() - at);
      const std::size_t next =
          lineEnd == nullptr
              ? text.size()
              : static_cast<std::size_t>(static_cast<const char*>(lineEnd) - text.data()) + 1;
      cut = cut || next - at > longestLineRead + (lineEnd != nullptr ? 1 : 0);
      at = next;
      continue;
    }
    const std::size_t start = at;
    const std::optional<std::size_t> key = keyAt(text, start, at, cut);
    if (!key || overfull_)
      continue;
    if (lines_.size() == mostLines) {
      overfull_ = true;
      continue;
    }
    const auto number = static_cast<std::int32_t>(lines_.size());
    lines_.push_back(static_cast<std::uint64_t>(start) << 8 | *key);
    exact_.add(number, keyOf(text, number), KeyOf{this, text});
    if (folded_)
      folded_->add(number, keyOf(text, number), KeyOf{this, text});
  }
  return cut;
}

const NameTable& ListIndex::foldedTable(std::string_view text) const {
  if (!folded_) {
    folded_.emplace(NameTable::Letters::AnyCase);
    for (std::int32_t line = 0; static_cast<std::size_t>(line) < lines_.size(); ++line)
      folded_->add(line, keyOf(text, line), KeyOf{this, text});
  }
  return *folded_;
}

// The lines of the form's key are looked at in file order; the first that
// holds the whole form is the record.
std::optional<std::size_t> ListIndex::findForm(std::string_view text, std::string_view form,
                                               bool ignoreCase) const {
  ListLine probe;
  probe.text = form;
  probe.whole = true;
  const std::optional<std::size_t> length = keyLength(probe);
  if (!length || lines_.empty())
    return std::nullopt;
  const std::string_view key = form.substr(0, *length);
  const NameTable& table = ignoreCase ? foldedTable(text) : exact_;
  for (std::int32_t line = table.first(key, KeyOf{this, text}); line != NameTable::kNone;
       line = table.next(line)) {
    const std::size_t start = startOf(line);
    if (lineHoldsName(listLineAt(text, start), form, ignoreCase))
      return start;
  }
  return std::nullopt;
}

void ListIndex::release() {
  std::vector<std::uint64_t>().swap(lines_);
  exact_ = NameTable(NameTable::Letters::Exact);
  folded_.reset();
  overfull_ = true;
}

std::optional<std::size_t> ListIndex::find(std::string_view text, const std::string& name) const {
  if (overfull_)
    return findFirstRecordOf(text, *firstLine_, name);
  return findByForms(name, [&](std::string_view form, bool ignoreCase) {
    return findForm(text, form, ignoreCase);
  });
}
