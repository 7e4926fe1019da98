#include "records/record_name.h"

bool holdsBlank(std::string_view name) {
  for (const char c : name)
    if (endsName(c))
      return true;
  return false;
}

std::size_t quotedNameAtStart(std::string_view bytes, bool endEndsName) {
  if (bytes.empty() || bytes[0] != '"')
    return 0;
  for (std::size_t at = bytes.find('"', 1); at != std::string_view::npos;
       at = bytes.find('"', at + 1))
    if (nameMayEndAt(bytes, at + 1, endEndsName))
      return at + 1;
  return 0;
}

std::string quotedName(std::string_view name) {
  std::string quoted;
  quoted.reserve(name.size() + 2);
  quoted += '"';
  quoted += name;
  quoted += '"';
  return quoted;
}

std::string nameAsWritten(const std::string& name) {
  return holdsBlank(name) ? quotedName(name) : name;
}
