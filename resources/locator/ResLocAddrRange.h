// One placed piece of a resource: start and end (bank and 16-bit CPU
// address, both inclusive), with the list id (C_CUItem) that its range list
// gives it. The pieces of one resource are gathered in an owning
// C_ResLocAddrRangeList; emptying it deletes the records and restarts the
// ids at 1.
#pragma once
#include "common/CUList.h"

#include <cstdint>

class C_ResLocAddrRange : public C_CUItem {
 public:
  uint32_t startBank = 0;
  uint32_t startAddress = 0;
  uint32_t endBank = 0;
  uint32_t endAddress = 0;
};

using C_ResLocAddrRangeList = C_CUList<C_ResLocAddrRange, C_ResLocAddrRange, 1>;
