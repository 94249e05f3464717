// C_ResBinFileConverterR630: the resource-binary converter of the 630
// family (a 65816 part). Every binary is written whole as one section
// "AUDIO_DATA" from offset 0, under the chip name "65816" whatever the
// caller names; an instrument file (".ins") is split into its "CODE" and
// "AUDIO_DATA" parts by the instrument-information agent.
#pragma once
#include "resources/converter/ResBinFileConverter.h"

class C_ResBinFileConverterR630 : public C_ResBinFileConverter {
 public:
  explicit C_ResBinFileConverterR630(platform::HWND owner);
  ~C_ResBinFileConverterR630() override;

  // An ".ins" name gives "_NAME_WTB" for a wave-table file and "_NAME_EVP"
  // otherwise (name without extension); any other name the base label.
  C_CUString GetStartLabel(const char* name) override;
  int WriteResource(I_PrjStatResInfo* res, FILE* stream, C_ConvertToFile* writer,
                    const char* chip) override;
  // The binary as one range "AUDIO_DATA" of its whole length, given to the
  // resource's fresh entry (a statistic of no list, which its labels are
  // named after); ToObj's result.
  int ToObjWhole(I_PrjStatResInfo* entry, const char* binaryPath, const char* objectPath);
  // Gives the entry the one range "AUDIO_DATA" over the whole binary; 0
  // when the binary's length cannot be read.
  static int AddWholeRange(I_PrjStatResInfo* entry, const char* binaryPath);

 private:
  int WriteInstrument(I_PrjStatResInfo* res, FILE* stream, C_ConvertToFile* writer);
};
