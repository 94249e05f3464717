#include "resources/locator/ResLocMemoryAgent.h"

#include <algorithm>
#include <new>

namespace {

void FillRange(C_ResLocAddrRange* range, uint32_t startBank, uint32_t startAddress,
               uint32_t endBank, uint32_t endAddress) {
  if (!range) return;
  range->startBank = startBank;
  range->startAddress = startAddress;
  range->endBank = endBank;
  range->endAddress = endAddress;
}

}  // namespace

// --- C_ResLocMemoryAgent ---------------------------------------------------

// A piece that may not split and does not fit uses up the rest of its bank
// and is tried again in the next one; the loop ends because every round
// either places the piece or takes a whole bank, and the agents refuse to
// go past their region.
uint32_t C_ResLocMemoryAgent::Allocate(uint32_t size, bool maySplit, uint32_t* taken,
                                       C_ResLocAddrRange* range, bool align, uint32_t modulus,
                                       uint32_t offset) {
  for (;;) {
    if (align && !Align(modulus, offset, size)) return 0;
    uint32_t free = GetFreeInBank();
    if (free == 0) return 0;
    uint32_t piece = size;
    if (free < size) {
      if (!maySplit) {
        if (!Take(free, nullptr)) return 0;
        continue;
      }
      piece = free;
    }
    if (!CanTake(piece)) return kAgentRefused;
    if (taken) *taken = piece;
    return Take(piece, range) ? 1 : 0;
  }
}

void C_ResLocMemoryAgent::GetRange(uint32_t* a, uint32_t* b, uint32_t* c, uint32_t* d) const {
  *a = m_aBank;
  *b = m_aAddress;
  *c = m_bBank;
  *d = m_bAddress;
}

void C_ResLocMemoryAgent::SetRange(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
  m_aBank = a;
  m_aAddress = b;
  m_bBank = c;
  m_bAddress = d;
}

C_ResLocMemoryAgent::C_BackupBankAddrInfo* C_ResLocMemoryAgent::CreateBackup() const {
  return new (std::nothrow) C_BackupBankAddrInfo;
}

int C_ResLocMemoryAgent::SaveState(C_BackupBankAddrInfo* saved) const {
  if (!saved) return 0;
  saved->aBank = m_aBank;
  saved->aAddress = m_aAddress;
  saved->bBank = m_bBank;
  saved->bAddress = m_bAddress;
  return 1;
}

int C_ResLocMemoryAgent::RestoreState(const C_BackupBankAddrInfo* saved) {
  if (!saved) return 0;
  m_aBank = saved->aBank;
  m_aAddress = saved->aAddress;
  m_bBank = saved->bBank;
  m_bAddress = saved->bAddress;
  return 1;
}

// --- C_ResLocBtUpMemoryAgent -------------------------------------------------

C_ResLocBtUpMemoryAgent::C_ResLocBtUpMemoryAgent(uint32_t, uint32_t, uint32_t bank, uint32_t top)
    : C_ResLocMemoryAgent(0), m_currentBank(bank), m_cursor(top + 1) {
  C_ResLocMemoryAgent::SetRange(bank, top + 1, bank, top);
}

void C_ResLocBtUpMemoryAgent::GetRange(uint32_t* a, uint32_t* b, uint32_t* c, uint32_t* d) const {
  *a = m_currentBank;
  *b = m_cursor;
  *c = m_bBank;
  *d = m_bAddress;
}

void C_ResLocBtUpMemoryAgent::SetRange(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
  m_currentBank = a;
  m_cursor = b;
  m_bBank = c;
  m_bAddress = d;
}

C_ResLocMemoryAgent::C_BackupBankAddrInfo* C_ResLocBtUpMemoryAgent::CreateBackup() const {
  return new (std::nothrow) C_BackupBtUpBankAddrInfo;
}

int C_ResLocBtUpMemoryAgent::SaveState(C_BackupBankAddrInfo* saved) const {
  auto* own = dynamic_cast<C_BackupBtUpBankAddrInfo*>(saved);
  if (!own || !C_ResLocMemoryAgent::SaveState(saved)) return 0;
  own->currentBank = m_currentBank;
  own->cursor = m_cursor;
  return 1;
}

int C_ResLocBtUpMemoryAgent::RestoreState(const C_BackupBankAddrInfo* saved) {
  auto* own = dynamic_cast<const C_BackupBtUpBankAddrInfo*>(saved);
  if (!own || !C_ResLocMemoryAgent::RestoreState(saved)) return 0;
  m_currentBank = own->currentBank;
  m_cursor = own->cursor;
  return 1;
}

// --- C_ResLocTpDnMemoryAgent -------------------------------------------------

C_ResLocTpDnMemoryAgent::C_ResLocTpDnMemoryAgent(uint32_t bank, uint32_t start, uint32_t lastBank,
                                                 uint32_t lastAddress, uint32_t capacity)
    : C_ResLocMemoryAgent(1),
      m_capacity(capacity),
      m_currentBank(bank),
      m_cursor(start),
      m_lastBank(lastBank),
      m_lastAddress(lastAddress) {
  C_ResLocMemoryAgent::SetRange(bank, start, bank, start - 1);
}

C_ResLocMemoryAgent::C_BackupBankAddrInfo* C_ResLocTpDnMemoryAgent::CreateBackup() const {
  return new (std::nothrow) C_BackupTpDnBankAddrInfo;
}

int C_ResLocTpDnMemoryAgent::SaveState(C_BackupBankAddrInfo* saved) const {
  auto* own = dynamic_cast<C_BackupTpDnBankAddrInfo*>(saved);
  if (!own || !C_ResLocMemoryAgent::SaveState(saved)) return 0;
  own->currentBank = m_currentBank;
  own->cursor = m_cursor;
  return 1;
}

int C_ResLocTpDnMemoryAgent::RestoreState(const C_BackupBankAddrInfo* saved) {
  auto* own = dynamic_cast<const C_BackupTpDnBankAddrInfo*>(saved);
  if (!own || !C_ResLocMemoryAgent::RestoreState(saved)) return 0;
  m_currentBank = own->currentBank;
  m_cursor = own->cursor;
  return 1;
}

// --- C_ResLocInternalMemoryAgentR720 -----------------------------------------

C_ResLocInternalMemoryAgentR720::C_ResLocInternalMemoryAgentR720(uint32_t bank, uint32_t top,
                                                                 uint32_t bank0Top)
    : C_ResLocBtUpMemoryAgent(0, 0, bank, top), m_bank0Top(bank0Top) {}

bool C_ResLocInternalMemoryAgentR720::CursorInBank() const {
  if (m_currentBank == 0) return m_cursor <= kBankWindowStart;
  return m_cursor >= kBankWindowStart && m_cursor <= kBankWindowEnd;
}

uint32_t C_ResLocInternalMemoryAgentR720::GetFreeInBank() const {
  if (!CursorInBank()) return 0;
  return m_currentBank == 0 ? m_cursor : m_cursor - kBankWindowStart;
}

int C_ResLocInternalMemoryAgentR720::Take(uint32_t size, C_ResLocAddrRange* range) {
  if (size == 0) return 1;
  if (size > GetFreeInBank()) return 0;
  // Bank 0 is never filled down to its first byte.
  if (m_currentBank == 0 && size == m_cursor) return 0;
  uint32_t end = m_cursor - 1;
  m_cursor -= size;
  m_aBank = m_currentBank;
  m_aAddress = m_cursor;
  FillRange(range, m_currentBank, m_cursor, m_currentBank, end);
  if (m_currentBank != 0 && m_cursor == kBankWindowStart) {
    --m_currentBank;
    m_cursor = m_currentBank == 0 ? m_bank0Top : kBankWindowEnd;
  }
  return 1;
}

// The free bytes below the cursor are made congruent to (size - offset)
// modulo the modulus, so the piece of that size that follows starts where
// start + offset is a multiple of the modulus.
int C_ResLocInternalMemoryAgentR720::Align(uint32_t modulus, uint32_t offset, uint32_t size) {
  if (modulus == 0 || size < offset) return 0;
  uint32_t r = (size - offset) % modulus;
  while (GetFreeInBank() < r) {
    uint32_t free = GetFreeInBank();
    if (free == 0 || !Take(free, nullptr)) return 0;
  }
  uint32_t f = GetFreeInBank() % modulus;
  uint32_t pad = f >= r ? f - r : f + modulus - r;
  return Take(pad, nullptr);
}

// --- C_ResLocExternalMemoryAgentR720 -----------------------------------------

C_ResLocExternalMemoryAgentR720::C_ResLocExternalMemoryAgentR720(uint32_t bank, uint32_t start,
                                                                 uint32_t lastBank,
                                                                 uint32_t lastAddress,
                                                                 uint32_t bankLimit)
    : C_ResLocTpDnMemoryAgent(bank, start, lastBank, lastAddress, 32768), m_bankLimit(bankLimit) {}

bool C_ResLocExternalMemoryAgentR720::CursorInBank() const {
  if (m_currentBank == 0) return m_cursor < kBankWindowStart;
  return m_cursor >= kBankWindowStart && m_cursor < kBankWindowEnd;
}

// The room ends at the bank end, at the bank's capacity and, in the last
// bank, at the last address; a cursor past any of them leaves no room.
uint32_t C_ResLocExternalMemoryAgentR720::GetFreeInBank() const {
  if (m_currentBank > m_lastBank || !CursorInBank()) return 0;
  uint32_t room = BankEnd() - m_cursor;
  uint32_t used = m_cursor - (m_currentBank == 0 ? 0 : kBankWindowStart);
  room = used >= m_capacity ? 0 : std::min(room, m_capacity - used);
  if (m_currentBank == m_lastBank) {
    if (m_cursor > m_lastAddress) return 0;
    room = std::min(room, m_lastAddress - m_cursor + 1);
  }
  return room;
}

int C_ResLocExternalMemoryAgentR720::Take(uint32_t size, C_ResLocAddrRange* range) {
  if (size == 0) return 1;
  if (size > GetFreeInBank()) return 0;
  uint32_t start = m_cursor;
  m_cursor += size;
  m_bBank = m_currentBank;
  m_bAddress = m_cursor - 1;
  FillRange(range, m_currentBank, start, m_currentBank, m_cursor - 1);
  if (m_cursor == BankEnd()) {
    ++m_currentBank;
    m_cursor = kBankWindowStart;
  }
  return 1;
}

// The room up to the bank end is made congruent to offset modulo the
// modulus, so that start + offset is a multiple of it when the modulus
// divides the bank end.
int C_ResLocExternalMemoryAgentR720::Align(uint32_t modulus, uint32_t offset, uint32_t size) {
  if (modulus == 0 || size < offset) return 0;
  uint32_t r = offset % modulus;
  while (GetFreeInBank() < r) {
    uint32_t free = GetFreeInBank();
    if (free == 0 || !Take(free, nullptr)) return 0;
  }
  uint32_t f = (BankEnd() - m_cursor) % modulus;
  uint32_t pad = (f + modulus - r) % modulus;
  return Take(pad, nullptr);
}

// Below the limit a piece may neither end in the limit bank nor move the
// cursor into it: the piece is taken on trial and the state put back.
bool C_ResLocExternalMemoryAgentR720::CanTake(uint32_t size) {
  if (m_currentBank >= m_bankLimit) return true;
  C_BackupBankAddrInfo* saved = CreateBackup();
  if (!saved) return false;
  SaveState(saved);
  Take(size, nullptr);
  bool belowLimit = m_currentBank < m_bankLimit;
  RestoreState(saved);
  delete saved;
  return belowLimit;
}

void C_ResLocExternalMemoryAgentR720::SkipToNextRegion() {
  if (m_currentBank < m_bankLimit) {
    m_currentBank = m_bankLimit;
    m_cursor = kBankWindowStart;
  }
}
