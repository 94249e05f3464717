// C_ResConverterMgr: chooses the resource converter of a chip family.
#pragma once
#include "resources/converter/ResConverter.h"

class C_ResConverterMgr {
 public:
  virtual ~C_ResConverterMgr() = default;

  // By the first four letters of the chip name, without regard to case:
  // "R630" the 630 family's converter; "R380", "R370", "K370" and "R390"
  // the R380 family's; anything else the 720 family's. The caller owns the
  // converter; null when it cannot be made.
  static C_ResConverter* CreateConverter(const char* chip, platform::HWND owner,
                                         I_ModuleStatInfoMgr* hub, void* counterA,
                                         void* counterB);
};
