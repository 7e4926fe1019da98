#include "driver/usage.h"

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

}  // namespace

void printUsage(Output& out) {
  for (const char* line : kUsage)
    out.line(line);
}
