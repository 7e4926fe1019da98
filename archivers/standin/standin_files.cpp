/*
 * Resolves base names to archive paths and reads files and streams into memory. The search lists
 * one directory, compares names without regard to ASCII case and settles on a single entry or an
 * error message. Functions that return a message use an empty one for success, and set their
 * output parameter only then. A stream that is too long, by contrast, leaves the part already read
 * in its output.
 */
#include "standin_files.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

#include "archive/formats/archive_file.h"

namespace fs = std::filesystem;

namespace {

std::string lowerAscii(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  return s;
}

bool endsWithIgnoringCase(const std::string& s, const std::string& tail) {
  // The length test comes first, because a shorter name would make the unsigned subtraction wrap.
  return s.size() >= tail.size() &&
         lowerAscii(s.substr(s.size() - tail.size())) == lowerAscii(tail);
}

// The loop ends at the first error, so the names may be incomplete and the caller must look at
// `error` before using them.
std::vector<std::string> namesInDirectory(const fs::path& dir, std::error_code& error) {
  std::vector<std::string> names;
  for (fs::directory_iterator it(dir, error), end; !error && it != end; it.increment(error))
    names.push_back(it->path().filename().string());
  // Directory order is unspecified; sorting keeps the message about several matches the same from
  // run to run.
  std::sort(names.begin(), names.end());
  return names;
}

// Among the names equal to `wanted` without regard to case, a single one is
// taken; of several, the one whose base name is spelled exactly as asked.
std::string pickMatch(const std::vector<std::string>& names, const std::string& wanted,
                      size_t baseLength, std::string& chosen) {
  std::vector<std::string> matches, exactBase;
  for (const std::string& name : names) {
    if (lowerAscii(name) != lowerAscii(wanted))
      continue;
    matches.push_back(name);
    if (name.compare(0, baseLength, wanted, 0, baseLength) == 0)
      exactBase.push_back(name);
  }
  if (matches.empty())
    return "no such archive: " + wanted;
  // Exact spelling only breaks a tie: a single match is taken in any case. For "OTHER.zip" with
  // base length 5, OTHER.ZIP wins over other.zip, but OTHER.ZIP beside OTHER.zip stays ambiguous.
  if (matches.size() > 1 && exactBase.size() == 1)
    matches = exactBase;
  if (matches.size() > 1) {
    std::string list;
    for (const std::string& m : matches)
      list += " " + m;
    return "more than one archive matches " + wanted + ":" + list;
  }
  chosen = matches.front();
  return "";
}

}  // namespace

std::string findArchive(const std::string& base, const std::string& extension, std::string& path) {
  fs::path given(base);
  std::string fileName = given.filename().string();
  if (fileName.empty())
    return "no archive name given";
  if (!endsWithIgnoringCase(fileName, "." + extension))
    fileName += "." + extension;
  // By now the name ends in a dot and the extension, whether given or added: "A.zip" gives 5 - 3 -
  // 1 = 1.
  size_t baseLength = fileName.size() - extension.size() - 1;
  fs::path dir = given.has_parent_path() ? given.parent_path() : fs::path(".");
  std::error_code error;
  std::vector<std::string> names = namesInDirectory(dir, error);
  if (error)
    return "cannot read directory " + dir.string() + ": " + error.message();
  std::string chosen;
  std::string problem = pickMatch(names, fileName, baseLength, chosen);
  if (!problem.empty())
    return problem;
  // A bare name comes back bare, although "." was searched for it.
  path = given.has_parent_path() ? (dir / chosen).string() : chosen;
  return "";
}

bool readStream(std::FILE* stream, size_t limit, Bytes& content) {
  content.clear();
  unsigned char buffer[8192];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, stream)) > 0) {
    // Compares with the room left, so no sum can overflow: with a limit of 10 and 8 bytes held, 3
    // more exceed the 2 left and are refused.
    if (got > limit - std::min(limit, content.size()))
      return false;
    content.insert(content.end(), buffer, buffer + got);
  }
  return true;
}

std::string readFile(const std::string& path, Bytes& content) {
  // As the archives are taken: a regular file only, never through a link,
  // read up to the size it had when opened.
  OpenArchive file;
  if (Status opened = file.open(path, false); !opened)
    return opened.reason();
  Result<Bytes> read = file.content();
  if (!read)
    return read.reason();
  content = std::move(*read);
  return "";
}
