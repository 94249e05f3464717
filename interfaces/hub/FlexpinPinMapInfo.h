// The Flexpin pin map as the hub hands it out (hub id 8), section
// "FlexpinPinMapInfo". The hub's C_FlexpinPinMapInfoMgr
// (project/FlexpinPinMapInfo.h) implements it. Records and points handed
// out stay the map's: valid until the pin is next set or loaded, or the
// map goes.
#pragma once
#include "common/CUIniFile.h"
#include "interfaces/hub/FlexpinCurveRecord.h"

#include <cstdint>

constexpr int32_t kFlexpinPinCount = 32;
// The most control points a pin's curve can hold: the count travels through
// the project file as 16 bits.
constexpr uint32_t kFlexpinMaxCtrlPoints = 65535;

// Operations in slot order; the destructor comes last, so that it shifts no
// other slot.
class I_FlexpinPinMapInfoMgr {
 public:
  // 0: 1, or 0 at the first write that fails.
  virtual int Save(I_CUIniFile* ini) = 0;
  // 1: always 1 (0 for a null ini).
  virtual int Load(I_CUIniFile* ini) = 0;
  // 2: stores the pin's values and copies the curve record's fields Convert
  // to OutputMaxLevel, its point count and its points (the pin's old points
  // are freed). 0, nothing changed, when pin is not 0 to 31, the record is
  // null, the count is above 65,535, or the count is above 0 with null
  // points; else 1.
  virtual int SetPin(int32_t pin, uint16_t outPortIndex, uint8_t outPortPinIndex,
                     uint8_t pwmType, uint8_t stopValue, uint8_t keepLevel,
                     uint64_t multiPinValue, const S_FlexpinCurveRecord* curve) = 0;
  // 3: slot 2 with the multi-pin value extended to 64 bits.
  virtual int SetPin8(int32_t pin, uint16_t outPortIndex, uint8_t outPortPinIndex,
                      uint8_t pwmType, uint8_t stopValue, uint8_t keepLevel,
                      uint8_t multiPinValue, const S_FlexpinCurveRecord* curve) = 0;
  // 4: fills the outputs (null ones skipped) and returns the pin's curve
  // record; null, outputs untouched, when pin is not 0 to 31.
  virtual const S_FlexpinCurveRecord* GetPin(int32_t pin, uint16_t* outPortIndex,
                                             uint8_t* outPortPinIndex, uint8_t* pwmType,
                                             uint8_t* stopValue, uint8_t* keepLevel,
                                             uint64_t* multiPinValue) = 0;
  // 5: slot 4, handing out the low 8 bits of the multi-pin value.
  virtual const S_FlexpinCurveRecord* GetPin8(int32_t pin, uint16_t* outPortIndex,
                                              uint8_t* outPortPinIndex, uint8_t* pwmType,
                                              uint8_t* stopValue, uint8_t* keepLevel,
                                              uint8_t* multiPinValue) = 0;
  // 6: sets every pin's OutputMaxLevel from its PWM type (0 gives 1, 1 gives
  // 255, 2 the largest YResolution among the type-2 pins, other types keep
  // theirs) and returns the 32 curve records, one after another.
  virtual const S_FlexpinCurveRecord* UpdateOutputMaxLevels() = 0;
  // 7-14. A null text stores empty text; the text returned lives in the map
  // until it next changes.
  virtual void SetFirmwarePWMTimer(const char* timer) = 0;
  virtual const char* GetFirmwarePWMTimer() = 0;
  virtual void SetFirmwarePWMFrequency(int32_t value) = 0;
  virtual int32_t GetFirmwarePWMFrequency() = 0;
  virtual void SetUsedRAMSize(uint16_t value) = 0;
  virtual uint16_t GetUsedRAMSize() = 0;
  virtual void SetUsedStackSize(uint16_t value) = 0;
  virtual uint16_t GetUsedStackSize() = 0;
  // 15-22: memory-only values that other parts set and read at run time.
  virtual void SetMapValueA(int32_t value) = 0;
  virtual int32_t GetMapValueA() = 0;
  virtual void SetMapValueC(int32_t value) = 0;
  virtual int32_t GetMapValueC() = 0;
  virtual void SetMapValueD(int32_t value) = 0;
  virtual int32_t GetMapValueD() = 0;
  virtual void SetMapValueE(int32_t value) = 0;
  virtual int32_t GetMapValueE() = 0;
  // 23, 24: a memory-only value per pin; pins above 31: Set does nothing,
  // Get returns 0.
  virtual void SetPinValue(int32_t pin, int32_t value) = 0;
  virtual int32_t GetPinValue(int32_t pin) = 0;
  // 25-32: memory-only values.
  virtual void SetMapValueB(int32_t value) = 0;
  virtual int32_t GetMapValueB() = 0;
  virtual void SetMapValueF(int32_t value) = 0;
  virtual int32_t GetMapValueF() = 0;
  virtual void SetMapValueG(int32_t value) = 0;
  virtual int32_t GetMapValueG() = 0;
  virtual void SetMapValueH(int32_t value) = 0;
  virtual int32_t GetMapValueH() = 0;
  // 33-36
  virtual void SetHWPwmClockSource(int32_t value) = 0;
  virtual int32_t GetHWPwmClockSource() = 0;
  virtual int SetProjSubType(int32_t value) = 0;  // 1
  virtual int32_t GetProjSubType() = 0;
  // 37
  virtual ~I_FlexpinPinMapInfoMgr() = default;
};
