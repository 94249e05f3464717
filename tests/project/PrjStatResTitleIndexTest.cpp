// The resource list's lookup by file title answers from an index; these
// tests hold it to what a walk over the list gives (the first statistic in
// list order whose key's name part equals the title, case-blind) after
// every kind of change to the list.
#include "platform/Path.h"
#include "project/PrjStatResInfo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The walk the index replaces, written independently of it.
I_PrjStatResInfo* ScanByFile(const C_PrjStatResInfoList& list, const char* title) {
  for (int32_t i = 0; i < list.GetCount(); ++i) {
    I_PrjStatResInfo* stat = list.GetAt(i);
    if (platform::CompareNoCase(platform::SplitPath(stat->GetKey()).name.c_str(), title) == 0) {
      return stat;
    }
  }
  return nullptr;
}

const std::vector<std::string> kTitles = {
    "voice", "VOICE", "Voice", "drum", "Drum", "bell", "tone", "silence1",
    "snd",   "wav",   "",      "voice.wav", "voic", "voicex", "SILENCE1"};

// Every title of the table gives the walk's answer (as a face, the way the
// list hands statistics out).
void ExpectLikeScan(const C_PrjStatResInfoList& list, const char* step) {
  for (const std::string& title : kTitles) {
    C_PrjStatResInfo* found = list.FindByFile(title.c_str());
    I_PrjStatResInfo* face = found ? static_cast<I_PrjStatResInfo*>(found) : nullptr;
    EXPECT_EQ(face, ScanByFile(list, title.c_str())) << step << ", title \"" << title << "\"";
  }
}

// Keys sharing titles across folders, extensions and case.
void FillWithDuplicates(C_PrjStatResInfoList& list) {
  const char* keys[] = {"C:\\snd\\Voice.wav", "D:/other/voice.mid", "b/VOICE.WAV",
                        "a/drum.mid",         "z/Drum.wav",         "bell.wav",
                        "x/y/tone",           "silence1",           "m/VOICE"};
  for (const char* key : keys) list.FindOrAdd(key, "main.asm", 1);
}

TEST(PrjStatResTitleIndex, AnswersAsTheListWalkThroughChanges) {
  C_PrjStatResInfoList list("Resource Info", nullptr);
  ExpectLikeScan(list, "empty list");
  FillWithDuplicates(list);
  ASSERT_EQ(list.GetCount(), 9);
  ExpectLikeScan(list, "filled");
  // The first voice in list order (keys ascend case-blind) is "b/VOICE.WAV".
  EXPECT_STREQ(list.FindByFile("voice")->GetKey(), "b/VOICE.WAV");

  // A second reference to a known key adds nothing.
  list.FindOrAdd("B/voice.wav", "other.asm", 2);
  ExpectLikeScan(list, "key found again in another case");

  struct Change {
    const char* what;
    void (*apply)(C_PrjStatResInfoList&);
  };
  const Change changes[] = {
      {"Remove of the first voice",
       [](C_PrjStatResInfoList& l) { EXPECT_EQ(l.Remove("b/voice.wav"), 1); }},
      {"Remove of a missing key", [](C_PrjStatResInfoList& l) { EXPECT_EQ(l.Remove("q/voice.wav"), 0); }},
      {"last source reference removed",
       [](C_PrjStatResInfoList& l) { EXPECT_EQ(l.RemoveSourceRef("a/drum.mid", "main.asm", 1), 1); }},
      {"one of two source references removed",
       [](C_PrjStatResInfoList& l) {
         l.FindOrAdd("z/Drum.wav", "more.asm", 5);
         EXPECT_EQ(l.RemoveSourceRef("z/drum.wav", "main.asm", 1), 1);
       }},
      {"RemoveAt of the first entry",
       [](C_PrjStatResInfoList& l) { delete l.RemoveAt(0); }},
      {"an entry taken out and put back",
       [](C_PrjStatResInfoList& l) {
         C_PrjStatResInfo* out = l.RemoveAt(l.GetCount() - 1);
         ASSERT_NE(out, nullptr);
         EXPECT_EQ(l.Insert(out), 1);
       }},
      {"Insert of a statistic made outside",
       [](C_PrjStatResInfoList& l) {
         EXPECT_EQ(l.Insert(new C_PrjStatResInfo("A/Voice.wav", nullptr)), 1);
       }},
      {"Add appending out of key order",
       [](C_PrjStatResInfoList& l) { EXPECT_NE(l.Add(new C_PrjStatResInfo("0/voice.x", nullptr)), 0u); }},
      {"InsertAt at the front", [](C_PrjStatResInfoList& l) {
         EXPECT_EQ(l.InsertAt(0, new C_PrjStatResInfo("zz/BELL.mid", nullptr)), 1);
       }},
      {"RemoveUnreferenced", [](C_PrjStatResInfoList& l) { EXPECT_GT(l.RemoveUnreferenced(), 0); }},
      {"re-added after removal", [](C_PrjStatResInfoList& l) { l.FindOrAdd("b/VOICE.WAV", "main.asm", 3); }},
      {"RemoveAll", [](C_PrjStatResInfoList& l) { l.RemoveAll(); }},
      {"refilled", [](C_PrjStatResInfoList& l) { FillWithDuplicates(l); }},
  };
  for (const Change& change : changes) {
    change.apply(list);
    ExpectLikeScan(list, change.what);
  }
}

TEST(PrjStatResTitleIndex, CloneAndItsSourceAnswerEachForItself) {
  C_PrjStatResInfoList list("Resource Info", nullptr);
  FillWithDuplicates(list);
  I_PrjStatResInfoList* face = list.Clone();
  ASSERT_NE(face, nullptr);
  auto* copy = static_cast<C_PrjStatResInfoList*>(face);
  ExpectLikeScan(*copy, "clone");
  EXPECT_NE(copy->FindByFile("voice"), list.FindByFile("voice"));
  EXPECT_STREQ(copy->FindByFile("voice")->GetKey(), "b/VOICE.WAV");

  // Removing from the copy leaves the source's answers alone.
  EXPECT_EQ(copy->Remove("b/VOICE.WAV"), 1);
  ExpectLikeScan(*copy, "clone after removal");
  ExpectLikeScan(list, "source after the clone's removal");
  EXPECT_STREQ(list.FindByFile("voice")->GetKey(), "b/VOICE.WAV");
  face->Release();
}

TEST(PrjStatResTitleIndex, ChangesThroughTheInterfaceKeepTheIndex) {
  C_PrjStatResInfoList list("Resource Info", nullptr);
  I_PrjStatResInfoList* face = &list;
  face->FindOrAdd("s/bell.wav", "main.asm", 1);
  face->FindOrAdd("t/Bell.mid", "main.asm", 1);
  ExpectLikeScan(list, "added through the interface");
  EXPECT_EQ(face->Remove("s/bell.wav"), 1);
  ExpectLikeScan(list, "removed through the interface");
  EXPECT_EQ(face->RemoveSourceRef("t/Bell.mid", "main.asm", 1), 1);
  EXPECT_EQ(list.FindByFile("bell"), nullptr);
}

}  // namespace
