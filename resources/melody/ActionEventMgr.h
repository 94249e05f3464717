// The action events of one resource (or one melody track), kept sorted by
// time, and its silence regions, kept sorted by start.
//
// The manager owns every event and region in its two lists: it gives them
// their ids when it adds them and destroys them when it removes them or is
// destroyed. Readers walk the lists it hands out and never free anything.
//
// The filters (events at a time, of a type, at a sample position; regions
// at a start) answer with a view: a list of pointers to the manager's own
// items, valid until the next call of the same kind or until an item is
// removed (removal also drops the item from the view). A view never
// changes an item's id, so an item found through a view is found again by
// that id in the manager.
#pragma once
#include "common/CUList.h"
#include "resources/melody/ActionEvent.h"

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>
#include <vector>

// A list of pointers to items that another list owns. Its AddRef and
// Release only count: the view lives inside its manager. FindById finds by
// the items' own ids.
template <typename T, typename TI>
class C_ActionItemView final : public I_CUList<TI> {
 public:
  int32_t GetCount() const override { return static_cast<int32_t>(m_items.size()); }
  void ResetToHead() override { m_cursor = -1; }
  int32_t ResetToTail() override { return m_cursor = GetCount(); }
  TI* GetNext() override {
    if (m_cursor < -1 || m_cursor >= GetCount() - 1) return nullptr;
    return m_items[static_cast<size_t>(++m_cursor)];
  }
  TI* GetPrev() override {
    if (m_cursor < 1 || m_cursor > GetCount()) return nullptr;
    return m_items[static_cast<size_t>(--m_cursor)];
  }
  TI* GetAt(int32_t index) const override {
    if (index < 0 || index >= GetCount()) return nullptr;
    return m_items[static_cast<size_t>(index)];
  }
  TI* FindById(uint32_t id) const override {
    for (T* item : m_items) {
      if (item->GetUniqueID() == id) return item;
    }
    return nullptr;
  }
  int32_t AddRef() override { return ++m_refCount; }
  int32_t Release() override { return --m_refCount; }

  // Empties the view and puts the cursor before the first item.
  void Clear() {
    m_items.clear();
    m_cursor = -1;
  }
  void Append(T* item) { m_items.push_back(item); }
  // Drops the item when the view holds it; the cursor stays on the same
  // item where it can.
  void Drop(const T* item) {
    for (size_t i = 0; i < m_items.size(); ++i) {
      if (m_items[i] != item) continue;
      m_items.erase(m_items.begin() + static_cast<std::ptrdiff_t>(i));
      if (static_cast<int32_t>(i) <= m_cursor) --m_cursor;
      return;
    }
  }

 private:
  std::vector<T*> m_items;
  int32_t m_cursor = -1;
  int32_t m_refCount = 1;
};

// Room for the events of one manager, taken from blocks that grow with
// the manager: a melody with many action events costs a few allocations,
// not one per event. The place of a destroyed event is used again; the
// blocks go with Clear.
class C_ActionEventStore {
 public:
  C_ActionEventStore() = default;
  C_ActionEventStore(const C_ActionEventStore&) = delete;
  C_ActionEventStore& operator=(const C_ActionEventStore&) = delete;
  ~C_ActionEventStore() { Clear(); }

  // A new event made from the arguments; null when no memory is left.
  template <typename... Args>
  C_ActionEvent* Make(Args&&... args) {
    void* place = Take();
    return place ? new (place) C_ActionEvent(std::forward<Args>(args)...) : nullptr;
  }
  // Ends an event made here.
  void Destroy(C_ActionEvent* event);
  // Gives every block back; the events made here must be destroyed.
  void Clear();

 private:
  struct S_Block {
    void* memory;
    size_t count;  // events it has room for
  };
  void* Take();

  std::vector<S_Block> m_blocks;
  size_t m_used = 0;  // events placed in the last block
  std::vector<void*> m_freePlaces;
};

class C_ActionEventMgr final : public I_ActionEventMgr {
 public:
  C_ActionEventMgr() = default;
  // Copies the events, each keeping its times, mode and rate (new ids);
  // the copy has no silence regions and sample rate 0.
  C_ActionEventMgr(const C_ActionEventMgr& other);
  C_ActionEventMgr& operator=(const C_ActionEventMgr&) = delete;
  ~C_ActionEventMgr();

  I_ActionEvent* AddEvent(uint32_t type, uint32_t ms, const char* name,
                          uint32_t param) override;
  int32_t RemoveEvent(uint32_t id) override;
  void RemoveAllEvents() override;
  I_ActionEvent* FindEvent(uint32_t id) const override;
  I_CUList<I_ActionEvent>* GetEventsAtTime(uint32_t ms) override;
  I_CUList<I_ActionEvent>* GetEventsOfType(uint32_t type) override;
  I_CUList<I_ActionEvent>* GetEventList() override { return &m_events; }
  int32_t CopyEventsFrom(I_CUList<I_ActionEvent>* events) override;
  I_ActionEvent* AddEventAtSample(uint32_t type, uint32_t pos, const char* name,
                                  uint32_t param) override;
  I_CUList<I_ActionEvent>* GetEventsAtSample(uint32_t pos) override;
  void SetSampleRate(uint32_t rate) override;
  uint32_t GetSampleRate() const override { return m_sampleRate; }
  I_ActionSilenceRegion* AddSilenceRegion(uint32_t start, uint32_t end) override;
  int32_t RemoveSilenceRegion(uint32_t id) override;
  void RemoveAllSilenceRegions() override;
  I_ActionSilenceRegion* FindSilenceRegion(uint32_t id) const override;
  I_CUList<I_ActionSilenceRegion>* GetSilenceRegionsAt(uint32_t start) override;
  I_CUList<I_ActionSilenceRegion>* GetSilenceRegionList() override { return &m_regions; }
  int32_t CopySilenceRegionsFrom(I_CUList<I_ActionSilenceRegion>* regions) override;

 private:
  // The lists do not destroy their items; the manager does.
  using C_EventList = C_CUList<C_ActionEvent, I_ActionEvent, 0>;
  using C_RegionList = C_CUList<C_ActionSilenceRegion, I_ActionSilenceRegion, 0>;

  I_ActionEvent* InsertEvent(C_ActionEvent* event, uint32_t (C_ActionEvent::*key)() const,
                             bool beforeEqualRun);
  template <typename Match>
  I_CUList<I_ActionEvent>* FilterEvents(Match match);

  C_ActionEventStore m_store;  // made before and ended after the list
  C_EventList m_events;
  C_ActionItemView<C_ActionEvent, I_ActionEvent> m_eventView;
  C_RegionList m_regions;
  C_ActionItemView<C_ActionSilenceRegion, I_ActionSilenceRegion> m_regionView;
  uint32_t m_sampleRate = 0;
};
