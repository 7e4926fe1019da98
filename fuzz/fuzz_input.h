// What the fuzz targets share: splitting one input into the pieces a target
// needs, stopping with a message when a property does not hold (an abort,
// which libFuzzer reports as a crash and saves the input of), files of the
// scratch directory, and what the record reader makes of its input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "util/private_directory.h"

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

// Makes a directory of the target's own current, once: a private folder of
// the temporary directory (fuzz/run.sh points TMPDIR at a tmpfs where there
// is one, so that a run costs no disk flush). It goes when the target ends.
inline void enterScratchDirectory() {
  static std::optional<dos::PrivateDirectory> scratch;
  Result<dos::PrivateDirectory> made = dos::PrivateDirectory::make();
  require(static_cast<bool>(made), "a scratch directory is made");
  scratch.emplace(made.take());
  std::filesystem::current_path(scratch->path());
}

inline std::string readFile(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void writeFile(const std::string& name, const std::string& bytes) {
  std::ofstream(name, std::ios::binary)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A byte the record reader turns into a blank.
inline bool isBlankToReader(char c) {
  return static_cast<unsigned char>(c) < 0x21;
}
