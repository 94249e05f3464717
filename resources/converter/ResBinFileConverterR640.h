// C_ResBinFileConverterR640: the resource-binary converter of the chips
// that place data in 64-byte blocks inside 16 KB pages (the 640 family and
// its relatives). Ordinary resources are written as the base class writes
// them; three kinds are written their own way, by the entry's type code:
// instrument tables (10), sampled sounds (25, 26) and frame lists (129).
//
// The block rule: a range whose first byte is the last byte of a block
// writes that byte alone, so that its label and the rest start on the next
// block boundary.
#pragma once
#include "resources/converter/ResBinFileConverter.h"

#include <vector>

class C_ResBinFileConverterR640 : public C_ResBinFileConverter {
 public:
  explicit C_ResBinFileConverterR640(platform::HWND owner);
  ~C_ResBinFileConverterR640() override;

  int WriteResource(I_PrjStatResInfo* res, FILE* stream, C_ConvertToFile* writer,
                    const char* chip) override;
  int CopyRangeLabelFirst(FILE* stream, C_ConvertToFile* writer, I_PrjStatAddrRange* range,
                          const char* label, S_BlockRule* rule) override;
  // One byte per triple (bank, offset, value): the 64-byte block number of
  // the packed address, cut to 8 bits.
  virtual int WriteLoopAddrTable(C_ConvertToFile* writer, const std::vector<uint32_t>& triples);
  // bank << 15 | the low 15 bits of the offset.
  virtual uint32_t PackAddress(uint32_t bank, uint32_t offset);
  virtual int WriteSampledSound(I_PrjStatResInfo* res, FILE* stream, C_ConvertToFile* writer,
                                const char* chip);

 protected:
  // The play budget of a sampled sound: the sound's length, or its one
  // marker; false when the sound cannot be read or has two markers or more.
  virtual bool GetSoundBudget(const char* path, int64_t* budget);
  // The frame list read through the frame-file reader Slabscan.
  int WriteFrameList(I_PrjStatResInfo* res, FILE* stream, C_ConvertToFile* writer,
                     const char* chip);
  int WriteInstrument(I_PrjStatResInfo* res, FILE* stream, C_ConvertToFile* writer,
                      const char* chip);

 private:
  int WriteFrames(I_PrjStatResInfo* res, FILE* stream, C_ConvertToFile* writer, const char* chip,
                  const std::vector<std::string>& targets);
  int WriteFrameRecords(FILE* stream, C_ConvertToFile* writer, const C_CUString& base,
                        const std::vector<C_CUString>& labels, uint32_t frameSize,
                        uint32_t offset);
  int WritePart(FILE* stream, C_ConvertToFile* writer, I_CUList<I_PrjStatAddrRange>* ranges,
                const std::string& name, uint32_t size, S_BlockRule* rule, uint32_t loopValue,
                std::vector<uint32_t>* triples);
  int WriteLoopTable(I_PrjStatResInfo* res, C_ConvertToFile* writer,
                     I_CUList<I_PrjStatAddrRange>* ranges, const std::vector<uint32_t>& triples);
};
