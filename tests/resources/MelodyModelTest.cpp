// The melody model and its writer, the MIDI file object's reloading, the
// display event list and the action events read from a MIDI file.
#include "MidiTestSupport.h"
#include "platform/File.h"
#include "platform/MessageBox.h"
#include "resources/melody/MidiActionReader.h"
#include "resources/melody/MidiFileEx.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using miditest::Bytes;
using miditest::Rows;
using miditest::Smf;
using miditest::TempFolder;

S_MidiEvent Channel(uint32_t tick, uint8_t status, uint8_t d1, uint8_t d2 = 0) {
  S_MidiEvent e;
  e.tick = tick;
  e.status = status;
  e.data1 = d1;
  e.data2 = d2;
  uint8_t kind = status & 0xF0;
  e.length = kind == 0xC0 || kind == 0xD0 ? 2 : 3;
  return e;
}

S_MidiEvent Composite(uint32_t tick, uint8_t channel, uint8_t select, uint8_t msb, uint8_t lsb) {
  S_MidiEvent e = Channel(tick, static_cast<uint8_t>(0xB0 | channel), select, msb);
  e.data3 = lsb;
  e.length = kCompositeLength;
  return e;
}

std::vector<uint32_t> Ticks(C_MelodyEventList* list) {
  std::vector<uint32_t> ticks;
  for (int32_t i = 0; i < list->GetCount(); ++i) ticks.push_back(list->GetAt(i)->GetTick());
  return ticks;
}

// The bytes of the first track chunk's body of a written file.
Bytes FirstTrackBody(const std::string& path) {
  std::string text = miditest::ReadText(path);
  if (text.size() < 22) return {};
  return Bytes(text.begin() + 22, text.end());
}

void SetMtime(const std::string& path, time_t seconds) {
  struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

TEST(MelodyEventList, AddEventKeepsTickOrderAndArrivalOrder) {
  C_MelodyEventList list;
  uint32_t first10 = list.AddEvent(Channel(10, 0x90, 1, 1));
  list.AddEvent(Channel(5, 0x90, 2, 1));
  uint32_t second10 = list.AddEvent(Channel(10, 0x90, 3, 1));
  EXPECT_EQ(Ticks(&list), (std::vector<uint32_t>{5, 10, 10}));
  EXPECT_EQ(list.GetAt(1)->GetId(), first10);
  EXPECT_EQ(list.GetAt(2)->GetId(), second10);
  // Placed by id, edited, moved and removed.
  uint32_t before = list.AddEventBefore(Channel(7, 0xB0, 7, 0), first10);
  EXPECT_EQ(list.GetAt(1)->GetId(), before);
  EXPECT_EQ(list.SetControllerValue(before, 0x3FFF), 1);
  EXPECT_EQ(list.GetAt(1)->GetBytes()[2], 0x7F);
  EXPECT_EQ(list.SetControllerValue(999, 1), 0);
  EXPECT_EQ(list.MoveEntry(1, 3), 1);
  EXPECT_EQ(list.GetAt(3)->GetId(), before);
  EXPECT_EQ(list.MoveEntry(0, 4), 0);
  EXPECT_EQ(list.RemoveEntryById(before), 1);
  EXPECT_EQ(list.RemoveEntryById(before), 0);
  EXPECT_EQ(Ticks(&list), (std::vector<uint32_t>{5, 10, 10}));
}

// A meta or SysEx event of `size` bytes, each byte from its seed and place.
S_MidiEvent Blob(uint32_t tick, uint8_t status, std::vector<uint8_t>* bytes, size_t size, int seed) {
  bytes->resize(size);
  for (size_t i = 0; i < size; ++i) (*bytes)[i] = static_cast<uint8_t>(seed * 31 + i * 7);
  S_MidiEvent e;
  e.tick = tick;
  e.status = status;
  e.data1 = status == 0xFF ? 0x01 : 0;
  e.length = static_cast<uint32_t>(size);
  e.data = bytes->data();
  return e;
}

// What an event holds, to compare a list with what was put into it.
struct Held {
  uint32_t tick;
  uint8_t status, data1, data2;
  std::vector<uint8_t> data;
  bool operator==(const Held&) const = default;
};

Held HeldBy(const I_MelodyEvent& e) {
  const uint8_t* data = e.GetData();
  return {e.GetTick(), e.GetBytes()[0], e.GetBytes()[1], e.GetBytes()[2],
          data ? std::vector<uint8_t>(data, data + e.GetLength()) : std::vector<uint8_t>{}};
}

// The list keeps its events' meta and SysEx bytes itself, beside the events;
// places of removed events are used again without touching their
// neighbours. Sizes cross the list's block sizes (small blocks, one of
// several MiB), with and without a reservation, and the list starts over
// after being emptied.
TEST(MelodyEventList, EventsKeepTheirBytesThroughEditsAndGrowth) {
  const size_t sizes[] = {0, 1, 3, 8, 9, 200, 70000, 5};
  for (size_t reserve : {size_t{0}, size_t{64}}) {
    SCOPED_TRACE(reserve);
    C_MelodyEventList list;
    list.Reserve(reserve, reserve * 4);
    std::vector<Held> expected;
    std::vector<uint8_t> source;
    for (int round = 0; round < 2; ++round) {
      uint32_t tick = 0;
      for (int i = 0; i < 600; ++i, tick += 3) {
        const size_t size = i == 300 ? 3u << 20 : sizes[(i / 3) % std::size(sizes)];
        S_MidiEvent e = i % 3 ? Channel(tick, 0x90, static_cast<uint8_t>(i & 0x7F), 64)
                              : Blob(tick, i % 2 ? 0xF0 : 0xFF, &source, size, i);
        ASSERT_NE(list.AddEvent(e), 0u);
        expected.push_back({e.tick, e.status, e.data1, e.data2,
                            e.length && e.status >= 0xF0 ? source : std::vector<uint8_t>{}});
        std::fill(source.begin(), source.end(), 0xEE);  // the caller's buffer is reused
      }
      // One plain event in six removed; new events made after them, plain
      // ones in the freed places.
      for (int32_t i = list.GetCount() - 2; i >= 0; i -= 6) {
        ASSERT_EQ(list.RemoveEntryAt(i), 1);
        expected.erase(expected.begin() + i);
      }
      for (int i = 0; i < 100; ++i) {
        S_MidiEvent e = i % 4 ? Channel(tick, 0xC0, static_cast<uint8_t>(i))
                              : Blob(tick, 0xF0, &source, 40 + static_cast<size_t>(i), i);
        ASSERT_NE(list.AddEvent(e), 0u);
        expected.push_back({tick, e.status, e.data1, 0, e.status == 0xF0 ? source : std::vector<uint8_t>{}});
      }
      std::vector<Held> held;
      for (int32_t i = 0; i < list.GetCount(); ++i) held.push_back(HeldBy(*list.GetAt(i)));
      EXPECT_TRUE(held == expected) << "round " << round;
      list.RemoveAll();
      expected.clear();
      EXPECT_EQ(list.GetCount(), 0);
    }
    // Emptied, the list hands out ids from 1 again.
    EXPECT_EQ(list.AddEvent(Channel(0, 0x90, 1, 1)), 1u);
  }
}

// Lists read together take their lists of pointers from one shared block
// while it has room; each then lives and grows on its own: a list that
// outgrows its room moves out, one that goes gives nothing back early, and
// the block stays as long as a list uses it.
TEST(MelodyEventList, ListsSharingABlockForTheirPointersLiveAndGrowApart) {
  auto block = std::make_shared<C_SharedBlock>(3 * 10 * sizeof(void*));
  std::vector<std::unique_ptr<C_MelodyEventList>> lists;
  for (int i = 0; i < 4; ++i) {
    lists.push_back(std::make_unique<C_MelodyEventList>());
    lists.back()->Reserve(10, 0, block);
  }
  EXPECT_EQ(block->Take(1), nullptr);  // three lists filled it; the fourth has its own room
  block.reset();
  auto fill = [](C_MelodyEventList* list, int count, uint32_t from) {
    for (int i = 0; i < count; ++i) list->AddEvent(Channel(from + static_cast<uint32_t>(i), 0x90, 1, 1));
  };
  auto run = [](uint32_t from, uint32_t count) {
    std::vector<uint32_t> ticks(count);
    for (uint32_t i = 0; i < count; ++i) ticks[i] = from + i;
    return ticks;
  };
  for (size_t i = 0; i < lists.size(); ++i) fill(lists[i].get(), 10, static_cast<uint32_t>(i) * 100);
  fill(lists[0].get(), 990, 10);  // outgrows its room
  lists[1].reset();
  fill(lists[2].get(), 5, 210);
  EXPECT_EQ(Ticks(lists[0].get()), run(0, 1000));
  EXPECT_EQ(Ticks(lists[2].get()), run(200, 15));
  EXPECT_EQ(Ticks(lists[3].get()), run(300, 10));
  lists[0].reset();
  lists[2]->RemoveAll();
  fill(lists[2].get(), 3, 7);
  EXPECT_EQ(Ticks(lists[2].get()), run(7, 3));
}

TEST(MelodyTrackList, TracksAreInsertedMovedAndRemovedById) {
  C_MelodyTrackList tracks;
  C_MelodyTrack* a = tracks.AddTrack();
  C_MelodyTrack* c = tracks.AddTrack();
  C_MelodyTrack* b = tracks.InsertTrackBefore(c->GetId());
  C_MelodyTrack* first = tracks.InsertTrackAt(0);
  EXPECT_EQ(tracks.InsertTrackBefore(999), nullptr);
  EXPECT_EQ(tracks.InsertTrackAt(9), nullptr);
  auto order = [&] {
    std::vector<C_MelodyTrack*> out;
    for (int32_t i = 0; i < tracks.GetCount(); ++i) out.push_back(static_cast<C_MelodyTrack*>(tracks.GetAt(i)));
    return out;
  };
  EXPECT_EQ(order(), (std::vector<C_MelodyTrack*>{first, a, b, c}));
  uint32_t id = a->GetId();
  EXPECT_EQ(tracks.MoveEntry(1, 3), 1);
  EXPECT_EQ(order(), (std::vector<C_MelodyTrack*>{first, b, c, a}));
  EXPECT_EQ(tracks.FindById(id), a);  // a move keeps the id
  EXPECT_EQ(tracks.MoveEntry(3, 0), 1);
  EXPECT_EQ(order(), (std::vector<C_MelodyTrack*>{a, first, b, c}));
  EXPECT_EQ(tracks.RemoveEntryById(id), 1);
  EXPECT_EQ(tracks.RemoveEntryAt(5), 0);
  EXPECT_EQ(order(), (std::vector<C_MelodyTrack*>{first, b, c}));
}

class MelodyWrite : public testing::Test {
 protected:
  C_MelodyTrack* Track() { return m_data.GetTrackList()->AddTrack(); }
  // Writes, then reads the file back into m_read.
  void WriteAndRead() {
    ASSERT_EQ(m_data.WriteMidiFile(1, m_path.c_str()), 1);
    C_MidiReadEx reader;
    ASSERT_EQ(reader.Read(m_path.c_str(), &m_read), 1);
  }
  TempFolder m_temp;
  std::string m_path = m_temp.Path() + "out.mid";
  C_MelodyData m_data;
  C_MelodyData m_read;
};

TEST_F(MelodyWrite, RunningStatusAndFormat) {
  C_MelodyTrack* track = Track();
  track->AddEvent(Channel(0, 0xC0, 5));
  track->AddEvent(Channel(0, 0xC0, 6));
  track->AddEvent(Channel(10, 0x90, 60, 100));
  WriteAndRead();
  std::string text = miditest::ReadText(m_path);
  EXPECT_EQ(text[9], 0);  // one track: format 0
  EXPECT_EQ(FirstTrackBody(m_path),
            (Bytes{0x00, 0xC0, 0x05, 0x00, 0x06, 0x0A, 0x90, 0x3C, 0x64, 0x00, 0xFF, 0x2F, 0x00}));
  Track();
  ASSERT_EQ(m_data.WriteMidiFile(1, m_path.c_str()), 1);
  EXPECT_EQ(miditest::ReadText(m_path)[9], 1);  // two tracks: format 1
}

// Meta and SysEx events leave the running status as it was: a channel
// event after them with the last channel status goes without its status
// byte, one with another status carries it; the reader, which keeps the
// running status over them too, reads the events back as they were.
TEST_F(MelodyWrite, MetaAndSysExLeaveTheRunningStatus) {
  static const uint8_t kText[] = {'h', 'i'};
  static const uint8_t kSysEx[] = {0x7E, 0xF7};
  const auto block = [](uint32_t tick, uint8_t status, uint8_t type, const uint8_t* data) {
    S_MidiEvent e;
    e.tick = tick;
    e.status = status;
    e.data1 = type;
    e.length = 2;
    e.data = data;
    return e;
  };
  C_MelodyTrack* track = Track();
  track->AddEvent(Channel(0, 0x90, 60, 100));
  track->AddEvent(block(0, 0xFF, 0x01, kText));
  track->AddEvent(Channel(10, 0x90, 62, 100));
  track->AddEvent(block(20, 0xF0, 0, kSysEx));
  track->AddEvent(Channel(30, 0x90, 60, 0));
  track->AddEvent(block(40, 0xFF, 0x01, kText));
  track->AddEvent(Channel(40, 0x80, 62, 0));
  track->AddEvent(block(50, 0xF0, 0, kSysEx));
  track->AddEvent(Channel(50, 0xC0, 7));
  WriteAndRead();
  EXPECT_EQ(FirstTrackBody(m_path),
            (Bytes{0x00, 0x90, 0x3C, 0x64, 0x00, 0xFF, 0x01, 0x02, 'h', 'i', 0x0A, 0x3E, 0x64,  //
                   0x0A, 0xF0, 0x02, 0x7E, 0xF7, 0x0A, 0x3C, 0x00, 0x0A, 0xFF, 0x01, 0x02, 'h', 'i',
                   0x00, 0x80, 0x3E, 0x00, 0x0A, 0xF0, 0x02, 0x7E, 0xF7, 0x00, 0xC0, 0x07,  //
                   0x00, 0xFF, 0x2F, 0x00}));
  EXPECT_EQ(Rows(&m_read, 0),
            (std::vector<std::string>{"0:90 3C 64 00/3", "0:FF 01 00 00/2=6869", "10:90 3E 64 00/3",
                                      "20:F0 00 00 00/2=7EF7", "30:90 3C 00 00/3", "40:FF 01 00 00/2=6869",
                                      "40:80 3E 00 00/3", "50:F0 00 00 00/2=7EF7", "50:C0 07 00 00/2",
                                      "50:FF 2F 00 00/0"}));
}

TEST_F(MelodyWrite, DeltasAreTickDifferencesAndChunkLengthsTrue) {
  C_MelodyTrack* track = Track();
  S_MidiEvent first = Channel(200, 0x90, 60, 100);
  first.delta = 300;  // a stored delta that no longer matches the ticks
  track->AddEvent(first);
  track->AddEvent(Composite(250, 0, 99, 3, 10));
  track->AddEvent(Channel(500, 0x80, 60, 0));
  Track()->AddEvent(Channel(0, 0x91, 1, 1));
  WriteAndRead();
  EXPECT_EQ(Rows(&m_read, 0), (std::vector<std::string>{"200:90 3C 64 00/3", "250:B0 63 03 0A/12",
                                                          "500:80 3C 00 00/3", "500:FF 2F 00 00/0"}));
  EXPECT_EQ(Rows(&m_read, 1), (std::vector<std::string>{"0:91 01 01 00/3", "0:FF 2F 00 00/0"}));
}

TEST_F(MelodyWrite, DroppedSelectsDoNotMoveLaterEvents) {
  // Selects at 100 and 110, data entry at 120, note at 200.
  C_MelodyData read;
  Bytes body = {0x64, 0xB0, 99, 3, 0x0A, 98, 10, 0x0A, 6, 0, 0x50, 0x90, 60, 100, 0x00, 0xFF, 0x2F, 0x00};
  ASSERT_EQ(miditest::Parse(Smf({body}), &read), 1);
  ASSERT_EQ(read.WriteMidiFile(1, m_path.c_str()), 1);
  C_MidiReadEx reader;
  ASSERT_EQ(reader.Read(m_path.c_str(), &m_read), 1);
  EXPECT_EQ(Rows(&m_read, 0), (std::vector<std::string>{"120:B0 63 03 0A/12", "200:90 3C 64 00/3",
                                                          "200:FF 2F 00 00/0"}));
}

TEST_F(MelodyWrite, FailuresKeepTheOldFile) {
  miditest::WriteBytes(m_path, {'o', 'l', 'd'});
  C_MelodyTrack* track = Track();
  track->AddEvent(Channel(0, 0x90, 60, 100));
  EXPECT_EQ(m_data.WriteMidiFile(2, m_path.c_str()), 0);  // only kind 1 is written
  // A gap that no four-byte quantity holds.
  track->AddEvent(Channel(0x10000000, 0x80, 60, 0));
  testing::internal::CaptureStderr();
  EXPECT_EQ(m_data.WriteMidiFile(1, m_path.c_str()), 0);
  EXPECT_NE(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(miditest::ReadText(m_path), "old");
  // A write that fails half-way, and a folder that does not exist.
  track->RemoveAllEvents();
  track->AddEvent(Channel(0, 0x90, 60, 100));
  platform::FileFaults faults;
  faults.failWriteAfterBytes = 10;
  platform::SetFileFaults(&faults);
  testing::internal::CaptureStderr();
  EXPECT_EQ(m_data.WriteMidiFile(1, m_path.c_str()), 0);
  platform::SetFileFaults(nullptr);
  EXPECT_NE(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(miditest::ReadText(m_path), "old");
  testing::internal::CaptureStderr();
  EXPECT_EQ(m_data.WriteMidiFile(1, (m_temp.Path() + "missing/x.mid").c_str()), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Can't open the file for output");
}

// Division 96, tempo 500000 at 0, NRPN 3/10 at tick 192, a note on of
// velocity 0 in a second track at 192, end at 384.
Bytes ActionFile(bool withTempo = true) {
  Bytes first = {0x00, 0xFF, 0x58, 0x04, 0x04, 0x02, 0x18, 0x08};
  if (withTempo) first.insert(first.end(), {0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20});
  first.insert(first.end(), {0x81, 0x40, 0xB0, 99, 3, 0x00, 98, 10, 0x00, 6, 0, 0x81, 0x40, 0xFF, 0x2F, 0x00});
  Bytes second = {0x81, 0x40, 0x90, 60, 0, 0x81, 0x40, 0xFF, 0x2F, 0x00};
  return Smf({first, second}, 96);
}

TEST(MidiFileEx, DisplayEventsAreSortedStablyWithTheirUndoStep) {
  TempFolder temp;
  std::string path = temp.Path() + "a.mid";
  miditest::WriteBytes(path, ActionFile());
  auto* file = new C_MidiFileEx(path.c_str());
  ASSERT_EQ(file->Refresh(), 1);
  std::vector<std::string> records;
  for (const S_DisplayEvent& r : file->GetDisplayEvents()->Records()) {
    char text[64];
    snprintf(text, sizeof text, "%u/%u:%04X %u %04X", r.tick, r.track, r.kind, r.channel, r.value);
    records.push_back(text);
  }
  EXPECT_EQ(records, (std::vector<std::string>{"0/1:FF58 0 0402", "0/1:FF51 7 A120", "192/1:B063 1 018A",
                                               "192/2:0080 1 3C00"}));
  ASSERT_EQ(file->GetUndoRedo()->GetStepCount(), 1);
  ASSERT_EQ(file->GetUndoRedo()->GetStep(0)->size(), 1u);
  EXPECT_EQ(file->GetUndoRedo()->GetStep(0)->front().kind, kDisplayNrpnSelect);
  EXPECT_EQ(file->GetTempo(), 500000u);
  EXPECT_EQ(file->GetDivision(), 96);
  file->Release();
}

// Whatever the tracks hold, the display list is the stable sort by tick of
// the tracks' records one track after the other: tracks in tick order are
// merged, an edited track out of order is sorted. Track counts below, at
// and above a power of two.
TEST(MidiFileEx, DisplayListIsTheStableSortOfAllTracks) {
  for (int trackCount : {1, 3, 4, 5}) {
    SCOPED_TRACE(trackCount);
    C_MidiFileEx* file = new C_MidiFileEx("");
    C_MelodyTrackList* tracks = file->GetMelodyData()->GetTrackList();
    for (int t = 0; t < trackCount; ++t) {
      C_MelodyTrack* track = tracks->AddTrack();
      for (int i = 0; i < 40; ++i) {
        S_MidiEvent event;
        event.tick = static_cast<uint32_t>((i * 7 + t * 3) % 23);  // many ticks shared
        event.status = static_cast<uint8_t>(0x90 | t);
        event.data1 = static_cast<uint8_t>(i);
        event.data2 = 1;
        event.length = 3;
        track->AddEvent(event);
      }
    }
    auto expected = [&] {
      std::vector<std::pair<uint32_t, uint32_t>> all;  // tick, track * 256 + note
      for (int32_t t = 0; t < tracks->GetCount(); ++t) {
        C_MelodyEventList* list = tracks->GetAt(t)->GetEventList();
        for (int32_t j = 0; j < list->GetCount(); ++j)
          all.emplace_back(list->GetAt(j)->GetTick(), (t + 1) * 256 + list->GetAt(j)->GetBytes()[1]);
      }
      std::stable_sort(all.begin(), all.end(),
                       [](const auto& a, const auto& b) { return a.first < b.first; });
      return all;
    };
    auto shown = [&] {
      std::vector<std::pair<uint32_t, uint32_t>> all;
      for (const S_DisplayEvent& r : file->GetDisplayEvents()->Records())
        all.emplace_back(r.tick, r.track * 256 + (r.value >> 8));
      return all;
    };
    ASSERT_EQ(file->BuildDisplayEvents(), 1);
    EXPECT_EQ(shown(), expected());
    // An edit that puts the second track (or the only one) out of tick order.
    tracks->GetAt(trackCount > 1 ? 1 : 0)->GetEventList()->GetAt(0)->SetTick(30);
    ASSERT_EQ(file->BuildDisplayEvents(), 1);
    EXPECT_EQ(shown(), expected());
    file->Release();
  }
}

// A record keeps no lyric text and no selection id of its own: both come
// from the melody event it shows, found by its track and id.
TEST(MidiFileEx, LyricTextsAndSelectionIdsComeFromTheRecordsEvents) {
  C_MidiFileEx* file = new C_MidiFileEx("");
  C_MelodyTrackList* tracks = file->GetMelodyData()->GetTrackList();
  auto lyric = [](uint32_t tick, const char* text) {
    S_MidiEvent e;
    e.tick = tick;
    e.status = 0xFF;
    e.data1 = 0x05;
    e.length = static_cast<uint32_t>(strlen(text));
    e.data = reinterpret_cast<const uint8_t*>(text);
    return e;
  };
  C_MelodyEventList* first = tracks->AddTrack()->GetEventList();
  first->AddEvent(Channel(0, 0x91, 60, 90));
  const uint32_t la = first->AddEvent(lyric(5, "la la"));
  const uint32_t select = first->AddEvent(Composite(10, 1, 99, 3, 10));
  tracks->AddTrack()->GetEventList()->AddEvent(lyric(3, "oh"));
  ASSERT_EQ(file->BuildDisplayEvents(), 1);

  std::vector<std::string> shown;
  for (const S_DisplayEvent& r : file->GetDisplayEvents()->Records()) {
    uint32_t length = 99;
    const uint8_t* text = file->GetLyricText(r, &length);
    shown.push_back(std::to_string(r.track) + ":" + std::to_string(r.SelectionId()) + ":" +
                    (text ? std::string(reinterpret_cast<const char*>(text), length) : "-") + ":" +
                    std::to_string(length));
  }
  EXPECT_EQ(shown, (std::vector<std::string>{"1:0:-:0", "2:0:oh:2", "1:0:la la:5",
                                             "1:" + std::to_string(select) + ":-:0"}));

  // A record whose event is gone finds no text.
  ASSERT_EQ(first->RemoveEntryById(la), 1);
  uint32_t length = 99;
  EXPECT_EQ(file->GetLyricText(*file->GetDisplayEvents()->GetAt(2), &length), nullptr);
  EXPECT_EQ(length, 0u);
  file->Release();
}

// An NRPN selection's record names its track by the track's id, every
// other record by the track's place: after a move the two differ.
TEST(MidiFileEx, ASelectionNamesItsTrackById) {
  C_MidiFileEx* file = new C_MidiFileEx("");
  C_MelodyTrackList* tracks = file->GetMelodyData()->GetTrackList();
  for (uint8_t channel : {0, 1}) {
    C_MelodyTrack* track = tracks->AddTrack();
    track->AddEvent(Channel(channel, static_cast<uint8_t>(0x90 | channel), 60, 90));
    track->AddEvent(Composite(10 + channel, channel, 99, 3, 10));
  }
  ASSERT_EQ(tracks->MoveEntry(1, 0), 1);  // ids 2 and 1 at places 1 and 2
  ASSERT_EQ(tracks->GetAt(0)->GetId(), 2u);
  ASSERT_EQ(file->BuildDisplayEvents(), 1);
  std::vector<std::string> shown;
  for (const S_DisplayEvent& r : file->GetDisplayEvents()->Records()) {
    shown.push_back(std::to_string(r.tick) + "/" + std::to_string(r.track));
  }
  // Ticks 0 and 10 in the track with id 1, now in second place.
  EXPECT_EQ(shown, (std::vector<std::string>{"0/2", "1/1", "10/1", "11/2"}));
  file->Release();
}

TEST(MidiFileEx, RefreshReloadsOnlyAfterAChangeAndRetriesAFailure) {
  TempFolder temp;
  std::string path = temp.Path() + "a.mid";
  miditest::WriteBytes(path, ActionFile());
  SetMtime(path, 1000000);
  auto* file = new C_MidiFileEx(path.c_str());
  ASSERT_EQ(file->Refresh(), 1);
  EXPECT_EQ(file->IsLoaded(), 1);
  EXPECT_EQ(file->GetMelodyData()->GetTrackCount(), 2);
  // Same time, other bytes: not read again.
  miditest::WriteBytes(path, Smf({{0x00, 0xFF, 0x2F, 0x00}}));
  SetMtime(path, 1000000);
  ASSERT_EQ(file->Refresh(), 1);
  EXPECT_EQ(file->GetMelodyData()->GetTrackCount(), 2);
  // A broken file fails every time, and leaves the object not loaded.
  miditest::WriteBytes(path, {'M', 'T', 'h', 'd'});
  SetMtime(path, 2000000);
  testing::internal::CaptureStderr();
  EXPECT_EQ(file->Refresh(), 0);
  EXPECT_EQ(file->Refresh(), 0);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(file->IsLoaded(), 0);
  EXPECT_EQ(file->GetDisplayEvents()->GetCount(), 0);
  // Repaired with a new time: loaded again.
  miditest::WriteBytes(path, ActionFile());
  SetMtime(path, 3000000);
  EXPECT_EQ(file->Refresh(), 1);
  EXPECT_EQ(file->IsLoaded(), 1);
  EXPECT_EQ(file->GetModifyTime()->GetYear(), 1970);
  EXPECT_EQ(file->AddRef(), 2);
  EXPECT_EQ(file->Release(), 1);
  file->Release();
}

struct ActionCase {
  const char* name;
  Bytes image;
  std::vector<std::string> events;  // "type/param@ms"
  uint32_t lengthMs;
};

TEST(MidiActionReader, SelectionsBecomeActionEventsInMs) {
  // Division 96: without a tempo the map starts at 600000 µs per quarter.
  Bytes noTempoNote = Smf({{0x00, 0xFF, 0x58, 0x04, 0x04, 0x02, 0x18, 0x08, 0x60, 0x90, 60, 1, 0x00, 0xFF, 0x2F, 0x00}});
  Bytes tempoChange = Smf({{0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, 0x60, 0xFF, 0x51, 0x03, 0x0F, 0x42,
                            0x40, 0x60, 0xB1, 99, 2, 0x00, 98, 1, 0x00, 6, 0, 0x00, 0xFF, 0x2F, 0x00}});
  Bytes tempoZero = Smf({{0x00, 0xFF, 0x51, 0x03, 0x00, 0x00, 0x00, 0x60, 0x90, 60, 1, 0x00, 0xFF, 0x2F, 0x00}});
  const std::vector<ActionCase> cases = {
      {"default tempo", noTempoNote, {}, 600},
      {"tempo at 0 and NRPN at 192", ActionFile(), {"3/10@1000"}, 1000},
      {"a later tempo opens a segment", tempoChange, {"2/1@1500"}, 1500},
      {"tempo 0 is skipped", tempoZero, {}, 600},
  };
  TempFolder temp;
  for (const ActionCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = temp.Path() + "a.mid";
    miditest::WriteBytes(path, c.image);
    C_MidiActionReader reader(path.c_str());
    I_CUList<I_ActionEvent>* events = reader.GetActionEvents();
    ASSERT_NE(events, nullptr);
    std::vector<std::string> got;
    for (int32_t i = 0; i < events->GetCount(); ++i) {
      I_ActionEvent* e = events->GetAt(i);
      got.push_back(std::to_string(e->GetType()) + "/" + std::to_string(e->GetParam()) + "@" +
                    std::to_string(e->GetTime()));
    }
    EXPECT_EQ(got, c.events);
    EXPECT_EQ(reader.GetLengthMs(), c.lengthMs);
  }
}

TEST(MidiActionReader, UnreadableFileGivesNoEvents) {
  TempFolder temp;
  C_MidiActionReader reader((temp.Path() + "missing.mid").c_str());
  testing::internal::CaptureStderr();
  EXPECT_EQ(reader.GetActionEvents(), nullptr);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(reader.GetLengthMs(), 0u);
}

}  // namespace
