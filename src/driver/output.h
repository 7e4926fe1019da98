// Where a run's lines go: standard output for progress and the program's
// messages, standard error for what went wrong. Tests give a run a sink of
// their own.
#pragma once

#include <string>

class Output {
 public:
  virtual ~Output() = default;
  // One line on standard output.
  virtual void line(const std::string& text) = 0;
  // One line on standard error, behind "labelist: ".
  virtual void error(const std::string& text) = 0;
  // One line of another program's output on standard error, indented under
  // the error line before it.
  virtual void errorDetail(const std::string& text) = 0;
  // The progress line on standard error, written over the one before; the
  // lines above take it away while they are written.
  virtual void progress(const std::string&) {}
  // The progress line cleared.
  virtual void clearProgress() {}
};

// The process's own standard output and standard error.
class ConsoleOutput : public Output {
 public:
  void line(const std::string& text) override;
  void error(const std::string& text) override;
  void errorDetail(const std::string& text) override;
  void progress(const std::string& text) override;
  void clearProgress() override;

 private:
  // Clears the progress line for a line on the same terminal.
  void makeRoom();
  // The progress line back under that line.
  void putBack();

  std::string progress_;   // the progress line standing now, or empty
  std::size_t width_ = 0;  // how wide it stands
};
