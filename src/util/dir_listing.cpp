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
  std::vector<std::uint32_t> found;
  for (std::size_t at = 0; at < entries_.size(); ++at) {
    const Entry& entry = entries_[at];
    const std::string_view name = nameOf(entry);
    if (name.empty() || !matchWildcard(wildcard, name) || !isOrdinaryFile(entry))
      continue;
    found.push_back(static_cast<std::uint32_t>(at));
  }
  // The entries' places sort faster than the strings, and take less room;
  // the strings are made once, in order.
  std::sort(found.begin(), found.end(), [this](std::uint32_t a, std::uint32_t b) {
    return nameOf(entries_[a]) < nameOf(entries_[b]);
  });
  names.reserve(found.size());
  for (const std::uint32_t at : found)
    names.emplace_back(nameOf(entries_[at]));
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
