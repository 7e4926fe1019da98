// The directory read once and searched from memory (names.h); the host's
// files read it and tell what an entry is.
#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "util/names.h"
#include "util/text.h"

namespace dos {

namespace {

// The first eight bytes of a name as a number that orders as the bytes do
// (a shorter name padded with zero bytes, which no name holds).
std::uint64_t prefixOf(std::string_view name) {
  std::uint64_t prefix = 0;
  for (std::size_t i = 0; i < 8; ++i)
    prefix = (prefix << 8) | (i < name.size() ? static_cast<unsigned char>(name[i]) : 0u);
  return prefix;
}

// A found name: the first eight bytes of its name, and its entry.
struct Found {
  std::uint64_t prefix;
  std::uint32_t entry;
};

// Sorts by the prefixes, a byte at a time from the last (a radix sort, which
// keeps the order of equal prefixes), passing over a byte that every prefix
// has the same.
void sortByPrefix(std::vector<Found>& found) {
  std::vector<Found> sorted(found.size());
  for (unsigned shift = 0; shift < 64; shift += 8) {
    std::array<std::size_t, 256> place{};
    for (const Found& one : found)
      ++place[(one.prefix >> shift) & 0xFF];
    if (place[(found.front().prefix >> shift) & 0xFF] == found.size())
      continue;
    std::size_t before = 0;
    for (std::size_t& count : place)
      before += std::exchange(count, before);
    for (const Found& one : found)
      sorted[place[(one.prefix >> shift) & 0xFF]++] = one;
    found.swap(sorted);
  }
}

}  // namespace

void DirectoryListing::add(std::string_view name, std::uint8_t hostKind) {
  // A listing past 4 GiB of names keeps what fits (a name is at most a few
  // hundred bytes).
  if (name.size() > std::numeric_limits<std::uint16_t>::max() ||
      names_.size() + name.size() > std::numeric_limits<std::uint32_t>::max())
    return;
  entries_.push_back(Entry{static_cast<std::uint32_t>(names_.size()),
                           static_cast<std::uint16_t>(name.size()), hostKind});
  names_.append(name);
}

std::vector<std::string_view> DirectoryListing::findFiles(const std::string& wildcard) const {
  std::vector<std::string_view> names;
  if (wildcardHasPlace(wildcard))
    return names;
  // Each found name sorts by its first eight bytes, held beside its place,
  // and only where they are the same by the whole name: a directory of a
  // million names is sorted mostly without reaching into the names.
  std::vector<Found> found;
  found.reserve(entries_.size());
  for (std::size_t at = 0; at < entries_.size(); ++at) {
    const Entry& entry = entries_[at];
    const std::string_view name = nameOf(entry);
    if (name.empty() || !matchWildcard(wildcard, name) || !isOrdinaryFile(entry))
      continue;
    found.push_back(Found{prefixOf(name), static_cast<std::uint32_t>(at)});
  }
  const auto byName = [this](const Found& a, const Found& b) {
    return nameOf(entries_[a.entry]) < nameOf(entries_[b.entry]);
  };
  constexpr std::size_t kFewNames = 256;
  if (found.size() <= kFewNames) {
    std::sort(found.begin(), found.end(), [&byName](const Found& a, const Found& b) {
      return a.prefix != b.prefix ? a.prefix < b.prefix : byName(a, b);
    });
  } else {
    sortByPrefix(found);
    for (auto run = found.begin(); run != found.end();) {
      const auto runEnd = std::find_if(
          run, found.end(), [&run](const Found& one) { return one.prefix != run->prefix; });
      std::sort(run, runEnd, byName);
      run = runEnd;
    }
  }
  names.reserve(found.size());
  for (const Found& one : found)
    names.emplace_back(nameOf(entries_[one.entry]));
  return names;
}

std::vector<std::string> DirectoryListing::entryNames() const {
  std::vector<std::string> names;
  names.reserve(entries_.size());
  for (const Entry& entry : entries_) {
    const std::string_view name = nameOf(entry);
    if (name != "." && name != "..")
      names.emplace_back(name);
  }
  return names;
}

std::vector<std::string> DirectoryListing::namesInOtherCase(const std::string& name) const {
  std::vector<std::string> found;
  if (namesIgnoreCase())
    return found;
  for (const Entry& entry : entries_) {
    const std::string_view other = nameOf(entry);
    if (other.size() == name.size() && other != name && equalsIgnoringAsciiCase(other, name))
      found.emplace_back(other);
  }
  std::sort(found.begin(), found.end());
  return found;
}

std::vector<std::string> findFiles(const std::string& wildcard) {
  const DirectoryListing listing = DirectoryListing::ofCurrent();
  const std::vector<std::string_view> found = listing.findFiles(wildcard);
  return std::vector<std::string>(found.begin(), found.end());
}

std::vector<std::string> namesInOtherCase(const std::string& name) {
  return DirectoryListing::ofCurrent().namesInOtherCase(name);
}

}  // namespace dos
