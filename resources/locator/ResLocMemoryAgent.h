// Memory agents: each hands out ROM space of one region (internal or
// external ROM) bank by bank to a resource locator.
//
// Address layout: a bank number plus a 16-bit CPU address. Bank 0 covers
// 0x0000-0x7FFF; every bank from 1 upwards is a 32 KB window at
// 0x8000-0xFFFF.
//
// An agent answers Allocate with 1 (a piece was taken), 0 (the region
// cannot hold it) or kAgentRefused (its region refused the piece in the
// current bank; the caller starts the resource again after
// SkipToNextRegion). Saved states are made by CreateBackup and belong to
// whoever asked for them; SaveState and RestoreState take only a saved
// state made by the same agent.
#pragma once
#include "resources/locator/ResLocAddrRange.h"

#include <cstdint>

constexpr uint32_t kAgentRefused = 0xFFFFFFFFu;
constexpr uint32_t kBankWindowStart = 0x8000;  // first address of banks 1 and up
constexpr uint32_t kBankWindowEnd = 0x10000;   // one past their last address

class C_ResLocMemoryAgent {
 public:
  // A saved state: the range words A and B.
  class C_BackupBankAddrInfo {
   public:
    virtual ~C_BackupBankAddrInfo() = default;
    uint32_t aBank = 0, aAddress = 0, bBank = 0, bAddress = 0;
  };

  virtual ~C_ResLocMemoryAgent() = default;
  // 0 for the downward agents, 1 for the upward ones.
  virtual uint32_t GetDirection() const { return m_direction; }
  // Takes one piece of at most `size` bytes (all of them unless maySplit),
  // aligned first when `align` is set; see the file comment for the answer.
  virtual uint32_t Allocate(uint32_t size, bool maySplit, uint32_t* taken,
                            C_ResLocAddrRange* range, bool align, uint32_t modulus,
                            uint32_t offset);
  virtual void GetRange(uint32_t* a, uint32_t* b, uint32_t* c, uint32_t* d) const;
  virtual void SetRange(uint32_t a, uint32_t b, uint32_t c, uint32_t d);
  virtual uint32_t GetCurrentBank() const = 0;
  // Bytes that can still be taken in the current bank.
  virtual uint32_t GetFreeInBank() const = 0;
  // Takes `size` bytes at the cursor; fills `range` when it is not null.
  virtual int Take(uint32_t size, C_ResLocAddrRange* range) = 0;
  virtual void SkipToNextRegion() {}
  // Pads the cursor so that a piece of `size` bytes that follows starts
  // where start + offset is a multiple of `modulus`.
  virtual int Align(uint32_t modulus, uint32_t offset, uint32_t size) = 0;
  // A new saved state of the agent's own kind; the caller owns it.
  virtual C_BackupBankAddrInfo* CreateBackup() const;
  // 1, or 0 for a saved state of another kind.
  virtual int SaveState(C_BackupBankAddrInfo* saved) const;
  virtual int RestoreState(const C_BackupBankAddrInfo* saved);
  // Whether a piece of this size may be taken where the cursor stands.
  virtual bool CanTake(uint32_t /*size*/) { return true; }

 protected:
  explicit C_ResLocMemoryAgent(uint32_t direction) : m_direction(direction) {}

  uint32_t m_direction;
  uint32_t m_aBank = 0, m_aAddress = 0, m_bBank = 0, m_bAddress = 0;
};

// Hands out space from the top of its region downwards (direction 0),
// whatever its name says: the name is the one the rest of the system knows
// it by. The cursor is one past the highest free byte; the next piece ends
// at cursor - 1. A is the lowest address handed out, B the fixed top.
class C_ResLocBtUpMemoryAgent : public C_ResLocMemoryAgent {
 public:
  class C_BackupBtUpBankAddrInfo : public C_BackupBankAddrInfo {
   public:
    uint32_t currentBank = 0, cursor = 0;
  };

  C_ResLocBtUpMemoryAgent(uint32_t ignored1, uint32_t ignored2, uint32_t bank, uint32_t top);
  // Current bank, cursor, B bank, B address.
  void GetRange(uint32_t* a, uint32_t* b, uint32_t* c, uint32_t* d) const override;
  void SetRange(uint32_t a, uint32_t b, uint32_t c, uint32_t d) override;
  uint32_t GetCurrentBank() const override { return m_currentBank; }
  C_BackupBankAddrInfo* CreateBackup() const override;
  int SaveState(C_BackupBankAddrInfo* saved) const override;
  int RestoreState(const C_BackupBankAddrInfo* saved) override;

 protected:
  uint32_t m_currentBank;
  uint32_t m_cursor;
};

// Hands out space from the bottom of its region upwards (direction 1). The
// cursor is the lowest free byte. A is the fixed start, B the highest
// address handed out.
class C_ResLocTpDnMemoryAgent : public C_ResLocMemoryAgent {
 public:
  class C_BackupTpDnBankAddrInfo : public C_BackupBankAddrInfo {
   public:
    uint32_t currentBank = 0, cursor = 0;
  };

  C_ResLocTpDnMemoryAgent(uint32_t bank, uint32_t start, uint32_t lastBank, uint32_t lastAddress,
                          uint32_t capacity);
  uint32_t GetCurrentBank() const override { return m_currentBank; }
  C_BackupBankAddrInfo* CreateBackup() const override;
  int SaveState(C_BackupBankAddrInfo* saved) const override;
  int RestoreState(const C_BackupBankAddrInfo* saved) override;

 protected:
  uint32_t m_capacity;
  uint32_t m_currentBank;
  uint32_t m_cursor;
  uint32_t m_lastBank;
  uint32_t m_lastAddress;
};

// Internal ROM of the 720 family and the families built on it: fills
// downwards from (bank, top) and never hands out bank 0's first byte.
class C_ResLocInternalMemoryAgentR720 : public C_ResLocBtUpMemoryAgent {
 public:
  C_ResLocInternalMemoryAgentR720(uint32_t bank, uint32_t top, uint32_t bank0Top);
  uint32_t GetFreeInBank() const override;
  int Take(uint32_t size, C_ResLocAddrRange* range) override;
  int Align(uint32_t modulus, uint32_t offset, uint32_t size) override;

 private:
  // The cursor lies inside the current bank; a region given with a top
  // outside its bank has no room at all.
  bool CursorInBank() const;

  uint32_t m_bank0Top;
};

// External ROM: fills upwards from (bank, start) to (last bank, last
// address), 32768 bytes a bank. The bank limit splits the region in two:
// a resource lies whole below the limit or whole from the limit on.
class C_ResLocExternalMemoryAgentR720 : public C_ResLocTpDnMemoryAgent {
 public:
  C_ResLocExternalMemoryAgentR720(uint32_t bank, uint32_t start, uint32_t lastBank,
                                  uint32_t lastAddress, uint32_t bankLimit);
  uint32_t GetFreeInBank() const override;
  int Take(uint32_t size, C_ResLocAddrRange* range) override;
  int Align(uint32_t modulus, uint32_t offset, uint32_t size) override;
  bool CanTake(uint32_t size) override;
  void SkipToNextRegion() override;

 private:
  bool CursorInBank() const;
  uint32_t BankEnd() const { return m_currentBank == 0 ? kBankWindowStart : kBankWindowEnd; }

  uint32_t m_bankLimit;
};
