// The LED flash-frequency check on the real hub: triggers from the LFFC
// event table and from Flexpin sample data, the window test and its
// messages, the play-sequence time line, the trigger cache, and action
// events read from a MIDI file.
#include "MidiTestSupport.h"
#include "project/ModuleStatInfoMgr.h"
#include "resources/melody/FlashFrequencyCheck.h"
#include "resources/melody/MidiActionReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The high byte is the port and the low byte the line, as the messages print them: 0x0102 comes
// out as BP1.2. In decimal it is 258, the number that begins a trigger line in the cache text
// further down.
constexpr uint16_t kBP12 = 0x0102;
constexpr uint16_t kBP13 = 0x0103;
constexpr uint16_t kBP20 = 0x0200;

// Breakpoint value: output id and level.
int32_t Output(uint16_t id, int32_t level) { return id | (level << 16); }

// A hub with LFFC on: events 3/10 and 3/11 switch BP1.2 on and off, 4/1 and
// 4/2 switch BP2.0; Flexpin pin 0 (channel 253) drives BP1.2 and, through
// its mask, BP1.3.
class LedCheck : public testing::Test {
 protected:
  // gtest runs this before each test on a fresh fixture, so a test may change the configuration
  // without touching the next one.
  void SetUp() override {
    void* face = nullptr;
    ASSERT_EQ(m_hub.QueryInterface(kHubSynthLibConfig, &face), 1);
    m_config = static_cast<I_SynthLibConfigInfoMgr*>(face);
    m_config->SetLFFC_Enable(1);
    // The two thresholds leave a band in which the state holds: a sample of 250 switches on, 10
    // switches off, and 100 keeps whatever came before.
    m_config->SetLFFC_LightOnTh(200);
    m_config->SetLFFC_LightOffTh(50);
    // Four slots, indexes 0 to 3, one for each SetLFFCEvent call below. A further event needs a
    // higher count as well as its own call.
    m_config->SetLFFCEventCount(4);
    // Each value packs id and level: switching BP1.2 on is 0x0102 | (1 << 16) = 0x00010102,
    // switching it off is plain 0x0102.
    const int32_t on12[] = {Output(kBP12, 1)}, off12[] = {Output(kBP12, 0)};
    const int32_t on20[] = {Output(kBP20, 1)}, off20[] = {Output(kBP20, 0)};
    m_config->SetLFFCEvent(0, 3, 10, 1, on12);
    m_config->SetLFFCEvent(1, 3, 11, 1, off12);
    m_config->SetLFFCEvent(2, 4, 1, 1, on20);
    m_config->SetLFFCEvent(3, 4, 2, 1, off20);
    ASSERT_EQ(m_hub.QueryInterface(kHubFlexpinPinMap, &face), 1);
    // Value initialisation zeroes the record, so Convert is the one field that differs from zero.
    S_FlexpinCurveRecord curve{};
    curve.Convert = 1;
    // The mask 0x0C has bits 2 and 3 set, which is how a single pin drives both BP1.2 and BP1.3.
    static_cast<I_FlexpinPinMapInfoMgr*>(face)->SetPin(0, 1, 2, 0, 0, 0, 0x0C, &curve);
  }

  // Events "type/param@ms" into a manager.
  void Events(C_ActionEventMgr* mgr, const std::vector<std::tuple<int, int, int>>& events) {
    // The tuple holds type, param, time, but AddEvent takes type, time, text, param; the binding
    // names keep the two orders apart.
    for (auto [type, param, ms] : events) mgr->AddEvent(type, ms, nullptr, param);
  }
  // BP1.2 switched on and off alternately at the times given.
  void Toggles(C_ActionEventMgr* mgr, const std::vector<int>& times) {
    // Even positions send param 10 (on), odd ones 11 (off). Times {0, 100, 200} therefore give on
    // at 0, off at 100 and on at 200, so every entry is a real change of state.
    for (size_t i = 0; i < times.size(); ++i) mgr->AddEvent(3, times[i], nullptr, i % 2 ? 11 : 10);
  }
  // Copies the trigger list of one output into (position, state) pairs, so that a whole list can
  // be compared in one expectation. The lists looked at here come from action events; Fpn does the
  // same for those from sample data.
  std::vector<std::pair<int32_t, int32_t>> Usr(C_FlashFrequencyCheck* check, uint16_t id) {
    std::vector<std::pair<int32_t, int32_t>> out;
    I_TimingStatList* list = check->GetUsrTriggerList(id);
    // An output without triggers may have no list at all. The null test in the loop condition
    // turns that into an empty vector, so callers cannot tell a null list from an empty one.
    for (int32_t i = 0; list && i < list->GetCount(); ++i) {
      out.emplace_back(list->GetAt(i)->position, list->GetAt(i)->state);
    }
    return out;
  }
  std::vector<std::pair<int32_t, int32_t>> Fpn(C_FlashFrequencyCheck* check, uint16_t id) {
    std::vector<std::pair<int32_t, int32_t>> out;
    I_TimingStatList* list = check->GetFpnTriggerList(id);
    for (int32_t i = 0; list && i < list->GetCount(); ++i) {
      out.emplace_back(list->GetAt(i)->position, list->GetAt(i)->state);
    }
    return out;
  }

  // Declared in the fixture, so it outlives the checks, which are locals of the test bodies and
  // are given its address.
  C_ModuleStatInfoMgr m_hub;
  // Points at an interface handed out by m_hub; the fixture uses it and does not delete it.
  I_SynthLibConfigInfoMgr* m_config = nullptr;
  miditest::TempFolder m_temp;
};

// The rule under test: seven state changes of one output, with less than 1000 ms from the first to
// the seventh, fail. Seven changes contain three full on-off cycles and the start of another.
TEST_F(LedCheck, SevenTogglesWithinOneWindowFail) {
  struct Case {
    const char* name;
    std::vector<int> times;
    int32_t result;
    const char* message;
  };
  // In the second case the seven span exactly 1000 ms and pass, so the window excludes its far
  // end. In the last case the seven from 0 to 2000 pass, while those from 1500 to 2100 span 600 ms
  // and fail; the message names the first and last of the failing seven.
  const std::vector<Case> cases = {
      {"seven in 600 ms", {0, 100, 200, 300, 400, 500, 600}, 0,
       "LED Flash frequency exceed 3 times in one second between 0 ms and 600 ms.\n(BP1.2)"},
      {"oldest exactly one window back", {0, 200, 400, 600, 800, 900, 1000}, 1, ""},
      {"six", {0, 100, 200, 300, 400, 500}, 1, ""},
      {"seven late in a longer run", {0, 1500, 1600, 1700, 1800, 1900, 2000, 2100}, 0,
       "LED Flash frequency exceed 3 times in one second between 1500 ms and 2100 ms.\n(BP1.2)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new object for each case, so that neither triggers nor a message carry over from the case
    // before.
    C_FlashFrequencyCheck check;
    // Collecting comes first: the events set afterwards are matched against the table that the hub
    // holds.
    ASSERT_EQ(check.CollectTriggers(&m_hub, m_temp.Path().c_str(), "a.mid"), 1);
    C_ActionEventMgr events;
    Toggles(&events, c.times);
    // The last argument is the sample rate. With 0, positions and the length of 3000 are
    // milliseconds, and the message is worded in ms.
    EXPECT_EQ(check.SetActionTriggers(events.GetEventList(), 3000, 0), 1);
    EXPECT_EQ(check.Check(), c.result);
    EXPECT_STREQ(check.GetMessage(), c.message);
  }
}

// BP1.2 and BP2.0 change four times each within 90 ms. Counted together, those eight would break
// the limit of seven, so a pass shows that each output is judged alone.
TEST_F(LedCheck, RepeatedStatesCountOnceAndOutputsAreApart) {
  C_FlashFrequencyCheck check;
  check.CollectTriggers(&m_hub, "", "");
  C_ActionEventMgr events;
  // BP1.2 on three times in a row, then off: two changes. BP2.0 and BP1.2
  // four changes each within the same second.
  Events(&events, {{3, 10, 0}, {3, 10, 10}, {3, 10, 20}, {3, 11, 30}, {4, 1, 40}, {4, 2, 50},
                   {4, 1, 60}, {4, 2, 70}, {3, 10, 80}, {3, 11, 90}, {9, 9, 95}, {200, 10, 99}});
  check.SetActionTriggers(events.GetEventList(), 1000, 0);
  // The list keeps all six BP1.2 events, including the two that repeat the state on. Repeats are
  // left in the list and do not count as changes when Check runs.
  EXPECT_EQ(Usr(&check, kBP12).size(), 6u);
  int32_t count = 0;
  const uint16_t* ids = check.GetUsrTriggerIds(&count);
  // Events 9/9 and 200/10 match no slot of the table, so they add no output: two ids remain out of
  // twelve events.
  ASSERT_EQ(count, 2);
  EXPECT_EQ(ids[0], kBP12);
  EXPECT_EQ(ids[1], kBP20);
  EXPECT_EQ(check.Check(), 1);
  EXPECT_STREQ(check.GetMessage(), "");
  // Null events empty the user triggers.
  check.SetActionTriggers(nullptr, 0, 0);
  // With no triggers left the result is a null pointer, not an empty array. The count argument may
  // be null too.
  EXPECT_EQ(check.GetUsrTriggerIds(nullptr), nullptr);
}

TEST_F(LedCheck, SampleDataFollowsTheThresholds) {
  C_FlashFrequencyCheck check;
  check.CollectTriggers(&m_hub, "", "");
  // 250 on, 100 between (no change), 10 off, 10 again, 220 on; the last
  // sample is not examined.
  const int16_t samples[] = {250, 250, 100, 10, 10, 220, 0};
  // The first sample already yields an entry, since 250 lies above the upper threshold: (0, 1).
  // Index 3 falls below the lower one: (3, 0). Index 5 rises again: (5, 1). The closing 0 at index
  // 6 would switch off, but yields nothing.
  EXPECT_EQ(check.SetSampleTriggers(253, samples, 7, 8000), 1);
  const std::vector<std::pair<int32_t, int32_t>> expected = {{0, 1}, {3, 0}, {5, 1}};
  EXPECT_EQ(Fpn(&check, kBP12), expected);
  EXPECT_EQ(Fpn(&check, kBP13), expected);
  EXPECT_EQ(check.GetSampleRate(), 8000u);
  // The length counts all seven samples, including the last one, which is not examined.
  EXPECT_EQ(check.GetTotalLength(), 7u);
  // Another channel drives nothing; one sample gives an empty list.
  EXPECT_EQ(check.SetSampleTriggers(252, samples, 7, 8000), 1);
  // The only sample is also the last, so nothing is examined; the call still succeeds and replaces
  // the earlier list with an empty one.
  EXPECT_EQ(check.SetSampleTriggers(253, samples, 1, 8000), 1);
  EXPECT_TRUE(Fpn(&check, kBP12).empty());
  // Seven changes within 8000 samples fail in the sample-position form.
  const int16_t fast[] = {255, 0, 255, 0, 255, 0, 255, 0};
  // Eight samples are needed for seven changes, because the eighth is not examined: the changes
  // lie at positions 0 to 6. At 8000 Hz one second is 8000 positions, so they fall well inside one
  // window.
  check.SetSampleTriggers(253, fast, 8, 8000);
  EXPECT_EQ(check.Check(), 0);
  EXPECT_STREQ(check.GetMessage(),
               "LED Flash frequency exceed 3 times in one second between sample pos(0) and sample pos(6).\n(BP1.2)");
}

// Sample data and action events switching one output are checked together
// in position order: taken one source after the other they would be seven
// changes, in order they are five (two repeat the state before them).
TEST_F(LedCheck, BothSourcesOfAnOutputAreCheckedInPositionOrder) {
  C_FlashFrequencyCheck check;
  check.CollectTriggers(&m_hub, "", "");
  const int16_t samples[] = {250, 250, 100, 10, 10, 220, 0};  // on at 0, off at 3, on at 5
  // Both sources are set with the same rate and length, so their positions are on one scale and
  // can be merged.
  ASSERT_EQ(check.SetSampleTriggers(253, samples, 7, 8000), 1);
  C_ActionEventMgr events;
  for (auto [pos, param] : std::vector<std::pair<uint32_t, uint32_t>>{{1, 11}, {2, 10}, {4, 11}, {6, 10}})
    events.AddEventAtSample(3, pos, nullptr, param);
  ASSERT_EQ(check.SetActionTriggers(events.GetEventList(), 7, 8000), 1);
  // Merged, the order is on 0, off 1, on 2, off 3, off 4, on 5, on 6. The entries at 4 and 6
  // repeat the state before them, which leaves five changes.
  EXPECT_EQ(check.Check(), 1);
  EXPECT_STREQ(check.GetMessage(), "");
}

TEST_F(LedCheck, DisabledCheckPassesWhateverItHolds) {
  C_FlashFrequencyCheck check;
  check.CollectTriggers(&m_hub, "", "");
  C_ActionEventMgr events;
  // Eight alternating switches within 7 ms would fail an enabled check, so the pass below can only
  // come from the setting.
  Toggles(&events, {0, 1, 2, 3, 4, 5, 6, 7});
  check.SetActionTriggers(events.GetEventList(), 100, 0);
  m_config->SetLFFC_Enable(0);
  // Collecting again after the setting has changed brings the existing object up to date. From
  // here on SetActionTriggers still returns 1 but keeps nothing, and the triggers set before are
  // gone.
  check.CollectTriggers(&m_hub, "", "");
  EXPECT_EQ(check.SetActionTriggers(events.GetEventList(), 100, 0), 1);
  EXPECT_EQ(check.GetUsrTriggerIds(nullptr), nullptr);
  EXPECT_EQ(check.Check(), 1);
  C_FlashFrequencyCheck noHub;
  // A null hub is treated like a disabled check: collecting succeeds and Check passes.
  EXPECT_EQ(noHub.CollectTriggers(nullptr, "", ""), 1);
  EXPECT_EQ(noHub.Check(), 1);
}

TEST_F(LedCheck, TimelineKeepsEachResourcesEdgesAndNamesThem) {
  // A 5000 ms resource toggling at 0, 500, 2500, 4000, 4600.
  C_FlashFrequencyCheck resource;
  resource.CollectTriggers(&m_hub, "", "");
  C_ActionEventMgr events;
  Toggles(&events, {0, 500, 2500, 4000, 4600});
  resource.SetActionTriggers(events.GetEventList(), 5000, 0);

  C_FlashFrequencyCheck timeline;
  timeline.CollectTriggers(&m_hub, "", "");
  // A null resource gives 0 and does not move the time line: the first entry further down still
  // lies at 100, the offset alone.
  EXPECT_EQ(timeline.ReadResourceTriggers(nullptr, "x"), 0);
  // Moves the point at which the next resource begins; each resource read then moves it on by its
  // own length.
  EXPECT_EQ(timeline.AddTimeOffset(100), 1);
  // Only switches within one second of the start or the end are kept, since only those can share a
  // window with a neighbouring resource. Of the five, 2500 is dropped; the other four move by the
  // offset of 100, so 4600 becomes 4700.
  EXPECT_EQ(timeline.ReadResourceTriggers(&resource, "a.mid"), 1);
  EXPECT_EQ(Usr(&timeline, kBP12),
            (std::vector<std::pair<int32_t, int32_t>>{{100, 1}, {600, 0}, {4100, 0}, {4700, 1}}));
  C_CUString where;
  // 4100 less the start of a.mid at 100 gives 4000 ms within that file. Time 50 lies before the
  // first resource, so it has no description.
  EXPECT_STREQ(timeline.DescribeTime(&where, 4100)->GetText(), "at 4000 ms of a.mid");
  EXPECT_STREQ(timeline.DescribeTime(&where, 50)->GetText(), "");
  // The same resource again, then a short burst: b.mid's last switch (on
  // at 9700 ms) and the burst's six make seven within one second.
  timeline.ReadResourceTriggers(&resource, "b.mid");
  C_ActionEventMgr quick;
  // The burst begins with off because b.mid ends on; starting with on would repeat that state and
  // leave only six changes.
  Events(&quick, {{3, 11, 0}, {3, 10, 100}, {3, 11, 200}, {3, 10, 300}, {3, 11, 400}, {3, 10, 500}});
  C_FlashFrequencyCheck burst;
  burst.CollectTriggers(&m_hub, "", "");
  burst.SetActionTriggers(quick.GetEventList(), 600, 0);
  timeline.ReadResourceTriggers(&burst, "c.mid");
  // b.mid starts at 100 + 5000 = 5100, so its last switch lies at 9700. c.mid starts at 10100 and
  // its last switch lies at 10600. The seven changes span 900 ms, although no single resource
  // breaks the rule.
  EXPECT_EQ(timeline.Check(), 0);
  EXPECT_STREQ(timeline.GetMessage(),
               "LED Flash frequency exceed 3 times in one second between 9700 ms(at 4600 ms of b.mid) and "
               "10600 ms(at 500 ms of c.mid).\n(BP1.2)");
}

TEST_F(LedCheck, CacheRoundTripsEveryEntry) {
  C_FlashFrequencyCheck check;
  check.CollectTriggers(&m_hub, m_temp.Path().c_str(), "Sounds/a.mid");
  C_ActionEventMgr events;
  std::vector<int> times;
  // All 400 entries belong to one output, so the cache has to carry a very long list and bring it
  // back whole.
  for (int i = 0; i < 400; ++i) times.push_back(i * 1000);
  Toggles(&events, times);
  check.SetActionTriggers(events.GetEventList(), 400000, 0);
  const int16_t samples[] = {250, 0, 250, 0};
  // Sets the rate to 16000 after the action events passed 0; the later value is the one saved and
  // expected back. The fourth sample is not examined, so each driven output gets three entries.
  check.SetSampleTriggers(253, samples, 4, 16000);
  ASSERT_EQ(check.SaveCache(), 1);

  C_FlashFrequencyCheck fresh;
  fresh.CollectTriggers(&m_hub, m_temp.Path().c_str(), "Sounds/a.mid");
  ASSERT_EQ(fresh.LoadCache(), 1);
  // Compared with the saving object, not with a literal, since both setters above pass a length of
  // their own.
  EXPECT_EQ(fresh.GetTotalLength(), check.GetTotalLength());
  EXPECT_EQ(fresh.GetSampleRate(), 16000u);
  EXPECT_EQ(Usr(&fresh, kBP12), Usr(&check, kBP12));
  EXPECT_EQ(Usr(&fresh, kBP12).size(), 400u);
  EXPECT_EQ(Fpn(&fresh, kBP13), Fpn(&check, kBP13));
  // Another section, and no section name.
  C_FlashFrequencyCheck other;
  // The same folder and cache file, but a section that was never saved: loading reports 0.
  other.CollectTriggers(&m_hub, m_temp.Path().c_str(), "Sounds/b.mid");
  EXPECT_EQ(other.LoadCache(), 0);
  C_FlashFrequencyCheck unnamed;
  unnamed.CollectTriggers(&m_hub, m_temp.Path().c_str(), "");
  // The section name is the key of an entry, so without one neither saving nor loading is
  // possible.
  EXPECT_EQ(unnamed.SaveCache(), 0);
  EXPECT_EQ(unnamed.LoadCache(), 0);
}

TEST_F(LedCheck, CacheLinesAreReadWholeOrNotAtAll) {
  struct Case {
    const char* name;
    const char* section;
    int32_t result;
  };
  // In the first row 258 is the output id, followed by (10, 1) and (20, 0); the 30 has no state to
  // go with it and is dropped. The huge count has no lines behind it and must be refused, not
  // believed.
  const std::vector<Case> cases = {
      {"pairs, a trailing number ignored",
       "TotalLength = 5000\nSampleRate = 0\nFpnTrgBPNum = 0\nUsrTrgBPNum = 1\nUsrTrgBP0 = 258,10,1,20,0,30\n", 1},
      {"count beyond the lines", "TotalLength = 5000\nFpnTrgBPNum = 2147483647\n", 0},
      {"a line missing", "TotalLength = 5000\nUsrTrgBPNum = 2\nUsrTrgBP0 = 258,1,1\nX = 1\n", 0},
      {"a token that is no number", "TotalLength = 5000\nUsrTrgBPNum = 1\nUsrTrgBP0 = 258,1x,1\n", 0},
      {"a bad length", "TotalLength = five\n", 0},
      {"no length", "SampleRate = 0\n", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    miditest::WriteBytes(m_temp.Path() + "LFFC.cache", {});
    // The section must be named like the last argument of CollectTriggers below, or no row could
    // load.
    std::string text = std::string("[s]\n") + c.section;
    miditest::WriteBytes(m_temp.Path() + "LFFC.cache", miditest::Bytes(text.begin(), text.end()));
    C_FlashFrequencyCheck check;
    check.CollectTriggers(&m_hub, m_temp.Path().c_str(), "s");
    C_ActionEventMgr events;
    // Gives the object a known content before loading: one switch at 7 and a length of 99. A good
    // load must replace both, and a refused one must leave both alone, even where the fault comes
    // after lines that read well.
    Toggles(&events, {7});
    check.SetActionTriggers(events.GetEventList(), 99, 0);
    EXPECT_EQ(check.LoadCache(), c.result);
    if (c.result) {
      EXPECT_EQ(Usr(&check, kBP12), (std::vector<std::pair<int32_t, int32_t>>{{10, 1}, {20, 0}}));
      EXPECT_EQ(check.GetTotalLength(), 5000u);
    } else {
      EXPECT_EQ(Usr(&check, kBP12), (std::vector<std::pair<int32_t, int32_t>>{{7, 1}}));
      EXPECT_EQ(check.GetTotalLength(), 99u);
    }
  }
}

TEST_F(LedCheck, MidiActionEventsDriveTheCheck) {
  // The MIDI file is made by an outside tool; without it the test is skipped, not failed.
  if (!miditest::HaveMidiCsv()) GTEST_SKIP() << "csvmidi is not installed";
  struct Case {
    const char* name;
    int step;  // ticks between toggles at division 96, tempo 500000
    int32_t result;
  };
  // 96 ticks last 500 ms at this tempo, so 12 ticks are 62.5 ms and seven toggles span 375 ms,
  // which fails. With 96 ticks between toggles they span 3000 ms and pass.
  for (const Case& c : std::vector<Case>{{"seven within a second", 12, 0}, {"spread out", 96, 1}}) {
    SCOPED_TRACE(c.name);
    std::string csv = "0, 0, Header, 1, 2, 96\n1, 0, Start_track\n1, 0, Time_signature, 4, 2, 24, 8\n"
                      "1, 0, Tempo, 500000\n1, 0, End_track\n2, 0, Start_track\n";
    int tick = 0;
    for (int i = 0; i < 7; ++i, tick += c.step) {
      // Three controllers make one action event: 99 carries the type, 98 the param, and 6
      // completes it. The values 3 and 10 or 11 are those of the event table, so the 21 rows come
      // out as seven events on BP1.2.
      for (const char* row : {"99, 3", i % 2 ? "98, 11" : "98, 10", "6, 0"}) {
        csv += "2, " + std::to_string(tick) + ", Control_c, 0, " + row + "\n";
      }
    }
    csv += "2, " + std::to_string(tick) + ", End_track\n0, 0, End_of_file\n";
    std::string csvPath = m_temp.Path() + "t.csv", midPath = m_temp.Path() + "t.mid";
    miditest::WriteBytes(csvPath, miditest::Bytes(csv.begin(), csv.end()));
    ASSERT_EQ(std::system(("csvmidi " + csvPath + " " + midPath).c_str()), 0);
    C_MidiActionReader reader(midPath.c_str());
    ASSERT_NE(reader.GetActionEvents(), nullptr);
    EXPECT_EQ(reader.GetActionEvents()->GetCount(), 7);
    C_FlashFrequencyCheck check;
    check.CollectTriggers(&m_hub, m_temp.Path().c_str(), "t.mid");
    // Takes the path, not the reader above, and passes the events of the file on to the check,
    // which must have collected its table beforehand.
    EXPECT_EQ(FeedMidiActionTriggers(midPath.c_str(), &check), 1);
    EXPECT_EQ(Usr(&check, kBP12).size(), 7u);
    EXPECT_EQ(check.Check(), c.result);
  }
  // Without a check to feed, the result is 0.
  EXPECT_EQ(FeedMidiActionTriggers("x.mid", nullptr), 0);
}

}  // namespace
