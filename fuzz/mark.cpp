// The -m mark value ("H:M:S" from the LABELIST variable) on any text.
// Besides never failing: a mark parsed is three numbers that fit the fields
// of a DOS time word, written out again it parses to the same mark, and
// stamping it leaves a valid time of day that a second check recognises.
#include <string>

#include "driver/mark.h"
#include "fuzz_input.h"
#include "util/files.h"

namespace {

bool plain(const Mark& mark) {
  return mark.hours >= 0 && mark.hours <= 23 && mark.minutes >= 0 && mark.minutes <= 59 &&
         mark.seconds >= 0 && mark.seconds <= 29;
}

void checkStamping(const Mark& mark, uint16_t time) {
  dos::FileStamp stamp;
  stamp.time = time;
  stamp.date = 0x1234;
  checkAndStampMark(mark, stamp);
  require((stamp.time >> 11) <= 23 && ((stamp.time >> 5) & 63) <= 59 && (stamp.time & 31) <= 29,
          "the stamped time is a valid time of day");
  require(stamp.date == 0x1234, "the date is left alone");
  require(checkAndStampMark(mark, stamp), "a mark is recognised once stamped");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const Result<Mark> mark = parseMarkTime(text);
  if (!mark)
    return 0;
  require(plain(*mark), "each number fits its field of the time word");
  const std::string written = std::to_string(mark->hours) + ":" + std::to_string(mark->minutes) +
                              ":" + std::to_string(mark->seconds);
  const Result<Mark> again = parseMarkTime(written);
  require(again && again->hours == mark->hours && again->minutes == mark->minutes &&
              again->seconds == mark->seconds,
          "the mark written out parses to the same mark");
  const uint16_t time = size >= 2 ? static_cast<uint16_t>(data[0] | (data[1] << 8)) : 0;
  checkStamping(*mark, time);
  return 0;
}
