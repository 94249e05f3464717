// The parser tables: a TBYACC image from a module resource, a file or
// memory. Relocate validates the whole image once (every count, offset,
// shift and goto target, production index and left side) and keeps a
// pointer to each state in an array of its own; the image itself is never
// written. A resource image is not copied and must outlive the table; a
// file's bytes are kept by the table.
#pragma once

#include "platform/Module.h"
#include "translator/runtime/TbException.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class TbYaccTable : public TbExceptionPresent {
 public:
  static constexpr uint32_t kMagic = 0x53535943;
  static constexpr long kMaxFileSize = 1L << 20;  // "Table too big" above this
  // Action values: the kind in the high bits, the target in the low 27.
  static constexpr uint32_t kShift = 1u << 30;
  static constexpr uint32_t kReduce = 1u << 29;
  static constexpr uint32_t kAccept = 1u << 28;
  static constexpr uint32_t kResolve = 1u << 27;
  static constexpr uint32_t kTargetMask = kResolve - 1;

  struct Pair {
    uint32_t value;
    int32_t symbol;
  };

  TbYaccTable() = default;

  bool LoadResource(platform::HMODULE module, const char* name, const char* type);
  bool LoadFile(const char* path);
  // Keeps the image (not copied) and relocates it.
  bool Load(const void* image, size_t size);
  // Validates the image and finds its states ("TbYacc0111e" when bad).
  bool Relocate();
  bool Loaded() const { return !m_states.empty(); }

  uint32_t StateCount() const { return static_cast<uint32_t>(m_states.size()); }
  uint32_t ProductionCount() const { return m_productionCount; }
  uint32_t ProductionLength(uint32_t production) const;
  uint32_t ProductionLhs(uint32_t production) const;
  uint32_t StateFlags(uint32_t state) const;
  uint32_t ActionCount(uint32_t state) const;
  uint32_t GotoCount(uint32_t state) const;
  Pair Action(uint32_t state, uint32_t index) const;
  Pair Goto(uint32_t state, uint32_t index) const;

 private:
  bool Fail(const char* reason);
  bool ValidState(uint32_t state, uint32_t stateCount, const char** reason) const;
  bool ValidProductions(const char** reason) const;

  std::vector<uint8_t> m_fileImage;
  const uint8_t* m_image = nullptr;
  size_t m_size = 0;
  uint32_t m_productionCount = 0;
  uint32_t m_productionOffset = 0;
  std::vector<const uint8_t*> m_states;
};
