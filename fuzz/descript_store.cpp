// The directory's descript.ion: loaded, entries set, saved. The input is
// the entries to set (name, NUL, text, NUL, name, ...) and the old file
// (see fuzz_input.h). Names are files made in the directory (so no NUL or
// slash), lowered as the dispatch does on hosts that ignore letter case;
// texts are what a record's first line may give (no line end, Ctrl-Z or
// NUL). Every line of the old file is in the new one in its place with its
// own line end, but the entries of the names set (in any letter case); the
// others set are added at the end, however many there are; a UTF-8 byte
// order mark in front of the old file stays in front and is no part of its
// first line; a Ctrl-Z and what follows it stay at the very end; nothing
// else is left behind.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "descfile/store.h"
#include "fuzz_input.h"

#include <algorithm>
#include "util/names.h"
#include "util/text.h"

namespace fs = std::filesystem;

namespace {

struct Entry {
  std::string name;
  std::string text;
};

std::string without(std::string s, const std::string& bytes) {
  std::string kept;
  for (const char c : s)
    if (bytes.find(c) == std::string::npos)
      kept += c;
  return kept;
}

std::vector<Entry> entriesOf(const std::string& fieldsText) {
  std::vector<std::string> fields;
  std::string::size_type start = 0;
  while (start <= fieldsText.size()) {
    const std::string::size_type end = std::min(fieldsText.find('\0', start), fieldsText.size());
    fields.push_back(fieldsText.substr(start, end - start));
    start = end + 1;
  }
  std::vector<Entry> entries;
  for (std::size_t i = 0; i + 1 < fields.size(); i += 2) {
    Entry e{without(fields[i], "/"), without(fields[i + 1], std::string("\n\r\x1a", 3))};
    if (dos::namesIgnoreCase())
      lowercaseStr(e.name);
    if (!e.name.empty())
      entries.push_back(e);
  }
  return entries;
}

// The file's lines before its first Ctrl-Z, each with its own line end
// (CR LF, LF or a lone CR; the last may have none).
std::vector<std::string> linesOf(const std::string& body) {
  std::vector<std::string> lines;
  std::string::size_type start = 0;
  while (start < body.size()) {
    std::string::size_type end = body.find_first_of("\r\n", start);
    if (end == std::string::npos)
      end = body.size();
    else if (body[end] == '\r' && end + 1 < body.size() && body[end + 1] == '\n')
      end += 2;
    else
      ++end;
    lines.push_back(body.substr(start, end - start));
    start = end;
  }
  return lines;
}

std::string lineEndOf(const std::string& line) {
  if (line.size() >= 2 && line.compare(line.size() - 2, 2, "\r\n") == 0)
    return "\r\n";
  if (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
    return line.substr(line.size() - 1);
  return "";
}

std::string withoutLineEnd(const std::string& line) {
  return line.substr(0, line.size() - lineEndOf(line).size());
}

std::string keyOf(const std::string& name) {
  return name.find_first_of(" \t") == std::string::npos ? name : '"' + name + '"';
}

std::string foldedAscii(std::string s) {
  lowercaseStr(s);
  return s;
}

// True when the line is the entry of the name written as `key`, in the
// same letter case, or in any case of A-Z.
bool isEntryOf(const std::string& line, const std::string& key, bool anyCase = false) {
  const std::string start = line.substr(0, key.size());
  if (anyCase ? foldedAscii(start) != foldedAscii(key) : start != key)
    return false;
  if (key.front() == '"' || line.size() == key.size())
    return true;
  const char next = line[key.size()];
  return next == ' ' || next == '\t' || next == '\n' || next == '\r' || next == '\x04';
}

// An entry of a name set may be one in other letter case before.
bool isEntryOfAny(const std::string& line, const std::map<std::string, std::string>& lastText) {
  for (const auto& [key, text] : lastText)
    if (isEntryOf(line, key, true))
      return true;
  return false;
}

// The entry holds the text cut to 40 bytes, or up to 3 less where the cut
// would split a UTF-8 letter.
bool holdsText(const std::string& line, const std::string& key, const std::string& text) {
  const std::string entry = withoutLineEnd(line);
  if (entry.size() < key.size() + 1 || entry.compare(0, key.size() + 1, key + ' ') != 0)
    return false;
  const std::string held = entry.substr(key.size() + 1);
  // The text is cut at 40 bytes (up to 3 less where that would split a
  // UTF-8 character), then loses its trailing blanks and tabs.
  const std::size_t longest = std::min<std::size_t>(text.size(), 40);
  for (std::size_t cut = longest; cut + 3 >= longest; --cut) {
    std::size_t end = cut;
    while (end > 0 && (text[end - 1] == ' ' || text[end - 1] == '\t'))
      --end;
    if (held == text.substr(0, end))
      return true;
    if (cut == 0)
      break;
  }
  return false;
}

// Names the directory holds already, or that the store itself uses.
bool isReserved(const std::string& name) {
  const std::string f = foldedAscii(name);
  return f == "." || f == ".." || f == "descript.ion";
}

const std::string kByteOrderMark = "\xef\xbb\xbf";

// Files the store made for itself and left: names of its own making that
// are no file made for an entry.
bool leftScratchFiles(const std::vector<std::string>& made) {
  const std::string prefix = DescriptionStore::scratchPrefix;
  for (const auto& item : fs::directory_iterator(".")) {
    const std::string name = item.path().filename().string();
    if (name.compare(0, prefix.size(), prefix) == 0 &&
        std::find(made.begin(), made.end(), name) == made.end())
      return true;
  }
  return false;
}

// The file an entry describes; false when the host cannot make it.
bool makeFile(const std::string& name) {
  std::error_code error;
  if (fs::exists(name, error))
    return fs::is_regular_file(name, error);
  return static_cast<bool>(std::ofstream(name, std::ios::binary));
}

// A line kept, or an entry of a name set that was replaced keeping its line
// end, or the old last line given a line end before the new entries.
bool isKeptOrReplaced(const std::string& before, const std::string& after, bool isLast,
                      const std::map<std::string, std::string>& lastText) {
  if (after == before)
    return true;
  const std::string end = lineEndOf(before);
  if (isLast && end.empty() && after == before + "\r\n")
    return true;
  return isEntryOfAny(before, lastText) && isEntryOfAny(after, lastText) &&
         lineEndOf(after) == (end.empty() ? std::string("\r\n") : end);
}

void checkLines(std::string oldBytes, std::string newBytes,
                const std::map<std::string, std::string>& lastText, bool tailMarkSet) {
  if (oldBytes.compare(0, kByteOrderMark.size(), kByteOrderMark) == 0) {
    require(newBytes.compare(0, kByteOrderMark.size(), kByteOrderMark) == 0,
            "a byte order mark in front stays in front");
    oldBytes.erase(0, kByteOrderMark.size());
    newBytes.erase(0, kByteOrderMark.size());
  }
  // A Ctrl-Z and all after it come back unchanged at the very end.
  const std::string afterEnd = oldBytes.substr(std::min(oldBytes.find('\x1a'), oldBytes.size()));
  require(newBytes.size() >= afterEnd.size() &&
              newBytes.compare(newBytes.size() - afterEnd.size(), afterEnd.size(), afterEnd) == 0,
          "what follows a Ctrl-Z stays at the end");
  const std::string newBody = newBytes.substr(0, newBytes.size() - afterEnd.size());
  require(newBody.find('\x1a') == std::string::npos, "no Ctrl-Z is written before the old one");
  const std::vector<std::string> before =
      linesOf(oldBytes.substr(0, oldBytes.size() - afterEnd.size()));
  const std::vector<std::string> after = linesOf(newBody);
  require(after.size() >= before.size(), "no line of the old file is lost");
  for (std::size_t i = 0; i < before.size(); ++i)
    require(isKeptOrReplaced(before[i], after[i], i + 1 == before.size(), lastText),
            "only the entries of the names set change, each keeping its line end");
  for (std::size_t j = before.size(); j < after.size(); ++j)
    require(isEntryOfAny(after[j], lastText) && lineEndOf(after[j]) == "\r\n",
            "only entries of the names set are added, each ending in CR LF");
  // Each name set has its entry with the last text set, unless an entry
  // carries a tail that is kept (Ctrl-D in the old file or a text).
  if (tailMarkSet || oldBytes.find('\x04') != std::string::npos)
    return;
  for (const auto& [key, text] : lastText) {
    bool found = false;
    for (const std::string& line : after) {
      if (!isEntryOf(line, key))
        continue;
      require(holdsText(line, key, text), "the entry holds the text set");
      found = true;
      break;
    }
    require(found, "every name set has its entry");
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  enterScratchDirectory();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const TwoParts parts = splitInput(data, size);
  const std::vector<Entry> entries = entriesOf(parts.first);
  for (const auto& item : fs::directory_iterator("."))
    fs::remove_all(item.path());
  writeFile("descript.ion", parts.rest);
  std::vector<Entry> made;
  std::vector<std::string> madeNames;
  for (const Entry& e : entries)
    if (!isReserved(e.name) && makeFile(e.name)) {
      made.push_back(e);
      madeNames.push_back(e.name);
    }

  DescriptionStore store;
  store.load();
  std::map<std::string, std::string> lastText;
  bool tailMarkSet = false;
  for (const Entry& e : made) {
    // Only a name that no line can carry is refused.
    const bool unfit = e.name.find_first_of(std::string("\n\r\"\x04\x1a", 5)) != std::string::npos;
    const SetResult set = store.setEntry(e.name, e.text);
    require((set == SetResult::NameUnfit) == unfit, "every name a line can carry is set");
    if (unfit)
      continue;
    lastText[keyOf(e.name)] = e.text;
    tailMarkSet = tailMarkSet || e.text.find('\x04') != std::string::npos;
  }
  const Result<std::size_t> saved = store.save();
  require(!leftScratchFiles(madeNames), "no scratch file is left behind");
  const std::string newBytes = readFile("descript.ion");
  if (!saved.ok() || *saved == 0) {
    require(newBytes == parts.rest, "a file not saved is left as it was");
    return 0;
  }
  checkLines(parts.rest, newBytes, lastText, tailMarkSet);
  return 0;
}
