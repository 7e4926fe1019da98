#include "driver/options.h"

#include "util/text.h"

Options readOptions(const std::vector<std::string>& words) {
  Options options;
  for (std::size_t i = 2; i < words.size(); ++i) {
    const std::string& word = words[i];
    if (word == "-4")
      options.optShort = true;
    if (equalsIgnoringAsciiCase(word, "-c"))
      options.optComment = true;
    if (word.size() >= 2 && word[0] == '-' && asciiLower(word[1]) == 't') {
      options.optText = true;
      options.textWord = word;
    }
    if (equalsIgnoringAsciiCase(word, "-g"))
      options.optGet = true;
    if (equalsIgnoringAsciiCase(word, "-m"))
      options.optMark = true;
  }
  return options;
}
