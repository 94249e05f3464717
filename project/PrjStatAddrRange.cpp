/*
 * Copies an address range and reads out its start and end.
 */
#include "project/PrjStatAddrRange.h"

// C_CUItem is default-constructed rather than copied, so the copy does not take over the source's
// id.
C_PrjStatAddrRange::C_PrjStatAddrRange(const C_PrjStatAddrRange& other)
    : I_PrjStatAddrRange(),
      C_CUItem(),
      m_name(other.m_name),
      m_sectionName(other.m_sectionName),
      m_startBank(other.m_startBank),
      m_startAddress(other.m_startAddress),
      m_endBank(other.m_endBank),
      m_endAddress(other.m_endAddress) {}

// Either pointer may be null; the address is also the return value.
uint32_t C_PrjStatAddrRange::GetStart(uint32_t* bank, uint32_t* address) const {
  if (bank) *bank = m_startBank;
  if (address) *address = m_startAddress;
  return m_startAddress;
}

uint32_t C_PrjStatAddrRange::GetEnd(uint32_t* bank, uint32_t* address) const {
  if (bank) *bank = m_endBank;
  if (address) *address = m_endAddress;
  return m_endAddress;
}
