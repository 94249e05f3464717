/*
 * Answers queries about a chip from the facts stored in one C_ChipFacts, which these methods read
 * but don't change. A C_ChipItem holds just a pointer to those facts, so an item is cheap to make
 * and must not be used after they are gone. Bank questions put to the item end in BankAddress, and
 * library lookups by name end in FindLibrary. Methods with out parameters return 1 or 0 and accept
 * null for a result the caller does not want.
 */
#include "outside/Partfacts/ChipObjects.h"

#include "interfaces/hub/CueWeaveInfoMgr.h"
#include "interfaces/hub/ModuleStatInfoMgr.h"
#include "platform/Path.h"

#include <algorithm>

I_ChipTypeCodeList* C_SynthFormats::GetChannelTypeCodes(int32_t channel) {
  if (channel < 0 || static_cast<size_t>(channel) >= channelTypes.size()) return nullptr;
  return channelTypes[static_cast<size_t>(channel)].get();
}

// ---- C_ChipFacts ---------------------------------------------------------------

int32_t C_ChipFacts::GetVolumeLimits(int32_t* lower, int32_t* upper) {
  if (lower) *lower = volumeLower;
  if (upper) *upper = volumeUpper;
  return 1;
}

int32_t C_ChipFacts::GetFlexpinRamLocation(const char** name, uint32_t* address) {
  // When no location is recorded, both outputs keep the caller's values.
  if (!ram.hasFlexpinLocation) return 0;
  if (name) *name = ram.flexpinRange.c_str();
  if (address) *address = ram.flexpinAddress;
  return 1;
}

I_ChipSynthFormats* C_ChipFacts::GetSynthFormats(I_ModuleStatInfoMgr* hub) {
  void* object = nullptr;
  if (hub && hub->QueryInterface(kHubCueWeaveInfo, &object) && object) {
    const char* name = static_cast<I_CueWeaveInfoMgr2*>(object)->GetSynthesisLibrary();
    // An empty name counts as no choice and falls through to the default, while a name that is not
    // accepted returns null at once.
    if (name && *name) {
      C_SynthLib* library = FindLibrary(name);
      return library ? &library->formats : nullptr;
    }
  }
  return synthLibraries.empty() ? nullptr : &synthLibraries.front()->formats;
}

I_ChipSynthFormats* C_ChipFacts::GetResClass(uint32_t classCode) {
  // Looking up with find keeps an unknown code from adding an empty class to the map, as
  // operator[] would.
  auto found = resClasses.find(classCode);
  return found == resClasses.end() ? nullptr : found->second.get();
}

const char* C_ChipFacts::GetParserLibrary() {
  return parserLibrary.empty() ? nullptr : parserLibrary.c_str();
}

I_ChipSynthLibInfo* C_ChipFacts::FindSynthLibrary(const char* fileName) {
  return FindLibrary(fileName);
}

C_SynthLib* C_ChipFacts::FindLibrary(const char* fileName) const {
  if (!fileName || !*fileName) return nullptr;
  // A path may come in; only its file name counts, with or without the
  // extension.
  std::string wanted = platform::PathFileName(fileName);
  for (C_SynthLib* library : synthLibraries) {
    const std::string& known = library->fileName;
    if (platform::CompareNoCase(known.c_str(), wanted.c_str()) == 0) return library;
    // A known "abc.lib" matches "ABC.LIB" or "abc", but not "abc.obj", since the extension is cut
    // from the known name only.
    std::string stem = known.substr(0, known.rfind('.'));
    if (platform::CompareNoCase(stem.c_str(), wanted.c_str()) == 0) return library;
  }
  return nullptr;
}

int32_t C_ChipFacts::GetChannelCounts(uint32_t* speech, uint32_t* midi) {
  if (speech) *speech = static_cast<uint32_t>(speechChannels.GetCount());
  if (midi) *midi = static_cast<uint32_t>(midiChannels.GetCount());
  return 1;
}

bool C_ChipFacts::HasInterface(int32_t id) const {
  return std::find(interfaces.begin(), interfaces.end(), id) != interfaces.end();
}

int32_t C_ChipFacts::BankAddress(uint32_t bank, bool last, uint32_t* address) const {
  uint32_t value = 0;
  if (bank == 0 && memory.banks > 0) {
    value = last ? memory.bank0Last : memory.bank0First;
  } else if (bank < memory.banks) {
    // Subtracting after the lower bound check cannot wrap. With extFirstBank 4 and extBanks 2,
    // banks 4 and 5 pass, and bank 6 gives 2 and fails.
    value = last ? memory.bankLast : memory.bankFirst;
  } else if (bank >= memory.extFirstBank && bank - memory.extFirstBank < memory.extBanks) {
    // The first external bank begins at the first external offset.
    value = last ? memory.bankLast
                 : (bank == memory.extFirstBank ? memory.extFirstOffset : memory.bankFirst);
  } else {
    return 0;
  }
  if (address) *address = value;
  return 1;
}

// ---- C_ChipItem -------------------------------------------------------------------

int32_t C_ChipItem::QueryInterface(int32_t id, void** out) {
  void* face = nullptr;
  if (m_facts->HasInterface(id)) {
    // Each cast picks a different base subobject with its own address. A void pointer loses the
    // type, so the caller must get exactly the face that belongs to the id.
    if (id == kChipPinInfoId) face = static_cast<I_ChipPinInfo*>(m_facts);
    if (id == kChipInfoId) face = static_cast<I_ChipInfo*>(m_facts);
    if (id == kChipInfo2Id) face = static_cast<I_ChipInfo2*>(m_facts);
  }
  if (out) *out = face;
  return face ? 1 : 0;
}

int32_t C_ChipItem::GetRomTail(uint32_t* start, uint32_t* size) {
  const S_ChipMemory& memory = m_facts->memory;
  // The tail ends the ROM: size 0x10000 with tail 0x100 starts at 0xFF00.
  if (start) *start = memory.romSize - memory.romTail;
  if (size) *size = memory.romTail;
  return 1;
}

int32_t C_ChipItem::GetProgramStart(uint32_t* high, uint32_t* low) {
  if (high) *high = m_facts->memory.programStart >> 16;
  if (low) *low = m_facts->memory.programStart & 0xFFFF;
  return 1;
}

int32_t C_ChipItem::GetFirstExtAddress(uint32_t* bank, uint32_t* offset) {
  if (bank) *bank = m_facts->memory.extFirstBank;
  if (offset) *offset = m_facts->memory.extFirstOffset;
  return 1;
}

uint32_t C_ChipItem::GetExtRomSize() {
  const S_ChipMemory& memory = m_facts->memory;
  // Without this exit, extBanks - 1 would wrap around.
  if (memory.extBanks == 0) return 0;
  uint32_t window = memory.bankLast - memory.bankFirst + 1;
  // The first external bank may be shorter. For a window of 0 to 0xFFFF, first offset 0x100 and
  // two banks, the sum is 0xFF00 + 0x10000 = 0x1FF00.
  uint32_t firstBank = memory.bankLast - memory.extFirstOffset + 1;
  return firstBank + (memory.extBanks - 1) * window;
}

int32_t C_ChipItem::GetBankFirstAddress(uint32_t bank, uint32_t* address) {
  return m_facts->BankAddress(bank, false, address);
}

int32_t C_ChipItem::GetBankLastAddress(uint32_t bank, uint32_t* address) {
  return m_facts->BankAddress(bank, true, address);
}

I_ChipAddrRangeList* C_ChipItem::GetReservedRanges() {
  return m_facts->reservedRanges ? m_facts->reservedRanges->Get() : nullptr;
}
