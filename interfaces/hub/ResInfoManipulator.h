// The visitor through which the audio-equation checker asks about, and
// records, the resource behind each sound item of an equation, without
// knowing what its caller wants done with it. Every implementation works on
// the resource statistics of a project information hub.
//
// Implementations live as long as the operation that made them (or, for
// the hub's own manipulator, as long as the hub); the interface has no
// release and no destructor slot.
#pragma once
#include "interfaces/hub/ResInfo.h"

#include <cstdint>

// Operations in slot order.
class I_ResInfoManipulator {
 public:
  // 0: fills the record from the resource known under that name (found by
  // its file title) and returns 1; 0, the record untouched, when none is
  // known or the record is null.
  virtual int32_t Lookup(const char* resourceName, I_ResInfo* record) = 0;
  // 1: records the resource of the record's text with the reference
  // (source file, line) and copies the record's values to it. 1, or 0
  // when the record is null or the hub gives no entry.
  virtual int32_t Apply(I_ResInfo* record, const char* sourceFile, int32_t line) = 0;

 protected:
  ~I_ResInfoManipulator() = default;
};
