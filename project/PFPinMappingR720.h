// The pin mapping that writes the in-circuit emulator's I/O map file: a
// C_PFPinMapping with CreateGenerator. The build loads it (Load) and asks
// for the file at the path it chooses; on 0 it tells the user it cannot
// generate the file.
#pragma once
#include "project/PFPinMapFileGenerator.h"
#include "project/PFPinMapping.h"

#include <memory>

class C_PFPinMappingR720 : public C_PFPinMapping {
 public:
  using C_PFPinMapping::C_PFPinMapping;
  // Writes the file with the generator of the loaded chip, at `outputPath`
  // or, when that is null or empty, at the pin-map file given at
  // construction. 1, or 0 when the model is not loaded, there is no path
  // or the generator fails.
  int CreateGenerator(const char* outputPath = nullptr);
  // The generator for the loaded chip name (the base generator, without
  // chip lines, for a chip no family rule names).
  std::unique_ptr<C_PFPinMapFileGenerator> MakeGenerator();
};
