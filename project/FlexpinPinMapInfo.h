// The Flexpin pin map of a project, section "FlexpinPinMapInfo": for each of
// 32 Flexpin pins whether it is converted to an output, which port and port
// pin it drives, its PWM type, stop value, keep-level flag, multi-pin value,
// the event it is mapped to and an adjustment curve of control points; plus
// the firmware PWM timer and frequency, the RAM and stack that the Flexpin
// code uses, the project sub-type and the hardware PWM clock source.
//
// The module information hub owns one instance for its lifetime and hands
// it out; nobody else frees it. Records and points handed out stay the
// map's: valid until the pin is next set or loaded, or the map goes.
//
// Other names by which the rest of the system knows these operations: the
// "pin table" is UpdateOutputMaxLevels (slot 6), the "pin information" is
// GetPin (slot 4), whose "bit mask" is OutPinMultiPinValue. The "port
// numbering" has no operation of its own: it belongs in one of the
// memory-only MapValues, to be chosen with the resource pipeline.
#pragma once
#include "common/CUIniFile.h"
#include "common/CUString.h"
#include "interfaces/hub/FlexpinCurveRecord.h"
#include "interfaces/hub/FlexpinPinMapInfo.h"

#include <cstdint>

class C_FlexpinPinMapInfoMgr : public I_FlexpinPinMapInfoMgr {
 public:
  // Every pin unconverted, port index 0xFFFF, port pin 0xFF, OutputMaxLevel
  // 1, no points; FirmwarePWMFrequency 50, MapValueB 1, MapValueG 1,
  // MapValueH 2, HWPwmClockSource 3 (what a load without the key gives),
  // everything else 0 or empty.
  C_FlexpinPinMapInfoMgr();
  ~C_FlexpinPinMapInfoMgr() override;
  C_FlexpinPinMapInfoMgr(const C_FlexpinPinMapInfoMgr&) = delete;
  C_FlexpinPinMapInfoMgr& operator=(const C_FlexpinPinMapInfoMgr&) = delete;

  int Save(I_CUIniFile* ini) override;
  int Load(I_CUIniFile* ini) override;
  int SetPin(int32_t pin, uint16_t outPortIndex, uint8_t outPortPinIndex, uint8_t pwmType,
             uint8_t stopValue, uint8_t keepLevel, uint64_t multiPinValue,
             const S_FlexpinCurveRecord* curve) override;
  int SetPin8(int32_t pin, uint16_t outPortIndex, uint8_t outPortPinIndex, uint8_t pwmType,
              uint8_t stopValue, uint8_t keepLevel, uint8_t multiPinValue,
              const S_FlexpinCurveRecord* curve) override;
  const S_FlexpinCurveRecord* GetPin(int32_t pin, uint16_t* outPortIndex,
                                     uint8_t* outPortPinIndex, uint8_t* pwmType,
                                     uint8_t* stopValue, uint8_t* keepLevel,
                                     uint64_t* multiPinValue) override;
  const S_FlexpinCurveRecord* GetPin8(int32_t pin, uint16_t* outPortIndex,
                                      uint8_t* outPortPinIndex, uint8_t* pwmType,
                                      uint8_t* stopValue, uint8_t* keepLevel,
                                      uint8_t* multiPinValue) override;
  const S_FlexpinCurveRecord* UpdateOutputMaxLevels() override;
  void SetFirmwarePWMTimer(const char* timer) override { m_FirmwarePWMTimer = timer; }
  const char* GetFirmwarePWMTimer() override { return m_FirmwarePWMTimer.GetText(); }
  void SetFirmwarePWMFrequency(int32_t value) override { m_FirmwarePWMFrequency = value; }
  int32_t GetFirmwarePWMFrequency() override { return m_FirmwarePWMFrequency; }
  void SetUsedRAMSize(uint16_t value) override { m_UsedRAMSize = value; }
  uint16_t GetUsedRAMSize() override { return m_UsedRAMSize; }
  void SetUsedStackSize(uint16_t value) override { m_UsedStackSize = value; }
  uint16_t GetUsedStackSize() override { return m_UsedStackSize; }
  void SetMapValueA(int32_t value) override { m_MapValueA = value; }
  int32_t GetMapValueA() override { return m_MapValueA; }
  void SetMapValueC(int32_t value) override { m_MapValueC = value; }
  int32_t GetMapValueC() override { return m_MapValueC; }
  void SetMapValueD(int32_t value) override { m_MapValueD = value; }
  int32_t GetMapValueD() override { return m_MapValueD; }
  void SetMapValueE(int32_t value) override { m_MapValueE = value; }
  int32_t GetMapValueE() override { return m_MapValueE; }
  void SetPinValue(int32_t pin, int32_t value) override;
  int32_t GetPinValue(int32_t pin) override;
  void SetMapValueB(int32_t value) override { m_MapValueB = value; }
  int32_t GetMapValueB() override { return m_MapValueB; }
  void SetMapValueF(int32_t value) override { m_MapValueF = value; }
  int32_t GetMapValueF() override { return m_MapValueF; }
  void SetMapValueG(int32_t value) override { m_MapValueG = value; }
  int32_t GetMapValueG() override { return m_MapValueG; }
  void SetMapValueH(int32_t value) override { m_MapValueH = value; }
  int32_t GetMapValueH() override { return m_MapValueH; }
  void SetHWPwmClockSource(int32_t value) override { m_HWPwmClockSource = value; }
  int32_t GetHWPwmClockSource() override { return m_HWPwmClockSource; }
  int SetProjSubType(int32_t value) override {
    m_ProjSubType = value;
    return 1;
  }
  int32_t GetProjSubType() override { return m_ProjSubType; }

 private:
  // The per-pin fields that live outside the curve record.
  struct S_PinOutput {
    uint16_t OutPortIndex = 0xFFFF;
    uint8_t OutPortPinIndex = 0xFF;
    uint8_t OutPinPWMType = 0;
    uint8_t OutPinStopValue = 0;
    uint8_t OutPinKeepLevel = 0;
    uint64_t OutPinMultiPinValue = 0;
  };

  static bool IsPin(int32_t pin) { return static_cast<uint32_t>(pin) < kFlexpinPinCount; }
  // Frees the pin's points and gives it count new zero points (none for 0).
  void ReplacePoints(int32_t pin, uint32_t count);
  int SavePin(I_CUIniFile* ini, int32_t pin);
  void LoadPin(I_CUIniFile* ini, int32_t pin);

  S_PinOutput m_pins[kFlexpinPinCount];
  // The curve records lie one after another, as UpdateOutputMaxLevels hands
  // them out; each record's points are owned here.
  S_FlexpinCurveRecord m_curves[kFlexpinPinCount];
  C_CUString m_FirmwarePWMTimer;
  int32_t m_FirmwarePWMFrequency = 50;
  uint16_t m_UsedRAMSize = 0;
  uint16_t m_UsedStackSize = 0;
  int32_t m_MapValueA = 0;
  int32_t m_MapValueB = 1;
  int32_t m_MapValueC = 0;
  int32_t m_MapValueD = 0;
  int32_t m_MapValueE = 0;
  int32_t m_PinValue[kFlexpinPinCount] = {};
  int32_t m_MapValueF = 0;
  int32_t m_MapValueG = 1;
  int32_t m_MapValueH = 2;
  int32_t m_ProjSubType = 0;
  int32_t m_HWPwmClockSource = 3;
};
