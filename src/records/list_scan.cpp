/*
 * Searches a text line by line from a given start for the record of a name, one pass for each form
 * that findByForms tries.
 */
#include "records/list_scan.h"

#include "util/text.h"

bool lineHoldsName(const ListLine& line, std::string_view form, bool ignoreCase) {
  return formAtStart(line.text, form, ignoreCase, line.whole) != 0;
}

bool bareFormCanBeFound(std::string_view name) {
  // Without the cast, bytes from 0x80 up would be negative where char is signed and be refused as
  // control characters.
  return !name.empty() && static_cast<unsigned char>(name[0]) >= 0x21 && name[0] != '"' &&
         !isBlankOrTab(name.back());
}

std::optional<std::size_t> findFirstRecordOf(std::string_view text, std::size_t from,
                                             const std::string& name) {
  return findByForms(name,
                     [&](std::string_view form, bool ignoreCase) -> std::optional<std::size_t> {
                       // Each form restarts at `from`, so an exact match far down wins over an
                       // earlier one in other letter case.
                       for (std::size_t at = from; at < text.size();) {
                         const ListLine line = listLineAt(text, at);
                         if (lineHoldsName(line, form, ignoreCase))
                           return at;
                         at = line.next;
                       }
                       return std::nullopt;
                     });
}
