// Every stored value of a section manager as text, so that two managers
// compare field by field with a readable difference.
#pragma once
#include "project/FlexpinPinMapInfo.h"
#include "project/IROptions.h"
#include "project/SynthLibConfig.h"

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace section_test {

// Every value the configuration holds, as text, so that two configurations
// compare field by field with a readable difference.
inline std::string Snapshot(I_SynthLibConfigInfoMgr& c) {
  std::ostringstream out;
  out << "channels " << c.GetChannelNum() << " polyphony " << c.GetPolyphonyNum() << "\n";
  // The loop runs over kSynthChannelCount, not over GetChannelNum(), so a format list left behind
  // on a channel past the current count still shows up as a difference. With a count of 1, channel
  // 1 is printed too, and formats still stored there make the two texts unequal.
  for (uint16_t ch = 0; ch < kSynthChannelCount; ++ch) {
    auto* speech = c.GetSpeechFormatList(ch);
    auto* melody = c.GetMelodyFormatList(ch);
    out << "ch" << ch << " speech";
    for (int32_t i = 0; i < speech->GetCount(); ++i) {
      E_ResType t{};
      speech->GetAt(i, &t);
      out << " " << t;
    }
    out << " melody";
    for (int32_t i = 0; i < melody->GetCount(); ++i) {
      E_InstrumentType t{};
      melody->GetAt(i, &t);
      out << " " << t;
    }
    out << "\n";
  }
  // These getters hand back pairs through pointers, so they are called ahead of the long stream
  // expressions. The locals are printed much later: width and height in the lcd part, start and
  // size on the closing protect line.
  uint16_t before = 0, after = 0;
  c.GetLibUsedRAM(&before, &after);
  int32_t width = 0, height = 0;
  c.GetLCDSize(&width, &height);
  int32_t start = 0, size = 0;
  c.GetSPIFlashBlockProtection(&start, &size);
  out << c.GetNeedAdjustSpeechVolume() << c.GetNeedReduceSpeechVolume() << " "
      << c.GetNeedAdjustMelodyVolume() << " " << c.GetOptionFunctionFlag() << " "
      << c.GetEnableSIM() << " " << c.GetSIMType() << " " << c.GetExtMemoryChipSelectPinNum()
      << " ram " << before << "/" << after << " " << c.GetStackUsedRAM() << " "
      << c.GetCapability() << "\nmelody " << c.GetToneMelodyNums() << c.GetWinMelodyNums()
      << c.GetVoiceMelodyNums() << c.GetMultiMidiNums() << " " << c.GetMidiFormat() << " "
      << c.GetEnvelopeReleaseType() << " " << c.GetDefaultWaveTable() << "\nvelocity";
  for (int32_t i = 0; i < kLevelVelocityCount; ++i) out << " " << c.GetLevelVelocity(i);
  out << "\nmidi channels";
  for (int32_t i = 0; i < kMidiChannelNumCount; ++i) out << " " << c.GetMidiChannelNum(i);
  out << "\nspeaker " << c.GetSpeakerTypeValue() << " " << c.GetSpeakerSwitch() << " "
      << c.GetSpeechPanEnable() << " evo " << c.GetEVONums() << " "
      << c.GetEVOPWMLevelAdjustment() << " " << c.GetEVOPWMLevelAdjustmentDuty() << " "
      << c.GetEnablePLAYE() << " extra " << c.GetExtraValue1() << c.GetExtraValue2()
      << c.GetExtraValue3() << c.GetExtraValue4() << c.GetExtraValue5() << " "
      << c.GetExtraList1()->GetCount() << c.GetExtraList2()->GetCount()
      << c.GetExtraList3()->GetCount() << "\nlcd " << c.GetEnableLCD() << c.GetEnableLCDGray()
      << " silence " << c.GetSetSilenceCondition() << " " << c.GetSilencePCMRange() << " "
      << c.GetSilenceLimitLength() << " " << c.GetMultiChannelControl() << " ch10 "
      << c.GetCH10UsedChannel() << " louder " << c.GetLouderSpeechEnable() << " lcdlib "
      << c.GetLCDLIBTYPE() << " " << c.GetLCDCOMSEG() << " " << c.GetLCDFUNCTIONS() << " "
      << width << "x" << height << " " << c.GetUseSpecialLCDLib() << c.GetUseLCDKeyScan()
      << c.GetLCDKeyScanType() << " dyn " << c.GetDynamicChannel() << " fw "
      << c.GetFWLibUsedPage0RamSize() << " " << c.GetFWLibUsedNonPage0RamSize() << " "
      << c.GetFWLibUsePage0Ram() << " spi64 " << c.GetEnable64MBitSPI() << " fix "
      << c.GetMidiFixCHEnable();
  for (int32_t i = 0; i < kMidiFixChannelCount; ++i) out << " " << c.GetMidiFixCHPolyphonyNum(i);
  // The pin names and the chip name stand in quotes so that an empty string is still visible, as
  // '', and a stray blank inside one shows in the difference.
  out << "\nenv " << c.GetEnvSharpDecayAmount() << " stdspi " << c.GetEnableStdSPI() << " "
      << c.GetCH10FixedToMidi1() << " pins '" << c.GetSPIROMSelectPin() << "' '"
      << c.GetSPIFlashSelectPin() << "' bank " << c.GetSwitchBankFlag() << " sim '"
      << c.GetSIMChip() << "' " << c.GetSIMClock() << " mix " << c.GetMixPlaySpeechMidi() << " "
      << c.GetSupportSkipSegment() << c.GetSupportGPIO_SPI() << "\ntouch " << c.GetTouchKeyCount();
  // Runs over kTouchKeyCount keys, because GetTouchKeyCount() leaves out keys whose pin is -1
  // while their port and thresholds are still stored and have to match. The result of
  // GetTouchKeyIndex is ignored for the same reason: it returns 0 for such a key but still fills
  // port and pin.
  for (int32_t key = 0; key < kTouchKeyCount; ++key) {
    int32_t port = 0, pin = 0;
    c.GetTouchKeyIndex(key, 0, &port, &pin);
    out << " " << port << "." << pin;
    for (int32_t group = 0; group < kTouchKeyGroupCount; ++group) {
      out << "," << c.GetTouchKeyThreshold(key, group);
    }
  }
  out << "\nmodes";
  for (int32_t mode = 0; mode < kTouchKeyModeCount; ++mode) {
    int32_t port = 0, pin = 0;
    c.GetTouchKeyMode(mode, &port, &pin);
    out << " " << port << "." << pin;
  }
  out << "\nstack " << c.GetUserDefinedStackSize() << " " << c.GetUserDefinedStackEnable()
      << " cw " << c.GetISCueWeave() << " db " << c.GetEnableSpeechDBAdjustment() << " "
      << c.GetSpeechDBAdjustmentValue() << " pbi " << c.GetPlayByIndexEnable() << "\nstop "
      << c.GetStopModeEntryCount();
  // Entry indexes stop at GetStopModeEntryCount(), since the entry getters refuse anything beyond
  // it. The path value is separate from the entries and is printed even when the count is 0.
  for (int32_t path = 0; path < kStopModePathCount; ++path) {
    for (int32_t e = 0; e < c.GetStopModeEntryCount(); ++e) {
      int32_t port = 0, pin = 0;
      c.GetStopModeBPPortPin(path, e, &port, &pin);
      out << " [" << port << " " << pin << " " << c.GetStopModeBPMode(path, e) << " "
          << c.GetStopModeBPType(path, e) << " " << c.GetStopModeBPLevel(path, e) << " "
          << c.GetStopModeBPWkEn(path, e) << "]";
    }
    out << " path" << path << "=" << c.GetStopModePath(path);
  }
  out << "\nlffc " << c.GetLFFC_Enable() << " " << c.GetLFFC_LightOnTh() << " "
      << c.GetLFFC_LightOffTh() << " " << c.GetLFFCEventCount();
  for (int32_t e = 0; e < c.GetLFFCEventCount(); ++e) {
    int32_t mainIndex = 0, subIndex = 0, count = 0;
    const int32_t* bps = nullptr;
    c.GetLFFCEvent(e, &mainIndex, &subIndex, &count, &bps);
    out << " {" << mainIndex << " " << subIndex << " " << count << ":";
    // The full kLFFCMaxBreakpoints slots are printed and not just the first count, so a value left
    // over behind a shorter set makes the texts differ. An event with the two breakpoints 7 and 8
    // prints "2: 7 8" followed by zeros.
    for (int32_t i = 0; i < kLFFCMaxBreakpoints; ++i) out << " " << bps[i];
    out << "}";
  }
  out << "\nprotect " << c.GetSPIFlashBlockProtectionEnable() << " " << start << " " << size
      << "\n";
  return out.str();
}

// Every stored value of the map, as text.
inline std::string Snapshot(I_FlexpinPinMapInfoMgr& m) {
  std::ostringstream out;
  for (int32_t pin = 0; pin < kFlexpinPinCount; ++pin) {
    uint16_t port = 0;
    uint8_t portPin = 0, pwm = 0, stop = 0, keep = 0;
    uint64_t multi = 0;
    const S_FlexpinCurveRecord* c = m.GetPin(pin, &port, &portPin, &pwm, &stop, &keep, &multi);
    // The unary plus turns the one-byte values into int. Without it a uint8_t goes to the stream
    // as a character, so 65 would print as A and 0 as an invisible byte.
    out << pin << ": " << port << " " << +portPin << " " << +pwm << " " << +stop << " " << +keep
        << " " << multi << " | " << +c->Convert << " " << +c->MapEventIndex << " "
        << c->XResolution << " " << +c->YResolution << " " << +c->OutputMaxLevel << " "
        << c->AdjustCurveCtrlPointNum << ":";
    // Bounded by the record's own count, which is printed just before the points, so curves with
    // equal leading points but different lengths still differ.
    for (uint32_t i = 0; i < c->AdjustCurveCtrlPointNum; ++i) {
      const S_FlexpinCtrlPoint p = c->AdjustCurveCtrlPoints[i];
      out << " (" << p.X << "," << +p.Y << ")";
    }
    out << " v" << m.GetPinValue(pin) << "\n";
  }
  out << "'" << m.GetFirmwarePWMTimer() << "' " << m.GetFirmwarePWMFrequency() << " "
      << m.GetUsedRAMSize() << " " << m.GetUsedStackSize() << " " << m.GetProjSubType() << " "
      << m.GetHWPwmClockSource() << " map " << m.GetMapValueA() << m.GetMapValueB()
      << m.GetMapValueC() << m.GetMapValueD() << m.GetMapValueE() << m.GetMapValueF()
      << m.GetMapValueG() << m.GetMapValueH() << "\n";
  return out.str();
}

inline std::vector<int32_t> Snapshot(I_VaIROptionsExInfoMgr& m) {
  // Zeroed first, so a field that GetOptions might not set compares as 0 and not as leftover stack
  // content.
  S_VaIROptionsEx o{};
  m.GetOptions(&o);
  // The record is viewed as a row of int32_t words, so a mismatch is reported by position. Its
  // size has to be a multiple of four: the division rounds down, while the copy below moves sizeof
  // o bytes. It also has to be trivially copyable for memcpy to be valid.
  std::vector<int32_t> v(sizeof o / sizeof(int32_t));
  std::memcpy(v.data(), &o, sizeof o);
  return v;
}

}  // namespace section_test
