// Text streams in DOS text mode: CR dropped and Ctrl-Z ending the input on
// reading, LF written as CR LF. Strings are 8-bit bytes in the DOS code page
// and are never transcoded. The translation is the same on every host
// (text_stream.cpp); only opening the file is the host's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "util/result.h"

namespace dos {

struct Exact;
class TextStream;

enum class OpenMode {
  Read,    // the file must exist
  Write,   // created, or an existing one (hidden or not) emptied
  Append,  // created when missing
};

using StreamPos = std::int64_t;

// A stream owns its file: dropping it closes the file (a failure then goes
// unreported). Callers that wrote through it close it with closeText, which
// says whether everything reached the file.
struct TextStreamCloser {
  void operator()(TextStream* stream) const;
};
using TextFile = std::unique_ptr<TextStream, TextStreamCloser>;

// Empty when the file cannot be opened. Reading takes regular files only,
// up to the size they had when opened.
TextFile openText(const std::string& name, OpenMode mode);
// The same for an exact name (see names.h), never through a symlink: Write
// creates the run's own new file and fails where the name is taken; Append
// takes a regular file only, created when missing.
TextFile openText(const Exact& name, OpenMode mode);
// How the lines of a file end, counted before its first Ctrl-Z.
struct LineEnds {
  std::size_t crLf = 0;
  std::size_t bareLf = 0;
  // Most lines end in a bare LF (a text kept on Unix): what is added to it
  // ends its lines so too.
  bool mostlyBare() const { return bareLf > crLf; }
};
// The whole text of a file as a stream reading it gives it, read at once.
struct Text {
  std::string bytes;          // CR dropped, cut at the first Ctrl-Z
  bool endedByCtrlZ = false;  // a Ctrl-Z ended the text before the file's end
  LineEnds lineEnds;
};
// The largest text file that is read whole (a description list).
constexpr std::uint64_t kLargestText = std::uint64_t{1} << 30;
// A regular file's text (up to the size it had when opened), or why it
// cannot be read; refused when larger than kLargestText.
Result<Text> readText(const std::string& name);
// The same for an exact name, never through a symlink.
Result<Text> readText(const Exact& name);
// (A file in a folder the run holds: held_folder.h.)
// Why a file did not open: the host's reason (strerror) for errno `error`,
// else `otherwise` where the host gave none.
std::string openFailureReason(int error, std::string_view otherwise);
// Appends bytes to a text as reading them from a file would give them: CR
// dropped, cut at the first Ctrl-Z. True when a Ctrl-Z cut them.
bool appendAsRead(std::string& text, std::string_view rawBytes);

// Closes the stream and empties the handle. Fails when anything written
// through it could not be written completely.
Status closeText(TextFile& stream);

// Streams in memory: one to read that holds `rawBytes` as a file would (CR
// dropped, cut at Ctrl-Z), which the ZOO listing is read through, and one
// to write whose raw bytes memoryContents gives (for the tests).
TextFile memoryTextToRead(const std::string& rawBytes);
TextFile memoryTextToWrite();
std::string memoryContents(const TextStream& stream);

// Reads like fgets with limit n: at most n-1 bytes, up to and including the
// LF; NUL bytes come through as bytes. Returns false, with `line` empty, at
// the end of the input (and for a limit below 2).
bool readLine(TextStream& stream, std::string& line, int limit);
// The next byte (0..255), or -1 at the end of the input.
int readChar(TextStream& stream);
// Gives back the byte just read (ungetc).
void unreadChar(TextStream& stream, int c);
// A position is an offset into the bytes as read (CRs dropped). On a stream
// being written getPos gives the bytes written so far and setPos does nothing.
StreamPos getPos(TextStream& stream);
void setPos(TextStream& stream, StreamPos pos);

// Where records are kept whole, the bytes written reach the file only at the
// end of a record, in blocks of whole records; a block that cannot be
// written completely is taken back, the file cut to the length it had
// before, so that no record lands in part. closeText hands the rest over.
void keepRecordsWhole(TextStream& stream);
enum class RecordsHanded { Held, Written, Lost };
// Ends a record: whether a block of the records held went to the file.
RecordsHanded endRecord(TextStream& stream);

// From now on the stream writes every LF as it is, for a file whose lines
// end so.
void writeBareLineEnds(TextStream& stream);

// Writes bytes, every LF as CR LF (or as LF, see writeBareLineEnds). Fails
// when the write failed.
Status writeText(TextStream& stream, const std::string& text);
// Writes the line and a line end ("%s\n").
Status writeLine(TextStream& stream, const std::string& line);

}  // namespace dos
