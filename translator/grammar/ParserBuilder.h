// The parser half of the table generator: the LALR(1) automaton of the
// description's productions (LR(0) item sets, look-aheads propagated to a
// fixed point), laid out as a TBYACC image with an explicit action pair for
// every look-ahead (no default reductions; actions write text). Production
// 0 is "start -> X eof": its eof is never shifted, the state after X
// accepts on it. A conflict is a fault of the description.
#pragma once

#include "translator/grammar/Description.h"

#include <cstdint>
#include <vector>

namespace tablegen {

struct ParserFigures {
  uint32_t states;
  uint32_t actions;
  uint32_t gotos;
  uint32_t bytes;
};

std::vector<uint8_t> BuildParserImage(const Description& description, ParserFigures* figures);

}  // namespace tablegen
