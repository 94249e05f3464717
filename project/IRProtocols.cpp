// The IR protocols and the protocol set of one customer.
#include "project/IRProtocols.h"

#include "common/CUIniFile.h"
#include "common/CUMsgHandler.h"
#include "common/CUStringList.h"
#include "common/CUUtil.h"
#include "platform/File.h"
#include "platform/Path.h"

#include <new>

namespace {

constexpr const char* kIRProtocolsSection = "IRProtocol";
constexpr const char* kErrorName = "#ERROR#";

// How an option entry's second field becomes a value: a number literal, or
// a name of one of the code tables of the IR options.
using ParseValue = bool (*)(const char* text, uint32_t* value);

bool ParseLiteral(const char* text, uint32_t* value) { return ParseNumber(text, value); }

template <int (*Parse)(const char*, int32_t*)>
bool ParseCode(const char* text, uint32_t* value) {
  int32_t code = 0;
  if (!Parse(text, &code)) return false;
  *value = static_cast<uint32_t>(code);
  return true;
}

struct S_ProtocolKey {
  const char* key;
  ParseValue parse;
};

// In option order (E_IROption).
constexpr S_ProtocolKey kProtocolKeys[kIROptionCount] = {
    {"CarrierFreq", ParseLiteral},
    {"TimerSelection", ParseCode<ParseIRTimerName>},
    {"Modulation", ParseCode<ParseIRModulationName>},
    {"DataBit", ParseLiteral},
    {"ParityMethod", ParseCode<ParseIRParityName>},
    {"CarrierTimerSelection", ParseCode<ParseIRTimerName>},
};

constexpr const char* kBitFormatKeys[kIRBitFormatCount] = {
    "BitFormatHead", "BitFormatData0", "BitFormatData1", "BitFormatTailer"};

// The record field each option governs.
int32_t* OptionField(S_VaIROptionsEx* options, int32_t option) {
  switch (option) {
    case IR_OPTION_CARRIER_FREQ: return &options->CarrierFreq;
    case IR_OPTION_TIMER_SELECTION: return &options->TimerSelection;
    case IR_OPTION_MODULATION: return &options->Modulation;
    case IR_OPTION_DATA_BIT: return &options->DataBit;
    case IR_OPTION_PARITY_METHOD: return &options->ParityMethod;
    default: return &options->CarrierTimerSelection;
  }
}

// A required number literal; false when the key is missing or its value
// is no number literal.
bool ReadRequiredNumber(C_CUIniFile& ini, const char* key, uint32_t* value) {
  const char* text = ini.GetString(kIRProtocolsSection, key, CHECK_NONE, REPORT_SILENT);
  return text && ParseNumber(text, value);
}

bool IsValidOption(int32_t option) { return option >= 0 && option < kIROptionCount; }

}  // namespace

// ---- C_IRProtocol -----------------------------------------------------------

C_IRProtocol::C_IRProtocol() = default;

C_IRProtocol::~C_IRProtocol() = default;

void C_IRProtocol::Release() { delete this; }

int C_IRProtocol::Load(const char* path) {
  if (!path || !FileExists(path)) return 0;
  m_filePath = path;
  C_CUIniFile ini;
  if (!ini.LoadFile(path)) return 0;

  if (!ReadRequiredNumber(ini, "Protocol_SDS", &m_protocolSDS)) return 0;
  if (!ReadRequiredNumber(ini, "Protocol_Implementation", &m_protocolImplementation)) return 0;
  // A customer id that is no number literal is skipped: stored as 0 it
  // would release the protocol to every customer.
  m_customerIds.clear();
  const C_CUStringList ids(ini.GetStringList(kIRProtocolsSection, "CustomerID", CHECK_NONE, REPORT_SILENT));
  for (int32_t i = 0; i < ids.GetCount(); ++i) {
    uint32_t id = 0;
    if (ParseNumber(GetDelimitedField(ids.GetAt(i), 0).c_str(), &id)) m_customerIds.push_back(id);
  }
  const char* name = ini.GetString(kIRProtocolsSection, "Name", CHECK_NONE, REPORT_SILENT);
  if (!name) return 0;
  m_name = name;

  C_CUString key;
  for (int32_t option = 0; option < kIROptionCount; ++option) {
    std::vector<S_Entry>& entries = m_options[option];
    entries.clear();
    const C_CUStringList list(
        ini.GetStringList(kIRProtocolsSection, kProtocolKeys[option].key, CHECK_NONE, REPORT_SILENT));
    for (int32_t i = 0; i < list.GetCount(); ++i) {
      S_Entry entry;
      entry.name = GetDelimitedField(list.GetAt(i), 1);
      // An entry whose value is in no table (or no number) is skipped.
      if (kProtocolKeys[option].parse(GetDelimitedField(list.GetAt(i), 2).c_str(), &entry.value)) {
        entries.push_back(entry);
      }
    }
  }

  for (int32_t which = 0; which < kIRBitFormatCount; ++which) {
    const char* text = ini.GetString(kIRProtocolsSection, kBitFormatKeys[which], CHECK_NONE, REPORT_SILENT);
    uint32_t carry = 0, noCarry = 0;
    // A pair that is not two number literals leaves the times as they are.
    if (text && ParseNumber(GetDelimitedField(text, 1).c_str(), &carry) &&
        ParseNumber(GetDelimitedField(text, 2).c_str(), &noCarry)) {
      m_bitFormats[which].carry = static_cast<int32_t>(carry);
      m_bitFormats[which].noCarry = static_cast<int32_t>(noCarry);
    }
  }

  for (int32_t option = 0; option < kIROptionCount; ++option) {
    key.Format("Default%s", kProtocolKeys[option].key);
    m_defaults[option] = static_cast<uint16_t>(ini.GetInt(kIRProtocolsSection, key.c_str(), 0) & 0xFFFF);
  }
  return 1;
}

int C_IRProtocol::ApplyTo(S_VaIROptionsEx* options, int force) {
  if (!options) return 0;
  int result = 1;
  for (int32_t option = 0; option < kIROptionCount; ++option) {
    const std::vector<S_Entry>& entries = m_options[option];
    if (entries.empty()) continue;
    int32_t* field = OptionField(options, option);
    bool allowed = false;
    for (const S_Entry& entry : entries) {
      if (static_cast<int32_t>(entry.value) == *field) allowed = true;
    }
    if (allowed) continue;
    if (force != 1) return 0;
    result = 0;
    // A default index past the list names no value: the field stays.
    if (m_defaults[option] < entries.size()) {
      *field = static_cast<int32_t>(entries[m_defaults[option]].value);
    }
  }
  options->HeadCarry = m_bitFormats[IR_BIT_FORMAT_HEAD].carry;
  options->HeadNonCarry = m_bitFormats[IR_BIT_FORMAT_HEAD].noCarry;
  options->Data0Carry = m_bitFormats[IR_BIT_FORMAT_DATA0].carry;
  options->Data0NonCarry = m_bitFormats[IR_BIT_FORMAT_DATA0].noCarry;
  options->Data1Carry = m_bitFormats[IR_BIT_FORMAT_DATA1].carry;
  options->Data1NonCarry = m_bitFormats[IR_BIT_FORMAT_DATA1].noCarry;
  options->TailerCarry = m_bitFormats[IR_BIT_FORMAT_TAILER].carry;
  options->TailerNonCarry = m_bitFormats[IR_BIT_FORMAT_TAILER].noCarry;
  return result;
}

int32_t C_IRProtocol::GetValueCount(int32_t option) {
  return IsValidOption(option) ? static_cast<int32_t>(m_options[option].size()) : 0;
}

uint32_t C_IRProtocol::GetValue(int32_t option, uint16_t index, C_CUString* name) {
  if (!IsValidOption(option)) return 0;
  const std::vector<S_Entry>& entries = m_options[option];
  if (index >= entries.size()) {
    if (name) *name = kErrorName;
    return 0;
  }
  if (name) *name = entries[index].name;
  return entries[index].value;
}

uint16_t C_IRProtocol::GetDefaultIndex(int32_t option) {
  return IsValidOption(option) ? m_defaults[option] : 0;
}

void C_IRProtocol::GetBitFormat(int32_t which, int32_t* carry, int32_t* noCarry) {
  if (carry) *carry = 0;
  if (noCarry) *noCarry = 0;
  if (which < 0 || which >= kIRBitFormatCount) return;
  if (carry) *carry = m_bitFormats[which].carry;
  if (noCarry) *noCarry = m_bitFormats[which].noCarry;
}

int C_IRProtocol::HasCustomerID(uint32_t id) {
  for (uint32_t stored : m_customerIds) {
    if (stored == id || stored == 0) return 1;
  }
  return 0;
}

// ---- C_IRProtocolInfoMgr ----------------------------------------------------

C_IRProtocolInfoMgr::C_IRProtocolInfoMgr() = default;

C_IRProtocolInfoMgr::~C_IRProtocolInfoMgr() { ReleaseAll(); }

void C_IRProtocolInfoMgr::Release() { delete this; }

void C_IRProtocolInfoMgr::ReleaseAll() {
  for (C_IRProtocol* protocol : m_protocols) protocol->Release();
  m_protocols.clear();
}

int C_IRProtocolInfoMgr::LoadAll(uint32_t customerId) {
  m_customerId = customerId;
  C_CUString folder = m_libraryFolder;
  if (folder.empty()) GetModuleDirectory(folder, 1);
  if (folder.empty() || !platform::IsSeparator(folder.back())) folder += "/";
  const C_CUString irFolder = folder + "IR/";
  // The listing is sorted by name without regard to case: that order fixes
  // the indexes and which of two equal names is found first.
  const std::vector<std::string> names =
      platform::ListDirectory(irFolder, "*.ir", platform::ListKind::Files);
  if (names.empty()) return 0;

  ReleaseAll();
  for (const std::string& name : names) {
    if (m_protocols.size() >= kMaxProtocols) break;
    auto* protocol = new (std::nothrow) C_IRProtocol;
    if (!protocol) continue;
    // Only a protocol that loaded completely may be offered: one that
    // failed part-way lacks its name or numbers, and applying it would
    // write zero times over the project's bit formats.
    if (protocol->Load((irFolder + name.c_str()).c_str()) == 1 &&
        protocol->HasCustomerID(customerId)) {
      m_protocols.push_back(protocol);
    } else {
      protocol->Release();
    }
  }
  return 1;
}

bool C_IRProtocolInfoMgr::EnsureLoaded() {
  return !m_protocols.empty() || LoadAll(m_customerId) == 1;
}

int32_t C_IRProtocolInfoMgr::GetCount() {
  if (!EnsureLoaded()) return 0;
  return static_cast<int32_t>(m_protocols.size());
}

I_IRProtocol* C_IRProtocolInfoMgr::GetAt(uint16_t index) {
  if (!EnsureLoaded() || index >= m_protocols.size()) return nullptr;
  return m_protocols[index];
}

I_IRProtocol* C_IRProtocolInfoMgr::Find(uint32_t sds, uint32_t implementation) {
  if (!EnsureLoaded()) return nullptr;
  for (C_IRProtocol* protocol : m_protocols) {
    if (protocol->GetProtocolSDS() == sds &&
        protocol->GetProtocolImplementation() == implementation) {
      return protocol;
    }
  }
  return nullptr;
}

I_IRProtocol* C_IRProtocolInfoMgr::FindByName(const char* name) {
  if (!name || !EnsureLoaded()) return nullptr;
  for (C_IRProtocol* protocol : m_protocols) {
    if (protocol->GetName().CompareNoCase(name) == 0) return protocol;
  }
  return nullptr;
}
