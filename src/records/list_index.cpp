/*
 * Finds where the record of a name begins by hashing the key of each record line, so that only
 * lines sharing the key of the form sought are compared in full. `add` walks the text once and
 * enters each such line in the exact table, and in the case-folded one if it exists. `find` tries
 * the forms in the scan's order, each going from one slot down a chain of lines. Keys are read
 * back from the text, so every call needs a text that still holds the indexed bytes at the same
 * offsets.
 */
#include "records/list_index.h"

#include <algorithm>
#include <cstring>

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

std::uint32_t hashOf(std::string_view key, bool ignoreCase) {
  std::uint32_t hash = 2166136261u;
  for (const char c : key) {
    // Folded before hashing, so that keys that differ only in letter case get the same hash and
    // meet in one slot.
    hash ^= static_cast<unsigned char>(ignoreCase ? asciiLower(c) : c);
    hash *= 16777619u;
  }
  return hash;
}

bool sameKey(std::string_view a, std::string_view b, bool ignoreCase) {
  return ignoreCase ? equalsIgnoringAsciiCase(a, b) : a == b;
}

// A power of two, which doubling keeps, so that `size - 1` can serve as the mask for slot numbers.
constexpr std::size_t firstCapacity = 64;

}  // namespace

bool ListIndex::add(std::string_view text, std::size_t from) {
  bool cut = false;
  for (std::size_t at = from; at < text.size();) {
    // A line that continues a record needs only its end found.
    if (static_cast<unsigned char>(text[at]) < 0x21) {
      const void* lineEnd = std::memchr(text.data() + at, '\n', text.size() - at);
      const std::size_t next =
          lineEnd == nullptr
              ? text.size()
              : static_cast<std::size_t>(static_cast<const char*>(lineEnd) - text.data()) + 1;
      // `next - at` counts the line end: 199 bytes and their line end make 200 and are not cut,
      // 200 bytes and theirs make 201 and are.
      cut = cut || next - at > longestLineRead + (lineEnd != nullptr ? 1 : 0);
      at = next;
      continue;
    }
    const ListLine line = listLineAt(text, at);
    cut = cut || line.cut;
    if (const std::optional<std::size_t> key = keyLength(line)) {
      const auto number = static_cast<std::uint32_t>(lines_.size());
      // A line at 1000 with an 11-byte key is stored as 1000 * 256 + 11 = 256011. It must be
      // stored before `insert`, which reads the key's place from here.
      lines_.push_back(static_cast<std::uint64_t>(at) << 8 | *key);
      insert(exact_, text, number);
      // Once made, the folded table must take in every later line here, as `foldedTable` fills it
      // only once.
      if (folded_)
        insert(*folded_, text, number);
    }
    at = line.next;
  }
  return cut;
}

void ListIndex::grow(Table& table) const {
  const std::size_t capacity = std::max(firstCapacity, table.slots.size() * 2);
  std::vector<Slot> old(capacity);
  old.swap(table.slots);
  const std::size_t mask = capacity - 1;
  // Only slots move. The chains in `next` go by line number and stay valid.
  for (const Slot& slot : old) {
    if (slot.first == 0)
      continue;
    std::size_t at = slot.hash & mask;
    while (table.slots[at].first != 0)
      at = (at + 1) & mask;
    table.slots[at] = slot;
  }
}

void ListIndex::insert(Table& table, std::string_view text, std::uint32_t line) const {
  // At least half of the slots stay empty, so that every probe ends. With 32 keys in 64 slots, the
  // next insert doubles the table first, even for a key already held.
  if ((table.keys + 1) * 2 > table.slots.size())
    grow(table);
  table.next.resize(lines_.size(), 0);
  const std::string_view key = text.substr(startOf(line), keyLengthOf(line));
  const std::uint32_t hash = hashOf(key, table.ignoreCase);
  const std::size_t mask = table.slots.size() - 1;
  for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
    Slot& slot = table.slots[at];
    if (slot.first == 0) {
      slot = Slot{line + 1, line + 1, hash};
      ++table.keys;
      return;
    }
    const std::uint32_t held = slot.first - 1;
    if (slot.hash == hash &&
        sameKey(text.substr(startOf(held), keyLengthOf(held)), key, table.ignoreCase)) {
      table.next[slot.last - 1] = line + 1;
      slot.last = line + 1;
      return;
    }
  }
}

const ListIndex::Table& ListIndex::foldedTable(std::string_view text) const {
  if (!folded_) {
    folded_.emplace(true);
    for (std::uint32_t line = 0; line < lines_.size(); ++line)
      insert(*folded_, text, line);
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
  // Without lines the table has no slots, and the mask below would be taken from a size of zero.
  if (!length || lines_.empty())
    return std::nullopt;
  const std::string_view key = form.substr(0, *length);
  const Table& table = ignoreCase ? foldedTable(text) : exact_;
  const std::uint32_t hash = hashOf(key, ignoreCase);
  const std::size_t mask = table.slots.size() - 1;
  for (std::size_t at = hash & mask; table.slots[at].first != 0; at = (at + 1) & mask) {
    const Slot& slot = table.slots[at];
    const std::uint32_t held = slot.first - 1;
    if (slot.hash != hash ||
        !sameKey(text.substr(startOf(held), keyLengthOf(held)), key, ignoreCase))
      continue;
    // Sharing the key is not enough: the bare form `my upload.zip` has the key `my`, as has every
    // line whose first word is `my`.
    for (std::uint32_t line = slot.first; line != 0; line = table.next[line - 1]) {
      const std::size_t start = startOf(line - 1);
      if (lineHoldsName(listLineAt(text, start), form, ignoreCase))
        return start;
    }
    // A key has just one slot, so no slot further on can hold the form.
    return std::nullopt;
  }
  return std::nullopt;
}

std::optional<std::size_t> ListIndex::find(std::string_view text, const std::string& name) const {
  return findByForms(name, [&](std::string_view form, bool ignoreCase) {
    return findForm(text, form, ignoreCase);
  });
}
