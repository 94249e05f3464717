// The MIDI reader and the LED check under load.
//
//   bench_midi parse FILE   reads FILE into the full model (tracks, display
//                           list) and its action events, and prints the
//                           seconds
//   bench_midi growth       prints the growth of one track's event list and
//                           of the LED check from 100,000 to 1,000,000
//                           events (10 is linear growth)
#include "project/ModuleStatInfoMgr.h"
#include "resources/melody/FlashFrequencyCheck.h"
#include "resources/melody/MidiActionReader.h"
#include "resources/melody/MidiFileEx.h"

#include <chrono>
#include <cstdio>
#include <cstring>

namespace {

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// One load as the converters make it: the action reader reads the file into
// the full model (tracks, display list, undo step) and takes the action
// events from it.
int Parse(const char* path) {
  auto start = std::chrono::steady_clock::now();
  C_MidiActionReader actions(path);
  I_CUList<I_ActionEvent>* events = actions.GetActionEvents();
  double seconds = Seconds(start);
  if (!events) return 1;
  std::printf("action events: %d, length %u ms\n", events->GetCount(), actions.GetLengthMs());
  std::printf("%.6f\n", seconds);
  return 0;
}

double TrackSeconds(int count) {
  C_MelodyTrackList tracks;
  C_MelodyTrack* track = tracks.AddTrack();
  S_MidiEvent event;
  event.status = 0x90;
  event.length = 3;
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < count; ++i) {
    event.tick = static_cast<uint32_t>(i / 2);  // pairs on one tick
    event.data1 = static_cast<uint8_t>(i & 0x7F);
    track->AddEvent(event);
  }
  return Seconds(start);
}

// One output switched on and off every 200 ms: five changes a second, so
// the check walks every toggle and passes.
double CheckSeconds(C_ModuleStatInfoMgr* hub, int count) {
  C_ActionEventMgr events;
  for (int i = 0; i < count; ++i) events.AddEvent(3, static_cast<uint32_t>(i) * 200, nullptr, i % 2 ? 11 : 10);
  C_FlashFrequencyCheck check;
  check.CollectTriggers(hub, "", "");
  check.SetActionTriggers(events.GetEventList(), static_cast<uint32_t>(count) * 200, 0);
  auto start = std::chrono::steady_clock::now();
  int passed = check.Check();
  double seconds = Seconds(start);
  if (!passed) std::printf("unexpected failure: %s\n", check.GetMessage());
  return seconds;
}

int Growth() {
  C_ModuleStatInfoMgr hub;
  void* face = nullptr;
  hub.QueryInterface(kHubSynthLibConfig, &face);
  auto* config = static_cast<I_SynthLibConfigInfoMgr*>(face);
  config->SetLFFC_Enable(1);
  config->SetLFFCEventCount(2);
  const int32_t on[] = {0x0102 | (1 << 16)}, off[] = {0x0102};
  config->SetLFFCEvent(0, 3, 10, 1, on);
  config->SetLFFCEvent(1, 3, 11, 1, off);
  double small = TrackSeconds(100000), large = TrackSeconds(1000000);
  std::printf("growth midi track 1M/100k: %.2f\n", large / small);
  small = CheckSeconds(&hub, 100000);
  large = CheckSeconds(&hub, 1000000);
  std::printf("growth LED check 1M/100k: %.2f\n", large / small);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "parse") == 0) return Parse(argv[2]);
  if (argc == 2 && std::strcmp(argv[1], "growth") == 0) return Growth();
  std::fprintf(stderr, "usage: bench_midi parse FILE | bench_midi growth\n");
  return 2;
}
