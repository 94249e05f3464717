// The script language's scanner and parser images ("TBLEX" 101 and
// "TBYACC" 102 of P720X) and its token names, generated at build time by
// ScriptTableGen from Script.tables. The arrays are 4-byte aligned and live
// as long as the program or library that holds them.
#pragma once

#include <cstddef>
#include <cstdint>

struct ScriptTokenName {
  int32_t id;
  const char* name;
};

extern const unsigned char kScriptLexImage[];
extern const size_t kScriptLexImageSize;
extern const unsigned char kScriptYaccImage[];
extern const size_t kScriptYaccImageSize;
// Ascending by id.
extern const ScriptTokenName kScriptTokenNames[];
extern const size_t kScriptTokenNameCount;
