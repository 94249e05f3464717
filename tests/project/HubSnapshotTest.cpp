// The hub's statistics kept as text between processes: a hub filled from
// the text holds what the written hub held, ids and id generators with it,
// and a text that does not fit is refused whole.
#include "project/HubSnapshot.h"

#include "HubTestSupport.h"
#include "interfaces/hub/InstrumentIndexInfo.h"
#include "project/ModuleStatInfoMgr.h"
#include "project/PrjStatRamAllocateInfo.h"
#include "project/PrjStatResInfo.h"
#include "project/PrjStatSrcFileInfo.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using hub_test::MainPart;
using hub_test::RefsOf;
using hub_test::SrcFilesOf;

namespace {

const std::string kProject = "/p/Demo.prj";
const std::string kChip = "K640L330";

I_ModuleStatInfoMgr2* Second(C_ModuleStatInfoMgr& hub) {
  void* out = nullptr;
  hub.QueryInterface(kHubInfoMgr2, &out);
  return static_cast<I_ModuleStatInfoMgr2*>(out);
}

I_InstrumentIndexInfo* Instruments(C_ModuleStatInfoMgr& hub) {
  void* out = nullptr;
  hub.QueryInterface(kHubInstrumentIndexInfo, &out);
  return static_cast<I_InstrumentIndexInfo*>(out);
}

// Every kind of record, through the hub's own interface, with removals
// that leave released ids and lists out of their first order.
void Fill(C_ModuleStatInfoMgr& hub) {
  I_ModuleStatInfoMgr2* second = Second(hub);
  for (const char* name : {"/s/a.wav", "/s/b.wav", "/s/c.wav", "/s/d.wav"}) {
    hub.AddResInfo(name, "/p/Main.asm", 10);
  }
  hub.AddResInfo("/s/b.wav", "/p/Tables.asm", 3);
  hub.AddResInfo("/s/c.wav", "/p/Steps.inc", C_SrcFileLineList::kNoLine);
  I_PrjStatResInfo* b = hub.FindResInfo("/s/b.wav");
  b->SetIndex(25);
  b->SetChanged(0);
  b->SetResType(4000);
  b->SetSourceText("Sounds\\b.wav");
  b->SetReplaceName("Bee");
  b->GetSettingsRecord()->PowerSavingEnable = 1;
  b->GetSettingsRecord()->PowerRatio = 40;
  b->GetSettingsRecord()->NscSwitch = -3;
  b->GetSettingsRecord()->VelLevel = 2;
  I_PrjStatResUIDInfo* part = MainPart(b);
  part->SetValue1(-1);
  part->SetValue3(1604);
  part->SetValue4(1605);
  b->SetValue7(9);
  part->SetText("text\twith tab\nand line\\");
  part->CreateAddrRange("_b.wav_RES_@1@_", 31, 0xF000, 31, 0xF63F);
  part->CreateAddrRange("_b.wav_RES_@2@_", 30, 0x8000, 30, 0x8010);
  part->GetAddrRangeList()->GetAt(0)->SetSectionName("_END_B.WAV");
  hub.RemoveResInfo("/s/a.wav");
  hub.RemoveResInfo("/s/d.wav");
  hub.GetResInfoList()->FindById(0);  // a walk changes nothing
  hub.RemoveResInfoSourceRef("/s/b.wav", "/p/Main.asm", 10);
  hub.Repository().ExtResInfos()->FindOrAdd("/s/ext.wav", "/p/Ext.asm", 4);

  second->AddAudioEquInfoWithName("(a+b)", "Welcome", "/p/Demo.nres", 2);
  I_PrjStatAudioEquInfo* anon = second->AddAudioEquInfoWithName("(b)", "", "/p/Main.asm", 12);
  anon->SetName("_$00000002$_");
  second->AddAudioEquInfoWithName("(c)", "Other", "/p/Main.asm", 13);
  second->AddAudioEquInfoWithName("(a+b)", "Second", "/p/Tables.asm", 5);
  hub.RemoveAudioEquInfo("(c)");
  hub.Repository().ExtAudioEquInfos()->FindOrAdd("(ext)", "/p/Ext.asm", 5);

  second->AddLabelCallInfo("Song", 2, "/p/Main.asm", 20);
  second->AddLabelCallInfo("Intro", 4, "/p/Main.asm", 21);
  second->AddLabelCallInfo("Outro", 1, "/p/Labels.asm", 2);
  second->AddLabelCallInfo("Song", 0, "/p/Labels.asm", 3);
  second->AddSectionInfo("CODE", "/p/Main.asm", 1);
  second->AddSectionInfo("DATA", "/p/Tables.asm", 1);
  second->AddRamAllocateInfo("buffer", 16, "/p/Main.asm", 30);
  second->AddRamAllocateInfo("counter", 2, "/p/Main.asm", 31);
  second->AddRamAllocateInfo("flags", 1, "/p/Tables.asm", 8);
  second->RemoveRamAllocateInfo("counter");

  hub.SetUserCmdIndexInfo("/p/Tables.asm", 40, 7);
  hub.SetInstrumentSrcIndexInfo("/p/Instruments.idt", 3, 12);
  Instruments(hub)->SetIndex(5, "/p/Flute.ins", 2);
  Instruments(hub)->SetIndex(9, "/p/Drum.ins", 1);
  Instruments(hub)->SetIndex(6, "/p/Flute.ins", 2);
  hub.SetTextA("Demo");
  hub.SetTextB("");
  hub.SetFlag2(6144000);
}

}  // namespace

TEST(HubSnapshot, AFilledHubReadsBackIntoAFreshOneAsWritten) {
  C_ModuleStatInfoMgr written;
  Fill(written);
  const std::string text = C_HubSnapshot::Format(written, kProject, kChip);

  C_ModuleStatInfoMgr read;
  ASSERT_TRUE(C_HubSnapshot::IsEmpty(read));
  std::string reason;
  ASSERT_TRUE(C_HubSnapshot::Load(text, kProject, kChip, read, &reason)) << reason << "\n" << text;
  EXPECT_EQ(C_HubSnapshot::Format(read, kProject, kChip), text);

  // Field by field, through the interface the build uses.
  EXPECT_EQ(SrcFilesOf(read), SrcFilesOf(written));
  I_PrjStatResInfo* b = read.FindResInfo("/s/b.wav");
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->GetId(), written.FindResInfo("/s/b.wav")->GetId());
  EXPECT_EQ(b->GetIndex(), 25);
  EXPECT_EQ(b->GetChanged(), 0);
  EXPECT_EQ(b->GetResType(), 4000);
  EXPECT_STREQ(b->GetSourceText(), "Sounds\\b.wav");
  EXPECT_STREQ(b->GetReplaceName(), "Bee");
  EXPECT_EQ(b->GetSettingsRecord()->PowerSavingEnable, 1);
  EXPECT_EQ(b->GetSettingsRecord()->PowerRatio, 40);
  EXPECT_EQ(b->GetSettingsRecord()->NscSwitch, -3);
  EXPECT_EQ(b->GetSettingsRecord()->VelLevel, 2);
  I_PrjStatResUIDInfo* part = MainPart(b);
  EXPECT_EQ(part->GetValue1(), -1);
  EXPECT_EQ(part->GetValue3(), 1604);
  EXPECT_EQ(part->GetValue4(), 1605);
  EXPECT_EQ(b->GetValue7(), 9);
  EXPECT_STREQ(part->GetText(), "text\twith tab\nand line\\");
  EXPECT_EQ(RefsOf(b->GetSourceRefs()), std::vector<std::string>{"/p/Tables.asm:3"});
  ASSERT_EQ(part->GetAddrRangeList()->GetCount(), 2);
  I_PrjStatAddrRange* range = part->GetAddrRangeList()->GetAt(0);
  uint32_t bank = 0, address = 0;
  range->GetEnd(&bank, &address);
  EXPECT_EQ(bank, 31u);
  EXPECT_EQ(address, 0xF63Fu);
  EXPECT_STREQ(range->GetSectionName(), "_END_B.WAV");
  EXPECT_NE(read.Repository().ExtResInfos()->FindByKey("/s/ext.wav"), nullptr);

  I_ModuleStatInfoMgr2* second = Second(read);
  I_PrjStatAudioEquInfo* anon = read.FindAudioEquInfoByName("_$00000002$_");
  ASSERT_NE(anon, nullptr);
  EXPECT_EQ(anon->GetId(), 2u);
  EXPECT_NE(second->FindAudioEquInfoByKeyAndName("(a+b)", "Second"), nullptr);
  I_PrjStatLabelCallInfo* song = second->FindLabelCallInfo("Song");
  ASSERT_NE(song, nullptr);
  EXPECT_EQ(song->GetCallGroup(), 2);
  EXPECT_EQ(song->GetFlag(), 1);
  uint32_t start = 0, end = 0;
  second->FindRamAllocateInfo("flags")->GetRange(&start, &end);
  EXPECT_EQ(start, 16u);
  EXPECT_EQ(end, 16u);
  EXPECT_STREQ(read.GetUserCmdIndexInfo()->GetSrcFile(), "/p/Tables.asm");
  EXPECT_EQ(read.GetInstrumentSrcIndexInfo()->GetMaxIndexNo(), 12);
  int32_t value = 0;
  EXPECT_STREQ(Instruments(read)->GetFileAt(6, &value), "/p/Flute.ins");
  EXPECT_EQ(value, 2);
  EXPECT_EQ(Instruments(read)->GetFileAt(7, &value), nullptr);
  EXPECT_STREQ(read.GetTextA(), "Demo");
  EXPECT_EQ(read.GetFlag2(), 6144000);
}

// The next records take the ids the written hub would have given them:
// the released ones first, the last released first, then new ones. The
// anonymous equations are named after these ids.
TEST(HubSnapshot, NewRecordsTakeTheIdsTheWrittenHubWouldHaveGiven) {
  C_ModuleStatInfoMgr written;
  Fill(written);
  C_ModuleStatInfoMgr read;
  ASSERT_TRUE(C_HubSnapshot::Load(C_HubSnapshot::Format(written, kProject, kChip), kProject, kChip,
                                  read, nullptr));
  for (C_ModuleStatInfoMgr* hub : {&written, &read}) {
    hub->RemoveSrcFile("/p/Tables.asm");
  }
  auto next = [](C_ModuleStatInfoMgr& hub) {
    std::vector<uint32_t> ids;
    for (const char* key : {"(x)", "(y)", "(z)", "(w)"}) {
      ids.push_back(Second(hub)->AddAudioEquInfoWithName(key, "", "/p/New.asm", 1)->GetId());
    }
    for (const char* key : {"/s/x.wav", "/s/y.wav", "/s/z.wav"}) {
      ids.push_back(hub.AddResInfo(key, "/p/New.asm", 2)->GetId());
    }
    ids.push_back(static_cast<C_PrjStatRamAllocateInfo*>(
                      Second(hub)->AddRamAllocateInfo("more", 4, "/p/New.asm", 3))
                      ->GetUniqueID());
    ids.push_back(static_cast<C_PrjStatSrcFileInfo*>(hub.FindSrcFileInfo("/p/New.asm"))
                      ->GetUniqueID());
    return ids;
  };
  const std::vector<uint32_t> expected = next(written);
  EXPECT_EQ(next(read), expected);
  EXPECT_EQ(C_HubSnapshot::Format(read, kProject, kChip),
            C_HubSnapshot::Format(written, kProject, kChip));
}

// What only a conversion fills is not written: a resource that held it
// comes back without it and marked changed, so that it is converted again.
TEST(HubSnapshot, AResourceWithInstrumentIdsComesBackChangedWithoutThem) {
  C_ModuleStatInfoMgr written;
  I_PrjStatResInfo* tune = written.AddResInfo("/s/tune.mid", "/p/Main.asm", 4);
  tune->SetIndex(9);
  tune->SetChanged(0);
  tune->AddID(5);
  // A host writes no text for such a hub.
  EXPECT_FALSE(C_HubSnapshot::CanFormat(written));
  C_ModuleStatInfoMgr filled;
  Fill(filled);
  EXPECT_TRUE(C_HubSnapshot::CanFormat(filled));
  C_ModuleStatInfoMgr read;
  ASSERT_TRUE(C_HubSnapshot::Load(C_HubSnapshot::Format(written, kProject, kChip), kProject, kChip,
                                  read, nullptr));
  I_PrjStatResInfo* back = read.FindResInfo("/s/tune.mid");
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->GetIndex(), 9);
  EXPECT_EQ(back->GetChanged(), 1);
  EXPECT_EQ(back->GetIDList()->GetCount(), 0);
}

TEST(HubSnapshot, ATextThatDoesNotFitIsRefusedWholeAndTheHubStaysEmpty) {
  C_ModuleStatInfoMgr written;
  Fill(written);
  const std::string good = C_HubSnapshot::Format(written, kProject, kChip);
  auto replaced = [&good](const std::string& from, const std::string& to) {
    std::string text = good;
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
  };
  // Resource b's one source reference, and the same with a second
  // reference of the same pair under another id.
  const std::string bRefs = "refs\t1\t3\t1\nref\t2\t3\t/p/Tables.asm\n";
  const std::string bRefsTwice =
      "refs\t2\t4\t1\nref\t2\t3\t/p/Tables.asm\nref\t3\t3\t/p/Tables.asm\n";
  const struct {
    const char* what;
    std::string text;
    std::string project;
    std::string chip;
    // The line is refused as it is read, before the hub it made is
    // compared with the text.
    bool lineDamaged = false;
  } cases[] = {
      {"empty", "", kProject, kChip},
      {"another version", replaced("statistics 1\n", "statistics 2\n"), kProject, kChip},
      {"another project", good, "/q/Demo.prj", kChip},
      {"another chip", good, kProject, "K640L320"},
      {"cut in half", good.substr(0, good.size() / 2), kProject, kChip},
      {"last line feed gone", good.substr(0, good.size() - 1), kProject, kChip},
      {"a line more", good + "end\n", kProject, kChip},
      {"a number that is not one", replaced("\t6144000\t", "\t61x4000\t"), kProject, kChip},
      {"a field missing", replaced("\t6144000\t", "\t"), kProject, kChip},
      {"a bad escape", replaced("with tab", "with\\qtab"), kProject, kChip},
      {"an id twice", replaced("equ\t2\t", "equ\t1\t"), kProject, kChip},
      {"an id also released", replaced("list\t0\t2\t5\t1,4\n", "list\t0\t2\t5\t1,2\n"), kProject,
       kChip},
      {"a released id not given yet", replaced("list\t0\t2\t5\t1,4\n", "list\t0\t2\t5\t1,9\n"),
       kProject, kChip},
      {"a reference twice", replaced(bRefs, bRefsTwice), kProject, kChip},
      {"a reference to a file without a record",
       replaced(bRefs, "refs\t1\t3\t1\nref\t2\t3\t/p/Other.asm\n"), kProject, kChip, true},
      {"an element of an unknown statistic", replaced(":0:3", ":0:7"), kProject, kChip, true},
      {"an element's statistic id with a leading zero", replaced(":0:3", ":0:03"), kProject, kChip,
       true},
      {"an element's list with a leading zero", replaced(":0:3", ":00:3"), kProject, kChip, true},
      {"an element's list with a sign", replaced(":0:3", ":+0:3"), kProject, kChip, true},
      {"an element of another list's statistic", replaced(":0:3", ":1:3"), kProject, kChip, true},
      {"an element's id without its statistic's", replaced(":0:3", ":0:"), kProject, kChip, true},
      {"an instrument index out of range", replaced("6:0", "256:0"), kProject, kChip},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    C_ModuleStatInfoMgr hub;
    hub.SetTextA("kept");
    hub.SetFlag2(77);
    std::string reason;
    EXPECT_FALSE(C_HubSnapshot::Load(c.text, c.project, c.chip, hub, &reason));
    EXPECT_FALSE(reason.empty());
    if (c.lineDamaged) {
      EXPECT_EQ(reason.rfind("line ", 0), 0u) << reason;
      EXPECT_NE(reason.find(" is damaged"), std::string::npos) << reason;
    }
    EXPECT_TRUE(C_HubSnapshot::IsEmpty(hub));
    EXPECT_STREQ(hub.GetTextA(), "kept");
    EXPECT_EQ(hub.GetFlag2(), 77);
    EXPECT_EQ(hub.GetSrcFileInfoList()->GetCount(), 0);
    // A fresh hub's ids: the first record gets id 1.
    EXPECT_EQ(hub.AddResInfo("/s/new.wav", "/p/New.asm", 1)->GetId(), 1u);
  }
}

// A hub whose text runs to many kilobytes is checked against its text
// throughout: a number written with a leading zero, which reads as the
// same number but is not the text the hub gives, is found in the first
// statistic, in the last and in the text's last list, and a good text
// still loads.
TEST(HubSnapshot, ALongTextIsCheckedToItsEnd) {
  C_ModuleStatInfoMgr written;
  for (int i = 0; i < 400; ++i) {
    const std::string key = "/s/sound" + std::to_string(1000 + i) + ".wav";
    written.AddResInfo(key.c_str(), "/p/Main.asm", 10);
  }
  const std::string good = C_HubSnapshot::Format(written, kProject, kChip);
  ASSERT_GT(good.size(), 40000u);
  const auto padded = [&good](size_t at, const std::string& from, const std::string& to) {
    std::string text = good;
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
  };
  // A resource's power ratio; the count of the one source file's RAM list.
  const std::string ratio = "\t100\t", ram = "items\t0\t4\t0\t";
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"first statistic", padded(good.find(ratio), ratio, "\t0100\t")},
      {"last statistic", padded(good.rfind(ratio), ratio, "\t0100\t")},
      {"last list", padded(good.rfind(ram), ram, "items\t0\t4\t00\t")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    C_ModuleStatInfoMgr hub;
    std::string reason;
    EXPECT_FALSE(C_HubSnapshot::Load(c.text, kProject, kChip, hub, &reason));
    EXPECT_EQ(reason, "it does not describe statistics the lists can hold");
    EXPECT_TRUE(C_HubSnapshot::IsEmpty(hub));
  }
  C_ModuleStatInfoMgr hub;
  std::string reason;
  ASSERT_TRUE(C_HubSnapshot::Load(good, kProject, kChip, hub, &reason)) << reason;
  EXPECT_EQ(C_HubSnapshot::Format(hub, kProject, kChip), good);
}

TEST(HubSnapshot, AHubThatHoldsStatisticsIsLeftAlone) {
  C_ModuleStatInfoMgr written;
  Fill(written);
  C_ModuleStatInfoMgr hub;
  hub.AddResInfo("/s/own.wav", "/p/Own.asm", 1);
  const std::string before = C_HubSnapshot::Format(hub, kProject, kChip);
  std::string reason;
  EXPECT_FALSE(C_HubSnapshot::Load(C_HubSnapshot::Format(written, kProject, kChip), kProject,
                                   kChip, hub, &reason));
  EXPECT_EQ(C_HubSnapshot::Format(hub, kProject, kChip), before);
}

// A source file's list names each statistic by its list and id: with
// hundreds of statistics in the resource lists (far more than a small
// table holds) every one is named right, one that the file names twice is
// named the same both times, and one that no list holds is named "?".
TEST(HubSnapshot, ASourceFileNamesEachOfItsStatisticsByListAndId) {
  // Outlives the hub, whose file list points at it.
  C_PrjStatResInfo loose("/s/loose.wav", nullptr);
  C_ModuleStatInfoMgr hub;
  for (int i = 0; i < 300; ++i) {
    const std::string key = "/s/n" + std::to_string(i) + ".wav";
    hub.AddResInfo(key.c_str(), "/p/Main.asm", static_cast<int32_t>(i + 1));
  }
  C_PrjStatResInfoList* ext = hub.Repository().ExtResInfos();
  for (int i = 0; i < 40; ++i) {
    const std::string key = "/s/x" + std::to_string(i) + ".wav";
    ext->FindOrAdd(key.c_str(), "/p/Main.asm", static_cast<uint32_t>(i + 1));
  }
  // Removals leave released ids behind, so that ids and positions differ.
  for (int i = 0; i < 300; i += 7) hub.RemoveResInfo(("/s/n" + std::to_string(i) + ".wav").c_str());
  C_PrjStatSrcFileInfo* main = static_cast<C_PrjStatSrcFileInfo*>(
      hub.Repository().SrcFiles()->FindByFileName("/p/Main.asm"));
  ASSERT_NE(main, nullptr);
  I_CUElementList<I_PrjStatResInfo*>* refs = main->GetResInfoList();
  refs->Add(loose.Face());
  refs->Add(hub.FindResInfo("/s/n1.wav"));

  // What each element should read, from a walk over the lists.
  const auto nameOf = [&hub, ext](const I_PrjStatResInfo* stat) -> std::string {
    for (auto [no, list] : {std::pair<int, C_PrjStatResInfoList*>{0, hub.Repository().ResInfos()},
                            std::pair<int, C_PrjStatResInfoList*>{5, ext}}) {
      for (int32_t i = 0; i < list->GetCount(); ++i) {
        I_PrjStatResInfo* known = list->GetAt(i);
        if (known == stat) return std::to_string(no) + ":" + std::to_string(known->GetId());
      }
    }
    return "?";
  };
  std::string expected;
  int unnamed = 0;
  for (int32_t e = 0; e < refs->GetCount(); ++e) {
    I_PrjStatResInfo* stat = nullptr;
    uint32_t id = 0;
    ASSERT_TRUE(refs->GetAt(e, &stat, &id));
    if (e) expected += ",";
    const std::string name = nameOf(stat);
    if (name == "?") ++unnamed;
    expected += std::to_string(id) + ":" + name;
  }
  ASSERT_EQ(unnamed, 1);
  ASSERT_GT(refs->GetCount(), 250);

  const std::string text = C_HubSnapshot::Format(hub, kProject, kChip);
  int32_t mainNo = -1;
  for (int32_t i = 0; i < hub.Repository().SrcFiles()->GetCount(); ++i) {
    if (hub.Repository().SrcFiles()->GetAt(i) == main) mainNo = i;
  }
  const std::string head = "\nitems\t" + std::to_string(mainNo) + "\t0\t";
  const size_t at = text.find(head);
  ASSERT_NE(at, std::string::npos);
  const size_t end = text.find('\n', at + 1);
  const std::string line = text.substr(at + 1, end - at - 1);
  EXPECT_EQ(line.substr(line.rfind('\t') + 1), expected);
}
