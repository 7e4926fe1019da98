#include "driver/progress.h"

namespace {

// A run shorter than this shows no progress at all.
constexpr std::chrono::seconds kQuietStart{2};
// The line is not rewritten more often than this.
constexpr std::chrono::milliseconds kRedrawEvery{200};
// One row of an 80-column terminal, the cursor's column left free.
constexpr std::size_t kLongestLine = 79;

}  // namespace

Progress::Progress(Output& out, bool shown, Clock clock)
    : out_(out),
      shown_(shown),
      clock_(std::move(clock)),
      start_(shown ? clock_() : decltype(start_){}) {}

void Progress::update(std::size_t done, std::size_t found, const std::string& area) {
  if (!shown_)
    return;
  const auto now = clock_();
  if (now - start_ < kQuietStart || (drawn_ && now - lastDrawn_ < kRedrawEvery))
    return;
  out_.progress(lineOf(done, found, area));
  lastDrawn_ = now;
  drawn_ = true;
}

void Progress::finish() {
  if (drawn_)
    out_.clearProgress();
  drawn_ = false;
}

std::string Progress::lineOf(std::size_t done, std::size_t found, const std::string& area) {
  std::string line =
      "labelist: " + std::to_string(done) + " of " + std::to_string(found) + " files";
  if (!area.empty())
    line += ", in " + area;
  if (line.size() > kLongestLine)
    line = line.substr(0, kLongestLine - 3) + "...";
  return line;
}
