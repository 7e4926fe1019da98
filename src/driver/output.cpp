/*
 * Writes a run's messages around a progress line: the line is wiped, the message printed and the
 * same text drawn again from progress_, which outlives the wipe while width_ returns to 0.
 */
#include "driver/output.h"

#include <algorithm>

#include "util/console.h"
#include "util/session.h"

void ConsoleOutput::line(const std::string& text) {
  // Standard output on a file or a pipe does not meet the progress line.
  const bool sameScreen = !progress_.empty() && dos::isTerminal(dos::ConsoleStream::Output);
  if (sameScreen)
    makeRoom();
  printLine(text);
  if (sameScreen)
    putBack();
}

void ConsoleOutput::error(const std::string& text) {
  makeRoom();
  printError(text);
  putBack();
}

void ConsoleOutput::errorDetail(const std::string& text) {
  makeRoom();
  printErrorDetail(text);
  putBack();
}

void ConsoleOutput::progress(const std::string& text) {
  printProgress(text, width_);
  progress_ = text;
  // The widest text since the last wipe counts: 60 characters and then 40 leave width_ at 60.
  width_ = std::max(width_, text.size());
}

void ConsoleOutput::clearProgress() {
  if (width_ > 0)
    clearProgressLine(width_);
  progress_.clear();
  width_ = 0;
}

void ConsoleOutput::makeRoom() {
  if (width_ > 0)
    clearProgressLine(width_);
  width_ = 0;
}

void ConsoleOutput::putBack() {
  if (!progress_.empty())
    progress(progress_);
}
