// The resource systematizer on a small project: equations and resource
// files turned into statistics, kept in step when a source changes.
#include "SystematizerTestSupport.h"
#include "common/ResSystematizer.h"

#include <gtest/gtest.h>

namespace {

// Checks how equations and file names become resource entries with uses, by comparing printed
// statistics and message lines as text. A typical test records something, then updates, replaces
// or deletes it and looks at which entries and uses remain. The window, hub and folders come from
// the base fixture, and each systematizer made here works on that one hub, so what one call
// records the next one sees. A use is a file name and line, so a later change must repeat the
// position that was recorded.
class ResSystematizerTest : public SoundProjectTest {
 protected:
  // The files must exist before a test names them, because a name that is not found is reported
  // and not recorded. The expected rows spell the extensions .WAV and .MID although the files are
  // written in lower case.
  ResSystematizerTest() {
    Wave("voice.wav", 8000);
    Wave("voice2.wav", 8000);
    Midi("song.mid");
  }

  // Makes a new systematizer for each call, so the entry it returns is used after that object has
  // gone; it stays reachable because it is kept through the shared hub. Without a caller's record
  // a local one takes the results and is dropped.
  I_PrjStatAudioEquInfo* Systematize(const char* text, int32_t line, int32_t mode = 3,
                                     C_ResInfo* info = nullptr, const char* chip = "R720") {
    C_ResSystematizer systematizer(&window_, chip, &hub_);
    C_ResInfo local;
    return systematizer.Systematize(text, "main.cw", line, info ? info : &local, mode, &folders_,
                                    nullptr, nullptr);
  }

  // Serves the calls that change or delete earlier records. Base members are built before this one
  // and destroyed after it, so the window and hub outlive it.
  C_ResSystematizer systematizer_{&window_, "R720", &hub_};
};

TEST_F(ResSystematizerTest, SystematizeChangeASourceAndSystematizeAgain) {
  I_PrjStatAudioEquInfo* first = Systematize("voice<CH1>+[500msec]", 10);
  ASSERT_NE(first, nullptr);
  // Keeps the key as it reads before the update, because the same entry later gets another key and
  // the old one is looked up at the end.
  const C_CUString oldKey = first->GetKey();
  ASSERT_NE(Systematize("song<MIDI1>+[1000msec]", 20), nullptr);
  ASSERT_NE(Systematize("voice<CH1>", 30), nullptr);
  const std::vector<std::string> before = Statistics();
  EXPECT_EQ(Lines(), std::vector<std::string>{});
  // Four resources and three equations make seven rows. Only the resource rows are compared in
  // full below.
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
  // The update changes the equation's entry in place: the pointer is the same, the key is new, and
  // the hub no longer finds anything under the old key.
  EXPECT_EQ(updated, first);
  EXPECT_STRNE(first->GetKey(), oldKey.GetText());
  EXPECT_EQ(hub_.FindAudioEquInfo(oldKey.GetText()), nullptr);
  EXPECT_STREQ(MainPartOf(first)->GetText(), "tag");
  EXPECT_EQ(Lines(), std::vector<std::string>{});
}

// In mode 3 the systematizer makes up the name from the entry's id and writes key, name and state
// back into the caller's record, so the record is output here and not input.
TEST_F(ResSystematizerTest, ModeThreeKeysAndNamesTheEquationAndFillsTheCallersRecord) {
  C_ResInfo info;
  I_PrjStatAudioEquInfo* entry = Systematize("voice<CH1>+[500msec]", 10, 3, &info);
  ASSERT_NE(entry, nullptr);
  const std::string key = entry->GetKey();
  EXPECT_EQ(key.front(), '(');
  EXPECT_EQ(key.back(), ')');
  // The pattern gives 2 + 8 + 2 = 12 characters, and a 32-bit id never needs more than 8 hex
  // digits, so 16 bytes also hold the terminator.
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

// For this chip the key is the source text in parentheses. Distinct keys matter because in mode 3
// equal equations share one entry, so two texts with the same key could end up as one.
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
  // Each call used its own line number, which ties a message to its call. The null text prints as
  // nothing between "Error! " and the tab, and the refused modes leave no entry behind although
  // the text itself is valid.
  EXPECT_EQ(Lines(), (std::vector<std::string>{
                         "3 main.cw(1): Error: Error! \tequation parsing fail.",
                         "3 main.cw(2): Error: Error! voice<CH1>\tequation parsing fail.",
                         "3 main.cw(3): Error: Error! voice<CH1>\tequation parsing fail."}));
  EXPECT_EQ(Statistics(), std::vector<std::string>{});
}

// In mode 1 the caller's record is input: its name becomes the entry's name, property 1 the state
// of the resource (1 gives state=1) and property 3 the main part's value 4.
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
  // In this mode the key alone does not identify an entry. The same text under the name Outro gets
  // its own entry, whereas mode 3 returns the existing one.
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
  // Guards front(), which is undefined on an empty vector.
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
  // The first 30 characters end with the opening parenthesis. The key that follows is not pinned;
  // only the text after its closing parenthesis is checked.
  EXPECT_EQ(Lines()[0].substr(0, 30), "3 main.cw(10): Error: Error! (");
  EXPECT_NE(Lines()[0].find(")\tequation not found."), std::string::npos) << Lines()[0];
}

TEST_F(ResSystematizerTest, ReplacingAtTheSamePositionKeepsTheSharedResources) {
  C_ResInfo info;
  // ReplaceEquation finds its entry by this name, so the equation is recorded in mode 1, which
  // takes the name from the record.
  info.SetName("Intro");
  info.SetProperty1(0);
  ASSERT_NE(Systematize("voice<CH1>+[500msec]", 10, 1, &info), nullptr);
  // Receives the parsed list of the new text with a reference that the caller must release, so its
  // text is compared before Release.
  I_EquationItemList* list = nullptr;
  I_PrjStatAudioEquInfo* entry = systematizer_.ReplaceEquation(
      "Intro", "voice<CH1>+[700msec]", "main.cw", 10, "main.cw", 10, &folders_, &list);
  ASSERT_NE(entry, nullptr) << ::testing::PrintToString(Lines());
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->GetCount(), 2);
  EXPECT_STREQ(entry->GetReplaceName(), list->FormatEquation());
  list->Release();
  EXPECT_EQ(Statistics()[0], "<dir>/voice.WAV type=2 state=0 fixed=0 size=-1 refs=main.cw:10");
  // The wave keeps state 0 from its first recording, while the silence that the replacement brings
  // in starts in state 1.
  EXPECT_EQ(Statistics()[1], "C:\\{700}.sil type=11 state=1 fixed=0 size=-1 refs=main.cw:10");
  EXPECT_EQ(Statistics().size(), 3u) << "the old silence has gone";

  // A replacement whose new text fails leaves every use as it was.
  const std::vector<std::string> before = Statistics();
  // The missing name stands second, so the failure comes after a valid item. A null list pointer
  // is allowed when the caller does not want the list.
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
  // Property 5 selects the kind of file and reappears as the type in the statistics: 2 for a wave
  // here, 10 and 129 in later tests.
  file.SetProperty5(2);
  file.SetProperty1(1);
  I_PrjStatResInfo* voice =
      systematizer_.AddFileResource("voice", "main.cw", 11, &file, 1, &folders_, "marked");
  ASSERT_NE(voice, nullptr);
  // Adds a flag besides the fixed bit, making 1 | 4 = 5, so that the reset must leave exactly 4.
  // Without it, clearing the whole value would pass too.
  voice->SetValue7(voice->GetValue7() | 4);
  ASSERT_EQ(voice->GetValue7(), 5);
  ASSERT_EQ(equation->GetValue7() & 1, 1);
  systematizer_.ResetMarks();
  EXPECT_EQ(voice->GetValue7(), 4);
  EXPECT_EQ(equation->GetValue7() & 1, 0);
  EXPECT_STREQ(MainPartOf(voice)->GetText(), "");
  // The values a caller sets directly.
  systematizer_.SetResourceValues(voice, 9, 1, 2, 3, 4);
  // A null resource is accepted and must not disturb the values just set. Note the order of the
  // last two arguments: 3 goes to value 4 and 4 to value 3.
  systematizer_.SetResourceValues(nullptr, 9, 1, 2, 3, 4);
  EXPECT_EQ(voice->GetIndex(), 9);
  EXPECT_EQ(MainPartOf(voice)->GetValue1(), 1);
  EXPECT_EQ(MainPartOf(voice)->GetValue2(), 2);
  EXPECT_EQ(MainPartOf(voice)->GetValue4(), 3);
  EXPECT_EQ(MainPartOf(voice)->GetValue3(), 4);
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
  // An entry disappears with its last use, and this one has a single use. The equal pointer shows
  // that it survives being both the old and the new resource.
  ASSERT_EQ(same, voice);
  EXPECT_EQ(Statistics(), (std::vector<std::string>{
                              "<dir>/voice.WAV type=2 state=-1 fixed=0 size=0 refs=main.cw:5"}));
  // Replacing by another file moves the use.
  I_PrjStatResInfo* other =
      systematizer_.ReplaceFileResource("voice", "voice2", "main.cw", 5, &info, 3, &folders_, "");
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(Statistics(), (std::vector<std::string>{
                              "<dir>/voice2.WAV type=2 state=-1 fixed=0 size=0 refs=main.cw:5"}));
  // Returns 1 when a use was removed and 0 when there is none at that position. Removing the only
  // use also removes the row.
  EXPECT_EQ(systematizer_.DeleteFileResource("voice2", "main.cw", 5), 1);
  EXPECT_EQ(systematizer_.DeleteFileResource("voice2", "main.cw", 5), 0);
  EXPECT_EQ(Statistics(), std::vector<std::string>{});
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
  // Row 0 is the piano, so the wave is row 1. Mode 4 adds its use but leaves the state, because
  // mode 1 fixed it at 0.
  EXPECT_EQ(Statistics()[1], "<dir>/voice.WAV type=2 state=0 fixed=1 size=0 refs=main.cw:2,main.cw:3");
}

TEST_F(ResSystematizerTest, FrameFilesRecordEveryFrameAndAFailureKeepsWhatWasRecorded) {
  folder_.Write("a.bmp", "BM");
  folder_.Write("b.bmp", "BM");
  // The list mixes a plain name with one that has a folder in front. The folder "art" does not
  // exist here, yet the frame is found as b.bmp in the search folder. The frames get type 130, and
  // the size 64 from property 3 goes to the frame file alone.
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

}  // namespace
