// The Flexpin pin map: the 32 pins with their curves, the whole-map values,
// and the section "FlexpinPinMapInfo".
#include "project/FlexpinPinMapInfo.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>

namespace {

// Save and Load share this name. If it changes, Load no longer finds the keys of existing project
// files and falls back to its defaults.
constexpr const char* kFlexpinSection = "FlexpinPinMapInfo";

// A key of a pin ("Pin%d_Convert") or of one of its points.
C_CUString PinKey(int32_t pin, const char* field) {
  // Pin 3 with "Convert" gives "Pin3_Convert". Pins are numbered from 0 without padding, and
  // saving and loading both build their keys here, so the spelling cannot drift apart.
  C_CUString key;
  key.Format("Pin%d_%s", pin, field);
  return key;
}

C_CUString PointKey(int32_t pin, uint32_t point, const char* axis) {
  // Pin 3, point 0 and "X" give "Pin3_AdjustCurveCtrlPoint0_X".
  C_CUString key;
  key.Format("Pin%d_AdjustCurveCtrlPoint%" PRIu32 "_%s", pin, point, axis);
  return key;
}

// A copy of count points, or null for none.
S_FlexpinCtrlPoint* CopyPoints(const S_FlexpinCtrlPoint* points, uint32_t count) {
  if (count == 0) return nullptr;
  // The caller owns the new array and must release it with delete[].
  auto* copy = new S_FlexpinCtrlPoint[count];
  std::copy(points, points + count, copy);
  return copy;
}

}  // namespace

C_FlexpinPinMapInfoMgr::C_FlexpinPinMapInfoMgr() {
  // Records start with a null points pointer, so the first delete[] on a pin does nothing. Level 1
  // is also what UpdateOutputMaxLevels gives PWM type 0, the type a new pin has.
  for (S_FlexpinCurveRecord& curve : m_curves) {
    curve = S_FlexpinCurveRecord{};
    curve.OutputMaxLevel = 1;
  }
}

C_FlexpinPinMapInfoMgr::~C_FlexpinPinMapInfoMgr() {
  // The records do not free their points themselves, so it is done here.
  for (S_FlexpinCurveRecord& curve : m_curves) delete[] curve.AdjustCurveCtrlPoints;
}

void C_FlexpinPinMapInfoMgr::ReplacePoints(int32_t pin, uint32_t count) {
  // The pin is not checked here; the caller must pass a valid one. Pointer and count change
  // together, because SavePin trusts the count when it walks the points.
  S_FlexpinCurveRecord& curve = m_curves[pin];
  delete[] curve.AdjustCurveCtrlPoints;
  curve.AdjustCurveCtrlPoints = count ? new S_FlexpinCtrlPoint[count]() : nullptr;
  curve.AdjustCurveCtrlPointNum = count;
}

// ---- Pins ------------------------------------------------------------------

int C_FlexpinPinMapInfoMgr::SetPin(int32_t pin, uint16_t outPortIndex, uint8_t outPortPinIndex,
                                   uint8_t pwmType, uint8_t stopValue, uint8_t keepLevel,
                                   uint64_t multiPinValue, const S_FlexpinCurveRecord* curve) {
  if (!IsPin(pin) || !curve) return 0;
  // A count the project file cannot carry, or points that are not there,
  // would be saved wrong or read from nowhere.
  const uint32_t count = curve->AdjustCurveCtrlPointNum;
  const S_FlexpinCtrlPoint* points = curve->AdjustCurveCtrlPoints;
  // Null points are fine when the count is 0. All refusals come before the first change, so a
  // refused call leaves the pin as it was.
  if (count > kFlexpinMaxCtrlPoints || (count > 0 && !points)) return 0;
  // Copied before the old points go: the record may be this pin's own.
  S_FlexpinCtrlPoint* copy = CopyPoints(points, count);
  // The fields are copied one by one because assigning the whole record would also take over the
  // caller's points pointer, leaving one array with two owners and losing this pin's old one.
  S_FlexpinCurveRecord& own = m_curves[pin];
  own.Convert = curve->Convert;
  own.MapEventIndex = curve->MapEventIndex;
  own.XResolution = curve->XResolution;
  own.YResolution = curve->YResolution;
  own.OutputMaxLevel = curve->OutputMaxLevel;
  delete[] own.AdjustCurveCtrlPoints;
  own.AdjustCurveCtrlPoints = copy;
  own.AdjustCurveCtrlPointNum = count;
  // These values are stored unchecked. A PWM type other than 0, 1 or 2 is kept, and
  // UpdateOutputMaxLevels then leaves that pin's level alone.
  S_PinOutput& output = m_pins[pin];
  output.OutPortIndex = outPortIndex;
  output.OutPortPinIndex = outPortPinIndex;
  output.OutPinPWMType = pwmType;
  output.OutPinStopValue = stopValue;
  output.OutPinKeepLevel = keepLevel;
  output.OutPinMultiPinValue = multiPinValue;
  return 1;
}

int C_FlexpinPinMapInfoMgr::SetPin8(int32_t pin, uint16_t outPortIndex, uint8_t outPortPinIndex,
                                    uint8_t pwmType, uint8_t stopValue, uint8_t keepLevel,
                                    uint8_t multiPinValue, const S_FlexpinCurveRecord* curve) {
  // The 8-bit value is widened with zeros, so this also clears the upper 56 bits of a multi-pin
  // value set earlier through SetPin.
  return SetPin(pin, outPortIndex, outPortPinIndex, pwmType, stopValue, keepLevel,
                multiPinValue, curve);
}

const S_FlexpinCurveRecord* C_FlexpinPinMapInfoMgr::GetPin(int32_t pin, uint16_t* outPortIndex,
                                                           uint8_t* outPortPinIndex,
                                                           uint8_t* pwmType, uint8_t* stopValue,
                                                           uint8_t* keepLevel,
                                                           uint64_t* multiPinValue) {
  // For a bad pin the output arguments stay unwritten, so the caller must test the result before
  // using them. Each output pointer may be null if its value is not wanted.
  if (!IsPin(pin)) return nullptr;
  const S_PinOutput& output = m_pins[pin];
  if (outPortIndex) *outPortIndex = output.OutPortIndex;
  if (outPortPinIndex) *outPortPinIndex = output.OutPortPinIndex;
  if (pwmType) *pwmType = output.OutPinPWMType;
  if (stopValue) *stopValue = output.OutPinStopValue;
  if (keepLevel) *keepLevel = output.OutPinKeepLevel;
  if (multiPinValue) *multiPinValue = output.OutPinMultiPinValue;
  // This is the live record, not a snapshot: UpdateOutputMaxLevels can change its OutputMaxLevel
  // while the caller holds it.
  return &m_curves[pin];
}

const S_FlexpinCurveRecord* C_FlexpinPinMapInfoMgr::GetPin8(int32_t pin, uint16_t* outPortIndex,
                                                            uint8_t* outPortPinIndex,
                                                            uint8_t* pwmType, uint8_t* stopValue,
                                                            uint8_t* keepLevel,
                                                            uint8_t* multiPinValue) {
  uint64_t wide = 0;
  const S_FlexpinCurveRecord* curve =
      GetPin(pin, outPortIndex, outPortPinIndex, pwmType, stopValue, keepLevel, &wide);
  // Only the low 8 bits fit, so a stored 0x1FF comes back as 0xFF. The test on curve keeps the
  // argument untouched for a bad pin, as in GetPin.
  if (curve && multiPinValue) *multiPinValue = static_cast<uint8_t>(wide);
  return curve;
}

// Two passes are needed because pins of type 2 share one level, the largest YResolution among
// them, which must be known before any is set. With type 2 pins at 100 and 200, both get 200.
// Unconverted pins count too. Neither SetPin nor Load runs this, and the level is not saved, so
// levels follow the types only after a call here.
const S_FlexpinCurveRecord* C_FlexpinPinMapInfoMgr::UpdateOutputMaxLevels() {
  uint8_t largestY = 0;
  for (int32_t pin = 0; pin < kFlexpinPinCount; ++pin) {
    if (m_pins[pin].OutPinPWMType == 2) largestY = std::max(largestY, m_curves[pin].YResolution);
  }
  for (int32_t pin = 0; pin < kFlexpinPinCount; ++pin) {
    switch (m_pins[pin].OutPinPWMType) {
      case 0: m_curves[pin].OutputMaxLevel = 1; break;
      case 1: m_curves[pin].OutputMaxLevel = 255; break;
      case 2: m_curves[pin].OutputMaxLevel = largestY; break;
      // Other types keep the level they had.
      default: break;
    }
  }
  // Points to the first of kFlexpinPinCount adjacent records, so the caller can index it by pin.
  return m_curves;
}

void C_FlexpinPinMapInfoMgr::SetPinValue(int32_t pin, int32_t value) {
  // A bad pin is ignored. These values live in memory only; Save and Load do not touch them.
  if (IsPin(pin)) m_PinValue[pin] = value;
}

int32_t C_FlexpinPinMapInfoMgr::GetPinValue(int32_t pin) {
  // A result of 0 means either a stored 0 or a bad pin.
  return IsPin(pin) ? m_PinValue[pin] : 0;
}

// ---- Section ---------------------------------------------------------------

// The pin's Convert key, and its other keys only when it is converted; keys
// of an unconverted pin are left as they are in the file.
int C_FlexpinPinMapInfoMgr::SavePin(I_CUIniFile* ini, int32_t pin) {
  const S_FlexpinCurveRecord& curve = m_curves[pin];
  const S_PinOutput& output = m_pins[pin];
  auto put = [&](const char* field, int32_t value) {
    return ini->SetInt(kFlexpinSection, PinKey(pin, field).c_str(), value, 1) != 0;
  };
  if (!put("Convert", curve.Convert)) return 0;
  // Skipping the rest counts as success, so Save goes on to the next pin. LoadPin still reads any
  // older keys that remain in the file for this pin.
  if (!curve.Convert) return 1;
  char multiPin[32];
  // Written as text because put carries only 32 bits. The value goes out as signed decimal: all 64
  // bits set becomes "-1", which LoadPin turns back into the same bits. The longest text has 20
  // characters, so the buffer is large enough.
  std::snprintf(multiPin, sizeof multiPin, "%" PRId64,
                static_cast<int64_t>(output.OutPinMultiPinValue));
  // The chain stops at the first write that fails; keys already set are not undone.
  if (!put("OutPortIndex", output.OutPortIndex) ||
      !put("OutPortPinIndex", output.OutPortPinIndex) ||
      !put("OutPinPWMType", output.OutPinPWMType) ||
      !put("OutPinStopValue", output.OutPinStopValue) ||
      !put("OutPinKeepLevel", output.OutPinKeepLevel) ||
      !ini->SetString(kFlexpinSection, PinKey(pin, "OutPinMultiPinValue").c_str(), multiPin, 1, 0, 0) ||
      !put("MapEventIndex", curve.MapEventIndex) || !put("XResolution", curve.XResolution) ||
      !put("YResolution", curve.YResolution) ||
      !put("AdjustCurveCtrlPointNum", static_cast<int32_t>(curve.AdjustCurveCtrlPointNum))) {
    return 0;
  }
  // Keys of points beyond the count are not removed. If a curve shrinks from 5 points to 3, the
  // keys of points 3 and 4 may remain, but LoadPin reads only as many points as the count says.
  for (uint32_t point = 0; point < curve.AdjustCurveCtrlPointNum; ++point) {
    const S_FlexpinCtrlPoint value = curve.AdjustCurveCtrlPoints[point];
    // An X above 2147483647 is passed as a negative number, and the cast in LoadPin restores it.
    if (!ini->SetInt(kFlexpinSection, PointKey(pin, point, "X").c_str(),
                     static_cast<int32_t>(value.X), 1) ||
        !ini->SetInt(kFlexpinSection, PointKey(pin, point, "Y").c_str(), value.Y, 1)) {
      return 0;
    }
  }
  return 1;
}

int C_FlexpinPinMapInfoMgr::Save(I_CUIniFile* ini) {
  if (!ini) return 0;
  for (int32_t pin = 0; pin < kFlexpinPinCount; ++pin) {
    // The first failing pin ends the save, leaving the pins before it written and the whole-map
    // values below unwritten.
    if (!SavePin(ini, pin)) return 0;
  }
  return ini->SetString(kFlexpinSection, "FirmwarePWMTimer", m_FirmwarePWMTimer.c_str(), 1, 0, 0) &&
                 ini->SetInt(kFlexpinSection, "FirmwarePWMFrequency", m_FirmwarePWMFrequency, 1) &&
                 ini->SetInt(kFlexpinSection, "UsedRAMSize", m_UsedRAMSize, 1) &&
                 ini->SetInt(kFlexpinSection, "UsedStackSize", m_UsedStackSize, 1) &&
                 ini->SetInt(kFlexpinSection, "ProjSubType", m_ProjSubType, 1) &&
                 ini->SetInt(kFlexpinSection, "HWPwmClockSource", m_HWPwmClockSource, 1)
             ? 1
             : 0;
}

// Every key of every pin, whatever its Convert value; each value truncated
// to its field's width.
void C_FlexpinPinMapInfoMgr::LoadPin(I_CUIniFile* ini, int32_t pin) {
  auto get = [&](const char* field) {
    // A missing key reads as 0, not as the constructor's default: a pin without "OutPortIndex"
    // loads as port 0, not 0xFFFF.
    return ini->GetInt(kFlexpinSection, PinKey(pin, field).c_str(), 0);
  };
  S_FlexpinCurveRecord& curve = m_curves[pin];
  S_PinOutput& output = m_pins[pin];
  // Truncation can change the meaning: a Convert of 256 becomes 0, which is unconverted.
  curve.Convert = static_cast<uint8_t>(get("Convert"));
  output.OutPortIndex = static_cast<uint16_t>(get("OutPortIndex"));
  output.OutPortPinIndex = static_cast<uint8_t>(get("OutPortPinIndex"));
  output.OutPinPWMType = static_cast<uint8_t>(get("OutPinPWMType"));
  output.OutPinStopValue = static_cast<uint8_t>(get("OutPinStopValue"));
  output.OutPinKeepLevel = static_cast<uint8_t>(get("OutPinKeepLevel"));
  const char* multiPin = ini->GetString(kFlexpinSection, PinKey(pin, "OutPinMultiPinValue").c_str(), 0, 0);
  // strtoll must not be given null, hence the test. Text without a leading number gives 0.
  output.OutPinMultiPinValue =
      static_cast<uint64_t>(multiPin ? std::strtoll(multiPin, nullptr, 10) : 0);
  curve.MapEventIndex = static_cast<uint8_t>(get("MapEventIndex"));
  curve.XResolution = static_cast<uint16_t>(get("XResolution"));
  curve.YResolution = static_cast<uint8_t>(get("YResolution"));
  // The count travels as 16 bits, which also bounds what a file can ask for.
  const uint32_t count = static_cast<uint32_t>(get("AdjustCurveCtrlPointNum")) & 0xFFFF;
  // Must come before the loop, which writes into the new array. The mask turns a count of -1 into
  // 65535 and 65536 into 0; for 0 the pointer is null and the loop does not run.
  ReplacePoints(pin, count);
  for (uint32_t point = 0; point < count; ++point) {
    S_FlexpinCtrlPoint& value = curve.AdjustCurveCtrlPoints[point];
    value.X = static_cast<uint32_t>(ini->GetInt(kFlexpinSection, PointKey(pin, point, "X").c_str(), 0));
    value.Y = static_cast<uint8_t>(ini->GetInt(kFlexpinSection, PointKey(pin, point, "Y").c_str(), 0));
  }
}

int C_FlexpinPinMapInfoMgr::Load(I_CUIniFile* ini) {
  if (!ini) return 0;
  // Pins are overwritten without a check for the section, so loading a file that lacks it resets
  // them to zeros and still returns 1.
  for (int32_t pin = 0; pin < kFlexpinPinCount; ++pin) LoadPin(ini, pin);
  const char* timer = ini->GetString(kFlexpinSection, "FirmwarePWMTimer", 0, 0);
  m_FirmwarePWMTimer = timer ? timer : "";
  // The fallbacks 50 here and 3 for HWPwmClockSource match the members' initial values, so a file
  // without these keys gives the same settings as a new map.
  m_FirmwarePWMFrequency = ini->GetInt(kFlexpinSection, "FirmwarePWMFrequency", 50);
  m_UsedRAMSize = static_cast<uint16_t>(ini->GetInt(kFlexpinSection, "UsedRAMSize", 0));
  m_UsedStackSize = static_cast<uint16_t>(ini->GetInt(kFlexpinSection, "UsedStackSize", 0));
  m_ProjSubType = ini->GetInt(kFlexpinSection, "ProjSubType", 0);
  m_HWPwmClockSource = ini->GetInt(kFlexpinSection, "HWPwmClockSource", 3);
  return 1;
}
