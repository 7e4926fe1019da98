#include "driver/run.h"

#include <string>
#include <vector>

#include "descfile/store.h"
#include "driver/globals.h"
#include "driver/paths.h"
#include "records/formatter.h"
#include "records/search.h"
#include "util/console.h"
#include "util/dirs.h"
#include "util/text.h"

namespace {

const char* const kUsage[] = {
    "LABELIST selects and extracts file descriptions from text files",
    "and installs them as comments in zip/arj/pak/zoo files or",
    "into 4dos or text files",
    "",
    "LABELIST Vers 1.1     11/30/91",
    "Maintained by the LABELIST developers",
    "",
    "LABELIST DIRN FILEMASK [-c] [-4] [-t]",
    "     -c :Installs file description as zip/arj/pak/zoo comment",
    "     -4 :Installs short description in 4dos descript.ion",
    "     -t :Installs file description in dir file",
    "     -g :Installs comment from compress file into dirn",
    "     -m :Mark file to suppress processing on second pass",
    "",
    "eg. LABELIST dir4 j:\\dl\\  -4          install 4dos comments to all files in sd",
    "    LABELIST dir4 j:\\dl\\filename -t   copy file description to textfile 'dir'",
    "    LABELIST dir4 j:\\dl\\t*.zip -c -4  install file comments and 4dos comments",
    "                                          to all files starting with 't'",
};

bool equalsIgnoringCase(const std::string& word, const char* option) {
  std::string lowered = word;
  lowercaseStr(lowered);
  return lowered == option;
}

// Reads the options from the third word on; returns the last -t word.
std::string readOptions(const std::vector<std::string>& words) {
  std::string textWord;
  for (std::size_t i = 2; i < words.size(); ++i) {
    const std::string& word = words[i];
    if (word == "-4") optShort = 1;
    if (equalsIgnoringCase(word, "-c")) optComment = 1;
    if (word.size() >= 2 && word[0] == '-' && (word[1] == 't' || word[1] == 'T')) {
      optText = 1;
      textWord = word;
    }
    if (equalsIgnoringCase(word, "-g")) optGet = 1;
    if (equalsIgnoringCase(word, "-m")) optMark = 1;
  }
  return textWord;
}

bool listOpens(const std::string& name) {
  dos::TextStream* list = dos::openText(name, dos::OpenMode::Read);
  if (!list) return false;
  dos::closeText(list);
  return true;
}

// Under -g the record search of the list is skipped, so "comment" never
// holds this file's record: -c and -4 would install a stale one.
void dropOptionsThatNeedTheList() {
  if (!optGet || (!optComment && !optShort)) return;
  printError("-c and -4 are ignored together with -g");
  optComment = 0;
  optShort = 0;
}

std::string destinationName(const std::string& textWord) {
  std::string name;
  if (optText) {
    if (textWord.size() == 2) {
      name = joinPath(startDir, "dir");
    } else {
      name = textWord;
      deleteChars(name, 1, 2);
    }
  }
  if (optGet) name = hasDirectoryPart(listName) ? listName : joinPath(startDir, listName);
  return name;
}

// A wildcard that still names a drive ("J:*.ZIP") or starts at the root
// ("\*.ZIP") is searched where it points: that place becomes the work
// directory, so that the names found are opened there.
void moveLocationIntoWorkDir(std::string& wildcard) {
  if (wildcard.size() >= 2 && wildcard[1] == ':') {
    workDir = wildcard.substr(0, 2) + ".";
    wildcard.erase(0, 2);
  } else if (!wildcard.empty() && dos::isPathSeparator(wildcard[0])) {
    workDir = std::string(1, wildcard[0]);
    wildcard.erase(0, 1);
  }
}

std::string splitFileMask(const std::string& fileMask) {
  std::string wildcard;
  splitDirMask(fileMask, workDir, wildcard, false);
  moveLocationIntoWorkDir(wildcard);
  if (wildcard.empty()) wildcard = "*.*";
  return wildcard;
}

void finishRun() {
  releaseListIndex();
  dos::closeAllText();
  dos::removeFile("comment");
  dos::removeFile("labelist");
  if (optShort && storeChanged > 0) descriptionStore.save();
  changeDriveDir(startDir);
  if (errorFlag == -1) {
    printLine("There are errors in one or more files");
    printLine("Check LABELIST.ERR");
  }
}

}  // namespace

int runMain(const std::vector<std::string>& commandLine) {
  if (commandLine.size() < 2) {
    for (const char* line : kUsage) printLine(line);
    return 0;
  }
  std::vector<std::string> words(commandLine.begin() + 1, commandLine.end());
  listName = words[0];
  std::string textWord = readOptions(words);
  if (!optGet && !listOpens(listName)) {
    printLine("No such file");
    return 0;
  }
  if (!optComment && !optShort && !optText && !optGet) {
    printLine("Nothing to do");
    return 0;
  }
  dropOptionsThatNeedTheList();
  recordFormatter.setEcho(0);
  startDir = dos::getCwd();
  if (startDir.empty()) {
    printError("cannot read the current directory");
    return 1;
  }
  outName = destinationName(textWord);
  std::string wildcard = splitFileMask(words[1]);
  if (changeDriveDir(workDir) != 0) {
    printError("cannot enter the directory " + workDir + "; no file processed");
    return 1;
  }
  processFiles(wildcard);
  finishRun();
  return errorFlag == -1 || runFailed ? 1 : 0;
}
