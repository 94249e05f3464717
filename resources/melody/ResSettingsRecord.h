// The per-resource settings record that every resource statistic owns and
// hands out by address (GetSettingsRecord). The resource pipeline fills it;
// the build report reads the power-saving group.
//
// One record carries both groups of settings as named fields; code reads
// and writes the fields by name, never by offset. A new record (and the
// record of a cloned statistic) is zero except the power ratio, 100.
#pragma once
#include <cstddef>
#include <cstdint>

struct ResSettingsRecord {
  // Power saving, as the build report reads it: the report lists the
  // resource when the flag is non-zero, and shows the ratio when the
  // comparison value is below 100.
  uint8_t PowerSavingEnable = 0;
  uint16_t PowerRatio = 100;  // percent
  uint16_t PowerCompare = 0;
  // Sound properties, as the resource adjustment steps write them.
  int32_t NscSwitch = 0;
  uint16_t NscLevel = 0;
  uint8_t VelLevel = 0;
};

static_assert(offsetof(ResSettingsRecord, PowerSavingEnable) == 0);
static_assert(offsetof(ResSettingsRecord, PowerRatio) == 2);
static_assert(offsetof(ResSettingsRecord, PowerCompare) == 4);
static_assert(offsetof(ResSettingsRecord, NscSwitch) == 8);
static_assert(offsetof(ResSettingsRecord, NscLevel) == 12);
static_assert(offsetof(ResSettingsRecord, VelLevel) == 14);
static_assert(sizeof(ResSettingsRecord) == 16);
