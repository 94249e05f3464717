// The resource systematizer on a small project: equations and resource
// files turned into statistics, kept in step when a source changes.
#include "SystematizerTestSupport.h"
#include "common/EquationTestSupport.h"
#include "common/PartfactsLoader.h"
#include "common/ResSystematizer.h"
#include "platform/File.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <cctype>

namespace {

// A systematizer during whose first recorded use "/a/voice2.wav" joins the
// hub, as another source's statistic.
class C_JoiningSystematizer : public C_ResSystematizer {
 public:
  C_JoiningSystematizer(platform::HWND owner, C_ModuleStatInfoMgr* hub)
      : C_ResSystematizer(owner, "R720", hub), m_hub(hub) {}
  I_PrjStatResInfo* AddOrUpdateEquationResource(const char* key, const char* file, int32_t line,
                                                int32_t kind, int32_t typeCode,
                                                int32_t forced) override {
    if (!m_joined) {
      m_joined = true;
      m_hub->AddResInfo("/a/voice2.wav", "other.cw", 5);
    }
    return C_ResSystematizer::AddOrUpdateEquationResource(key, file, line, kind, typeCode, forced);
  }

 private:
  C_ModuleStatInfoMgr* m_hub;
  bool m_joined = false;
};

class ResSystematizerTest : public SoundProjectTest {
 protected:
  ResSystematizerTest() {
    Wave("voice.wav", 8000);
    Wave("voice2.wav", 8000);
    Midi("song.mid");
  }

  I_PrjStatAudioEquInfo* Systematize(const char* text, int32_t line, int32_t mode = 3,
                                     C_ResInfo* info = nullptr, const char* chip = "R720") {
    C_ResSystematizer systematizer(&window_, chip, &hub_);
    C_ResInfo local;
    return systematizer.Systematize(text, "main.cw", line, info ? info : &local, mode, &folders_,
                                    nullptr, nullptr);
  }

  C_ResSystematizer systematizer_{&window_, "R720", &hub_};
};

TEST_F(ResSystematizerTest, SystematizeChangeASourceAndSystematizeAgain) {
  I_PrjStatAudioEquInfo* first = Systematize("voice<CH1>+[500msec]", 10);
  ASSERT_NE(first, nullptr);
  const C_CUString oldKey = first->GetKey();
  ASSERT_NE(Systematize("song<MIDI1>+[1000msec]", 20), nullptr);
  ASSERT_NE(Systematize("voice<CH1>", 30), nullptr);
  const std::vector<std::string> before = Statistics();
  EXPECT_EQ(Lines(), std::vector<std::string>{});
  ASSERT_EQ(before.size(), 7u) << ::testing::PrintToString(before);
  // One entry per resource, each with every use; the silences are the
  // checker's entries (no second, file-less entry of the same silence).
  EXPECT_EQ(std::vector<std::string>(before.begin(), before.begin() + 4),
            (std::vector<std::string>{
                "<dir>/_MIDI_SIL1000.mid type=9 state=0 fixed=0 size=31 refs=main.cw:20",
                "<dir>/song.MID type=9 state=0 fixed=0 size=-1 refs=main.cw:20",
                "<dir>/voice.WAV type=2 state=0 fixed=0 size=-1 refs=main.cw:10,main.cw:30",
                "C:\\{500}.sil type=11 state=0 fixed=0 size=-1 refs=main.cw:10"}));

  // The source at line 10 now reads voice2 and a longer silence.
  I_PrjStatAudioEquInfo* updated = systematizer_.UpdateEquation(
      "voice<CH1>+[500msec]", "voice2<CH1>+[700msec]", "main.cw", 10, 3, &folders_, nullptr,
      "tag");
  ASSERT_NE(updated, nullptr) << ::testing::PrintToString(Lines());
  ASSERT_NE(Systematize("voice2<CH1>+[700msec]", 10), nullptr);
  const std::vector<std::string> after = Statistics();
  EXPECT_EQ(std::vector<std::string>(after.begin(), after.begin() + 5),
            (std::vector<std::string>{
                "<dir>/_MIDI_SIL1000.mid type=9 state=0 fixed=0 size=31 refs=main.cw:20",
                "<dir>/song.MID type=9 state=0 fixed=0 size=-1 refs=main.cw:20",
                "<dir>/voice.WAV type=2 state=0 fixed=0 size=-1 refs=main.cw:30",
                "<dir>/voice2.WAV type=2 state=0 fixed=0 size=-1 refs=main.cw:10",
                "C:\\{700}.sil type=11 state=0 fixed=0 size=-1 refs=main.cw:10"}));
  EXPECT_EQ(after.size(), 8u) << ::testing::PrintToString(after);
  EXPECT_EQ(updated, first);
  EXPECT_STRNE(first->GetKey(), oldKey.GetText());
  EXPECT_EQ(hub_.FindAudioEquInfo(oldKey.GetText()), nullptr);
  EXPECT_STREQ(MainPartOf(first)->GetText(), "tag");
  EXPECT_EQ(Lines(), std::vector<std::string>{});
}

TEST_F(ResSystematizerTest, ModeThreeKeysAndNamesTheEquationAndFillsTheCallersRecord) {
  C_ResInfo info;
  I_PrjStatAudioEquInfo* entry = Systematize("voice<CH1>+[500msec]", 10, 3, &info);
  ASSERT_NE(entry, nullptr);
  const std::string key = entry->GetKey();
  EXPECT_EQ(key.front(), '(');
  EXPECT_EQ(key.back(), ')');
  char name[16];
  std::snprintf(name, sizeof(name), "_$%08X$_", entry->GetId());
  EXPECT_STREQ(entry->GetName(), name);
  EXPECT_EQ(info.GetText(), key);
  EXPECT_STREQ(info.GetName(), name);
  EXPECT_EQ(info.GetProperty1(), 0);
  EXPECT_EQ(MainPartOf(entry)->GetValue3(), 2) << "the size is the item count";
  // The same text again is the same entry with a second use.
  EXPECT_EQ(Systematize("voice<CH1>+[500msec]", 11), entry);
  EXPECT_EQ(Refs(entry->GetSourceRefs()), "main.cw:10,main.cw:11");
}

TEST_F(ResSystematizerTest, EquationsOfChipsWhoseListsCannotPrintGetTheirOwnTextAsKey) {
  I_PrjStatAudioEquInfo* first = Systematize("voice", 10, 3, nullptr, "R210A");
  I_PrjStatAudioEquInfo* second = Systematize("voice2", 11, 3, nullptr, "R210A");
  ASSERT_NE(first, nullptr) << ::testing::PrintToString(Lines());
  ASSERT_NE(second, nullptr);
  EXPECT_NE(first, second);
  EXPECT_STREQ(first->GetKey(), "(voice)");
  EXPECT_STREQ(second->GetKey(), "(voice2)");
}

TEST_F(ResSystematizerTest, RefusesNullTextsAndUnknownModes) {
  C_ResInfo info;
  EXPECT_EQ(systematizer_.Systematize(nullptr, "main.cw", 1, &info, 3, &folders_, nullptr, nullptr),
            nullptr);
  EXPECT_EQ(systematizer_.Systematize("voice<CH1>", "main.cw", 2, &info, 5, &folders_, nullptr,
                                      nullptr),
            nullptr);
  EXPECT_EQ(systematizer_.Systematize("voice<CH1>", "main.cw", 3, &info, 0, &folders_, nullptr,
                                      nullptr),
            nullptr);
  EXPECT_EQ(Lines(), (std::vector<std::string>{
                         "3 main.cw(1): Error: Error! \tequation parsing fail.",
                         "3 main.cw(2): Error: Error! voice<CH1>\tequation parsing fail.",
                         "3 main.cw(3): Error: Error! voice<CH1>\tequation parsing fail."}));
  EXPECT_EQ(Statistics(), std::vector<std::string>{});
}

TEST_F(ResSystematizerTest, ModeOneNamesFixAndForceTheEquationsResources) {
  C_ResInfo info;
  info.SetName("Intro");
  info.SetProperty1(1);
  info.SetProperty3(7);
  I_PrjStatAudioEquInfo* entry = Systematize("voice<CH1>", 10, 1, &info);
  ASSERT_NE(entry, nullptr);
  EXPECT_STREQ(entry->GetName(), "Intro");
  EXPECT_EQ(MainPartOf(entry)->GetValue4(), 7);
  EXPECT_EQ(Statistics().front(), "<dir>/voice.WAV type=2 state=1 fixed=0 size=-1 refs=main.cw:10");
  // Found by name with another caller's name: a second entry of that key.
  C_ResInfo other;
  other.SetName("Outro");
  other.SetProperty1(0);
  I_PrjStatAudioEquInfo* second = Systematize("voice<CH1>", 11, 1, &other);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second, entry);
  EXPECT_STREQ(second->GetKey(), entry->GetKey());
  EXPECT_STREQ(second->GetName(), "Outro");
}

TEST_F(ResSystematizerTest, AnUpdateRecordsTheUseOfAResourceTheHubAlreadyKnew) {
  ASSERT_NE(Systematize("voice2<CH1>", 40), nullptr);
  ASSERT_NE(Systematize("voice<CH1>", 10), nullptr);
  ASSERT_NE(systematizer_.UpdateEquation("voice<CH1>", "voice2<CH1>", "main.cw", 10, 3,
                                         &folders_, nullptr, nullptr),
            nullptr);
  // Line 40 goes; voice2 is still used at line 10 and must stay.
  ASSERT_EQ(systematizer_.DeleteEquation("voice2<CH1>", "main.cw", 40, 3, &folders_, nullptr), 1);
  const std::vector<std::string> rows = Statistics();
  ASSERT_GE(rows.size(), 1u);
  EXPECT_EQ(rows.front(), "<dir>/voice2.WAV type=2 state=0 fixed=0 size=-1 refs=main.cw:10");
}

TEST_F(ResSystematizerTest, AFailedUpdateTakesBackOnlyTheReferencesItCreated) {
  ASSERT_NE(Systematize("voice<CH1>", 10), nullptr);
  const std::vector<std::string> before = Statistics();
  // The old text was never recorded: the update fails after the new text
  // recorded song (new) and voice (already used at line 10).
  EXPECT_EQ(systematizer_.UpdateEquation("voice2<CH1>", "voice<CH1>+song<MIDI1>", "main.cw", 10,
                                         3, &folders_, nullptr, nullptr),
            nullptr);
  EXPECT_EQ(Statistics(), before);
  ASSERT_EQ(Lines().size(), 1u);
  EXPECT_EQ(Lines()[0].substr(0, 30), "3 main.cw(10): Error: Error! (");
  EXPECT_NE(Lines()[0].find(")\tequation not found."), std::string::npos) << Lines()[0];
}

TEST_F(ResSystematizerTest, ReplacingAtTheSamePositionKeepsTheSharedResources) {
  C_ResInfo info;
  info.SetName("Intro");
  info.SetProperty1(0);
  ASSERT_NE(Systematize("voice<CH1>+[500msec]", 10, 1, &info), nullptr);
  I_EquationItemList* list = nullptr;
  I_PrjStatAudioEquInfo* entry = systematizer_.ReplaceEquation(
      "Intro", "voice<CH1>+[700msec]", "main.cw", 10, "main.cw", 10, &folders_, &list);
  ASSERT_NE(entry, nullptr) << ::testing::PrintToString(Lines());
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->GetCount(), 2);
  EXPECT_STREQ(entry->GetReplaceName(), list->FormatEquation());
  list->Release();
  EXPECT_EQ(Statistics()[0], "<dir>/voice.WAV type=2 state=0 fixed=0 size=-1 refs=main.cw:10");
  EXPECT_EQ(Statistics()[1], "C:\\{700}.sil type=11 state=1 fixed=0 size=-1 refs=main.cw:10");
  EXPECT_EQ(Statistics().size(), 3u) << "the old silence has gone";

  // A replacement whose new text fails leaves every use as it was.
  const std::vector<std::string> before = Statistics();
  EXPECT_EQ(systematizer_.ReplaceEquation("Intro", "voice<CH1>+missing<CH1>", "main.cw", 10,
                                          "main.cw", 10, &folders_, nullptr),
            nullptr);
  EXPECT_EQ(Statistics(), before);
}

TEST_F(ResSystematizerTest, ResetMarksClearsEveryFixedBitAndTagButKeepsTheOtherFlags) {
  C_ResInfo info;
  info.SetName("Intro");
  info.SetProperty1(1);
  I_PrjStatAudioEquInfo* equation = Systematize("voice<CH1>", 10, 1, &info);
  ASSERT_NE(equation, nullptr);
  C_ResInfo file;
  file.SetProperty5(2);
  file.SetProperty1(1);
  I_PrjStatResInfo* voice =
      systematizer_.AddFileResource("voice", "main.cw", 11, &file, 1, &folders_, "marked");
  ASSERT_NE(voice, nullptr);
  voice->SetValue7(voice->GetValue7() | 4);
  ASSERT_EQ(voice->GetValue7(), 5);
  ASSERT_EQ(equation->GetValue7() & 1, 1);
  systematizer_.ResetMarks();
  EXPECT_EQ(voice->GetValue7(), 4);
  EXPECT_EQ(equation->GetValue7() & 1, 0);
  EXPECT_STREQ(MainPartOf(voice)->GetText(), "");
  // The values a caller sets directly.
  systematizer_.SetResourceValues(voice, 9, 1, 2, 3, 4);
  systematizer_.SetResourceValues(nullptr, 9, 1, 2, 3, 4);
  EXPECT_EQ(voice->GetIndex(), 9);
  EXPECT_EQ(MainPartOf(voice)->GetValue1(), 1);
  EXPECT_EQ(MainPartOf(voice)->GetValue2(), 2);
  EXPECT_EQ(MainPartOf(voice)->GetValue4(), 3);
  EXPECT_EQ(MainPartOf(voice)->GetValue3(), 4);
}

// The kind rules, entry by entry: what a use of each kind does to a new
// resource, to one in state 0 and to a fixed one, and what the forced flag
// adds for an equation's resources.
TEST_F(ResSystematizerTest, KindRulesDecideTheStateOfEachResource) {
  enum Start { kNew, kStateZero, kStateOne, kFixedMinusOne, kFixedOne };
  struct Case {
    Start start;
    int32_t kind, type;
    int forced;  // -1: AddOrUpdateResource, else AddOrUpdateEquationResource with it
    int32_t state, fixed, fourth;
  } cases[] = {
      // A new resource.
      {kNew, 1, 2, -1, 0, 1, 1},  {kNew, 2, 2, -1, 1, 1, 1},   {kNew, 3, 2, -1, 1, 0, 1},
      {kNew, 4, 2, -1, 0, 0, 1},  {kNew, 5, 2, -1, -1, 0, 1},  {kNew, 6, 2, -1, -1, 0, 1},
      {kNew, 7, 2, -1, 1, 0, 1},  {kNew, 8, 130, -1, 0, 0, 1}, {kNew, 8, 2, -1, -1, 0, 1},
      {kNew, 9, 2, -1, 1, 0, 1},
      // State 0 stays 0 under kinds 3 to 9; kinds 1 and 2 move and fix it.
      {kStateZero, 3, 2, -1, 0, 0, 1}, {kStateZero, 5, 2, -1, 0, 0, 1},
      {kStateZero, 7, 2, -1, 0, 0, 1}, {kStateZero, 9, 2, -1, 0, 0, 1},
      {kStateZero, 2, 2, -1, 1, 1, 1}, {kStateZero, 1, 2, -1, 0, 1, 1},
      // A fixed resource keeps its state under the equation kinds.
      {kFixedMinusOne, 3, 2, -1, -1, 1, 1}, {kFixedMinusOne, 8, 130, -1, -1, 1, 1},
      {kFixedMinusOne, 9, 2, 1, -1, 1, 1},
      // Kind 4 on a fixed resource in state 1 clears the fourth value.
      {kFixedOne, 4, 2, -1, 1, 1, 0}, {kStateOne, 4, 2, -1, 0, 0, 1},
      // The forced flag for an equation's resources that are not fixed.
      {kNew, 5, 2, 0, 0, 0, 1},  {kNew, 5, 2, 1, 1, 0, 1},  {kNew, 9, 2, 0, 0, 0, 1},
      {kNew, 9, 2, 1, 1, 0, 1},  {kNew, 8, 2, 1, 0, 0, 1},  {kNew, 6, 2, 1, 1, 0, 1},
      {kNew, 6, 2, 0, -1, 0, 1}, {kStateZero, 6, 2, 1, 0, 0, 1}, {kStateZero, 9, 2, 1, 0, 0, 1},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string key = "/snd/k" + std::to_string(n++) + ".wav";
    SCOPED_TRACE(key + " kind " + std::to_string(c.kind) + " forced " + std::to_string(c.forced));
    if (c.start != kNew) {
      I_PrjStatResInfo* entry = hub_.AddResInfo(key.c_str(), "a.cw", 1);
      MainPartOf(entry)->SetValue1(c.start == kStateZero ? 0 : c.start == kFixedMinusOne ? -1 : 1);
      MainPartOf(entry)->SetValue5(1);
      entry->SetIndex(c.type);
      SetFixed(entry, c.start == kFixedMinusOne || c.start == kFixedOne);
    }
    I_PrjStatResInfo* entry =
        c.forced < 0
            ? systematizer_.AddOrUpdateResource(key.c_str(), "b.cw", 2, c.kind, c.type)
            : systematizer_.AddOrUpdateEquationResource(key.c_str(), "b.cw", 2, c.kind, c.type,
                                                        c.forced);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(MainPartOf(entry)->GetValue1(), c.state);
    EXPECT_EQ(IsFixed(entry) ? 1 : 0, c.fixed);
    EXPECT_EQ(MainPartOf(entry)->GetValue5(), c.fourth);
    EXPECT_EQ(entry->GetIndex(), c.type);
    EXPECT_EQ(Refs(entry->GetSourceRefs()), c.start == kNew ? "b.cw:2" : "a.cw:1,b.cw:2");
  }
  EXPECT_EQ(systematizer_.AddOrUpdateResource(nullptr, "b.cw", 2, 3, 2), nullptr);
}

TEST_F(ResSystematizerTest, AFixedResourceInStateOneForcesTheOthersOfItsEquation) {
  C_ResInfo file;
  file.SetProperty5(2);
  file.SetProperty1(1);
  ASSERT_NE(systematizer_.AddFileResource("voice", "main.cw", 1, &file, 1, &folders_, nullptr),
            nullptr);
  // Mode 1 with a caller's state of -1: kind 5, not forced by the mode.
  C_ResInfo info;
  info.SetName("Both");
  ASSERT_NE(Systematize("voice<CH1>+voice2<CH1>", 10, 1, &info), nullptr);
  C_ResInfo alone;
  alone.SetName("Alone");
  folder_.Write("voice3.wav", WaveBytes(8000));
  I_PrjStatAudioEquInfo* unforced = Systematize("voice3<CH1>", 11, 1, &alone);
  ASSERT_NE(unforced, nullptr);
  const std::vector<std::string> rows = Statistics();
  EXPECT_EQ(std::vector<std::string>(rows.begin(), rows.begin() + 3),
            (std::vector<std::string>{
                "<dir>/voice.WAV type=2 state=1 fixed=1 size=0 refs=main.cw:1,main.cw:10",
                "<dir>/voice2.WAV type=2 state=1 fixed=0 size=-1 refs=main.cw:10",
                "<dir>/voice3.WAV type=2 state=0 fixed=0 size=-1 refs=main.cw:11"}));
  EXPECT_EQ(rows[3], "voice3<CH1,8000,FORMAT=WAV> name=Alone state=0 refs=main.cw:11");
  EXPECT_EQ(rows[4],
            "voice<CH1,8000,FORMAT=WAV>+voice2<CH1,8000,FORMAT=WAV> name=Both state=1 "
            "refs=main.cw:10");
}

TEST_F(ResSystematizerTest, AnEquationKnownByNameIsCheckedFromItsOwnText) {
  C_ResInfo info;
  info.SetName("Intro");
  info.SetProperty1(1);
  I_PrjStatAudioEquInfo* entry = Systematize("voice<CH1>+[500msec]", 10, 1, &info);
  ASSERT_NE(entry, nullptr);
  // The source names the equation by its name now.
  C_ResInfo again;
  again.SetName("intro");
  again.SetProperty1(1);
  EXPECT_EQ(Systematize("Intro", 15, 1, &again), entry) << ::testing::PrintToString(Lines());
  EXPECT_STREQ(again.GetText(), entry->GetKey());
  EXPECT_EQ(Statistics(), (std::vector<std::string>{
                              "<dir>/voice.WAV type=2 state=1 fixed=0 size=-1 "
                              "refs=main.cw:10,main.cw:15",
                              "C:\\{500}.sil type=11 state=1 fixed=0 size=-1 "
                              "refs=main.cw:10,main.cw:15",
                              "voice<CH1,8000,FORMAT=WAV>+([500msec]) name=Intro state=1 "
                              "refs=main.cw:10,main.cw:15"}));
}

// The uses of an equation's items go to the resources a look-up finds at
// the time of the use: one that joins the hub while the earlier items are
// recorded, ahead in key order of the one a later item named before, takes
// that item's use.
TEST_F(ResSystematizerTest, AResourceJoiningWhileAnEquationIsRecordedTakesTheLaterUses) {
  C_JoiningSystematizer joining(&window_, &hub_);
  C_ResInfo info;
  ASSERT_NE(joining.Systematize("voice<CH1>+voice2<CH1>", "main.cw", 10, &info, 3, &folders_,
                                nullptr, nullptr),
            nullptr);
  // The second item's use and kind rule went to the resource that joined;
  // the checker's own entry keeps only what the check recorded.
  const std::vector<std::string> rows = Statistics();
  ASSERT_EQ(rows.size(), 4u) << ::testing::PrintToString(rows);
  EXPECT_EQ(std::vector<std::string>(rows.begin(), rows.begin() + 3),
            (std::vector<std::string>{
                "/a/voice2.wav type=0 state=0 fixed=0 size=0 refs=main.cw:10,other.cw:5",
                "<dir>/voice.WAV type=2 state=0 fixed=0 size=-1 refs=main.cw:10",
                "<dir>/voice2.WAV type=2 state=-1 fixed=0 size=-1 refs=main.cw:10"}));
}

TEST_F(ResSystematizerTest, DeletingAnEquationDropsItsUsesAndOnlyThose) {
  ASSERT_NE(Systematize("voice<CH1>+[500msec]", 10), nullptr);
  ASSERT_NE(Systematize("voice<CH1>", 20), nullptr);
  I_EquationItemList* list = nullptr;
  EXPECT_EQ(
      systematizer_.DeleteEquation("voice<CH1>+[500msec]", "main.cw", 10, 3, &folders_, &list),
      1);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->GetCount(), 2);
  list->Release();
  EXPECT_EQ(Statistics(), (std::vector<std::string>{
                              "<dir>/voice.WAV type=2 state=0 fixed=0 size=-1 refs=main.cw:20",
                              "(voice<CH1,8000,FORMAT=WAV>) name=_$00000002$_ state=0 "
                              "refs=main.cw:20"}));
  // An equation no source recorded, and one the checker refuses.
  EXPECT_EQ(systematizer_.DeleteEquation("voice2<CH1>", "main.cw", 30, 3, &folders_, nullptr), 0);
  EXPECT_EQ(systematizer_.DeleteEquation("voice<CH1", "main.cw", 31, 3, &folders_, nullptr), 0);
  EXPECT_EQ(systematizer_.DeleteEquation("voice<CH1>", "main.cw", 32, 9, &folders_, nullptr), 0);
  EXPECT_EQ(Lines(), (std::vector<std::string>{
                         "3 main.cw(30): Error: Error! (voice2<CH1,8000,FORMAT=WAV>)\tequation "
                         "not found.",
                         "3 main.cw(31): Error: Parser parse equation fail!",
                         "3 main.cw(32): Error: Error! voice<CH1>\tequation parsing fail."}));
  EXPECT_EQ(Statistics().size(), 2u);
}

TEST_F(ResSystematizerTest, ReplacingMovesTheUseToTheNewPosition) {
  C_ResInfo info;
  info.SetName("Intro");
  info.SetProperty1(0);
  I_PrjStatAudioEquInfo* intro = Systematize("voice<CH1>", 10, 1, &info);
  ASSERT_NE(intro, nullptr);
  EXPECT_EQ(systematizer_.ReplaceEquation("Intro", "voice2<CH1>", "main.cw", 10, "other.cw", 5,
                                          &folders_, nullptr),
            intro);
  EXPECT_STREQ(intro->GetReplaceName(), "voice2<CH1,8000,FORMAT=WAV>");
  // The old resource has lost its only use; the new one starts in state 1.
  EXPECT_EQ(Statistics().front(),
            "<dir>/voice2.WAV type=2 state=1 fixed=0 size=-1 refs=other.cw:5");
  EXPECT_EQ(Statistics().size(), 2u);

  // An unknown name gives null and says nothing.
  EXPECT_EQ(systematizer_.ReplaceEquation("Outro", "voice<CH1>", "main.cw", 10, "other.cw", 6,
                                          &folders_, nullptr),
            nullptr);
  EXPECT_EQ(Lines(), std::vector<std::string>{});

  // A second replacement starts from the text of the first: voice2 loses
  // its use, voice3 gains one.
  folder_.Write("voice3.wav", WaveBytes(8000));
  EXPECT_EQ(systematizer_.ReplaceEquation("Intro", "voice3<CH1>", "other.cw", 5, "main.cw", 12,
                                          &folders_, nullptr),
            intro);
  EXPECT_EQ(Statistics().front(),
            "<dir>/voice3.WAV type=2 state=1 fixed=0 size=-1 refs=main.cw:12");
  EXPECT_EQ(Statistics().size(), 2u);

  // The old text no longer checks (its file is gone): its position is
  // told, and the new text's use is taken back.
  const std::vector<std::string> before = Statistics();
  ASSERT_TRUE(platform::DeleteFile(folder_ / "voice3.wav"));
  EXPECT_EQ(systematizer_.ReplaceEquation("Intro", "voice<CH1>", "main.cw", 12, "other.cw", 7,
                                          &folders_, nullptr),
            nullptr);
  EXPECT_EQ(Lines(),
            (std::vector<std::string>{
                "3 main.cw(12): (12) Get speech information fail. <dir>/voice3.WAV: not found",
                "3 main.cw(12): Error: Error! voice3<CH1,8000,FORMAT=WAV>\tequation parsing "
                "fail."}));
  EXPECT_EQ(Statistics(), before);
}

// ---- Resource files --------------------------------------------------------------------

TEST_F(ResSystematizerTest, FileResourcesAreAddedReplacedAndRemoved) {
  C_ResInfo info;
  info.SetProperty5(2);
  I_PrjStatResInfo* voice =
      systematizer_.AddFileResource("voice", "main.cw", 5, &info, 3, &folders_, "t1");
  ASSERT_NE(voice, nullptr);
  EXPECT_EQ(Relative(info.GetText()), "<dir>/voice.WAV");
  EXPECT_EQ(info.GetProperty1(), -1);

  // Mode 2 records nothing; a missing name is reported.
  EXPECT_EQ(systematizer_.AddFileResource("voice2", "main.cw", 6, &info, 2, &folders_, nullptr),
            nullptr);
  EXPECT_EQ(systematizer_.AddFileResource("gone", "main.cw", 7, &info, 3, &folders_, nullptr),
            nullptr);
  EXPECT_EQ(systematizer_.AddFileResource("/no/such/file.wav", "main.cw", 8, &info, 3, &folders_,
                                          nullptr),
            nullptr);
  EXPECT_EQ(Lines(), (std::vector<std::string>{
                         "3 main.cw(7): Error: Error! gone not found, or format error",
                         "3 main.cw(8): Error: Error! /no/such/file.wav not found."}));

  // Replacing a resource by itself keeps it and its use.
  I_PrjStatResInfo* same =
      systematizer_.ReplaceFileResource("voice", "voice", "main.cw", 5, &info, 3, &folders_, "t2");
  ASSERT_EQ(same, voice);
  EXPECT_EQ(Statistics(), (std::vector<std::string>{
                              "<dir>/voice.WAV type=2 state=-1 fixed=0 size=0 refs=main.cw:5"}));
  // Replacing by another file moves the use.
  I_PrjStatResInfo* other =
      systematizer_.ReplaceFileResource("voice", "voice2", "main.cw", 5, &info, 3, &folders_, "");
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(Statistics(), (std::vector<std::string>{
                              "<dir>/voice2.WAV type=2 state=-1 fixed=0 size=0 refs=main.cw:5"}));
  EXPECT_EQ(systematizer_.DeleteFileResource("voice2", "main.cw", 5), 1);
  EXPECT_EQ(systematizer_.DeleteFileResource("voice2", "main.cw", 5), 0);
  EXPECT_EQ(Statistics(), std::vector<std::string>{});
}

TEST_F(ResSystematizerTest, AFileIsKnownOnlyUnderItsOwnTypeAndModeTwoRecordsNothing) {
  folder_.Write("voice.src", WaveBytes(8000));
  C_ResInfo wave;
  wave.SetProperty5(2);
  I_PrjStatResInfo* voice =
      systematizer_.AddFileResource("voice", "main.cw", 1, &wave, 3, &folders_, nullptr);
  ASSERT_NE(voice, nullptr);
  // Mode 2: the known entry as it is, without this use.
  EXPECT_EQ(systematizer_.AddFileResource("voice", "main.cw", 2, &wave, 2, &folders_, nullptr),
            voice);
  // The same name asked for as another type is another file.
  C_ResInfo source;
  source.SetProperty5(1);
  I_PrjStatResInfo* other =
      systematizer_.AddFileResource("voice", "main.cw", 3, &source, 3, &folders_, nullptr);
  ASSERT_NE(other, nullptr);
  EXPECT_NE(other, voice);
  EXPECT_EQ(Statistics(), (std::vector<std::string>{
                              "<dir>/voice.SRC type=1 state=-1 fixed=0 size=0 refs=main.cw:3",
                              "<dir>/voice.WAV type=2 state=-1 fixed=0 size=0 refs=main.cw:1"}));
  EXPECT_EQ(Lines(), std::vector<std::string>{});
}

TEST_F(ResSystematizerTest, ASourceFileIsResolvedForAKnownResource) {
  C_ResInfo info;
  info.SetProperty5(2);
  I_PrjStatResInfo* voice =
      systematizer_.AddFileResource("voice", "main.cw", 1, &info, 3, &folders_, nullptr);
  ASSERT_NE(voice, nullptr);
  EXPECT_EQ(systematizer_.ResolveResourceSource("voice", "voice2", "main.cw", 2, &info, &folders_),
            voice);
  EXPECT_EQ(Relative(voice->GetSourceText()), "<dir>/voice2.WAV");
  // A source that cannot be found is reported and changes nothing.
  EXPECT_EQ(systematizer_.ResolveResourceSource("voice", "gone", "main.cw", 3, &info, &folders_),
            voice);
  EXPECT_EQ(Relative(voice->GetSourceText()), "<dir>/voice2.WAV");
  // An unknown resource: null, and nothing said.
  EXPECT_EQ(systematizer_.ResolveResourceSource("nothing", "voice2", "main.cw", 4, &info,
                                                &folders_),
            nullptr);
  EXPECT_EQ(Lines(), (std::vector<std::string>{
                         "3 main.cw(3): Error: Error! gone not found, or format error"}));
}

TEST_F(ResSystematizerTest, ReplacingAFileResourceByASilenceOrAnUnknownOne) {
  C_ResInfo info;
  info.SetProperty5(2);
  ASSERT_NE(systematizer_.AddFileResource("voice", "main.cw", 1, &info, 3, &folders_, nullptr),
            nullptr);
  const std::vector<std::string> before = Statistics();
  // An unknown old name, a new name that cannot be found, and mode 2.
  EXPECT_EQ(systematizer_.ReplaceFileResource("nothing", "voice2", "main.cw", 1, &info, 3,
                                              &folders_, nullptr),
            nullptr);
  EXPECT_EQ(systematizer_.ReplaceFileResource("voice", "gone", "main.cw", 1, &info, 3, &folders_,
                                              nullptr),
            nullptr);
  EXPECT_EQ(systematizer_.ReplaceFileResource("voice", "voice2", "main.cw", 1, &info, 2,
                                              &folders_, nullptr),
            nullptr);
  EXPECT_EQ(Statistics(), before);
  EXPECT_EQ(Lines(), (std::vector<std::string>{
                         "3 main.cw(1): Error: Error! nothing not found, or format error",
                         "3 main.cw(1): Error: Error! gone not found, or format error"}));
  // A silence is named by a path that has no file behind it.
  C_ResInfo silence;
  silence.SetProperty5(11);
  I_PrjStatResInfo* entry = systematizer_.ReplaceFileResource(
      "voice", "C:\\{300}.sil", "main.cw", 1, &silence, 4, &folders_, "moved");
  ASSERT_NE(entry, nullptr);
  EXPECT_STREQ(silence.GetText(), "C:\\{300}.sil");
  EXPECT_STREQ(MainPartOf(entry)->GetText(), "moved");
  EXPECT_EQ(Statistics(), (std::vector<std::string>{
                              "C:\\{300}.sil type=11 state=1 fixed=0 size=0 refs=main.cw:1"}));
}

TEST_F(ResSystematizerTest, AnInstrumentInModeFourEndsInStateOneAndModeOneFixes) {
  folder_.Write("piano.ins", "instrument");
  C_ResInfo info;
  info.SetProperty5(10);
  ASSERT_NE(systematizer_.AddFileResource("piano", "main.cw", 1, &info, 4, &folders_, nullptr),
            nullptr);
  EXPECT_EQ(info.GetProperty1(), 1);
  C_ResInfo fixed;
  fixed.SetProperty5(2);
  fixed.SetProperty1(0);
  ASSERT_NE(systematizer_.AddFileResource("voice", "main.cw", 2, &fixed, 1, &folders_, nullptr),
            nullptr);
  EXPECT_EQ(fixed.GetProperty1(), 0);
  // A fixed resource in state 0 stays 0 under the equation kinds.
  ASSERT_NE(Systematize("voice<CH1>", 3, 4), nullptr);
  EXPECT_EQ(Statistics()[1], "<dir>/voice.WAV type=2 state=0 fixed=1 size=0 refs=main.cw:2,main.cw:3");
}

TEST_F(ResSystematizerTest, FrameFilesRecordEveryFrameAndAFailureKeepsWhatWasRecorded) {
  folder_.Write("a.bmp", "BM");
  folder_.Write("b.bmp", "BM");
  folder_.Write("walk.lfm", "a.bmp\r\nart/b.bmp\r\n");
  C_ResInfo info;
  info.SetProperty5(129);
  info.SetProperty3(64);
  I_PrjStatResInfo* walk =
      systematizer_.AddFileResource("walk", "main.cw", 5, &info, 3, &folders_, nullptr);
  ASSERT_NE(walk, nullptr) << ::testing::PrintToString(Lines());
  EXPECT_EQ(Statistics(), (std::vector<std::string>{
                              "<dir>/a.bmp type=130 state=0 fixed=0 size=0 refs=main.cw:5",
                              "<dir>/b.bmp type=130 state=0 fixed=0 size=0 refs=main.cw:5",
                              "<dir>/walk.LFM type=129 state=0 fixed=0 size=64 refs=main.cw:5"}));

  // The frame file now names a frame that does not exist: the use of the
  // known frame file stays, no frame gets the new use.
  folder_.Write("walk.lfm", "a.bmp\nc.bmp\n");
  EXPECT_EQ(systematizer_.AddFrameFileResource("walk", "main.cw", 6, &info, 3, &folders_, nullptr),
            nullptr);
  EXPECT_EQ(Lines(), (std::vector<std::string>{
                         "3 main.cw(6): Error: Error! c.bmp defined in walk.LFM not found in "
                         "search path"}));
  EXPECT_EQ(Statistics(),
            (std::vector<std::string>{
                "<dir>/a.bmp type=130 state=0 fixed=0 size=0 refs=main.cw:5",
                "<dir>/b.bmp type=130 state=0 fixed=0 size=0 refs=main.cw:5",
                "<dir>/walk.LFM type=129 state=0 fixed=0 size=64 refs=main.cw:5,main.cw:6"}));
}

// In mode 4 the frames are forced: the first walk is skipped, and a frame
// missing in the second walk ends it keeping the frames recorded before.
TEST_F(ResSystematizerTest, AForcedFrameFileStopsAtAMissingFrameKeepingTheFramesBeforeIt) {
  folder_.Write("a.bmp", "BM");
  folder_.Write("b.bmp", "BM");
  folder_.Write("run.lfm", "a.bmp\nc.bmp\nb.bmp\n");
  C_ResInfo info;
  info.SetProperty5(129);
  EXPECT_EQ(systematizer_.AddFrameFileResource("run", "main.cw", 7, &info, 4, &folders_, nullptr),
            nullptr);
  EXPECT_EQ(Lines(), (std::vector<std::string>{
                         "3 main.cw(7): Error: Error! c.bmp not found in run.LFM"}));
  EXPECT_EQ(Statistics(), (std::vector<std::string>{
                              "<dir>/a.bmp type=130 state=1 fixed=0 size=0 refs=main.cw:7"}));
  // Mode 2 records nothing.
  window_.lines.clear();
  folder_.Write("run.lfm", "a.bmp\nb.bmp\n");
  EXPECT_EQ(systematizer_.AddFrameFileResource("run", "main.cw", 8, &info, 2, &folders_, nullptr),
            nullptr);
  EXPECT_EQ(Statistics().size(), 1u);
  // Now whole.
  I_PrjStatResInfo* run =
      systematizer_.AddFrameFileResource("run", "main.cw", 9, &info, 4, &folders_, nullptr);
  ASSERT_NE(run, nullptr);
  EXPECT_EQ(info.GetProperty1(), 1);
  EXPECT_EQ(Statistics().size(), 3u);
  EXPECT_EQ(Lines(), std::vector<std::string>{});
}

TEST_F(ResSystematizerTest, AFrameFileWithoutItsReaderLibraryRecordsNothing) {
  folder_.Write("a.bmp", "BM");
  folder_.Write("run.lfm", "a.bmp\n");
  // The chip information comes from the output folder, whatever the
  // library's folder is below.
  ASSERT_EQ(C_PartfactsLoader().LoadFrom(nullptr, va::test::BinDir()), 1);
  ScriptedBoxes boxes;
  C_ResInfo info;
  info.SetProperty5(129);
  {
    // The test program's folder holds no reader library.
    ScopedModule elsewhere(platform::ModuleFromAddress(reinterpret_cast<const void*>(&Refs)));
    EXPECT_EQ(
        systematizer_.AddFrameFileResource("run", "main.cw", 7, &info, 3, &folders_, nullptr),
        nullptr);
  }
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].caption, "ResSystematizer");
  EXPECT_EQ(Lines(), (std::vector<std::string>{
                         "3 (0): Error: Slabscan.Dll not found !!",
                         "3 main.cw(7): Error: Error! <dir>/run.LFM not found, or format error"}));
  EXPECT_EQ(Statistics(), std::vector<std::string>{});
}

// Within one file-information scope (one build) the uses of an equation
// after the first are answered by the first one's check.
class KeptEquationCheckTest : public ResSystematizerTest {
 protected:
  // What a use of the equation at `line` gave: its items with their files,
  // or "failed".
  std::vector<std::string> Use(const char* text, int32_t line, const char* chip = "R720") {
    C_ResSystematizer systematizer(&window_, chip, &hub_);
    C_ResInfo info;
    I_EquationItemList* list = nullptr;
    I_PrjStatAudioEquInfo* entry =
        systematizer.Systematize(text, "main.cw", line, &info, 3, &folders_, &list, nullptr);
    std::vector<std::string> items;
    for (int32_t i = 0; list && i < list->GetCount(); ++i)
      items.push_back(Describe(list->GetAt(i)) + " file=" + Relative(list->GetAt(i)->GetFilePath()));
    if (list) list->Release();
    if (!entry) items.push_back("failed");
    return items;
  }
};

TEST_F(KeptEquationCheckTest, ASoundChangedBetweenTwoBuildsIsReadAgain) {
  const char* equation = "voice<CH1>+[500msec]";
  {
    platform::FileInfoScope build;
    ASSERT_EQ(Use(equation, 10).front(),
              "1*voice<ch=CH1 rate=8000 tempo=0 vol=-1/-1/-1 pan=-1/-1 fmt=2 trig=-1 f3=-1> "
              "file=<dir>/voice.WAV");
    // The second use adds its own references as the first did.
    EXPECT_EQ(Use(equation, 20), Use(equation, 10));
    const std::vector<std::string> rows = Statistics();
    ASSERT_GE(rows.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(rows.begin(), rows.begin() + 2),
              (std::vector<std::string>{
                  "<dir>/voice.WAV type=2 state=0 fixed=0 size=-1 refs=main.cw:10,main.cw:20",
                  "C:\\{500}.sil type=11 state=0 fixed=0 size=-1 refs=main.cw:10,main.cw:20"}));
  }
  Wave("voice.wav", 16000);
  platform::FileInfoScope next;
  EXPECT_EQ(Use(equation, 10).front(),
            "1*voice<ch=CH1 rate=16000 tempo=0 vol=-1/-1/-1 pan=-1/-1 fmt=2 trig=-1 f3=-1> "
            "file=<dir>/voice.WAV");
  EXPECT_EQ(Lines(), std::vector<std::string>{});
}

TEST_F(KeptEquationCheckTest, AUseWhoseCheckSpokeOrFailedIsCheckedAndReportedAgain) {
  Wave("fast.wav", 30000);
  struct Case {
    const char* what;
    const char* chip;
    const char* equation;
    bool passes;
    std::string line;  // what one use reports, "N" standing for its line
    int times = 1;     // how often one use reports it
  };
  const std::vector<Case> cases = {
      {"a warning", "R210A", "voice<CH1,VOL=200>", true,
       "2 main.cw(N): (N)200 volume over size for R210A 0-127"},
      {"a rate warning", "R210A", "fast<CH1>", true,
       "2 main.cw(N): (N)fast sample rate over 22528Hz in system clock 8192000Hz. "},
      // A refused channel: once for the audio side, once for the MIDI side.
      {"a failed check", "R720", "voice<CH9>", false,
       "3 main.cw(N): Error: Channel (8) of resource 'voice' out of range!", 2},
      {"a failed sound check", "R370A", "voice<CH2>", false, "3 main.cw(N): (N)Set speech channel"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    window_.lines.clear();
    platform::FileInfoScope build;
    for (int32_t line : {10, 20, 30}) {
      const std::vector<std::string> items = Use(c.equation, line, c.chip);
      EXPECT_EQ(items.back() == "failed", !c.passes) << line;
    }
    std::vector<std::string> expected;
    for (const char* line : {"10", "20", "30"}) {
      std::string text = c.line;
      for (size_t at = text.find('N'); at != std::string::npos; at = text.find('N', at))
        text.replace(at, 1, line);
      expected.insert(expected.end(), static_cast<size_t>(c.times), text);
    }
    EXPECT_EQ(Lines(), expected);
  }
}

TEST_F(KeptEquationCheckTest, AKeptCheckAnswersOnlyItsOwnChipAndClock) {
  Wave("fast.wav", 30000);
  struct Case {
    const char* what;
    const char* firstChip;
    int32_t firstClock;
    const char* secondChip;
    int32_t secondClock;
    std::vector<std::string> secondLines;
  };
  const std::vector<Case> cases = {
      {"another chip", "R720", 8192000, "R210A", 8192000,
       {"2 main.cw(20): (20)fast sample rate over 22528Hz in system clock 8192000Hz. "}},
      {"another clock", "R210A", 32768000, "R210A", 8192000,
       {"2 main.cw(20): (20)fast sample rate over 22528Hz in system clock 8192000Hz. "}},
      {"the same chip and clock", "R720", 8192000, "R720", 8192000, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    platform::FileInfoScope build;
    CueWeave()->SetSystemClockFrequency(c.firstClock);
    // The first use records the sound; the second, which records nothing,
    // is the one kept.
    ASSERT_NE(Use("fast<CH1>", 5, c.firstChip).back(), "failed");
    ASSERT_NE(Use("fast<CH1>", 10, c.firstChip).back(), "failed");
    EXPECT_EQ(Lines(), std::vector<std::string>{});
    CueWeave()->SetSystemClockFrequency(c.secondClock);
    ASSERT_NE(Use("fast<CH1>", 20, c.secondChip).back(), "failed");
    EXPECT_EQ(Lines(), c.secondLines);
    window_.lines.clear();
  }
}

TEST_F(KeptEquationCheckTest, AResourceTheHubNoLongerKnowsIsRecordedAgain) {
  platform::FileInfoScope build;
  ASSERT_NE(Use("voice<CH1>", 10).back(), "failed");
  ASSERT_NE(Use("voice<CH1>", 15).back(), "failed");
  // The source's uses go, and with them the resource only it used.
  ASSERT_EQ(hub_.RemoveSrcFile("main.cw"), 1);
  ASSERT_EQ(Statistics(), std::vector<std::string>{});
  ASSERT_NE(Use("voice<CH1>", 20).back(), "failed");
  EXPECT_EQ(Statistics().front(), "<dir>/voice.WAV type=2 state=0 fixed=0 size=-1 refs=main.cw:20");
  EXPECT_EQ(Lines(), std::vector<std::string>{});
}

TEST_F(KeptEquationCheckTest, AResourceWhoseTypeCodeChangedIsCheckedWithItsNewCode) {
  platform::FileInfoScope build;
  ASSERT_NE(Use("voice<CH1>", 10).back(), "failed");
  ASSERT_EQ(Use("voice<CH1>", 15).front(),
            "1*voice<ch=CH1 rate=8000 tempo=0 vol=-1/-1/-1 pan=-1/-1 fmt=2 trig=-1 f3=-1> "
            "file=<dir>/voice.WAV");
  I_PrjStatResInfo* voice = hub_.FindResInfoByFile("voice");
  ASSERT_NE(voice, nullptr);
  voice->SetIndex(3);
  EXPECT_EQ(Use("voice<CH1>", 20).front(),
            "1*voice<ch=CH1 rate=8000 tempo=0 vol=-1/-1/-1 pan=-1/-1 fmt=3 trig=-1 f3=-1> "
            "file=<dir>/voice.WAV");
  EXPECT_EQ(Lines(), std::vector<std::string>{});
}

// A kept check whose look-ups once answered as kept is then answered
// without asking them again, but only while the hub's resources stay as
// they were: after each change below the next use gives what a use in a
// new build gives.
TEST_F(KeptEquationCheckTest, AChangeOfTheHubAfterAReuseIsSeenByTheNextUse) {
  struct Case {
    const char* what;
    const char* sound;
    void (*change)(C_ModuleStatInfoMgr& hub, const std::string& key);
  };
  const std::vector<Case> cases = {
      {"a new type code", "coded",
       [](C_ModuleStatInfoMgr& hub, const std::string& key) {
         hub.FindResInfo(key.c_str())->SetIndex(3);
       }},
      {"the resource removed", "gone",
       [](C_ModuleStatInfoMgr& hub, const std::string& key) {
         ASSERT_EQ(hub.RemoveResInfo(key.c_str()), 1);
       }},
      {"removed and added again", "again",
       [](C_ModuleStatInfoMgr& hub, const std::string& key) {
         ASSERT_EQ(hub.RemoveResInfo(key.c_str()), 1);
         ASSERT_NE(hub.AddResInfo(key.c_str(), "other.cw", 1), nullptr);
       }},
      {"a key equal but for case, placed before it", "twin",
       [](C_ModuleStatInfoMgr& hub, const std::string& key) {
         std::string upper = key;
         for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
         ASSERT_NE(upper, key);
         auto* twin = new C_PrjStatResInfo(upper.c_str(), hub.Repository().SrcFiles());
         ASSERT_EQ(hub.Repository().ResInfos()->Insert(twin), 1);
         twin->AddSourceRef("other.cw", 1);
         ASSERT_STREQ(hub.FindResInfoByFile("twin")->GetKey(), upper.c_str());
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Wave(std::string(c.sound) + ".wav");
    const std::string equation = std::string(c.sound) + "<CH1>";
    std::vector<std::string> kept;
    {
      platform::FileInfoScope build;
      // The first use records the sound, the second is kept, the third is
      // answered by it after asking the hub again.
      ASSERT_NE(Use(equation.c_str(), 10).back(), "failed");
      ASSERT_NE(Use(equation.c_str(), 15).back(), "failed");
      ASSERT_NE(Use(equation.c_str(), 20).back(), "failed");
      I_PrjStatResInfo* sound = hub_.FindResInfoByFile(c.sound);
      ASSERT_NE(sound, nullptr);
      c.change(hub_, sound->GetKey());
      kept = Use(equation.c_str(), 30);
      for (const std::string& row : Statistics()) kept.push_back(row);
    }
    platform::FileInfoScope next;
    std::vector<std::string> afresh = Use(equation.c_str(), 30);
    for (const std::string& row : Statistics()) afresh.push_back(row);
    EXPECT_EQ(kept, afresh);
  }
  EXPECT_EQ(Lines(), std::vector<std::string>{});
}


// The translator's systematizers share the look-ups of an equation's items
// between the uses of a build. Each sequence of uses below runs on a fresh
// hub twice, with the shared look-ups and without: every use must record
// what it records without them, also after the hub changed between uses.
class KeptItemLookupTest : public KeptEquationCheckTest {
 protected:
  using Steps = void (*)(KeptItemLookupTest& test, C_ModuleStatInfoMgr& hub, C_ItemLookupMemo* memo);

  // The statistics, the last use's items and every line the uses sent,
  // after the steps, each use made within one build (file-information
  // scope).
  std::vector<std::string> Run(Steps steps, bool keep) {
    window_.lines.clear();
    C_ModuleStatInfoMgr hub;
    void* out = nullptr;
    hub.QueryInterface(kHubCueWeaveInfo, &out);
    static_cast<I_CueWeaveInfoMgr2*>(out)->SetSystemClockFrequency(8192000);
    C_ItemLookupMemo memo;
    last_.clear();
    {
      platform::FileInfoScope build;
      steps(*this, hub, keep ? &memo : nullptr);
    }
    std::vector<std::string> rows = Statistics(hub);
    rows.insert(rows.end(), last_.begin(), last_.end());
    for (const std::string& line : Lines()) rows.push_back(line);
    return rows;
  }

 public:
  // One use of the equation, as the translator makes it.
  void UseIn(C_ModuleStatInfoMgr& hub, C_ItemLookupMemo* memo, const char* text, int32_t line,
             int32_t mode = 3) {
    C_ResSystematizer systematizer(&window_, "R720", &hub);
    systematizer.SetItemLookupMemo(memo);
    C_ResInfo info;
    info.SetProperty1(-1);
    I_EquationItemList* list = nullptr;
    I_PrjStatAudioEquInfo* entry =
        systematizer.Systematize(text, "main.cw", line, &info, mode, &folders_, &list, nullptr);
    last_.clear();
    for (int32_t i = 0; list && i < list->GetCount(); ++i)
      last_.push_back(Describe(list->GetAt(i)) + " file=" + Relative(list->GetAt(i)->GetFilePath()));
    if (list) list->Release();
    last_.push_back(entry ? Relative(info.GetText()) + " state=" + std::to_string(info.GetProperty1())
                          : std::string("failed"));
  }

  std::vector<std::string> last_;
  using SoundProjectTest::folders_;
  using SoundProjectTest::window_;
};

TEST_F(KeptItemLookupTest, AUseAfterAChangeOfTheHubRecordsWhatItWouldWithoutKeptLookUps) {
  Wave("sound.wav");
  struct Case {
    const char* what;
    void (*change)(C_ModuleStatInfoMgr& hub, I_PrjStatResInfo* sound);
  };
  const std::vector<Case> cases = {
      {"nothing", [](C_ModuleStatInfoMgr&, I_PrjStatResInfo*) {}},
      {"a new type code", [](C_ModuleStatInfoMgr&, I_PrjStatResInfo* sound) { sound->SetIndex(3); }},
      {"the resource removed",
       [](C_ModuleStatInfoMgr& hub, I_PrjStatResInfo* sound) {
         ASSERT_EQ(hub.RemoveResInfo(std::string(sound->GetKey()).c_str()), 1);
       }},
      {"removed and added again",
       [](C_ModuleStatInfoMgr& hub, I_PrjStatResInfo* sound) {
         const std::string key = sound->GetKey();
         ASSERT_EQ(hub.RemoveResInfo(key.c_str()), 1);
         ASSERT_NE(hub.AddResInfo(key.c_str(), "other.cw", 1), nullptr);
       }},
      {"a key equal but for case, placed before it",
       [](C_ModuleStatInfoMgr& hub, I_PrjStatResInfo* sound) {
         std::string upper = sound->GetKey();
         for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
         auto* twin = new C_PrjStatResInfo(upper.c_str(), hub.Repository().SrcFiles());
         ASSERT_EQ(hub.Repository().ResInfos()->Insert(twin), 1);
         twin->AddSourceRef("other.cw", 1);
       }},
      {"another file of the title, placed before it",
       [](C_ModuleStatInfoMgr& hub, I_PrjStatResInfo*) {
         ASSERT_NE(hub.AddResInfo("/0/sound.wav", "other.cw", 1), nullptr);
         ASSERT_STREQ(hub.FindResInfoByFile("sound")->GetKey(), "/0/sound.wav");
       }},
      {"another sound fixed in state 1, which forces the rest",
       [](C_ModuleStatInfoMgr& hub, I_PrjStatResInfo*) {
         I_PrjStatResInfo* voice = hub.FindResInfoByFile("voice");
         ASSERT_NE(voice, nullptr);
         SetFixed(voice, true);
         MainPartOf(voice)->SetValue1(1);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    static const Case* current;
    current = &c;
    const Steps steps = [](KeptItemLookupTest& test, C_ModuleStatInfoMgr& hub, C_ItemLookupMemo* memo) {
      // The first use records the sounds; the second keeps its look-ups,
      // which the third takes.
      for (int32_t line : {10, 15, 20}) test.UseIn(hub, memo, "sound<CH1>+[500msec]+voice<CH1>", line);
      if (memo) {
        EXPECT_EQ(memo->GetCount(), 1u);
      }
      I_PrjStatResInfo* sound = hub.FindResInfoByFile("sound");
      ASSERT_NE(sound, nullptr);
      current->change(hub, sound);
      for (int32_t line : {30, 40}) test.UseIn(hub, memo, "sound<CH1>+[500msec]+voice<CH1>", line);
    };
    const std::vector<std::string> kept = Run(steps, true);
    EXPECT_EQ(kept, Run(steps, false));
    EXPECT_GE(kept.size(), 4u);
  }
}

// Equations that differ only in a silence's length, or in their items'
// order, look up different names: each keeps its own answers.
TEST_F(KeptItemLookupTest, EquationsOfOtherNamesAreNotAnsweredByEachOthersLookUps) {
  const Steps steps = [](KeptItemLookupTest& test, C_ModuleStatInfoMgr& hub, C_ItemLookupMemo* memo) {
    int32_t line = 10;
    for (int round = 0; round < 3; ++round) {
      for (const char* text : {"voice<CH1>+[500msec]", "voice<CH1>+[600msec]",
                               "voice<CH1>+voice2<CH1>", "voice2<CH1>+voice<CH1>"}) {
        test.UseIn(hub, memo, text, line++);
      }
    }
    if (memo) {
      EXPECT_EQ(memo->GetCount(), 4u);
    }
  };
  const std::vector<std::string> kept = Run(steps, true);
  EXPECT_EQ(kept, Run(steps, false));
  EXPECT_EQ(Lines(), std::vector<std::string>{});
}


// A resource that joins the hub while a use records its items answers the
// later items' look-ups of that use, whatever an earlier use kept.
TEST_F(KeptItemLookupTest, AResourceJoiningDuringAUseTakesTheLaterItemsOverKeptLookUps) {
  const Steps steps = [](KeptItemLookupTest& test, C_ModuleStatInfoMgr& hub, C_ItemLookupMemo* memo) {
    for (int32_t line : {10, 20}) test.UseIn(hub, memo, "voice<CH1>+voice2<CH1>", line);
    C_JoiningSystematizer joining(&test.window_, &hub);
    joining.SetItemLookupMemo(memo);
    C_ResInfo info;
    info.SetProperty1(-1);
    ASSERT_NE(joining.Systematize("voice<CH1>+voice2<CH1>", "main.cw", 30, &info, 3,
                                  &test.folders_, nullptr, nullptr),
              nullptr);
    test.UseIn(hub, memo, "voice<CH1>+voice2<CH1>", 40);
  };
  const std::vector<std::string> kept = Run(steps, true);
  EXPECT_EQ(kept, Run(steps, false));
  ASSERT_FALSE(kept.empty());
  EXPECT_EQ(kept.front(), "/a/voice2.wav type=0 state=0 fixed=0 size=0 refs=main.cw:30,other.cw:5");
}

}  // namespace
