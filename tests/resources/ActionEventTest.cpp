// Action events and silence regions: ordering by time and by sample, time
// conversion (rate 0, truncation, saturation), filter views that leave ids
// alone and forget removed items, copies, and the empty LED
// flash-frequency check (FlashFrequencyCheckTest.cpp has the rest).
#include "resources/melody/ActionEventMgr.h"
#include "resources/melody/FlashFrequencyCheck.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// "name@ms" of every item of a list or view, in order.
std::vector<std::string> Events(I_CUList<I_ActionEvent>* list) {
  std::vector<std::string> out;
  for (int32_t i = 0; i < list->GetCount(); ++i) {
    I_ActionEvent* e = list->GetAt(i);
    out.push_back(std::string(e->GetName()) + "@" + std::to_string(e->GetTime()));
  }
  return out;
}

std::vector<std::string> Names(I_CUList<I_ActionEvent>* list) {
  std::vector<std::string> out;
  for (int32_t i = 0; i < list->GetCount(); ++i) out.push_back(list->GetAt(i)->GetName());
  return out;
}

// Regions are told apart by start alone, so two regions with the same start show up as a repeated
// number and their mutual order stays unseen.
std::vector<uint32_t> Starts(I_CUList<I_ActionSilenceRegion>* list) {
  std::vector<uint32_t> out;
  for (int32_t i = 0; i < list->GetCount(); ++i) out.push_back(list->GetAt(i)->GetStart());
  return out;
}

TEST(ActionEventMgr, EventsComeOutSortedByTime) {
  C_ActionEventMgr mgr;
  mgr.AddEvent(1, 300, "c", 0);
  mgr.AddEvent(1, 100, "a", 0);
  mgr.AddEvent(1, 200, "b", 0);
  mgr.AddEvent(1, 200, "b2", 0);  // not the latest: placed by the search
  mgr.AddEvent(1, 300, "c2", 0);  // the latest time again: after the first
  mgr.AddEvent(1, 0, "z", 0);
  // Ties resolve in two ways here: b2 was added after b yet stands before it, because 300 was
  // already the latest time, while c2 matches that latest time and goes behind c.
  EXPECT_EQ(Events(mgr.GetEventList()),
            (std::vector<std::string>{"z@0", "a@100", "b2@200", "b@200", "c@300", "c2@300"}));
}

TEST(ActionEventMgr, AnEventAtASampleGoesBeforeAnInnerRunOfThatPosition) {
  C_ActionEventMgr mgr;
  // Each of these equals the latest position when it is added, so the run keeps its order r1, r2,
  // r3.
  for (const char* name : {"r1", "r2", "r3"}) mgr.AddEventAtSample(1, 50, name, 0);
  mgr.AddEventAtSample(1, 10, "first", 0);
  // The event at 90 turns the run at 50 into an inner one. Without it, "new" would meet the
  // end-of-list rule that "last2" meets below and would land after r3.
  mgr.AddEventAtSample(1, 90, "last", 0);
  mgr.AddEventAtSample(1, 50, "new", 0);
  EXPECT_EQ(Names(mgr.GetEventList()),
            (std::vector<std::string>{"first", "new", "r1", "r2", "r3", "last"}));
  // At the end of the list an equal position goes after the others.
  mgr.AddEventAtSample(1, 90, "last2", 0);
  EXPECT_EQ(Names(mgr.GetEventList()).back(), "last2");
}

TEST(ActionEvent, TimeConversionTruncatesAndFollowsTheRate) {
  struct Case {
    bool inSamples;
    uint32_t value;
    uint32_t rate;
    uint32_t ms;
    uint32_t samples;
  };
  // Milliseconds are samples * 1000 / rate, and samples are ms * rate / 1000. For example, 16001
  // samples at 16000 come to 1000.06 ms, read as 1000. In the last row 4294967 * 1000 = 4294967000
  // still fits in 32 bits, so the intermediate product must not be mistaken for an overflow.
  const Case cases[] = {
      {true, 16000, 16000, 1000, 16000},
      {true, 16001, 16000, 1000, 16001},       // truncated
      {true, 500, 0, 0, 500},                  // rate 0 gives 0
      {false, 1000, 0, 1000, 0},
      {false, 3, 22050, 3, 66},                // 66.15 truncated
      {true, 0xFFFFFFFFu, 1, 0xFFFFFFFFu, 0xFFFFFFFFu},   // saturates
      {false, 0xFFFFFFFFu, 48000, 0xFFFFFFFFu, 0xFFFFFFFFu},
      {false, 4294967, 1000, 4294967, 4294967},
  };
  for (const Case& c : cases) {
    C_ActionEvent e(1, "e", 0, c.rate);
    // The setter used decides which quantity is held as given; the other one is worked out from
    // the rate. Both are read back below, so a conversion that disturbed the given value would
    // show as well.
    if (c.inSamples) {
      EXPECT_EQ(e.SetSamplePos(c.value), c.value);
    } else {
      EXPECT_EQ(e.SetTime(c.value), c.value);
    }
    EXPECT_EQ(e.GetTime(), c.ms) << c.value << " rate " << c.rate;
    EXPECT_EQ(e.GetSamplePos(), c.samples) << c.value << " rate " << c.rate;
  }
}

TEST(ActionEventMgr, ANewSampleRateReachesEveryEvent) {
  C_ActionEventMgr mgr;
  mgr.SetSampleRate(16000);
  I_ActionEvent* e = mgr.AddEventAtSample(1, 16000, "e", 0);
  I_ActionEvent* f = mgr.AddEvent(1, 500, "f", 0);
  EXPECT_EQ(e->GetTime(), 1000u);
  EXPECT_EQ(f->GetSamplePos(), 8000u);
  // An event keeps the quantity it was placed by and the other follows the new rate: e stays at
  // sample 16000, which now lasts 2000 ms, and f stays at 500 ms, which is now sample 4000.
  mgr.SetSampleRate(8000);
  EXPECT_EQ(e->GetTime(), 2000u);
  EXPECT_EQ(f->GetSamplePos(), 4000u);
  EXPECT_EQ(mgr.GetSampleRate(), 8000u);
}

TEST(ActionEvent, SettersStoreAndReturnTheirArgument) {
  C_ActionEvent e(1, nullptr, 2, 0);
  EXPECT_STREQ(e.GetName(), "");
  EXPECT_EQ(e.SetType(7), 7u);
  EXPECT_EQ(e.SetParam(8), 8u);
  EXPECT_EQ(e.SetOwnerId(9), 9u);
  EXPECT_STREQ(e.SetName("x"), "x");
  EXPECT_STREQ(e.GetName(), "x");
  // A null name is stored as an empty string, both here and in the constructor, so GetName can be
  // compared as text without a null check.
  e.SetName(nullptr);
  EXPECT_STREQ(e.GetName(), "");
  // 7 + 8 + 9 = 24: the three numbers are read again after the name changes, which must have left
  // them alone.
  EXPECT_EQ(e.GetType() + e.GetParam() + e.GetOwnerId(), 24u);
}

TEST(ActionEventMgr, FiltersLeaveIdsAloneSoFindAndRemoveStillWork) {
  C_ActionEventMgr mgr;
  I_ActionEvent* a = mgr.AddEvent(5, 100, "a", 0);
  I_ActionEvent* b = mgr.AddEvent(6, 100, "b", 0);
  I_ActionEvent* c = mgr.AddEvent(5, 200, "c", 0);
  // The ids are noted before any filter runs, so that a renumbering by a view could be noticed
  // afterwards.
  const uint32_t ids[] = {a->GetId(), b->GetId(), c->GetId()};
  EXPECT_EQ(ids[0], 1u);
  EXPECT_EQ(ids[2], 3u);

  // In this view c is the second item but its id is 3. If filtering numbered the items by their
  // place in the view, c would become 2 and the lookups below would miss it.
  EXPECT_EQ(Names(mgr.GetEventsOfType(5)), (std::vector<std::string>{"a", "c"}));
  EXPECT_EQ(a->GetId(), ids[0]);
  EXPECT_EQ(c->GetId(), ids[2]);
  EXPECT_EQ(mgr.FindEvent(ids[2]), c);
  EXPECT_EQ(mgr.GetEventsOfType(5)->FindById(ids[2]), c);

  EXPECT_EQ(Names(mgr.GetEventsAtTime(100)), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(mgr.FindEvent(ids[1]), b);
  // RemoveEvent reports 1 when the id was found and 0 when it is gone, as the repeated call shows.
  EXPECT_EQ(mgr.RemoveEvent(ids[1]), 1);
  EXPECT_EQ(mgr.FindEvent(ids[1]), nullptr);
  EXPECT_EQ(mgr.RemoveEvent(ids[1]), 0);
  EXPECT_EQ(Names(mgr.GetEventList()), (std::vector<std::string>{"a", "c"}));
}

TEST(ActionEventMgr, RemovedEventsLeaveTheView) {
  C_ActionEventMgr mgr;
  uint32_t a = mgr.AddEvent(5, 100, "a", 0)->GetId();
  mgr.AddEvent(5, 200, "b", 0);
  // The view is fetched once and read again after the removals without another filter call, so the
  // removals themselves have to take the items out of it.
  I_CUList<I_ActionEvent>* view = mgr.GetEventsOfType(5);
  ASSERT_EQ(view->GetCount(), 2);
  mgr.RemoveEvent(a);
  EXPECT_EQ(Names(view), (std::vector<std::string>{"b"}));
  mgr.RemoveAllEvents();
  EXPECT_EQ(view->GetCount(), 0);
  EXPECT_EQ(mgr.GetEventList()->GetCount(), 0);
  // Ids start again at 1.
  EXPECT_EQ(mgr.AddEvent(1, 1, "n", 0)->GetId(), 1u);
}

TEST(ActionEventMgr, AFilterWithoutMatchesGivesAnEmptyView) {
  C_ActionEventMgr mgr;
  mgr.AddEvent(1, 10, "a", 0);
  I_CUList<I_ActionEvent>* view = mgr.GetEventsOfType(99);
  // No match still yields a list object, so a caller can reset and walk it without testing for
  // null.
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->GetCount(), 0);
  view->ResetToHead();
  EXPECT_EQ(view->GetNext(), nullptr);
}

TEST(ActionEventMgr, SilenceRegionsSortedByStartWithTheirOwnView) {
  C_ActionEventMgr mgr;
  I_ActionSilenceRegion* late = mgr.AddSilenceRegion(500, 600);
  mgr.AddSilenceRegion(100, 200);
  I_ActionSilenceRegion* second = mgr.AddSilenceRegion(100, 150);
  EXPECT_EQ(Starts(mgr.GetSilenceRegionList()), (std::vector<uint32_t>{100, 100, 500}));
  EXPECT_EQ(late->GetExtra(), 0u);
  EXPECT_EQ(late->SetExtra(3), 3u);

  I_CUList<I_ActionSilenceRegion>* at100 = mgr.GetSilenceRegionsAt(100);
  ASSERT_EQ(at100->GetCount(), 2);
  EXPECT_EQ(mgr.FindSilenceRegion(second->GetId()), second);
  EXPECT_EQ(mgr.RemoveSilenceRegion(second->GetId()), 1);
  EXPECT_EQ(at100->GetCount(), 1);
  // Both regions began at 100; the end of 200 shows that the one ending at 150 was removed.
  EXPECT_EQ(at100->GetAt(0)->GetEnd(), 200u);
  EXPECT_EQ(mgr.RemoveSilenceRegion(99), 0);
  mgr.RemoveAllSilenceRegions();
  EXPECT_EQ(at100->GetCount(), 0);
  EXPECT_EQ(mgr.GetSilenceRegionList()->GetCount(), 0);
}

TEST(ActionEventMgr, CopyTakesTheEventsOnly) {
  C_ActionEventMgr mgr;
  mgr.SetSampleRate(8000);
  mgr.AddEvent(1, 300, "b", 2);
  // Sample 800 at rate 8000 is 100 ms, so "a" sorts ahead of "b" at 300 ms and is the event at
  // index 0 that gets removed below.
  mgr.AddEventAtSample(3, 800, "a", 4);
  mgr.AddSilenceRegion(1, 2);
  mgr.RemoveEvent(mgr.GetEventList()->GetAt(0)->GetId());  // ids now 1 only
  mgr.AddEvent(1, 400, "c", 0);

  C_ActionEventMgr copy(mgr);
  EXPECT_EQ(Events(copy.GetEventList()), Events(mgr.GetEventList()));
  // The manager's rate and the rates held by its events are separate: the copied manager reports 0
  // while its first event still carries 8000.
  EXPECT_EQ(copy.GetSampleRate(), 0u);
  EXPECT_EQ(copy.GetSilenceRegionList()->GetCount(), 0);
  ASSERT_EQ(copy.GetEventList()->GetCount(), 2);
  EXPECT_EQ(copy.GetEventList()->GetAt(0)->GetSampleRate(), 8000u);
  EXPECT_EQ(copy.GetEventList()->GetAt(1)->GetId(), 2u);
  // The copy's events are its own.
  mgr.RemoveAllEvents();
  EXPECT_EQ(copy.GetEventList()->GetCount(), 2);
}

TEST(ActionEventMgr, CopyFromAListAddsItsEventsAlsoFromItself) {
  C_ActionEventMgr source;
  source.AddEvent(1, 20, "b", 0);
  source.AddEvent(2, 10, "a", 7);
  C_ActionEventMgr mgr;
  mgr.AddEvent(9, 15, "m", 0);
  // The result is a success flag, not a count: two events are copied and 1 is returned. The copies
  // are sorted in among the existing ones.
  EXPECT_EQ(mgr.CopyEventsFrom(source.GetEventList()), 1);
  EXPECT_EQ(Events(mgr.GetEventList()), (std::vector<std::string>{"a@10", "m@15", "b@20"}));
  // Source and target are the same list, so it grows while being copied. The copying has to stop
  // after the three events present at the start, giving 3 + 3 = 6.
  EXPECT_EQ(mgr.CopyEventsFrom(mgr.GetEventList()), 1);
  EXPECT_EQ(mgr.GetEventList()->GetCount(), 6);
  EXPECT_EQ(mgr.CopyEventsFrom(nullptr), 0);

  source.AddSilenceRegion(5, 6);
  EXPECT_EQ(mgr.CopySilenceRegionsFrom(source.GetSilenceRegionList()), 1);
  EXPECT_EQ(Starts(mgr.GetSilenceRegionList()), (std::vector<uint32_t>{5}));
  EXPECT_EQ(mgr.CopySilenceRegionsFrom(nullptr), 0);
}

// The manager keeps its events in blocks of its own: thousands of events
// (many blocks), every third removed and the places taken again, and the
// manager emptied and filled anew, each event keeps its own name and time.
TEST(ActionEventMgr, ManyEventsKeepTheirValuesThroughRemovalsAndRefills) {
  C_ActionEventMgr mgr;
  // The second round runs on the manager emptied at the end of the first. The round number in the
  // names would expose a text left over from before.
  for (int round = 0; round < 2; ++round) {
    std::vector<std::string> expected;
    for (uint32_t i = 0; i < 5000; ++i) {
      const std::string name = "e" + std::to_string(i) + "-" + std::to_string(round);
      ASSERT_NE(mgr.AddEvent(1, i * 2, name.c_str(), i), nullptr);
      expected.push_back(name + "@" + std::to_string(i * 2));
    }
    // Going from the back keeps the lower indexes valid while items are erased, so the list and
    // the expected vector stay in step. Indexes 4998 down to 0 in steps of 3 are 1667 removals,
    // leaving 3333 events.
    for (int32_t i = 4998; i >= 0; i -= 3) {
      ASSERT_EQ(mgr.RemoveEvent(mgr.GetEventList()->GetAt(i)->GetId()), 1);
      expected.erase(expected.begin() + i);
    }
    for (uint32_t i = 0; i < 1000; ++i) {
      const std::string name = "late" + std::to_string(i);  // longer than a short text
      // Times from 20000 up lie beyond the last earlier time, 9998, so these events belong at the
      // end and push_back keeps the expected vector in order.
      ASSERT_NE(mgr.AddEvent(2, 20000 + i, (name + std::string(40, 'x')).c_str(), i), nullptr);
      expected.push_back(name + std::string(40, 'x') + "@" + std::to_string(20000 + i));
    }
    EXPECT_EQ(Events(mgr.GetEventList()), expected) << "round " << round;
    C_ActionEventMgr copy(mgr);
    EXPECT_EQ(Events(copy.GetEventList()), expected);
    mgr.RemoveAllEvents();
    EXPECT_EQ(mgr.GetEventList()->GetCount(), 0);
  }
}

// ---- the flash-frequency check's empty state ----

TEST(FlashFrequencyCheck, ANewCheckIsEmptyAndClearKeepsItSo) {
  C_FlashFrequencyCheck check;
  // Starting from 7 proves that the call writes the count itself, even when there is nothing to
  // return.
  int32_t count = 7;
  EXPECT_EQ(check.GetFpnTriggerIds(&count), nullptr);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(check.GetUsrTriggerIds(nullptr), nullptr);
  EXPECT_EQ(check.GetFpnTriggerList(0x0102), nullptr);
  EXPECT_EQ(check.GetUsrTriggerList(0x0102), nullptr);
  EXPECT_EQ(check.GetTotalLength(), 0u);
  EXPECT_EQ(check.GetSampleRate(), 0u);
  EXPECT_STREQ(check.GetMessage(), "");
  // Clear reports 1 also when there was nothing to clear.
  EXPECT_EQ(check.Clear(), 1);
  EXPECT_EQ(check.GetTotalLength(), 0u);
}

TEST(TimingStatList, ViewWalksItsVectorWithACursorOnAnEntryOrAtTheEnd) {
  // The first number of an entry is its position, the second its state. The vector is declared
  // before the view that points to it, so it is destroyed after the view.
  std::vector<S_LFFC_TimingStat> entries = {{10, 1}, {20, 0}, {30, 1}};
  C_TimingStatList view(&entries);
  EXPECT_EQ(view.GetCount(), 3);
  view.ResetToHead();
  EXPECT_EQ(view.GetNext()->position, 10);
  EXPECT_EQ(view.GetNext()->position, 20);
  EXPECT_EQ(view.GetNext()->position, 30);
  EXPECT_EQ(view.GetNext(), nullptr);
  EXPECT_EQ(view.GetPrev(), nullptr);  // at the end

  // The tail is the last entry, not the end reached by walking off with GetNext: from here GetPrev
  // yields 30, whereas at the end it yielded null. The returned 3 equals the number of entries.
  EXPECT_EQ(view.ResetToTail(), 3);
  EXPECT_EQ(view.GetPrev()->position, 30);
  EXPECT_EQ(view.GetPrev()->position, 20);
  EXPECT_EQ(view.GetPrev()->position, 10);
  EXPECT_EQ(view.GetPrev(), nullptr);  // from the first entry to the end

  EXPECT_EQ(view.GetAt(1)->state, 0);
  EXPECT_EQ(view.GetAt(3), nullptr);
  EXPECT_EQ(view.GetAt(-1), nullptr);
  // Looking up by id finds nothing here, although index 1 holds an entry.
  EXPECT_EQ(view.FindById(1), nullptr);

  // A view built without a vector behaves as an empty list: the count is 0 and stepping either way
  // gives null.
  C_TimingStatList empty;
  EXPECT_EQ(empty.GetCount(), 0);
  empty.ResetToTail();
  EXPECT_EQ(empty.GetNext(), nullptr);
  EXPECT_EQ(empty.GetPrev(), nullptr);
}

}  // namespace
