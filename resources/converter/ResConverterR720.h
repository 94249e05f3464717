// The resource converters of the 720 family and of the R380 family (which
// behaves the same): an output is current only when its header tag names
// the requested kind, the output's size goes into the statistics, and a
// project with a Flexpin pin map converts through the library's FPN export
// when it has one.
#pragma once
#include "resources/converter/ResConverter.h"

class C_ResConverterR720 : public C_ResConverter {
 public:
  using C_ResConverter::C_ResConverter;

  // Kind 11 is out of date exactly when the output is missing; any other
  // when the output's header tag is not the kind's, or the resource is
  // newer.
  bool IsOutOfDate(const char* resourcePath, const char* outputPath, uint32_t kind) override;
  void WarnNotFiltered(const char* resourcePath) override;
  // Records the output's length as the entry's size.
  void UpdateStatistics(const char* resourcePath, const char* outputPath, const char* text,
                        uint32_t kind) override;
  int ConvertToBinary(const char* resourcePath, const char* outputPath, I_PrjStatResInfo* entry,
                      const char* exportName, int mode, void* extra) override;
};

class C_ResConverterR380 : public C_ResConverterR720 {
 public:
  using C_ResConverterR720::C_ResConverterR720;
};
