// The directory's "descript.ion": its lines held in memory for the run, one
// entry per described file, written back once at the end.
#pragma once

#include <string>
#include <vector>

class DescriptionStore {
 public:
  DescriptionStore() = default;

  void load();
  // Lower-cases `name` in place and replaces or adds its entry; `text` is
  // cut to 40 characters. 1 when stored, 0 when the table is full.
  int setEntry(std::string& name, std::string& text);
  // Writes the file back (hidden). The number of entries written; 0 when
  // the table is empty (nothing written) or the file could not be written.
  int save();

  std::vector<std::string> lines;  // held entries, each with its line end
  int count = 0;
  int loaded = 0;
  // Everything of the file after the 500th held piece, as read: never
  // searched, written back behind the held entries.
  std::string unheld;
  // The file exists but could not be read; it must not be replaced by a
  // table that lacks its lines.
  bool unreadable = false;

 private:
  int findLine(const std::string& key) const;
  int lastPieceOf(int first) const;
  void replaceLine(int first, const std::string& key, const std::string& text);
  bool isFull() const;
  bool writeScratch(const std::string& scratch) const;
};

// Builds the file's short description from "comment" and sets its entry.
void addShortDescription(std::string& name);

// Where the description text begins on a record's formatted first line:
// column 33, or later when the name or size field was widened.
int descriptionStart(const std::string& firstLine);

// 'A'..'Z' become 'a'..'z'; every other byte stays.
void lowercaseStr(std::string& s);
