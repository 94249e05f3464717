// The scanner half of the table generator: each list's rules become one
// character automaton by subset construction (not minimised), and the
// automata are laid out as a TBLEX image.
#pragma once

#include "translator/grammar/Description.h"

#include <cstdint>
#include <vector>

namespace tablegen {

struct ListFigures {
  uint32_t states;
  uint32_t ranges;
  uint32_t bytes;
};

// The TBLEX image of the description's lists; `figures` (when given) gets
// each list's counts. DescriptionError for a rule that can match nothing
// or pushes a list that does not exist.
std::vector<uint8_t> BuildScannerImage(const Description& description, std::vector<ListFigures>* figures);

}  // namespace tablegen
