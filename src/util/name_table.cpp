#include "util/name_table.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;

// Eight bytes with A-Z taken as a-z, all at once: a byte of 0x41 to 0x5A
// gets 0x20 added, every other byte stays.
std::uint64_t lowered(std::uint64_t bytes) {
  constexpr std::uint64_t low7 = 0x7F7F7F7F7F7F7F7Full;
  constexpr std::uint64_t high = 0x8080808080808080ull;
  const std::uint64_t heptets = bytes & low7;
  const std::uint64_t fromA = heptets + 0x3F3F3F3F3F3F3F3Full;  // 0x80 set from 0x41 on
  const std::uint64_t pastZ = heptets + 0x2525252525252525ull;  // 0x80 set from 0x5B on
  const std::uint64_t capitals = fromA & ~pastZ & ~bytes & high;
  return bytes | (capitals >> 2);
}

}  // namespace

// The name taken eight bytes at a time (the last ones padded with zeros),
// with A-Z taken as a-z where case does not count, each word mixed in.
std::uint32_t NameTable::hashOf(std::string_view name) const {
  std::uint64_t hash = (name.size() + 1) * kMultiplier;
  for (std::size_t at = 0; at < name.size(); at += 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, name.data() + at, std::min<std::size_t>(8, name.size() - at));
    if (anyCase_)
      word = lowered(word);
    hash = (hash ^ word) * kMultiplier;
    hash ^= hash >> 32;
  }
  hash *= kMultiplier;
  return static_cast<std::uint32_t>(hash >> 32);
}

// Twice the slots; every name moves to its place in the larger table.
void NameTable::grow() {
  resize(slots_.empty() ? 16 : slots_.size() * 2);
}

void NameTable::resize(std::size_t slots) {
  std::vector<Slot> old(slots);
  old.swap(slots_);
  for (const Slot& slot : old) {
    if (slot.last == kNone)
      continue;
    std::size_t at = slot.hash & mask();
    while (slots_[at].last != kNone)
      at = (at + 1) & mask();
    slots_[at] = slot;
  }
}

void NameTable::reserve(std::size_t names) {
  std::size_t slots = slots_.empty() ? 16 : slots_.size();
  while (names * 2 > slots)
    slots *= 2;
  if (slots != slots_.size())
    resize(slots);
  next_.reserve(names);
}

void NameTable::clear() {
  slots_.clear();
  next_.clear();
  names_ = 0;
}
