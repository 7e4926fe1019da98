// The directory's "descript.ion": its text held in memory for the run, one
// entry per described file, written back once at the end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "records/record.h"
#include "util/files.h"
#include "util/name_table.h"
#include "util/replace.h"
#include "util/result.h"
#include "util/text_encoding.h"

// Which file the run takes for the directory's descript.ion. Where names
// differ by letter case alone, a file named like it in other case
// ("DESCRIPT.ION", copied from a DOS disk) is the one when it is the only
// such name and no file has the name exactly, and it belongs to the user of
// the run or to the directory's owner; every other such name is left alone.
struct LoadResult {
  std::string fileName;  // the file read now and written at the end
  bool existed = false;  // it was there when the store was loaded
  // Names equal to descript.ion but for letter case, not touched.
  std::vector<std::string> leftAlone;
  // The only such name was left alone because it belongs to another user
  // (an upload): it is not the directory's own file.
  bool leftAloneAsAnothersFile = false;
};

// NameUnfit: the name is empty or holds a line end, a CR, a double quote,
// Ctrl-D or Ctrl-Z, which no entry can carry (they would break the line,
// end or quote the name wrongly, or end the file for the next reader);
// nothing is set.
enum class SetResult { Stored, NameUnfit };

class DescriptionStore {
 public:
  static constexpr const char* fileName = "descript.ion";
  // The new file is written under a name of the run's own first: this, and
  // random letters.
  static constexpr const char* scratchPrefix = ".descript.ion.";

  // `scratchNames` gives a name to try for the new file, a fresh one each
  // time a name is taken.
  explicit DescriptionStore(std::function<std::string()> scratchNames = randomScratchName);

  // The longest description of an entry: 40 bytes, or under --long 4,096.
  static constexpr std::size_t kShortLength = 40;
  static constexpr std::size_t kLongLength = 4096;

  // Reads the current directory's file (see LoadResult), byte for byte; a
  // missing file is an empty table. The file's encoding is its bytes'
  // (text_encoding.h); a missing or empty file is to be written in
  // `forNewFile`, in UTF-8 behind a byte order mark. `inOtherCase`, where
  // given, are the directory's names equal to descript.ion but for letter
  // case, as a search of it found them; else the directory is read for them.
  LoadResult load(TextEncoding forNewFile = TextEncoding::Legacy,
                  const std::vector<std::string>* inOtherCase = nullptr);
  bool isLoaded() const { return loaded_; }
  // The name of the file taken (see LoadResult), once loaded.
  const std::string& file() const { return file_; }
  TextEncoding encoding() const { return encoding_; }
  // Replaces or adds the entry of `name`, written exactly as given; `text`,
  // in `textEncoding`, is written in the file's encoding, cut to `longest`
  // bytes (never inside a UTF-8 character) and without trailing blanks.
  // The entry replaced is the one of the name exactly, or else the first in
  // other letter case (unless it names another file of the directory); it
  // keeps its place and its Ctrl-D tail.
  SetResult setEntry(const std::string& name, std::string_view text, TextEncoding textEncoding,
                     std::size_t longest = kShortLength);
  // The same for a text in the file's own encoding, cut to 40 bytes.
  SetResult setEntry(const std::string& name, std::string_view text) {
    return setEntry(name, text, encoding_);
  }
  // Room for `count` more entries of the usual size (a DOS name, a short
  // description and the line end), set aside before they come, so that the
  // text held seldom moves as it grows.
  void expectEntries(std::size_t count);
  // The most that is read: a larger file is refused (and kept as it is).
  static constexpr std::uint64_t kLargestFile = std::uint64_t{1} << 30;
  // The held entry of `name` as it would be written, without its line end;
  // empty when the table holds none.
  std::string entryOf(const std::string& name) const;
  // The entries whose name (without quotes) `picked` takes, as they stand,
  // without their line ends, in file order; with `setInRun` false, only
  // those the run did not set.
  std::vector<std::string> entriesWhere(const std::function<bool(std::string_view)>& picked,
                                        bool setInRun = true) const;
  // Takes those entries out. The file is written back by save from then on,
  // even when no entry is left in it, and only while it still holds what
  // was read.
  void removeEntries(const std::function<bool(std::string_view)>& picked);
  // Writes the file back (hidden): under a new name first, then moved over
  // the old one with the old one's mode, owner and group; where the new file
  // cannot take them (another owner's file, or one with more names), the old
  // file is written over in place. A file that someone else changed since it
  // was read (or made, where there was none) is read again and the entries
  // set in the run are set once more in what it holds now, before it is
  // written. Gives the number of lines written; 0 when the table is empty
  // and nothing was written. Where the lines held stand in their order (the
  // entries the run set took the old ones' places or came at the end), the
  // text held is written as it is, not gathered into a copy first.
  // `note` is told of the new file before it takes the old one's place.
  Result<std::size_t> save(const dos::NewFileNote& note = {});

  // A name for the new file, made of the prefix and random letters.
  static std::string randomScratchName();

 private:
  // A line, its line end included, where it lies in the text held.
  struct Line {
    std::size_t at = 0;
    std::uint32_t length = 0;
    bool setInRun = false;  // the run set the entry it holds
  };

  std::string_view lineAt(std::size_t line) const {
    return std::string_view(text_).substr(lines_[line].at, lines_[line].length);
  }
  std::string_view nameOfLine(std::int32_t line) const;
  void startNewFile(TextEncoding encoding);
  bool holdLines();
  void addLine(std::size_t at, std::size_t length);
  void indexLine(std::int32_t line);
  bool isSurelyNewName(const std::string& name);
  std::int32_t findLine(std::string_view key) const;
  std::int32_t unindexedLine(std::string_view key) const;
  std::size_t replaceLine(std::size_t line, const std::string& key, std::string_view text);
  void putLine(std::size_t line, std::string_view entry);
  std::size_t appendLine(const std::string& key, std::string_view text);
  std::size_t place(std::string_view bytes);
  bool linesInOrder() const;
  std::string contents() const;
  void reserveForEntries();
  void readFile();
  // An entry as the run set it, to be set again in a file read anew.
  struct EntrySet {
    std::string name;
    std::string text;
    TextEncoding textEncoding;
    std::size_t longest;
  };
  std::size_t applyEntry(const std::string& name, std::string_view text, TextEncoding textEncoding,
                         std::size_t longest);
  std::vector<EntrySet> entriesSetAgain() const;
  bool changedSinceRead() const;
  Status writeFile(std::string_view bytes, const dos::NewFileNote& note);

  std::function<std::string()> scratchNames_;
  bool loaded_ = false;
  std::string file_ = fileName;
  // The file as read: a UTF-8 byte order mark, when it begins with one,
  // then its lines up to a Ctrl-Z, then the Ctrl-Z and everything after it
  // (no entries, written back at the very end); behind it the lines the run
  // wrote, one after the other. A line the run writes anew takes the old
  // one's place when it is as long (or is the last bytes held), else goes to
  // the end. Where the lines stand in their order, one after the other, the
  // text is the new file as it is, written without a copy.
  std::string text_;
  std::size_t bodyStart_ = 0;  // after the byte order mark
  TextEncoding encoding_ = TextEncoding::Legacy;
  std::size_t bodyEnd_ = 0;   // at the Ctrl-Z, or the end
  std::size_t readSize_ = 0;  // the end of the file as read
  // How many entries the run is about to set (expectEntries).
  std::size_t expected_ = 0;
  std::deque<Line> lines_;  // each with the line end it had (CR LF, LF or a lone CR)
  NameTable index_{NameTable::Letters::AnyCase};
  // The lines are in the index; a file that held none is indexed only once
  // a name comes out of order (see isSurelyNewName), `lastName_` the
  // name set last until then.
  bool indexed_ = true;
  std::string lastName_;
  // The file exists but could not be read; it must not be replaced by a
  // table that lacks its lines.
  bool unreadable_ = false;
  bool tooLarge_ = false;  // larger than kLargestFile, so not read
  // The file as it was read; none where there was none.
  std::optional<dos::FileState> readState_;
  // The entries set in the run, in their order: most by the line they
  // were set in, whose text (printable ASCII, so the same in either
  // encoding and already cut) is set again as it stands there; an entry
  // whose text holds any other byte as given, in kept_ (kKept marks it).
  std::vector<std::uint32_t> entriesSet_;
  std::vector<EntrySet> kept_;
  static constexpr std::uint32_t kKept = std::uint32_t{1} << 31;
  TextEncoding forNewFile_ = TextEncoding::Legacy;
  bool removed_ = false;  // entries were taken out (their lines left empty)
};

// A file's short description: what its record's formatted first line holds
// from the column where the description begins, trailing blanks trimmed.
std::string shortDescription(const std::string& firstLine, int textStart);
// A file's whole description for --long: its record's text, the lines of
// the record joined by a blank, trailing blanks trimmed.
std::string longDescription(const Record& record);
