// Which line of a list or listing is a file's record, and the search of a
// text from the top.
//
// A line is the record of a name when it begins with the whole name: the
// name, then a blank, a tab, the line's end or the end of the text. A name
// that holds a blank or a tab is looked for first in double quotes, as the
// layout writes it, then as it stands (lists written by hand); each form
// first with its letter case, then with the case of A-Z ignored. A line that
// begins with a blank or a control character continues a record and is
// never one itself, and a line that begins with a double quote holds a
// quoted name: no name is found there but by its quoted form. A name that
// begins or ends with a blank or a tab is found by its quoted form only.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "records/reader.h"
#include "records/record_name.h"

// True when the line begins with `form` (letter case of A-Z ignored when
// `ignoreCase`) and the name may end behind it.
bool lineHoldsName(const ListLine& line, std::string_view form, bool ignoreCase);

// A bare name that begins with a blank, a control character or a double
// quote can begin no line that is its record; one that ends with a blank or
// a tab is found only in quotes, since its own last byte would pass for the
// blank behind a shorter name ("A.ZIP " is not "A.ZIP   its text").
bool bareFormCanBeFound(std::string_view name);

// Tries the forms of the name in their order with `find(form, ignoreCase)`,
// which gives where a line that holds the form begins, and gives the first
// that it finds.
template <typename Find>
std::optional<std::size_t> findByForms(const std::string& name, Find find) {
  if (holdsBlankOrTab(name)) {
    const std::string quoted = quotedName(name);
    for (const bool ignoreCase : {false, true})
      if (const std::optional<std::size_t> at = find(std::string_view(quoted), ignoreCase))
        return at;
  }
  if (!bareFormCanBeFound(name))
    return std::nullopt;
  for (const bool ignoreCase : {false, true})
    if (const std::optional<std::size_t> at = find(std::string_view(name), ignoreCase))
      return at;
  return std::nullopt;
}

// Reads the text from `from` on and gives where the record of the name
// begins, as the rule above finds it.
std::optional<std::size_t> findFirstRecordOf(std::string_view text, std::size_t from,
                                             const std::string& name);
