// Version stamps as the configuration and project files store them, for
// tests that write such files.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

namespace buildtest {

// Each number complemented within its own hexadecimal digits, then a check
// field that brings the low byte of the sum of the four fields read onto
// all-ones values to 0.
inline std::string EncodeStamp(uint32_t a, uint32_t b, uint32_t c) {
  std::string text;
  uint32_t sum = 0;
  for (uint32_t v : {a, b, c}) {
    int digits = 1;
    while (digits < 8 && (v >> (4 * digits)) != 0) ++digits;
    const uint32_t mask = digits == 8 ? 0xFFFFFFFFu : (1u << (4 * digits)) - 1;
    char field[16];
    std::snprintf(field, sizeof field, "%0*X", digits, ~v & mask);
    text += std::string(field) + ",";
    sum += ~v;  // the field read onto all-ones
  }
  char check[8];
  std::snprintf(check, sizeof check, "%02X", (0x100 - (sum & 0xFF)) & 0xFF);
  return text + check;
}

}  // namespace buildtest
