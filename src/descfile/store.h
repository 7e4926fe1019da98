// The directory's "descript.ion": its lines held in memory for the run, one
// entry per described file, written back once at the end.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

struct LoadResult {
  bool filledTable = false;  // the file alone filled the table's 500 lines
};

// NameUnfit: the name holds a line end, a CR, a double quote, Ctrl-D or
// Ctrl-Z, which no entry can carry (they would break the line, end or
// quote the name wrongly, or end the file for the next reader); nothing is
// set.
enum class SetResult { Stored, TableFull, NameUnfit };

struct SaveResult {
  enum class Status { NothingToWrite, Saved, NotUpdated };
  Status status = Status::NothingToWrite;
  int entries = 0;     // lines written, when saved
  std::string reason;  // why not, when not updated
};

class DescriptionStore {
 public:
  static constexpr const char* fileName = "descript.ion";
  // The new file, written beside the old one before it replaces it.
  static constexpr const char* scratchName = "descript.ion.new";

  // Reads the current directory's file, byte for byte; a missing file is an
  // empty table.
  LoadResult load();
  bool isLoaded() const { return loaded; }
  // Replaces or adds the entry of `name`, written exactly as given; `text`
  // is cut to 40 characters. The entry replaced is the one of the name
  // exactly, or else the first in other letter case (unless it names another
  // file of the directory); it keeps its place and its Ctrl-D tail.
  SetResult setEntry(const std::string& name, std::string text);
  // The held entry of `name` as it would be written, without its line end;
  // empty when the table holds none.
  std::string entryOf(const std::string& name) const;
  // Writes the file back (hidden), beside the old one first and then moved
  // over it with the old one's mode, owner and group; where the new file
  // cannot take them (another owner's file, or one with more names), the
  // old file is written over in place. Nothing is written when the table is
  // empty.
  SaveResult save();

  // Held entries, each with the line end it had in the file (CR LF, LF or a
  // lone CR); the store's own lines end in CR LF.
  std::vector<std::string> lines;
  // Everything of the file's text after the 500th held piece, as read:
  // never searched, written back behind the held entries.
  std::string unheld;
  // A Ctrl-Z and everything after it, as read: no entries, written back at
  // the very end.
  std::string afterEnd;
  // The file exists but could not be read; it must not be replaced by a
  // table that lacks its lines.
  bool unreadable = false;

 private:
  int findLine(const std::string& key) const;
  int findExactLine(const std::string& key) const;
  int findCaseVariantLine(const std::string& key) const;
  bool holdsWholeLine(int first) const;
  int lastPieceOf(int first) const;
  void replaceLine(int first, const std::string& key, const std::string& text);
  bool isFull() const;
  std::string contents() const;
  void indexLines() const;

  bool loaded = false;
  // The line starts by name, as of a table of `indexedLines_` lines; built
  // again whenever the table's size is not that.
  static constexpr std::size_t kNotIndexed = static_cast<std::size_t>(-1);
  mutable std::unordered_map<std::string, int> lineByName_;
  // The line starts by name with A-Z folded, every one in file order.
  mutable std::unordered_map<std::string, std::vector<int>> linesByFoldedName_;
  mutable std::size_t indexedLines_ = kNotIndexed;
};

// A file's short description: what its record's formatted first line holds
// from the column where the description begins, trailing blanks trimmed.
std::string shortDescription(const std::string& firstLine, int textStart);
