// The chip-information service of the stand-in: answers the slots of
// I_ChipInfoService from the chip table read out of "Partfacts.cfg".
#pragma once
#include "interfaces/outside/ChipInfo.h"
#include "outside/Partfacts/ChipTable.h"

#include <string>
#include <vector>

class C_PartfactsService final : public I_ChipInfoService {
 public:
  // A shared service (the one of request 8) ignores Release; the library
  // deletes it when it unloads.
  explicit C_PartfactsService(bool shared) : m_shared(shared) {}
  ~C_PartfactsService() = default;
  C_PartfactsService(const C_PartfactsService&) = delete;
  C_PartfactsService& operator=(const C_PartfactsService&) = delete;

  void Release() override;
  // Reads the table; on a fault shows a message box naming every fault
  // (each distinct text once per process) and returns 0 with no chips.
  int32_t Initialize(const char* configPath) override;
  I_ChipItem* FindChipItem(const char* chipName) override;
  int32_t GetRelatedChips(const char* chipName, I_CUStringList* list, int32_t relations,
                          int32_t flags) override;
  uint32_t GetChipCount() override;
  uint32_t ListChipNames(uint32_t maxCount, uint32_t reserved, char* buffer) override;
  int32_t SetListStart(uint32_t index) override;
  uint32_t GetToolLibrary(const char* chipName, uint32_t tool, char* buffer,
                          uint32_t size) override;
  uint32_t GetPrecodeOption(const char* chipName, char* buffer, uint32_t size) override;
  uint32_t GetFamily(const char* chipName, char* buffer, uint32_t size) override;
  uint32_t GetChipId(const char* chipName) override;
  int32_t IsOtpPart(const char* chipName) override;
  uint32_t GetCounterpart(const char* chipName, char* buffer, uint32_t size) override;

  const std::string& ConfigPath() const { return m_configPath; }

 private:
  bool m_shared;
  std::string m_configPath;
  C_ChipTable m_table;
  uint32_t m_listStart = 0;
};

// Shows the faults of a table in one message box under the caption
// "Partfacts", unless the very same text was shown before in this process.
void ReportTableFaults(const std::vector<std::string>& faults);
