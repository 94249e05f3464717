// The synthesis-library configuration as the hub hands it out (hub id 7),
// with the type codes, limits and records its operations carry. The hub's
// C_SynthLibConfigInfoMgr (project/SynthLibConfig.h) implements it.
//
// Range checks: every index, channel, path and count that an accessor takes
// is checked. A refused setter stores nothing and returns 0; a refused
// getter returns 0 (a null list for a channel of 32 or more).
#pragma once
#include "common/CUElementList.h"
#include "common/CUIniFile.h"
#include "common/CUStringList.h"

#include <cstdint>

// Resource type codes (the type codes of the resource file-type table) and
// instrument type codes, as the format lists of the channels hold them. The
// codes are the firmware's; the configuration only stores and compares them.
enum E_ResType : int32_t {};
enum E_InstrumentType : int32_t {};

// Sizes of the fixed parts of the configuration.
constexpr int32_t kSynthChannelCount = 32;      // speech and melody format lists each
constexpr int32_t kLevelVelocityCount = 16;
constexpr int32_t kMidiChannelNumCount = 4;
constexpr int32_t kMidiFixChannelCount = 16;
constexpr int32_t kTouchKeyCount = 24;
constexpr int32_t kTouchKeyGroupCount = 16;
constexpr int32_t kTouchKeyModeCount = 4;
constexpr int32_t kStopModePathCount = 2;
constexpr int32_t kLFFCMaxBreakpoints = 32;
// The largest stop-mode entry or LFFC event count a setter or a load accepts.
constexpr int32_t kSynthMaxListCount = 65535;

// One wake-up pin of stop mode. A new entry is all zero.
struct StopModeEntry {
  int32_t Port = 0;
  int32_t Pin = 0;
  int32_t Mode = 0;
  int32_t Type = 0;
  int32_t Level = 0;
  int32_t WkEn = 0;  // wake-up enable
};

// One event checked by the LED flash-frequency check. A new event is all
// zero. Each breakpoint packs a 16-bit output id (v & 0xFFFF) and an 8-bit
// level ((v >> 16) & 0xFF); the configuration stores them as whole values.
struct LFFCEvent {
  int32_t MainIndex = 0;
  int32_t SubIndex = 0;
  int32_t Breakpoints[kLFFCMaxBreakpoints] = {};
  int32_t BPCount = 0;  // 0 to 32
};

// The configuration interface, operations in slot order. The destructor
// comes last, so that it shifts no other slot.
class I_SynthLibConfigInfoMgr {
 public:
  // 0, 1: the section "SynthLibConfigInfo" (SynthLibConfigInfoSection.cpp).
  // Save: 1, or 0 when a write fails. Load: 1 (0 only for a null ini).
  virtual int Save(I_CUIniFile* ini) = 0;
  virtual int Load(I_CUIniFile* ini) = 0;
  // 2-6
  virtual void SetChannelNum(uint16_t value) = 0;
  virtual uint16_t GetChannelNum() = 0;
  // Channel 0 to 31; 0 (nothing done) or a null list for any other channel.
  virtual int ClearSpeechFormats(uint16_t channel) = 0;
  virtual int AddSpeechFormat(uint16_t channel, E_ResType type) = 0;
  virtual I_CUElementList<E_ResType>* GetSpeechFormatList(uint16_t channel) = 0;
  // 7-10
  virtual void SetNeedAdjustSpeechVolume(int32_t value) = 0;
  virtual int32_t GetNeedAdjustSpeechVolume() = 0;
  virtual void SetNeedReduceSpeechVolume(int32_t value) = 0;
  virtual int32_t GetNeedReduceSpeechVolume() = 0;
  // 11-15
  virtual void SetPolyphonyNum(uint16_t value) = 0;
  virtual uint16_t GetPolyphonyNum() = 0;
  virtual int ClearMelodyFormats(uint16_t channel) = 0;
  virtual int AddMelodyFormat(uint16_t channel, E_InstrumentType type) = 0;
  virtual I_CUElementList<E_InstrumentType>* GetMelodyFormatList(uint16_t channel) = 0;
  // 16-23. The resource pipeline's "mode value", read by slot number, is
  // expected to be slot 21 (GetEnableSIM).
  virtual void SetNeedAdjustMelodyVolume(int32_t value) = 0;
  virtual int32_t GetNeedAdjustMelodyVolume() = 0;
  virtual void SetOptionFunctionFlag(int32_t value) = 0;
  virtual int32_t GetOptionFunctionFlag() = 0;
  virtual void SetEnableSIM(int32_t value) = 0;
  virtual int32_t GetEnableSIM() = 0;
  virtual void SetSIMType(int32_t value) = 0;
  virtual int32_t GetSIMType() = 0;
  // 24-31
  virtual void SetExtMemoryChipSelectPinNum(uint16_t value) = 0;
  virtual uint16_t GetExtMemoryChipSelectPinNum() = 0;
  virtual void SetLibUsedRAM(uint16_t before, uint16_t after) = 0;
  // Null outputs are skipped.
  virtual void GetLibUsedRAM(uint16_t* before, uint16_t* after) = 0;
  virtual void SetStackUsedRAM(uint16_t value) = 0;
  virtual uint16_t GetStackUsedRAM() = 0;
  virtual void SetCapability(int32_t value) = 0;
  virtual int32_t GetCapability() = 0;
  // 32-45. Slot 41 (GetMidiFormat) is the switch that the build engine
  // reads as "play by index" by number.
  virtual void SetToneMelodyNums(int32_t value) = 0;
  virtual int32_t GetToneMelodyNums() = 0;
  virtual void SetWinMelodyNums(int32_t value) = 0;
  virtual int32_t GetWinMelodyNums() = 0;
  virtual void SetVoiceMelodyNums(int32_t value) = 0;
  virtual int32_t GetVoiceMelodyNums() = 0;
  virtual void SetMultiMidiNums(int32_t value) = 0;
  virtual int32_t GetMultiMidiNums() = 0;
  virtual void SetMidiFormat(int32_t value) = 0;
  virtual int32_t GetMidiFormat() = 0;
  virtual void SetEnvelopeReleaseType(int32_t value) = 0;
  virtual int32_t GetEnvelopeReleaseType() = 0;
  virtual void SetDefaultWaveTable(int32_t value) = 0;
  virtual int32_t GetDefaultWaveTable() = 0;
  // 46-49. Index 0 to 15 (LevelVelocity), 0 to 3 (MidiChannelNum).
  virtual int SetLevelVelocity(int32_t index, int32_t value) = 0;
  virtual int32_t GetLevelVelocity(int32_t index) = 0;
  virtual int SetMidiChannelNum(int32_t index, int32_t value) = 0;
  virtual int32_t GetMidiChannelNum(int32_t index) = 0;
  // 50-63
  virtual void SetSpeakerTypeValue(int32_t value) = 0;
  virtual int32_t GetSpeakerTypeValue() = 0;
  virtual void SetSpeakerSwitch(int32_t value) = 0;
  virtual int32_t GetSpeakerSwitch() = 0;
  virtual void SetSpeechPanEnable(int32_t value) = 0;
  virtual int32_t GetSpeechPanEnable() = 0;
  virtual void SetEVONums(int32_t value) = 0;
  virtual int32_t GetEVONums() = 0;
  virtual void SetEVOPWMLevelAdjustment(int32_t value) = 0;
  virtual int32_t GetEVOPWMLevelAdjustment() = 0;
  virtual void SetEVOPWMLevelAdjustmentDuty(int32_t value) = 0;
  virtual int32_t GetEVOPWMLevelAdjustmentDuty() = 0;
  virtual void SetEnablePLAYE(int32_t value) = 0;
  virtual int32_t GetEnablePLAYE() = 0;
  // 64, 65: not stored in the section.
  virtual void SetExtraValue1(int32_t value) = 0;
  virtual int32_t GetExtraValue1() = 0;
  // 66-77
  virtual void SetEnableLCD(int32_t value) = 0;
  virtual int32_t GetEnableLCD() = 0;
  virtual void SetEnableLCDGray(int32_t value) = 0;
  virtual int32_t GetEnableLCDGray() = 0;
  virtual void SetSetSilenceCondition(int32_t value) = 0;
  virtual int32_t GetSetSilenceCondition() = 0;
  virtual void SetSilencePCMRange(int32_t value) = 0;
  virtual int32_t GetSilencePCMRange() = 0;
  virtual void SetSilenceLimitLength(int32_t value) = 0;
  virtual int32_t GetSilenceLimitLength() = 0;
  virtual void SetMultiChannelControl(int32_t value) = 0;
  virtual int32_t GetMultiChannelControl() = 0;
  // 78-81
  virtual void SetCH10UsedChannel(int32_t value) = 0;
  virtual int32_t GetCH10UsedChannel() = 0;
  virtual void SetLouderSpeechEnable(int32_t value) = 0;
  virtual int32_t GetLouderSpeechEnable() = 0;
  // 82-85: not stored in the section. ExtraValue2 holds the speaker output
  // type and ExtraValue3 the noise-shaping setting of the build engine.
  virtual void SetExtraValue2(int32_t value) = 0;
  virtual int32_t GetExtraValue2() = 0;
  virtual void SetExtraValue3(int32_t value) = 0;
  virtual int32_t GetExtraValue3() = 0;
  // 86-91: lists owned by this object, not stored in the section.
  virtual I_CUStringList* GetExtraList1() = 0;
  virtual void ClearExtraList1() = 0;
  virtual I_CUStringList* GetExtraList2() = 0;
  virtual void ClearExtraList2() = 0;
  virtual I_CUStringList* GetExtraList3() = 0;
  virtual void ClearExtraList3() = 0;
  // 92-99
  virtual void SetLCDLIBTYPE(int32_t value) = 0;
  virtual int32_t GetLCDLIBTYPE() = 0;
  virtual void SetLCDCOMSEG(int32_t value) = 0;
  virtual int32_t GetLCDCOMSEG() = 0;
  virtual void SetLCDFUNCTIONS(int32_t value) = 0;
  virtual int32_t GetLCDFUNCTIONS() = 0;
  virtual void SetLCDSize(int32_t width, int32_t height) = 0;
  // Null outputs are skipped.
  virtual void GetLCDSize(int32_t* width, int32_t* height) = 0;
  // 100-107: note the get-before-set pairs.
  virtual void SetUseSpecialLCDLib(int32_t value) = 0;
  virtual int32_t GetUseSpecialLCDLib() = 0;
  virtual int32_t GetUseLCDKeyScan() = 0;
  virtual void SetUseLCDKeyScan(int32_t value) = 0;
  virtual void SetLCDKeyScanType(int32_t value) = 0;
  virtual int32_t GetLCDKeyScanType() = 0;
  virtual int32_t GetDynamicChannel() = 0;
  virtual void SetDynamicChannel(int32_t value) = 0;
  // 108-111
  virtual void SetFWLibUsedPage0RamSize(int32_t value) = 0;
  virtual int32_t GetFWLibUsedPage0RamSize() = 0;
  virtual void SetFWLibUsedNonPage0RamSize(int32_t value) = 0;
  virtual int32_t GetFWLibUsedNonPage0RamSize() = 0;
  // 112-115: not stored in the section. ExtraValue4 (slot 113 to read) is
  // the build engine's page-0 flag.
  virtual void SetExtraValue4(int32_t value) = 0;
  virtual int32_t GetExtraValue4() = 0;
  virtual void SetExtraValue5(int32_t value) = 0;
  virtual int32_t GetExtraValue5() = 0;
  // 116-121. The resource pipeline's "mode option", read by slot number, is
  // expected to be slot 119 (GetEnable64MBitSPI).
  virtual int32_t GetFWLibUsePage0Ram() = 0;
  virtual void SetFWLibUsePage0Ram(int32_t value) = 0;
  virtual void SetEnable64MBitSPI(int32_t value) = 0;
  virtual int32_t GetEnable64MBitSPI() = 0;
  virtual void SetMidiFixCHEnable(int32_t value) = 0;
  virtual int32_t GetMidiFixCHEnable() = 0;
  // 122, 123: index 0 to 15.
  virtual int SetMidiFixCHPolyphonyNum(int32_t index, int32_t value) = 0;
  virtual int32_t GetMidiFixCHPolyphonyNum(int32_t index) = 0;
  // 124-129
  virtual void SetEnvSharpDecayAmount(int32_t value) = 0;
  virtual int32_t GetEnvSharpDecayAmount() = 0;
  virtual void SetEnableStdSPI(int32_t value) = 0;
  virtual int32_t GetEnableStdSPI() = 0;
  virtual void SetCH10FixedToMidi1(int32_t value) = 0;
  virtual int32_t GetCH10FixedToMidi1() = 0;
  // 130-133: a null text stores empty text; the texts returned live in this
  // object until the field next changes.
  virtual void SetSPIROMSelectPin(const char* pin) = 0;
  virtual const char* GetSPIROMSelectPin() = 0;
  virtual void SetSPIFlashSelectPin(const char* pin) = 0;
  virtual const char* GetSPIFlashSelectPin() = 0;
  // 134-137
  virtual void SetSwitchBankFlag(int32_t value) = 0;
  virtual int32_t GetSwitchBankFlag() = 0;
  virtual void SetSIMChip(const char* chip) = 0;
  virtual const char* GetSIMChip() = 0;
  // 138-145
  virtual void SetSIMClock(int32_t value) = 0;
  virtual int32_t GetSIMClock() = 0;
  virtual void SetMixPlaySpeechMidi(int32_t value) = 0;
  virtual int32_t GetMixPlaySpeechMidi() = 0;
  virtual void SetSupportSkipSegment(int32_t value) = 0;
  virtual int32_t GetSupportSkipSegment() = 0;
  virtual void SetSupportGPIO_SPI(int32_t value) = 0;
  virtual int32_t GetSupportGPIO_SPI() = 0;
  // 146-152. Keys 0 to 23, groups 0 to 15, modes 0 to 3, compared unsigned
  // (a negative number counts as too large).
  // Number of keys whose port and pin are both 0 or more.
  virtual int32_t GetTouchKeyCount() = 0;
  // 1; 0 and nothing stored for a key or group out of range.
  virtual int SetTouchKeyThreshold(int32_t key, int32_t value, int32_t group) = 0;
  // The threshold, or -1 for a key or group out of range.
  virtual int32_t GetTouchKeyThreshold(int32_t key, int32_t group) = 0;
  // The set number is accepted and not used (only set 0 exists). 1; 0 for
  // a key out of range.
  virtual int SetTouchKeyIndex(int32_t key, int32_t set, int32_t port, int32_t pin) = 0;
  // 0 (outputs untouched) for a key out of range; else fills the outputs
  // and returns 1 when both are 0 or more, 0 otherwise.
  virtual int GetTouchKeyIndex(int32_t key, int32_t set, int32_t* port, int32_t* pin) = 0;
  virtual int SetTouchKeyMode(int32_t mode, int32_t port, int32_t pin) = 0;
  virtual int GetTouchKeyMode(int32_t mode, int32_t* port, int32_t* pin) = 0;
  // 153-164
  virtual void SetUserDefinedStackSize(int32_t value) = 0;
  virtual int32_t GetUserDefinedStackSize() = 0;
  virtual void SetUserDefinedStackEnable(int32_t value) = 0;
  virtual int32_t GetUserDefinedStackEnable() = 0;
  virtual void SetISCueWeave(int32_t value) = 0;
  virtual int32_t GetISCueWeave() = 0;
  virtual void SetEnableSpeechDBAdjustment(int32_t value) = 0;
  virtual int32_t GetEnableSpeechDBAdjustment() = 0;
  virtual void SetSpeechDBAdjustmentValue(double value) = 0;
  virtual double GetSpeechDBAdjustmentValue() = 0;
  virtual void SetPlayByIndexEnable(int32_t value) = 0;
  virtual int32_t GetPlayByIndexEnable() = 0;
  // 165-178: stop mode. Both paths always hold the same number of entries.
  // Path 0 or 1, entry 0 to count-1: anything else gives 0 and touches
  // nothing.
  virtual int32_t GetStopModeEntryCount() = 0;
  // Resizes both paths: new entries are zero, surplus entries go from the
  // end. 1; 0 (nothing changed) for a count below 0 or above 65,535.
  virtual int SetStopModeEntryCount(int32_t count) = 0;
  virtual int GetStopModeBPPortPin(int32_t path, int32_t entry, int32_t* port, int32_t* pin) = 0;
  virtual int SetStopModeBPPortPin(int32_t path, int32_t entry, int32_t port, int32_t pin) = 0;
  virtual int32_t GetStopModeBPMode(int32_t path, int32_t entry) = 0;
  virtual int SetStopModeBPMode(int32_t path, int32_t entry, int32_t value) = 0;
  virtual int32_t GetStopModeBPType(int32_t path, int32_t entry) = 0;
  virtual int SetStopModeBPType(int32_t path, int32_t entry, int32_t value) = 0;
  virtual int32_t GetStopModeBPLevel(int32_t path, int32_t entry) = 0;
  virtual int SetStopModeBPLevel(int32_t path, int32_t entry, int32_t value) = 0;
  virtual int32_t GetStopModeBPWkEn(int32_t path, int32_t entry) = 0;
  virtual int SetStopModeBPWkEn(int32_t path, int32_t entry, int32_t value) = 0;
  virtual int32_t GetStopModePath(int32_t path) = 0;
  virtual int SetStopModePath(int32_t path, int32_t value) = 0;
  // 179-184
  virtual int32_t GetLFFC_Enable() = 0;
  virtual void SetLFFC_Enable(int32_t value) = 0;
  virtual int32_t GetLFFC_LightOnTh() = 0;
  // 0 and nothing stored above 255.
  virtual int SetLFFC_LightOnTh(int32_t value) = 0;
  virtual int32_t GetLFFC_LightOffTh() = 0;
  // 0 and nothing stored below 0.
  virtual int SetLFFC_LightOffTh(int32_t value) = 0;
  // 185-188: LFFC events, index 0 to count-1 (else 0, nothing touched).
  virtual int32_t GetLFFCEventCount() = 0;
  // As SetStopModeEntryCount.
  virtual int SetLFFCEventCount(int32_t count) = 0;
  // Fills the outputs (null ones skipped): the count at most 32, and the
  // event's own breakpoint array, valid until the event list changes.
  virtual int GetLFFCEvent(int32_t event, int32_t* mainIndex, int32_t* subIndex, int32_t* count,
                           const int32_t** breakpoints) = 0;
  // Stores both indexes and the count limited to 0..32, and copies that
  // many breakpoints. 0 (nothing changed) for a null array with a count
  // above 0.
  virtual int SetLFFCEvent(int32_t event, int32_t mainIndex, int32_t subIndex, int32_t count,
                           const int32_t* breakpoints) = 0;
  // 189-192
  virtual void SetSPIFlashBlockProtectionEnable(int32_t value) = 0;
  virtual int32_t GetSPIFlashBlockProtectionEnable() = 0;
  virtual void SetSPIFlashBlockProtection(int32_t startAddr, int32_t size) = 0;
  // Null outputs are skipped.
  virtual void GetSPIFlashBlockProtection(int32_t* startAddr, int32_t* size) = 0;
  // 193
  virtual ~I_SynthLibConfigInfoMgr() = default;
};
