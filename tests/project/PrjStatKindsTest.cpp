// What each kind of statistic adds: resources (type code and changed flag,
// id list, events, settings record, clone, find by file title), audio
// equations (sorted by name, found by key, key and name together), label
// calls (call kinds and groups), RAM allocations (layout), and the source
// files the statistics register with (lifetime and removal for the hub).
#include "project/PrjStatAudioEquInfo.h"
#include "project/PrjStatLabelCallInfo.h"
#include "project/PrjStatRamAllocateInfo.h"
#include "project/PrjStatResInfo.h"
#include "project/PrjStatSectionInfo.h"

#include <gtest/gtest.h>

#include <functional>

#include <string>
#include <vector>

namespace {

using Strings = std::vector<std::string>;

// Walks until GetAt refuses the index, so the end of the list is found without asking for its
// count. The result keeps the list's order.
std::vector<uint32_t> Values(I_CUElementList<uint32_t>* list) {
  std::vector<uint32_t> out;
  uint32_t value = 0;
  for (int32_t i = 0; list->GetAt(i, &value); ++i) out.push_back(value);
  return out;
}

// Reads the element's own number through the optional third argument. That number is given by the
// list and is not the stored value.
std::vector<uint32_t> ElementIds(I_CUElementList<uint32_t>* list) {
  std::vector<uint32_t> out;
  uint32_t value = 0;
  uint32_t id = 0;
  for (int32_t i = 0; list->GetAt(i, &value, &id); ++i) out.push_back(id);
  return out;
}

// Returns the names in list order, which lets the tests check where the list sorted each
// statistic.
Strings Names(C_PrjStatAudioEquInfoList& list) {
  Strings out;
  for (int32_t i = 0; i < list.GetCount(); ++i) out.push_back(list.GetAt(i)->GetName());
  return out;
}

// Writes each reference as "file:line", in the order the statistic holds them.
Strings Refs(C_SrcFileLineList* refs) {
  Strings out;
  for (int32_t i = 0; i < refs->GetCount(); ++i) {
    out.push_back(std::string(refs->GetAt(i)->GetFileName()) + ":" +
                  std::to_string(refs->GetAt(i)->GetLineNo()));
  }
  return out;
}

// ---- resources ----

TEST(PrjStatResInfo, SetIndexRaisesTheChangedFlagOnlyForAnotherValue) {
  C_PrjStatResInfo stat("a.wav", nullptr);
  // A new statistic already has index 0, so setting 0 changes nothing. SetIndex returns the index
  // that is now held.
  EXPECT_EQ(stat.SetIndex(0), 0);
  EXPECT_EQ(stat.GetChanged(), 0);
  EXPECT_EQ(stat.SetIndex(9), 9);
  EXPECT_EQ(stat.GetChanged(), 1);
  // The flag stays up until it is cleared by hand. Without this step the next check would still
  // see the 1 left by the earlier call.
  stat.SetChanged(0);
  stat.SetIndex(9);
  EXPECT_EQ(stat.GetChanged(), 0);
  // The "resource type" is a plain value (the report's ROM size): it never
  // marks the record changed.
  stat.SetResType(1234);
  EXPECT_EQ(stat.GetChanged(), 0);
  EXPECT_EQ(stat.GetIndex(), 9);
}

TEST(PrjStatResInfo, AddIdKeepsTheIdListAscendingWithoutRepeats) {
  C_PrjStatResInfo stat("a.mid", nullptr);
  EXPECT_EQ(stat.AddID(7), 1u);
  EXPECT_EQ(stat.AddID(3), 1u);
  EXPECT_EQ(stat.AddID(5), 1u);
  EXPECT_EQ(Values(stat.GetIDList()), (std::vector<uint32_t>{3, 5, 7}));
  // A new id returns 1, while an id already in the list returns itself, here 7, and is not added
  // again.
  EXPECT_EQ(stat.AddID(7), 7u);
  EXPECT_EQ(stat.AddID(200), 1u);
  EXPECT_EQ(Values(stat.GetIDList()), (std::vector<uint32_t>{3, 5, 7, 200}));
}

TEST(PrjStatResInfo, ResetEventsEmptiesEventsAndIdsOnly) {
  C_PrjStatResInfoList list("Resource Info", nullptr);
  I_PrjStatResInfo* stat = list.FindOrAdd("a.mid", "main.asm", 4);
  void* out = nullptr;
  // The address ranges are reached through a second interface of the same statistic.
  // QueryInterface hands it out as void*, so the cast must name the very interface that belongs to
  // this id.
  stat->QueryInterface(kPrjStatMainPartId, &out);
  // This range, like the source reference given to FindOrAdd, is there to survive the reset.
  static_cast<I_PrjStatResUIDInfo*>(out)->CreateAddrRange("R", 0, 0, 0, 9);
  stat->GetActionEventMgr()->AddEvent(1, 100, "e", 2);
  stat->AddID(4);
  stat->AddID(2);

  stat->ResetEvents();
  EXPECT_EQ(stat->GetActionEventMgr()->GetEventList()->GetCount(), 0);
  EXPECT_EQ(stat->GetIDList()->GetCount(), 0);
  // The reset takes away only what a new pass over the events would rebuild; the reference and the
  // address range are still there.
  EXPECT_EQ(Refs(stat->GetSourceRefs()), (Strings{"main.asm:4"}));
  EXPECT_EQ(static_cast<I_PrjStatResUIDInfo*>(out)->GetAddrRangeList()->GetCount(), 1);
  // The id list numbers its elements afresh.
  stat->AddID(8);
  // Ids 4 and 2 had used up numbers before the reset. Value 8 gets number 1, so emptying the list
  // also restarts its numbering.
  EXPECT_EQ(ElementIds(stat->GetIDList()), (std::vector<uint32_t>{1}));
}

TEST(PrjStatResInfo, NewRecordHasPowerRatio100AndTheCheckInItsResetState) {
  C_PrjStatResInfo stat("a.wav", nullptr);
  ResSettingsRecord* record = stat.GetSettingsRecord();
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->PowerRatio, 100);
  // One sum checks five fields at once. It stands for five zeros as long as no field is negative.
  EXPECT_EQ(record->PowerSavingEnable + record->PowerCompare + record->NscSwitch +
                record->NscLevel + record->VelLevel,
            0);
  I_FlashFrequencyCheck* check = stat.GetFlashFrequencyCheck();
  ASSERT_NE(check, nullptr);
  EXPECT_EQ(check->GetTotalLength(), 0u);
  EXPECT_EQ(check->GetSampleRate(), 0u);
}

TEST(PrjStatResInfo, CloneCopiesEventsAndIdsButStartsFreshElsewhere) {
  C_PrjStatResInfoList list("Resource Info", nullptr);
  I_PrjStatResInfo* stat = list.FindOrAdd("a.mid", nullptr, 0);
  stat->SetSourceText("src");
  stat->SetResType(512);
  stat->SetIndex(9);
  stat->SetReplaceName("b.mid");
  stat->AddID(30);
  stat->AddID(10);
  // The rate must be set before the event is added, because the sample position is turned into a
  // time with it: 16000 samples at 8000 per second are 2000 milliseconds.
  stat->GetActionEventMgr()->SetSampleRate(8000);
  stat->GetActionEventMgr()->AddEventAtSample(3, 16000, "e", 4);
  stat->GetSettingsRecord()->PowerSavingEnable = 1;
  stat->GetSettingsRecord()->PowerRatio = 60;

  I_PrjStatResInfoList* copy = list.Clone();
  ASSERT_NE(copy, nullptr);
  I_PrjStatResInfo* c = copy->GetAt(0);
  EXPECT_STREQ(c->GetKey(), "a.mid");
  EXPECT_STREQ(c->GetSourceText(), "src");
  EXPECT_EQ(c->GetResType(), 512);
  EXPECT_EQ(c->GetIndex(), 9);
  // The replace name does not travel with the copy. Neither does the changed flag below, although
  // SetIndex(9) raised it on the source.
  EXPECT_STREQ(c->GetReplaceName(), "");
  EXPECT_EQ(c->GetChanged(), 0);
  EXPECT_EQ(Values(c->GetIDList()), (std::vector<uint32_t>{10, 30}));
  I_CUList<I_ActionEvent>* events = c->GetActionEventMgr()->GetEventList();
  ASSERT_EQ(events->GetCount(), 1);
  EXPECT_EQ(events->GetAt(0)->GetTime(), 2000u);  // the event kept its rate
  // The copied manager has no rate of its own, yet its event still reports 2000, so the time does
  // not depend on the new manager's rate.
  EXPECT_EQ(c->GetActionEventMgr()->GetSampleRate(), 0u);
  EXPECT_EQ(c->GetSettingsRecord()->PowerSavingEnable, 0);
  // The source has 60 here. The copy gets a new record with the default 100 instead of the
  // source's settings.
  EXPECT_EQ(c->GetSettingsRecord()->PowerRatio, 100);
  EXPECT_NE(c->GetFlashFrequencyCheck(), stat->GetFlashFrequencyCheck());
  // The caller owns what Clone returns and has to release it; pointers taken from the copy, such
  // as c, must not be used afterwards.
  copy->Release();
}

TEST(PrjStatResInfo, AStatisticThatNeverHadEventsCopiesAndResetsEmpty) {
  C_PrjStatResInfoList list("Resource Info", nullptr);
  I_PrjStatResInfo* stat = list.FindOrAdd("a.wav", nullptr, 0);
  // The reset runs before the events or ids were ever asked for, so it has to cope with objects
  // that do not exist yet.
  stat->ResetEvents();
  I_PrjStatResInfoList* copy = list.Clone();
  ASSERT_NE(copy, nullptr);
  I_PrjStatResInfo* c = copy->GetAt(0);
  EXPECT_EQ(c->GetIDList()->GetCount(), 0);
  EXPECT_EQ(c->GetActionEventMgr()->GetEventList()->GetCount(), 0);
  // Each asks for the same objects again.
  EXPECT_EQ(c->GetActionEventMgr(), c->GetActionEventMgr());
  EXPECT_EQ(c->AddID(5), 1u);
  EXPECT_EQ(Values(c->GetIDList()), (std::vector<uint32_t>{5}));
  // The id added to the copy must not show up in the source: the two keep separate lists.
  EXPECT_EQ(stat->GetIDList()->GetCount(), 0);
  copy->Release();
}

// The id list, the events and the LED check are made as each is asked
// for: whatever was asked for, a statistic tells the events and ids it
// holds, and its copy holds the same.
// Whether the statistic holds an action event or an id.
bool HoldsEventsOrIds(I_PrjStatResInfo* stat) {
  // With an id held the second half is skipped, so the event manager is not asked for here. Asking
  // may create an object, but an empty one does not alter the answer.
  return stat->GetIDList()->GetCount() > 0 ||
         stat->GetActionEventMgr()->GetEventList()->GetCount() > 0;
}

TEST(PrjStatResInfo, EventsAndIdsCountWhicheverWasAskedForFirst) {
  struct Case {
    const char* what;
    // Brings a new statistic into the state under test; holds is the answer expected afterwards,
    // from the statistic as well as from its copy.
    std::function<void(I_PrjStatResInfo*)> use;
    bool holds;
  };
  // Rows that only read or ask expect false, because an object that exists but is empty counts as
  // nothing held. Adding an id or an event expects true, whatever was created before it.
  const Case cases[] = {
      {"nothing asked", [](I_PrjStatResInfo*) {}, false},
      {"the id list read", [](I_PrjStatResInfo* s) { s->GetIDList()->GetCount(); }, false},
      {"the check asked", [](I_PrjStatResInfo* s) { s->GetFlashFrequencyCheck(); }, false},
      {"an id", [](I_PrjStatResInfo* s) { s->AddID(6); }, true},
      {"an id after the check", [](I_PrjStatResInfo* s) {
         s->GetFlashFrequencyCheck();
         s->AddID(6);
       }, true},
      {"the events asked", [](I_PrjStatResInfo* s) { s->GetActionEventMgr()->GetEventList(); }, false},
      {"an event after the id list", [](I_PrjStatResInfo* s) {
         // The id list is created first and stays empty, so the answer has to come from the event
         // manager alone.
         s->GetIDList()->GetCount();
         s->GetActionEventMgr()->AddEvent(1, 10, "e", 2);
       }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    C_PrjStatResInfoList list("Resource Info", nullptr);
    I_PrjStatResInfo* stat = list.FindOrAdd("a.mid", nullptr, 0);
    c.use(stat);
    // This check runs before Clone, so the id list has been asked for by then in every row, and
    // the event manager too wherever no id is held.
    EXPECT_EQ(HoldsEventsOrIds(stat), c.holds);
    I_PrjStatResInfoList* copy = list.Clone();
    ASSERT_NE(copy, nullptr);
    I_PrjStatResInfo* twin = copy->GetAt(0);
    EXPECT_EQ(HoldsEventsOrIds(twin), c.holds);
    EXPECT_EQ(Values(twin->GetIDList()), Values(stat->GetIDList()));
    EXPECT_EQ(twin->GetActionEventMgr()->GetEventList()->GetCount(),
              stat->GetActionEventMgr()->GetEventList()->GetCount());
    // Equal contents are not enough: the copy needs its own manager, or a reset of one statistic
    // would empty the other.
    EXPECT_NE(twin->GetActionEventMgr(), stat->GetActionEventMgr());
    copy->Release();
    stat->ResetEvents();
    EXPECT_FALSE(HoldsEventsOrIds(stat));
  }
}

TEST(PrjStatResInfoList, FindsByFileTitleReplaceNameAndCollectsKeys) {
  C_PrjStatResInfoList list("Resource Info", nullptr);
  // The two keys use different path separators, and both must be understood when the title is cut
  // out of the path.
  list.FindOrAdd("C:\\snd\\Voice.wav", nullptr, 0);
  list.FindOrAdd("D:/other/drum.mid", nullptr, 0)->SetReplaceName("Kick.mid");
  EXPECT_STREQ(list.FindByFile("voice")->GetKey(), "C:\\snd\\Voice.wav");
  EXPECT_STREQ(list.FindByFile("DRUM")->GetKey(), "D:/other/drum.mid");
  // A folder name is not a title. Only the part after the last separator, without its extension,
  // is compared, and letter case is ignored.
  EXPECT_EQ(list.FindByFile("snd"), nullptr);
  EXPECT_EQ(list.FindByFile(nullptr), nullptr);
  EXPECT_STREQ(list.FindByReplaceName("kick.MID")->GetKey(), "D:/other/drum.mid");
  // An empty replace name is searched for like any other text. It finds the first statistic that
  // has none, which is Voice.wav.
  EXPECT_EQ(list.FindByReplaceName(""), list.FindByKey("C:\\snd\\Voice.wav"));

  C_CUStringList keys;
  keys.Add("first");
  // The keys are appended behind what the list already holds, so one old entry and two keys make
  // three.
  EXPECT_EQ(list.CollectKeys(&keys), 1);
  ASSERT_EQ(keys.GetCount(), 3);
  EXPECT_STREQ(keys.GetAt(1), "C:\\snd\\Voice.wav");
  EXPECT_STREQ(keys.GetAt(2), "D:/other/drum.mid");
  EXPECT_EQ(list.CollectKeys(nullptr), 0);
}

// ---- audio equations ----

TEST(PrjStatAudioEquInfoList, KeyAndNameTogetherFindTheirStatisticOnEveryCall) {
  // Declared before the list, so it is destroyed after the list that was given its address. The
  // other tests with a file list keep the same order.
  C_PrjStatSrcFileInfoList files;
  C_PrjStatAudioEquInfoList list("Audio Equation Info", &files);
  C_PrjStatAudioEquInfo* ea = list.FindOrAddWithName("E", "a", "main.asm", 1);
  C_PrjStatAudioEquInfo* eb = list.FindOrAddWithName("E", "b", "main.asm", 2);
  EXPECT_NE(ea, eb);
  // Build after build, the same calls find the same two statistics.
  for (int build = 0; build < 3; ++build) {
    // Key and name are both compared without regard to letter case, so "e" and "B" find the
    // statistic made as "E" and "b".
    EXPECT_EQ(list.FindOrAddWithName("e", "B", "main.asm", 2), eb);
    EXPECT_EQ(list.FindOrAddWithName("E", "a", nullptr, 0), ea);
  }
  EXPECT_EQ(list.GetCount(), 2);
  // Of the two statistics of key E, the key alone finds the first by name.
  EXPECT_EQ(list.FindByKey("E"), ea);
  EXPECT_EQ(list.FindByKeyAndName("E", "b"), eb);
  // A null name does not mean any name or the empty name: the search finds nothing, although two
  // statistics have this key.
  EXPECT_EQ(list.FindByKeyAndName("E", nullptr), nullptr);
  EXPECT_EQ(list.FindByKeyAndName(nullptr, "a"), nullptr);
  EXPECT_EQ(list.FindOrAddWithName(nullptr, "a", nullptr, 0), nullptr);
}

TEST(PrjStatAudioEquInfoList, SortedByNameFoundByKeyEmptyNamesFirst) {
  C_PrjStatAudioEquInfoList list("Audio Equation Info", nullptr);
  list.FindOrAddWithName("k1", "Zed", nullptr, 0);
  list.FindOrAddWithName("k2", "alpha", nullptr, 0);
  list.FindOrAdd("k3", nullptr, 0);  // empty name
  list.FindOrAddWithName("k4", nullptr, nullptr, 0);
  // Sorting ignores letter case; by plain character codes "Zed" would come before "alpha".
  EXPECT_EQ(Names(list), (Strings{"", "", "alpha", "Zed"}));
  // k4 was added after k3 but stands in front of it, so a statistic is inserted before those with
  // an equal name.
  EXPECT_STREQ(list.GetAt(0)->GetKey(), "k4");
  EXPECT_STREQ(list.FindByName("ZED")->GetKey(), "k1");
  EXPECT_STREQ(list.FindByKey("K2")->GetName(), "alpha");
  EXPECT_EQ(list.FindOrAdd("k2", nullptr, 0), list.FindByKey("k2"));
  list.FindByKey("k1")->SetReplaceName("old");
  EXPECT_STREQ(list.FindByReplaceName("OLD")->GetKey(), "k1");
}

TEST(PrjStatAudioEquInfoList, RemoveByKeyAndNameDetachesAndDestroysThatOne) {
  C_PrjStatSrcFileInfoList files;
  C_PrjStatAudioEquInfoList list("Audio Equation Info", &files);
  list.FindOrAddWithName("E", "a", "main.asm", 1);
  list.FindOrAddWithName("E", "b", "other.asm", 1);
  // The key alone matches here, and that is not enough to remove anything.
  EXPECT_EQ(list.RemoveByKeyAndName("E", "c"), 0);
  EXPECT_EQ(list.RemoveByKeyAndName("e", "B"), 1);
  EXPECT_EQ(Names(list), (Strings{"a"}));
  // other.asm was referred to only by the removed statistic, so its entry went along with it.
  ASSERT_EQ(files.GetCount(), 1);
  EXPECT_STREQ(files.GetAt(0)->GetFileName(), "main.asm");
}

TEST(PrjStatAudioEquInfo, CloneCopiesKeyReplaceNameAndName) {
  C_PrjStatAudioEquInfoList list("Audio Equation Info", nullptr);
  C_PrjStatAudioEquInfo* stat = list.FindOrAddWithName("E", "n", "main.asm", 3);
  stat->SetReplaceName("r");
  I_PrjStatAudioEquInfoList* copy = list.Clone();
  ASSERT_NE(copy, nullptr);
  I_PrjStatAudioEquInfo* c = copy->GetAt(0);
  EXPECT_STREQ(c->GetKey(), "E");
  EXPECT_STREQ(c->GetName(), "n");
  // Here the replace name is copied, unlike in the clone of a resource statistic.
  EXPECT_STREQ(c->GetReplaceName(), "r");
  EXPECT_EQ(Refs(c->GetSourceRefs()), (Strings{"main.asm:3"}));
  copy->Release();
}

// ---- label calls ----

struct LabelState {
  // A snapshot of one label call, taken by value so that a whole list can be compared with a
  // single expectation.
  std::string name;
  int32_t group;
  int32_t flag;
  // The comparison of vectors in EXPECT_EQ needs this operator; it compares name, group and flag,
  // and the name with its letter case.
  bool operator==(const LabelState&) const = default;
};

std::vector<LabelState> Labels(C_PrjStatLabelCallInfoList& list) {
  std::vector<LabelState> out;
  for (int32_t i = 0; i < list.GetCount(); ++i) {
    I_PrjStatLabelCallInfo* s = list.GetAt(i);
    out.push_back({s->GetName(), s->GetCallGroup(), s->GetFlag()});
  }
  return out;
}

// Lets the test library print a LabelState readably when a comparison fails. It must stay in the
// namespace of the type to be found.
std::ostream& operator<<(std::ostream& os, const LabelState& s) {
  return os << s.name << "/" << s.group << "/" << s.flag;
}

TEST(PrjStatLabelCallInfo, CallKindsSetGroupAndFlag) {
  struct Case {
    std::vector<int32_t> kinds;  // recorded in order on one label
    int32_t group;
    int32_t flag;
  };
  // Kind 0 raises the flag, and the kind 2 recorded after it does not lower it. As a first call,
  // kinds 1 and 3 give group 1, kind 4 gives group 3, and kinds 0 and 7 leave group 0.
  const Case cases[] = {
      {{0}, 0, 1},          // first call of kind 0
      {{0, 2}, 2, 1},       // moves to group 2, keeps the flag
      {{1, 2}, 1, 0},       // group 1 stays
      {{3}, 1, 0},
      {{4, 1}, 1, 0},       // group 3 moves to group 1
      {{4, 4}, 3, 0},       // ... but stays for kind 4
      {{4, 0}, 3, 1},
      {{7}, 0, 0},          // no kind of the table
  };
  for (const Case& c : cases) {
    C_PrjStatLabelCallInfoList list("Label Call Info", nullptr);
    C_PrjStatLabelCallInfo* stat = nullptr;
    // Every call names the same label, so each later kind acts on the group and flag left by the
    // one before. The pointer kept is the one from the last call.
    for (int32_t kind : c.kinds) stat = list.AddCall("Play", kind, nullptr, 0);
    ASSERT_NE(stat, nullptr);
    EXPECT_EQ(stat->GetCallGroup(), c.group) << c.kinds.size() << " kinds, first " << c.kinds[0];
    EXPECT_EQ(stat->GetFlag(), c.flag) << c.kinds.size() << " kinds, first " << c.kinds[0];
    EXPECT_EQ(list.GetCount(), 1);
  }
}

TEST(PrjStatLabelCallInfo, TableIndexLabelNamesTheLabel) {
  C_PrjStatLabelCallInfo stat("Play", nullptr);
  EXPECT_STREQ(stat.GetTableIndexLabel(), "_$$_TableIndex_$$_Play");
  EXPECT_EQ(stat.GetCallGroup(), 1);  // kind 1 when none is given
}

TEST(PrjStatLabelCallInfoList, InsertionByGroupsPlacesEachGroupBetweenItsNeighbours) {
  struct Case {
    // The numbers are call kinds and not groups: kinds 0, 1 and 2 lead to the group of the same
    // number, but kind 4 leads to group 3.
    std::vector<std::pair<const char*, int32_t>> before;  // name, kind
    std::pair<const char*, int32_t> added;
    Strings expected;
  };
  const Case cases[] = {
      // The walk expects group 0, then 1: the first 2 starts the run of
      // group 1, which the next item ends; by name inside it, never
      // before its first item.
      {{{"a", 0}, {"b", 0}, {"c", 2}, {"d", 2}}, {"m", 1}, {"a", "b", "c", "m", "d"}},
      // No run of group 2 ends before the list does: appended.
      {{{"a", 0}, {"z", 4}}, {"m", 2}, {"a", "z", "m"}},
      {{{"x", 2}}, {"y", 1}, {"x", "y"}},
      {{{"B", 1}, {"D", 1}}, {"A", 1}, {"B", "D", "A"}},
      // By name inside the group.
      {{{"a", 1}, {"c", 1}, {"b", 2}}, {"Bb", 1}, {"a", "Bb", "c", "b"}},
      // Group 0 while the first statistic is of a later group: in front.
      {{{"x", 2}}, {"y", 0}, {"y", "x"}},
      // The last group: at the end.
      {{{"x", 0}, {"b", 2}}, {"a", 4}, {"x", "b", "a"}},
      // Kinds without a group are appended.
      {{{"x", 1}, {"y", 2}}, {"a", 5}, {"x", "y", "a"}},
      // The walk expects group 3 after group 2: its run is "b" alone, which
      // the appended statistic of group 0 ends; never before that first
      // item, so after it and before the group 0 one.
      {{{"x", 1}, {"y", 2}, {"b", 4}, {"w", 7}}, {"a", 4}, {"x", "y", "b", "a", "w"}},
  };
  for (const Case& c : cases) {
    C_PrjStatLabelCallInfoList list("Label Call Info", nullptr);
    // The starting list is built with AddCall as well, so its items are placed by the same walk
    // and their order has to be one that the walk produces.
    for (const auto& [name, kind] : c.before) ASSERT_NE(list.AddCall(name, kind, nullptr, 0), nullptr);
    ASSERT_NE(list.AddCall(c.added.first, c.added.second, nullptr, 0), nullptr);
    Strings names;
    for (const LabelState& s : Labels(list)) names.push_back(s.name);
    EXPECT_EQ(names, c.expected) << "adding " << c.added.first;
  }
}

TEST(PrjStatLabelCallInfoList, RegroupingMovesTheStatisticAndKeepsItsReferences) {
  C_PrjStatSrcFileInfoList files;
  C_PrjStatLabelCallInfoList list("Label Call Info", &files);
  list.AddCall("a", 1, "main.asm", 1);
  list.AddCall("z", 0, "main.asm", 2);   // group 0: first
  list.AddCall("m", 2, "main.asm", 3);
  // Kind 0 came second but stands first, because the order goes by group before name. It is also
  // the only call that raised the flag.
  EXPECT_EQ(Labels(list), (std::vector<LabelState>{{"z", 0, 1}, {"a", 1, 0}, {"m", 2, 0}}));
  // Finds "z" despite the capital letter and moves it from group 0 to group 2, from the front to
  // behind "m". Name and flag stay as they were, and the new reference joins the old one.
  C_PrjStatLabelCallInfo* z = list.AddCall("Z", 2, "other.asm", 4);
  EXPECT_EQ(Labels(list), (std::vector<LabelState>{{"a", 1, 0}, {"m", 2, 0}, {"z", 2, 1}}));
  EXPECT_EQ(Refs(z->GetSourceRefs()), (Strings{"main.asm:2", "other.asm:4"}));
  EXPECT_EQ(list.FindByKey("z"), z);
  EXPECT_EQ(list.AddCall(nullptr, 1, nullptr, 0), nullptr);
  // The list's own FindOrAdd places by name alone, with kind 1.
  I_PrjStatLabelCallInfo* b = list.FindOrAdd("b", nullptr, 0);
  EXPECT_EQ(b->GetCallGroup(), 1);
  // The names now run a, b, m, z, so "b" lands at index 1.
  EXPECT_STREQ(list.GetAt(1)->GetName(), "b");
}

// ---- RAM allocations ----

std::string Layout(C_PrjStatRamAllocateInfoList& list) {
  std::string out;
  for (int32_t i = 0; i < list.GetCount(); ++i) {
    uint32_t start = 0;
    uint32_t end = 0;
    I_PrjStatRamAllocateInfo* s = list.GetAt(i);
    // GetRange returns the end address as well as storing it, and the end belongs to the block:
    // size 2 from address 0 is 0-1.
    EXPECT_EQ(s->GetRange(&start, &end), end);
    out += std::string(s->GetName()) + " " + std::to_string(start) + "-" + std::to_string(end) + ";";
  }
  return out;
}

TEST(PrjStatRamAllocateInfoList, BlocksLieOneAfterAnotherInNameOrder) {
  C_PrjStatSrcFileInfoList files;
  C_PrjStatRamAllocateInfoList list("RAM Allocate Info", &files);
  list.AddWithSize("B", 4, "main.asm", 1);
  list.AddWithSize("A", 2, "main.asm", 2);
  list.AddWithSize("C", 1, "main.asm", 3);
  // The order of adding does not matter. A takes 2 from address 0, B the next 4 and C the last
  // one, which makes 7 in total.
  EXPECT_EQ(Layout(list), "A 0-1;B 2-5;C 6-6;");
  EXPECT_EQ(list.GetTotalSize(), 7u);

  EXPECT_EQ(list.Remove("b"), 1);
  // Removing B closes the gap: C moves from address 6 down to 2, so an address read before a
  // change to the list is no longer valid after it.
  EXPECT_EQ(Layout(list), "A 0-1;C 2-2;");
  // An existing block keeps its size.
  EXPECT_EQ(list.AddWithSize("a", 9, nullptr, 0), list.FindByKey("A"));
  // Size 2 for A and 1 for C make 3; the 9 asked for above was ignored.
  EXPECT_EQ(list.GetTotalSize(), 3u);
  // The list's own FindOrAdd makes blocks of size 1 and lays them out too.
  list.FindOrAdd("0first", "main.asm", 4);
  EXPECT_EQ(Layout(list), "0first 0-0;A 1-2;C 3-3;");
  // This was A's only reference, so the block disappears with it and those behind it move down.
  EXPECT_EQ(list.RemoveSourceRef("A", "main.asm", 2), 1);
  EXPECT_EQ(Layout(list), "0first 0-0;C 1-1;");
  EXPECT_EQ(list.AddWithSize(nullptr, 1, nullptr, 0), nullptr);

  C_PrjStatRamAllocateInfoList empty("RAM Allocate Info", nullptr);
  EXPECT_EQ(empty.GetTotalSize(), 0u);
}

TEST(PrjStatRamAllocateInfoList, CloneCopiesNameSizeAndPlace) {
  C_PrjStatRamAllocateInfoList list("RAM Allocate Info", nullptr);
  list.AddWithSize("A", 2, nullptr, 0);
  list.AddWithSize("B", 3, nullptr, 0);
  I_PrjStatRamAllocateInfoList* copy = list.Clone();
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->GetTotalSize(), 5u);
  uint32_t start = 0;
  // The end pointer may be null, since the end is returned anyway. B has size 3 behind A's two, so
  // it lies at 2-4.
  EXPECT_EQ(copy->GetAt(1)->GetRange(&start, nullptr), 4u);
  EXPECT_EQ(start, 2u);
  copy->Release();
}

// ---- source files ----

class SrcFileLifetimeTest : public ::testing::Test {
 protected:
  // Must stay the first member: the lists below take its address, and members are destroyed in
  // reverse order, so it outlives all of them.
  C_PrjStatSrcFileInfoList files;
  C_PrjStatResInfoList resources{"Resource Info", &files};
  C_PrjStatAudioEquInfoList equations{"Audio Equation Info", &files};
  C_PrjStatLabelCallInfoList labels{"Label Call Info", &files};
  C_PrjStatSectionInfoList sections{"Section Info", &files};
  C_PrjStatRamAllocateInfoList rams{"RAM Allocate Info", &files};
};

TEST_F(SrcFileLifetimeTest, FilesAppearInTheOrderTheyFirstGainAReference) {
  resources.FindOrAdd("x.wav", "b.asm", 1);
  labels.AddCall("L", 1, "a.asm", 1);
  // The file is already known under another letter case, so no third entry appears and the
  // spelling first seen is kept.
  resources.FindOrAdd("y.wav", "B.ASM", 2);
  ASSERT_EQ(files.GetCount(), 2);
  EXPECT_STREQ(files.GetAt(0)->GetFileName(), "b.asm");
  EXPECT_STREQ(files.GetAt(1)->GetFileName(), "a.asm");
  EXPECT_EQ(files.FindByFileName("A.asm"), files.GetAt(1));
  EXPECT_EQ(files.FindByFileName(nullptr), nullptr);
}

TEST_F(SrcFileLifetimeTest, AFileGoesWithItsLastSoundEvenWhenLabelCallsReferToIt) {
  resources.FindOrAdd("x.wav", "main.asm", 1);
  equations.FindOrAddWithName("E", "e", "main.asm", 2);
  labels.AddCall("L", 1, "main.asm", 3);
  // Removing the statistic withdraws its references from the file list, but the equation still
  // counts as a sound in main.asm.
  EXPECT_EQ(resources.Remove("x.wav"), 1);
  EXPECT_EQ(files.GetCount(), 1);  // the equation keeps it
  EXPECT_EQ(equations.RemoveSourceRef("E", "main.asm", 2), 1);
  EXPECT_EQ(files.GetCount(), 0);
  // The label still reads its file name after the entry has gone, so a reference does not depend
  // on the file list for its text.
  EXPECT_EQ(Refs(labels.FindByKey("L")->GetSourceRefs()), (Strings{"main.asm:3"}));
  // Its label call can still drop its reference: the file is simply gone.
  EXPECT_EQ(labels.RemoveSourceRef("L", "main.asm", 3), 1);
  // A label call that loses its last reference this way leaves its list.
  EXPECT_EQ(labels.GetCount(), 0);
}

TEST_F(SrcFileLifetimeTest, RemoveFileStripsEveryKindButRamAllocations) {
  resources.FindOrAdd("x.wav", "main.asm", 1);
  // A second reference to the same file in other letter case: RemoveFile has to strip both and
  // leave keep.asm alone.
  resources.FindOrAdd("x.wav", "MAIN.asm", 9);
  resources.FindOrAdd("x.wav", "keep.asm", 1);
  equations.FindOrAddWithName("E", "e", "main.asm", 2);
  labels.AddCall("L", 1, "main.asm", 3);
  sections.FindOrAdd("CODE", "main.asm", 4);
  rams.AddWithSize("R", 2, "main.asm", 5);

  EXPECT_EQ(files.RemoveFile("Main.asm"), 1);
  EXPECT_EQ(files.FindByFileName("main.asm"), nullptr);
  EXPECT_EQ(Refs(resources.FindByKey("x.wav")->GetSourceRefs()), (Strings{"keep.asm:1"}));
  // RemoveFile empties the references but leaves the statistic in its list, unlike
  // RemoveSourceRef, which takes it out with the last one. Dropping it is a separate step.
  EXPECT_EQ(equations.FindByKey("E")->GetSourceRefs()->GetCount(), 0);
  EXPECT_EQ(labels.FindByKey("L")->GetSourceRefs()->GetCount(), 0);
  EXPECT_EQ(sections.FindByKey("CODE")->GetSourceRefs()->GetCount(), 0);
  // The block keeps its reference although the file has no entry any more, so the RAM layout does
  // not change when a file is removed.
  EXPECT_EQ(Refs(rams.FindByKey("R")->GetSourceRefs()), (Strings{"main.asm:5"}));
  // The hub then drops what has no reference left.
  EXPECT_EQ(equations.RemoveUnreferenced() + labels.RemoveUnreferenced() +
                sections.RemoveUnreferenced() + resources.RemoveUnreferenced(),
            3);
  EXPECT_EQ(resources.GetCount(), 1);
  EXPECT_EQ(rams.GetCount(), 1);
  // A file without a statistic.
  EXPECT_EQ(files.RemoveFile("none.asm"), 1);
  // An unknown name and a null name return 1 as well, so the result does not tell whether anything
  // was removed.
  EXPECT_EQ(files.RemoveFile(nullptr), 1);
}

}  // namespace
