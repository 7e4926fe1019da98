#include "records/record_name.h"

#include <algorithm>

bool holdsBlank(std::string_view name) {
  return std::any_of(name.begin(), name.end(), endsName);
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
