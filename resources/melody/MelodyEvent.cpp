/*
 * Keeps the MIDI events of a track in large memory blocks and edits the ordered list of pointers
 * to them. The adding and inserting functions each work out an index and pass it to Place, which
 * has the store build the event before the list links it. Removing one entry runs the other way:
 * the list drops the pointer, then Dispose gives the event back to the store.
 */
#include "resources/melody/MelodyEvent.h"

#include "common/LargeBlock.h"

#include <cstring>
#include <new>

namespace {

constexpr size_t kMinBlock = 16 * 1024;
constexpr size_t kMaxGrowth = size_t{32} << 20;
constexpr size_t kEventAlign = alignof(C_MelodyEvent);

// Rounds up to a multiple of align: with align 8, 13 becomes 20 / 8 * 8 = 16, and 16 stays 16.
size_t AlignUp(size_t size, size_t align) { return (size + align - 1) / align * align; }

}  // namespace

static_assert(sizeof(C_MelodyEvent) == 32, "an event of a long melody stays small");

C_MelodyEvent::C_MelodyEvent(const S_MidiEvent& event, uint32_t kept)
    : m_tick(event.tick),
      m_delta(event.delta),
      m_bytes{event.status, event.data1, event.data2, event.data3},
      m_length(event.length),
      m_kept(kept) {}

// ---- The store ----------------------------------------------------------------

void C_MelodyEventStore::Reserve(size_t events, size_t bytes) {
  const size_t want = events * sizeof(C_MelodyEvent) + AlignUp(bytes, kEventAlign);
  if (!m_blocks.empty() && m_blocks.back().size - m_used >= want) return;
  // The rest of the old block stays unused from here on, since Take looks only at the last block.
  AddBlock(want);
}

bool C_MelodyEventStore::AddBlock(size_t size) {
  // Each block twice the one before, up to a bound: a list that grows
  // without a reservation takes few blocks, and memory it does not fill is
  // never touched.
  const size_t grown = m_blocks.empty() ? kMinBlock : std::min(2 * m_blocks.back().size, kMaxGrowth);
  // The bound limits only the doubling, so a larger request still gets its full size. After a 16
  // KiB block, a small request gets 32 KiB and one of 100 KiB gets 100 KiB.
  size = AlignUp(std::max({size, kMinBlock, grown}), kEventAlign);
  auto* memory = static_cast<unsigned char*>(AllocateLargeBlock(size));
  if (!memory) return false;
  m_blocks.push_back({memory, size});
  m_used = 0;
  return true;
}

void* C_MelodyEventStore::Take(size_t size) {
  size = AlignUp(size, kEventAlign);
  if ((m_blocks.empty() || m_blocks.back().size - m_used < size) && !AddBlock(size)) return nullptr;
  void* place = m_blocks.back().memory + m_used;
  m_used += size;
  return place;
}

C_MelodyEvent* C_MelodyEventStore::Make(const S_MidiEvent& event) {
  const uint32_t kept = C_MelodyEvent::KeptBytes(event);
  void* place = nullptr;
  // A freed place has room for a bare event only, so an event with kept bytes needs fresh room.
  if (kept == 0 && !m_freePlaces.empty()) {
    place = m_freePlaces.back();
    m_freePlaces.pop_back();
  } else {
    place = Take(sizeof(C_MelodyEvent) + size_t{kept});
  }
  if (!place) return nullptr;
  // The copy goes directly behind the event, where GetData looks for it.
  if (kept) std::memcpy(static_cast<unsigned char*>(place) + sizeof(C_MelodyEvent), event.data, kept);
  return new (place) C_MelodyEvent(event, kept);
}

void C_MelodyEventStore::Destroy(C_MelodyEvent* event) {
  if (!event) return;
  // Read before the destructor runs, as the event's fields must not be used after it.
  const bool plain = event->GetKeptBytes() == 0;
  event->~C_MelodyEvent();
  if (plain) m_freePlaces.push_back(event);
}

void C_MelodyEventStore::Clear() {
  for (const S_Block& block : m_blocks) FreeLargeBlock(block.memory, block.size);
  m_blocks.clear();
  m_freePlaces.clear();
  m_used = 0;
}

// ---- The list -----------------------------------------------------------------

void C_MelodyEventList::Reserve(size_t events, size_t bytes, std::shared_ptr<C_SharedBlock> tables) {
  using Entries = decltype(m_entries);
  // Only a list without storage can change its allocator here, as the assignment replaces the
  // whole vector.
  if (tables && m_entries.capacity() == 0) m_entries = Entries(Entries::allocator_type(std::move(tables)));
  m_entries.reserve(m_entries.size() + events);
  m_store.Reserve(events, bytes);
}

void C_MelodyEventList::RemoveAll() {
  // The events were built in place, so their destructors are called directly, while the blocks
  // they lie in still exist.
  for (C_MelodyEvent* event : m_entries) event->~C_MelodyEvent();
  C_MelodyList::RemoveAll();
  m_store.Clear();
}

uint32_t C_MelodyEventList::Place(const S_MidiEvent& event, int32_t index) {
  C_MelodyEvent* made = m_store.Make(event);
  if (!made) return 0;
  if (index >= GetCount()) return Add(made);
  InsertAt(index, made);
  return made->GetUniqueID();
}

uint32_t C_MelodyEventList::AddEvent(const S_MidiEvent& event) {
  // Events mostly arrive in tick order, so the place is searched from the
  // tail: appending a long track stays linear.
  int32_t index = GetCount();
  while (index > 0 && m_entries[static_cast<size_t>(index - 1)]->GetTick() > event.tick) --index;
  // An equal tick ends the search, so events of one tick keep their order of arrival: a new 20
  // among 10, 20, 20, 30 gets index 3.
  return Place(event, index);
}

uint32_t C_MelodyEventList::AddEventBefore(const S_MidiEvent& event, uint32_t id) {
  int32_t index = IndexOf(id);
  // The tick is not compared, so keeping tick order is up to the caller.
  return Place(event, index < 0 ? GetCount() : index);
}

uint32_t C_MelodyEventList::AddEventAfter(const S_MidiEvent& event, uint32_t id) {
  int32_t index = IndexOf(id);
  return Place(event, index < 0 ? GetCount() : index + 1);
}

int32_t C_MelodyEventList::SetControllerValue(uint32_t id, uint32_t value) {
  int32_t index = IndexOf(id);
  if (index < 0) return 0;
  // A value of 300 is stored as 2 and 44 (2 * 128 + 44); bits above the fourteenth are dropped.
  m_entries[static_cast<size_t>(index)]->SetDataBytes(static_cast<uint8_t>((value >> 7) & 0x7F),
                                                      static_cast<uint8_t>(value & 0x7F));
  return 1;
}

int32_t C_MelodyEventList::InsertEventAt(int32_t index, const S_MidiEvent& event) {
  if (index < 0 || index > GetCount()) return -1;
  uint32_t id = Place(event, index);
  return id == 0 ? -1 : static_cast<int32_t>(id);
}

int32_t C_MelodyEventList::InsertEventBefore(uint32_t id, const S_MidiEvent& event) {
  int32_t index = IndexOf(id);
  if (index < 0 || Place(event, index) == 0) return -1;
  // Success returns the id passed in, not that of the new event.
  return static_cast<int32_t>(id);
}
