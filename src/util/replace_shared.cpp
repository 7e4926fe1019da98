// What the replace routine says the same way on every host.
#include <string>

#include "util/replace.h"

namespace dos {

namespace {

constexpr const char* kChangedDuringRun = " changed during the run; left as it is";

}  // namespace

Failure changedDuringRun(const std::string& path) {
  return failure(path + kChangedDuringRun);
}

bool isChangedDuringRun(const std::string& reason) {
  return reason.find(kChangedDuringRun) != std::string::npos;
}

Failure tooLarge(const std::string& path) {
  return failure(path + " is larger than 1 GiB, more than is read whole; left as it is");
}

}  // namespace dos
