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
#include "interfaces/hub/CueWeaveInfoMgr.h"
#include "project/IROptions.h"
#include "project/SynthLibConfig.h"

#include <cstdint>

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
  // The list becomes copies of the source list's items, in order (a null
  // source empties it); the source may be this object's own list. 0 when
  // no memory was left for an item (the items copied so far stay).
  int SetKeyEntryMapActions(I_CUList<I_KeyEntryMapAction>* source);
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
  void SetPinUseCount(int32_t value) override { m_PinUseCount = value; }
  int32_t GetPinUseCount() override { return m_PinUseCount; }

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
  int32_t m_PinUseCount = 0;  // memory only, like the extra values
  C_CUString m_libraryFolder;
};
