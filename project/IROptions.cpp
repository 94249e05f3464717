// The IR options of a project and the name tables of the IR codes.
#include "project/IROptions.h"

#include "common/CUString.h"

#include <iterator>

namespace {

// Load and Save both use this section name, so a saved record is read back from the place it was
// written to.
constexpr const char* kIROptionsSection = "VaIROptionsEx";

// One row of a name table. The tables below differ only in their rows, so ParseName serves them
// all and a new name needs just a new row.
struct S_CodeName {
  const char* name;
  int32_t code;
};

constexpr S_CodeName kTimerNames[] = {
    {"eTIMER_TM0", IR_TIMER_TM0},       {"eTIMER_TM1", IR_TIMER_TM1},
    {"eTIMER_TMG0", IR_TIMER_TMG0},     {"eTIMER_TMG1", IR_TIMER_TMG1},
    {"eTIMER_FXF10", IR_TIMER_FXF10},   {"eTIMER_FXF13", IR_TIMER_FXF13},
    {"eTIMER_FXF15", IR_TIMER_FXF15},
};

constexpr S_CodeName kModulationNames[] = {
    {"eIR_MODULATION_LOW", IR_MODULATION_LOW},
    {"eIR_MODULATION_HIGH", IR_MODULATION_HIGH},
};

constexpr S_CodeName kParityNames[] = {
    {"eIR_PARITY_NONE", IR_PARITY_NONE},
    {"eIR_PARITY_DATARESERVED", IR_PARITY_DATARESERVED},
    {"eIR_PARITY_EVENCHECK", IR_PARITY_EVENCHECK},
    {"eIR_PARITY_ODDCHECK", IR_PARITY_ODDCHECK},
};

// The first row whose name equals the text without regard to case.
template <size_t N>
int ParseName(const S_CodeName (&table)[N], const char* text, int32_t* code) {
  // Checked before the search, so a null on either side counts as no match.
  if (!text || !code) return 0;
  for (const S_CodeName& row : table) {
    // The whole name must match, only case is free: "etimer_tm0" finds the first timer row, "TM0"
    // finds none.
    if (C_CUString(row.name).CompareNoCase(text) == 0) {
      *code = row.code;
      return 1;
    }
  }
  return 0;
}

// Each key of the section with its field and the value a load gives when
// the key is absent, in the order Load reads and Save writes them.
struct S_OptionKey {
  const char* key;
  // A pointer to member lets one loop in Load and one in Save reach every field, which requires
  // each field to be an int32_t.
  int32_t S_VaIROptionsEx::*field;
  // Used by Load only. For IRTransceiver it is 3, which sets both flag bits, while a newly
  // constructed record holds 0 there.
  int32_t loadDefault;
};

constexpr S_OptionKey kOptionKeys[] = {
    {"IRTransceiver", &S_VaIROptionsEx::IRTransceiver, 3},
    {"DataBit", &S_VaIROptionsEx::DataBit, 0},
    {"TimerSelection", &S_VaIROptionsEx::TimerSelection, -1},
    {"CarrierFreq", &S_VaIROptionsEx::CarrierFreq, 0},
    {"ParityMethod", &S_VaIROptionsEx::ParityMethod, -1},
    {"Protocol_SDS", &S_VaIROptionsEx::ProtocolSDS, 0},
    {"Protocol_Implementation", &S_VaIROptionsEx::ProtocolImplementation, -1},
    {"CarrierTimerSelection", &S_VaIROptionsEx::CarrierTimerSelection, -1},
    {"Modulation", &S_VaIROptionsEx::Modulation, 0},
    {"BitFormatHeadNsCarry", &S_VaIROptionsEx::HeadCarry, 0},
    {"BitFormatHeadNsNonCarry", &S_VaIROptionsEx::HeadNonCarry, 0},
    {"BitFormatData0NsCarry", &S_VaIROptionsEx::Data0Carry, 0},
    {"BitFormatData0NsNonCarry", &S_VaIROptionsEx::Data0NonCarry, 0},
    {"BitFormatData1NsCarry", &S_VaIROptionsEx::Data1Carry, 0},
    {"BitFormatData1NsNonCarry", &S_VaIROptionsEx::Data1NonCarry, 0},
    {"BitFormatTailerNsCarry", &S_VaIROptionsEx::TailerCarry, 0},
    {"BitFormatTailerNsNonCarry", &S_VaIROptionsEx::TailerNonCarry, 0},
};
// Stops the build when a field is added to the record without a row here, which Load and Save
// would then pass over. It compares counts only: a field listed twice in place of another still
// passes.
static_assert(std::size(kOptionKeys) == sizeof(S_VaIROptionsEx) / sizeof(int32_t));

// Either target may be null, so a caller can ask for just one of the two times.
void GetPair(int32_t carryValue, int32_t noCarryValue, int32_t* carry, int32_t* noCarry) {
  if (carry) *carry = carryValue;
  if (noCarry) *noCarry = noCarryValue;
}

}  // namespace

int ParseIRTimerName(const char* text, int32_t* code) { return ParseName(kTimerNames, text, code); }

int ParseIRModulationName(const char* text, int32_t* code) {
  return ParseName(kModulationNames, text, code);
}

int ParseIRParityName(const char* text, int32_t* code) {
  return ParseName(kParityNames, text, code);
}

// The braces zero the whole record first, then the four fields that start at -1 are set.
C_VaIROptionsExInfoMgr::C_VaIROptionsExInfoMgr() : m_options{} {
  m_options.TimerSelection = -1;
  m_options.ParityMethod = -1;
  m_options.CarrierTimerSelection = -1;
  m_options.ProtocolImplementation = -1;
}

void C_VaIROptionsExInfoMgr::SetOptions(const S_VaIROptionsEx& options) { m_options = options; }

void C_VaIROptionsExInfoMgr::SetOptions(const S_VaIROptionsEx* options) {
  // A null record keeps the current options instead of resetting them.
  if (options) m_options = *options;
}

void C_VaIROptionsExInfoMgr::GetOptions(S_VaIROptionsEx* options) {
  if (options) *options = m_options;
}

void C_VaIROptionsExInfoMgr::Load(I_CUIniFile* ini) {
  if (!ini) return;
  for (const S_OptionKey& row : kOptionKeys) {
    // Every field is overwritten: an absent key gives the row's default, so no value from an
    // earlier project survives a load.
    m_options.*row.field = ini->GetInt(kIROptionsSection, row.key, row.loadDefault);
  }
}

void C_VaIROptionsExInfoMgr::Save(I_CUIniFile* ini) {
  if (!ini) return;
  // Fields that hold their default are written too, so a later load does not depend on the
  // defaults in the table.
  for (const S_OptionKey& row : kOptionKeys) ini->SetInt(kIROptionsSection, row.key, m_options.*row.field, 1);
}

// Bit 0 of the transceiver value; the other bits are ignored. A value of 2 gives 0 here and 1 from
// GetIRTransceiverFlag1.
int32_t C_VaIROptionsExInfoMgr::GetIRTransceiverFlag0() { return m_options.IRTransceiver & 1; }

int32_t C_VaIROptionsExInfoMgr::GetIRTransceiverFlag1() {
  // The shift brings bit 1 down so that the answer is 0 or 1, not 0 or 2.
  return (m_options.IRTransceiver >> 1) & 1;
}

void C_VaIROptionsExInfoMgr::GetBitFormatHead(int32_t* carry, int32_t* noCarry) {
  GetPair(m_options.HeadCarry, m_options.HeadNonCarry, carry, noCarry);
}

void C_VaIROptionsExInfoMgr::GetBitFormatData0(int32_t* carry, int32_t* noCarry) {
  GetPair(m_options.Data0Carry, m_options.Data0NonCarry, carry, noCarry);
}

void C_VaIROptionsExInfoMgr::GetBitFormatData1(int32_t* carry, int32_t* noCarry) {
  GetPair(m_options.Data1Carry, m_options.Data1NonCarry, carry, noCarry);
}

void C_VaIROptionsExInfoMgr::GetBitFormatTailer(int32_t* carry, int32_t* noCarry) {
  GetPair(m_options.TailerCarry, m_options.TailerNonCarry, carry, noCarry);
}
