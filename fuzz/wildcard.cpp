// The DOS wildcard matcher on any pattern and name. The input is a pattern
// and a name (see fuzz_input.h). Besides never failing, a name matches
// itself as a pattern, "*.*" matches every name, and ASCII letter case on
// either side changes nothing.
#include <string>

#include "fuzz_input.h"
#include "util/names.h"
#include "util/text.h"

namespace {

std::string upperAscii(std::string s) {
  for (char& c : s)
    c = asciiUpper(c);
  return s;
}

std::string lowerAscii(std::string s) {
  lowercaseStr(s);
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const TwoParts parts = splitInput(data, size);
  const std::string &pattern = parts.first, &name = parts.rest;
  const bool matches = dos::matchWildcard(pattern, name);
  require(dos::matchWildcard(upperAscii(pattern), lowerAscii(name)) == matches,
          "letter case is ignored");
  require(dos::matchWildcard(lowerAscii(pattern), upperAscii(name)) == matches,
          "letter case is ignored");
  require(dos::matchWildcard(name, name), "a name matches itself");
  require(dos::matchWildcard("*.*", name), "*.* matches every name");
  return 0;
}
