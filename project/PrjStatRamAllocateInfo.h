// RAM-allocation statistics: one named block of RAM with its size, and the
// list that keeps them sorted by name and lays the blocks out one after
// another in that order, from offset 0.
//
// The layout is computed again after every add, removal and reference
// removal through the list that succeeds.
#pragma once
#include "common/CUString.h"
#include "interfaces/hub/PrjStat.h"
#include "project/PrjStatTemplates.h"

#include <cstdint>

class C_PrjStatRamAllocateInfo final
    : public C_PrjStatInfoBase<I_PrjStatRamAllocateInfo, kPrjStatRamAllocateInfoId,
                               I_PrjStatResUIDInfoEx> {
 public:
  static constexpr bool kFindBySortKey = true;

  C_PrjStatRamAllocateInfo(const char* name, C_PrjStatSrcFileInfoList* srcFiles,
                           uint32_t size = 1)
      : C_PrjStatInfoBase(srcFiles), m_name(name), m_size(size) {}
  // The copy of a list's Clone: besides the shared fields, the name, size,
  // start and end.
  C_PrjStatRamAllocateInfo(const C_PrjStatRamAllocateInfo& other)
      : C_PrjStatInfoBase(other),
        m_name(other.m_name),
        m_size(other.m_size),
        m_start(other.m_start),
        m_end(other.m_end) {}
  ~C_PrjStatRamAllocateInfo() = default;

  const char* SortKeyText() const { return m_name.GetText(); }
  const char* FindKeyText() const { return m_name.GetText(); }

  const char* GetName() override { return m_name.GetText(); }
  const char* GetFindKey() override { return m_name.GetText(); }
  uint32_t GetRange(uint32_t* start, uint32_t* end) override;

  uint32_t GetSize() const { return m_size; }
  // Places the block at the offset: start = offset, end = offset + size - 1.
  void PlaceAt(uint32_t offset) {
    m_start = offset;
    m_end = offset + m_size - 1;
  }

 private:
  C_CUString m_name;
  uint32_t m_size;
  uint32_t m_start = 0;
  uint32_t m_end = 0;
};

class C_PrjStatRamAllocateInfoList final
    : public C_PrjStatInfoListBase<I_PrjStatRamAllocateInfoList, C_PrjStatRamAllocateInfo,
                                   I_PrjStatRamAllocateInfo> {
 public:
  // name: "RAM Allocate Info".
  C_PrjStatRamAllocateInfoList(const char* name, C_PrjStatSrcFileInfoList* srcFiles)
      : C_PrjStatInfoListBase(name, srcFiles) {}

  I_PrjStatRamAllocateInfoList* Clone() override;
  // The sum of all sizes; 0 for an empty list.
  uint32_t GetTotalSize() override;
  I_PrjStatRamAllocateInfo* FindOrAdd(const char* name, const char* file, uint32_t line) override;
  int32_t Remove(const char* name) override;
  int32_t RemoveSourceRef(const char* name, const char* file, uint32_t line) override;
  int32_t Insert(C_PrjStatRamAllocateInfo* stat) override;

  // Finds the block of that name, or makes one of this size and inserts
  // it (an existing block keeps its size); with a non-null file the
  // reference is added; then the layout is computed. Null for a null name
  // or when the block cannot be made.
  C_PrjStatRamAllocateInfo* AddWithSize(const char* name, uint32_t size, const char* file,
                                        uint32_t line);

 private:
  // Lays every block out in list order from offset 0.
  void Relayout();
};
