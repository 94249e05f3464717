// The module information hub: its interface queries, the slots that the
// host and the translator rely on, dropping the statistics of a removed
// source file, and saving the index information.
#include "project/ModuleStatInfoMgr.h"

#include "HubTestSupport.h"
#include "common/ResInfo.h"
#include "project/SectionTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using hub_test::RefsOf;
using hub_test::SrcFilesOf;
using section_test::Slot;

namespace {

// Presets the out pointer to a junk address, so a call that forgets to write it returns 0x1 and
// fails a comparison with nullptr. The answer code has to be asked for separately, because null
// alone is ambiguous: an empty stored object gives null with 1, an unknown id gives null with 0.
void* Query(I_ModuleStatInfoMgr& hub, int32_t id, int32_t* result = nullptr) {
  void* out = reinterpret_cast<void*>(0x1);  // proves that the answer is written
  int32_t answer = hub.QueryInterface(id, &out);
  if (result) *result = answer;
  return out;
}

// An outer object that answers one id with a pointer of its own.
class FakeOuter : public I_InterfaceQuery {
 public:
  // Notes the id before deciding, so refused ids are in the list too; that is how the tests prove
  // which queries the hub passed on and which it kept. It writes through out unchecked and so
  // relies on the hub to stop null out pointers first.
  int32_t QueryInterface(int32_t id, void** out) override {
    asked.push_back(id);
    if (id != 13) {
      *out = nullptr;
      return 0;
    }
    *out = &answer;
    return 1;
  }
  // Only the address of this member counts; a pointer equal to it can have come from nowhere but
  // this object.
  int answer = 0;
  std::vector<int32_t> asked;
};

TEST(HubQueryInterface, EachIdGivesItsMember) {
  C_ModuleStatInfoMgr hub;
  struct Case {
    int32_t id;
    // Held as void pointers, so the cast to the right face must happen before the conversion. The
    // two faces are separate bases of one hub and need not share an address; comparing with a
    // plain &hub could fail for a correct answer.
    void* expected;
  } cases[] = {
      {1, static_cast<I_ModuleStatInfoMgr*>(&hub)},
      {4, static_cast<I_ModuleStatInfoMgr2*>(&hub)},
  };
  for (const Case& c : cases) {
    int32_t result = 0;
    EXPECT_EQ(Query(hub, c.id, &result), c.expected) << "id " << c.id;
    EXPECT_EQ(result, 1) << "id " << c.id;
  }
  // Every member id answers 1 with an object of its own; 3 and 6 are the
  // same CueWeave manager.
  std::vector<void*> members;
  // Each object is compared with those gathered before it, so the seven ids must give seven
  // different addresses. Id 6 is left out of the loop because it would collide with 3 and fail
  // that comparison; it gets its own check afterwards.
  for (int32_t id : {2, 3, 5, 7, 8, 9, 12}) {
    int32_t result = 0;
    void* object = Query(hub, id, &result);
    EXPECT_EQ(result, 1) << "id " << id;
    EXPECT_NE(object, nullptr) << "id " << id;
    for (void* other : members) EXPECT_NE(object, other) << "id " << id;
    members.push_back(object);
  }
  EXPECT_EQ(Query(hub, 6), Query(hub, 3));
}

TEST(HubQueryInterface, MembersAreTheHubsOwn) {
  C_ModuleStatInfoMgr hub;
  // Id 9: the ext-storage face adds to lists that the hub's own finds do
  // not search, and answers queries through the hub.
  auto* ext = static_cast<I_ExtStorageInfoMgr*>(Query(hub, 9));
  ASSERT_NE(ext->AddResInfo("ext.wav", nullptr, 0), nullptr);
  EXPECT_NE(ext->GetResInfoList(), hub.GetResInfoList());
  void* viaExt = nullptr;
  // The ext-storage face has no identity of its own for id 1: it must lead back to the first face
  // of the same hub that handed it out.
  EXPECT_EQ(ext->QueryInterface(1, &viaExt), 1);
  EXPECT_EQ(viaExt, static_cast<I_ModuleStatInfoMgr*>(&hub));

  // Id 5: what the hub's ClearInstrumentIndexInfo empties.
  auto* instruments = static_cast<I_InstrumentIndexInfo*>(Query(hub, 5));
  // The index is set through the member and cleared through the hub. Were id 5 to give a copy or
  // another object, index 7 would still be used after the clear.
  ASSERT_EQ(instruments->SetIndex(7, "piano.ins", 1), 1);
  hub.ClearInstrumentIndexInfo();
  EXPECT_EQ(instruments->IsIndexUsed(7), 0);

  // Id 2: a manipulator over the hub's resources.
  ASSERT_NE(hub.AddResInfo("C:\\snd\\Voice.wav", nullptr, 0), nullptr);
  auto* manipulator = static_cast<I_ResInfoManipulator*>(Query(hub, 2));
  C_ResInfo record;
  // The lookup key is the bare name in another case, without folder and extension, while the
  // record filled in carries the full path exactly as it was added.
  EXPECT_EQ(manipulator->Lookup("voice", &record), 1);
  EXPECT_STREQ(record.GetText(), "C:\\snd\\Voice.wav");
}

TEST(HubQueryInterface, StoredQueryObjects) {
  C_ModuleStatInfoMgr hub;
  int32_t result = 0;
  // Ids 10 and 11 are known even while nothing is stored under them, so the answer is 1 with a
  // null pointer. A caller must therefore test the pointer as well as the answer.
  EXPECT_EQ(Query(hub, 10, &result), nullptr);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(Query(hub, 11, &result), nullptr);
  EXPECT_EQ(result, 1);

  int ten = 10, eleven = 11;
  EXPECT_EQ(hub.SetQueryObject10(&ten), &ten);
  EXPECT_EQ(hub.SetQueryObject11(&eleven), &eleven);
  EXPECT_EQ(Query(hub, 10), &ten);
  EXPECT_EQ(Query(hub, 11), &eleven);
  // Taking hands the stored pointer back and empties the slot, so a second take gives null and the
  // query returns to 1 with null. Slot 11 keeps its own pointer throughout. Both integers live on
  // the stack, so the hub must not free what it is given.
  EXPECT_EQ(hub.TakeQueryObject10(), &ten);
  EXPECT_EQ(hub.TakeQueryObject10(), nullptr);
  EXPECT_EQ(Query(hub, 10, &result), nullptr);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(Query(hub, 11), &eleven);
}

TEST(HubQueryInterface, UnknownIdsGoToTheOuterObject) {
  C_ModuleStatInfoMgr hub;
  int32_t result = -1;
  EXPECT_EQ(Query(hub, 13, &result), nullptr);
  EXPECT_EQ(result, 0);

  FakeOuter outer;
  // From here an id the hub does not know is passed on, and the outer object's pointer and answer
  // come back unchanged: 13 gives its member and 1, 99 gives null and 0.
  hub.SetOuterObject(&outer);
  EXPECT_EQ(Query(hub, 13, &result), &outer.answer);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(Query(hub, 99, &result), nullptr);
  EXPECT_EQ(result, 0);
  // Known ids never reach it.
  Query(hub, 4);
  // The list holds just 13 and 99. The first query for 13 ran before the outer object was set, and
  // id 4 was answered by the hub itself.
  EXPECT_EQ(outer.asked, (std::vector<int32_t>{13, 99}));

  // Taking the outer object detaches it, so 13 is unknown again, as at the start of the test.
  EXPECT_EQ(hub.TakeOuterObject(), &outer);
  EXPECT_EQ(hub.TakeOuterObject(), nullptr);
  EXPECT_EQ(Query(hub, 13, &result), nullptr);
  EXPECT_EQ(result, 0);
}

TEST(HubQueryInterface, NullOutPointerIsRefused) {
  C_ModuleStatInfoMgr hub;
  FakeOuter outer;
  // One id of each kind: the two faces, a member, a stored object and an unknown id. The null
  // check has to come before all of these branches.
  for (int32_t id : {1, 4, 9, 10, 13}) {
    EXPECT_EQ(hub.QueryInterface(id, nullptr), 0) << "id " << id;
  }
  // With an outer object present the refusal must still happen in the hub. Passing the null on
  // would make the fake write through it, and the empty list shows that it was not asked at all.
  hub.SetOuterObject(&outer);
  EXPECT_EQ(hub.QueryInterface(13, nullptr), 0);
  EXPECT_TRUE(outer.asked.empty());
  // The second face is the same operation.
  I_ModuleStatInfoMgr2& second = hub;
  EXPECT_EQ(second.QueryInterface(1, nullptr), 0);
}

// The slots that the host and the translator call by position.
TEST(HubInterface, SlotOrder) {
  // The numbers are a binary contract, so they are written out rather than derived. A virtual
  // method inserted between AddResInfo and FindResInfo would move the latter from 6 to 7 and fail
  // here. Names starting with "2:" or "ext:" belong to other interfaces, each counted from 0
  // again. New methods have to go where no listed slot shifts.
  struct Case {
    const char* name;
    size_t slot;
    size_t expected;
  } cases[] = {
      {"AddResInfo", Slot(&I_ModuleStatInfoMgr::AddResInfo), 0},
      {"FindResInfo", Slot(&I_ModuleStatInfoMgr::FindResInfo), 6},
      {"GetResInfoList", Slot(&I_ModuleStatInfoMgr::GetResInfoList), 7},
      {"SetFlag", Slot(&I_ModuleStatInfoMgr::SetFlag), 9},
      {"RemoveSrcFile", Slot(&I_ModuleStatInfoMgr::RemoveSrcFile), 11},
      {"GetSrcFileInfoList", Slot(&I_ModuleStatInfoMgr::GetSrcFileInfoList), 13},
      {"SaveUserCmdIndexInfo", Slot(&I_ModuleStatInfoMgr::SaveUserCmdIndexInfo), 19},
      {"ClearReplaceNames", Slot(&I_ModuleStatInfoMgr::ClearReplaceNames), 21},
      {"QueryInterface", Slot(&I_ModuleStatInfoMgr::QueryInterface), 22},
      {"RemoveResInfo", Slot(&I_ModuleStatInfoMgr::RemoveResInfo), 26},
      {"ClearInstrumentIndexInfo", Slot(&I_ModuleStatInfoMgr::ClearInstrumentIndexInfo), 30},
      {"SaveInstrumentSrcIndexInfo", Slot(&I_ModuleStatInfoMgr::SaveInstrumentSrcIndexInfo), 33},
      {"GetFlag2", Slot(&I_ModuleStatInfoMgr::GetFlag2), 34},
      {"SetFlag2", Slot(&I_ModuleStatInfoMgr::SetFlag2), 35},
      {"2:QueryInterface", Slot(&I_ModuleStatInfoMgr2::QueryInterface), 0},
      {"2:AddLabelCallInfo", Slot(&I_ModuleStatInfoMgr2::AddLabelCallInfo), 4},
      {"2:GetLabelCallInfoList", Slot(&I_ModuleStatInfoMgr2::GetLabelCallInfoList), 8},
      {"2:GetSectionInfoList", Slot(&I_ModuleStatInfoMgr2::GetSectionInfoList), 13},
      {"2:AddRamAllocateInfo", Slot(&I_ModuleStatInfoMgr2::AddRamAllocateInfo), 14},
      {"2:TakeQueryObject11", Slot(&I_ModuleStatInfoMgr2::TakeQueryObject11), 24},
      {"ext:QueryInterface", Slot(&I_ExtStorageInfoMgr::QueryInterface), 0},
      {"ext:GetAudioEquInfoList", Slot(&I_ExtStorageInfoMgr::GetAudioEquInfoList), 6},
      {"ext:GetValue", Slot(&I_ExtStorageInfoMgr::GetValue), 16},
      {"SrcEventIndex:GetMaxIndexNo", Slot(&I_SrcEventIndexInfo::GetMaxIndexNo), 2},
  };
  for (const Case& c : cases) EXPECT_EQ(c.slot, c.expected) << c.name;
}

// ---- Statistics through the hub ------------------------------------------

TEST(HubStatistics, AddTwiceInOtherCaseGivesTheSameStatistic) {
  C_ModuleStatInfoMgr hub;
  I_PrjStatResInfo* first = hub.AddResInfo("C:\\snd\\Voice.wav", "main.src", 3);
  // The path differs only in case, so no second statistic is made. The call just appends the
  // reference other.src:9 to the one that exists, and the list count stays 1.
  I_PrjStatResInfo* second = hub.AddResInfo("c:\\SND\\voice.WAV", "other.src", 9);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first, second);
  EXPECT_EQ(hub.GetResInfoList()->GetCount(), 1);
  EXPECT_EQ(RefsOf(first->GetSourceRefs()),
            (std::vector<std::string>{"main.src:3", "other.src:9"}));
  EXPECT_EQ(hub.FindResInfo("C:\\SND\\VOICE.WAV"), first);
  // This find takes the bare file name, without folder or extension, whereas FindResInfo above is
  // given the whole path. Both ignore case.
  EXPECT_EQ(hub.FindResInfoByFile("VOICE"), first);
  EXPECT_EQ(hub.FindResInfo(nullptr), nullptr);
  EXPECT_EQ(hub.AddResInfo(nullptr, "main.src", 1), nullptr);
}

// A project of two source files: main.src uses the resources Only and
// Shared, the equation Intro, the label call Play, the section CODE and
// the RAM block Buffer; other.src uses Shared and its own label call Stop
// and section DATA; Play is called from both files.
class HubRemoveSrcFile : public ::testing::Test {
 protected:
  // Every reference has its own line number from 1 to 10, so a reference in a failed comparison
  // points to exactly one of these calls. The assertions stop a test early if the project could
  // not be built, since later checks follow the returned pointers.
  void SetUp() override {
    ASSERT_NE(hub.AddResInfo("only.wav", "main.src", 1), nullptr);
    ASSERT_NE(hub.AddResInfo("shared.wav", "main.src", 2), nullptr);
    ASSERT_NE(hub.AddResInfo("shared.wav", "other.src", 5), nullptr);
    ASSERT_NE(hub.AddAudioEquInfo("only.wav+shared.wav", "main.src", 3), nullptr);
    ASSERT_NE(hub.AddLabelCallInfo("Play", 1, "main.src", 4), nullptr);
    ASSERT_NE(hub.AddLabelCallInfo("Play", 1, "other.src", 6), nullptr);
    ASSERT_NE(hub.AddLabelCallInfo("Stop", 2, "other.src", 7), nullptr);
    ASSERT_NE(hub.AddSectionInfo("CODE", "main.src", 8), nullptr);
    ASSERT_NE(hub.AddSectionInfo("DATA", "other.src", 9), nullptr);
    ASSERT_NE(hub.AddRamAllocateInfo("Buffer", 16, "main.src", 10), nullptr);
  }

  std::vector<std::string> LabelCalls() {
    std::vector<std::string> names;
    I_PrjStatLabelCallInfoList* list = hub.GetLabelCallInfoList();
    for (int32_t i = 0; i < list->GetCount(); ++i) names.push_back(list->GetAt(i)->GetName());
    return names;
  }

  // Gives null for a label call that does not exist. RefsOf turns null into an empty list, so a
  // call dropped by mistake shows as a failed comparison and not as a crash. The cast is there
  // because the references are read through the concrete class.
  C_SrcFileLineList* RefsOfLabel(const char* name) {
    I_PrjStatLabelCallInfo* call = hub.FindLabelCallInfo(name);
    return call ? static_cast<C_PrjStatLabelCallInfo*>(call)->GetSourceRefs() : nullptr;
  }

  // GoogleTest builds a new fixture object for each test, so removals in one test cannot reach the
  // next.
  C_ModuleStatInfoMgr hub;
};

TEST_F(HubRemoveSrcFile, DropsWhatOnlyThatFileUsed) {
  // The name is given in capitals although the references say main.src, so files are matched
  // without regard to case.
  EXPECT_EQ(hub.RemoveSrcFile("MAIN.SRC"), 1);

  EXPECT_EQ(hub.FindResInfo("only.wav"), nullptr);
  I_PrjStatResInfo* shared = hub.FindResInfo("shared.wav");
  ASSERT_NE(shared, nullptr);
  // The rule for removal is to strip the file's references first and drop a statistic only when
  // none is left. shared.wav had main.src:2 and other.src:5 and survives with the second, while
  // only.wav had just main.src:1 and goes.
  EXPECT_EQ(RefsOf(shared->GetSourceRefs()), (std::vector<std::string>{"other.src:5"}));
  EXPECT_EQ(hub.GetAudioEquInfoList()->GetCount(), 0);
  EXPECT_EQ(LabelCalls(), (std::vector<std::string>{"Play", "Stop"}));
  EXPECT_EQ(RefsOf(RefsOfLabel("Play")), (std::vector<std::string>{"other.src:6"}));
  EXPECT_EQ(hub.FindSectionInfo("CODE"), nullptr);
  EXPECT_NE(hub.FindSectionInfo("DATA"), nullptr);
  EXPECT_EQ(SrcFilesOf(hub), (std::vector<std::string>{"other.src"}));

  // RAM allocations are neither stripped nor dropped.
  auto* buffer = static_cast<C_PrjStatRamAllocateInfo*>(hub.FindRamAllocateInfo("Buffer"));
  ASSERT_NE(buffer, nullptr);
  // The block still refers to main.src:10 although that file has left the source file list. Code
  // that walks RAM references cannot expect to find each file in that list.
  EXPECT_EQ(RefsOf(buffer->GetSourceRefs()), (std::vector<std::string>{"main.src:10"}));

  // What is left still works: the last reference of Shared drops it and
  // its source file.
  EXPECT_EQ(hub.RemoveResInfoSourceRef("shared.wav", "other.src", 5), 1);
  EXPECT_EQ(hub.FindResInfo("shared.wav"), nullptr);
  // other.src leaves the list although Play, Stop and DATA still refer to it. References from
  // label calls and sections do not keep a source file listed.
  EXPECT_TRUE(SrcFilesOf(hub).empty());
}

TEST_F(HubRemoveSrcFile, StatisticsMadeAgainInTheirOrderGetBackTheirIds) {
  // Unnamed equations are named after their ids: a source translated again
  // must not swap the names of its equations.
  auto* hub2 = static_cast<I_ModuleStatInfoMgr2*>(&hub);
  // In key order the sequence would be a.wav+b.wav, b.wav+a.wav, c.wav. If the ids were given back
  // in that order, the second and third equations would swap ids, and the comparison below would
  // show it.
  const char* keys[] = {"a.wav+b.wav", "c.wav", "b.wav+a.wav"};  // not in key order
  std::vector<uint32_t> first;
  for (const char* key : keys) {
    // The empty name makes the equation an unnamed one, which is the case where a changed id would
    // become visible as a changed name.
    I_PrjStatAudioEquInfo* equation = hub2->AddAudioEquInfoWithName(key, "", "play.src", 1);
    ASSERT_NE(equation, nullptr);
    first.push_back(equation->GetId());
  }
  ASSERT_NE(hub.AddSectionInfo("TABLES", "play.src", 2), nullptr);
  const uint32_t section = static_cast<C_PrjStatSectionInfo*>(hub.FindSectionInfo("TABLES"))->GetUniqueID();

  // The second round shows that ids given back once can be given back again, so a removal has to
  // remember reused ids just as it does fresh ones.
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(hub.RemoveSrcFile("play.src"), 1);
    std::vector<uint32_t> again;
    for (const char* key : keys) again.push_back(hub2->AddAudioEquInfoWithName(key, "", "play.src", 1)->GetId());
    // Compares the whole sequence, so the order counts as well as the set of ids. The promise
    // holds only when the statistics are made again in their first order.
    EXPECT_EQ(again, first) << "round " << round;
    ASSERT_NE(hub.AddSectionInfo("TABLES", "play.src", 2), nullptr);
    EXPECT_EQ(static_cast<C_PrjStatSectionInfo*>(hub.FindSectionInfo("TABLES"))->GetUniqueID(), section);
  }
}

TEST_F(HubRemoveSrcFile, UnknownFileChangesNothing) {
  // An answer of 1 does not mean that anything was removed: an unknown file also gives 1. Only the
  // null name further down is refused with 0.
  EXPECT_EQ(hub.RemoveSrcFile("missing.src"), 1);
  EXPECT_EQ(hub.GetResInfoList()->GetCount(), 2);
  EXPECT_EQ(hub.GetAudioEquInfoList()->GetCount(), 1);
  EXPECT_EQ(LabelCalls().size(), 2u);
  EXPECT_EQ(SrcFilesOf(hub), (std::vector<std::string>{"main.src", "other.src"}));
  EXPECT_EQ(hub.RemoveSrcFile(nullptr), 0);
}

TEST_F(HubRemoveSrcFile, CollectReferencingFilesNamesEachFileOnce) {
  ASSERT_NE(hub.AddResInfo("only.wav", "other.src", 11), nullptr);
  ASSERT_NE(hub.AddAudioEquInfo("only.wav+shared.wav", "other.src", 12), nullptr);
  C_CUStringList files;
  // An entry placed beforehand shows that the call appends to the caller's list and does not clear
  // it.
  files.Add("kept.src");
  EXPECT_EQ(hub.CollectReferencingFiles("main.src", &files), 1);
  std::vector<std::string> names;
  for (int32_t i = 0; i < files.GetCount(); ++i) names.push_back(files.GetAt(i));
  // main.src and other.src now share several statistics, such as only.wav, shared.wav, the
  // equation and Play, yet each file is named once. The file asked about is part of the result.
  EXPECT_EQ(names, (std::vector<std::string>{"kept.src", "main.src", "other.src"}));
  // A file that nothing refers to gives 0, as does a null list, so 0 alone does not tell the two
  // cases apart.
  EXPECT_EQ(hub.CollectReferencingFiles("missing.src", &files), 0);
  EXPECT_EQ(hub.CollectReferencingFiles("main.src", nullptr), 0);
}

TEST(HubStatistics, ClearReplaceNamesEmptiesBothKinds) {
  C_ModuleStatInfoMgr hub;
  hub.AddResInfo("a.wav", nullptr, 0)->SetReplaceName("b.wav");
  hub.AddAudioEquInfo("e1", nullptr, 0)->SetReplaceName("r1");
  hub.AddAudioEquInfoWithName("e2", "n2", nullptr, 0)->SetReplaceName("r2");
  EXPECT_EQ(hub.FindResInfoByReplaceName("B.WAV"), hub.FindResInfo("a.wav"));
  // Three replace names were set, one on a resource and two on equations, yet the answer is 2. It
  // must not be read as the number of names cleared.
  EXPECT_EQ(hub.ClearReplaceNames(), 2);
  EXPECT_EQ(hub.FindResInfoByReplaceName("b.wav"), nullptr);
  EXPECT_EQ(hub.FindAudioEquInfoByReplaceName("r1"), nullptr);
  EXPECT_EQ(hub.FindAudioEquInfoByReplaceName("r2"), nullptr);
}

// ---- Index information -----------------------------------------------------

TEST(HubIndexInfo, SetAndClear) {
  C_ModuleStatInfoMgr hub;
  // The pointer is fetched once and then read after each set and clear, so the record must be
  // changed in place and not replaced by a new object.
  I_SrcEventIndexInfo* commands = hub.GetUserCmdIndexInfo();
  EXPECT_STREQ(commands->GetSrcFile(), "");
  EXPECT_EQ(commands->GetSrcLineNo(), 0);
  EXPECT_EQ(commands->GetMaxIndexNo(), -1);

  // A null file name is stored as an empty string while both numbers are still taken over. The
  // value returned is the line number, 12, and not a success flag.
  EXPECT_EQ(hub.SetUserCmdIndexInfo(nullptr, 12, 30), 12);
  EXPECT_STREQ(commands->GetSrcFile(), "");
  EXPECT_EQ(commands->GetMaxIndexNo(), 30);
  hub.SetUserCmdIndexInfo("cmd.inc", 12, 30);
  hub.ClearUserCmdIndexInfo();
  EXPECT_STREQ(commands->GetSrcFile(), "");
  EXPECT_EQ(commands->GetSrcLineNo(), 0);
  EXPECT_EQ(commands->GetMaxIndexNo(), -1);

  // The two records are apart.
  hub.SetInstrumentSrcIndexInfo("ins.inc", 4, 99);
  EXPECT_STREQ(hub.GetInstrumentSrcIndexInfo()->GetSrcFile(), "ins.inc");
  EXPECT_STREQ(commands->GetSrcFile(), "");
  // The same call that empties the instrument indices also resets this record to its start values,
  // so its maximum goes from 99 back to -1.
  hub.ClearInstrumentIndexInfo();
  EXPECT_EQ(hub.GetInstrumentSrcIndexInfo()->GetMaxIndexNo(), -1);
}

TEST(HubIndexInfo, SaveWritesThreeKeysPerRecord) {
  hub_test::ScratchFolder folder;
  // Without a scratch folder the path is empty, and the names below would turn into relative ones
  // in the working directory.
  ASSERT_FALSE(folder.Path().empty());
  std::string project = folder / "Toy.prj";
  std::string source = folder / "src/cmd.inc";
  C_ModuleStatInfoMgr hub;
  hub.SetUserCmdIndexInfo(source.c_str(), 12, 30);
  hub.SetInstrumentSrcIndexInfo(source.c_str(), 40, 7);

  // The ini object is given the project's path, and the saved source file is expressed relative to
  // that folder. Neither src nor cmd.inc exists on disk; the saving works on the names alone.
  C_CUIniFile ini(project.c_str());
  EXPECT_EQ(hub.SaveUserCmdIndexInfo(&ini), 1);
  EXPECT_EQ(hub.SaveInstrumentSrcIndexInfo(&ini), 1);
  ASSERT_TRUE(ini.Save());

  // A second object reads the file back, so the values are checked as they stand on disk and not
  // as the first object holds them.
  C_CUIniFile reread(project.c_str());
  ASSERT_TRUE(reread.Load());
  // A source file is saved in two forms joined by a comma: relative to the project, then as set.
  // With a scratch folder F the value is "src/cmd.inc,F/src/cmd.inc". The folder's name changes
  // with each run, so the expected values are built as strings.
  struct Case {
    const char* key;
    std::string value;
  } cases[] = {
      {"UserCmdSrcFile", "src/cmd.inc," + source},
      {"UserCmdSrcLineNo", "12"},
      {"UserCmdMaxIndexNo", "30"},
      {"InstrumentSrcFile", "src/cmd.inc," + source},
      {"InstrumentSrcLineNo", "40"},
      {"InstrumentMaxIndexNo", "7"},
  };
  for (const Case& c : cases) {
    const char* value = reread.GetString("BuildOption", c.key, 0, 0);
    // Stops before the comparison below, which may not be made between a null pointer and a
    // string.
    ASSERT_NE(value, nullptr) << c.key;
    EXPECT_EQ(value, c.value) << c.key;
  }
}

TEST(HubIndexInfo, SaveStopsAtTheFirstFailedWrite) {
  C_ModuleStatInfoMgr hub;
  hub.SetUserCmdIndexInfo("cmd.inc", 12, 30);
  // The argument names the key whose write fails. The recorder lists attempts, so the failed key
  // is still in the list and UserCmdMaxIndexNo, which would come next, is not.
  section_test::RecordingIni ini("UserCmdSrcLineNo");
  EXPECT_EQ(hub.SaveUserCmdIndexInfo(&ini), 0);
  EXPECT_EQ(ini.Written(), (std::vector<std::string>{"UserCmdSrcFile", "UserCmdSrcLineNo"}));
  EXPECT_EQ(hub.SaveUserCmdIndexInfo(nullptr), 0);
}

}  // namespace
