/*
 * Measures the quoted name that begins a line: `"a"b c" 1` gives 7, as b follows the second quote.
 */
#include "records/record_name.h"

std::size_t quotedNameAtStart(std::string_view bytes, bool endEndsName) {
  if (bytes.empty() || bytes[0] != '"')
    return 0;
  for (std::size_t at = bytes.find('"', 1); at != std::string_view::npos;
       at = bytes.find('"', at + 1))
    if (nameMayEndAt(bytes, at + 1, endEndsName))
      return at + 1;
  return 0;
}
