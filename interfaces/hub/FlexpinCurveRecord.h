// The adjustment-curve record of one Flexpin pin and its control points:
// the block that the Flexpin pin map hands out per pin (and as an array of
// 32, one record after another), and that SetPin copies from.
//
// Both are packed: each field directly follows the previous one, in the
// documented order. The points pointer is a native pointer, so a record is
// 18 bytes here; whoever walks the array steps by sizeof, never by a
// written-out size.
#pragma once
#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)

// One control point of an adjustment curve.
struct S_FlexpinCtrlPoint {
  uint32_t X;
  uint8_t Y;
};

struct S_FlexpinCurveRecord {
  uint8_t Convert;         // the pin is converted to an output
  uint8_t MapEventIndex;   // the event the pin is mapped to
  uint16_t XResolution;
  uint8_t YResolution;
  uint8_t OutputMaxLevel;  // computed by UpdateOutputMaxLevels, never stored
  uint32_t AdjustCurveCtrlPointNum;
  // AdjustCurveCtrlPointNum points one after another; null when there are
  // none. In a record handed out by the pin map the points are the map's.
  S_FlexpinCtrlPoint* AdjustCurveCtrlPoints;
};

#pragma pack(pop)

static_assert(sizeof(S_FlexpinCtrlPoint) == 5);
static_assert(offsetof(S_FlexpinCtrlPoint, Y) == 4);
static_assert(offsetof(S_FlexpinCurveRecord, MapEventIndex) == 1);
static_assert(offsetof(S_FlexpinCurveRecord, XResolution) == 2);
static_assert(offsetof(S_FlexpinCurveRecord, YResolution) == 4);
static_assert(offsetof(S_FlexpinCurveRecord, OutputMaxLevel) == 5);
static_assert(offsetof(S_FlexpinCurveRecord, AdjustCurveCtrlPointNum) == 6);
static_assert(offsetof(S_FlexpinCurveRecord, AdjustCurveCtrlPoints) == 10);
static_assert(sizeof(S_FlexpinCurveRecord) == 10 + sizeof(void*));
