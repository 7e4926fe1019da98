// The progress line of a long run: on a terminal's standard error, once the
// run has taken two seconds, one line that says how many of the files found
// are done (and the area in hand under -r), rewritten in place and cleared
// at the end. Never under -q, never where standard error is no terminal.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>

#include "driver/output.h"

class Progress {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  // `shown`: the line is shown at all; the run starts now.
  Progress(Output& out, bool shown, Clock clock = std::chrono::steady_clock::now);

  // `done` of `found` files are done; `area` is the area in hand (empty
  // outside -r). Rewrites the line at most a few times a second.
  void update(std::size_t done, std::size_t found, const std::string& area);
  // The line goes, for the closing lines.
  void finish();

  // The line itself, kept to one row of a terminal of 80 columns.
  static std::string lineOf(std::size_t done, std::size_t found, const std::string& area);

 private:
  Output& out_;
  const bool shown_;
  const Clock clock_;
  const std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point lastDrawn_{};
  bool drawn_ = false;
};
