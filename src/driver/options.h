// The options of a run, read once from the command line's words.
#pragma once

#include <string>
#include <vector>

struct Options {
  bool optShort = false;     // -4
  bool optComment = false;   // -c
  bool optText = false;      // -t
  bool optGet = false;       // -g
  bool optDescribe = false;  // -d
  bool optMark = false;      // -m
  bool optUpdate = false;    // -u or --update: records' sizes and dates made the files'
  // --catalogue (with -t): the -t file written anew with the run's records
  bool catalogue = false;
  bool dryRun = false;            // -n or --dry-run: nothing is created, changed or run
  bool quiet = false;             // -q or --quiet: no progress and no summary
  bool recursive = false;         // -r: the FILEMASK's directory and every one below it
  bool longEntries = false;       // --long: -4 writes the whole description
  bool utf8Descriptions = false;  // --utf8: a new descript.ion is in UTF-8
  std::string textWord;           // the last -t word, as given
  // What follows "-t" in that word: the -t file's name, or empty for "dir"
  // in the start directory.
  std::string textName;
  // --prune=FILE: records and descript.ion entries of files that are gone
  // are taken out and appended to FILE (the name as given).
  bool optPrune = false;
  std::string pruneFile;
  // --no-description=TEXT: a file without a record gets one holding TEXT.
  bool optNoDescription = false;
  std::string noDescription;
  std::vector<std::string> ignoredWords;  // words that are no option, in order
  // Options given that the others leave without effect, each said in one
  // line; they are off in this value.
  std::vector<std::string> dropped;
  // The first word that begins with "--" and names no option: the run must
  // not start. Empty when there is none.
  std::string unknownLongOption;
  // Why a long option that takes a value cannot be taken as given (none
  // given): the run must not start. Empty when there is none.
  std::string badOption;
};

// Reads the options from the third word on (the words given after the
// program's name: DIRN, FILEMASK, then the options).
Options readOptions(const std::vector<std::string>& words);

// True when the options ask for any work (-m, -n and -q alone ask for none).
bool asksForWork(const Options& options);

// The long option nearest to a word that is none (--dryrun: --dry-run).
std::string nearestLongOption(const std::string& word);

// What a command line asks of the program instead of a run.
enum class InfoRequest { None, Help, Version };
// --help and --version anywhere on the line, in any letter case; -h (and /?
// where '/' is no path separator) only alone. The first one given counts.
InfoRequest infoRequestOf(const std::vector<std::string>& commandLine);
