// A chip-information service for tests: a chip table (the shipped one, or
// another), and chips that a test describes in code with the stand-in's own
// chip facts. A test executable that uses it compiles the stand-in's
// ChipObjects.cpp and ChipTable.cpp.
#pragma once
#include "common/PartfactsLoader.h"
#include "outside/Partfacts/ChipObjects.h"
#include "outside/Partfacts/ChipTable.h"

#include <memory>
#include <string>
#include <strings.h>
#include <vector>

namespace testsupport {

class TestChipService final : public I_ChipInfoService {
 public:
  bool LoadTable(const std::string& path) {
    std::vector<std::string> errors;
    return m_table.Load(path.c_str(), &errors);
  }
  // A chip described in code; it hides a table chip (and an earlier added
  // chip) of the same name until RemoveAdded.
  C_ChipFacts* Add(std::unique_ptr<C_ChipFacts> chip) {
    m_added.push_back(std::move(chip));
    return m_added.back().get();
  }
  void RemoveAdded() { m_added.clear(); }
  C_ChipFacts* Find(const char* name) {
    for (auto it = m_added.rbegin(); it != m_added.rend(); ++it) {
      if (strcasecmp((*it)->name.c_str(), name) == 0) return it->get();
    }
    return m_table.Find(name);
  }

  void Release() override {}
  int32_t Initialize(const char*) override { return 1; }
  I_ChipItem* FindChipItem(const char* chipName) override {
    C_ChipFacts* facts = chipName ? Find(chipName) : nullptr;
    return facts ? new C_ChipItem(facts) : nullptr;
  }
  // The table's relations (chips added in code take no part).
  int32_t GetRelatedChips(const char* chipName, I_CUStringList* list, int32_t relations,
                          int32_t flags) override {
    return m_table.GetRelatedChips(chipName, list, relations, flags);
  }
  uint32_t GetChipCount() override { return 0; }
  uint32_t ListChipNames(uint32_t, uint32_t, char*) override { return 0; }
  int32_t SetListStart(uint32_t) override { return 0; }
  uint32_t GetToolLibrary(const char*, uint32_t, char*, uint32_t) override { return 0; }
  uint32_t GetPrecodeOption(const char*, char*, uint32_t) override { return 0; }
  uint32_t GetFamily(const char*, char*, uint32_t) override { return 0; }
  uint32_t GetChipId(const char*) override { return 0; }
  int32_t IsOtpPart(const char*) override { return -1; }
  uint32_t GetCounterpart(const char*, char*, uint32_t) override { return 0; }

  // One service for a whole test executable.
  static TestChipService& Get() {
    static TestChipService service;
    return service;
  }

 private:
  std::vector<std::unique_ptr<C_ChipFacts>> m_added;
  C_ChipTable m_table;
};

}  // namespace testsupport
