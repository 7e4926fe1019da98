// The directory read once and searched from memory (names.h); the host's
// files read it and tell what an entry is.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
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
  struct Found {
    std::uint64_t prefix;
    std::uint32_t entry;
  };
  std::vector<Found> found;
  found.reserve(entries_.size());
  for (std::size_t at = 0; at < entries_.size(); ++at) {
    const Entry& entry = entries_[at];
    const std::string_view name = nameOf(entry);
    if (name.empty() || !matchWildcard(wildcard, name) || !isOrdinaryFile(entry))
      continue;
    found.push_back(Found{prefixOf(name), static_cast<std::uint32_t>(at)});
  }
  std::sort(found.begin(), found.end(), [this](const Found& a, const Found& b) {
    if (a.prefix != b.prefix)
      return a.prefix < b.prefix;
    return nameOf(entries_[a.entry]) < nameOf(entries_[b.entry]);
  });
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
