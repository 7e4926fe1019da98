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
};

// The process's own standard output and standard error.
class ConsoleOutput : public Output {
 public:
  void line(const std::string& text) override;
  void error(const std::string& text) override;
  void errorDetail(const std::string& text) override;
};
