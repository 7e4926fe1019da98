// DOS findfirst matching, done here rather than by the host so that every
// host selects the same files.
#include "util/names.h"
#include "util/text.h"

namespace dos {

namespace {

// Name and extension are the two sides of the last dot; a name without an
// extension has no dot at its end, so "FOO." and "FOO" both have the name FOO.
void splitAtLastDot(std::string_view s, std::string_view& name, std::string_view& ext) {
  const std::size_t dot = s.rfind('.');
  if (dot == std::string_view::npos || dot + 1 == s.size()) {
    name = s;
    ext = {};
    if (!name.empty() && name.back() == '.')
      name.remove_suffix(1);
    return;
  }
  name = s.substr(0, dot);
  ext = s.substr(dot + 1);
}

bool matchHalf(std::string_view pattern, std::string_view half) {
  std::string_view::size_type at = 0;
  for (const char p : pattern) {
    if (p == '*')
      return true;
    if (p == '?') {
      if (at < half.size())
        ++at;
      continue;
    }
    if (at >= half.size() || asciiUpper(p) != asciiUpper(half[at]))
      return false;
    ++at;
  }
  return at == half.size();
}

}  // namespace

bool matchWildcard(std::string_view pattern, std::string_view name) {
  std::string_view patternName, patternExt, fileName, fileExt;
  splitAtLastDot(pattern, patternName, patternExt);
  splitAtLastDot(name, fileName, fileExt);
  return matchHalf(patternName, fileName) && matchHalf(patternExt, fileExt);
}

}  // namespace dos
