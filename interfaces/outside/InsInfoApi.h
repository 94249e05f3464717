// The instrument-information library CIns630x: its export and the
// interface it hands out for one instrument file.
//
//   uint16_t GetInsInfo(const char* path, I_InsInfo** out)
//
// gives a non-zero result and an interface for a good instrument file, and
// 0 with no interface for a missing or bad one. The caller releases the
// interface (slot 31) when done. Slots this library does not answer give 0.
//
// The stand-in reads instrument files of a small text format of ours:
//
//   CINS630X 1                first line: the format's name and version
//   kind = 1                  required: the file kind (1, 2, 3 ...)
//   subtype = 0               required: the format (subtype) of the file
//   firsttone = 60            the first tone number
//   further = 0x1234          a further value (decimal or 0x hexadecimal)
//   noteflags = 1             note flag 0 (bit 0) and note flag 1 (bit 1)
//   formatcode = 0x31C28      the wavetable format code
//   chip = K640               the chip the file was made for
//
// Blank lines and lines starting with '#' are skipped; every other line
// must be a known key, '=' and a number (a name for "chip").
#pragma once

#include <cstdint>

// Operations in slot order; the slots without a use yet keep their place.
class I_InsInfo {
 public:
  virtual int32_t Reserved0() = 0;                                                          // 0
  // 1: the item's three sizes; 0 for an item that does not exist.
  virtual int32_t GetItemSizes(int32_t index, int32_t* a, int32_t* b, int32_t* c) = 0;  // 1
  virtual int32_t Reserved2() = 0;                                                          // 2
  virtual int32_t GetNameB(int32_t index, int32_t a, int32_t b, char* buffer) = 0;       // 3
  virtual int32_t Reserved4() = 0;
  virtual int32_t Reserved5() = 0;
  virtual int32_t Reserved6() = 0;
  virtual int32_t Reserved7() = 0;
  virtual int32_t Reserved8() = 0;
  virtual int32_t Reserved9() = 0;
  virtual int32_t Reserved10() = 0;
  virtual int32_t Reserved11() = 0;
  virtual int32_t Reserved12() = 0;
  virtual int32_t Reserved13() = 0;
  virtual int32_t Reserved14() = 0;
  virtual int32_t GetItemValue(int32_t index) = 0;                                         // 15
  virtual int32_t GetItemCount() = 0;                                                      // 16
  virtual int32_t Reserved17() = 0;
  virtual int32_t Reserved18() = 0;
  virtual int32_t Reserved19() = 0;
  virtual int32_t Query20(int32_t a, int32_t b) = 0;                                       // 20
  virtual int32_t GetFormat() = 0;                                                         // 21: the subtype
  virtual int32_t GetFileKind() = 0;                                                       // 22
  // 23: the chip name into a buffer of 256 characters.
  virtual int32_t GetChipName(char* buffer) = 0;                                           // 23
  virtual int32_t Reserved24() = 0;
  virtual int32_t Reserved25() = 0;
  virtual int32_t Reserved26() = 0;
  virtual int32_t Reserved27() = 0;
  virtual int32_t Reserved28() = 0;
  virtual int32_t GetNameCount(int32_t a, int32_t b) = 0;                                  // 29
  virtual int32_t GetNameA(int32_t index, char* buffer, int32_t a, int32_t b) = 0;       // 30
  virtual void Release() = 0;                                                              // 31
  virtual int32_t Query32(int32_t a, int32_t b) = 0;                                       // 32
  virtual int32_t Query33(int32_t a, int32_t b) = 0;                                       // 33
  virtual int32_t Reserved34() = 0;
  virtual int32_t Query35(int32_t a, int32_t b) = 0;                                       // 35
  virtual int32_t Query36(int32_t a, int32_t b) = 0;                                       // 36
  virtual int32_t GetFirstTone() = 0;                                                      // 37
  virtual uint32_t GetFurtherValue() = 0;                                                  // 38
  // 39: note flag 0 in bit 0, note flag 1 in bit 1.
  virtual uint32_t GetNoteFlags() = 0;                                                     // 39
  virtual uint32_t GetFormatCode() = 0;                                                    // 40

 protected:
  ~I_InsInfo() = default;
};

using GetInsInfoFn = uint16_t (*)(const char* path, I_InsInfo** out);
