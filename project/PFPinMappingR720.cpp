/*
 * Picks a pin-map file generator by the prefix of the loaded chip's name, then has it write the
 * file from the chip info and the hub.
 */
#include "project/PFPinMappingR720.h"

std::unique_ptr<C_PFPinMapFileGenerator> C_PFPinMappingR720::MakeGenerator() {
  static const char* const kR720L[] = {"R720D", "R720C", "R720L", "R830C", "R640D", "R640C",
                                       "R640J", "K640",  "K720",  "K630"};
  // This list has to be tried before the bare "R640" rule below: a name starting with R640D, R640C
  // or R640J matches both, and the first match wins.
  for (const char* prefix : kR720L) {
    if (NameStartsWith(prefix)) return std::make_unique<C_PFPinMapFileGeneratorR720L>(this);
  }
  if (NameStartsWith("R720S") || NameStartsWith("R720V")) {
    return std::make_unique<C_PFPinMapFileGeneratorR720>(this);
  }
  if (NameStartsWith("R720B") || NameStartsWith("R720A")) {
    return std::make_unique<C_PFPinMapFileGeneratorR720B>(this);
  }
  if (NameStartsWith("R640")) return std::make_unique<C_PFPinMapFileGeneratorR640>(this);
  if (NameStartsWith("R390P")) return std::make_unique<C_PFPinMapFileGeneratorR390P>(this);
  return std::make_unique<C_PFPinMapFileGenerator>(this);
}

int C_PFPinMappingR720::CreateGenerator(const char* outputPath) {
  if (!IsLoaded()) return 0;
  const char* path = outputPath && *outputPath ? outputPath : GetPinMapFile();
  // The path is read here without a null check, so GetPinMapFile must answer text, empty when
  // there is none.
  if (!*path) return 0;
  std::unique_ptr<C_PFPinMapFileGenerator> generator = MakeGenerator();
  return generator->WriteFile(path, GetChipInfo(), GetHub());
}
