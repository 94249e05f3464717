// The infrared-link options of a project, section "VaIROptionsEx": which
// timers drive the carrier and the data, the carrier frequency, the number
// of data bits, the parity method, the modulation level, the timing of the
// four bit formats, and which IR protocol (SDS number and implementation
// number) the settings belong to.
//
// The CueWeave information manager holds one C_VaIROptionsExInfoMgr as a
// member and hands it out; whoever holds it loads and saves it with the
// project ini. The IR protocols check and complete the same record.
//
// Also here: the name tables through which IR protocol files spell timer,
// modulation and parity codes.
#pragma once
#include "common/CUIniFile.h"
#include "interfaces/hub/IROptions.h"

#include <cstddef>
#include <cstdint>

// Each returns 1 and stores the code when the text equals one of its
// table's names without regard to case ("eTIMER_TM0", "eIR_MODULATION_LOW",
// "eIR_PARITY_NONE", ...), else 0 with the code untouched. A null text or
// code gives 0.
int ParseIRTimerName(const char* text, int32_t* code);
int ParseIRModulationName(const char* text, int32_t* code);
int ParseIRParityName(const char* text, int32_t* code);

class C_VaIROptionsExInfoMgr : public I_VaIROptionsExInfoMgr {
 public:
  // The start values: TimerSelection, ParityMethod, CarrierTimerSelection
  // and Protocol_Implementation -1, everything else 0.
  C_VaIROptionsExInfoMgr();
  ~C_VaIROptionsExInfoMgr() override = default;

  void SetOptions(const S_VaIROptionsEx& options) override;
  void Load(I_CUIniFile* ini) override;
  void Save(I_CUIniFile* ini) override;
  void GetOptions(S_VaIROptionsEx* options) override;
  void SetOptions(const S_VaIROptionsEx* options) override;
  int32_t GetIRTransceiverFlag0() override;
  int32_t GetIRTransceiverFlag1() override;
  int32_t GetDataBit() override { return m_options.DataBit; }
  int32_t GetTimerSelection() override { return m_options.TimerSelection; }
  int32_t GetCarrierFreq() override { return m_options.CarrierFreq; }
  int32_t GetProtocolSDS() override { return m_options.ProtocolSDS; }
  int32_t GetProtocolImplementation() override { return m_options.ProtocolImplementation; }
  int32_t GetParityMethod() override { return m_options.ParityMethod; }
  int32_t GetCarrierTimerSelection() override { return m_options.CarrierTimerSelection; }
  int32_t GetModulation() override { return m_options.Modulation; }
  void GetBitFormatHead(int32_t* carry, int32_t* noCarry) override;
  void GetBitFormatData0(int32_t* carry, int32_t* noCarry) override;
  void GetBitFormatData1(int32_t* carry, int32_t* noCarry) override;
  void GetBitFormatTailer(int32_t* carry, int32_t* noCarry) override;

 private:
  S_VaIROptionsEx m_options;
};
