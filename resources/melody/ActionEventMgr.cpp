/*
 * Keeps action events sorted by time and silence regions sorted by start, and answers filtered
 * queries through reused views. A new event is built in the store, given its time, placed by a
 * binary search on that same kind of time, and ended again if the list refuses it. List, view and
 * store refer to the same objects, so removal takes an item out of the view first, then out of the
 * list, and only then ends it. Regions follow the same path but come from the heap.
 */
#include "resources/melody/ActionEventMgr.h"

#include "common/LargeBlock.h"

#include <algorithm>
#include <new>

namespace {

// Where an item whose key is `key` goes in a list kept ascending by keyOf:
// -1 (append) when the list is empty or its last key is not greater;
// otherwise the binary search settles on an index with an equal key, or on
// the first index whose key is greater. With beforeEqualRun the index then
// moves back over every directly preceding item of an equal key.
template <typename List, typename KeyOf>
int32_t SortedPosition(const List& list, uint32_t key, KeyOf keyOf, bool beforeEqualRun) {
  int32_t count = list.GetCount();
  // This test also puts a key equal to the last one at the end, even with beforeEqualRun set. Past
  // it the last key is known to be greater, so the search always has an answer at or before count
  // - 1.
  if (count == 0 || keyOf(list.GetAt(count - 1)) <= key) return -1;
  int32_t lo = 0;
  int32_t hi = count - 1;
  while (lo != hi) {
    int32_t mid = (lo + hi) / 2;
    uint32_t midKey = keyOf(list.GetAt(mid));
    // The search stops at whichever equal key it meets. For keys 10, 20, 20, 20, 30 and a new 20
    // it settles on index 2, in the middle of the run; beforeEqualRun moves that to index 1.
    if (midKey == key) {
      lo = mid;
      break;
    }
    if (midKey < key) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  if (beforeEqualRun) {
    while (lo > 0 && keyOf(list.GetAt(lo - 1)) == key) --lo;
  }
  return lo;
}

// Appends at -1, else inserts before the index. On failure the item is
// ended by `dispose` and null returned.
template <typename List, typename T, typename Dispose>
T* PlaceItem(List& list, int32_t position, T* item, Dispose dispose) {
  int placed = position < 0 ? (list.Add(item) != 0) : list.InsertAt(position, item);
  if (!placed) {
    dispose(item);
    return nullptr;
  }
  return item;
}

// The first block holds this many events; each further one twice the one
// before, up to the last size.
constexpr size_t kFirstBlockEvents = 16;
constexpr size_t kLargestBlockEvents = size_t{1} << 16;

}  // namespace

// Returns raw memory for one event; Make constructs the event in it. Places of destroyed events go
// out first, and a new block is made only when the last one is full.
void* C_ActionEventStore::Take() {
  if (!m_freePlaces.empty()) {
    void* place = m_freePlaces.back();
    m_freePlaces.pop_back();
    return place;
  }
  if (m_blocks.empty() || m_used == m_blocks.back().count) {
    const size_t count =
        m_blocks.empty() ? kFirstBlockEvents : std::min(2 * m_blocks.back().count, kLargestBlockEvents);
    void* memory = AllocateLargeBlock(count * sizeof(C_ActionEvent));
    // Nothing has been changed at this point, so a failed allocation leaves the store usable.
    if (!memory) return nullptr;
    m_blocks.push_back({memory, count});
    m_used = 0;
  }
  // m_used counts places in the last block only; the earlier blocks were full when the next one
  // was added.
  return static_cast<C_ActionEvent*>(m_blocks.back().memory) + m_used++;
}

// Runs only the destructor and remembers the place for Take. The memory stays in its block until
// Clear, so an event must never be passed to delete.
void C_ActionEventStore::Destroy(C_ActionEvent* event) {
  if (!event) return;
  event->~C_ActionEvent();
  m_freePlaces.push_back(event);
}

void C_ActionEventStore::Clear() {
  // No destructors run here, and the size handed back is the same product that Take allocated.
  for (const S_Block& block : m_blocks) FreeLargeBlock(block.memory, block.count * sizeof(C_ActionEvent));
  m_blocks.clear();
  m_freePlaces.clear();
  m_used = 0;
}

// The source list is already sorted, so appending in its order keeps the copy sorted without a
// search. An event that gets no memory is left out.
C_ActionEventMgr::C_ActionEventMgr(const C_ActionEventMgr& other) : I_ActionEventMgr() {
  for (int32_t i = 0; i < other.m_events.GetCount(); ++i) {
    C_ActionEvent* copy = m_store.Make(*static_cast<const C_ActionEvent*>(other.m_events.GetAt(i)));
    if (copy) m_events.Add(copy);
  }
}

C_ActionEventMgr::~C_ActionEventMgr() {
  // The lists do not destroy their items and the store's destructor only frees blocks, so the
  // events must be ended here, while all members still exist.
  RemoveAllEvents();
  RemoveAllSilenceRegions();
}

I_ActionEvent* C_ActionEventMgr::InsertEvent(C_ActionEvent* event,
                                             uint32_t (C_ActionEvent::*key)() const,
                                             bool beforeEqualRun) {
  if (!event) return nullptr;
  // The new event and the listed ones are measured with the same getter. Events held in the other
  // unit are converted by it, so both kinds can share one list.
  auto keyOf = [key](I_ActionEvent* e) { return (static_cast<C_ActionEvent*>(e)->*key)(); };
  int32_t position = SortedPosition(m_events, (event->*key)(), keyOf, beforeEqualRun);
  return PlaceItem(m_events, position, event, [this](C_ActionEvent* e) { m_store.Destroy(e); });
}

I_ActionEvent* C_ActionEventMgr::AddEvent(uint32_t type, uint32_t ms, const char* name,
                                          uint32_t param) {
  C_ActionEvent* event = m_store.Make(type, name, param, m_sampleRate);
  if (event) event->SetTime(ms);
  // A null from Make passes through InsertEvent and comes back as null. The time has to be set
  // before this call because it decides the position.
  return InsertEvent(event, &C_ActionEvent::GetTime, false);
}

I_ActionEvent* C_ActionEventMgr::AddEventAtSample(uint32_t type, uint32_t pos,
                                                  const char* name, uint32_t param) {
  C_ActionEvent* event = m_store.Make(type, name, param, m_sampleRate);
  if (event) event->SetSamplePos(pos);
  return InsertEvent(event, &C_ActionEvent::GetSamplePos, true);
}

int32_t C_ActionEventMgr::RemoveEvent(uint32_t id) {
  for (int32_t i = 0; i < m_events.GetCount(); ++i) {
    auto* event = static_cast<C_ActionEvent*>(m_events.GetAt(i));
    if (event->GetUniqueID() != id) continue;
    // The view holds bare pointers, so it must let go of the event before the event is destroyed.
    m_eventView.Drop(event);
    m_store.Destroy(static_cast<C_ActionEvent*>(m_events.RemoveAt(i)));
    return 1;
  }
  return 0;
}

void C_ActionEventMgr::RemoveAllEvents() {
  m_eventView.Clear();
  for (int32_t i = 0; i < m_events.GetCount(); ++i) {
    m_store.Destroy(static_cast<C_ActionEvent*>(m_events.GetAt(i)));
  }
  m_events.RemoveAll();
  // This comes last, as the destructors above run on memory inside these blocks. It also drops the
  // free places those calls have just recorded.
  m_store.Clear();
}

I_ActionEvent* C_ActionEventMgr::FindEvent(uint32_t id) const { return m_events.FindById(id); }

template <typename Match>
I_CUList<I_ActionEvent>* C_ActionEventMgr::FilterEvents(Match match) {
  // The queries by time, type and sample position share this one view, so each call overwrites the
  // result of the one before, whichever of the three it was.
  m_eventView.Clear();
  for (int32_t i = 0; i < m_events.GetCount(); ++i) {
    auto* event = static_cast<C_ActionEvent*>(m_events.GetAt(i));
    if (match(*event)) m_eventView.Append(event);
  }
  return &m_eventView;
}

I_CUList<I_ActionEvent>* C_ActionEventMgr::GetEventsAtTime(uint32_t ms) {
  // An event held in samples matches by its truncated time: sample 100 at rate 8000 is 12.5 ms and
  // is found at 12.
  return FilterEvents([ms](const C_ActionEvent& e) { return e.GetTime() == ms; });
}

I_CUList<I_ActionEvent>* C_ActionEventMgr::GetEventsOfType(uint32_t type) {
  return FilterEvents([type](const C_ActionEvent& e) { return e.GetType() == type; });
}

I_CUList<I_ActionEvent>* C_ActionEventMgr::GetEventsAtSample(uint32_t pos) {
  return FilterEvents([pos](const C_ActionEvent& e) { return e.GetSamplePos() == pos; });
}

int32_t C_ActionEventMgr::CopyEventsFrom(I_CUList<I_ActionEvent>* events) {
  if (!events) return 0;
  // The events are taken first, so that copying the manager's own list (or
  // a view of it) into itself ends.
  std::vector<I_ActionEvent*> sources;
  for (int32_t i = 0; i < events->GetCount(); ++i) sources.push_back(events->GetAt(i));
  for (I_ActionEvent* e : sources) {
    // Events are added again by milliseconds, with new ids and this manager's rate. Sample 100 at
    // rate 8000 arrives as 12 ms, which reads back as sample 96. A failure stops the copy but
    // leaves the events already added.
    if (!e || !AddEvent(e->GetType(), e->GetTime(), e->GetName(), e->GetParam())) return 0;
  }
  return 1;
}

void C_ActionEventMgr::SetSampleRate(uint32_t rate) {
  if (rate == m_sampleRate) return;
  m_sampleRate = rate;
  // Only the rate changes. Each event's authoritative value stays, and the other unit is computed
  // from the new rate when it is next asked for.
  for (int32_t i = 0; i < m_events.GetCount(); ++i) m_events.GetAt(i)->SetSampleRate(rate);
}

I_ActionSilenceRegion* C_ActionEventMgr::AddSilenceRegion(uint32_t start, uint32_t end) {
  auto* region = new (std::nothrow) C_ActionSilenceRegion(start, end);
  if (!region) return nullptr;
  auto startOf = [](I_ActionSilenceRegion* r) { return r->GetStart(); };
  return PlaceItem(m_regions, SortedPosition(m_regions, start, startOf, false), region,
                   [](C_ActionSilenceRegion* r) { delete r; });
}

int32_t C_ActionEventMgr::RemoveSilenceRegion(uint32_t id) {
  for (int32_t i = 0; i < m_regions.GetCount(); ++i) {
    auto* region = static_cast<C_ActionSilenceRegion*>(m_regions.GetAt(i));
    if (region->GetUniqueID() != id) continue;
    // As with events, the view lets go of the region before it is deleted.
    m_regionView.Drop(region);
    delete m_regions.RemoveAt(i);
    return 1;
  }
  return 0;
}

void C_ActionEventMgr::RemoveAllSilenceRegions() {
  m_regionView.Clear();
  for (int32_t i = 0; i < m_regions.GetCount(); ++i) {
    delete static_cast<C_ActionSilenceRegion*>(m_regions.GetAt(i));
  }
  m_regions.RemoveAll();
}

I_ActionSilenceRegion* C_ActionEventMgr::FindSilenceRegion(uint32_t id) const {
  return m_regions.FindById(id);
}

I_CUList<I_ActionSilenceRegion>* C_ActionEventMgr::GetSilenceRegionsAt(uint32_t start) {
  m_regionView.Clear();
  for (int32_t i = 0; i < m_regions.GetCount(); ++i) {
    auto* region = static_cast<C_ActionSilenceRegion*>(m_regions.GetAt(i));
    if (region->GetStart() == start) m_regionView.Append(region);
  }
  return &m_regionView;
}

int32_t C_ActionEventMgr::CopySilenceRegionsFrom(I_CUList<I_ActionSilenceRegion>* regions) {
  if (!regions) return 0;
  // Taking the pointers first lets a list be copied into itself; walking it while adding to it
  // would never reach the end.
  std::vector<I_ActionSilenceRegion*> sources;
  for (int32_t i = 0; i < regions->GetCount(); ++i) sources.push_back(regions->GetAt(i));
  for (I_ActionSilenceRegion* r : sources) {
    // Only start and end are carried over, so the extra value of each copy starts at 0.
    if (!r || !AddSilenceRegion(r->GetStart(), r->GetEnd())) return 0;
  }
  return 1;
}
