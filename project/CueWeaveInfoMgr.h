// The settings of a project's CueWeave script feature: key-matrix,
// direct-trigger, mode, output and ADC pin counts and names, debounce
// times, conversion rates, random ranges, volume-meter levels, user-defined
// pin assignments, RAM and stack use, key-entry map actions, a mask of
// voltage levels and the IR options. It is the in-memory form of the
// project-file section "CueWeaveInfo".
//
// Saving the section first stamps the project (section "Project") with the
// IDE's "SDSVersion" from "Loom.cfg" beside the build library, and ends by
// saving the synthesis-library configuration's section on the same ini;
// loading ends by loading that section. The IR options have their own
// section, saved and loaded by whoever takes them with GetIROptions.
//
// The module information hub owns one instance and hands it out; the
// synthesis-library configuration it forwards to is the hub's, not owned.
//
// Counts read from a project file are bounded before they size anything
// (negative counts load as 0, larger ones as at most 65,535), and Load
// empties every list first, so loading twice equals loading once.
#pragma once
#include "common/CUElementList.h"
#include "common/CUIniFile.h"
#include "common/CUList.h"
#include "common/CUString.h"
#include "common/CUStringList.h"
#include "project/IROptions.h"
#include "project/SynthLibConfig.h"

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

class C_KeyEntryMapAction final : public C_CUItem, public I_KeyEntryMapAction {
 public:
  const char* GetKeyEntry() override { return m_keyEntry.c_str(); }
  const char* GetAction() override { return m_action.c_str(); }
  void SetKeyEntry(const char* text) override { m_keyEntry = text; }
  void SetAction(const char* text) override { m_action = text; }

 private:
  C_CUString m_keyEntry;
  C_CUString m_action;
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
};

class C_CueWeaveInfoMgr : public I_CueWeaveInfoMgr2 {
 public:
  // The largest count a load accepts for a list of the section.
  static constexpr int32_t kMaxListCount = 65535;
  static constexpr uint8_t kVoltageLevelCount = 13;

  class C_RandomRange : public C_CUItem {
   public:
    int32_t m_lower = 0;
    int32_t m_upper = 0;
  };
  class C_RandomRangeList : public C_CUList<C_RandomRange, C_RandomRange, 1> {};

  class C_ValueName : public C_CUItem {
   public:
    C_CUString m_name;
    int32_t m_value = 0;
  };
  class C_ValueNameList : public C_CUList<C_ValueName, C_ValueName, 1> {};

  class C_UserDefinedPinInfo : public C_CUItem {
   public:
    int32_t m_keyOrder = 0;
    int32_t m_portIndex = 0;
    int32_t m_pinIndex = 0;
  };
  class C_UserDefinedPinInfoList
      : public C_CUList<C_UserDefinedPinInfo, C_UserDefinedPinInfo, 1> {};

  // The configuration is the hub's and must outlive this object; null
  // leaves the forwarded values at 0 and the configuration unsaved.
  explicit C_CueWeaveInfoMgr(C_SynthLibConfigInfoMgr* synthLibConfig);
  ~C_CueWeaveInfoMgr() override;
  C_CueWeaveInfoMgr(const C_CueWeaveInfoMgr&) = delete;
  C_CueWeaveInfoMgr& operator=(const C_CueWeaveInfoMgr&) = delete;

  // The folder that holds "Loom.cfg". Empty (the start) means the build
  // library's own folder; tests point it elsewhere.
  void SetLibraryFolder(const char* folder) { m_libraryFolder = folder; }

  int32_t GetKeyMatrixInputPinNum() override { return m_KeyMatrixInputPinNum; }
  int32_t GetKeyMatrixOutputPinNum() override { return m_KeyMatrixOutputPinNum; }
  void SetKeyMatrixInputPinNum(int32_t value) override { m_KeyMatrixInputPinNum = value; }
  void SetKeyMatrixOutputPinNum(int32_t value) override { m_KeyMatrixOutputPinNum = value; }
  int32_t GetDirectTriggerNum() override { return m_DirectTriggerNum; }
  void SetDirectTriggerNum(int32_t value) override { m_DirectTriggerNum = value; }
  int32_t GetOutputPinNum() override { return m_OutputPinNum; }
  void SetOutputPinNum(int32_t value) override { m_OutputPinNum = value; }
  int32_t GetRandomRangeCount() override { return m_randomRanges.GetCount(); }
  void ClearRandomRanges() override { m_randomRanges.RemoveAll(); }
  int GetRandomRange(int32_t index, int32_t* lower, int32_t* upper) override;
  int AddRandomRange(int32_t lower, int32_t upper) override;
  int32_t GetEventNum() override { return m_EventNum; }
  void SetEventNum(int32_t value) override { m_EventNum = value; }
  int32_t GetInstrumentNum() override { return m_InstrumentNum; }
  void SetInstrumentNum(int32_t value) override { m_InstrumentNum = value; }
  int32_t GetDefaultSampleRate() override { return m_DefaultSampleRate; }
  void SetDefaultSampleRate(int32_t value) override { m_DefaultSampleRate = value; }
  void GetDefaultVolume(int32_t* left, int32_t* right) override;
  void SetDefaultVolume(int32_t left, int32_t right) override;
  I_CUStringList* GetKeyMatrixNames() override { return &m_keyMatrixNames; }
  void SetKeyMatrixNames(I_CUStringList* names) override;
  I_CUStringList* GetDirectTriggerNames() override { return &m_directTriggerNames; }
  void SetDirectTriggerNames(I_CUStringList* names) override;
  I_CUStringList* GetOutputPinNames() override { return &m_outputPinNames; }
  void SetOutputPinNames(I_CUStringList* names) override;
  const char* GetSynthesisLibrary() override { return m_SynthesisLibrary.c_str(); }
  void SetSynthesisLibrary(const char* text) override { m_SynthesisLibrary = text; }
  const char* GetKeyMatrixDebounceTime(int32_t index, int32_t* value) override;
  void SetKeyMatrixDebounceTimes(I_CUStringList* names,
                                 I_CUElementList<int32_t>* values) override;
  const char* GetDirectTriggerDebounceTime(int32_t index, int32_t* value) override;
  void SetDirectTriggerDebounceTimes(I_CUStringList* names,
                                     I_CUElementList<int32_t>* values) override;
  int32_t GetSystemClockFrequency() override { return m_SystemClockFrequency; }
  void SetSystemClockFrequency(int32_t value) override { m_SystemClockFrequency = value; }
  void SetExtraValue1(int32_t value) override { m_ExtraValue1 = value; }
  int32_t GetExtraValue1() override { return m_ExtraValue1; }
  void SetExtraValue2(int32_t value) override { m_ExtraValue2 = value; }
  int32_t GetExtraValue2() override { return m_ExtraValue2; }
  int32_t GetSpeakerTypeValue() override { return m_SpeakerTypeValue; }
  void SetSpeakerTypeValue(int32_t value) override { m_SpeakerTypeValue = value; }
  void SetModePinNum(int32_t value) override { m_ModePinNum = value; }
  int32_t GetModePinNum() override { return m_ModePinNum; }
  const char* GetModePinDebounceTime(int32_t* value) override;
  void SetModePinDebounceTime(const char* name, const int32_t* value) override;
  void SetExtIndirectJumpTableSize(int32_t value) override { m_ExtIndirectJumpTableSize = value; }
  int32_t GetExtIndirectJumpTableSize() override { return m_ExtIndirectJumpTableSize; }
  void SetOptionalFunctionFlag(int32_t value) override { m_OptionalFunctionFlag = value; }
  int32_t GetOptionalFunctionFlag() override { return m_OptionalFunctionFlag; }
  void SetADCPinNum(int32_t value) override { m_ADCPinNum = value; }
  int32_t GetADCPinNum() override { return m_ADCPinNum; }
  int Save(I_CUIniFile* ini) override;
  int Load(I_CUIniFile* ini) override;
  const char* GetADCConversionRate(int32_t index, int32_t* value) override;
  void SetADCConversionRates(I_CUStringList* names, I_CUElementList<int32_t>* values) override;
  int32_t GetVolumeMeterPinNum() override { return m_VolumeMeterPinNum; }
  void SetVolumeMeterPinNum(int32_t value) override { m_VolumeMeterPinNum = value; }
  uint32_t GetVolumeMeterVolumeLevel(int32_t index) override;
  void SetVolumeMeterVolumeLevels(I_CUElementList<uint32_t>* levels) override;
  int32_t GetVolumeMeterLEDOnValue() override { return m_VolumeMeterLEDOnValue; }
  void SetVolumeMeterLEDOnValue(int32_t value) override { m_VolumeMeterLEDOnValue = value; }
  void SetEnableSIM(int32_t value) override;
  int32_t GetEnableSIM() override;

  void SetUserTimerType(int32_t value) override { m_UserTimerType = value; }
  int32_t GetUserTimerType() override { return m_UserTimerType; }
  void SetExtraValue3(int32_t value) override { m_ExtraValue3 = value; }
  int32_t GetExtraValue3() override { return m_ExtraValue3; }
  void SetCWUsedRamSize(int32_t value) override { m_CWUsedRamSize = value; }
  int32_t GetCWUsedRamSize() override { return m_CWUsedRamSize; }
  void SetCWUsedStackSize(int32_t value) override { m_CWUsedStackSize = value; }
  int32_t GetCWUsedStackSize() override { return m_CWUsedStackSize; }
  void SetUserFunctionCallLevel(int32_t value) override { m_UserFunctionCallLevel = value; }
  int32_t GetUserFunctionCallLevel() override { return m_UserFunctionCallLevel; }
  void SetUserDefinedPinInfo(int32_t value) override { m_UserDefinedPinInfo = value; }
  int32_t GetUserDefinedPinInfo() override { return m_UserDefinedPinInfo; }
  void SetUserDefinedKeyMatrixInfo(I_CUElementList<int32_t>* keyOrders,
                                   I_CUElementList<int32_t>* ports,
                                   I_CUElementList<int32_t>* pins) override;
  int GetUserDefinedKeyMatrixInfo(int32_t index, int32_t* keyOrder, int32_t* port,
                                  int32_t* pin) override;
  void SetUserDefinedDirectTriggerInfo(I_CUElementList<int32_t>* ports,
                                       I_CUElementList<int32_t>* pins) override;
  int GetUserDefinedDirectTriggerInfo(int32_t index, int32_t* port, int32_t* pin) override;
  void SetUserDefinedModePinInfo(I_CUElementList<int32_t>* ports,
                                 I_CUElementList<int32_t>* pins) override;
  int GetUserDefinedModePinInfo(int32_t index, int32_t* port, int32_t* pin) override;
  void SetUserDefinedOutputPinInfo(I_CUElementList<int32_t>* ports,
                                   I_CUElementList<int32_t>* pins) override;
  int GetUserDefinedOutputPinInfo(int32_t index, int32_t* port, int32_t* pin) override;
  void SetUserDefinedADCPinInfo(I_CUElementList<int32_t>* ports,
                                I_CUElementList<int32_t>* pins) override;
  int GetUserDefinedADCPinInfo(int32_t index, int32_t* port, int32_t* pin) override;
  void SetExtMemoryChipSelectPinNum(uint16_t value) override;
  uint16_t GetExtMemoryChipSelectPinNum() override;
  void SetUserDefinedOutputPinInfoEx(I_CUElementList<int32_t>* keyOrders,
                                     I_CUElementList<int32_t>* ports,
                                     I_CUElementList<int32_t>* pins) override;
  int GetUserDefinedOutputPinInfoEx(int32_t index, int32_t* keyOrder, int32_t* port,
                                    int32_t* pin) override;
  I_CUList<I_KeyEntryMapAction>* GetKeyEntryMapActions() override { return &m_keyEntryMapActions; }
  I_KeyEntryMapAction* FindKeyEntryMapAction(const char* name) override;
  int AddKeyEntryMapAction(I_KeyEntryMapAction* source) override;
  I_VaIROptionsExInfoMgr* GetIROptions() override { return &m_irOptions; }
  int32_t GetKeyPadDetectDelay() override { return m_KeyPadDetectDelay; }
  void SetKeyPadDetectDelay(int32_t value) override { m_KeyPadDetectDelay = value; }
  int32_t GetScanDelayCount() override { return m_ScanDelayCount; }
  void SetScanDelayCount(int32_t value) override { m_ScanDelayCount = value; }
  const char* GetNextVoltageLevel(uint8_t* cursor) override;
  uint32_t GetVoltageLevelMask() override { return m_VoltageLevelMask; }
  void SetVoltageLevelMask(uint32_t bits) override { m_VoltageLevelMask = bits; }
  void AddVoltageLevels(uint32_t bits) override { m_VoltageLevelMask |= bits; }
  void ClearVoltageLevelMask() override { m_VoltageLevelMask = 0; }

 private:
  // Section steps of Save and Load; each Save step returns false at the
  // first failed write.
  bool SaveSDSVersion(I_CUIniFile* ini);
  bool SaveIntegers(I_CUIniFile* ini);
  bool SaveRandomRanges(I_CUIniFile* ini);
  bool SaveValueNames(I_CUIniFile* ini, const char* prefix, C_ValueNameList& list);
  bool SaveModePin(I_CUIniFile* ini);
  bool SaveVolumeMeter(I_CUIniFile* ini);
  bool SaveUserValues(I_CUIniFile* ini);
  bool SavePinInfo(I_CUIniFile* ini, const char* prefix, C_UserDefinedPinInfoList& list);
  void LoadIntegers(I_CUIniFile* ini);
  void LoadRandomRanges(I_CUIniFile* ini);
  void LoadNames(I_CUIniFile* ini, const char* prefix, C_CUStringList& list);
  void LoadValueNames(I_CUIniFile* ini, const char* prefix, C_ValueNameList& list);
  void LoadVolumeMeter(I_CUIniFile* ini);
  void LoadPinInfo(I_CUIniFile* ini, const char* prefix, C_UserDefinedPinInfoList& list);

  C_SynthLibConfigInfoMgr* m_synthLibConfig;  // not owned
  int32_t m_KeyMatrixInputPinNum = 0;
  int32_t m_KeyMatrixOutputPinNum = 0;
  int32_t m_ADCPinNum = 0;
  int32_t m_ModePinNum = 0;
  int32_t m_DirectTriggerNum = 0;
  int32_t m_OutputPinNum = 0;
  int32_t m_EventNum = 0;
  int32_t m_InstrumentNum = 0;
  int32_t m_DefaultSampleRate = 0;
  int32_t m_DefaultLeftVolume = 0;
  int32_t m_DefaultRightVolume = 0;
  int32_t m_SystemClockFrequency = 0;
  int32_t m_ExtraValue1 = 0;  // clock divider code (build engine, slot 34)
  int32_t m_ExtraValue2 = 0;  // playback divisor index (build engine, slot 36)
  int32_t m_SpeakerTypeValue = 0;
  int32_t m_ExtIndirectJumpTableSize = 0;
  int32_t m_OptionalFunctionFlag = 0;
  // 1, the value a load without the key gives, so that a fresh manager
  // and a loaded empty section agree.
  int32_t m_VolumeMeterLEDOnValue = 1;
  int32_t m_UserTimerType = 0;
  C_RandomRangeList m_randomRanges;
  C_CUStringList m_keyMatrixNames;
  C_CUStringList m_directTriggerNames;
  C_CUStringList m_outputPinNames;
  C_ValueNameList m_keyMatrixDebounceTimes;
  C_ValueNameList m_directTriggerDebounceTimes;
  C_ValueName m_modePinDebounceTime;
  C_CUString m_SynthesisLibrary;
  C_ValueNameList m_adcConversionRates;
  int32_t m_VolumeMeterPinNum = 0;
  C_CUElementList<uint32_t> m_volumeLevels;
  int32_t m_UserFunctionCallLevel = 2;
  int32_t m_UserDefinedPinInfo = 0;
  C_UserDefinedPinInfoList m_userKeyMatrixPins;
  C_UserDefinedPinInfoList m_userDirectTriggerPins;
  C_UserDefinedPinInfoList m_userModePins;
  C_UserDefinedPinInfoList m_userOutputPins;
  C_UserDefinedPinInfoList m_userADCPins;
  int32_t m_ExtraValue3 = 0;
  int32_t m_CWUsedRamSize = 0;
  int32_t m_CWUsedStackSize = 0;
  C_CUList<C_KeyEntryMapAction, I_KeyEntryMapAction, 1> m_keyEntryMapActions;
  C_VaIROptionsExInfoMgr m_irOptions;
  int32_t m_KeyPadDetectDelay = 0;
  int32_t m_ScanDelayCount = 1;
  uint32_t m_VoltageLevelMask = 0;
  C_CUString m_libraryFolder;
};
