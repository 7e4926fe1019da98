#include "descfile/name_index.h"

namespace {

// A-Z as a-z, every other byte as it is (as asciiLower in util/text.h, here
// where every name of the index goes through it).
unsigned char folded(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte >= 'A' && byte <= 'Z' ? static_cast<unsigned char>(byte + ('a' - 'A')) : byte;
}

}  // namespace

bool sameNameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size())
    return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (folded(a[i]) != folded(b[i]))
      return false;
  return true;
}

// FNV-1a over the name with A-Z taken as a-z.
std::uint32_t NameIndex::hashOf(std::string_view name) {
  std::uint32_t hash = 2166136261u;
  for (const char c : name) {
    hash ^= folded(c);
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
