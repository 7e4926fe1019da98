#include "records/record_name.h"

bool holdsBlank(std::string_view name) {
  for (const char c : name)
    if (endsName(c))
      return true;
  return false;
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
