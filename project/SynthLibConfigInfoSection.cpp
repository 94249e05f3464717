// Save and Load of the project-file section "SynthLibConfigInfo".
//
// Both work through the configuration's own accessors, so that the section
// format stays apart from the data model. Save writes the keys in the
// section's documented order; Load reads them in the same order (except that
// "EnableStdSPI" comes before "EnableSIM", whose value decides whether
// "SIMType" is read at all).
//
// The section is not trusted: every count read from it is bounded before it
// sizes or indexes anything (channel counts to the 32 format lists, negative
// counts to 0, breakpoint counts to 32, other counts to 65,535), and Load
// empties the lists it fills, so that loading twice equals loading once.
#include "project/SynthLibConfig.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

namespace {

// Save and Load both address this one section through the two wrapper classes below, so a change
// here moves both sides together, and values stored under the old name would no longer be found.
constexpr const char* kSynthLibSection = "SynthLibConfigInfo";

// A key name from a pattern ("LevelVelocity%d", ...).
C_CUString KeyName(const char* pattern, ...) __attribute__((format(printf, 1, 2)));
// Formats into a fixed buffer and returns a copy, so the result outlives the call. vsnprintf cuts
// text that does not fit in 63 characters and still ends it with a null. The patterns used here
// stay well under that even with the widest int arguments; a longer new pattern could be cut until
// two keys share a name. Example: "Channel%02d_SpeechFormat%02d" with 3 and 0 gives
// "Channel03_SpeechFormat00".
C_CUString KeyName(const char* pattern, ...) {
  char text[64];
  va_list args;
  va_start(args, pattern);
  std::vsnprintf(text, sizeof text, pattern, args);
  va_end(args);
  return C_CUString(text);
}

// Writes the section's keys, creating the section when missing. A checked
// write that fails ends Save at once; any other write that fails lets Save
// go on but still makes its result 0, so that a lost key is never reported
// as saved.
class C_SectionWriter {
 public:
  // Keeps the pointer without a null check; Save tests it before building the writer.
  explicit C_SectionWriter(I_CUIniFile* ini) : m_ini(ini) {}

  // For keys whose failure must stop the save. It also sets the shared failure flag, but callers
  // act on the returned false, which they pass up to Save.
  bool Checked(const char* key, int32_t value) {
    if (m_ini->SetInt(kSynthLibSection, key, value, 1)) return true;
    m_failed = true;
    return false;
  }
  // Gives the caller no result: the failure stays in m_failed and comes out through Failed() at
  // the end of Save. Use it where the keys that follow are still worth writing.
  void Int(const char* key, int32_t value) {
    if (!m_ini->SetInt(kSynthLibSection, key, value, 1)) m_failed = true;
  }
  // A null text is stored as an empty string, which C_SectionReader::Text gives back just as it
  // does for an absent key.
  void Text(const char* key, const char* value) {
    if (!m_ini->SetString(kSynthLibSection, key, value ? value : "", 1, 0, 0)) m_failed = true;
  }
  void Float(const char* key, double value) {
    if (!m_ini->SetFloat(kSynthLibSection, key, value, 1)) m_failed = true;
  }
  // Sticky: once one write has failed, later successful writes do not clear it.
  bool Failed() const { return m_failed; }

 private:
  // Borrowed from the caller of Save and not released here; it has to stay valid as long as the
  // writer is used.
  I_CUIniFile* m_ini;
  bool m_failed = false;
};

// Counterpart of C_SectionWriter, without a failure state: an absent key simply yields the
// caller's default. A loader therefore cannot tell a missing key from one that holds the default
// value.
class C_SectionReader {
 public:
  explicit C_SectionReader(I_CUIniFile* ini) : m_ini(ini) {}

  int32_t Int(const char* key, int32_t defaultValue) {
    return m_ini->GetInt(kSynthLibSection, key, defaultValue);
  }
  // An absent key reads as empty text.
  const char* Text(const char* key) {
    // The null check turns an absent key into "", so the pin and chip setters receive a real
    // string.
    const char* value = m_ini->GetString(kSynthLibSection, key, 0, 0);
    return value ? value : "";
  }
  double Float(const char* key, double defaultValue) {
    return m_ini->GetFloat(kSynthLibSection, key, defaultValue);
  }

 private:
  I_CUIniFile* m_ini;
};

// The number of format lists a channel count reaches.
int32_t ChannelsInUse(int32_t count) { return std::clamp(count, 0, kSynthChannelCount); }

// ---- Saving ----------------------------------------------------------------

// Writes each list value at positions 0, 1, ... and then a closing 0; only
// the values are checked.
template <typename T>
bool SaveFormatList(C_SectionWriter& out, const char* pattern, int32_t channel,
                    I_CUElementList<T>* list) {
  // Declared outside the loop because its final value names the closing key. A null list leaves it
  // at 0, so such a channel is written as just an end mark at position 00.
  int32_t position = 0;
  for (; list && position < list->GetCount(); ++position) {
    T value{};
    list->GetAt(position, &value);
    // The temporary C_CUString lives until the end of the full expression, so its c_str() stays
    // valid during the write. The same holds for the other KeyName(...).c_str() arguments in these
    // functions.
    if (!out.Checked(KeyName(pattern, channel, position).c_str(), value)) return false;
  }
  // LoadFormatList stops at this 0, so keys left from an earlier, longer list are not read. If
  // channel 0 shrinks from three formats to one, position 00 holds the format, 01 becomes 0, and
  // the old value at 02 is out of reach. It follows that 0 cannot serve as a format value inside a
  // list.
  out.Int(KeyName(pattern, channel, position).c_str(), 0);
  return true;
}

// "ChannelNum" through "Capability": every write checked.
bool SaveChannelsAndLibrary(C_SectionWriter& out, I_SynthLibConfigInfoMgr& config) {
  // The count is written as held, while the loop below stops at the last format list. A count of
  // 40 would be stored as 40 with lists for channels 0 to 31, and Load would bring it back as 32.
  if (!out.Checked("ChannelNum", config.GetChannelNum())) return false;
  for (int32_t c = 0; c < ChannelsInUse(config.GetChannelNum()); ++c) {
    auto* list = config.GetSpeechFormatList(static_cast<uint16_t>(c));
    if (!SaveFormatList(out, "Channel%02d_SpeechFormat%02d", c, list)) return false;
  }
  // The || chain stops at the first failed write, so the keys after it are not attempted.
  if (!out.Checked("SpeechPanEnable", config.GetSpeechPanEnable()) ||
      !out.Checked("NeedAdjustSpeechVolume", config.GetNeedAdjustSpeechVolume()) ||
      !out.Checked("NeedReduceSpeechVolume", config.GetNeedReduceSpeechVolume()) ||
      !out.Checked("PolyphonyNum", config.GetPolyphonyNum())) {
    return false;
  }
  // Melody lists are counted by PolyphonyNum, not ChannelNum. The two counts are independent, so a
  // channel may have a speech list and no melody list, or the reverse.
  for (int32_t c = 0; c < ChannelsInUse(config.GetPolyphonyNum()); ++c) {
    auto* list = config.GetMelodyFormatList(static_cast<uint16_t>(c));
    if (!SaveFormatList(out, "Channel%02d_MelodyFormat%02d", c, list)) return false;
  }
  // One accessor returns both RAM figures, so they are fetched before the chain and written under
  // two keys further down.
  uint16_t ramBefore = 0, ramAfter = 0;
  config.GetLibUsedRAM(&ramBefore, &ramAfter);
  // Evaluated left to right with short-circuit, so the order of the operands is the order of the
  // keys, and the first failure leaves the rest unwritten. SIMType is written even when EnableSIM
  // is 0; Load then ignores it.
  return out.Checked("NeedAdjustMelodyVolume", config.GetNeedAdjustMelodyVolume()) &&
         out.Checked("OptionFunctionFlag", config.GetOptionFunctionFlag()) &&
         out.Checked("EVONums", config.GetEVONums()) &&
         out.Checked("EVOPWMLevelAdjustment", config.GetEVOPWMLevelAdjustment()) &&
         out.Checked("EVOPWMLevelAdjustmentDuty", config.GetEVOPWMLevelAdjustmentDuty()) &&
         out.Checked("EnablePLAYE", config.GetEnablePLAYE()) &&
         out.Checked("EnableLCD", config.GetEnableLCD()) &&
         out.Checked("EnableLCDGray", config.GetEnableLCDGray()) &&
         out.Checked("SetSilenceCondition", config.GetSetSilenceCondition()) &&
         out.Checked("SilencePCMRange", config.GetSilencePCMRange()) &&
         out.Checked("SilenceLimitLength", config.GetSilenceLimitLength()) &&
         out.Checked("MultiChannelControl", config.GetMultiChannelControl()) &&
         out.Checked("EnableSIM", config.GetEnableSIM()) &&
         out.Checked("EnableStdSPI", config.GetEnableStdSPI()) &&
         out.Checked("SIMType", config.GetSIMType()) &&
         out.Checked("ExtMemoryChipSelectPinNum", config.GetExtMemoryChipSelectPinNum()) &&
         out.Checked("LibUsedRAMBeforeUserRAM", ramBefore) &&
         out.Checked("LibUsedRAMAfterUserRAM", ramAfter) &&
         out.Checked("StackUsedRAM", config.GetStackUsedRAM()) &&
         out.Checked("Capability", config.GetCapability());
}

// "ToneMelodyNums" through "CH10UsedChannel"; only the last is checked.
bool SaveMidi(C_SectionWriter& out, I_SynthLibConfigInfoMgr& config) {
  // Failures from here up to the last key are remembered but do not stop the function, so it can
  // return true although a key was lost. Save still returns 0 then, through Failed().
  out.Int("ToneMelodyNums", config.GetToneMelodyNums());
  out.Int("WinMelodyNums", config.GetWinMelodyNums());
  out.Int("VoiceMelodyNums", config.GetVoiceMelodyNums());
  out.Int("MultiMidiNums", config.GetMultiMidiNums());
  out.Int("MidiFormat", config.GetMidiFormat());
  out.Int("EnvelopeReleaseType", config.GetEnvelopeReleaseType());
  out.Int("DefaultWaveTable", config.GetDefaultWaveTable());
  // Key names count from 1 and accessor indexes from 0: index 0 is stored as "LevelVelocity1". The
  // MidiChannelNum keys below and the MidiFixCH keys follow the same rule, and the loaders mirror
  // it.
  for (int32_t i = 0; i < kLevelVelocityCount; ++i) {
    out.Int(KeyName("LevelVelocity%d", i + 1).c_str(), config.GetLevelVelocity(i));
  }
  for (int32_t i = 0; i < kMidiChannelNumCount; ++i) {
    out.Int(KeyName("MidiChannelNum%d", i + 1).c_str(), config.GetMidiChannelNum(i));
  }
  out.Int("CH10FixedToMidi1", config.GetCH10FixedToMidi1());
  out.Int("SpeakerTypeValue", config.GetSpeakerTypeValue());
  out.Int("SpeakerSwitch", config.GetSpeakerSwitch());
  return out.Checked("CH10UsedChannel", config.GetCH10UsedChannel());
}

// "LouderSpeechEnable" through "SupportGPIO_SPI".
void SaveLcdAndMemory(C_SectionWriter& out, I_SynthLibConfigInfoMgr& config) {
  out.Int("LouderSpeechEnable", config.GetLouderSpeechEnable());
  out.Int("LCDLIBTYPE", config.GetLCDLIBTYPE());
  out.Int("LCDCOMSEG", config.GetLCDCOMSEG());
  out.Int("LCDFUNCTIONS", config.GetLCDFUNCTIONS());
  int32_t width = 0, height = 0;
  config.GetLCDSize(&width, &height);
  out.Int("LCDWIDTH", width);
  out.Int("LCDHIGH", height);
  out.Int("UseSpecialLCDLib", config.GetUseSpecialLCDLib());
  out.Int("UseLCDKeyScan", config.GetUseLCDKeyScan());
  out.Int("LCDKeyScanType", config.GetLCDKeyScanType());
  out.Int("DynamicChannel", config.GetDynamicChannel());
  out.Int("FWLibUsedPage0RamSize", config.GetFWLibUsedPage0RamSize());
  out.Int("FWLibUsedNonPage0RamSize", config.GetFWLibUsedNonPage0RamSize());
  out.Int("FWLibUsePage0Ram", config.GetFWLibUsePage0Ram());
  out.Int("Enable64MBitSPI", config.GetEnable64MBitSPI());
  out.Int("MidiFixCHEnable", config.GetMidiFixCHEnable());
  // With the fixed-channel option off, zeros are written in place of the held numbers. The keys
  // are still written, so numbers from an earlier save with the option on do not stay in the
  // section.
  const bool fixed = config.GetMidiFixCHEnable() != 0;
  for (int32_t i = 0; i < kMidiFixChannelCount; ++i) {
    out.Int(KeyName("MidiFixCH%dPolyphonyNum", i + 1).c_str(),
            fixed ? config.GetMidiFixCHPolyphonyNum(i) : 0);
  }
  out.Int("EnvSharpDecayAmount", config.GetEnvSharpDecayAmount());
  out.Text("SPIROMSelectPin", config.GetSPIROMSelectPin());
  out.Text("SPIFlashSelectPin", config.GetSPIFlashSelectPin());
  out.Int("SwitchBankFlag", config.GetSwitchBankFlag());
  out.Text("SIMChip", config.GetSIMChip());
  out.Int("SIMClock", config.GetSIMClock());
  out.Int("MixPlaySpeechMidi", config.GetMixPlaySpeechMidi());
  out.Int("SupportSkipSegment", config.GetSupportSkipSegment());
  out.Int("SupportGPIO_SPI", config.GetSupportGPIO_SPI());
}

// Writes index pairs, then thresholds, then mode pairs. The 0 in "TouchKeyIndexPort0_%d" is a
// fixed part of the name and matches the 0 passed to the accessor; only the key number varies.
void SaveTouchKeys(C_SectionWriter& out, I_SynthLibConfigInfoMgr& config) {
  for (int32_t key = 0; key < kTouchKeyCount; ++key) {
    // Starts at -1, the same value LoadTouchKeys uses for an absent port or pin. The mode pairs
    // below do the same.
    int32_t port = -1, pin = -1;
    config.GetTouchKeyIndex(key, 0, &port, &pin);
    out.Int(KeyName("TouchKeyIndexPort0_%d", key).c_str(), port);
    out.Int(KeyName("TouchKeyIndexPin0_%d", key).c_str(), pin);
  }
  // Group 0 has no group number in its key names, so it gets its own loop and the next one starts
  // at 1. Key 5 is "TouchKeyThreshold5" in group 0 and "TouchKeyThreshold1_5" in group 1. The name
  // puts the group first, while the accessor takes the key first.
  for (int32_t key = 0; key < kTouchKeyCount; ++key) {
    out.Int(KeyName("TouchKeyThreshold%d", key).c_str(), config.GetTouchKeyThreshold(key, 0));
  }
  for (int32_t group = 1; group < kTouchKeyGroupCount; ++group) {
    for (int32_t key = 0; key < kTouchKeyCount; ++key) {
      out.Int(KeyName("TouchKeyThreshold%d_%d", group, key).c_str(),
              config.GetTouchKeyThreshold(key, group));
    }
  }
  for (int32_t mode = 0; mode < kTouchKeyModeCount; ++mode) {
    int32_t port = -1, pin = -1;
    config.GetTouchKeyMode(mode, &port, &pin);
    out.Int(KeyName("TouchKeyModePort%d", mode).c_str(), port);
    out.Int(KeyName("TouchKeyModePin%d", mode).c_str(), pin);
  }
}

// Stores one entry count that applies to each path, then per path its entries followed by the
// path's own value. Names carry path before entry: entry 3 of path 0 has its port under
// "StopModeBPPort0_3".
void SaveStopMode(C_SectionWriter& out, I_SynthLibConfigInfoMgr& config) {
  // Read once, so the stored count and the number of entries written for each path agree.
  const int32_t count = config.GetStopModeEntryCount();
  out.Int("StopModeIOStatusCount", count);
  for (int32_t path = 0; path < kStopModePathCount; ++path) {
    for (int32_t entry = 0; entry < count; ++entry) {
      int32_t port = 0, pin = 0;
      config.GetStopModeBPPortPin(path, entry, &port, &pin);
      out.Int(KeyName("StopModeBPPort%d_%d", path, entry).c_str(), port);
      out.Int(KeyName("StopModeBPPin%d_%d", path, entry).c_str(), pin);
      out.Int(KeyName("StopModeBPMode%d_%d", path, entry).c_str(),
              config.GetStopModeBPMode(path, entry));
      out.Int(KeyName("StopModeBPType%d_%d", path, entry).c_str(),
              config.GetStopModeBPType(path, entry));
      out.Int(KeyName("StopModeBPLevel%d_%d", path, entry).c_str(),
              config.GetStopModeBPLevel(path, entry));
      out.Int(KeyName("StopModeBPWkEn%d_%d", path, entry).c_str(),
              config.GetStopModeBPWkEn(path, entry));
    }
    out.Int(KeyName("StopModePath%d", path).c_str(), config.GetStopModePath(path));
  }
}

// Writes the settings, then the event count, then for each event its breakpoint count, its two
// indexes and its breakpoints. LoadLFFC needs both counts to know which numbered keys to ask for.
void SaveLFFC(C_SectionWriter& out, I_SynthLibConfigInfoMgr& config) {
  out.Int("LFFC_Enable", config.GetLFFC_Enable());
  out.Int("LFFC_LightOnTh", config.GetLFFC_LightOnTh());
  out.Int("LFFC_LightOffTh", config.GetLFFC_LightOffTh());
  const int32_t count = config.GetLFFCEventCount();
  out.Int("LFFC_EventCount", count);
  for (int32_t event = 0; event < count; ++event) {
    int32_t mainIndex = 0, subIndex = 0, bpCount = 0;
    // Receives a pointer to the event's breakpoints, which is read here and not freed. If it stays
    // null, the loop below writes no breakpoints, though bpCount is still stored as reported.
    const int32_t* breakpoints = nullptr;
    config.GetLFFCEvent(event, &mainIndex, &subIndex, &bpCount, &breakpoints);
    out.Int(KeyName("LFFC_Evt%dBPCount", event).c_str(), bpCount);
    out.Int(KeyName("LFFC_Evt%dMainIndex", event).c_str(), mainIndex);
    out.Int(KeyName("LFFC_Evt%dSubIndex", event).c_str(), subIndex);
    for (int32_t bp = 0; bp < bpCount && breakpoints; ++bp) {
      out.Int(KeyName("LFFC_Evt%dBP%d", event, bp).c_str(), breakpoints[bp]);
    }
  }
}

// ---- Loading ---------------------------------------------------------------

// Reads positions 0, 1, ... up to the first absent key or value 0. The
// list was emptied before.
template <typename T, typename AddFn>
void LoadFormatList(C_SectionReader& in, const char* pattern, int32_t channel, AddFn add) {
  // There is no stored length, so the first gap ends the list: with 5 at position 00, nothing at
  // 01 and 7 at 02, only 5 is added. T is named by the caller because the ini yields plain
  // integers and the add callback takes an enum.
  for (int32_t position = 0;; ++position) {
    const int32_t value = in.Int(KeyName(pattern, channel, position).c_str(), 0);
    if (value == 0) return;
    add(static_cast<T>(value));
  }
}

void LoadChannelsAndLibrary(C_SectionReader& in, I_SynthLibConfigInfoMgr& config) {
  // Clears the lists of all channels, not just those the section uses. Otherwise, going from 8
  // channels to 4 would leave old formats in channels 4 to 7, and the remaining lists would grow
  // with each load because formats are appended.
  for (uint16_t c = 0; c < kSynthChannelCount; ++c) {
    config.ClearSpeechFormats(c);
    config.ClearMelodyFormats(c);
  }
  // Clamped before the narrowing cast. The other way round, -1 would turn into 65,535 and then be
  // clamped to 32 instead of 0.
  const auto channels = static_cast<uint16_t>(ChannelsInUse(in.Int("ChannelNum", 0)));
  config.SetChannelNum(channels);
  for (uint16_t c = 0; c < channels; ++c) {
    LoadFormatList<E_ResType>(in, "Channel%02d_SpeechFormat%02d", c,
                              [&](E_ResType type) { config.AddSpeechFormat(c, type); });
  }
  config.SetSpeechPanEnable(in.Int("SpeechPanEnable", 0));
  config.SetNeedAdjustSpeechVolume(in.Int("NeedAdjustSpeechVolume", 0));
  config.SetNeedReduceSpeechVolume(in.Int("NeedReduceSpeechVolume", 0));
  const auto polyphony = static_cast<uint16_t>(ChannelsInUse(in.Int("PolyphonyNum", 0)));
  config.SetPolyphonyNum(polyphony);
  for (uint16_t c = 0; c < polyphony; ++c) {
    LoadFormatList<E_InstrumentType>(
        in, "Channel%02d_MelodyFormat%02d", c,
        [&](E_InstrumentType type) { config.AddMelodyFormat(c, type); });
  }
  config.SetNeedAdjustMelodyVolume(in.Int("NeedAdjustMelodyVolume", 0));
  config.SetOptionFunctionFlag(in.Int("OptionFunctionFlag", 0));
  // The mask keeps the low 16 bits and so wraps instead of clamping: 65,537 becomes 1 and -1
  // becomes 65,535.
  config.SetEVONums(in.Int("EVONums", 0) & 0xFFFF);
  config.SetEVOPWMLevelAdjustment(in.Int("EVOPWMLevelAdjustment", 0));
  // The default is the value now held, so an absent key leaves the duty unchanged, where its
  // neighbours fall back to 0.
  config.SetEVOPWMLevelAdjustmentDuty(
      in.Int("EVOPWMLevelAdjustmentDuty", config.GetEVOPWMLevelAdjustmentDuty()));
  config.SetEnablePLAYE(in.Int("EnablePLAYE", 0));
  config.SetEnableLCD(in.Int("EnableLCD", 0));
  config.SetEnableLCDGray(in.Int("EnableLCDGray", 0));
  config.SetSetSilenceCondition(in.Int("SetSilenceCondition", 0));
  config.SetSilencePCMRange(in.Int("SilencePCMRange", 0));
  config.SetSilenceLimitLength(in.Int("SilenceLimitLength", 0));
  config.SetMultiChannelControl(in.Int("MultiChannelControl", 0));
  config.SetEnableStdSPI(in.Int("EnableStdSPI", 0));
  config.SetEnableSIM(in.Int("EnableSIM", 0));
  // Asks the configuration, not the raw key, so it follows whatever SetEnableSIM has stored. With
  // SIM off, a SIMType in the section is passed over and 0 is set, which is why this line must
  // come after SetEnableSIM.
  config.SetSIMType(config.GetEnableSIM() ? in.Int("SIMType", 0) : 0);
  // The casts to uint16_t here and in the RAM values below keep the low 16 bits, so 65,536 would
  // load as 0.
  config.SetExtMemoryChipSelectPinNum(
      static_cast<uint16_t>(in.Int("ExtMemoryChipSelectPinNum", 0)));
  config.SetLibUsedRAM(static_cast<uint16_t>(in.Int("LibUsedRAMBeforeUserRAM", 0)),
                       static_cast<uint16_t>(in.Int("LibUsedRAMAfterUserRAM", 0)));
  config.SetStackUsedRAM(static_cast<uint16_t>(in.Int("StackUsedRAM", 0)));
  config.SetCapability(in.Int("Capability", 0));
}

// Mirrors SaveMidi key for key. An absent key resets its setting to 0, apart from the
// MidiChannelNum keys, which fall back to 4.
void LoadMidi(C_SectionReader& in, I_SynthLibConfigInfoMgr& config) {
  config.SetToneMelodyNums(in.Int("ToneMelodyNums", 0));
  config.SetWinMelodyNums(in.Int("WinMelodyNums", 0));
  config.SetVoiceMelodyNums(in.Int("VoiceMelodyNums", 0));
  config.SetMultiMidiNums(in.Int("MultiMidiNums", 0));
  config.SetMidiFormat(in.Int("MidiFormat", 0));
  config.SetEnvelopeReleaseType(in.Int("EnvelopeReleaseType", 0));
  config.SetDefaultWaveTable(in.Int("DefaultWaveTable", 0));
  for (int32_t i = 0; i < kLevelVelocityCount; ++i) {
    config.SetLevelVelocity(i, in.Int(KeyName("LevelVelocity%d", i + 1).c_str(), 0));
  }
  for (int32_t i = 0; i < kMidiChannelNumCount; ++i) {
    config.SetMidiChannelNum(i, in.Int(KeyName("MidiChannelNum%d", i + 1).c_str(), 4));
  }
  config.SetCH10FixedToMidi1(in.Int("CH10FixedToMidi1", 0));
  config.SetSpeakerTypeValue(in.Int("SpeakerTypeValue", 0));
  config.SetSpeakerSwitch(in.Int("SpeakerSwitch", 0));
  config.SetCH10UsedChannel(in.Int("CH10UsedChannel", 0));
}

// Several defaults here are not 0: an older or partial section gives a 64 by 32 LCD size, -1 for
// LCDLIBTYPE and LCDCOMSEG, 1 for LouderSpeechEnable and FWLibUsePage0Ram, and 192 for
// SwitchBankFlag. Changing a default changes how sections without that key load.
void LoadLcdAndMemory(C_SectionReader& in, I_SynthLibConfigInfoMgr& config) {
  config.SetLouderSpeechEnable(in.Int("LouderSpeechEnable", 1));
  config.SetLCDLIBTYPE(in.Int("LCDLIBTYPE", -1));
  config.SetLCDCOMSEG(in.Int("LCDCOMSEG", -1));
  config.SetLCDFUNCTIONS(in.Int("LCDFUNCTIONS", 0));
  // Read into a local first because C++ does not fix the order in which function arguments are
  // evaluated; this way LCDWIDTH is read before LCDHIGH. The port and pin pairs further down use
  // the same form.
  const int32_t width = in.Int("LCDWIDTH", 64);
  config.SetLCDSize(width, in.Int("LCDHIGH", 32));
  config.SetUseSpecialLCDLib(in.Int("UseSpecialLCDLib", 0));
  config.SetUseLCDKeyScan(in.Int("UseLCDKeyScan", 0));
  config.SetLCDKeyScanType(in.Int("LCDKeyScanType", 0));
  config.SetDynamicChannel(in.Int("DynamicChannel", 0));
  config.SetFWLibUsedPage0RamSize(in.Int("FWLibUsedPage0RamSize", 0));
  config.SetFWLibUsedNonPage0RamSize(in.Int("FWLibUsedNonPage0RamSize", 0));
  config.SetFWLibUsePage0Ram(in.Int("FWLibUsePage0Ram", 1));
  config.SetEnable64MBitSPI(in.Int("Enable64MBitSPI", 0));
  config.SetMidiFixCHEnable(in.Int("MidiFixCHEnable", 0));
  // Taken from the configuration after the setter has run. When it is off, the stored numbers are
  // not read and each channel is set to 0, matching what SaveLcdAndMemory writes in that case.
  const bool fixed = config.GetMidiFixCHEnable() != 0;
  for (int32_t i = 0; i < kMidiFixChannelCount; ++i) {
    config.SetMidiFixCHPolyphonyNum(
        i, fixed ? in.Int(KeyName("MidiFixCH%dPolyphonyNum", i + 1).c_str(), 0) : 0);
  }
  config.SetEnvSharpDecayAmount(in.Int("EnvSharpDecayAmount", 0));
  config.SetSPIROMSelectPin(in.Text("SPIROMSelectPin"));
  config.SetSPIFlashSelectPin(in.Text("SPIFlashSelectPin"));
  config.SetSwitchBankFlag(in.Int("SwitchBankFlag", 192));
  config.SetSIMChip(in.Text("SIMChip"));
  config.SetSIMClock(in.Int("SIMClock", 0));
  config.SetMixPlaySpeechMidi(in.Int("MixPlaySpeechMidi", 0));
  config.SetSupportSkipSegment(in.Int("SupportSkipSegment", 0));
  config.SetSupportGPIO_SPI(in.Int("SupportGPIO_SPI", 0));
}

// Uses -1 for any absent port, pin or threshold, so a key missing from the section overwrites the
// held value with -1 instead of leaving it alone.
void LoadTouchKeys(C_SectionReader& in, I_SynthLibConfigInfoMgr& config) {
  for (int32_t key = 0; key < kTouchKeyCount; ++key) {
    const int32_t port = in.Int(KeyName("TouchKeyIndexPort0_%d", key).c_str(), -1);
    config.SetTouchKeyIndex(key, 0, port, in.Int(KeyName("TouchKeyIndexPin0_%d", key).c_str(), -1));
  }
  for (int32_t key = 0; key < kTouchKeyCount; ++key) {
    // The setter takes key, value, group, while the getter takes key, group. Both trailing
    // arguments are integers, so swapping them would still compile.
    config.SetTouchKeyThreshold(key, in.Int(KeyName("TouchKeyThreshold%d", key).c_str(), -1), 0);
  }
  for (int32_t group = 1; group < kTouchKeyGroupCount; ++group) {
    for (int32_t key = 0; key < kTouchKeyCount; ++key) {
      const C_CUString name = KeyName("TouchKeyThreshold%d_%d", group, key);
      config.SetTouchKeyThreshold(key, in.Int(name.c_str(), -1), group);
    }
  }
  for (int32_t mode = 0; mode < kTouchKeyModeCount; ++mode) {
    const int32_t port = in.Int(KeyName("TouchKeyModePort%d", mode).c_str(), -1);
    config.SetTouchKeyMode(mode, port, in.Int(KeyName("TouchKeyModePin%d", mode).c_str(), -1));
  }
  // These last settings are not touch keys. They are read here because they follow the touch keys
  // in the section; Save writes them itself, right after SaveTouchKeys.
  config.SetUserDefinedStackSize(in.Int("UserDefinedStackSize", 0));
  config.SetUserDefinedStackEnable(in.Int("UserDefinedStackEnable", 0));
  config.SetISCueWeave(in.Int("ISCueWeave", 0));
  config.SetEnableSpeechDBAdjustment(in.Int("EnableSpeechDBAdjustment", 0));
  config.SetSpeechDBAdjustmentValue(in.Float("SpeechDBAdjustmentValue", 0.0));
  config.SetPlayByIndexEnable(in.Int("PlayByIndexEnable", 0));
}

void LoadStopMode(C_SectionReader& in, I_SynthLibConfigInfoMgr& config) {
  // Clamped because the count sets both the entry storage and the loop length: -3 becomes 0, so no
  // entries are read, and 1,000,000 becomes 65,535.
  const int32_t count = std::clamp(in.Int("StopModeIOStatusCount", 0), 0, kSynthMaxListCount);
  // Set before the loops so that the entries are stored at indexes below a count already in place.
  // Each entry then has all its fields assigned, with 0 for absent keys, so values from an earlier
  // load do not survive in it.
  config.SetStopModeEntryCount(count);
  for (int32_t path = 0; path < kStopModePathCount; ++path) {
    for (int32_t entry = 0; entry < count; ++entry) {
      const int32_t port = in.Int(KeyName("StopModeBPPort%d_%d", path, entry).c_str(), 0);
      const int32_t pin = in.Int(KeyName("StopModeBPPin%d_%d", path, entry).c_str(), 0);
      config.SetStopModeBPPortPin(path, entry, port, pin);
      config.SetStopModeBPMode(path, entry,
                               in.Int(KeyName("StopModeBPMode%d_%d", path, entry).c_str(), 0));
      config.SetStopModeBPType(path, entry,
                               in.Int(KeyName("StopModeBPType%d_%d", path, entry).c_str(), 0));
      config.SetStopModeBPLevel(path, entry,
                                in.Int(KeyName("StopModeBPLevel%d_%d", path, entry).c_str(), 0));
      config.SetStopModeBPWkEn(path, entry,
                               in.Int(KeyName("StopModeBPWkEn%d_%d", path, entry).c_str(), 0));
    }
    config.SetStopModePath(path, in.Int(KeyName("StopModePath%d", path).c_str(), 0));
  }
}

// The thresholds go through their setters, so that a value out of their
// range keeps the one held.
void LoadLFFC(C_SectionReader& in, I_SynthLibConfigInfoMgr& config) {
  // These three settings default to the values held, so a section without them leaves them as they
  // are. The event list below is different: without its count it becomes empty.
  config.SetLFFC_Enable(in.Int("LFFC_Enable", config.GetLFFC_Enable()));
  config.SetLFFC_LightOnTh(in.Int("LFFC_LightOnTh", config.GetLFFC_LightOnTh()));
  config.SetLFFC_LightOffTh(in.Int("LFFC_LightOffTh", config.GetLFFC_LightOffTh()));
  const int32_t count = std::clamp(in.Int("LFFC_EventCount", 0), 0, kSynthMaxListCount);
  config.SetLFFCEventCount(count);
  for (int32_t event = 0; event < count; ++event) {
    // This limit protects the fixed array below, which has exactly kLFFCMaxBreakpoints places. A
    // stored count of 100 is cut to 32, and breakpoints from 32 on are not read.
    const int32_t bpCount = std::clamp(
        in.Int(KeyName("LFFC_Evt%dBPCount", event).c_str(), 0), 0, kLFFCMaxBreakpoints);
    const int32_t mainIndex = in.Int(KeyName("LFFC_Evt%dMainIndex", event).c_str(), 0);
    const int32_t subIndex = in.Int(KeyName("LFFC_Evt%dSubIndex", event).c_str(), 0);
    // Zeroed anew for each event, so breakpoints of the previous event cannot leak into a shorter
    // one. The array ends with the loop pass, so the pointer handed to SetLFFCEvent is valid only
    // during that call.
    int32_t breakpoints[kLFFCMaxBreakpoints] = {};
    for (int32_t bp = 0; bp < bpCount; ++bp) {
      breakpoints[bp] = in.Int(KeyName("LFFC_Evt%dBP%d", event, bp).c_str(), 0);
    }
    config.SetLFFCEvent(event, mainIndex, subIndex, bpCount, breakpoints);
  }
}

}  // namespace

// Returns 1 when each write succeeded and 0 for a null ini or any failed write. It does not undo
// anything: after a failure, the keys already written stay in the ini object, so a result of 0 can
// leave a mix of new and old values.
int C_SynthLibConfigInfoMgr::Save(I_CUIniFile* ini) {
  if (!ini) return 0;
  C_SectionWriter out(ini);
  // The || keeps SaveMidi from running once the channel part has failed. After this line nothing
  // ends the save early; later failures show up in the final Failed() test.
  if (!SaveChannelsAndLibrary(out, *this) || !SaveMidi(out, *this)) return 0;
  SaveLcdAndMemory(out, *this);
  SaveTouchKeys(out, *this);
  out.Int("UserDefinedStackSize", GetUserDefinedStackSize());
  out.Int("UserDefinedStackEnable", GetUserDefinedStackEnable());
  out.Int("ISCueWeave", GetISCueWeave());
  out.Int("EnableSpeechDBAdjustment", GetEnableSpeechDBAdjustment());
  out.Float("SpeechDBAdjustmentValue", GetSpeechDBAdjustmentValue());
  out.Int("PlayByIndexEnable", GetPlayByIndexEnable());
  SaveStopMode(out, *this);
  SaveLFFC(out, *this);
  out.Int("SPIFlashBlockProtectionEnable", GetSPIFlashBlockProtectionEnable());
  // Start address and size come from one accessor as a pair and are written whether or not the
  // protection is enabled, so the range survives being switched off.
  int32_t startAddr = 0, size = 0;
  GetSPIFlashBlockProtection(&startAddr, &size);
  out.Int("SPIFlashBlockProtectionStartAddr", startAddr);
  out.Int("SPIFlashBlockProtectionSize", size);
  return out.Failed() ? 0 : 1;
}

// Returns 0 only for a null ini. A missing section still gives 1: the lists end up empty and the
// settings take their defaults, or keep the held value where the loader passes that as the
// default. Values are applied one by one as they are read, so the configuration is partly updated
// while this runs.
int C_SynthLibConfigInfoMgr::Load(I_CUIniFile* ini) {
  if (!ini) return 0;
  C_SectionReader in(ini);
  LoadChannelsAndLibrary(in, *this);
  LoadMidi(in, *this);
  LoadLcdAndMemory(in, *this);
  LoadTouchKeys(in, *this);
  LoadStopMode(in, *this);
  LoadLFFC(in, *this);
  const int32_t enable = in.Int("SPIFlashBlockProtectionEnable", 0);
  SetSPIFlashBlockProtectionEnable(enable);
  // The range is read and set even when the enable value is 0, matching Save, which writes it in
  // both cases.
  const int32_t startAddr = in.Int("SPIFlashBlockProtectionStartAddr", 0);
  SetSPIFlashBlockProtection(startAddr, in.Int("SPIFlashBlockProtectionSize", 0));
  return 1;
}
