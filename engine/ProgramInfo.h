// The program-information record (interfaces/host/ProgramInfo.h) filled
// from the figures of the build object: the RAM left to the program, the
// program ROM size and the ROM used by program and resources. Kept apart
// from the build object so that every cell can be checked on its own.
#pragma once
#include "interfaces/host/ProgramInfo.h"

#include <cstdint>

struct ProgramInfoFigures {
  int32_t freeRam = 0;        // RAM left to the program; may be negative
  int32_t total = 0;          // the program ROM size
  int32_t usedRom = 0;        // internal ROM used by program and resources
  int32_t programUsed = 0;    // of it, the program's
  int32_t resourcesUsed = 0;  // of it, the resources'
  int32_t extUsedRom = 0;     // external ROM used
  int32_t stale = 0;          // 1: the figures are not of a good build of these settings
  bool externalRow = false;   // the external-ROM row is shown
};

// floor(x + 0.5) from 0 up, ceil(x - 0.5) below it: halves round away
// from zero.
double RoundHalfAway(double x);

// Zero-fills the record and fills its cells and header. false, with the
// record zero-filled, when the program ROM size is not above 0: no share
// of it can be computed then.
bool FillProgramInfo(const ProgramInfoFigures& figures, tagProgramInfo* record);
