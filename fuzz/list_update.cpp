// -u's rewrite of a record's size and date. The input is a name and a list
// (see fuzz_input.h); the file's size and date come from the name. The
// list's bytes without edits come back as they are; with the record's
// edits they read as the old text but for the record's first line, which
// reads as the update says, and a second update of it finds nothing to do.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz_input.h"
#include "records/list_scan.h"
#include "records/list_update.h"
#include "records/reader.h"
#include "util/text.h"
#include "util/text_stream.h"

namespace {

std::uint64_t sizeFrom(const std::string& name) {
  std::uint64_t size = 0;
  for (const char c : name)
    size = size * 31 + static_cast<unsigned char>(c);
  return name.size() % 3 == 0 ? size : size % 100000;
}

std::uint16_t dateFrom(const std::string& name) {
  const unsigned seed = name.empty() ? 0u : static_cast<unsigned char>(name[0]);
  return static_cast<std::uint16_t>(((seed % 120) << 9) | ((seed % 12 + 1) << 5) | (seed % 28 + 1));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const TwoParts parts = splitInput(data, size);
  const std::string& name = parts.first;
  const std::string& raw = parts.rest;
  std::string text;
  dos::appendAsRead(text, raw);
  const Result<std::string> unedited = applyEdits(raw, text, {});
  require(unedited && *unedited == raw, "without edits the bytes come back as they are");
  const std::size_t start = afterByteOrderMark(text);
  const std::size_t at = findFirstRecordOf(text, start, name).value_or(start);
  const std::uint64_t fileSize = sizeFrom(name);
  const std::uint16_t fileDate = dateFrom(name);
  const std::optional<RecordUpdate> update = updateFor(text, at, name, fileSize, fileDate);
  if (!update)
    return 0;
  const Result<std::string> rewritten = applyEdits(raw, text, update->edits);
  require(rewritten.ok(), "the edits of a list's own text apply to its bytes");
  std::string again;
  dos::appendAsRead(again, *rewritten);
  const ListLine oldLine = listLineAt(text, at);
  require(again.compare(0, at, text, 0, at) == 0, "the bytes before the record stay");
  const std::size_t oldRest = oldLine.next;
  const std::size_t newRest = again.size() - (text.size() - oldRest);
  require(again.compare(newRest, std::string::npos, text, oldRest) == 0,
          "the bytes after the record's first line stay");
  if (update->line.size() >= longestLineRead || !oldLine.whole)
    return 0;
  require(listLineAt(again, at).text == update->line, "the first line reads as the update says");
  const std::optional<RecordUpdate> second = updateFor(again, at, name, fileSize, fileDate);
  require(second && second->edits.empty(), "an updated record needs no second update");
  require(second->size == update->size && second->date == update->date,
          "the fields read back are the ones the update gave");
  return 0;
}
