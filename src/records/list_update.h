// Bringing a record's size and date to the file's (-u): the bytes of its
// first line that hold them, rewritten in the record's own form, and
// those changes made to the list's bytes as they lie on disk, every other
// byte kept.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/result.h"

// Bytes [at, at + length) of a list's text (as read: CR dropped, cut at the
// first Ctrl-Z) to be replaced by `bytes`.
struct FieldEdit {
  std::size_t at = 0;
  std::size_t length = 0;
  std::string bytes;
};

// What a record's first line needs to hold a file's size and date.
struct RecordUpdate {
  std::size_t at = 0;            // where the record's first line begins
  std::vector<FieldEdit> edits;  // none: the record holds them already
  // The record's size and date fields as a reading of the line with the
  // edits made gives them (see Record).
  std::string size;
  std::string date;
  // The first line with the edits made, without its line end.
  std::string line;
};

// The update of the record whose first line begins at `at`, found by the
// name `fileName`. No value for a record that holds no size and date of
// its own to bring up to date: one of the FILES.BBS form, or whose size is
// not a number or whose date is not one of the dates `readDate` reads.
std::optional<RecordUpdate> updateFor(std::string_view text, std::size_t at,
                                      std::string_view fileName, std::uint64_t size,
                                      std::uint16_t dosDate);

// A date word of a record: month, day and year with the same separator
// ('-', '/' or '.') between them, each two digits, the year two or four.
struct RecordDate {
  unsigned month = 0;
  unsigned day = 0;
  unsigned year = 0;  // as written: two or four digits
  char separator = '-';
  bool fourDigitYear = false;
};
std::optional<RecordDate> readDate(std::string_view word);
// The DOS date word written in the form of `like`.
std::string dateLike(const RecordDate& like, std::uint16_t dosDate);

// The raw bytes of a list with the edits made, where `text` is what reading
// `raw` gives (every CR dropped, cut at the first Ctrl-Z): a CR inside a
// replaced field goes with it, everything else stays as it was. Fails
// (listChanged) when `raw` does not read as `text` (the list changed since it
// was read). The edits are in the order of their offsets and do not overlap.
Result<std::string> applyEdits(std::string_view raw, std::string_view text,
                               const std::vector<FieldEdit>& edits);
inline const Failure listChanged{"it changed since the run read it; left as it is"};
