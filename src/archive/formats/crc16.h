// The CRC-16 of ARC and ZOO (polynomial 0xA001, reflected, start value 0).
#pragma once

#include <cstddef>
#include <cstdint>

uint16_t crc16(const unsigned char* data, size_t length, uint16_t crc = 0);
