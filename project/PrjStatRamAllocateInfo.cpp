/*
 * Gives each named block of RAM its place by a running sum of the sizes in list order. The base
 * list does the finding, inserting and removing. A change that succeeds here is followed by a full
 * new layout, since a block that comes or goes shifts those behind it, so a range read earlier may
 * no longer hold.
 */
#include "project/PrjStatRamAllocateInfo.h"

uint32_t C_PrjStatRamAllocateInfo::GetRange(uint32_t* start, uint32_t* end) {
  if (start) *start = m_start;
  if (end) *end = m_end;
  return m_end;
}

I_PrjStatRamAllocateInfoList* C_PrjStatRamAllocateInfoList::Clone() {
  return CloneInto(new (std::nothrow) C_PrjStatRamAllocateInfoList(GetListName(), m_srcFiles));
}

uint32_t C_PrjStatRamAllocateInfoList::GetTotalSize() {
  uint32_t total = 0;
  for (const C_PrjStatRamAllocateInfo* stat : m_entries) total += stat->GetSize();
  return total;
}

// Starts from 0 each time, so a repeated run changes nothing. Sizes 4, 2 and 3 give the ranges 0
// to 3, 4 to 5 and 6 to 8.
void C_PrjStatRamAllocateInfoList::Relayout() {
  uint32_t offset = 0;
  for (C_PrjStatRamAllocateInfo* stat : m_entries) {
    stat->PlaceAt(offset);
    offset += stat->GetSize();
  }
}

I_PrjStatRamAllocateInfo* C_PrjStatRamAllocateInfoList::FindOrAdd(const char* name,
                                                                  const char* file,
                                                                  uint32_t line) {
  I_PrjStatRamAllocateInfo* stat = C_PrjStatInfoListBase::FindOrAdd(name, file, line);
  if (stat) Relayout();
  return stat;
}

int32_t C_PrjStatRamAllocateInfoList::Remove(const char* name) {
  int32_t removed = C_PrjStatInfoListBase::Remove(name);
  if (removed) Relayout();
  return removed;
}

int32_t C_PrjStatRamAllocateInfoList::RemoveSourceRef(const char* name, const char* file,
                                                      uint32_t line) {
  // A block that loses its last reference leaves the list, which moves the later ones down.
  int32_t removed = C_PrjStatInfoListBase::RemoveSourceRef(name, file, line);
  if (removed) Relayout();
  return removed;
}

int32_t C_PrjStatRamAllocateInfoList::Insert(C_PrjStatRamAllocateInfo* stat) {
  int32_t inserted = C_PrjStatInfoListBase::Insert(stat);
  if (inserted) Relayout();
  return inserted;
}

C_PrjStatRamAllocateInfo* C_PrjStatRamAllocateInfoList::AddWithSize(const char* name,
                                                                    uint32_t size,
                                                                    const char* file,
                                                                    uint32_t line) {
  if (!name) return nullptr;
  C_PrjStatRamAllocateInfo* stat = FindByKey(name);
  if (!stat) {
    stat = new (std::nothrow) C_PrjStatRamAllocateInfo(name, m_srcFiles, size);
    if (!stat) return nullptr;
    // Calls the base's Insert directly to skip the layout in this class's own, as the one below
    // covers it. A refused block is still owned here.
    if (!C_PrjStatInfoListBase::Insert(stat)) {
      delete stat;
      return nullptr;
    }
  }
  if (file) stat->AddSourceRef(file, line);
  Relayout();
  return stat;
}
