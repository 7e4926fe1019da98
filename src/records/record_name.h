// A file's name as a record holds it. A blank or a tab ends a name for the
// search, so a name that holds one is written in double quotes: it cannot
// pose as the shorter name in front of it.
#pragma once

#include <string>
#include <string_view>

// True for the bytes that end a name on a record's first line.
inline bool endsName(char c) {
  return c == ' ' || c == '\t';
}

// True when the name holds a blank or a tab.
bool holdsBlank(std::string_view name);

// The name in double quotes.
std::string quotedName(std::string_view name);

// The name as the layout writes it: quoted when it holds a blank or a tab.
std::string nameAsWritten(const std::string& name);
