// One address range that the resource pipeline placed for a statistic: a
// name, the start and end as bank and address, and the name of the section
// it went into. The statistic's range list owns its ranges.
#pragma once
#include "common/CUList.h"
#include "common/CUString.h"
#include "interfaces/hub/PrjStat.h"

#include <cstdint>

class C_PrjStatAddrRange final : public I_PrjStatAddrRange, public C_CUItem {
 public:
  C_PrjStatAddrRange(const char* name, uint32_t startBank, uint32_t startAddress,
                     uint32_t endBank, uint32_t endAddress)
      : m_name(name),
        m_startBank(startBank),
        m_startAddress(startAddress),
        m_endBank(endBank),
        m_endAddress(endAddress) {}
  // Copies every field but the id, which is 0 until a list adds the copy.
  C_PrjStatAddrRange(const C_PrjStatAddrRange& other);
  C_PrjStatAddrRange& operator=(const C_PrjStatAddrRange&) = delete;
  ~C_PrjStatAddrRange() = default;

  const char* GetName() const override { return m_name.GetText(); }
  uint32_t GetStart(uint32_t* bank, uint32_t* address) const override;
  uint32_t GetEnd(uint32_t* bank, uint32_t* address) const override;
  void SetSectionName(const char* name) override { m_sectionName = name; }
  const char* GetSectionName() const override { return m_sectionName.GetText(); }

 private:
  C_CUString m_name;
  C_CUString m_sectionName;
  uint32_t m_startBank;
  uint32_t m_startAddress;
  uint32_t m_endBank;
  uint32_t m_endAddress;
};

// The range list of a statistic: owns its ranges.
using C_PrjStatAddrRangeList = C_CUList<C_PrjStatAddrRange, I_PrjStatAddrRange, 1>;
