// The infrared-link options of a project, section "VaIROptionsEx": the
// options record and its codes, and the manager interface through which
// the CueWeave information hands the record out. C_VaIROptionsExInfoMgr
// (project/IROptions.h) implements it.
#pragma once
#include "common/CUIniFile.h"

#include <cstddef>
#include <cstdint>

// The IR options record: 17 signed 32-bit values in this fixed order, copied
// as a whole between the project's options and an IR protocol.
struct S_VaIROptionsEx {
  int32_t DataBit;
  int32_t TimerSelection;  // timer code
  int32_t CarrierFreq;
  int32_t ParityMethod;    // parity code
  int32_t IRTransceiver;   // bit 0 and bit 1 are two flags
  int32_t CarrierTimerSelection;  // timer code
  int32_t Modulation;      // modulation code
  int32_t HeadCarry;       // bit-format times: carry, then no-carry
  int32_t HeadNonCarry;
  int32_t Data0Carry;
  int32_t Data0NonCarry;
  int32_t Data1Carry;
  int32_t Data1NonCarry;
  int32_t TailerCarry;
  int32_t TailerNonCarry;
  int32_t ProtocolSDS;
  int32_t ProtocolImplementation;
};
static_assert(sizeof(S_VaIROptionsEx) == 17 * 4);
static_assert(offsetof(S_VaIROptionsEx, IRTransceiver) == 16);
static_assert(offsetof(S_VaIROptionsEx, HeadCarry) == 28);
static_assert(offsetof(S_VaIROptionsEx, TailerNonCarry) == 56);
static_assert(offsetof(S_VaIROptionsEx, ProtocolImplementation) == 64);

// Timer codes: the high 16 bits name the group (0 TM, 1 TMG, 2 FXF), the
// low 16 bits the timer within it.
constexpr int32_t IR_TIMER_TM0 = 0;
constexpr int32_t IR_TIMER_TM1 = 1;
constexpr int32_t IR_TIMER_TMG0 = 0x10000;
constexpr int32_t IR_TIMER_TMG1 = 0x10001;
constexpr int32_t IR_TIMER_FXF10 = 0x20000;
constexpr int32_t IR_TIMER_FXF13 = 0x20001;
constexpr int32_t IR_TIMER_FXF15 = 0x20002;
// Modulation codes start at 1.
constexpr int32_t IR_MODULATION_LOW = 1;
constexpr int32_t IR_MODULATION_HIGH = 2;
// Parity codes: "none" is 1 and "data reserved" 0.
constexpr int32_t IR_PARITY_DATARESERVED = 0;
constexpr int32_t IR_PARITY_NONE = 1;
constexpr int32_t IR_PARITY_EVENCHECK = 2;
constexpr int32_t IR_PARITY_ODDCHECK = 3;

// Operations in slot order; the destructor comes last, so that it shifts no
// other slot.
class I_VaIROptionsExInfoMgr {
 public:
  // 0: the same as slot 4 (the record's second entry point).
  virtual void SetOptions(const S_VaIROptionsEx& options) = 0;
  // 1, 2: section "VaIROptionsEx"; nothing happens for a null ini. Load
  // replaces every field (absent keys give the load defaults); Save writes
  // all 17 keys, a failed write not stopping the others.
  virtual void Load(I_CUIniFile* ini) = 0;
  virtual void Save(I_CUIniFile* ini) = 0;
  // 3, 4: copy the 17 values out / in (a null record does nothing).
  virtual void GetOptions(S_VaIROptionsEx* options) = 0;
  virtual void SetOptions(const S_VaIROptionsEx* options) = 0;
  // 5, 6: bit 0 and bit 1 of IRTransceiver, each 0 or 1.
  virtual int32_t GetIRTransceiverFlag0() = 0;
  virtual int32_t GetIRTransceiverFlag1() = 0;
  // 7-14
  virtual int32_t GetDataBit() = 0;
  virtual int32_t GetTimerSelection() = 0;
  virtual int32_t GetCarrierFreq() = 0;
  virtual int32_t GetProtocolSDS() = 0;
  virtual int32_t GetProtocolImplementation() = 0;
  virtual int32_t GetParityMethod() = 0;
  virtual int32_t GetCarrierTimerSelection() = 0;
  virtual int32_t GetModulation() = 0;
  // 15-18: carry and no-carry time of a bit format (null outputs skipped).
  virtual void GetBitFormatHead(int32_t* carry, int32_t* noCarry) = 0;
  virtual void GetBitFormatData0(int32_t* carry, int32_t* noCarry) = 0;
  virtual void GetBitFormatData1(int32_t* carry, int32_t* noCarry) = 0;
  virtual void GetBitFormatTailer(int32_t* carry, int32_t* noCarry) = 0;
  // 19
  virtual ~I_VaIROptionsExInfoMgr() = default;
};
