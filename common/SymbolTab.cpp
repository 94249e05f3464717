/*
 * Computes the two text hashes behind the symbol tables, compares their keys, and makes and frees
 * the entries of ini sections. A table reaches its hash through its policy's SymbolHash, and
 * Compare then settles a match within the chain from the key pointer at the start of each record.
 * A change to either hash would put records in other buckets and so change the order of a walk.
 * Both table flavours are instantiated here, as the header declares them extern.
 */
#include "common/SymbolTab.h"

#include "platform/Path.h"

#include <cstring>
#include <new>

namespace {

// Bytes enter the hashes as signed 8-bit values, sign-extended to 32 bits.
inline uint32_t SignedByte(const char* p, size_t i) {
  // The byte 0xE9 becomes 0xFFFFFFE9, so adding it takes 23 off the hash.
  return static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(p[i])));
}

inline void Mix(uint32_t& a, uint32_t& b, uint32_t& c) {
  a -= b; a -= c; a ^= c >> 13;
  b -= c; b -= a; b ^= a << 8;
  c -= a; c -= b; c ^= b >> 13;
  a -= b; a -= c; a ^= c >> 12;
  b -= c; b -= a; b ^= a << 16;
  c -= a; c -= b; c ^= b >> 5;
  a -= b; a -= c; a ^= c >> 3;
  b -= c; b -= a; b ^= a << 10;
  c -= a; c -= b; c ^= b >> 15;
}

inline uint32_t Word(const char* p, size_t at) {
  return SignedByte(p, at) + (SignedByte(p, at + 1) << 8) + (SignedByte(p, at + 2) << 16) +
         (SignedByte(p, at + 3) << 24);
}

char* CopyText(const char* text) {
  const size_t n = std::strlen(text) + 1;
  char* copy = new (std::nothrow) char[n];
  if (copy) std::memcpy(copy, text, n);
  return copy;
}

}  // namespace

// The top four bits are folded into bits 4 to 7 and then cleared, so the result stays below 2^28.
// "AB" gives 0x41, then 0x410 + 0x42 = 0x452.
uint32_t HashStringPJW(const char* text) {
  uint32_t h = 0;
  if (!text) return 0;
  for (size_t i = 0; text[i]; ++i) {
    h = (h << 4) + SignedByte(text, i);
    const uint32_t g = h & 0xF0000000u;
    if (g) h ^= g >> 24;
    h &= ~g;
  }
  return h;
}

uint32_t HashStringLookup2(const char* text) {
  if (!text) text = "";
  const size_t length = std::strlen(text);
  uint32_t a = 0x9E3779B9u, b = 0x9E3779B9u, c = 0x12345678u;
  const char* k = text;
  size_t left = length;
  for (; left >= 12; k += 12, left -= 12) {
    a += Word(k, 0);
    b += Word(k, 4);
    c += Word(k, 8);
    Mix(a, b, c);
  }
  // The length takes the low byte of c, which is why the tail bytes of c start at a shift of 8.
  c += static_cast<uint32_t>(length);
  switch (left) {  // the tail, as the published code adds it
    case 11: c += SignedByte(k, 10) << 24; [[fallthrough]];
    case 10: c += SignedByte(k, 9) << 16; [[fallthrough]];
    case 9: c += SignedByte(k, 8) << 8; [[fallthrough]];
    case 8: b += SignedByte(k, 7) << 24; [[fallthrough]];
    case 7: b += SignedByte(k, 6) << 16; [[fallthrough]];
    case 6: b += SignedByte(k, 5) << 8; [[fallthrough]];
    case 5: b += SignedByte(k, 4); [[fallthrough]];
    case 4: a += SignedByte(k, 3) << 24; [[fallthrough]];
    case 3: a += SignedByte(k, 2) << 16; [[fallthrough]];
    case 2: a += SignedByte(k, 1) << 8; [[fallthrough]];
    case 1: a += SignedByte(k, 0); break;
    default: break;
  }
  Mix(a, b, c);
  return c;
}

uint32_t StLHashBuildPolicy::SymbolHash(const char* key) { return HashStringPJW(key); }
uint32_t StLHashTranslatorPolicy::SymbolHash(const char* key) { return HashStringLookup2(key); }

template <class Policy>
int C_SymbolTabT<Policy>::Compare(const void* record, const void* key) const {
  const char* a = KeyOf(record);
  const char* b = KeyOf(key);
  // Two null keys are equal; a null key and a text are not.
  if (!a || !b) return a == b;
  return platform::CompareNoCase(a, b) == 0;
}

template class C_SymbolTabT<StLHashBuildPolicy>;
template class C_SymbolTabT<StLHashTranslatorPolicy>;

// The entry and its key text share one block; the value, which setters
// replace, is a block of its own.
IniKeyEntry* NewIniKeyEntry(const char* key, const char* value) {
  if (!key) key = "";
  const size_t keySize = std::strlen(key) + 1;
  char* block = new (std::nothrow) char[sizeof(IniKeyEntry) + keySize];
  if (!block) return nullptr;
  char* keyText = block + sizeof(IniKeyEntry);
  std::memcpy(keyText, key, keySize);
  IniKeyEntry* entry = new (block) IniKeyEntry{keyText, nullptr};
  if (value) {
    entry->value = CopyText(value);
    if (!entry->value) {
      // Nothing but the block exists at this point, and it holds the key text as well.
      delete[] block;
      return nullptr;
    }
  }
  return entry;
}

void DeleteIniKeyEntry(void* record) {
  IniKeyEntry* entry = static_cast<IniKeyEntry*>(record);
  if (!entry) return;
  delete[] entry->value;
  // Made as a char array, so freed as one; the key text goes with it.
  delete[] reinterpret_cast<char*>(entry);
}
