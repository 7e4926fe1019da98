// A text file that records are appended to (the -t file, or the list under
// -g and -d), kept open from one record to the next.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "records/layout.h"
#include "util/held_folder.h"
#include "util/text_encoding.h"
#include "util/text_stream.h"

class RecordFile {
 public:
  enum class Appended { Written, CannotOpen, CannotWrite };
  // Records reach the file whole, in blocks; a block that cannot be
  // written completely is taken back. How many records a block took back
  // that earlier appends had given as written.
  struct Tally {
    std::size_t takenBack = 0;
  };

  // `inFileArea`: the file lies in the file area, where strangers may put a
  // link in its place: it is never opened through one. The file is opened
  // relative to its folder, held from when it is placed: by `place`, else by
  // its name as typed on the first open.
  explicit RecordFile(std::string name, bool inFileArea = false)
      : name_(std::move(name)), inFileArea_(inFileArea) {}
  RecordFile(std::string name, dos::FileInFolder file, bool inFileArea)
      : name_(std::move(name)), inFileArea_(inFileArea), file_(std::move(file)) {}

  // The name the run's lines give it.
  const std::string& name() const { return name_; }
  // Where it lies from now on.
  void place(dos::FileInFolder file) { file_ = std::move(file); }
  const std::optional<dos::FileInFolder>& placed() const { return file_; }
  // Whether both are the same existing file.
  bool isSameFileAs(const RecordFile& other) const;
  // The file lies in the file area after all: from now on it is never
  // opened through a link.
  void keepOffLinks() { inFileArea_ = true; }
  // Appends the record's lines, opening the file first where it is closed.
  // A file whose last line has no line end gets one first, so that the
  // record starts a line of its own.
  Appended append(const std::vector<std::string>& lines);
  Appended append(const FormattedRecord& record) { return append(record.lines); }
  // Whether the file ends in a line break, from one who holds its text: the
  // file is not read to find out.
  void knowEnd(bool endsInLineBreak) { endsInLineBreak_ = endsInLineBreak; }
  // The file's lines end in a bare LF: the records appended end theirs so.
  void useBareLineEnds(bool bare) { bareLineEnds_ = bare; }
  // The file's encoding (text_encoding.h), read from it when first asked;
  // a file that is missing or empty takes `forNewFile`, for the run.
  TextEncoding encoding(TextEncoding forNewFile);
  // Closes the file so that others see all that was appended; the next
  // record opens it again. Fails when what was written did not reach it.
  Status close();
  // What was taken back since the last call, and nothing from then on.
  Tally takeTally();

 private:
  // Closes the file after a record that did not reach it; its end is
  // checked again before the next one.
  Appended failed(Appended why);

  // The file's place, made on the first open where none was given; fails
  // when its folder does not open.
  Status placeByName();

  std::string name_;
  bool inFileArea_ = false;
  bool bareLineEnds_ = false;
  std::optional<dos::FileInFolder> file_;
  dos::TextFile stream_;
  std::optional<bool> endsInLineBreak_;  // known once checked or told, until a write fails
  std::size_t held_ = 0;                 // records given as written, not in the file yet
  Tally tally_;
  std::optional<TextEncoding> encoding_;
};
