/*
 * Computes the checksum bit by bit, without a table; passing an earlier result as `crc` continues
 * it.
 */
#include "archive/formats/crc16.h"

uint16_t crc16(const unsigned char* data, size_t length, uint16_t crc) {
  for (size_t i = 0; i < length; ++i) {
    crc ^= data[i];
    for (int bit = 0; bit < 8; ++bit)
      crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : crc >> 1;
  }
  return crc;
}
