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
//   kind = 1                  required: the file kind (1 tone melody, 2 HQ /
//                             voice melody, 3 voice-melody drum)
//   subtype = 0               required: the format (subtype) of the file
//                             (2: paged)
//   firsttone = 60            the first tone number
//   further = 0x1234          a further value (decimal or 0x hexadecimal)
//   noteflags = 1             note flag 0 (bit 0) and note flag 1 (bit 1)
//   formatcode = 0x31C28      the wavetable format code
//   chip = K640               the chip the file was made for
//   transpose = 0             added to every item's root pitch (slot 32)
//   item = SIZE HEAD PITCH RATE [LOOP ...]
//                             one item (items count from 0 in file order):
//                             its bytes, the bytes before its first loop,
//                             its pitch, its sample rate and the size of
//                             each loop; HEAD + the loops may not exceed SIZE
//   sizes = ITEM B C          the second and third sizes that slot 1
//                             gives for the item (0 and 0 when not given)
//   absent = 1                the item of that number is not present
//   special = 0 1             the two special items a0 and a1 (slot 34)
//   section = CLASS FIRST COUNT [KIND]
//                             one section (counted from 0 in file order):
//                             class 1 plain data, 2 samples, other classes
//                             neither; its items FIRST ... FIRST + COUNT - 1;
//                             its kind (0 when not given)
//   loop = ITEM LOOP          one loop section (counted with the sections):
//                             class 2, holding loop LOOP of item ITEM
//                             alone; the item's own section then holds
//                             its bytes without that loop
//   public = NAME             appends a name to name list A (publics)
//   equate = NAME             appends a name to name list B (equates)
//   sampleformat = 0          every item's sample-format flag (slot 42)
//   modulus = 256             every item's computed modulus (slot 43)
//   data = ITEM FILE          the item's bytes: FILE (relative to the
//                             instrument file's folder) holds exactly its
//                             SIZE bytes: the head, then each loop in order,
//                             then the rest (slot 44)
//
// Blank lines and lines starting with '#' are skipped; every other line
// must be a known key, '=' and its numbers (a name for "chip", "public"
// and "equate", at most 255 characters; "data" an item number and a file
// name). Items 0 and 1 are the parts of a
// voice melody.
#pragma once

#include <cstdint>

// Operations in slot order; the slots without a use keep their place and
// answer 0. Item, section and list indexes count from 0; an index out of
// range answers 0 (slot 33: 1, not present). Text buffers hold 256
// characters and are filled bounded.
class I_InsInfo {
 public:
  virtual int32_t Reserved0() = 0;                                                      // 0
  // 1: the item's bytes before its first loop in *head, 0 in the two
  // others; 1, or 0 (all three 0) for an item that does not exist.
  virtual int32_t GetItemSizes(int32_t item, int32_t* head, int32_t* b, int32_t* c) = 0;
  virtual int32_t Reserved2() = 0;                                                      // 2
  // 3: entry `index` of name list B (equates), asked with (index, 0, 1).
  virtual int32_t GetNameB(int32_t index, int32_t a, int32_t b, char* buffer) = 0;     // 3
  virtual int32_t Reserved4() = 0;
  virtual int32_t Reserved5() = 0;
  // 6, 7: whether a section class holds plain data (630 code) or samples
  // (630 audio).
  virtual int32_t IsPlainClass(int32_t sectionClass) = 0;                               // 6
  virtual int32_t IsSampleClass(int32_t sectionClass) = 0;                              // 7
  virtual int32_t Reserved8() = 0;
  virtual int32_t Reserved9() = 0;
  virtual int32_t Reserved10() = 0;
  virtual int32_t Reserved11() = 0;
  virtual int32_t Reserved12() = 0;
  virtual int32_t Reserved13() = 0;
  virtual int32_t Reserved14() = 0;
  virtual int32_t GetLoopSize(int32_t item, int32_t loop) = 0;                          // 15
  virtual int32_t GetLoopCount(int32_t item) = 0;                                       // 16
  virtual int32_t Reserved17() = 0;
  virtual int32_t Reserved18() = 0;
  virtual int32_t Reserved19() = 0;
  // 20: the item's size in bytes (a plain item's size; for item 0 of a
  // tone melody, where its tone data starts).
  virtual int32_t GetItemDataSize(int32_t item) = 0;                                    // 20
  virtual int32_t GetFormat() = 0;                                                      // 21: the subtype
  virtual int32_t GetFileKind() = 0;                                                    // 22
  // 23: the chip name into a buffer of 256 characters.
  virtual int32_t GetChipName(char* buffer) = 0;                                        // 23
  virtual int32_t GetSectionCount() = 0;                                                // 24
  // 25: the items of a plain-data section; 0 for another section.
  virtual int32_t GetPlainItems(int32_t section, int32_t* first, int32_t* count) = 0;  // 25
  // 26: the items p ... p + q - 1 of a sample section; r the loop count of
  // item p, t 1, s and u 0. A loop section gives its item as p, q 1, its
  // loop as r and t 0. 0 for another section.
  virtual int32_t GetSampledItems(int32_t section, int32_t* p, int32_t* q, int32_t* r,
                                  int32_t* s, int32_t* t, int32_t* u) = 0;              // 26
  // 27: the section's class; its name ("SECTION<n>") into the buffer, its
  // kind in *kind and the sum of its items' sizes in *size, less the loops
  // that loop sections hold (a loop section: its loop's size).
  virtual int32_t GetSectionInfo(int32_t section, char* name, int32_t* kind,
                                 int32_t* size) = 0;                                    // 27
  virtual int32_t Reserved28() = 0;
  // 29: the length of name list A when asked (1, 1), of list B when asked
  // (0, 1); 0 for other flags.
  virtual int32_t GetNameCount(int32_t a, int32_t b) = 0;                               // 29
  // 30: entry `index` of name list A (publics), asked with (index, buffer, 1, 1).
  virtual int32_t GetNameA(int32_t index, char* buffer, int32_t a, int32_t b) = 0;     // 30
  virtual void Release() = 0;                                                           // 31
  virtual int32_t GetTranspose() = 0;                                                   // 32
  // 33: 0 when the item is present, else 1.
  virtual int32_t IsItemAbsent(int32_t item) = 0;                                       // 33
  // 34: the special item a0 (which = 0) or a1 (which = 1).
  virtual int32_t GetSpecialItem(int32_t which) = 0;                                    // 34
  virtual int32_t GetItemPitch(int32_t item) = 0;                                       // 35
  virtual int32_t GetItemSampleRate(int32_t item) = 0;                                  // 36
  virtual int32_t GetFirstTone() = 0;                                                   // 37
  virtual uint32_t GetFurtherValue() = 0;                                               // 38
  // 39: note flag 0 in bit 0, note flag 1 in bit 1.
  virtual uint32_t GetNoteFlags() = 0;                                                  // 39
  virtual uint32_t GetFormatCode() = 0;                                                 // 40
  // 41-43: per item its full sample size, its sample-format flag and the
  // alignment modulus computed for it (the placement by sections).
  virtual uint32_t GetFullSampleSize(int32_t item) = 0;                                 // 41
  virtual int32_t GetSampleFormatFlag(int32_t item) = 0;                                // 42
  virtual uint32_t GetModulus(int32_t item) = 0;                                        // 43
  // 44: the section's bytes, as many as slot 27 gives as its size, into a
  // buffer of `capacity` bytes: its items' bytes in item order without the
  // loops that loop sections hold (a loop section: its loop's bytes). The
  // count copied; -1 for a missing section, a buffer too small, or an item
  // whose data file is not given, cannot be read or is not of its size.
  virtual int32_t GetSectionBytes(int32_t section, unsigned char* buffer,
                                  int32_t capacity) = 0;                                // 44

 protected:
  ~I_InsInfo() = default;
};

using GetInsInfoFn = uint16_t (*)(const char* path, I_InsInfo** out);
// The stand-in's count of interfaces handed out and not yet released
// ("GetLiveInsInfoCount"), so that tests see every release.
using GetLiveInsInfoCountFn = int32_t (*)();
