// C_ConvertToFile: the one writer interface through which the resource-binary
// converters turn a converted resource into linkable output, whatever that
// output is (assembler text or an object file). Every operation answers 1 on
// success and 0 on failure; names arrive as the caller spelled them (the
// writers change no letter case).
//
// A writer ends in one of three ways: Finish writes the output and says
// whether that worked; Abandon writes nothing and leaves any old output as
// it was; a writer destroyed after neither finishes as if Finish had been
// called, without a result.
#pragma once

#include <cstdint>

class C_ConvertToFile {
 public:
  virtual ~C_ConvertToFile() = default;
  virtual int WriteHeader(const char* chip) = 0;
  virtual int WritePublic(const char* label) = 0;
  virtual int WriteSection(const char* name) = 0;
  virtual int WriteLabel(const char* label) = 0;
  // One line of text without its line end.
  virtual int WriteLine(const char* text) = 0;
  // A field of `size` bytes: the first `count` from `bytes`, the rest 0xFF.
  // A count above the size is refused.
  virtual int WriteData(const uint8_t* bytes, uint32_t count, uint32_t size) = 0;
  virtual int WriteExtern(const char* label) = 0;
  // One byte of a label's address: part 0 the low byte, 1 the high byte, 2
  // the third byte. `offset` is the byte's offset in the current section;
  // `baseLabel` is carried but not used.
  virtual int WriteAddrByte(const char* baseLabel, const char* label, uint32_t part,
                            uint32_t offset) = 0;
  virtual int DefineSymbol(const char* /*name*/, uint32_t /*value*/) { return 1; }
  // Writes the output; 1 when it is complete on disk.
  virtual int Finish() = 0;
  // Drops the output; an old file of the same name stays.
  virtual void Abandon() = 0;
};
