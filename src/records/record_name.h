// A file's name as a record holds it. A blank or a tab ends a name for the
// search, so a name that holds one is written in double quotes (util/text.h:
// holdsBlankOrTab, quotedName, nameAsWritten): it cannot pose as the shorter
// name in front of it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "util/text.h"

// True for the bytes that end a name on a record's first line.
inline bool endsName(char c) {
  return isBlankOrTab(c);
}

// Whether a name may end at `at` of a line's bytes: before a blank, a tab or
// a line end (for a view that runs on past it), or where the bytes end when
// `endEndsName`. The search passes whether the bytes are the whole line, so
// that no name ends where a line longer than the reader takes was cut; the
// reader takes the bytes it was given as the line.
inline bool nameMayEndAt(std::string_view bytes, std::size_t at, bool endEndsName) {
  return at < bytes.size() ? endsName(bytes[at]) || bytes[at] == '\n' : endEndsName;
}

// The length of `form` when the bytes begin with it (letter case of A-Z
// ignored when `ignoreCase`) and the name may end behind it; 0 when not, and
// for an empty form.
inline std::size_t formAtStart(std::string_view bytes, std::string_view form, bool ignoreCase,
                               bool endEndsName) {
  const std::size_t n = form.size();
  if (n == 0 || !(ignoreCase ? startsWithIgnoringAsciiCase(bytes, form) : bytes.starts_with(form)))
    return 0;
  return nameMayEndAt(bytes, n, endEndsName) ? n : 0;
}

// The length of the quoted name the bytes begin with, both quotes counted: a
// double quote, then every byte up to the first double quote behind which
// the name may end. 0 when they begin with none.
std::size_t quotedNameAtStart(std::string_view bytes, bool endEndsName);
