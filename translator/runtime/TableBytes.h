// Reading the little-endian fields of the TBLEX and TBYACC images. The
// images come at any alignment (a resource, a file's bytes), so every field
// is copied out rather than read through a cast pointer.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

static_assert(std::endian::native == std::endian::little, "the table images are little-endian");

inline uint32_t TableU32(const uint8_t* at) {
  uint32_t value;
  std::memcpy(&value, at, sizeof value);
  return value;
}

inline int32_t TableI32(const uint8_t* at) { return static_cast<int32_t>(TableU32(at)); }

inline uint16_t TableU16(const uint8_t* at) {
  uint16_t value;
  std::memcpy(&value, at, sizeof value);
  return value;
}
