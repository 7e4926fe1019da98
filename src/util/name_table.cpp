#include "util/name_table.h"

// FNV-1a over the name, with A-Z taken as a-z where case does not count.
std::uint32_t NameTable::hashOf(std::string_view name) const {
  std::uint32_t hash = 2166136261u;
  for (const char c : name) {
    hash ^= static_cast<unsigned char>(anyCase_ ? asciiLower(c) : c);
    hash *= 16777619u;
  }
  return hash;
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
