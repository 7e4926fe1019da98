// The options of a run, read from the command line's words.
#pragma once

#include <string>
#include <vector>

struct Options {
  bool optShort = false;                  // -4
  bool optComment = false;                // -c
  bool optText = false;                   // -t
  bool optGet = false;                    // -g
  bool optDescribe = false;               // -d
  bool optMark = false;                   // -m
  bool dryRun = false;                    // -n or --dry-run: nothing is created, changed or run
  std::string textWord;                   // the last -t word, as given
  std::vector<std::string> ignoredWords;  // words that are no option, in order
};

// Reads the options from the third word on (the words given after the
// program's name: DIRN, FILEMASK, then the options).
Options readOptions(const std::vector<std::string>& words);
