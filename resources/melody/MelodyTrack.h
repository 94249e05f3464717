// A melody track (its events and its action events) and the list of
// tracks of one melody.
#pragma once
#include "common/CUList.h"
#include "resources/melody/ActionEventMgr.h"
#include "resources/melody/MelodyEvent.h"

#include <cstdint>

class I_MelodyTrack {
 public:
  virtual uint32_t GetId() const = 0;
  virtual C_MelodyEventList* GetEventList() = 0;
  virtual I_ActionEventMgr* GetActionEventMgr() = 0;
  // Forwards to the event list.
  virtual uint32_t AddEvent(const S_MidiEvent& event) = 0;
  // Destroys all events.
  virtual void RemoveAllEvents() = 0;

 protected:
  ~I_MelodyTrack() = default;
};

class C_MelodyTrack final : public I_MelodyTrack, public C_CUItem {
 public:
  C_MelodyTrack() = default;
  ~C_MelodyTrack() { m_actions.RemoveAllEvents(); }

  uint32_t GetId() const override { return m_uniqueId; }
  C_MelodyEventList* GetEventList() override { return &m_events; }
  I_ActionEventMgr* GetActionEventMgr() override { return &m_actions; }
  uint32_t AddEvent(const S_MidiEvent& event) override { return m_events.AddEvent(event); }
  void RemoveAllEvents() override { m_events.RemoveAll(); }

 private:
  C_MelodyEventList m_events;
  C_ActionEventMgr m_actions;
};

// An owning list of tracks.
class C_MelodyTrackList final : public C_MelodyList<C_MelodyTrack, I_MelodyTrack> {
 public:
  // A new empty track at the end.
  C_MelodyTrack* AddTrack();
  // A new empty track before the track at an index / with an id; null when
  // absent.
  C_MelodyTrack* InsertTrackAt(int32_t index);
  C_MelodyTrack* InsertTrackBefore(uint32_t id);
};
