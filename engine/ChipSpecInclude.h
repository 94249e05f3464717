// The chip definition include: the chip's entries of the firmware
// configuration "ChipFWConfig.cfg" (beside the build library) as EQU lines
// in "ChipSpecDefine.ini" in the project folder, and as "key=value" lines
// for the caller.
//
// "ChipSpecDefine.ini", one line per key in ascending byte order of the key
// names, the key "ISA" (any case) and keys without a value left out:
//   numbers (as ParseNumber reads them)  "%-40s EQU %XH"
//   other texts                          "%-40s EQU \"%s\""
// The caller's lines are "%s=%d" and "%s=\"%s\"".
#pragma once
#include "common/CUString.h"
#include "common/CUStringList.h"

#include <cstdint>

class C_ChipSpecInclude {
 public:
  // The configuration beside the build library.
  int32_t Generate(I_CUStringList* out, const char* projectPath, const char* chipName,
                   C_CUString* error);
  // The chip's "key=value" lines alone, no include written: the cached
  // lines when they are the chip's, else read from the configuration
  // beside the build library (nothing without it). 1, or 0 with the reason
  // in *error when the configuration cannot be read.
  int32_t GetLines(I_CUStringList* out, const char* chipName, C_CUString* error);
  // The same over a configuration file given by path. The lines of the last
  // chip and output are cached: asking again for both (chip in any case)
  // neither reads nor writes. Without the configuration nothing is written
  // or appended (1). The include is written through a temporary file; a
  // failure (an unreadable configuration, an output that cannot be
  // written) keeps the old include, caches nothing and answers 0 with the
  // reason in *error.
  int32_t GenerateFrom(const char* configPath, I_CUStringList* out, const char* projectPath,
                       const char* chipName, C_CUString* error);

 private:
  C_CUString m_chipName;    // the cached lines' chip; empty: nothing cached
  C_CUString m_outputPath;  // and their include file
  C_CUStringList m_lines;
};
