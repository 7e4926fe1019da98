// A run's output kept in memory, for the tests of the driver.
#pragma once

#include <string>

#include "driver/output.h"

class CapturedOutput : public Output {
 public:
  void line(const std::string& text) override { out += text + "\n"; }
  void error(const std::string& text) override { err += "labelist: " + text + "\n"; }
  void errorDetail(const std::string& text) override { err += "    " + text + "\n"; }

  std::string out;
  std::string err;
};
