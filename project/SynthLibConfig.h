// The synthesis-library configuration of one project: how many speech and
// melody channels the chip firmware mixes and which sound formats each
// channel accepts, MIDI and envelope settings, LCD, SIM and SPI memory
// options, touch keys, the stop-mode wake-up pins, the LED flash-frequency
// check (LFFC) and the SPI flash block protection. It is the in-memory form
// of the project-file section "SynthLibConfigInfo" (Save and Load, in
// SynthLibConfigInfoSection.cpp).
//
// The module information hub owns one instance for the life of the build
// object and hands out its interface; nobody else frees it.
//
// Range checks: every index, channel, path and count that an accessor takes
// is checked, so that a configuration value passed straight in from a
// project file can never reach outside an array. A refused setter stores
// nothing and returns 0; a refused getter returns 0 (a null list for a
// channel of 32 or more).
#pragma once
#include "common/CUElementList.h"
#include "common/CUIniFile.h"
#include "common/CUString.h"
#include "common/CUStringList.h"
#include "interfaces/hub/SynthLibConfig.h"

#include <cstdint>
#include <vector>

// Copies the stop-mode wake-up configuration (entry count, every entry of
// both paths and both path values) from source to target. 1; 0 when either
// is null.
int CopySynthLibConfig(I_SynthLibConfigInfoMgr* source, I_SynthLibConfigInfoMgr* target);
// Compares the stop-mode wake-up configurations: 0 when equal, 1 at the
// first difference (or when either is null).
int CompareSynthLibConfig(I_SynthLibConfigInfoMgr* first, I_SynthLibConfigInfoMgr* second);

// Holds the configuration as plain fields behind the interface. The inline setters store what they
// are given without a check; accessors that take an index, or can refuse a value, are defined in
// the .cpp files and report refusal through their return value. Nothing is locked, and setting one
// field does not adjust another, so callers keep related values in step themselves.
class C_SynthLibConfigInfoMgr : public I_SynthLibConfigInfoMgr {
 public:
  // Every field at its start value.
  C_SynthLibConfigInfoMgr();
  // The override shows that the interface's destructor is virtual, so deleting an instance through
  // the interface pointer also destroys the lists and strings here.
  ~C_SynthLibConfigInfoMgr() override;
  // Copying is ruled out because callers hold pointers to the lists inside this instance.
  // CopySynthLibConfig transfers the stop-mode part only and does not replace a full copy.
  C_SynthLibConfigInfoMgr(const C_SynthLibConfigInfoMgr&) = delete;
  C_SynthLibConfigInfoMgr& operator=(const C_SynthLibConfigInfoMgr&) = delete;

  int Save(I_CUIniFile* ini) override;
  int Load(I_CUIniFile* ini) override;

  // The channel count is not compared with kSynthChannelCount, and lowering it does not clear the
  // format lists of the channels above it.
  void SetChannelNum(uint16_t value) override { m_ChannelNum = value; }
  uint16_t GetChannelNum() override { return m_ChannelNum; }
  // To replace a channel's formats, call this first and then add the new ones; AddSpeechFormat
  // does not clear the list itself.
  int ClearSpeechFormats(uint16_t channel) override;
  int AddSpeechFormat(uint16_t channel, E_ResType type) override;
  // The list belongs to this object and stays at the same address for its whole life, also after
  // ClearSpeechFormats; the caller must not free it.
  I_CUElementList<E_ResType>* GetSpeechFormatList(uint16_t channel) override;
  // Switches such as this one are kept as full integers: a 2 comes back as 2, not as 1. Test them
  // against zero unless the exact value matters.
  void SetNeedAdjustSpeechVolume(int32_t value) override { m_NeedAdjustSpeechVolume = value; }
  int32_t GetNeedAdjustSpeechVolume() override { return m_NeedAdjustSpeechVolume; }
  void SetNeedReduceSpeechVolume(int32_t value) override { m_NeedReduceSpeechVolume = value; }
  int32_t GetNeedReduceSpeechVolume() override { return m_NeedReduceSpeechVolume; }
  // Independent of the channel count and of the melody format lists, which exist for every channel
  // whatever is set here.
  void SetPolyphonyNum(uint16_t value) override { m_PolyphonyNum = value; }
  uint16_t GetPolyphonyNum() override { return m_PolyphonyNum; }
  int ClearMelodyFormats(uint16_t channel) override;
  int AddMelodyFormat(uint16_t channel, E_InstrumentType type) override;
  I_CUElementList<E_InstrumentType>* GetMelodyFormatList(uint16_t channel) override;
  void SetNeedAdjustMelodyVolume(int32_t value) override { m_NeedAdjustMelodyVolume = value; }
  int32_t GetNeedAdjustMelodyVolume() override { return m_NeedAdjustMelodyVolume; }
  void SetOptionFunctionFlag(int32_t value) override { m_OptionFunctionFlag = value; }
  int32_t GetOptionFunctionFlag() override { return m_OptionFunctionFlag; }
  void SetEnableSIM(int32_t value) override { m_EnableSIM = value; }
  int32_t GetEnableSIM() override { return m_EnableSIM; }
  void SetSIMType(int32_t value) override { m_SIMType = value; }
  int32_t GetSIMType() override { return m_SIMType; }
  void SetExtMemoryChipSelectPinNum(uint16_t value) override {
    m_ExtMemoryChipSelectPinNum = value;
  }
  uint16_t GetExtMemoryChipSelectPinNum() override { return m_ExtMemoryChipSelectPinNum; }
  // Before and after are replaced together; to change one, read both with GetLibUsedRAM and pass
  // the other back.
  void SetLibUsedRAM(uint16_t before, uint16_t after) override;
  void GetLibUsedRAM(uint16_t* before, uint16_t* after) override;
  void SetStackUsedRAM(uint16_t value) override { m_StackUsedRAM = value; }
  uint16_t GetStackUsedRAM() override { return m_StackUsedRAM; }
  void SetCapability(int32_t value) override { m_Capability = value; }
  int32_t GetCapability() override { return m_Capability; }
  void SetToneMelodyNums(int32_t value) override { m_ToneMelodyNums = value; }
  int32_t GetToneMelodyNums() override { return m_ToneMelodyNums; }
  void SetWinMelodyNums(int32_t value) override { m_WinMelodyNums = value; }
  int32_t GetWinMelodyNums() override { return m_WinMelodyNums; }
  void SetVoiceMelodyNums(int32_t value) override { m_VoiceMelodyNums = value; }
  int32_t GetVoiceMelodyNums() override { return m_VoiceMelodyNums; }
  void SetMultiMidiNums(int32_t value) override { m_MultiMidiNums = value; }
  int32_t GetMultiMidiNums() override { return m_MultiMidiNums; }
  // Does not touch m_PlayByIndexEnable, although the note at the field names a play-by-index use;
  // the two are stored separately.
  void SetMidiFormat(int32_t value) override { m_MidiFormat = value; }
  int32_t GetMidiFormat() override { return m_MidiFormat; }
  void SetEnvelopeReleaseType(int32_t value) override { m_EnvelopeReleaseType = value; }
  int32_t GetEnvelopeReleaseType() override { return m_EnvelopeReleaseType; }
  void SetDefaultWaveTable(int32_t value) override { m_DefaultWaveTable = value; }
  int32_t GetDefaultWaveTable() override { return m_DefaultWaveTable; }
  // Velocities are not limited to the range of the start ramp; only the index is checked.
  int SetLevelVelocity(int32_t index, int32_t value) override;
  int32_t GetLevelVelocity(int32_t index) override;
  // The index must be below kMidiChannelNumCount, a limit separate from the channel limit of the
  // format lists.
  int SetMidiChannelNum(int32_t index, int32_t value) override;
  int32_t GetMidiChannelNum(int32_t index) override;
  void SetSpeakerTypeValue(int32_t value) override { m_SpeakerTypeValue = value; }
  int32_t GetSpeakerTypeValue() override { return m_SpeakerTypeValue; }
  void SetSpeakerSwitch(int32_t value) override { m_SpeakerSwitch = value; }
  int32_t GetSpeakerSwitch() override { return m_SpeakerSwitch; }
  void SetSpeechPanEnable(int32_t value) override { m_SpeechPanEnable = value; }
  int32_t GetSpeechPanEnable() override { return m_SpeechPanEnable; }
  void SetEVONums(int32_t value) override { m_EVONums = value; }
  int32_t GetEVONums() override { return m_EVONums; }
  void SetEVOPWMLevelAdjustment(int32_t value) override { m_EVOPWMLevelAdjustment = value; }
  int32_t GetEVOPWMLevelAdjustment() override { return m_EVOPWMLevelAdjustment; }
  void SetEVOPWMLevelAdjustmentDuty(int32_t value) override {
    m_EVOPWMLevelAdjustmentDuty = value;
  }
  int32_t GetEVOPWMLevelAdjustmentDuty() override { return m_EVOPWMLevelAdjustmentDuty; }
  void SetEnablePLAYE(int32_t value) override { m_EnablePLAYE = value; }
  int32_t GetEnablePLAYE() override { return m_EnablePLAYE; }
  void SetExtraValue1(int32_t value) override { m_ExtraValue1 = value; }
  int32_t GetExtraValue1() override { return m_ExtraValue1; }
  void SetEnableLCD(int32_t value) override { m_EnableLCD = value; }
  int32_t GetEnableLCD() override { return m_EnableLCD; }
  void SetEnableLCDGray(int32_t value) override { m_EnableLCDGray = value; }
  int32_t GetEnableLCDGray() override { return m_EnableLCDGray; }
  void SetSetSilenceCondition(int32_t value) override { m_SetSilenceCondition = value; }
  int32_t GetSetSilenceCondition() override { return m_SetSilenceCondition; }
  void SetSilencePCMRange(int32_t value) override { m_SilencePCMRange = value; }
  int32_t GetSilencePCMRange() override { return m_SilencePCMRange; }
  void SetSilenceLimitLength(int32_t value) override { m_SilenceLimitLength = value; }
  int32_t GetSilenceLimitLength() override { return m_SilenceLimitLength; }
  void SetMultiChannelControl(int32_t value) override { m_MultiChannelControl = value; }
  int32_t GetMultiChannelControl() override { return m_MultiChannelControl; }
  void SetCH10UsedChannel(int32_t value) override { m_CH10UsedChannel = value; }
  int32_t GetCH10UsedChannel() override { return m_CH10UsedChannel; }
  void SetLouderSpeechEnable(int32_t value) override { m_LouderSpeechEnable = value; }
  int32_t GetLouderSpeechEnable() override { return m_LouderSpeechEnable; }
  void SetExtraValue2(int32_t value) override { m_ExtraValue2 = value; }
  int32_t GetExtraValue2() override { return m_ExtraValue2; }
  void SetExtraValue3(int32_t value) override { m_ExtraValue3 = value; }
  int32_t GetExtraValue3() override { return m_ExtraValue3; }
  // Never null. The caller works on the member list itself, so strings added through the pointer
  // are part of the configuration at once.
  I_CUStringList* GetExtraList1() override { return &m_ExtraList1; }
  // Empties the list in place, so a pointer from GetExtraList1 stays usable and simply shows an
  // empty list. Lists 2 and 3 behave the same.
  void ClearExtraList1() override { m_ExtraList1.RemoveAll(); }
  I_CUStringList* GetExtraList2() override { return &m_ExtraList2; }
  void ClearExtraList2() override { m_ExtraList2.RemoveAll(); }
  I_CUStringList* GetExtraList3() override { return &m_ExtraList3; }
  void ClearExtraList3() override { m_ExtraList3.RemoveAll(); }
  void SetLCDLIBTYPE(int32_t value) override { m_LCDLIBTYPE = value; }
  int32_t GetLCDLIBTYPE() override { return m_LCDLIBTYPE; }
  void SetLCDCOMSEG(int32_t value) override { m_LCDCOMSEG = value; }
  int32_t GetLCDCOMSEG() override { return m_LCDCOMSEG; }
  void SetLCDFUNCTIONS(int32_t value) override { m_LCDFUNCTIONS = value; }
  int32_t GetLCDFUNCTIONS() override { return m_LCDFUNCTIONS; }
  // Width and height are stored as given, and the LCD enable switch does not change with them.
  void SetLCDSize(int32_t width, int32_t height) override;
  void GetLCDSize(int32_t* width, int32_t* height) override;
  void SetUseSpecialLCDLib(int32_t value) override { m_UseSpecialLCDLib = value; }
  int32_t GetUseSpecialLCDLib() override { return m_UseSpecialLCDLib; }
  // The order of getter and setter varies in this class. It has no effect on the virtual slots,
  // which follow the declarations in the interface; code that calls by slot number depends on that
  // order.
  int32_t GetUseLCDKeyScan() override { return m_UseLCDKeyScan; }
  void SetUseLCDKeyScan(int32_t value) override { m_UseLCDKeyScan = value; }
  void SetLCDKeyScanType(int32_t value) override { m_LCDKeyScanType = value; }
  int32_t GetLCDKeyScanType() override { return m_LCDKeyScanType; }
  int32_t GetDynamicChannel() override { return m_DynamicChannel; }
  void SetDynamicChannel(int32_t value) override { m_DynamicChannel = value; }
  void SetFWLibUsedPage0RamSize(int32_t value) override { m_FWLibUsedPage0RamSize = value; }
  int32_t GetFWLibUsedPage0RamSize() override { return m_FWLibUsedPage0RamSize; }
  void SetFWLibUsedNonPage0RamSize(int32_t value) override {
    m_FWLibUsedNonPage0RamSize = value;
  }
  int32_t GetFWLibUsedNonPage0RamSize() override { return m_FWLibUsedNonPage0RamSize; }
  void SetExtraValue4(int32_t value) override { m_ExtraValue4 = value; }
  int32_t GetExtraValue4() override { return m_ExtraValue4; }
  void SetExtraValue5(int32_t value) override { m_ExtraValue5 = value; }
  int32_t GetExtraValue5() override { return m_ExtraValue5; }
  int32_t GetFWLibUsePage0Ram() override { return m_FWLibUsePage0Ram; }
  void SetFWLibUsePage0Ram(int32_t value) override { m_FWLibUsePage0Ram = value; }
  void SetEnable64MBitSPI(int32_t value) override { m_Enable64MBitSPI = value; }
  int32_t GetEnable64MBitSPI() override { return m_Enable64MBitSPI; }
  // The enable switch and the per-channel polyphony numbers are separate: switching it off keeps
  // the numbers for later.
  void SetMidiFixCHEnable(int32_t value) override { m_MidiFixCHEnable = value; }
  int32_t GetMidiFixCHEnable() override { return m_MidiFixCHEnable; }
  // The index runs from 0 to kMidiFixChannelCount - 1; anything else returns 0 and changes
  // nothing.
  int SetMidiFixCHPolyphonyNum(int32_t index, int32_t value) override;
  int32_t GetMidiFixCHPolyphonyNum(int32_t index) override;
  void SetEnvSharpDecayAmount(int32_t value) override { m_EnvSharpDecayAmount = value; }
  int32_t GetEnvSharpDecayAmount() override { return m_EnvSharpDecayAmount; }
  void SetEnableStdSPI(int32_t value) override { m_EnableStdSPI = value; }
  int32_t GetEnableStdSPI() override { return m_EnableStdSPI; }
  void SetCH10FixedToMidi1(int32_t value) override { m_CH10FixedToMidi1 = value; }
  int32_t GetCH10FixedToMidi1() override { return m_CH10FixedToMidi1; }
  void SetSPIROMSelectPin(const char* pin) override { m_SPIROMSelectPin = pin; }
  // The text comes from the member string. Do not keep the pointer across a later set call or
  // beyond the life of this object; the flash pin and SIM chip getters follow the same rule.
  const char* GetSPIROMSelectPin() override { return m_SPIROMSelectPin.GetText(); }
  void SetSPIFlashSelectPin(const char* pin) override { m_SPIFlashSelectPin = pin; }
  const char* GetSPIFlashSelectPin() override { return m_SPIFlashSelectPin.GetText(); }
  void SetSwitchBankFlag(int32_t value) override { m_SwitchBankFlag = value; }
  int32_t GetSwitchBankFlag() override { return m_SwitchBankFlag; }
  void SetSIMChip(const char* chip) override { m_SIMChip = chip; }
  const char* GetSIMChip() override { return m_SIMChip.GetText(); }
  void SetSIMClock(int32_t value) override { m_SIMClock = value; }
  int32_t GetSIMClock() override { return m_SIMClock; }
  void SetMixPlaySpeechMidi(int32_t value) override { m_MixPlaySpeechMidi = value; }
  int32_t GetMixPlaySpeechMidi() override { return m_MixPlaySpeechMidi; }
  void SetSupportSkipSegment(int32_t value) override { m_SupportSkipSegment = value; }
  int32_t GetSupportSkipSegment() override { return m_SupportSkipSegment; }
  void SetSupportGPIO_SPI(int32_t value) override { m_SupportGPIO_SPI = value; }
  int32_t GetSupportGPIO_SPI() override { return m_SupportGPIO_SPI; }
  // There is no setter for the count: it follows from the ports and pins given through
  // SetTouchKeyIndex.
  int32_t GetTouchKeyCount() override;
  // The value stands between key and group, so check the argument order at each call: (2, 50, 1)
  // stores 50 for key 2 of group 1.
  int SetTouchKeyThreshold(int32_t key, int32_t value, int32_t group) override;
  // Returns -1, not 0, when the key or the group is out of range.
  int32_t GetTouchKeyThreshold(int32_t key, int32_t group) override;
  int SetTouchKeyIndex(int32_t key, int32_t set, int32_t port, int32_t pin) override;
  // A 1 means that the key is assigned. A 0 means either an unassigned key, with the outputs
  // written, or a key out of range, with the outputs left alone.
  int GetTouchKeyIndex(int32_t key, int32_t set, int32_t* port, int32_t* pin) override;
  int SetTouchKeyMode(int32_t mode, int32_t port, int32_t pin) override;
  // A 1 only says that the mode index is valid; an unassigned mode shows itself by a port and pin
  // of -1.
  int GetTouchKeyMode(int32_t mode, int32_t* port, int32_t* pin) override;
  // Setting a size does not enable it; SetUserDefinedStackEnable has to be called as well.
  void SetUserDefinedStackSize(int32_t value) override { m_UserDefinedStackSize = value; }
  int32_t GetUserDefinedStackSize() override { return m_UserDefinedStackSize; }
  void SetUserDefinedStackEnable(int32_t value) override { m_UserDefinedStackEnable = value; }
  int32_t GetUserDefinedStackEnable() override { return m_UserDefinedStackEnable; }
  void SetISCueWeave(int32_t value) override { m_ISCueWeave = value; }
  int32_t GetISCueWeave() override { return m_ISCueWeave; }
  void SetEnableSpeechDBAdjustment(int32_t value) override {
    m_EnableSpeechDBAdjustment = value;
  }
  int32_t GetEnableSpeechDBAdjustment() override { return m_EnableSpeechDBAdjustment; }
  // The one floating-point setting of the class. It is stored whether or not the adjustment is
  // enabled.
  void SetSpeechDBAdjustmentValue(double value) override { m_SpeechDBAdjustmentValue = value; }
  double GetSpeechDBAdjustmentValue() override { return m_SpeechDBAdjustmentValue; }
  void SetPlayByIndexEnable(int32_t value) override { m_PlayByIndexEnable = value; }
  int32_t GetPlayByIndexEnable() override { return m_PlayByIndexEnable; }
  int32_t GetStopModeEntryCount() override;
  // One count serves both paths. Set it before filling entries, since the entry setters refuse
  // anything at or above it.
  int SetStopModeEntryCount(int32_t count) override;
  // Either output may be null. When the path or entry is refused, neither output is written.
  int GetStopModeBPPortPin(int32_t path, int32_t entry, int32_t* port, int32_t* pin) override;
  int SetStopModeBPPortPin(int32_t path, int32_t entry, int32_t port, int32_t pin) override;
  // A 0 can be a stored mode or a refused index; compare the entry with GetStopModeEntryCount when
  // the difference matters.
  int32_t GetStopModeBPMode(int32_t path, int32_t entry) override;
  int SetStopModeBPMode(int32_t path, int32_t entry, int32_t value) override;
  int32_t GetStopModeBPType(int32_t path, int32_t entry) override;
  int SetStopModeBPType(int32_t path, int32_t entry, int32_t value) override;
  int32_t GetStopModeBPLevel(int32_t path, int32_t entry) override;
  int SetStopModeBPLevel(int32_t path, int32_t entry, int32_t value) override;
  int32_t GetStopModeBPWkEn(int32_t path, int32_t entry) override;
  int SetStopModeBPWkEn(int32_t path, int32_t entry, int32_t value) override;
  int32_t GetStopModePath(int32_t path) override;
  int SetStopModePath(int32_t path, int32_t value) override;
  int32_t GetLFFC_Enable() override { return m_LFFC_Enable; }
  void SetLFFC_Enable(int32_t value) override { m_LFFC_Enable = value; }
  int32_t GetLFFC_LightOnTh() override { return m_LFFC_LightOnTh; }
  // Returns int, unlike the enable setter, because it can refuse a value. Each threshold is
  // checked by itself, without a look at the other.
  int SetLFFC_LightOnTh(int32_t value) override;
  int32_t GetLFFC_LightOffTh() override { return m_LFFC_LightOffTh; }
  int SetLFFC_LightOffTh(int32_t value) override;
  int32_t GetLFFCEventCount() override;
  // As with the stop-mode entries, the count comes first: SetLFFCEvent fills existing events and
  // does not add any.
  int SetLFFCEventCount(int32_t count) override;
  // The array handed back belongs to the event. Copy it if it must outlive the next change of the
  // event or of the event count.
  int GetLFFCEvent(int32_t event, int32_t* mainIndex, int32_t* subIndex, int32_t* count,
                   const int32_t** breakpoints) override;
  // Replaces the event as a whole. With a count of 2, the first two breakpoints are taken and all
  // further ones become 0.
  int SetLFFCEvent(int32_t event, int32_t mainIndex, int32_t subIndex, int32_t count,
                   const int32_t* breakpoints) override;
  void SetSPIFlashBlockProtectionEnable(int32_t value) override {
    m_SPIFlashBlockProtectionEnable = value;
  }
  int32_t GetSPIFlashBlockProtectionEnable() override { return m_SPIFlashBlockProtectionEnable; }
  // The start address and size are not checked against each other or against a flash size; the
  // caller has to pass a fitting pair.
  void SetSPIFlashBlockProtection(int32_t startAddr, int32_t size) override;
  void GetSPIFlashBlockProtection(int32_t* startAddr, int32_t* size) override;

 private:
  // The stop-mode entry of a path, or null when the path or the entry is out
  // of range.
  StopModeEntry* FindStopModeEntry(int32_t path, int32_t entry);
  // Null for an event outside the current count. The result must not be stored, since a resize of
  // the vector can move the events.
  LFFCEvent* FindLFFCEvent(int32_t event);

  uint16_t m_ChannelNum = 0;
  uint16_t m_PolyphonyNum = 0;
  int32_t m_NeedAdjustSpeechVolume = 0;
  int32_t m_NeedReduceSpeechVolume = 0;
  int32_t m_NeedAdjustMelodyVolume = 0;
  int32_t m_OptionFunctionFlag = 0;
  int32_t m_EnableSIM = 0;
  int32_t m_SIMType = 0;
  uint16_t m_ExtMemoryChipSelectPinNum = 0;
  uint16_t m_LibUsedRAMBeforeUserRAM = 0;
  uint16_t m_LibUsedRAMAfterUserRAM = 0;
  uint16_t m_StackUsedRAM = 0;
  int32_t m_Capability = 0;
  int32_t m_ToneMelodyNums = 0;
  int32_t m_WinMelodyNums = 0;
  int32_t m_VoiceMelodyNums = 0;
  int32_t m_MultiMidiNums = 0;
  int32_t m_MidiFormat = 0;  // read by number (slot 41) as the play-by-index switch
  int32_t m_EnvelopeReleaseType = 0;
  int32_t m_DefaultWaveTable = 0;
  // The zeros given here are replaced at once by the constructor's ramp.
  int32_t m_LevelVelocity[kLevelVelocityCount] = {};
  // The constructor sets every element to 4, so the zeros do not last.
  int32_t m_MidiChannelNum[kMidiChannelNumCount] = {};
  int32_t m_SpeakerTypeValue = 0;
  int32_t m_SpeakerSwitch = 0;
  int32_t m_SpeechPanEnable = 0;
  int32_t m_EVONums = 0;
  int32_t m_EVOPWMLevelAdjustment = 0;
  // Starts at 1 while the adjustment switch above it starts at 0.
  int32_t m_EVOPWMLevelAdjustmentDuty = 1;
  int32_t m_EnablePLAYE = 0;
  int32_t m_ExtraValue1 = 0;
  int32_t m_EnableLCD = 0;
  int32_t m_EnableLCDGray = 0;
  int32_t m_SetSilenceCondition = 0;
  int32_t m_SilencePCMRange = 0;
  int32_t m_SilenceLimitLength = 0;
  int32_t m_MultiChannelControl = 0;
  // On from the start, unlike most switches here, so a project that must not have it has to set 0
  // explicitly.
  int32_t m_LouderSpeechEnable = 1;
  int32_t m_Enable64MBitSPI = 0;
  int32_t m_CH10UsedChannel = 0;
  // Indexed directly by channel number. Being fixed arrays inside the object, these lists do not
  // move, which keeps the pointers given out by the getters good.
  C_CUElementList<E_ResType> m_SpeechFormats[kSynthChannelCount];
  C_CUElementList<E_InstrumentType> m_MelodyFormats[kSynthChannelCount];
  // Starts at -1, as m_LCDCOMSEG does, so an untouched field can be told from a stored 0.
  int32_t m_LCDLIBTYPE = -1;
  int32_t m_LCDCOMSEG = -1;
  int32_t m_LCDFUNCTIONS = 0;
  // The start size is 64 by 32, and it is reported even while the LCD is switched off.
  int32_t m_LCDWIDTH = 64;
  int32_t m_LCDHIGH = 32;
  int32_t m_UseSpecialLCDLib = 0;
  int32_t m_UseLCDKeyScan = 0;
  int32_t m_LCDKeyScanType = 0;
  int32_t m_DynamicChannel = 0;
  // Starts at 1; the two RAM sizes further down start at 0 and are not derived from it.
  int32_t m_FWLibUsePage0Ram = 1;
  int32_t m_ExtraValue2 = 0;  // speaker output type (build engine, slots 82/83)
  int32_t m_ExtraValue3 = 0;  // noise shaping (build engine, slots 84/85)
  // Held by value: the getters lend these lists out, and the object keeps ownership.
  C_CUStringList m_ExtraList1;
  C_CUStringList m_ExtraList2;
  C_CUStringList m_ExtraList3;
  int32_t m_FWLibUsedPage0RamSize = 0;
  int32_t m_FWLibUsedNonPage0RamSize = 0;
  int32_t m_ExtraValue4 = 0;  // page-0 flag (build engine, slot 113)
  int32_t m_ExtraValue5 = 0;
  int32_t m_MidiFixCHEnable = 0;
  int32_t m_MidiFixCHPolyphonyNum[kMidiFixChannelCount] = {};
  int32_t m_EnvSharpDecayAmount = 0;
  int32_t m_EnableStdSPI = 0;
  int32_t m_CH10FixedToMidi1 = 0;
  // The two select pins start with different names. Nothing here stops a caller from giving both
  // the same one.
  C_CUString m_SPIROMSelectPin{"BP0.0"};
  C_CUString m_SPIFlashSelectPin{"BP0.1"};
  // Holds a number, not just on or off: it starts at 192, so do not reduce it to 0 or 1.
  int32_t m_SwitchBankFlag = 192;
  C_CUString m_SIMChip;
  int32_t m_SIMClock = 0;
  // Starts at 1, so mixing is on until a setter changes it.
  int32_t m_MixPlaySpeechMidi = 1;
  int32_t m_SupportSkipSegment = 0;
  int32_t m_SupportGPIO_SPI = 0;
  // Group first, then key: the thresholds of one group lie next to each other.
  int32_t m_TouchKeyThreshold[kTouchKeyGroupCount][kTouchKeyCount] = {};
  // The constructor overwrites these zeros with -1. That loop has to stay, since port 0 with pin 0
  // reads as an assigned key.
  int32_t m_TouchKeyIndexPort[kTouchKeyCount] = {};
  int32_t m_TouchKeyIndexPin[kTouchKeyCount] = {};
  // Also set to -1 by the constructor; port and pin of a mode share the same index.
  int32_t m_TouchKeyModePort[kTouchKeyModeCount] = {};
  int32_t m_TouchKeyModePin[kTouchKeyModeCount] = {};
  int32_t m_UserDefinedStackSize = 0;
  int32_t m_UserDefinedStackEnable = 0;
  int32_t m_ISCueWeave = 0;
  int32_t m_EnableSpeechDBAdjustment = 0;
  double m_SpeechDBAdjustmentValue = 0.0;
  // Has its own accessors and does not follow m_MidiFormat.
  int32_t m_PlayByIndexEnable = 0;
  // One list per path; both always hold the same number of entries.
  std::vector<StopModeEntry> m_StopModeEntries[kStopModePathCount];
  // One value per path, kept apart from the entry lists, so changing the entry count does not
  // reset it.
  int32_t m_StopModePath[kStopModePathCount] = {};
  int32_t m_LFFC_Enable = 0;
  // The start values 252 and 3 both lie within the limits of their setters, 255 at the top and 0
  // at the bottom.
  int32_t m_LFFC_LightOnTh = 252;
  int32_t m_LFFC_LightOffTh = 3;
  // Empty at the start, so every event index is refused until SetLFFCEventCount has made room.
  std::vector<LFFCEvent> m_LFFCEvents;
  int32_t m_SPIFlashBlockProtectionEnable = 0;
  // Start address and size are kept while the protection is disabled, so enabling it again brings
  // back the last range.
  int32_t m_SPIFlashBlockProtectionStartAddr = 0;
  int32_t m_SPIFlashBlockProtectionSize = 0;
};
