// The chip-configuration adapter that the build hands to the host (build
// slot 58): a narrow view of the chip-information service's chip list and
// per-chip texts. It forwards to the service that the build gives it when a
// project is opened; before that, every query answers 0.
#pragma once
#include "common/CUStringList.h"

#include <cstdint>

class I_ChipInfoService;

// Slots in order.
class I_ChipCfgMgr {
 public:
  virtual void Nop() = 0;                                                    // 0
  // 1: with selector 0, the number of chips the service knows; else 0.
  virtual uint32_t GetChipCount(int32_t selector) = 0;
  // 2: with selector 0, appends the chips' names (listed from the start of
  // the table, the service's list arguments a and b) to out; the number of
  // chips, or 0.
  virtual uint32_t GetChipNames(int32_t selector, uint32_t a, uint32_t b,
                                I_CUStringList* out) = 0;
  // 3 to 8: the service's texts and values of a chip, answered as the
  // service answers them (its slots 60, 62, 63, 64, 66 and 72).
  virtual uint32_t GetToolLibrary(const char* chip, uint32_t tool, char* buffer,
                                  uint32_t size) = 0;
  virtual uint32_t GetPrecodeOption(const char* chip, char* buffer, uint32_t size) = 0;
  virtual uint32_t GetFamily(const char* chip, char* buffer, uint32_t size) = 0;
  virtual uint32_t GetChipId(const char* chip) = 0;
  virtual int32_t IsOtpPart(const char* chip) = 0;
  virtual uint32_t GetCounterpart(const char* chip, char* buffer, uint32_t size) = 0;
  // 9: the adapter is a member of the build object and is never freed
  // through this slot: with bit 0 of flags set it refuses (null).
  virtual I_ChipCfgMgr* DeletingDestructor(uint32_t flags) = 0;

 protected:
  ~I_ChipCfgMgr() = default;
};

class C_ChipCfgMgr final : public I_ChipCfgMgr {
 public:
  C_ChipCfgMgr() = default;
  ~C_ChipCfgMgr() = default;
  C_ChipCfgMgr(const C_ChipCfgMgr&) = delete;
  C_ChipCfgMgr& operator=(const C_ChipCfgMgr&) = delete;

  // The most chips slot 2 lists; a larger count answers 0.
  static constexpr uint32_t kMaxChipCount = 65536;

  // The service is borrowed (owned by the chip-information loader).
  void SetChipService(I_ChipInfoService* service) { m_service = service; }
  I_ChipInfoService* GetChipService() const { return m_service; }

  void Nop() override {}
  uint32_t GetChipCount(int32_t selector) override;
  uint32_t GetChipNames(int32_t selector, uint32_t a, uint32_t b, I_CUStringList* out) override;
  uint32_t GetToolLibrary(const char* chip, uint32_t tool, char* buffer, uint32_t size) override;
  uint32_t GetPrecodeOption(const char* chip, char* buffer, uint32_t size) override;
  uint32_t GetFamily(const char* chip, char* buffer, uint32_t size) override;
  uint32_t GetChipId(const char* chip) override;
  int32_t IsOtpPart(const char* chip) override;
  uint32_t GetCounterpart(const char* chip, char* buffer, uint32_t size) override;
  I_ChipCfgMgr* DeletingDestructor(uint32_t flags) override;

 private:
  I_ChipInfoService* m_service = nullptr;
  C_CUStringList m_lastNames;
};
