/*
 * Prints the program's two help texts from tables of fixed lines: a short usage text, and the full
 * help, which ends in examples suited to the host's paths. The tables are plain literals, so
 * limits and defaults quoted in them follow no constant and must be changed by hand along with the
 * code they describe. Each entry is one output line and needs its comma: without it C++ joins two
 * neighbouring literals into one line and gives no error.
 */
#include "driver/usage.h"

#include "util/names.h"

namespace {

// This shorter text describes only -c, -4, -t, -g and -m, and is kept apart from kHelp; an option
// added there does not appear here. A backslash is written twice in the source and printed once,
// so columns have to be judged by the output.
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

// The last entry must stay the "Examples:" heading, since printHelp puts one of the example tables
// straight after it. Two figures can be worked out: the third number of the mark is doubled to
// give seconds, so 29 stamps 58, the highest even second; and a run stopped by signal 15 ends with
// status 128 + 15 = 143.
const char* const kHelp[] = {
    "Usage: labelist DIRN FILEMASK [OPTION]...",
    "       labelist --help | --version",
    "",
    "Takes each file's record from the description list DIRN and installs it for",
    "every file that FILEMASK (a directory, then a DOS wildcard) matches.",
    "",
    "  -c             store the record as the comment of ZIP, ARJ, PAK and ZOO",
    "  -4             put the file's one-line entry into the descript.ion beside it",
    "  -t             append the record to the file \"dir\" in the start directory",
    "  -tNAME         append the record to NAME",
    "  -g             read each archive's comment back and append it to DIRN",
    "  -d             give each archive without a record one made of its FILE_ID.DIZ",
    "                 (else DESC.SDI), appended to DIRN",
    "  -m             stamp each file taken with the mark in LABELIST, and skip the",
    "                 files that bear it",
    "  -r             take every directory below FILEMASK's too, each an area that",
    "                 has its own list (a relative DIRN) or uses the one (absolute)",
    "      --long     under -4, the whole description on the entry's line (up to",
    "                 4,096 bytes), not the first line's 40 characters",
    "      --utf8     under -4, a new descript.ion in UTF-8 with a byte order mark",
    "  -u, --update   set the size and date of each file's record in DIRN to the",
    "                 file's where they differ (the list rewritten, all else kept)",
    "      --catalogue  with -t: write the -t file anew with the run's records",
    "                 (marked files' too) instead of appending to it",
    "      --prune=FILE  take the records and descript.ion entries of files that",
    "                 are gone out of them, appended to FILE (outside the file area)",
    "      --no-description=TEXT  give each file without a record one that holds",
    "                 TEXT, left unmarked by -m until a real description replaces it",
    "  -n, --dry-run  print what the run would do, and change nothing",
    "  -q, --quiet    silent when the run ends well (status 0): no progress (nor a",
    "                 long run's progress line), no summary, no notices; what",
    "                 fails still goes to standard error",
    "  -h, --help     print this text",
    "      --version  print the version",
    "",
    "Environment:",
    "  LABELIST  the mark of -m, H:M:S: hours 0-23, minutes 0-59, and the third",
    "            number counting two-second steps, 0-29 (23:59:29 stamps 23:59:58)",
    "  LABELIST_ARCHIVERS  unset: the comments are written by the program itself",
    "            (ARJ's by arj, started directly); path: by the archivers on PATH",
    "  LABELIST_TIMEOUT  the seconds an archiver (or lsar, unar) may run before it",
    "            is stopped with all it started and logged; unset: 600",
    "  COMSPEC   the command processor that runs the archivers on PATH",
    "",
    "Exit status: 0 when the run went through and nothing failed; 1 when anything",
    "failed (said on standard error; archivers' failures also in LABELIST.err);",
    "2 for an unknown long option or a --prune or --no-description that cannot be",
    "taken; 128 plus N when stopped by signal N.",
    "",
    "Examples:",
};

// The wildcard is quoted because a POSIX shell would otherwise expand it and pass the matching
// names instead of the pattern. In the nightly example the setting stands before the command,
// which gives it to that command alone; the example is broken over two lines for display but has
// to be a single line in a crontab. Its 23:59:29 and the 23:59:58 named below it belong together
// and change together. The last two examples differ in the list: a relative name is looked for in
// each area, an absolute one serves them all.
const char* const kPosixExamples[] = {
    "  labelist /srv/bbs/FILES.LST /srv/bbs/dl/ -4",
    "      descript.ion entries for every file of /srv/bbs/dl",
    "  labelist FILES.LST '/srv/bbs/dl/t*.zip' -c -4",
    "      archive comments and entries for the files that begin with t",
    "  LABELIST=23:59:29 /usr/bin/labelist /srv/bbs/FILES.LST /srv/bbs/upload/",
    "                   -d -c -4 -m -q",
    "      the nightly run over new uploads, one crontab line: silent when all went",
    "      well, the files done marked 23:59:58 and skipped the next night",
    "  labelist NEW.LST /srv/bbs/dl/ -g",
    "      the archives' comments back into NEW.LST",
    "  labelist FILES.BBS /srv/bbs -r -4 -c",
    "      every area of the tree, each with its own FILES.BBS",
    "  labelist /srv/bbs/ALL.LST /srv/bbs -r -4",
    "      every area of the tree, from one list",
};

// The counterpart for hosts with backslash paths. The wildcard needs no quotes here, as the
// Windows command processor leaves it to the program, and the mark is described in words because
// that processor has no form for a setting in front of a command.
const char* const kDosExamples[] = {
    "  labelist c:\\bbs\\dir4 j:\\dl\\ -4",
    "      descript.ion entries for every file of J:\\DL",
    "  labelist c:\\bbs\\dir4 j:\\dl\\t*.zip -c -4",
    "      archive comments and entries for the files that begin with t",
    "  labelist c:\\bbs\\dir4 j:\\upload\\ -d -c -4 -m -q",
    "      the nightly run over new uploads, a scheduled task with LABELIST=23:59:29",
    "      set: silent when all went well, the files done skipped the next night",
    "  labelist c:\\bbs\\new j:\\dl\\ -g",
    "      the archives' comments back into C:\\BBS\\NEW",
    "  labelist files.bbs j:\\ -r -4 -c",
    "      every area of drive J:, each with its own FILES.BBS",
};

// Taking the array by reference lets the compiler deduce its length, so a table needs neither a
// count nor an end marker, and lines can be added freely. A plain pointer would lose the length
// and could not be looped over this way.
template <std::size_t N>
void printLines(Output& out, const char* const (&lines)[N]) {
  for (const char* line : lines)
    out.line(line);
}

}  // namespace

// The choice of examples is made at run time from the path separator, so both tables are compiled
// on every host and a mistake in either shows up in any build.
void printHelp(Output& out) {
  printLines(out, kHelp);
  if (dos::pathSeparator() == '\\')
    printLines(out, kDosExamples);
  else
    printLines(out, kPosixExamples);
}

// Prints the short text alone, with no examples chosen by host: its sample paths are the same
// everywhere.
void printUsage(Output& out) {
  for (const char* line : kUsage)
    out.line(line);
}
