// The hash table under the resource assembler's symbol and section tables:
// the system's chained table (newest record first in its chain) keyed by a
// name, with the System V ELF hash over the name's bytes read unsigned and
// an exact, case-sensitive comparison. Its bucket count and load factor
// decide the order of a walk, which is the order in which the assembler
// numbers and writes its symbols: both are fixed here.
#pragma once

#include "common/StLHashT.h"

#include <cstdint>
#include <cstring>

// The ELF symbol hash of the System V ABI.
uint32_t ElfHash(const char* name);

// The part of a record that the table hashes and compares. Records derive
// from it and are stored as pointers to this part, so that a plain key
// finds them.
struct AsmNameKey {
  const char* name = nullptr;
};

class C_AsmNameTable : public C_StLHashT<StLHashBuildPolicy> {
 public:
  // Asked for 200 buckets the table makes 256 (a power of two); it doubles
  // once it holds more than twice as many records as buckets.
  static constexpr size_t kBuckets = 200;
  static constexpr uint16_t kLoadFactor = 2;

 protected:
  explicit C_AsmNameTable(RecordDestructor destructor)
      : C_StLHashT<StLHashBuildPolicy>(kBuckets, kLoadFactor, destructor) {}

  const AsmNameKey* FindKey(const char* name) const {
    AsmNameKey key;
    key.name = name;
    return static_cast<const AsmNameKey*>(Find(&key));
  }

  uint32_t Hash(const void* record) const override {
    return ElfHash(static_cast<const AsmNameKey*>(record)->name);
  }
  int Compare(const void* record, const void* key) const override {
    return std::strcmp(static_cast<const AsmNameKey*>(record)->name,
                       static_cast<const AsmNameKey*>(key)->name) == 0;
  }
};
