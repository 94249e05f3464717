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

#include <cstdint>
#include <vector>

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

// Copies the stop-mode wake-up configuration (entry count, every entry of
// both paths and both path values) from source to target. 1; 0 when either
// is null.
int CopySynthLibConfig(I_SynthLibConfigInfoMgr* source, I_SynthLibConfigInfoMgr* target);
// Compares the stop-mode wake-up configurations: 0 when equal, 1 at the
// first difference (or when either is null).
int CompareSynthLibConfig(I_SynthLibConfigInfoMgr* first, I_SynthLibConfigInfoMgr* second);

class C_SynthLibConfigInfoMgr : public I_SynthLibConfigInfoMgr {
 public:
  // Every field at its start value.
  C_SynthLibConfigInfoMgr();
  ~C_SynthLibConfigInfoMgr() override;
  C_SynthLibConfigInfoMgr(const C_SynthLibConfigInfoMgr&) = delete;
  C_SynthLibConfigInfoMgr& operator=(const C_SynthLibConfigInfoMgr&) = delete;

  int Save(I_CUIniFile* ini) override;
  int Load(I_CUIniFile* ini) override;

  void SetChannelNum(uint16_t value) override { m_ChannelNum = value; }
  uint16_t GetChannelNum() override { return m_ChannelNum; }
  int ClearSpeechFormats(uint16_t channel) override;
  int AddSpeechFormat(uint16_t channel, E_ResType type) override;
  I_CUElementList<E_ResType>* GetSpeechFormatList(uint16_t channel) override;
  void SetNeedAdjustSpeechVolume(int32_t value) override { m_NeedAdjustSpeechVolume = value; }
  int32_t GetNeedAdjustSpeechVolume() override { return m_NeedAdjustSpeechVolume; }
  void SetNeedReduceSpeechVolume(int32_t value) override { m_NeedReduceSpeechVolume = value; }
  int32_t GetNeedReduceSpeechVolume() override { return m_NeedReduceSpeechVolume; }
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
  void SetMidiFormat(int32_t value) override { m_MidiFormat = value; }
  int32_t GetMidiFormat() override { return m_MidiFormat; }
  void SetEnvelopeReleaseType(int32_t value) override { m_EnvelopeReleaseType = value; }
  int32_t GetEnvelopeReleaseType() override { return m_EnvelopeReleaseType; }
  void SetDefaultWaveTable(int32_t value) override { m_DefaultWaveTable = value; }
  int32_t GetDefaultWaveTable() override { return m_DefaultWaveTable; }
  int SetLevelVelocity(int32_t index, int32_t value) override;
  int32_t GetLevelVelocity(int32_t index) override;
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
  I_CUStringList* GetExtraList1() override { return &m_ExtraList1; }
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
  void SetLCDSize(int32_t width, int32_t height) override;
  void GetLCDSize(int32_t* width, int32_t* height) override;
  void SetUseSpecialLCDLib(int32_t value) override { m_UseSpecialLCDLib = value; }
  int32_t GetUseSpecialLCDLib() override { return m_UseSpecialLCDLib; }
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
  void SetMidiFixCHEnable(int32_t value) override { m_MidiFixCHEnable = value; }
  int32_t GetMidiFixCHEnable() override { return m_MidiFixCHEnable; }
  int SetMidiFixCHPolyphonyNum(int32_t index, int32_t value) override;
  int32_t GetMidiFixCHPolyphonyNum(int32_t index) override;
  void SetEnvSharpDecayAmount(int32_t value) override { m_EnvSharpDecayAmount = value; }
  int32_t GetEnvSharpDecayAmount() override { return m_EnvSharpDecayAmount; }
  void SetEnableStdSPI(int32_t value) override { m_EnableStdSPI = value; }
  int32_t GetEnableStdSPI() override { return m_EnableStdSPI; }
  void SetCH10FixedToMidi1(int32_t value) override { m_CH10FixedToMidi1 = value; }
  int32_t GetCH10FixedToMidi1() override { return m_CH10FixedToMidi1; }
  void SetSPIROMSelectPin(const char* pin) override { m_SPIROMSelectPin = pin; }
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
  int32_t GetTouchKeyCount() override;
  int SetTouchKeyThreshold(int32_t key, int32_t value, int32_t group) override;
  int32_t GetTouchKeyThreshold(int32_t key, int32_t group) override;
  int SetTouchKeyIndex(int32_t key, int32_t set, int32_t port, int32_t pin) override;
  int GetTouchKeyIndex(int32_t key, int32_t set, int32_t* port, int32_t* pin) override;
  int SetTouchKeyMode(int32_t mode, int32_t port, int32_t pin) override;
  int GetTouchKeyMode(int32_t mode, int32_t* port, int32_t* pin) override;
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
  void SetSpeechDBAdjustmentValue(double value) override { m_SpeechDBAdjustmentValue = value; }
  double GetSpeechDBAdjustmentValue() override { return m_SpeechDBAdjustmentValue; }
  void SetPlayByIndexEnable(int32_t value) override { m_PlayByIndexEnable = value; }
  int32_t GetPlayByIndexEnable() override { return m_PlayByIndexEnable; }
  int32_t GetStopModeEntryCount() override;
  int SetStopModeEntryCount(int32_t count) override;
  int GetStopModeBPPortPin(int32_t path, int32_t entry, int32_t* port, int32_t* pin) override;
  int SetStopModeBPPortPin(int32_t path, int32_t entry, int32_t port, int32_t pin) override;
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
  int SetLFFC_LightOnTh(int32_t value) override;
  int32_t GetLFFC_LightOffTh() override { return m_LFFC_LightOffTh; }
  int SetLFFC_LightOffTh(int32_t value) override;
  int32_t GetLFFCEventCount() override;
  int SetLFFCEventCount(int32_t count) override;
  int GetLFFCEvent(int32_t event, int32_t* mainIndex, int32_t* subIndex, int32_t* count,
                   const int32_t** breakpoints) override;
  int SetLFFCEvent(int32_t event, int32_t mainIndex, int32_t subIndex, int32_t count,
                   const int32_t* breakpoints) override;
  void SetSPIFlashBlockProtectionEnable(int32_t value) override {
    m_SPIFlashBlockProtectionEnable = value;
  }
  int32_t GetSPIFlashBlockProtectionEnable() override { return m_SPIFlashBlockProtectionEnable; }
  void SetSPIFlashBlockProtection(int32_t startAddr, int32_t size) override;
  void GetSPIFlashBlockProtection(int32_t* startAddr, int32_t* size) override;

 private:
  // The stop-mode entry of a path, or null when the path or the entry is out
  // of range.
  StopModeEntry* FindStopModeEntry(int32_t path, int32_t entry);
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
  int32_t m_LevelVelocity[kLevelVelocityCount] = {};
  int32_t m_MidiChannelNum[kMidiChannelNumCount] = {};
  int32_t m_SpeakerTypeValue = 0;
  int32_t m_SpeakerSwitch = 0;
  int32_t m_SpeechPanEnable = 0;
  int32_t m_EVONums = 0;
  int32_t m_EVOPWMLevelAdjustment = 0;
  int32_t m_EVOPWMLevelAdjustmentDuty = 1;
  int32_t m_EnablePLAYE = 0;
  int32_t m_ExtraValue1 = 0;
  int32_t m_EnableLCD = 0;
  int32_t m_EnableLCDGray = 0;
  int32_t m_SetSilenceCondition = 0;
  int32_t m_SilencePCMRange = 0;
  int32_t m_SilenceLimitLength = 0;
  int32_t m_MultiChannelControl = 0;
  int32_t m_LouderSpeechEnable = 1;
  int32_t m_Enable64MBitSPI = 0;
  int32_t m_CH10UsedChannel = 0;
  C_CUElementList<E_ResType> m_SpeechFormats[kSynthChannelCount];
  C_CUElementList<E_InstrumentType> m_MelodyFormats[kSynthChannelCount];
  int32_t m_LCDLIBTYPE = -1;
  int32_t m_LCDCOMSEG = -1;
  int32_t m_LCDFUNCTIONS = 0;
  int32_t m_LCDWIDTH = 64;
  int32_t m_LCDHIGH = 32;
  int32_t m_UseSpecialLCDLib = 0;
  int32_t m_UseLCDKeyScan = 0;
  int32_t m_LCDKeyScanType = 0;
  int32_t m_DynamicChannel = 0;
  int32_t m_FWLibUsePage0Ram = 1;
  int32_t m_ExtraValue2 = 0;  // speaker output type (build engine, slots 82/83)
  int32_t m_ExtraValue3 = 0;  // noise shaping (build engine, slots 84/85)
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
  C_CUString m_SPIROMSelectPin{"BP0.0"};
  C_CUString m_SPIFlashSelectPin{"BP0.1"};
  int32_t m_SwitchBankFlag = 192;
  C_CUString m_SIMChip;
  int32_t m_SIMClock = 0;
  int32_t m_MixPlaySpeechMidi = 1;
  int32_t m_SupportSkipSegment = 0;
  int32_t m_SupportGPIO_SPI = 0;
  int32_t m_TouchKeyThreshold[kTouchKeyGroupCount][kTouchKeyCount] = {};
  int32_t m_TouchKeyIndexPort[kTouchKeyCount] = {};
  int32_t m_TouchKeyIndexPin[kTouchKeyCount] = {};
  int32_t m_TouchKeyModePort[kTouchKeyModeCount] = {};
  int32_t m_TouchKeyModePin[kTouchKeyModeCount] = {};
  int32_t m_UserDefinedStackSize = 0;
  int32_t m_UserDefinedStackEnable = 0;
  int32_t m_ISCueWeave = 0;
  int32_t m_EnableSpeechDBAdjustment = 0;
  double m_SpeechDBAdjustmentValue = 0.0;
  int32_t m_PlayByIndexEnable = 0;
  // One list per path; both always hold the same number of entries.
  std::vector<StopModeEntry> m_StopModeEntries[kStopModePathCount];
  int32_t m_StopModePath[kStopModePathCount] = {};
  int32_t m_LFFC_Enable = 0;
  int32_t m_LFFC_LightOnTh = 252;
  int32_t m_LFFC_LightOffTh = 3;
  std::vector<LFFCEvent> m_LFFCEvents;
  int32_t m_SPIFlashBlockProtectionEnable = 0;
  int32_t m_SPIFlashBlockProtectionStartAddr = 0;
  int32_t m_SPIFlashBlockProtectionSize = 0;
};
