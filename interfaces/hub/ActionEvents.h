// The action events of a resource as other libraries see them: one event,
// one silence region, and the manager that a resource statistic owns
// (I_PrjStatResInfo::GetActionEventMgr). The converter libraries fill a
// resource's events through these interfaces; the implementations are in
// resources/melody/.
#pragma once
#include "common/CUList.h"

#include <cstdint>

// Operations in slot order. No destructor slot: the manager destroys its
// events.
class I_ActionEvent {
 public:
  virtual uint32_t GetId() const = 0;                      // 0
  virtual uint32_t GetType() const = 0;                    // 1
  virtual uint32_t SetType(uint32_t type) = 0;             // 2
  // 3: the time in ms; in sample mode samples x 1000 / sample rate
  // (0 for rate 0, 0xFFFFFFFF when the result does not fit).
  virtual uint32_t GetTime() const = 0;
  // 4: stores the time in ms and switches to ms mode.
  virtual uint32_t SetTime(uint32_t ms) = 0;
  // 5, 6: the text lives in the event; a null name sets empty text.
  virtual const char* GetName() const = 0;
  virtual const char* SetName(const char* name) = 0;
  virtual uint32_t GetParam() const = 0;                   // 7
  virtual uint32_t SetParam(uint32_t param) = 0;           // 8
  // 9: the sample position; in ms mode sample rate x ms / 1000 (0 for
  // rate 0, 0xFFFFFFFF when the result does not fit).
  virtual uint32_t GetSamplePos() const = 0;
  // 10: stores the sample position and switches to sample mode.
  virtual uint32_t SetSamplePos(uint32_t pos) = 0;
  virtual uint32_t GetSampleRate() const = 0;              // 11
  virtual uint32_t SetSampleRate(uint32_t rate) = 0;       // 12
  virtual uint32_t GetOwnerId() const = 0;                 // 13
  virtual uint32_t SetOwnerId(uint32_t id) = 0;            // 14

 protected:
  ~I_ActionEvent() = default;
};

// Operations in slot order. No destructor slot.
class I_ActionSilenceRegion {
 public:
  virtual uint32_t GetId() const = 0;                      // 0
  virtual uint32_t SetStart(uint32_t start) = 0;           // 1
  virtual uint32_t GetStart() const = 0;                   // 2
  virtual uint32_t SetEnd(uint32_t end) = 0;               // 3
  virtual uint32_t GetEnd() const = 0;                     // 4
  virtual uint32_t SetExtra(uint32_t value) = 0;           // 5
  virtual uint32_t GetExtra() const = 0;                   // 6

 protected:
  ~I_ActionSilenceRegion() = default;
};

// Operations in slot order. No destructor slot.
class I_ActionEventMgr {
 public:
  // 0: a new event at a time in ms, with the manager's sample rate; it goes
  // after every event of an earlier or equal time when it is the latest,
  // otherwise to its place by binary search. Null when it cannot be made.
  virtual I_ActionEvent* AddEvent(uint32_t type, uint32_t ms, const char* name,
                                  uint32_t param) = 0;
  // 1: destroys the event; 1, or 0 when no event has that id.
  virtual int32_t RemoveEvent(uint32_t id) = 0;
  // 2: destroys every event and empties the list and its views.
  virtual void RemoveAllEvents() = 0;
  // 3: the event of that id, or null.
  virtual I_ActionEvent* FindEvent(uint32_t id) const = 0;
  // 4, 5: views of the events whose time in ms, or whose type, equals the
  // argument, in list order; empty (never null) when none does.
  virtual I_CUList<I_ActionEvent>* GetEventsAtTime(uint32_t ms) = 0;
  virtual I_CUList<I_ActionEvent>* GetEventsOfType(uint32_t type) = 0;
  // 6: the event list, sorted by time.
  virtual I_CUList<I_ActionEvent>* GetEventList() = 0;
  // 7: adds an event (type, time in ms, name, parameter) for each event of
  // the list, in its order. 1; 0 for a null list or at the first event
  // that cannot be added.
  virtual int32_t CopyEventsFrom(I_CUList<I_ActionEvent>* events) = 0;
  // 8: as AddEvent with a sample position (the event in sample mode); an
  // event placed by binary search goes before every event of an equal
  // position.
  virtual I_ActionEvent* AddEventAtSample(uint32_t type, uint32_t pos, const char* name,
                                          uint32_t param) = 0;
  // 9: a view of the events whose sample position equals the argument.
  virtual I_CUList<I_ActionEvent>* GetEventsAtSample(uint32_t pos) = 0;
  // 10: a new rate is stored and given to every event.
  virtual void SetSampleRate(uint32_t rate) = 0;
  virtual uint32_t GetSampleRate() const = 0;              // 11
  // 12: a new region (extra value 0), placed by start as AddEvent places
  // by time. Null when it cannot be made.
  virtual I_ActionSilenceRegion* AddSilenceRegion(uint32_t start, uint32_t end) = 0;
  // 13: destroys the region; 1, or 0 when no region has that id.
  virtual int32_t RemoveSilenceRegion(uint32_t id) = 0;
  virtual void RemoveAllSilenceRegions() = 0;              // 14
  virtual I_ActionSilenceRegion* FindSilenceRegion(uint32_t id) const = 0;  // 15
  // 16: a view of the regions whose start equals the argument.
  virtual I_CUList<I_ActionSilenceRegion>* GetSilenceRegionsAt(uint32_t start) = 0;
  // 17: the region list, sorted by start.
  virtual I_CUList<I_ActionSilenceRegion>* GetSilenceRegionList() = 0;
  // 18: adds a region (start, end) for each region of the list. 1; 0 for a
  // null list or at the first region that cannot be added.
  virtual int32_t CopySilenceRegionsFrom(I_CUList<I_ActionSilenceRegion>* regions) = 0;

 protected:
  ~I_ActionEventMgr() = default;
};
