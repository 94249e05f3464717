// The statistics repository, the external-storage face and the hub's
// resource-info manipulator.
#include "project/ModuleStatInfoMgr.h"

#include "HubTestSupport.h"
#include "common/ResInfo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using hub_test::MainPart;
using hub_test::RefsOf;
using hub_test::SrcFilesOf;

namespace {

// Each row pairs a list's reported name with the source-file list it points to. The names are
// compared as exact text, so renaming a list breaks this test.
TEST(ResInfoRepository, EightNamedListsShareOneSourceFileList) {
  C_ResInfoRepository repository;
  struct Case {
    const char* name;
    const char* expected;
    C_PrjStatSrcFileInfoList* srcFiles;
  } cases[] = {
      {repository.ResInfos()->GetListName(), "Resource Info",
       repository.ResInfos()->GetSrcFileList()},
      {repository.AudioEquInfos()->GetListName(), "Audio Equation Info",
       repository.AudioEquInfos()->GetSrcFileList()},
      {repository.LabelCalls()->GetListName(), "Label Call Info",
       repository.LabelCalls()->GetSrcFileList()},
      {repository.Sections()->GetListName(), "Section Info",
       repository.Sections()->GetSrcFileList()},
      {repository.RamAllocations()->GetListName(), "RAM Allocate Info",
       repository.RamAllocations()->GetSrcFileList()},
      {repository.ExtResInfos()->GetListName(), "Ext Storage Resource Info",
       repository.ExtResInfos()->GetSrcFileList()},
      {repository.ExtAudioEquInfos()->GetListName(), "Ext Storage Audio Equation Info",
       repository.ExtAudioEquInfos()->GetSrcFileList()},
  };
  for (const Case& c : cases) {
    EXPECT_STREQ(c.name, c.expected);
    // Compares pointers, not contents: two equal but separate lists would fail, because a source
    // file must be one object for all the statistics that refer to it.
    EXPECT_EQ(c.srcFiles, repository.SrcFiles()) << c.expected;
  }
}

// Statistics that refer to source files are destroyed with the repository
// after the source-file list; the sanitizer build checks that nothing
// touches the list then.
TEST(ResInfoRepository, DestroysPopulatedLists) {
  // Held by pointer so that the destructor runs at a chosen point inside the test, after the lists
  // have been filled.
  auto* repository = new C_ResInfoRepository;
  repository->ResInfos()->FindOrAdd("a.wav", "main.src", 1);
  repository->ExtAudioEquInfos()->FindOrAddWithName("a.wav", "A", "main.src", 2);
  repository->LabelCalls()->AddCall("Play", 1, "other.src", 3);
  repository->RamAllocations()->AddWithSize("Buffer", 4, "main.src", 4);
  // Four entries in four lists name only main.src and other.src, so the shared list holds two
  // files, not four.
  EXPECT_EQ(repository->SrcFiles()->GetCount(), 2);
  delete repository;
}

TEST(ExtStorage, KeepsItsOwnListsButSharesSourceFiles) {
  C_ModuleStatInfoMgr hub;
  void* out = nullptr;
  ASSERT_EQ(hub.QueryInterface(kHubExtStorage, &out), 1);
  // The query hands out a void pointer, so the cast must name exactly the interface that the id
  // stands for.
  auto* ext = static_cast<I_ExtStorageInfoMgr*>(out);

  I_PrjStatResInfo* resource = ext->AddResInfo("C:\\snd\\Flash.wav", "main.src", 7);
  ASSERT_NE(resource, nullptr);
  // The main list does not see the resource, while the external face finds it by key in another
  // case and by its bare title.
  EXPECT_EQ(hub.FindResInfo("C:\\snd\\Flash.wav"), nullptr);
  EXPECT_EQ(ext->FindResInfo("c:\\snd\\flash.wav"), resource);
  EXPECT_EQ(ext->FindResInfoByFile("FLASH"), resource);

  // The file is asked of the hub although the external face recorded the use: the source-file list
  // is the shared part, and its entry leads back to the external resource.
  I_PrjStatSrcFileInfo* file = hub.FindSrcFileInfo("MAIN.SRC");
  ASSERT_NE(file, nullptr);
  I_PrjStatResInfo* listed = nullptr;
  ASSERT_EQ(file->GetResInfoList()->GetCount(), 1);
  file->GetResInfoList()->GetAt(0, &listed);
  EXPECT_EQ(listed, resource);

  I_PrjStatAudioEquInfo* equation = ext->AddAudioEquInfoWithName("Flash.wav", "Intro", "main.src", 8);
  ASSERT_NE(equation, nullptr);
  EXPECT_EQ(hub.FindAudioEquInfo("Flash.wav"), nullptr);
  EXPECT_EQ(ext->FindAudioEquInfoByName("intro"), equation);
  EXPECT_EQ(ext->FindAudioEquInfoByKeyAndName("flash.wav", "INTRO"), equation);
  // A null name is no wildcard: nothing is found, although an equation with this key exists.
  EXPECT_EQ(ext->FindAudioEquInfoByKeyAndName("flash.wav", nullptr), nullptr);
  EXPECT_EQ(ext->GetAudioEquInfoList()->GetCount(), 1);

  // The last references go: so do the statistics and the source file.
  EXPECT_EQ(ext->RemoveResInfoSourceRef("C:\\snd\\Flash.wav", "main.src", 7), 1);
  // main.src:7 was the resource's only reference, so removing that reference removed the resource
  // too.
  EXPECT_EQ(ext->FindResInfo("C:\\snd\\Flash.wav"), nullptr);
  EXPECT_EQ(ext->RemoveAudioEquInfoByKeyAndName("Flash.wav", "Intro"), 1);
  EXPECT_EQ(ext->GetAudioEquInfoList()->GetCount(), 0);
  EXPECT_TRUE(SrcFilesOf(hub).empty());
  // Removing a resource that is already gone returns 0.
  EXPECT_EQ(ext->RemoveResInfo("C:\\snd\\Flash.wav"), 0);
}

TEST(ExtStorage, ValueAndQueries) {
  C_ModuleStatInfoMgr hub;
  void* out = nullptr;
  hub.QueryInterface(kHubExtStorage, &out);
  auto* ext = static_cast<I_ExtStorageInfoMgr*>(out);
  EXPECT_EQ(ext->GetValue(), 0);
  // The setter returns the value it was given.
  EXPECT_EQ(ext->SetValue(42), 42);
  EXPECT_EQ(ext->GetValue(), 42);

  // Its queries are the hub's, unknown ids included.
  EXPECT_EQ(ext->QueryInterface(kHubExtStorage, &out), 1);
  EXPECT_EQ(out, ext);
  // Preset to a valid pointer, so the null below shows that a failed query clears the output
  // instead of leaving it as it was.
  out = ext;
  EXPECT_EQ(ext->QueryInterface(77, &out), 0);
  EXPECT_EQ(out, nullptr);
  // A null output pointer gives 0.
  EXPECT_EQ(ext->QueryInterface(1, nullptr), 0);
}

// ---- The manipulator -------------------------------------------------------

class Manipulator : public ::testing::Test {
 protected:
  // A fatal failure in SetUp keeps the test body from running, so no test uses a null manipulator.
  void SetUp() override {
    void* out = nullptr;
    ASSERT_EQ(hub.QueryInterface(kHubResInfoManipulator, &out), 1);
    manipulator = static_cast<I_ResInfoManipulator*>(out);
  }

  C_ModuleStatInfoMgr hub;
  I_ResInfoManipulator* manipulator = nullptr;
};

TEST_F(Manipulator, LookupFillsTheRecordFromTheStatistic) {
  I_PrjStatResInfo* info = hub.AddResInfo("C:\\snd\\Voice.wav", "main.src", 1);
  I_PrjStatResUIDInfo* main = MainPart(info);
  // Five different numbers, so that a value copied into the wrong property shows up at once.
  main->SetValue1(11);
  main->SetValue2(22);
  main->SetValue3(33);
  main->SetValue4(44);
  main->SetValue5(55);
  info->SetIndex(2);

  C_ResInfo record;
  EXPECT_EQ(manipulator->Lookup("voice", &record), 1);
  EXPECT_STREQ(record.GetName(), "voice");
  EXPECT_STREQ(record.GetText(), "C:\\snd\\Voice.wav");
  EXPECT_EQ(record.GetProperty1(), 11);
  EXPECT_EQ(record.GetProperty2(), 22);
  EXPECT_EQ(record.GetProperty3(), 33);
  // Property 4 comes from Value5, not Value4: the 44 set above reaches no property of the record.
  EXPECT_EQ(record.GetProperty4(), 55);
  EXPECT_EQ(record.GetProperty5(), 2);
  // The title is known, so the 0 is due to the missing record alone.
  EXPECT_EQ(manipulator->Lookup("voice", nullptr), 0);
}

TEST_F(Manipulator, LookupSearchesTheMainListOnly) {
  void* out = nullptr;
  hub.QueryInterface(kHubExtStorage, &out);
  // Recorded without a source file: the resource only has to exist in the external list to show
  // that the look-up passes it by.
  static_cast<I_ExtStorageInfoMgr*>(out)->AddResInfo("C:\\snd\\Flash.wav", nullptr, 0);
  C_ResInfo record;
  // A marker: a failed look-up must leave the record alone, so this name and the defaults -1 and 0
  // are still there afterwards.
  record.SetName("untouched");
  EXPECT_EQ(manipulator->Lookup("flash", &record), 0);
  EXPECT_STREQ(record.GetName(), "untouched");
  EXPECT_EQ(record.GetProperty1(), -1);
  EXPECT_EQ(record.GetProperty5(), 0);
}

TEST_F(Manipulator, ApplyRecordsTheResourceAndItsValues) {
  // No name is set, because Apply finds or creates the statistic by the text. The properties go
  // back the way a look-up reads them, with property 4 stored in Value5 and property 5 as the
  // index.
  C_ResInfo record;
  record.SetText("C:\\snd\\Voice.wav");
  record.SetProperty1(-1);
  record.SetProperty2(1);
  record.SetProperty3(300);
  record.SetProperty4(1);
  record.SetProperty5(2);
  EXPECT_EQ(manipulator->Apply(&record, "main.src", 12), 1);

  I_PrjStatResInfo* info = hub.FindResInfo("C:\\snd\\Voice.wav");
  ASSERT_NE(info, nullptr);
  // The file and line passed to Apply become the reference of the new statistic.
  EXPECT_EQ(RefsOf(info->GetSourceRefs()), (std::vector<std::string>{"main.src:12"}));
  I_PrjStatResUIDInfo* main = MainPart(info);
  EXPECT_EQ(main->GetValue1(), -1);
  EXPECT_EQ(main->GetValue2(), 1);
  EXPECT_EQ(main->GetValue3(), 300);
  EXPECT_EQ(main->GetValue5(), 1);
  EXPECT_EQ(info->GetIndex(), 2);
  // Value4, Value6, Value7 and the resource type are not the record's.
  EXPECT_EQ(main->GetValue4(), 0);
  EXPECT_EQ(main->GetValue6(), 0);
  EXPECT_EQ(info->GetResType(), 0);
  EXPECT_EQ(manipulator->Apply(nullptr, "main.src", 1), 0);
}

TEST_F(Manipulator, ApplyMarksTheStatisticChangedOnlyForANewTypeCode) {
  I_PrjStatResInfo* info = hub.AddResInfo("C:\\snd\\Voice.wav", nullptr, 0);
  info->SetIndex(2);
  // Cleared after SetIndex, so that whatever the set-up did to the mark cannot be mistaken for the
  // work of Apply.
  info->SetChanged(0);
  C_ResInfo record;
  record.SetText("C:\\snd\\Voice.wav");
  record.SetProperty5(2);
  ASSERT_EQ(manipulator->Apply(&record, "main.src", 1), 1);
  // This Apply stored type 2 over type 2 and was given a source position, and neither counts as a
  // change.
  EXPECT_EQ(info->GetChanged(), 0);
  // Going from 2 to 9 is the only difference from the first Apply, so it alone accounts for the
  // mark.
  record.SetProperty5(9);
  ASSERT_EQ(manipulator->Apply(&record, "main.src", 1), 1);
  EXPECT_EQ(info->GetChanged(), 1);
  EXPECT_EQ(info->GetIndex(), 9);
}

}  // namespace
