/*
 * Hashes a name four bits at a time, folding overflow back so results stay below 2^28.
 */
#include "resources/object/AsmNameTable.h"

uint32_t ElfHash(const char* name) {
  uint32_t h = 0;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p; ++p) {
    h = (h << 4) + *p;
    const uint32_t g = h & 0xF0000000u;
    if (g) h ^= g >> 24;
    h &= ~g;
  }
  return h;
}
