// Byte buffers and the little-endian fields of the archive formats.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using Bytes = std::vector<unsigned char>;

// True when [pos, pos + len) lies inside a buffer of `size` bytes, without
// overflowing on large values read from a damaged archive.
inline bool fits(uint64_t size, uint64_t pos, uint64_t len) {
  // The subtraction cannot wrap once `pos <= size` holds. For size 10, pos 4 and the largest
  // 64-bit len, `pos + len` would wrap to 3 and seem to fit, whereas len is compared with 6 here.
  // An empty range at the very end fits.
  return pos <= size && len <= size - pos;
}

// Nothing is checked here or in the other get and put functions: the caller makes sure, with fits
// for instance, that the whole field lies in the buffer. Bytes 34 12 (hex) give 0x1234.
inline uint16_t get16(const Bytes& b, size_t pos) {
  return static_cast<uint16_t>(b[pos] | (b[pos + 1] << 8));
}

inline uint32_t get32(const Bytes& b, size_t pos) {
  // The upper half is widened before the shift, which keeps it unsigned.
  return static_cast<uint32_t>(get16(b, pos)) | (static_cast<uint32_t>(get16(b, pos + 2)) << 16);
}

inline uint64_t get64(const Bytes& b, size_t pos) {
  return static_cast<uint64_t>(get32(b, pos)) | (static_cast<uint64_t>(get32(b, pos + 4)) << 32);
}

inline void put16(Bytes& b, size_t pos, uint16_t v) {
  b[pos] = static_cast<unsigned char>(v);
  b[pos + 1] = static_cast<unsigned char>(v >> 8);
}

inline void put32(Bytes& b, size_t pos, uint32_t v) {
  put16(b, pos, static_cast<uint16_t>(v));
  put16(b, pos + 2, static_cast<uint16_t>(v >> 16));
}

inline void append16(Bytes& b, uint16_t v) {
  b.push_back(static_cast<unsigned char>(v));
  b.push_back(static_cast<unsigned char>(v >> 8));
}

inline void append32(Bytes& b, uint32_t v) {
  append16(b, static_cast<uint16_t>(v));
  append16(b, static_cast<uint16_t>(v >> 16));
}

inline void appendBytes(Bytes& b, const Bytes& more) {
  // `more` must not be `b` itself, as a vector cannot insert a range of its own.
  b.insert(b.end(), more.begin(), more.end());
}

inline void appendText(Bytes& b, const std::string& s) {
  b.insert(b.end(), s.begin(), s.end());
}

inline Bytes toBytes(const std::string& s) {
  return Bytes(s.begin(), s.end());
}
inline std::string toString(const Bytes& b) {
  return std::string(b.begin(), b.end());
}
