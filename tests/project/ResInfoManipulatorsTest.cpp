// The manipulators on a hub: what each records, what each remembers, and
// that taking back a failed operation removes only the references the
// operation created.
#include "SystematizerTestSupport.h"
#include "common/ResInfo.h"
#include "common/ResInfoManipulators.h"

#include <gtest/gtest.h>

namespace {

// Each test changes the fixture's hub and reads it back through Statistics(), whose resource rows
// give key, type, state, fixed bit, size and references, so that one stray or lost reference shows
// as a changed row.
class ResInfoManipulatorsTest : public SoundProjectTest {
 protected:
  // A resource the hub knows: key, one reference, state 0, type 2, size 40.
  void Known(const char* key, const char* file, int32_t line) {
    I_PrjStatResInfo* entry = hub_.AddResInfo(key, file, line);
    MainPartOf(entry)->SetValue1(0);
    MainPartOf(entry)->SetValue3(40);
    entry->SetIndex(2);
  }
  // Builds the input of an Apply. The name is a dummy because entries are keyed by the text, and
  // property 1, the state, is left at its default.
  static C_ResInfo Record(const char* path, int32_t type, int32_t size) {
    C_ResInfo record;
    record.SetName("x");
    record.SetText(path);
    record.SetProperty5(type);
    record.SetProperty3(size);
    return record;
  }
  // Copies the list without sorting it, so a comparison also pins the order in which the names
  // were remembered.
  static std::vector<std::string> Names(const C_CUStringList& list) {
    std::vector<std::string> names;
    for (int32_t i = 0; i < list.GetCount(); ++i) names.push_back(list.GetAt(i));
    return names;
  }
};

TEST_F(ResInfoManipulatorsTest, LookupFillsTheRecordFromTheEntryFoundByTitle) {
  Known("/snd/Voice.wav", "a.cw", 1);
  C_SystematizerResInfoManipulator manipulator(&hub_);
  C_ResInfo record;
  ASSERT_EQ(manipulator.Lookup("voice", &record), 1);
  // The record takes the name as it was asked for, not the file's spelling "Voice"; the text takes
  // the whole key.
  EXPECT_STREQ(record.GetName(), "voice");
  EXPECT_STREQ(record.GetText(), "/snd/Voice.wav");
  EXPECT_EQ(record.GetProperty1(), 0);
  EXPECT_EQ(record.GetProperty3(), 40);
  EXPECT_EQ(record.GetProperty5(), 2);
  C_ResInfo untouched;
  EXPECT_EQ(manipulator.Lookup("/snd/Voice.wav", &untouched), 0) << "a path is not a title";
  EXPECT_EQ(untouched.GetProperty5(), 0);
  // This manipulator's look-up only reads: a.cw:1 is still the one reference.
  EXPECT_EQ(Statistics(), (std::vector<std::string>{
                              "/snd/Voice.wav type=2 state=0 fixed=0 size=40 refs=a.cw:1"}));
}

TEST_F(ResInfoManipulatorsTest, ApplyStartsSystematizedResourcesAtMinusOneAndReplacedOnesAtOne) {
  C_SystematizerResInfoManipulator plain(&hub_);
  C_ReplaceResInfoManipulator replace(&hub_, "b.cw", 7);
  C_ResInfo first = Record("/snd/one.wav", 2, 16), second = Record("/snd/two.mid", 9, 32);
  ASSERT_EQ(plain.Apply(&first, "a.cw", 3), 1);
  // Both records arrive with the default state, so the states -1 and 1 in the rows tell the two
  // manipulators apart.
  ASSERT_EQ(replace.Apply(&second, "b.cw", 7), 1);
  EXPECT_EQ(Statistics(), (std::vector<std::string>{
                              "/snd/one.wav type=2 state=-1 fixed=0 size=16 refs=a.cw:3",
                              "/snd/two.mid type=9 state=1 fixed=0 size=32 refs=b.cw:7"}));
  C_ResInfo empty;
  EXPECT_EQ(plain.Apply(&empty, "a.cw", 3), 0) << "a record without a text names no resource";
  EXPECT_EQ(plain.Apply(nullptr, "a.cw", 3), 0);
}

TEST_F(ResInfoManipulatorsTest, UpdateRecordsKnownResourcesAndRemembersEachOnce) {
  Known("/snd/voice.wav", "a.cw", 1);
  // Lookup takes no file or line, so the use it records comes from the position given here.
  C_UpdateResInfoManipulator update(&hub_, "a.cw", 5);
  C_ResInfo record;
  ASSERT_EQ(update.Lookup("voice", &record), 1);
  // Another spelling of the title finds the same entry, so neither the seen list nor the
  // references grow: the row ends with one a.cw:5, not two.
  ASSERT_EQ(update.Lookup("VOICE", &record), 1);
  EXPECT_EQ(Names(update.GetSeenList()), std::vector<std::string>{"/snd/voice.wav"});
  // The known resource now carries the update's use.
  EXPECT_EQ(Statistics(), (std::vector<std::string>{
                              "/snd/voice.wav type=2 state=0 fixed=0 size=40 refs=a.cw:1,a.cw:5"}));
}

TEST_F(ResInfoManipulatorsTest, TakingBackAFailedUpdateOrReplacementKeepsOlderReferences) {
  // voice is already used at a.cw:5; song is not.
  Known("/snd/voice.wav", "a.cw", 5);
  Known("/snd/song.mid", "a.cw", 9);
  Known("/snd/old.wav", "a.cw", 5);
  // Both passes share one hub, the update first, so the second pass starts from the right rows
  // only if the first took back exactly what it had added.
  for (int replace = 0; replace < 2; ++replace) {
    SCOPED_TRACE(replace ? "replace" : "update");
    C_ReplaceResInfoManipulator replacement(&hub_, "a.cw", 5);
    C_UpdateResInfoManipulator update(&hub_, "a.cw", 5);
    C_UpdateResInfoManipulator& m = replace ? replacement : update;
    C_ResInfo voice, song, fresh = Record("/snd/new.wav", 2, 8);
    ASSERT_EQ(m.Lookup("voice", &voice), 1);
    ASSERT_EQ(m.Lookup("song", &song), 1);
    ASSERT_EQ(m.Apply(&fresh, "a.cw", 5), 1);
    // voice is absent because its a.cw:5 existed before the look-up, while song had only a.cw:9
    // and gained a.cw:5. The names stand in the order they were recorded, not in key order.
    EXPECT_EQ(Names(m.GetAddedList()), (std::vector<std::string>{"/snd/song.mid", "/snd/new.wav"}));
    if (replace)
      replacement.RemoveReferences("a.cw", 5);
    else
      update.RemoveAddedReferences("a.cw", 5);
    // song loses a.cw:5 but keeps a.cw:9, and new.wav goes with its only reference. old.wav was
    // never looked up, so its use at the same position must survive too.
    EXPECT_EQ(Statistics(), (std::vector<std::string>{
                                "/snd/old.wav type=2 state=0 fixed=0 size=40 refs=a.cw:5",
                                "/snd/song.mid type=2 state=0 fixed=0 size=40 refs=a.cw:9",
                                "/snd/voice.wav type=2 state=0 fixed=0 size=40 refs=a.cw:5"}));
  }
}

TEST_F(ResInfoManipulatorsTest, DeleteCollectsAndRemovesOnlyWhatTheKeepListLacks) {
  Known("/snd/voice.wav", "a.cw", 5);
  Known("/snd/song.mid", "a.cw", 5);
  // Built without a position: look-ups only collect keys, and each removal call names the position
  // it works on.
  C_DeleteResInfoManipulator collect(&hub_);
  C_ResInfo record;
  ASSERT_EQ(collect.Lookup("voice", &record), 1);
  ASSERT_EQ(collect.Lookup("song", &record), 1);
  EXPECT_EQ(collect.Apply(&record, "a.cw", 5), 1);
  EXPECT_EQ(hub_.GetResInfoList()->GetCount(), 2) << "collecting records nothing";

  // The keep list passed here is the manipulator's own seen list, so the removal must cope with
  // both being the same object.
  collect.RemoveUnusedReferences("a.cw", 5, &collect.GetSeenList());
  EXPECT_EQ(hub_.GetResInfoList()->GetCount(), 2) << "every seen name is kept";
  C_CUStringList keep;
  // Keys are matched against the keep list without regard to case. song is not in it, so it loses
  // its only reference and leaves the hub.
  keep.Add("/SND/VOICE.WAV");
  collect.RemoveUnusedReferences("a.cw", 5, &keep);
  EXPECT_EQ(Statistics(), (std::vector<std::string>{
                              "/snd/voice.wav type=2 state=0 fixed=0 size=40 refs=a.cw:5"}));
  // Without a keep list voice loses its use as well. The replacing manipulator's method of the
  // same name spares references older than the operation; this one does not.
  collect.RemoveReferences("a.cw", 5);
  EXPECT_EQ(Statistics(), std::vector<std::string>{});
}

}  // namespace
