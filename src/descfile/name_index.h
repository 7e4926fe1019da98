// The lines of descript.ion by the name each one begins with, A-Z taken as
// a-z: a hash table of line numbers, the lines of one name chained in the
// order they were added. It keeps no names of its own: the caller shows it a
// line's name from the text it holds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "util/text.h"

class NameIndex {
 public:
  static constexpr std::int32_t kNone = -1;

  // Adds `line`, a number higher than every line added before, under `name`.
  // `nameOf(line)` gives the name of a line added before.
  template <typename NameOf>
  void add(std::int32_t line, std::string_view name, const NameOf& nameOf);
  // The first line added under `name` in any A-Z case, or kNone.
  template <typename NameOf>
  std::int32_t first(std::string_view name, const NameOf& nameOf) const;
  // The next line of the same name in any case after `line`, or kNone.
  std::int32_t next(std::int32_t line) const {
    return static_cast<std::size_t>(line) < next_.size() ? next_[line] : kNone;
  }

 private:
  struct Slot {
    std::uint32_t hash = 0;
    std::int32_t head = kNone;  // the first line of the name
    std::int32_t tail = kNone;  // and its last
  };

  static std::uint32_t hashOf(std::string_view name);
  std::size_t mask() const { return slots_.size() - 1; }
  void grow();
  // Where the name's slot is, or the free one where it would go.
  template <typename NameOf>
  std::size_t slotFor(std::uint32_t hash, std::string_view name, const NameOf& nameOf) const;

  std::vector<Slot> slots_;  // a power of two of them, at most half in use
  std::vector<std::int32_t> next_;
  std::size_t names_ = 0;
};

template <typename NameOf>
std::size_t NameIndex::slotFor(std::uint32_t hash, std::string_view name,
                               const NameOf& nameOf) const {
  for (std::size_t at = hash & mask();; at = (at + 1) & mask()) {
    const Slot& slot = slots_[at];
    if (slot.head == kNone ||
        (slot.hash == hash && equalsIgnoringAsciiCase(nameOf(slot.head), name)))
      return at;
  }
}

template <typename NameOf>
void NameIndex::add(std::int32_t line, std::string_view name, const NameOf& nameOf) {
  if (next_.size() <= static_cast<std::size_t>(line))
    next_.resize(static_cast<std::size_t>(line) + 1, kNone);
  if ((names_ + 1) * 2 > slots_.size())
    grow();
  const std::uint32_t hash = hashOf(name);
  Slot& slot = slots_[slotFor(hash, name, nameOf)];
  if (slot.head == kNone) {
    slot = Slot{hash, line, line};
    ++names_;
    return;
  }
  next_[slot.tail] = line;
  slot.tail = line;
}

template <typename NameOf>
std::int32_t NameIndex::first(std::string_view name, const NameOf& nameOf) const {
  if (slots_.empty())
    return kNone;
  return slots_[slotFor(hashOf(name), name, nameOf)].head;
}
