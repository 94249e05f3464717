// The audio-equation checker on a small project: speech, MIDI and
// silences recorded through a manipulator, the items completed from the
// files, and every message compared word for word.
#include "EquationTestSupport.h"
#include "SystematizerTestSupport.h"
#include "common/AudioEquChecker.h"
#include "common/ResInfoManipulators.h"

#include <gtest/gtest.h>

namespace {

// Runs an equation through the checker against the hub of the base fixture and keeps what came
// back as plain strings, so a test can compare items, posted lines and recorded resources after
// one call.
class AudioEquCheckerTest : public SoundProjectTest {
 protected:
  // Checks with a Systematizer manipulator; the items are kept.
  int32_t Check(const char* chip, const char* text, I_CUStringList* folders = nullptr) {
    // The checker and the manipulator are new on each call and only hub_ lives on. That is how a
    // second Check in the same test meets the resources recorded by the first.
    C_AudioEquChecker checker(&hub_);
    C_SystematizerResInfoManipulator manipulator(&hub_);
    I_EquationItemList* list = nullptr;
    // The fixed "main.cw" and 12 come back in the expected texts, as "main.cw(12)" in the messages
    // and "main.cw:12" in the references.
    int32_t result = checker.CheckEquation(&window_, chip, text, "main.cw", 12,
                                           folders ? folders : &folders_, &manipulator, &list);
    // Emptied even when no list comes back, so items_ never shows the items of an earlier call.
    items_.clear();
    for (int32_t i = 0; list && i < list->GetCount(); ++i) {
      I_EquationItem* item = list->GetAt(i);
      // The descriptions are copied out before the list is released, because the item pointers
      // must not be used after that.
      items_.push_back(Describe(item) + " file=" + Relative(item->GetFilePath()));
    }
    if (list) list->Release();
    return result;
  }

  std::vector<std::string> items_;
};

// The same "[...]" notation gives two kinds of item. After speech it becomes a .sil entry on CH1,
// and after a MIDI item it becomes a generated MIDI file on MIDI1.
TEST_F(AudioEquCheckerTest, RecordsSpeechMidiAndBothSilencesAndCompletesTheItems) {
  Wave("voice.wav", 8000);
  // 400000 microseconds a quarter note make 60000000 / 400000 = 150 beats a minute, the tempo=150
  // expected of the song below.
  Midi("song.mid", 96, 400000);
  ASSERT_EQ(Check("R720", "voice<CH1>+[500msec]+song<MIDI1>+[1000msec]"), 1) << ::testing::PrintToString(Lines());
  EXPECT_EQ(Lines(), std::vector<std::string>{});
  EXPECT_EQ(items_, (std::vector<std::string>{
                        "1*voice<ch=CH1 rate=8000 tempo=0 vol=-1/-1/-1 pan=-1/-1 fmt=2 trig=-1 "
                        "f3=-1> file=<dir>/voice.WAV",
                        "1*[500ms ch=CH1] file=C:\\{500}.sil",
                        "1*song<ch=MIDI1 rate=0 tempo=150 vol=-1/-1/-1 pan=-1/-1 fmt=9 trig=-1 "
                        "f3=-1> file=<dir>/song.MID",
                        "1*_MIDI_SIL1000<ch=MIDI1 rate=0 tempo=0 vol=-1/-1/-1 pan=-1/-1 fmt=0 "
                        "trig=-1 f3=-1> file=<dir>/_MIDI_SIL1000.mid",
                    }));
  // New resources start in state -1 with this use; the MIDI silence's
  // size is its file's length.
  EXPECT_EQ(Statistics(), (std::vector<std::string>{
                              "<dir>/_MIDI_SIL1000.mid type=9 state=-1 fixed=0 size=31 "
                              "refs=main.cw:12",
                              "<dir>/song.MID type=9 state=-1 fixed=0 size=-1 refs=main.cw:12",
                              "<dir>/voice.WAV type=2 state=-1 fixed=0 size=-1 refs=main.cw:12",
                              "C:\\{500}.sil type=11 state=-1 fixed=0 size=-1 refs=main.cw:12",
                          }));
  // 1000 ms at 240 ticks a second: 240 ticks, two bytes 0x81 0x70, and a
  // track of 9 bytes; 31 bytes in all.
  const std::string midi = ScratchFolder::Read(folder_ / "_MIDI_SIL1000.mid");
  // The generated file may differ from this template only in bytes 18 to 23, the track length and
  // the delta time, so the parts before and after are compared with it directly.
  const std::string model = ScratchFolder::Read(std::string(VA_BIN_DIR) + "Silence.mid");
  // The 31 bytes are a 14-byte header chunk, 8 bytes of track tag and length, and the 9 track
  // bytes.
  ASSERT_EQ(midi.size(), 31u);
  EXPECT_EQ(midi.substr(0, 18), model.substr(0, 18));
  // The explicit length of 6 is needed because the text starts with zero bytes. The delta 0x81
  // 0x70 reads as 1 * 128 + 112 = 240 ticks.
  EXPECT_EQ(midi.substr(18, 6), std::string("\x00\x00\x00\x09\x81\x70", 6));
  EXPECT_EQ(midi.substr(24), model.substr(24));
}

// The second check must find the silence through the hub alone, since its file is gone by then.
TEST_F(AudioEquCheckerTest, AKnownMidiSilenceIsUsedAsItIsWithoutWritingAgain) {
  Midi("song.mid");
  ASSERT_EQ(Check("R720", "song<MIDI1>+[1000msec]"), 1);
  const std::string written = folder_ / "_MIDI_SIL1000.mid";
  // With the file removed, a second write would show by bringing it back.
  ASSERT_TRUE(platform::DeleteFile(written));
  // MIDI2 instead of MIDI1 shows that the item takes its channel from the present equation,
  // although the resource was recorded with the first.
  ASSERT_EQ(Check("R720", "song<MIDI2>+[1000msec]"), 1);
  EXPECT_FALSE(platform::FileExists(written)) << "a known silence is not written again";
  EXPECT_EQ(items_.back(),
            "1*_MIDI_SIL1000<ch=MIDI2 rate=0 tempo=0 vol=-1/-1/-1 pan=-1/-1 fmt=0 trig=-1 f3=-1> "
            "file=<dir>/_MIDI_SIL1000.mid");
  EXPECT_EQ(Lines(), std::vector<std::string>{});
}

// One row of the message table. The return value and the lines are checked separately, because a
// reported message does not by itself make the result 0: only the row with 960 ticks on an R720
// returns 0.
struct MessageCase {
  const char* what;
  const char* chip;
  const char* equation;
  int32_t result;
  std::vector<std::string> lines;
};

TEST_F(AudioEquCheckerTest, ReportsEachFaultWordForWord) {
  // The files are made to fall on either side of the limits: 8000 Hz passes, 30000 Hz is above
  // 22528, and 500 Hz is below both 1000 and 4000. Of the MIDI files, 960 ticks exceed the 480 an
  // R720 takes.
  Wave("voice.wav", 8000);
  Wave("fast.wav", 30000);
  Wave("slow.wav", 500);
  Wave("my voice.wav", 8000);
  Wave("evo.wio", 8000);
  Midi("song.mid", 96);
  Midi("fine.mid", 960);
  const std::vector<MessageCase> cases = {
      {"a name with an extension", "R720", "voice.wav<CH1>", 1,
       {"3 main.cw(12): (12)syntax error: do not support extension"}},
      {"a name with a blank", "R720", "my voice<CH1>", 1,
       {"3 main.cw(12): (12)parser fail, or sound file name invalid!"}},
      {"a volume and a pan out of range", "R210A", "voice<CH1,VOL=200,LPAN=40>", 1,
       {"2 main.cw(12): (12)40 left pan over size for R210A 0-31",
        "2 main.cw(12): (12)200 volume over size for R210A 0-127"}},
      {"a rate over the first family's maximum", "R210A", "fast<CH1>", 1,
       {"2 main.cw(12): (12)fast sample rate over 22528Hz in system clock 8192000Hz. "}},
      {"the R720 has no maximum", "R720", "fast<CH1>", 1, {}},
      {"a rate under the R680's minimum", "R680A", "slow<CH1>", 1,
       {"3 main.cw(12): (12)slow sample rate smaller 1000Hz in system clock 8192000Hz. "}},
      {"a second-family rate under its minimum", "R840A", "slow<CH1>", 1,
       {"3 main.cw(12): (12)slow sample rate 500Hz is too small (no less than 4000Hz in system "
        "clock 8192000Hz.)"}},
      {"960 ticks on an R720", "R720", "fine<MIDI1>", 0,
       {"3 main.cw(12): (12)No support for tick value 960, it can't be over 480"}},
      {"960 ticks on a K720L", "K720L330", "fine<MIDI1>", 1, {}},
      {"a silence after an EVO item", "R720", "evo<CH1,FORMAT=EVO>+[300msec]", 1,
       {"3 main.cw(12): (12)Limitation: EVO can not be combined with a silence frame (EVO+ "
        "[silence])."}},
  };
  for (const MessageCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The window is shared by the rows, so without this a row would also see the lines of the rows
    // before it.
    window_.lines.clear();
    // A new checker for each row keeps the limits and channels of one chip from reaching the next.
    C_AudioEquChecker checker(&hub_);
    C_DeleteResInfoManipulator collector(&hub_);  // records nothing, so each case starts clean
    I_EquationItemList* list = nullptr;
    EXPECT_EQ(checker.CheckEquation(&window_, c.chip, c.equation, "main.cw", 12, &folders_,
                                    &collector, &list),
              c.result);
    EXPECT_EQ(Lines(), c.lines);
    if (list) list->Release();
  }
}

// The first check records the voice with the default format 2, and the second asks for 3. The
// conflict is posted as a line, yet the result stays 1.
TEST_F(AudioEquCheckerTest, AKnownResourceAskedForInAnotherFormatIsReportedAndTheCheckGoesOn) {
  Wave("voice.wav", 8000);
  ASSERT_EQ(Check("R720", "voice<CH1>"), 1);
  ASSERT_EQ(Check("R720", "voice<CH1,FORMAT=3>"), 1);
  EXPECT_EQ(Lines(), (std::vector<std::string>{
                         "3 main.cw(12): (12)The same resource (voice) can not be specified "
                         "different format in one project"}));
}

TEST_F(AudioEquCheckerTest, AMidiSilenceNeedsASearchFolderAndAWritableFile) {
  Midi("song.mid");
  // An empty list has to be passed as an object, because Check takes a null pointer to mean the
  // fixture's own folders.
  C_CUStringList none;
  // Without a search folder the item's own file cannot be found either, so
  // the song is made known first.
  ASSERT_EQ(Check("R720", "song<MIDI1>"), 1);
  EXPECT_EQ(Check("R720", "song<MIDI1>+[1000msec]", &none), 0);
  EXPECT_EQ(Lines(), (std::vector<std::string>{
                         "3 main.cw(12): (12)Can't generate a midi file for silence "
                         "_MIDI_SIL1000.mid."}));

  // Drops the message of the first half, which would otherwise stand in front of the one compared
  // below.
  window_.lines.clear();
  platform::FileFaults faults;
  // Writing stops after 4 of the file's 31 bytes, which is the case where a partial file could
  // stay behind. The path filter limits the failure to silence files.
  faults.failWriteAfterBytes = 4;
  faults.pathContains = "_MIDI_SIL";
  ScopedFileFaults scope(faults);
  // 2000 msec leads to another file name than the first half used, so this half does not depend on
  // what the earlier attempt left in the hub.
  EXPECT_EQ(Check("R720", "song<MIDI1>+[2000msec]"), 0);
  EXPECT_EQ(Lines(), (std::vector<std::string>{
                         "3 main.cw(12): (12)Can't generate a midi file for silence "
                         "_MIDI_SIL2000.mid."}));
  EXPECT_EQ(folder_.List(), (std::vector<std::string>{"song.mid"})) << "no partial file is left";
}

// A tempo event of 0 microseconds a beat cannot be turned into beats a minute, as that would
// divide by zero. The check must still pass, and a TEMPO given in the equation must survive.
TEST_F(AudioEquCheckerTest, AMidiTempoOfZeroLeavesTheItemsTempo) {
  folder_.Write("zero.mid", MidiBytes(96, TempoEvent(0) + NoteEvents()));
  ASSERT_EQ(Check("R720", "zero<MIDI1>"), 1);
  ASSERT_EQ(Check("R720", "zero<MIDI1,TEMPO=90>"), 1);
  EXPECT_EQ(items_.front(),
            "1*zero<ch=MIDI1 rate=0 tempo=90 vol=-1/-1/-1 pan=-1/-1 fmt=9 trig=-1 f3=-1> "
            "file=<dir>/zero.MID");
}

// One unusable library gives two lines in this order, the library itself and then the speech
// channels, and the check ends with 0.
TEST_F(AudioEquCheckerTest, AnUnsupportedSynthesisLibraryIsReported) {
  Wave("voice.wav");
  CueWeave()->SetSynthesisLibrary("ZSynNone.lib");
  EXPECT_EQ(Check("R720", "voice<CH1>"), 0);
  EXPECT_EQ(Lines(), (std::vector<std::string>{
                         "3 main.cw(12): (12)Not support current synthesis library ZSynNone.lib. "
                         "Please check it.",
                         "3 main.cw(12): (12)Set speech channel"}));
}

// Uses one checker throughout, unlike the other tests, because the channels are state that a check
// leaves in it.
TEST_F(AudioEquCheckerTest, ChannelsResolveByNumberOrNameAndALongNumberSaturates) {
  C_AudioEquChecker checker(&hub_);
  EXPECT_EQ(checker.GetOptionValue(), -1);
  EXPECT_EQ(checker.GetUpperVolume(), 0xFFFFFFFFu);
  EXPECT_EQ(checker.ResolveChannel("1", false), "") << "no channels before a set-up";
  Wave("voice.wav");
  C_SystematizerResInfoManipulator manipulator(&hub_);
  // Also shows that a check runs without a window and without a place for the item list.
  ASSERT_EQ(checker.CheckEquation(nullptr, "R720", "voice<CH1>", "main.cw", 1, &folders_,
                                  &manipulator, nullptr),
            1);
  // The repeat on the same checker must rebuild the channels and not append them, so the count
  // below is still 2.
  ASSERT_EQ(checker.CheckEquation(nullptr, "R720", "voice<CH1>", "main.cw", 1, &folders_,
                                  &manipulator, nullptr),
            1);
  EXPECT_EQ(checker.GetSpeechChannelCount(), 2u);
  // Numbers count from 1 and an empty text means the first channel. Names match without regard to
  // case and may have other text in front, as in "aaCH1". 4294967297 is 2^32 + 1 and would become
  // channel 1 if it wrapped to 32 bits.
  const std::vector<std::pair<const char*, const char*>> speech = {
      {"", "CH1"},   {"2", "CH2"}, {"0", ""},     {"3", ""},
      {"ch2", "CH2"}, {"aaCH1", "CH1"}, {"CH9", ""}, {"99999999999999999999999", ""},
      {"4294967297", ""}};
  for (const auto& [text, name] : speech) EXPECT_EQ(checker.ResolveChannel(text, false), name) << text;
  // With true the MIDI channels are searched, of which 8 resolves and 9 does not.
  EXPECT_EQ(checker.ResolveChannel("8", true), "MIDI8");
  EXPECT_EQ(checker.ResolveChannel("9", true), "");
  EXPECT_EQ(checker.ResolveChannel(nullptr, true), "MIDI1");
}

TEST(SilenceMidiFileTest, WritesTheDeltaAndTrackLengthAndRefusesBadTemplatesAndLengths) {
  ScratchFolder folder;
  const std::string model = std::string(VA_BIN_DIR) + "Silence.mid";
  const std::string target = folder / "out.mid";
  struct Case {
    uint32_t ms;
    std::string delta;
  };
  // Ticks are ms * 240 / 1000, rounded down: 533 ms give 127.92, so 127 or 0x7F in one byte.
  // 1118481066 ms give 268435455, the largest value that four 7-bit groups hold.
  for (const Case& c : std::vector<Case>{{0, std::string("\x00", 1)},
                                         {1000, "\x81\x70"},
                                         {533, "\x7F"},
                                         {1118481066, "\xFF\xFF\xFF\x7F"}}) {
    uint32_t size = 0;
    ASSERT_TRUE(WriteSilenceMidiFile(model, target, c.ms, &size)) << c.ms;
    const std::string bytes = ScratchFolder::Read(target);
    EXPECT_EQ(size, bytes.size());
    // The delta starts at 22, after the 14-byte header and the 8 bytes of track tag and length.
    // Seven more track bytes follow it, so the length is 8 for a one-byte delta and 11 for four
    // bytes.
    EXPECT_EQ(bytes.substr(22, c.delta.size()), c.delta) << c.ms;
    EXPECT_EQ(bytes.substr(18, 4), BigEndian(static_cast<uint32_t>(c.delta.size() + 7), 4));
  }
  // Too many ticks for a variable-length number, and templates that are
  // not a header and a track, leave the last good file alone.
  const std::string good = ScratchFolder::Read(target);
  std::string bytes = ScratchFolder::Read(model);
  // One millisecond more than the last good case gives 268435456 ticks, which would need a fifth
  // byte.
  EXPECT_FALSE(WriteSilenceMidiFile(model, target, 1118481067, nullptr));
  // Times 240 this exceeds 32 bits. A wrapped product would give 4294967 ticks and be accepted, so
  // the refusal shows that the range is kept.
  EXPECT_FALSE(WriteSilenceMidiFile(model, target, 0xFFFFFFFF, nullptr));
  // Cuts the 31-byte template one byte short.
  EXPECT_FALSE(WriteSilenceMidiFile(folder.Write("short.mid", bytes.substr(0, 30)), target, 10, nullptr));
  std::string noTrack = bytes;
  // Offset 14 is where the track chunk's tag begins, right after the header chunk.
  noTrack.replace(14, 4, "XTrk");
  EXPECT_FALSE(WriteSilenceMidiFile(folder.Write("notrack.mid", noTrack), target, 10, nullptr));
  EXPECT_FALSE(WriteSilenceMidiFile(folder / "missing.mid", target, 10, nullptr));
  EXPECT_EQ(ScratchFolder::Read(target), good);
}

}  // namespace
