// Entries by name: a hash table of entry numbers, the entries of one name
// chained in the order they were added, names compared exactly or with A-Z
// taken as a-z. It keeps no names of its own: the caller shows it an entry's
// name from the text it holds, so adding a name allocates nothing beyond the
// table's own growth.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "util/text.h"

class NameTable {
 public:
  static constexpr std::int32_t kNone = -1;
  enum class Letters { Exact, AnyCase };

  explicit NameTable(Letters letters) : anyCase_(letters == Letters::AnyCase) {}

  // Adds `entry`, a number higher than every entry added before, under
  // `name`. `nameOf(entry)` gives the name of an entry added before.
  template <typename NameOf>
  void add(std::int32_t entry, std::string_view name, const NameOf& nameOf);
  // The first entry added under `name`, or kNone.
  template <typename NameOf>
  std::int32_t first(std::string_view name, const NameOf& nameOf) const;
  // The next entry of the same name after `entry`, or kNone.
  std::int32_t next(std::int32_t entry) const {
    if (static_cast<std::size_t>(entry) >= next_.size())
      return kNone;
    const std::int32_t after = next_[entry];
    return after > entry ? after : kNone;
  }
  // Room for `names` names in all, made at once, so that the table does not
  // grow (and stand twice in memory while it does) as they come.
  void reserve(std::size_t names);
  // Forgets every entry.
  void clear();

 private:
  // The entries of a name form a ring in the order they were added: the
  // slot holds the last, and each entry the next, the last the first. Since
  // entries only grow, the step from the last back to the first is the one
  // step down.
  struct Slot {
    std::uint32_t hash = 0;
    std::int32_t last = kNone;  // the last entry of the name
  };

  std::uint32_t hashOf(std::string_view name) const;
  bool same(std::string_view a, std::string_view b) const {
    return anyCase_ ? equalsIgnoringAsciiCase(a, b) : a == b;
  }
  std::size_t mask() const { return slots_.size() - 1; }
  void grow();
  void resize(std::size_t slots);
  // Where the name's slot is, or the free one where it would go.
  template <typename NameOf>
  std::size_t slotFor(std::uint32_t hash, std::string_view name, const NameOf& nameOf) const;

  bool anyCase_;
  std::vector<Slot> slots_;  // a power of two of them, at most half in use
  std::vector<std::int32_t> next_;
  std::size_t names_ = 0;
};

template <typename NameOf>
std::size_t NameTable::slotFor(std::uint32_t hash, std::string_view name,
                               const NameOf& nameOf) const {
  for (std::size_t at = hash & mask();; at = (at + 1) & mask()) {
    const Slot& slot = slots_[at];
    if (slot.last == kNone || (slot.hash == hash && same(nameOf(slot.last), name)))
      return at;
  }
}

template <typename NameOf>
void NameTable::add(std::int32_t entry, std::string_view name, const NameOf& nameOf) {
  if (next_.size() == static_cast<std::size_t>(entry))
    next_.push_back(kNone);
  else if (next_.size() < static_cast<std::size_t>(entry))
    next_.resize(static_cast<std::size_t>(entry) + 1, kNone);
  if ((names_ + 1) * 2 > slots_.size())
    grow();
  const std::uint32_t hash = hashOf(name);
  Slot& slot = slots_[slotFor(hash, name, nameOf)];
  if (slot.last == kNone) {
    slot = Slot{hash, entry};
    next_[entry] = entry;
    ++names_;
    return;
  }
  next_[entry] = next_[slot.last];
  next_[slot.last] = entry;
  slot.last = entry;
}

template <typename NameOf>
std::int32_t NameTable::first(std::string_view name, const NameOf& nameOf) const {
  if (slots_.empty())
    return kNone;
  const std::int32_t last = slots_[slotFor(hashOf(name), name, nameOf)].last;
  return last == kNone ? kNone : next_[last];
}
