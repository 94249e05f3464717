// The chip table of the stand-in, read from "Partfacts.cfg" (its layout is
// documented at the top of the shipped file).
//
// Reading is all or nothing: a table with any fault (a missing or bad
// number, sizes that do not add up, a reference to a section that does not
// exist) is refused as a whole, with one text per fault, so that no build
// ever runs on half a table.
#pragma once
#include "outside/Partfacts/ChipObjects.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class C_ChipTable {
 public:
  // Reads the table. False with the faults in `errors` (each "file [section]:
  // what"); the table is then empty.
  bool Load(const char* path, std::vector<std::string>* errors);

  // The chip of that name (without regard to case), or null.
  C_ChipFacts* Find(const char* name) const;
  // Chips in table order.
  const std::vector<std::unique_ptr<C_ChipFacts>>& Chips() const { return m_chips; }
  // Adds to `list` the chips related to `chipName` as `relations` asks
  // (kChipRelSameBody, kChipRelOtpMaskRom), itself first with
  // kChipRelIncludeSelf, each name once; the number added.
  int32_t GetRelatedChips(const char* chipName, I_CUStringList* list, int32_t relations,
                          int32_t flags) const;

 private:
  std::vector<std::unique_ptr<C_ChipFacts>> m_chips;
  std::map<std::string, std::unique_ptr<C_SynthLib>> m_synthLibraries;  // by upper-cased name
};
