// What the fuzz targets share: splitting one input into the pieces a target
// needs, and stopping with a message when a property does not hold (an
// abort, which libFuzzer reports as a crash and saves the input of).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

// An input read as a 16-bit little-endian length N, N bytes of a first part
// (fewer when the input ends first) and the rest as the second part.
struct TwoParts {
  std::string first;
  std::string rest;
};

inline TwoParts splitInput(const uint8_t* data, size_t size) {
  TwoParts parts;
  if (size < 2) {
    parts.rest.assign(reinterpret_cast<const char*>(data), size);
    return parts;
  }
  size_t length = static_cast<size_t>(data[0] | (data[1] << 8));
  size_t firstLength = length < size - 2 ? length : size - 2;
  parts.first.assign(reinterpret_cast<const char*>(data) + 2, firstLength);
  parts.rest.assign(reinterpret_cast<const char*>(data) + 2 + firstLength, size - 2 - firstLength);
  return parts;
}

inline void require(bool holds, const char* property) {
  if (holds)
    return;
  std::fprintf(stderr, "property does not hold: %s\n", property);
  std::abort();
}
