/*
 * Checks when the progress line is drawn, held back and cleared, and how its text is cut to one
 * row. A clock moved by hand and a sink that records its calls let the tests compare the exact
 * order without waiting.
 */
#include "driver/progress.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/captured_output_test.h"

namespace {

using namespace std::chrono_literals;

// What reached the terminal: "show TEXT" and "clear", in order.
class ProgressOutput : public CapturedOutput {
 public:
  void progress(const std::string& text) override { shown.push_back("show " + text); }
  void clearProgress() override { shown.push_back("clear"); }
  std::vector<std::string> shown;
};

struct FakeClock {
  std::chrono::steady_clock::time_point now{};
  Progress::Clock clock() {
    // The function reads this object at each call, so the FakeClock must outlive the Progress that
    // holds it.
    return [this] { return now; };
  }
};

TEST(Progress, ShowsAfterTwoSecondsAtMostFiveTimesASecondAndClearsAtTheEnd) {
  ProgressOutput out;
  FakeClock time;
  Progress progress(out, true, time.clock());
  progress.update(1, 9, "");
  time.now += 1999ms;
  progress.update(2, 9, "");
  EXPECT_TRUE(out.shown.empty());
  // Exactly 2000 ms have now passed, and the limit itself already counts as long enough.
  time.now += 1ms;
  progress.update(3, 9, "");
  time.now += 100ms;
  progress.update(4, 9, "");
  // This makes 200 ms since the last draw; the update at 100 ms was skipped.
  time.now += 100ms;
  progress.update(5, 9, "sub/dir");
  progress.finish();
  // A second finish finds nothing drawn and clears nothing.
  progress.finish();
  EXPECT_EQ(out.shown,
            (std::vector<std::string>{"show labelist: 3 of 9 files",
                                      "show labelist: 5 of 9 files, in sub/dir", "clear"}));
}

TEST(Progress, NothingWhenNotShownOrWhenTheRunWasShort) {
  ProgressOutput out;
  FakeClock time;
  Progress hidden(out, false, time.clock());
  Progress shortRun(out, true, time.clock());
  time.now += 10s;
  hidden.update(1, 1, "");
  hidden.finish();
  shortRun.finish();
  EXPECT_TRUE(out.shown.empty());
}

TEST(Progress, TheLineFitsOneRow) {
  const std::string line = Progress::lineOf(12, 345, std::string(100, 'a'));
  EXPECT_EQ(line.size(), 79u);
  EXPECT_EQ(line.substr(0, 36), "labelist: 12 of 345 files, in aaaaaa");
  EXPECT_EQ(line.substr(76), "...");
}

}  // namespace
