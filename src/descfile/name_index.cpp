#include "descfile/name_index.h"

// FNV-1a over the name with A-Z taken as a-z.
std::uint32_t NameIndex::hashOf(std::string_view name) {
  std::uint32_t hash = 2166136261u;
  for (const char c : name) {
    hash ^= static_cast<unsigned char>(asciiLower(c));
    hash *= 16777619u;
  }
  return hash;
}

// Twice the slots; every name moves to its place in the larger table.
void NameIndex::grow() {
  std::vector<Slot> old(slots_.empty() ? 16 : slots_.size() * 2);
  old.swap(slots_);
  for (const Slot& slot : old) {
    if (slot.head == kNone)
      continue;
    std::size_t at = slot.hash & mask();
    while (slots_[at].head != kNone)
      at = (at + 1) & mask();
    slots_[at] = slot;
  }
}
