// The resource converter of the 630 family: its resources become assembler
// text or an object file right after their conversion, without a locator.
// Kinds 1 and 2 convert as kind 6; an output is current when the object
// file beside it is newer than the resource.
#pragma once
#include "resources/converter/ResConverter.h"

class C_ResConverterR630 : public C_ResConverter {
 public:
  using C_ResConverter::C_ResConverter;

  // Kind 10: the library writes the text itself ("ConvertResourceByChipItem").
  // Any other kind: the binary, then its text "<resource file>.app" beside
  // it, written whole under the chip name "65816".
  bool Convert(const char* resourcePath, const char* outputBase, const char* text, uint32_t kind,
               I_PrjStatResInfo* entry) override;
  // The binary beside the resource, written as the object file and removed
  // again on every path.
  bool ConvertSpecial(const char* resourcePath, const char* objectPath, const char* text,
                      uint32_t kind, I_PrjStatResInfo* entry) override;
  const char* GetExportName() override;
  bool IsOutOfDate(const char* resourcePath, const char* outputPath, uint32_t kind) override;
  void SetResourceKind(I_PrjStatResInfo* entry, uint32_t kind, uint32_t typeCode) override;
};
