// The directory read once and searched from memory (names.h); the host's
// files read it and tell what an entry is.
#include <algorithm>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "util/names.h"
#include "util/text.h"

namespace dos {

void DirectoryListing::add(std::string_view name, std::uint32_t hostKind) {
  // A listing past 4 GiB of names keeps what fits.
  if (names_.size() + name.size() > std::numeric_limits<std::uint32_t>::max())
    return;
  entries_.push_back(Entry{static_cast<std::uint32_t>(names_.size()),
                           static_cast<std::uint32_t>(name.size()), hostKind});
  names_.append(name);
}

std::vector<std::string> DirectoryListing::findFiles(const std::string& wildcard) const {
  std::vector<std::string> names;
  if (wildcardHasPlace(wildcard))
    return names;
  std::vector<std::string_view> found;
  for (const Entry& entry : entries_) {
    const std::string_view name = nameOf(entry);
    if (name.empty() || !matchWildcard(wildcard, name) || !isOrdinaryFile(entry))
      continue;
    found.push_back(name);
  }
  // Views sort faster than the strings, which are made once, in order.
  std::sort(found.begin(), found.end());
  names.reserve(found.size());
  for (const std::string_view name : found)
    names.emplace_back(name);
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
  return DirectoryListing::ofCurrent().findFiles(wildcard);
}

std::vector<std::string> namesInOtherCase(const std::string& name) {
  return DirectoryListing::ofCurrent().namesInOtherCase(name);
}

}  // namespace dos
