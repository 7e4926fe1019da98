#include "driver/options.h"

#include "util/text.h"

namespace {

// Sets the option the word stands for; false when it stands for none.
bool takeOption(const std::string& word, Options& options) {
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
  } else if (equalsIgnoringAsciiCase(word, "-n") || word == "--dry-run") {
    options.dryRun = true;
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
  options.optComment = options.optShort = options.optDescribe = false;
}

}  // namespace

Options readOptions(const std::vector<std::string>& words) {
  Options options;
  for (std::size_t i = 2; i < words.size(); ++i) {
    if (!takeOption(words[i], options))
      options.ignoredWords.push_back(words[i]);
  }
  dropWhatGetLeavesWithoutEffect(options);
  return options;
}

bool asksForWork(const Options& options) {
  return options.optComment || options.optShort || options.optText || options.optGet ||
         options.optDescribe;
}
