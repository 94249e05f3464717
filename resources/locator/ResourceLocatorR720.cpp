/*
 * Supplies the chip-specific choices that the base locator's placement builds on: the memory
 * agents, the layout numbers and the filter for what may be placed. The synth mode sets the bank
 * limit of external agents and, together with its option, the size of an equation item. Placement
 * itself stays with the base class, which is called after splitting has been ruled out for one
 * resource type.
 */
#include "resources/locator/ResourceLocatorR720.h"

#include <new>

namespace {

constexpr uint32_t kTypeNeverSplit = 10;
constexpr int32_t kFlagAllowed = 2;

// Bit value 2 of the flags word of the statistic's main part.
bool MainPartAllowed(void* mainPart) {
  // The pointer must come from a query for the main part, as the cast checks nothing. A null part
  // counts as not allowed.
  auto* part = static_cast<I_PrjStatResUIDInfo*>(mainPart);
  return part && (part->GetFlagsWord() & kFlagAllowed) != 0;
}

}  // namespace

C_ResLocMemoryAgent* C_ResourceLocatorR720::CreateInternalAgent(uint32_t bank, uint32_t top) {
  // When memory runs out the result is null instead of an exception, so the caller has to test it.
  return new (std::nothrow) C_ResLocInternalMemoryAgentR720(bank, top, kR720Bank0Top);
}

C_ResLocMemoryAgent* C_ResourceLocatorR720::CreateExternalAgent(uint32_t bank, uint32_t start,
                                                                uint32_t endBank,
                                                                uint32_t endAddress) {
  int32_t mode = 0, option = 0;
  GetSynthMode(&mode, &option);
  const uint32_t limit = mode == 1 ? kR720BankLimitMode1 : kR720BankLimit;
  return new (std::nothrow)
      C_ResLocExternalMemoryAgentR720(bank, start, endBank, endAddress, limit);
}

uint32_t C_ResourceLocatorR720::EquationItemSize(uint32_t plain) const {
  int32_t mode = 0, option = 0;
  GetSynthMode(&mode, &option);
  // Both conditions are needed for the extra byte: a plain size of 7 becomes 8 in mode 1 with a
  // nonzero option, and stays 7 otherwise.
  return mode == 1 && option != 0 ? plain + 1 : plain;
}

void C_ResourceLocatorR720::GetLayoutParams(uint32_t* header, uint32_t* terminator,
                                            uint32_t* itemSize, uint32_t* formatExtra) {
  *header = 0;
  *terminator = 1;
  *itemSize = EquationItemSize(7);
  *formatExtra = 1;
}

int C_ResourceLocatorR720::LocateBank(I_PrjStatResUIDInfo* part, uint32_t size, bool maySplit,
                                      C_ResLocMemoryAgent* internal,
                                      C_ResLocMemoryAgent* external, const char* label) {
  void* resource = nullptr;
  part->QueryInterface(kPrjStatResInfoId, &resource);
  // Without a resource record the caller's choice on splitting stands.
  if (resource && static_cast<I_PrjStatResInfo*>(resource)->GetIndex() == kTypeNeverSplit)
    maySplit = false;
  return C_ResourceLocator::LocateBank(part, size, maySplit, internal, external, label);
}

// One flags word for resources and equations alike: the main part's.
bool C_ResourceLocatorR720::IsResourceAllowed(I_PrjStatResInfo* resource) {
  // With the filter off, the main part is not even looked up.
  if (!m_allowedOnly) return true;
  void* mainPart = nullptr;
  resource->QueryInterface(kPrjStatMainPartId, &mainPart);
  return MainPartAllowed(mainPart);
}

bool C_ResourceLocatorR720::IsEquationAllowed(I_PrjStatAudioEquInfo* equation) {
  if (!m_allowedOnly) return true;
  void* mainPart = nullptr;
  equation->QueryInterface(kPrjStatMainPartId, &mainPart);
  return MainPartAllowed(mainPart);
}
