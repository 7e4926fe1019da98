/*
 * Plays one of three command-line archivers. A runner for the chosen personality checks its
 * arguments, reads standard input if a comment is to be stored, lets the format turn that input
 * into a comment, and passes it to the shared edit or list routine. Both shared routines first
 * resolve the base name to a real path. Errors travel back as text and end as one line on standard
 * error with status 1, while wrong arguments print the usage and give status 2.
 */
#include "standin.h"

#include <cstdio>

#include "archive/formats/archive_file.h"
#include "standin_files.h"

namespace {

// Input beyond this is refused before it is looked at.
constexpr size_t kInputLimit = 1 << 20;

// What the shared routines need to know of an archiver: the prefix of its messages, the extension
// to search with (without a dot), and the format that does the work, held by reference rather than
// copied.
struct Kind {
  const char* personality;
  const char* extension;
  const ArchiveFormat& format;
};

// Changes A to Z only, whatever the locale, so bytes above 127 in a file name stay as they are.
std::string lowerAscii(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// Returns the status 1 itself, so that a caller can report and leave in one statement.
int complain(const std::string& personality, const std::string& message) {
  std::fprintf(stderr, "%s: %s\n", personality.c_str(), message.c_str());
  return 1;
}

int editArchive(const Kind& kind, const std::string& base, const Bytes& comment) {
  std::string path;
  std::string error = findArchive(base, kind.extension, path);
  // Each step runs only while the error is still empty, so a name that was not found never reaches
  // the format.
  if (error.empty())
    error = setCommentAt(kind.format, path, comment).reason();
  if (!error.empty())
    return complain(kind.personality, error);
  // The size is that of the comment after the format's conversion, which can differ from the
  // number of bytes read.
  std::printf("%s: comment of %s set (%zu bytes)\n", kind.personality, path.c_str(),
              comment.size());
  return 0;
}

int listArchive(const Kind& kind, const std::string& base) {
  std::string path;
  const std::string error = findArchive(base, kind.extension, path);
  if (!error.empty())
    return complain(kind.personality, error);
  // The path as found, in the directory's own spelling, serves both to open the archive and as the
  // name shown in the listing.
  const Result<Bytes> listing = listingAt(kind.format, path, path);
  if (!listing)
    return complain(kind.personality, listing.reason());
  std::fwrite(listing->data(), 1, listing->size(), stdout);
  // Buffered output may fail only when it is flushed, so the flush decides the status.
  return std::fflush(stdout) == 0 ? 0 : complain(kind.personality, "cannot write the listing");
}

// False means that more than 1,048,576 bytes came in; exactly that many still pass.
bool readInput(Bytes& input) {
  return readStream(stdin, kInputLimit, input);
}

int usage(const char* text) {
  std::fputs(text, stderr);
  return 2;
}

int runPkzip(const std::vector<std::string>& args) {
  const Kind kind{"pkzip", "zip", zipFormat()};
  // Listing is handled first, so the next test can reject whatever is not "-z" with one base name
  // before standard input is touched.
  if (args.size() == 2 && lowerAscii(args[0]) == "-v")
    return listArchive(kind, args[1]);
  if (args.size() != 2 || lowerAscii(args[0]) != "-z")
    return usage(
        "usage: pkzip -z BASE <comment    (standard input becomes the comment)\n"
        "       pkzip -v BASE             (list the archive and its comment)\n");
  Bytes comment;
  if (!readInput(comment))
    return complain(kind.personality, "comment too long: more than 65535 bytes");
  return editArchive(kind, args[1], kind.format.commentFromInput(comment));
}

// The input of "pak h" is a line "@FILE" that names the remark file, or the
// remark itself.
std::string remarkFromInput(const Bytes& input, Bytes& remark) {
  if (input.empty() || input[0] != '@') {
    remark = input;
    return "";
  }
  std::string name(input.begin() + 1, input.end());
  // Only the first line names the file: "@R.TXT\r\nmore" gives "R.TXT". Without a line end the
  // search yields npos and the whole rest is the name.
  name = name.substr(0, name.find_first_of("\r\n"));
  if (name.empty())
    return "no remark file named after \"@\"";
  return readFile(name, remark);
}

int runPak(const std::vector<std::string>& args) {
  const Kind kind{"pak", "pak", pakFormat()};
  // With no arguments the command is empty, which avoids reading args[0] and leads to the usage
  // text.
  std::string command = args.empty() ? "" : lowerAscii(args[0]);
  if (args.size() == 2 && (command == "/v" || command == "v"))
    return listArchive(kind, args[1]);
  if (args.size() != 2 || command != "h")
    return usage(
        "usage: pak h BASE <input     (input: \"@FILE\", or the remark itself)\n"
        "       pak /v BASE           (list the archive and its remark)\n");
  Bytes input, remark;
  if (!readInput(input))
    return complain(kind.personality, "input too long");
  // The indirection is resolved before the format sees anything, so the format converts the remark
  // and not the "@FILE" line.
  std::string error = remarkFromInput(input, remark);
  if (!error.empty())
    return complain(kind.personality, error);
  return editArchive(kind, args[1], kind.format.commentFromInput(remark));
}

int runZoo(const std::vector<std::string>& args) {
  const Kind kind{"zoo", "zoo", zooFormat()};
  std::string command = args.empty() ? "" : lowerAscii(args[0]);
  if (args.size() == 2 && (command == "-l" || command == "-list"))
    return listArchive(kind, args[1]);
  if (args.size() != 2 || command != "-comment")
    return usage(
        "usage: zoo -comment BASE <text   (text up to its end or a line \"/end\")\n"
        "       zoo -l BASE               (list the archive and its comments)\n");
  Bytes input;
  if (!readInput(input))
    return complain(kind.personality, "comment too long: more than 65535 bytes");
  return editArchive(kind, args[1], kind.format.commentFromInput(input));
}

}  // namespace

std::string personalityOf(const std::string& programPath) {
  size_t slash = programPath.find_last_of("/\\");
  std::string name =
      lowerAscii(slash == std::string::npos ? programPath : programPath.substr(slash + 1));
  // "Zoo.exe" has become "zoo.exe" here and is cut to "zoo". The size must exceed 4, so a bare
  // ".exe" is not cut to nothing.
  if (name.size() > 4 && name.substr(name.size() - 4) == ".exe")
    name.resize(name.size() - 4);
  return name == "pkzip" || name == "pak" || name == "zoo" ? name : "";
}

int runStandin(const std::string& personality, const std::vector<std::string>& args) {
  // Must come before a runner reads standard input, or Windows would translate its line ends.
  useBinaryStdio();
  if (personality == "pkzip")
    return runPkzip(args);
  if (personality == "pak")
    return runPak(args);
  if (personality == "zoo")
    return runZoo(args);
  return usage(
      "usage: labelist_standin pkzip|pak|zoo ARGUMENTS...  (or start it as pkzip, pak or zoo)\n");
}
