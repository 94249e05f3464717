// The resource locator of the 720 family, and the base of the 640 family:
// internal ROM fills downwards from its top, external ROM upwards with a
// bank limit of 192 (65535 in the synthesis library's mode 1); an
// equation item takes 7 bytes (8 in that mode with its option set); a
// resource of type 10 is never split; with the allowed-only flag set only
// items whose flags word has bit value 2 are placed.
#pragma once
#include "resources/locator/ResourceLocator.h"

class C_ResourceLocatorR720 : public C_ResourceLocator {
 public:
  explicit C_ResourceLocatorR720(uint32_t ownerWindow) : C_ResourceLocator(ownerWindow) {}
  void SetAllowedOnly(uint32_t value) { m_allowedOnly = value; }
  uint32_t GetAllowedOnly() const { return m_allowedOnly; }

 protected:
  C_ResLocMemoryAgent* CreateInternalAgent(uint32_t bank, uint32_t top) override;
  C_ResLocMemoryAgent* CreateExternalAgent(uint32_t bank, uint32_t start, uint32_t endBank,
                                           uint32_t endAddress) override;
  void GetLayoutParams(uint32_t* header, uint32_t* terminator, uint32_t* itemSize,
                       uint32_t* formatExtra) override;
  int LocateBank(I_PrjStatResUIDInfo* part, uint32_t size, bool maySplit,
                 C_ResLocMemoryAgent* internal, C_ResLocMemoryAgent* external,
                 const char* label) override;
  bool IsEquationAllowed(I_PrjStatAudioEquInfo* equation) override;
  bool IsResourceAllowed(I_PrjStatResInfo* resource) override;

  // Item size 7, or 8 in mode 1 with the mode option set.
  uint32_t EquationItemSize(uint32_t plain) const;

  uint32_t m_allowedOnly = 0;
};

constexpr uint32_t kR720Bank0Top = 32768;
constexpr uint32_t kR720BankLimit = 192;
constexpr uint32_t kR720BankLimitMode1 = 65535;
