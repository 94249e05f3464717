// The settings of a project's CueWeave script feature as the hub hands
// them out (hub ids 3 and 6): the two parts of the operation chain and the
// key-entry map actions they list. The hub's C_CueWeaveInfoMgr
// (project/CueWeaveInfoMgr.h) implements them.
#pragma once
#include "common/CUElementList.h"
#include "common/CUIniFile.h"
#include "common/CUList.h"
#include "common/CUStringList.h"
#include "interfaces/hub/IROptions.h"
#include "interfaces/hub/SynthLibConfig.h"

#include <cstdint>

// One key-entry map action: a key entry and the action it maps to.
// Operations in slot order; no destructor slot (the list that holds the
// item deletes it).
class I_KeyEntryMapAction {
 public:
  virtual const char* GetKeyEntry() = 0;
  virtual const char* GetAction() = 0;
  // A null text stores empty text.
  virtual void SetKeyEntry(const char* text) = 0;
  virtual void SetAction(const char* text) = 0;

 protected:
  ~I_KeyEntryMapAction() = default;
};

// The first part of the operation chain, slots 0 to 61: pin counts and
// names, random ranges, debounce times, the synthesis library, the section
// itself, conversion rates and the volume meter. Outputs given as pointers
// may be null (skipped). No destructor slot here: the chain's destructor
// is the last slot of I_CueWeaveInfoMgr2.
class I_CueWeaveInfoMgr {
 public:
  // 0-7
  virtual int32_t GetKeyMatrixInputPinNum() = 0;
  virtual int32_t GetKeyMatrixOutputPinNum() = 0;
  virtual void SetKeyMatrixInputPinNum(int32_t value) = 0;
  virtual void SetKeyMatrixOutputPinNum(int32_t value) = 0;
  virtual int32_t GetDirectTriggerNum() = 0;
  virtual void SetDirectTriggerNum(int32_t value) = 0;
  virtual int32_t GetOutputPinNum() = 0;
  virtual void SetOutputPinNum(int32_t value) = 0;
  // 8-11. GetRandomRange: 1 and the bounds for 0 <= index < count, else 0.
  // AddRandomRange: 1, or 0 when no memory is left.
  virtual int32_t GetRandomRangeCount() = 0;
  virtual void ClearRandomRanges() = 0;
  virtual int GetRandomRange(int32_t index, int32_t* lower, int32_t* upper) = 0;
  virtual int AddRandomRange(int32_t lower, int32_t upper) = 0;
  // 12-19
  virtual int32_t GetEventNum() = 0;
  virtual void SetEventNum(int32_t value) = 0;
  virtual int32_t GetInstrumentNum() = 0;
  virtual void SetInstrumentNum(int32_t value) = 0;
  virtual int32_t GetDefaultSampleRate() = 0;
  virtual void SetDefaultSampleRate(int32_t value) = 0;
  virtual void GetDefaultVolume(int32_t* left, int32_t* right) = 0;
  virtual void SetDefaultVolume(int32_t left, int32_t right) = 0;
  // 20-25. Get returns the member list itself; Set empties it and appends
  // every text of the given list (a null list leaves it empty).
  virtual I_CUStringList* GetKeyMatrixNames() = 0;
  virtual void SetKeyMatrixNames(I_CUStringList* names) = 0;
  virtual I_CUStringList* GetDirectTriggerNames() = 0;
  virtual void SetDirectTriggerNames(I_CUStringList* names) = 0;
  virtual I_CUStringList* GetOutputPinNames() = 0;
  virtual void SetOutputPinNames(I_CUStringList* names) = 0;
  // 26-27. A null text stores empty text.
  virtual const char* GetSynthesisLibrary() = 0;
  virtual void SetSynthesisLibrary(const char* text) = 0;
  // 28-31. A value/name getter returns item index's name and writes its
  // value; for an index outside the list it writes 0 and returns null. A
  // value/name setter empties the list, then adds (name i, value i) for
  // each name while the value list has an element i; a null name is empty
  // text.
  virtual const char* GetKeyMatrixDebounceTime(int32_t index, int32_t* value) = 0;
  virtual void SetKeyMatrixDebounceTimes(I_CUStringList* names,
                                         I_CUElementList<int32_t>* values) = 0;
  virtual const char* GetDirectTriggerDebounceTime(int32_t index, int32_t* value) = 0;
  virtual void SetDirectTriggerDebounceTimes(I_CUStringList* names,
                                             I_CUElementList<int32_t>* values) = 0;
  // 32-39. Slot 32 is the system clock value that the script translator
  // reads by number; ExtraValue1 is the clock divider code (the divider
  // mode of the computed instrument tables) and ExtraValue2 the playback
  // divisor index, both set by the build engine and kept in memory only.
  virtual int32_t GetSystemClockFrequency() = 0;
  virtual void SetSystemClockFrequency(int32_t value) = 0;
  virtual void SetExtraValue1(int32_t value) = 0;
  virtual int32_t GetExtraValue1() = 0;
  virtual void SetExtraValue2(int32_t value) = 0;
  virtual int32_t GetExtraValue2() = 0;
  virtual int32_t GetSpeakerTypeValue() = 0;
  virtual void SetSpeakerTypeValue(int32_t value) = 0;
  // 40-41
  virtual void SetModePinNum(int32_t value) = 0;
  virtual int32_t GetModePinNum() = 0;
  // 42-43: the single mode-pin debounce item. The getter returns its name
  // and writes its value; the setter reads the value through the pointer
  // (null: 0) and stores a null name as empty text.
  virtual const char* GetModePinDebounceTime(int32_t* value) = 0;
  virtual void SetModePinDebounceTime(const char* name, const int32_t* value) = 0;
  // 44-49
  virtual void SetExtIndirectJumpTableSize(int32_t value) = 0;
  virtual int32_t GetExtIndirectJumpTableSize() = 0;
  virtual void SetOptionalFunctionFlag(int32_t value) = 0;
  virtual int32_t GetOptionalFunctionFlag() = 0;
  virtual void SetADCPinNum(int32_t value) = 0;
  virtual int32_t GetADCPinNum() = 0;
  // 50-51: the section, then the synthesis-library configuration's. Save:
  // 1, or 0 at the first write that fails (a null ini gives 0). Load: the
  // configuration's result (0 for a null ini).
  virtual int Save(I_CUIniFile* ini) = 0;
  virtual int Load(I_CUIniFile* ini) = 0;
  // 52-53: value/name rules as 28-31.
  virtual const char* GetADCConversionRate(int32_t index, int32_t* value) = 0;
  virtual void SetADCConversionRates(I_CUStringList* names, I_CUElementList<int32_t>* values) = 0;
  // 54-57. GetVolumeMeterVolumeLevel: the level at index, 0 when there is
  // none. SetVolumeMeterVolumeLevels: empties the levels and appends every
  // value of the given list in order.
  virtual int32_t GetVolumeMeterPinNum() = 0;
  virtual void SetVolumeMeterPinNum(int32_t value) = 0;
  virtual uint32_t GetVolumeMeterVolumeLevel(int32_t index) = 0;
  virtual void SetVolumeMeterVolumeLevels(I_CUElementList<uint32_t>* levels) = 0;
  // 58-61. EnableSIM is the synthesis-library configuration's (0 without
  // one).
  virtual int32_t GetVolumeMeterLEDOnValue() = 0;
  virtual void SetVolumeMeterLEDOnValue(int32_t value) = 0;
  virtual void SetEnableSIM(int32_t value) = 0;
  virtual int32_t GetEnableSIM() = 0;

 protected:
  ~I_CueWeaveInfoMgr() = default;
};

// The second part of the chain, slots 62 to 101: user timer, RAM and stack
// use, the user function call level, the user-defined pin assignments, the
// key-entry map actions, the IR options, the key-pad delays and the voltage
// levels. The pin mapping and the RAM budget reach these through this
// interface.
class I_CueWeaveInfoMgr2 : public I_CueWeaveInfoMgr {
 public:
  // 62-73. ExtraValue3 is kept in memory only.
  virtual void SetUserTimerType(int32_t value) = 0;
  virtual int32_t GetUserTimerType() = 0;
  virtual void SetExtraValue3(int32_t value) = 0;
  virtual int32_t GetExtraValue3() = 0;
  virtual void SetCWUsedRamSize(int32_t value) = 0;
  virtual int32_t GetCWUsedRamSize() = 0;
  virtual void SetCWUsedStackSize(int32_t value) = 0;
  virtual int32_t GetCWUsedStackSize() = 0;
  virtual void SetUserFunctionCallLevel(int32_t value) = 0;
  virtual int32_t GetUserFunctionCallLevel() = 0;
  virtual void SetUserDefinedPinInfo(int32_t value) = 0;
  virtual int32_t GetUserDefinedPinInfo() = 0;
  // 74-83. A pin-info setter empties the list, then adds (key order i or 0,
  // port i, pin i) for each port while every list it reads has element i;
  // key orders are read only from a non-null, non-empty list. A pin-info
  // getter returns 1 with item index's values (null outputs skipped), or 0
  // with nothing written. Only the key-matrix pair passes key orders; the
  // others store 0.
  virtual void SetUserDefinedKeyMatrixInfo(I_CUElementList<int32_t>* keyOrders,
                                           I_CUElementList<int32_t>* ports,
                                           I_CUElementList<int32_t>* pins) = 0;
  virtual int GetUserDefinedKeyMatrixInfo(int32_t index, int32_t* keyOrder, int32_t* port,
                                          int32_t* pin) = 0;
  virtual void SetUserDefinedDirectTriggerInfo(I_CUElementList<int32_t>* ports,
                                               I_CUElementList<int32_t>* pins) = 0;
  virtual int GetUserDefinedDirectTriggerInfo(int32_t index, int32_t* port, int32_t* pin) = 0;
  virtual void SetUserDefinedModePinInfo(I_CUElementList<int32_t>* ports,
                                         I_CUElementList<int32_t>* pins) = 0;
  virtual int GetUserDefinedModePinInfo(int32_t index, int32_t* port, int32_t* pin) = 0;
  virtual void SetUserDefinedOutputPinInfo(I_CUElementList<int32_t>* ports,
                                           I_CUElementList<int32_t>* pins) = 0;
  virtual int GetUserDefinedOutputPinInfo(int32_t index, int32_t* port, int32_t* pin) = 0;
  virtual void SetUserDefinedADCPinInfo(I_CUElementList<int32_t>* ports,
                                        I_CUElementList<int32_t>* pins) = 0;
  virtual int GetUserDefinedADCPinInfo(int32_t index, int32_t* port, int32_t* pin) = 0;
  // 84-85: the synthesis-library configuration's value (0 without one).
  virtual void SetExtMemoryChipSelectPinNum(uint16_t value) = 0;
  virtual uint16_t GetExtMemoryChipSelectPinNum() = 0;
  // 86-87: the output-pin list with key orders.
  virtual void SetUserDefinedOutputPinInfoEx(I_CUElementList<int32_t>* keyOrders,
                                             I_CUElementList<int32_t>* ports,
                                             I_CUElementList<int32_t>* pins) = 0;
  virtual int GetUserDefinedOutputPinInfoEx(int32_t index, int32_t* keyOrder, int32_t* port,
                                            int32_t* pin) = 0;
  // 88-90. The member list, owned by this object. Find: the first item
  // whose key entry equals the name without regard to case, or null. Add:
  // appends a copy of the source's two texts (no duplicate check); 1, or 0
  // for a null source or when no memory is left.
  virtual I_CUList<I_KeyEntryMapAction>* GetKeyEntryMapActions() = 0;
  virtual I_KeyEntryMapAction* FindKeyEntryMapAction(const char* name) = 0;
  virtual int AddKeyEntryMapAction(I_KeyEntryMapAction* source) = 0;
  // 91: the embedded IR options, owned by this object.
  virtual I_VaIROptionsExInfoMgr* GetIROptions() = 0;
  // 92-95
  virtual int32_t GetKeyPadDetectDelay() = 0;
  virtual void SetKeyPadDetectDelay(int32_t value) = 0;
  virtual int32_t GetScanDelayCount() = 0;
  virtual void SetScanDelayCount(int32_t value) = 0;
  // 96-100. GetNextVoltageLevel: from entry *cursor of the level table
  // (2.2V, 2.4V, 2.7V, 3.3V, 4.0V, 4.7V, 2.9V, 2.75V, 2.3V, 3.0V, 2.0V,
  // 1.1V, 1.0V) the first level selected in the mask; its text, with the
  // cursor moved past it. Null (cursor 13) when none is left, null for a
  // cursor of 13 or more or a null cursor. ClearVoltageLevelMask is the
  // refresh the build engine asks for before assembling.
  virtual const char* GetNextVoltageLevel(uint8_t* cursor) = 0;
  virtual uint32_t GetVoltageLevelMask() = 0;
  virtual void SetVoltageLevelMask(uint32_t bits) = 0;
  virtual void AddVoltageLevels(uint32_t bits) = 0;
  virtual void ClearVoltageLevelMask() = 0;
  // 101
  virtual ~I_CueWeaveInfoMgr2() = default;
  // After the destructor, so that every slot above keeps its place. The
  // pin-use field: the number of chip pins the project's pin map occupies,
  // stored by the build's CueWeave step after the pin mapping. Kept while
  // the project is open; the section neither saves nor loads it.
  virtual void SetPinUseCount(int32_t value) = 0;
  virtual int32_t GetPinUseCount() = 0;
};
