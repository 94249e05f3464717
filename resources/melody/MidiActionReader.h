// Reads the action events a MIDI file carries: every NRPN selection
// (controller 99 = action type, 98 = action parameter) becomes an action
// event at its time in ms, through the file's tempo map.
#pragma once
#include "resources/melody/ActionEventMgr.h"

#include <cstdint>
#include <string>
#include <vector>

class C_MidiFileEx;
class I_FlashFrequencyCheck;

class C_MidiActionReader {
 public:
  explicit C_MidiActionReader(const char* path) : m_path(path ? path : "") {}
  C_MidiActionReader(const C_MidiActionReader&) = delete;
  C_MidiActionReader& operator=(const C_MidiActionReader&) = delete;
  ~C_MidiActionReader() { m_actions.RemoveAllEvents(); }

  // Reads the file once; later calls do nothing.
  void Load();
  // The action events in time order, or null when the file could not be
  // read. The list stays the reader's.
  I_CUList<I_ActionEvent>* GetActionEvents();
  // The time of the last event in ms (0 when the file could not be read).
  uint32_t GetLengthMs();

 private:
  struct S_TempoSegment {
    uint32_t tick;
    double startMs;
    double ticksPerSecond;
  };

  bool BuildTempoMap(C_MidiFileEx* file);
  bool AddSegment(C_MidiFileEx* file, uint32_t tick, uint32_t tempo);
  uint32_t TickToMs(uint32_t tick) const;

  std::string m_path;
  C_ActionEventMgr m_actions;
  std::vector<S_TempoSegment> m_tempoMap;
  uint32_t m_lengthMs = 0;
  bool m_tried = false;
  bool m_loaded = false;
};

// The resource converter's step for a MIDI resource before its LED check
// runs: the file's action events and length in ms go to the check, sample
// rate 0 (positions in ms). A file that cannot be read gives the check no
// events (its user triggers are emptied). 1, or 0 for a null check.
int32_t FeedMidiActionTriggers(const char* path, I_FlashFrequencyCheck* check);
