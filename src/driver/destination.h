// Where -t and -g append records: a text file kept open from one record to
// the next while nothing else reads it.
#pragma once

#include <string>

#include "records/layout.h"
#include "util/text_stream.h"

// Opens a file that the run appends to (or reads before appending). A file
// of the work directory belongs to the file area, whose names strangers
// choose: it is taken by its exact name, never through a link planted
// there. A file elsewhere is the caller's own and opened as named.
dos::TextFile openAppendTarget(const std::string& path, dos::OpenMode mode);

class Destination {
 public:
  enum class Result { Written, CannotOpen, CannotWrite };

  explicit Destination(std::string name) : name_(std::move(name)) {}

  const std::string& name() const { return name_; }
  // Appends the record's lines, opening the file first where it is closed.
  // A file whose last line has no line end gets one first, so that the
  // record starts a line of its own.
  Result append(const FormattedRecord& record);
  // Closes the file so that others see all that was appended; the next
  // record opens it again. False when what was written did not reach it.
  bool close();

 private:
  std::string name_;
  dos::TextFile stream_;
  bool endChecked_ = false;
};

// Says on standard error why a record did not reach `destination`; true
// when it did.
bool reportAppend(const Destination& destination, Destination::Result result);
// Closes `destination`, saying so on standard error when what was written
// did not reach it; true when it did.
bool closeAndReport(Destination& destination);
