// Melody events: the timed MIDI events of one melody track, and their list.
//
// The MIDI reader (MidiRead.h) hands each event over as an S_MidiEvent whose
// meta or SysEx bytes it owns; the event list copies what its events keep.
#pragma once
#include "common/CUList.h"
#include "common/LargeBlock.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

// An event as the reader delivers it. Length: 2 or 3 for channel messages
// (counting the status), the data length for meta and SysEx events, 12 for
// a composite controller record (an NRPN or RPN select run folded with its
// data entry). For meta events data1 is the meta type.
struct S_MidiEvent {
  uint32_t tick = 0;
  uint32_t delta = 0;  // to the following event of the track
  uint8_t status = 0;
  uint8_t data1 = 0;
  uint8_t data2 = 0;
  uint8_t data3 = 0;
  uint32_t length = 0;
  const uint8_t* data = nullptr;  // meta or SysEx bytes; not owned
};

// The length that marks a composite controller record.
constexpr uint32_t kCompositeLength = 12;

// Operations in slot order (the destructor is slot 0 in the model; here the
// list destroys its events).
class I_MelodyEvent {
 public:
  virtual uint32_t GetId() const = 0;
  virtual void SetTick(uint32_t tick) = 0;
  virtual void SetDelta(uint32_t delta) = 0;
  virtual uint8_t GetStatus() const = 0;
  virtual uint8_t GetChannel() const = 0;  // status & 15
  virtual uint32_t GetTick() const = 0;
  virtual uint32_t GetDelta() const = 0;
  virtual uint32_t GetLength() const = 0;
  // The four raw bytes: status, data 1, data 2, data 3.
  virtual const uint8_t* GetBytes() const = 0;
  // Meta or SysEx bytes (GetLength of them), null when there are none.
  virtual const uint8_t* GetData() const = 0;
  virtual void SetLength(uint32_t length) = 0;

 protected:
  ~I_MelodyEvent() = default;
};

class C_MelodyEvent final : public I_MelodyEvent, public C_CUItem {
 public:
  C_MelodyEvent(const C_MelodyEvent&) = delete;
  C_MelodyEvent& operator=(const C_MelodyEvent&) = delete;

  uint32_t GetId() const override { return m_uniqueId; }
  void SetTick(uint32_t tick) override { m_tick = tick; }
  void SetDelta(uint32_t delta) override { m_delta = delta; }
  uint8_t GetStatus() const override { return m_bytes[0]; }
  uint8_t GetChannel() const override { return m_bytes[0] & 15; }
  uint32_t GetTick() const override { return m_tick; }
  uint32_t GetDelta() const override { return m_delta; }
  uint32_t GetLength() const override { return m_length; }
  const uint8_t* GetBytes() const override { return m_bytes; }
  const uint8_t* GetData() const override {
    return m_kept ? reinterpret_cast<const uint8_t*>(this + 1) : nullptr;
  }
  void SetLength(uint32_t length) override { m_length = length; }

  // Data bytes 2 and 3 (a controller's value, or a select pair).
  void SetDataBytes(uint8_t data2, uint8_t data3) {
    m_bytes[2] = data2;
    m_bytes[3] = data3;
  }

  // How many bytes an event keeps a copy of: a meta or SysEx event's data,
  // none for other events.
  static uint32_t KeptBytes(const S_MidiEvent& event) {
    const bool metaOrSysEx = event.status == 0xF0 || event.status == 0xF7 || event.status == 0xFF;
    return metaOrSysEx && event.data ? event.length : 0;
  }
  uint32_t GetKeptBytes() const { return m_kept; }

 private:
  friend class C_MelodyEventStore;
  // Made by the event list's store only, which places `kept` copied bytes
  // (the meta or SysEx bytes, or none) directly behind the event.
  C_MelodyEvent(const S_MidiEvent& event, uint32_t kept);

  // An event is one of a million in a long melody: 32 bytes with its
  // interface, its bytes (when it keeps any) following it in the store.
  uint32_t m_tick;
  uint32_t m_delta;
  uint8_t m_bytes[4];
  uint32_t m_length;
  uint32_t m_kept;
};

// Room for the events of one list and the bytes they keep, taken from
// large blocks: a track of a million events costs a few allocations, not
// one or two per event, and touches no more memory than it fills. A place
// given back is used again; kept bytes are given back with the blocks only
// (Clear), as a list is mostly emptied whole.
class C_MelodyEventStore {
 public:
  C_MelodyEventStore() = default;
  C_MelodyEventStore(const C_MelodyEventStore&) = delete;
  C_MelodyEventStore& operator=(const C_MelodyEventStore&) = delete;
  ~C_MelodyEventStore() { Clear(); }

  // Makes the next block hold at least `events` events and `bytes` kept
  // bytes, unless the current block already does.
  void Reserve(size_t events, size_t bytes);
  // A new event, its meta or SysEx bytes copied into the store; null when
  // no memory is left.
  C_MelodyEvent* Make(const S_MidiEvent& event);
  // Ends an event made here; the place of one without kept bytes is used
  // again.
  void Destroy(C_MelodyEvent* event);
  // Gives every block back; the events made here must be gone from use.
  void Clear();

 private:
  struct S_Block {
    unsigned char* memory;
    size_t size;
  };
  // `size` bytes aligned for an event from the current block, or from a
  // new one; null when no memory is left.
  void* Take(size_t size);
  bool AddBlock(size_t size);

  std::vector<S_Block> m_blocks;
  size_t m_used = 0;  // in the last block
  std::vector<C_MelodyEvent*> m_freePlaces;
};

// An owning list of the melody model (events, tracks) with the edits both
// kinds of list offer: find by id, destroy by index or id, move. The base
// list deletes its entries when `owns` is nonzero; a list that makes its
// entries elsewhere passes 0 and ends them in Dispose.
template <typename T, typename TI, int owns = 1, typename Allocator = std::allocator<T*>>
class C_MelodyList : public C_CUList<T, TI, owns, Allocator> {
 public:
  // Destroys the entry at an index / with an id; 1, or 0 when absent.
  int32_t RemoveEntryAt(int32_t index) {
    T* entry = this->RemoveAt(index);
    if (entry) Dispose(entry);
    return entry ? 1 : 0;
  }
  int32_t RemoveEntryById(uint32_t id) {
    int32_t index = IndexOf(id);
    return index < 0 ? 0 : RemoveEntryAt(index);
  }
  // Moves the entry at one index to another, keeping its id; 0 when either
  // index is outside the list.
  int32_t MoveEntry(int32_t from, int32_t to) {
    if (from < 0 || from >= this->GetCount() || to < 0 || to >= this->GetCount()) return 0;
    auto first = this->m_entries.begin();
    if (from < to) {
      std::rotate(first + from, first + from + 1, first + to + 1);
    } else {
      std::rotate(first + to, first + from, first + from + 1);
    }
    return 1;
  }

 protected:
  // Ends an entry taken out of the list.
  virtual void Dispose(T* entry) { delete entry; }

  int32_t IndexOf(uint32_t id) const {
    for (size_t i = 0; i < this->m_entries.size(); ++i) {
      if (this->m_entries[i]->GetUniqueID() == id) return static_cast<int32_t>(i);
    }
    return -1;
  }
};

// An owning list of melody events, kept in tick order by AddEvent. Its
// events live in its store: they are made only by the list's own
// functions, never handed in or taken out as objects. The list of their
// pointers is a large table too, in large blocks or a shared one.
class C_MelodyEventList final
    : public C_MelodyList<C_MelodyEvent, I_MelodyEvent, 0, S_SharedBlockAllocator<C_MelodyEvent*>> {
 public:
  ~C_MelodyEventList() override { RemoveAll(); }

  // Room for `events` more events keeping `bytes` meta and SysEx bytes, so
  // that reading a track of known size grows nothing. A list that has
  // never held an event takes its list of event pointers from `tables`
  // while that has room (it may be null).
  void Reserve(size_t events, size_t bytes, std::shared_ptr<C_SharedBlock> tables = nullptr);
  // Appends a new event and moves it behind every event whose tick is not
  // greater than its own. Returns its id (0 when it cannot be made).
  uint32_t AddEvent(const S_MidiEvent& event);
  // A new event directly before / after the event with that id (at the end
  // when no event has that id); its id.
  uint32_t AddEventBefore(const S_MidiEvent& event, uint32_t id);
  uint32_t AddEventAfter(const S_MidiEvent& event, uint32_t id);
  // A controller's 14-bit value into data 2 (high 7 bits) and data 3 (low
  // 7 bits); 0 when no event has that id.
  int32_t SetControllerValue(uint32_t id, uint32_t value);
  // A new event at an index; its id, or -1 for an index outside the list
  // (the count is accepted: appended).
  int32_t InsertEventAt(int32_t index, const S_MidiEvent& event);
  // A new event before the event with that id; that id, or -1.
  int32_t InsertEventBefore(uint32_t id, const S_MidiEvent& event);
  // Destroys every event; ids start at 1 again.
  void RemoveAll();
  // The event at an index in [0, count), without the checks of GetAt: for
  // walks over every event of a long track.
  const C_MelodyEvent& EventAt(int32_t index) const { return *m_entries[static_cast<size_t>(index)]; }

 protected:
  void Dispose(C_MelodyEvent* event) override { m_store.Destroy(event); }

 private:
  using C_MelodyList::Add;
  using C_MelodyList::InsertAt;
  using C_MelodyList::RemoveAt;

  // Places a new event at an index (the count appends); its id, 0 when it
  // cannot be made.
  uint32_t Place(const S_MidiEvent& event, int32_t index);

  C_MelodyEventStore m_store;
};
