#include "driver/options.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string_view>

#include "util/names.h"
#include "util/text.h"

namespace {

const char* const kLongOptions[] = {
    "--dry-run", "--quiet",           "--long", "--utf8",   "--update", "--catalogue",
    "--prune=",  "--no-description=", "--help", "--version"};

// What a long option with a value is called in messages.
std::string shownOption(const char* option) {
  const std::string name = option;
  if (name == "--prune=")
    return name + "FILE";
  if (name == "--no-description=")
    return name + "TEXT";
  return name;
}

bool isLong(const std::string& word, const char* option) {
  return equalsIgnoringAsciiCase(word, option);
}

// A word that looks like a long option: "--" and more ("--" alone is an
// ordinary word that is no option).
bool looksLong(const std::string& word) {
  return word.size() > 2 && word[0] == '-' && word[1] == '-';
}

// The value of "--name=VALUE" (the name in any letter case); no value when
// the word is no such option.
std::optional<std::string> valueOf(const std::string& word, std::string_view option) {
  if (!startsWithIgnoringAsciiCase(word, option))
    return std::nullopt;
  return word.substr(option.size());
}

// Takes --prune=FILE and --no-description=TEXT; false when the word is
// neither.
bool takeValueOption(const std::string& word, Options& options) {
  if (std::optional<std::string> file = valueOf(word, "--prune=")) {
    options.optPrune = true;
    options.pruneFile = *file;
    if (file->empty() && options.badOption.empty())
      options.badOption = "--prune= names no file to append the records taken out to";
    return true;
  }
  if (std::optional<std::string> text = valueOf(word, "--no-description=")) {
    options.optNoDescription = true;
    options.noDescription = *text;
    if (text->find_first_not_of(" \t") == std::string::npos && options.badOption.empty())
      options.badOption = "--no-description= gives no text for the records it makes";
    return true;
  }
  return false;
}

// Sets the option the word stands for; false when it stands for none.
bool takeOption(const std::string& word, Options& options) {
  if (takeValueOption(word, options))
    return true;
  if (word == "-4") {
    options.optShort = true;
  } else if (equalsIgnoringAsciiCase(word, "-c")) {
    options.optComment = true;
  } else if (word.size() >= 2 && word[0] == '-' && asciiLower(word[1]) == 't') {
    options.optText = true;
    options.textWord = word;
    options.textName = word.substr(2);
  } else if (equalsIgnoringAsciiCase(word, "-g")) {
    options.optGet = true;
  } else if (equalsIgnoringAsciiCase(word, "-d")) {
    options.optDescribe = true;
  } else if (equalsIgnoringAsciiCase(word, "-m")) {
    options.optMark = true;
  } else if (equalsIgnoringAsciiCase(word, "-n") || isLong(word, "--dry-run")) {
    options.dryRun = true;
  } else if (equalsIgnoringAsciiCase(word, "-q") || isLong(word, "--quiet")) {
    options.quiet = true;
  } else if (equalsIgnoringAsciiCase(word, "-r")) {
    options.recursive = true;
  } else if (equalsIgnoringAsciiCase(word, "-u") || isLong(word, "--update")) {
    options.optUpdate = true;
  } else if (isLong(word, "--catalogue")) {
    options.catalogue = true;
  } else if (isLong(word, "--long")) {
    options.longEntries = true;
  } else if (isLong(word, "--utf8")) {
    options.utf8Descriptions = true;
  } else {
    return false;
  }
  return true;
}

// Under -g the list is not searched: there is no record of the file for -c
// and -4 to install, and -d could not tell which files lack one.
void dropWhatGetLeavesWithoutEffect(Options& options) {
  if (!options.optGet)
    return;
  if (options.optComment || options.optShort)
    options.dropped.push_back("-c and -4 are ignored together with -g");
  if (options.optDescribe)
    options.dropped.push_back("-d is ignored together with -g");
  if (options.optUpdate)
    options.dropped.push_back("-u is ignored together with -g");
  if (options.optPrune || options.optNoDescription)
    options.dropped.push_back("--prune and --no-description are ignored together with -g");
  options.optComment = options.optShort = options.optDescribe = options.optUpdate = false;
  options.optPrune = options.optNoDescription = false;
}

// The catalogue is the -t file; under -g no record goes there.
void dropCatalogueWithoutText(Options& options) {
  if (!options.catalogue)
    return;
  if (!options.optText)
    options.dropped.push_back("--catalogue is ignored without -t");
  else if (options.optGet)
    options.dropped.push_back("--catalogue is ignored together with -g");
  else
    return;
  options.catalogue = false;
}

// --long and --utf8 shape descript.ion's entries, which only -4 makes.
void dropWhatNeedsShortEntries(Options& options) {
  if (options.optShort || (!options.longEntries && !options.utf8Descriptions))
    return;
  options.dropped.push_back("--long and --utf8 are ignored without -4");
  options.longEntries = options.utf8Descriptions = false;
}

// Edits (insertions, deletions, changes) between two words, letter case
// ignored.
std::size_t editDistance(const std::string& a, const std::string& b) {
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j)
    row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t above = row[j];
      const bool same = asciiLower(a[i - 1]) == asciiLower(b[j - 1]);
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (same ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

bool asksForHelpAlone(const std::string& word) {
  if (word == "-h")
    return true;
  // On a host where '/' starts a path, "/?" is a file name.
  return word == "/?" && !dos::isPathSeparator('/');
}

}  // namespace

Options readOptions(const std::vector<std::string>& words) {
  Options options;
  for (std::size_t i = 2; i < words.size(); ++i) {
    if (takeOption(words[i], options))
      continue;
    if (looksLong(words[i]) && options.unknownLongOption.empty())
      options.unknownLongOption = words[i];
    options.ignoredWords.push_back(words[i]);
  }
  dropCatalogueWithoutText(options);
  dropWhatGetLeavesWithoutEffect(options);
  dropWhatNeedsShortEntries(options);
  return options;
}

bool asksForWork(const Options& options) {
  return options.optComment || options.optShort || options.optText || options.optGet ||
         options.optDescribe || options.optUpdate || options.optPrune || options.optNoDescription;
}

std::string nearestLongOption(const std::string& word) {
  // A word cut short ("--no-desc") is nearest to the option it begins.
  const std::string name = word.substr(0, word.find('='));
  for (const char* option : kLongOptions)
    if (startsWithIgnoringAsciiCase(option, name))
      return shownOption(option);
  const char* nearest = kLongOptions[0];
  for (const char* option : kLongOptions)
    if (editDistance(word, option) < editDistance(word, nearest))
      nearest = option;
  return shownOption(nearest);
}

InfoRequest infoRequestOf(const std::vector<std::string>& commandLine) {
  if (commandLine.size() == 2 && asksForHelpAlone(commandLine[1]))
    return InfoRequest::Help;
  for (std::size_t i = 1; i < commandLine.size(); ++i) {
    if (isLong(commandLine[i], "--help"))
      return InfoRequest::Help;
    if (isLong(commandLine[i], "--version"))
      return InfoRequest::Version;
  }
  return InfoRequest::None;
}
