// The directory's "descript.ion": its text held in memory for the run, one
// entry per described file, written back once at the end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "descfile/name_index.h"
#include "util/result.h"

// Which file the run takes for the directory's descript.ion. Where names
// differ by letter case alone, a file named like it in other case
// ("DESCRIPT.ION", copied from a DOS disk) is the one when it is the only
// such name and no file has the name exactly, and it belongs to the user of
// the run or to the directory's owner; every other such name is left alone.
struct LoadResult {
  std::string fileName;  // the file read now and written at the end
  bool existed = false;  // it was there when the run came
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

  // Reads the current directory's file (see LoadResult), byte for byte; a
  // missing file is an empty table.
  LoadResult load();
  bool isLoaded() const { return loaded_; }
  // Replaces or adds the entry of `name`, written exactly as given; `text`
  // is cut to 40 characters. The entry replaced is the one of the name
  // exactly, or else the first in other letter case (unless it names another
  // file of the directory); it keeps its place and its Ctrl-D tail.
  SetResult setEntry(const std::string& name, std::string text);
  // The held entry of `name` as it would be written, without its line end;
  // empty when the table holds none.
  std::string entryOf(const std::string& name) const;
  // Writes the file back (hidden): under a new name first, then moved over
  // the old one with the old one's mode, owner and group; where the new file
  // cannot take them (another owner's file, or one with more names), the old
  // file is written over in place. Gives the number of lines written; 0 when
  // the table is empty and nothing was written.
  Result<std::size_t> save();

  // A name for the new file, made of the prefix and random letters.
  static std::string randomScratchName();

 private:
  // A line of the file, its line end included, where `text_` holds it.
  struct Line {
    std::size_t begin = 0;
    std::uint32_t length = 0;
  };

  std::string_view lineAt(std::size_t line) const {
    return std::string_view(text_).substr(lines_[line].begin, lines_[line].length);
  }
  std::string_view nameOfLine(std::int32_t line) const;
  bool holdLines(std::size_t from);
  void addLine(std::size_t begin, std::size_t length);
  std::int32_t findLine(std::string_view key) const;
  void replaceLine(std::size_t line, const std::string& key, const std::string& text);
  void putLine(std::size_t line, const std::string& entry);
  void appendLine(const std::string& key, const std::string& text);
  void gatherLines();
  Status writeFile(bool replacing);

  std::function<std::string()> scratchNames_;
  bool loaded_ = false;
  std::string file_ = fileName;
  // The file as read up to its Ctrl-Z: a UTF-8 byte order mark, when it
  // begins with one, then its lines; behind them the lines the run added.
  // A line the run rewrote is written over the old one when it is as long,
  // else it goes to the end, and the text is gathered in order on saving.
  std::string text_;
  std::size_t bodyStart_ = 0;  // after the byte order mark
  bool inOrder_ = true;        // text_ holds the lines in their order and nothing else
  std::vector<Line> lines_;    // each with the line end it had (CR LF, LF or a lone CR)
  NameIndex index_;
  // A Ctrl-Z and everything after it, as read: no entries, written back at
  // the very end.
  std::string afterEnd_;
  // The file exists but could not be read; it must not be replaced by a
  // table that lacks its lines.
  bool unreadable_ = false;
};

// A file's short description: what its record's formatted first line holds
// from the column where the description begins, trailing blanks trimmed.
std::string shortDescription(const std::string& firstLine, int textStart);
