// The resource list's lookup by file title answers from an index; these
// tests hold it to what a walk over the list gives (the first statistic in
// list order whose key's name part equals the title, case-blind) after
// every kind of change to the list.
#include "platform/Path.h"
#include "project/PrjStatResInfo.h"

#include <gtest/gtest.h>

#include <cctype>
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

namespace {

// The title of a key is its name part as a file path splits: after a drive
// letter or a device prefix, after the last separator, up to the last dot.
TEST(PrjStatResTitleIndex, TitleIsTheNamePartOfEveryShapeOfKey) {
  struct Case {
    const char* key;
    const char* title;
  };
  const Case cases[] = {
      {"C:\\snd\\Voice.wav", "Voice"}, {"C:Voice.wav", "Voice"},
      {"ROM:voice.wav", "voice"},      {"ROM:C:bell.wav", "bell"},
      {"ROM:snd/tone.mid", "tone"},    {"/tmp/a:b/drum.wav", "drum"},
      {"a.b/c", "c"},                  {"snd.d\\x.y.wav", "x.y"},
      {"dir/.hidden", ""},             {"dir/name.", "name"},
      {"..", "."},                     {"{10}.sil", "{10}"},
      {"C:\\{10}.sil", "{10}"},        {"a:b", "b"},
      {"x/y/tone", "tone"},            {"silence1", "silence1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    // The table agrees with the path splitting the rest of the build uses.
    EXPECT_EQ(C_CUFilePath(c.key).GetName(), c.title);
    C_PrjStatResInfoList list("Resource Info", nullptr);
    list.FindOrAdd("zz/other.wav", "main.asm", 1);
    I_PrjStatResInfo* stat = list.FindOrAdd(c.key, "main.asm", 1);
    ASSERT_NE(stat, nullptr);
    std::string upper = c.title;
    for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    EXPECT_EQ(static_cast<I_PrjStatResInfo*>(list.FindByFile(c.title)), stat);
    EXPECT_EQ(static_cast<I_PrjStatResInfo*>(list.FindByFile(upper.c_str())), stat);
    EXPECT_EQ(list.FindByFile((std::string(c.title) + "x").c_str()), nullptr);
    // Leaving the list takes the same title out of the index.
    EXPECT_EQ(list.Remove(c.key), 1);
    EXPECT_EQ(list.FindByFile(c.title), nullptr);
    EXPECT_NE(list.FindByFile("other"), nullptr);
  }
}

}  // namespace

namespace {

// Titles whose statistics all left answer nothing, and answer again when a
// statistic of the title comes back (in another case or extension), also
// after other titles came and cleared the empty ones out.
TEST(PrjStatResTitleIndex, TitlesLeftEmptyAnswerNothingUntilAStatisticComesBack) {
  C_PrjStatResInfoList list("Resource Info", nullptr);
  constexpr int kCount = 9000;
  auto key = [](int i) { return "snd/t" + std::to_string(i) + ".wav"; };
  for (int i = 0; i < kCount; ++i) list.FindOrAdd(key(i).c_str(), "main.asm", 1);
  list.FindOrAdd("snd/kept.wav", "main.asm", 1);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    for (int i = 0; i < kCount; ++i) ASSERT_EQ(list.Remove(key(i).c_str()), 1);
    for (int i : {0, 1, 4095, 4096, kCount - 1}) {
      EXPECT_EQ(list.FindByFile(("t" + std::to_string(i)).c_str()), nullptr) << i;
    }
    EXPECT_STREQ(list.FindByFile("KEPT")->GetKey(), "snd/kept.wav");
    // Back in another case and extension, through the same title.
    for (int i = 0; i < kCount; ++i) {
      list.FindOrAdd(("SND/T" + std::to_string(i) + ".mid").c_str(), "main.asm", 2);
    }
    for (int i : {0, 1, 4095, 4096, kCount - 1}) {
      const std::string expected = "SND/T" + std::to_string(i) + ".mid";
      ASSERT_NE(list.FindByFile(("t" + std::to_string(i)).c_str()), nullptr) << i;
      EXPECT_EQ(list.FindByFile(("t" + std::to_string(i)).c_str())->GetKey(), expected);
    }
    for (int i = 0; i < kCount; ++i) {
      ASSERT_EQ(list.Remove(("SND/T" + std::to_string(i) + ".mid").c_str()), 1);
      list.FindOrAdd(key(i).c_str(), "main.asm", 1);
    }
    ExpectLikeScan(list, "refilled");
  }
  // Emptied again and filled with other titles, which clear the empty
  // entries out on the way.
  for (int i = 0; i < kCount; ++i) ASSERT_EQ(list.Remove(key(i).c_str()), 1);
  for (int i = 0; i < kCount; ++i) {
    list.FindOrAdd(("new/u" + std::to_string(i) + ".wav").c_str(), "main.asm", 3);
  }
  for (int i : {0, 1, 4095, 4096, kCount - 1}) {
    EXPECT_EQ(list.FindByFile(("t" + std::to_string(i)).c_str()), nullptr) << i;
    ASSERT_NE(list.FindByFile(("U" + std::to_string(i)).c_str()), nullptr) << i;
  }
  EXPECT_STREQ(list.FindByFile("kept")->GetKey(), "snd/kept.wav");
  ExpectLikeScan(list, "other titles");
  list.FindOrAdd(key(7).c_str(), "main.asm", 1);
  EXPECT_STREQ(list.FindByFile("T7")->GetKey(), key(7).c_str());
}

}  // namespace
