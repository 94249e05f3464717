// The external-storage settings object: numbered integer settings that the
// host keeps for the project's external storage (which pins its memory
// uses, whether the storage pins are reserved for the firmware).
//
// It is reached through the hub's external-storage face (hub id 9) by
// QueryInterface(kExtStorageSettingsId); the face forwards the query to the
// hub, and the hub to its outer object, which is the host's. The object
// stays the host's: callers never free it.
//
// Settings used by the pin mapping:
//   2  1 when the storage pin groups are reserved for the firmware (1 when
//      the object is missing)
//   3  non-zero: one extra pin is reserved (0 when the object is missing)
//   4  that extra pin: input-group (port) index in the upper 16 bits, bit in
//      the lower 16 bits
#pragma once
#include <cstdint>

constexpr int32_t kExtStorageSettingsId = 257;

constexpr int32_t kExtStorageReserveGroups = 2;
constexpr int32_t kExtStorageExtraPin = 3;
constexpr int32_t kExtStorageExtraPinCode = 4;

// Operations in slot order; no destructor slot (the host owns the object).
class I_ExtStorageSettings {
 public:
  // 1 with the setting's value in *value; 0 for a setting the object does
  // not keep (or a null out place), *value then left alone.
  virtual int32_t GetSetting(int32_t id, int32_t* value) = 0;
  // 1 when the setting was stored, 0 when the object does not keep it.
  virtual int32_t SetSetting(int32_t id, int32_t value) = 0;

 protected:
  ~I_ExtStorageSettings() = default;
};
