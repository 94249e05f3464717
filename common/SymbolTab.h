// Symbol tables: hash tables whose records begin with a pointer to their
// NUL-terminated key text. A lookup passes a record of the same shape whose
// first field points to the wanted key (SymbolKey below).
//
// Keys are compared without regard to case, but both hashes work on the
// exact bytes, so a key is found when it is written in the stored form; a
// key that differs only in letter case is found only when both forms share
// a bucket. The ini file keeps this (its save order follows the buckets) and
// scans a section itself when a lookup must ignore case.
#pragma once

#include "common/StLHashT.h"

#include <cstddef>
#include <cstdint>

// PJW hash of the text, each byte taken as a signed 8-bit value. "" gives 0.
uint32_t HashStringPJW(const char* text);
// The public-domain lookup2 hash (golden ratio, initial value 0x12345678)
// with each byte taken as a signed 8-bit value.
uint32_t HashStringLookup2(const char* text);

// A lookup record: only the key field.
struct SymbolKey {
  const char* key;
};

template <class Policy>
class C_SymbolTabT : public C_StLHashT<Policy> {
public:
  using typename C_StLHashT<Policy>::RecordDestructor;
  C_SymbolTabT(size_t size, uint16_t loadFactor, RecordDestructor destructor)
      : C_StLHashT<Policy>(size, loadFactor, destructor) {}

  // The record stored under the key text, or null.
  void* FindKey(const char* key) const {
    if (!key) return nullptr;
    SymbolKey probe{key};
    return this->Find(&probe);
  }

protected:
  static const char* KeyOf(const void* record) {
    return *static_cast<const char* const*>(record);
  }
  uint32_t Hash(const void* record) const override {
    return Policy::SymbolHash(KeyOf(record));
  }
  int Compare(const void* record, const void* key) const override;
};

// The build library's and the script translator's symbol tables: the first
// hashes with PJW, the second with lookup2.
using C_SymbolTab = C_SymbolTabT<StLHashBuildPolicy>;
using C_SymbolTabTr = C_SymbolTabT<StLHashTranslatorPolicy>;

extern template class C_SymbolTabT<StLHashBuildPolicy>;
extern template class C_SymbolTabT<StLHashTranslatorPolicy>;

// One key of an ini section: the key text and the value text, both owned
// copies; the value is made with new[] and is null once the key was
// deleted. Made and freed only by the two functions below.
struct IniKeyEntry {
  char* key;
  char* value;
};

// Makes an entry with copies of both texts (a null value stays null);
// null when memory is short.
IniKeyEntry* NewIniKeyEntry(const char* key, const char* value);
// Frees both texts and the entry; the record destructor of ini sections.
void DeleteIniKeyEntry(void* entry);

// The key table of one ini section: a C_SymbolTab hashed with lookup2.
class C_IniSymbolTab : public C_SymbolTab {
public:
  C_IniSymbolTab(size_t size, uint16_t loadFactor, RecordDestructor destructor)
      : C_SymbolTab(size, loadFactor, destructor) {}

protected:
  uint32_t Hash(const void* record) const override { return HashStringLookup2(KeyOf(record)); }
};
