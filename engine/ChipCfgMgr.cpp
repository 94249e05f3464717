/*
 * Answers chip queries by passing them to a borrowed service, with 0 as the answer while none is
 * set. Listing names is the one query with work of its own: it sizes a text buffer from the chip
 * count, lets the service fill it, then splits the text into a list.
 */
#include "engine/ChipCfgMgr.h"

#include "common/CUUtil.h"
#include "interfaces/outside/ChipInfo.h"

#include <memory>
#include <new>

uint32_t C_ChipCfgMgr::GetChipCount(int32_t selector) {
  if (selector != 0 || !m_service) return 0;
  return m_service->GetChipCount();
}

uint32_t C_ChipCfgMgr::GetChipNames(int32_t selector, uint32_t a, uint32_t b,
                                    I_CUStringList* out) {
  uint32_t count = GetChipCount(selector);
  // A count beyond any chip table is the service's fault, not a buffer to
  // allocate.
  if (count == 0 || count > kMaxChipCount) return 0;
  // Every listed name has at most 19 characters and its separator.
  const size_t size = static_cast<size_t>(count) * 20 + 1;
  // The trailing () zeroes the buffer, so it reads as an empty string if nothing is written. Three
  // chips take 3 * 20 + 1 = 61 bytes.
  std::unique_ptr<char[]> buffer(new (std::nothrow) char[size]());
  if (!buffer) return 0;
  // The start is reset before listing, so the names begin at the table's first chip.
  m_service->SetListStart(0);
  m_service->ListChipNames(a, b, buffer.get());
  buffer[size - 1] = '\0';
  SplitToStringList(buffer.get(), &m_lastNames);
  if (out) out->AddList(&m_lastNames);
  return count;
}

uint32_t C_ChipCfgMgr::GetToolLibrary(const char* chip, uint32_t tool, char* buffer,
                                      uint32_t size) {
  return m_service ? m_service->GetToolLibrary(chip, tool, buffer, size) : 0;
}

uint32_t C_ChipCfgMgr::GetPrecodeOption(const char* chip, char* buffer, uint32_t size) {
  return m_service ? m_service->GetPrecodeOption(chip, buffer, size) : 0;
}

uint32_t C_ChipCfgMgr::GetFamily(const char* chip, char* buffer, uint32_t size) {
  return m_service ? m_service->GetFamily(chip, buffer, size) : 0;
}

uint32_t C_ChipCfgMgr::GetChipId(const char* chip) {
  return m_service ? m_service->GetChipId(chip) : 0;
}

int32_t C_ChipCfgMgr::IsOtpPart(const char* chip) {
  return m_service ? m_service->IsOtpPart(chip) : 0;
}

uint32_t C_ChipCfgMgr::GetCounterpart(const char* chip, char* buffer, uint32_t size) {
  return m_service ? m_service->GetCounterpart(chip, buffer, size) : 0;
}

I_ChipCfgMgr* C_ChipCfgMgr::DeletingDestructor(uint32_t flags) {
  // Nothing is freed for either flag value.
  return (flags & 1) ? nullptr : this;
}
