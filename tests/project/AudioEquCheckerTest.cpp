// The audio-equation checker on a small project: speech, MIDI and
// silences recorded through a manipulator, the items completed from the
// files, and every message compared word for word.
#include "common/EquationTestSupport.h"
#include "SystematizerTestSupport.h"
#include "common/AudioEquChecker.h"
#include "common/ResInfoManipulators.h"
#include "interfaces/outside/EquationParserApi.h"
#include "platform/File.h"
#include "platform/Module.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

namespace {

class AudioEquCheckerTest : public SoundProjectTest {
 protected:
  // Checks with a Systematizer manipulator; the items are kept.
  int32_t Check(const char* chip, const char* text, I_CUStringList* folders = nullptr) {
    C_AudioEquChecker checker(&hub_);
    C_SystematizerResInfoManipulator manipulator(&hub_);
    I_EquationItemList* list = nullptr;
    int32_t result = checker.CheckEquation(&window_, chip, text, "main.cw", 12,
                                           folders ? folders : &folders_, &manipulator, &list);
    items_.clear();
    for (int32_t i = 0; list && i < list->GetCount(); ++i) {
      I_EquationItem* item = list->GetAt(i);
      items_.push_back(Describe(item) + " file=" + Relative(item->GetFilePath()));
    }
    if (list) list->Release();
    return result;
  }

  std::vector<std::string> items_;
};

TEST_F(AudioEquCheckerTest, RecordsSpeechMidiAndBothSilencesAndCompletesTheItems) {
  Wave("voice.wav", 8000);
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
  const std::string model = ScratchFolder::Read(std::string(va::test::BinDir()) + "Silence.mid");
  ASSERT_EQ(midi.size(), 31u);
  EXPECT_EQ(midi.substr(0, 18), model.substr(0, 18));
  EXPECT_EQ(midi.substr(18, 6), std::string("\x00\x00\x00\x09\x81\x70", 6));
  EXPECT_EQ(midi.substr(24), model.substr(24));
}

TEST_F(AudioEquCheckerTest, AKnownMidiSilenceIsUsedAsItIsWithoutWritingAgain) {
  Midi("song.mid");
  ASSERT_EQ(Check("R720", "song<MIDI1>+[1000msec]"), 1);
  const std::string written = folder_ / "_MIDI_SIL1000.mid";
  ASSERT_TRUE(platform::DeleteFile(written));
  ASSERT_EQ(Check("R720", "song<MIDI2>+[1000msec]"), 1);
  EXPECT_FALSE(platform::FileExists(written)) << "a known silence is not written again";
  EXPECT_EQ(items_.back(),
            "1*_MIDI_SIL1000<ch=MIDI2 rate=0 tempo=0 vol=-1/-1/-1 pan=-1/-1 fmt=0 trig=-1 f3=-1> "
            "file=<dir>/_MIDI_SIL1000.mid");
  EXPECT_EQ(Lines(), std::vector<std::string>{});
}

struct MessageCase {
  const char* what;
  const char* chip;
  const char* equation;
  int32_t result;
  std::vector<std::string> lines;
};

// The chip's limits on voice.wav (8000 Hz), fast.wav (30000 Hz), slow.wav
// (500 Hz) and song.mid, with a system clock of 8192000 Hz: each is
// reported and none fails the check.
std::vector<MessageCase> LimitCases() {
  return {
      {"a volume and a pan out of range", "R210A", "voice<CH1,VOL=200,LPAN=40>", 1,
       {"2 main.cw(12): (12)40 left pan over size for R210A 0-31",
        "2 main.cw(12): (12)200 volume over size for R210A 0-127"}},
      {"a rate over the first family's maximum", "R210A", "fast<CH1>", 1,
       {"2 main.cw(12): (12)fast sample rate over 22528Hz in system clock 8192000Hz. "}},
      {"a rate under the R680's minimum", "R680A", "slow<CH1>", 1,
       {"3 main.cw(12): (12)slow sample rate smaller 1000Hz in system clock 8192000Hz. "}},
      {"a second-family rate under its minimum", "R840A", "slow<CH1>", 1,
       {"3 main.cw(12): (12)slow sample rate 500Hz is too small (no less than 4000Hz in system "
        "clock 8192000Hz.)"}},
      {"left and right volumes and a right pan out of range", "R210A",
       "voice<CH1,LVOL=128,RVOL=-2,RPAN=32,LPAN=31>", 1,
       {"2 main.cw(12): (12)32 right pan over size for R210A 0-31",
        "2 main.cw(12): (12)128 left volume over size for R210A 0-127",
        "2 main.cw(12): (12)-2 right volume over size for R210A 0-127"}},
      {"pan is checked for speech only", "R720", "song<MIDI1,LPAN=40,VOL=128>", 1,
       {"2 main.cw(12): (12)128 volume over size for R720 0-127"}},
      {"a second-family volume out of range", "R840A", "voice<CH1,VOL=300,LPAN=40>", 1,
       {"2 main.cw(12): (12)300 volume over range for R840A 0-127"}},
  };
}

TEST_F(AudioEquCheckerTest, ReportsEachFaultWordForWord) {
  Wave("voice.wav", 8000);
  Wave("fast.wav", 30000);
  Wave("slow.wav", 500);
  Wave("my voice.wav", 8000);
  Wave("evo.wio", 8000);
  Midi("song.mid", 96);
  Midi("fine.mid", 960);
  folder_.Write("broken.wav", "RIFF");
  std::string stereo = WaveBytes(8000);
  stereo[22] = 2;  // the format chunk's channel count
  folder_.Write("stereo.wav", stereo);
  folder_.Write("clip.src", WaveBytes(8000));
  folder_.Write("noise.mid", "MThd");
  std::vector<MessageCase> cases = LimitCases();
  const std::vector<MessageCase> others = {
      {"a name with an extension", "R720", "voice.wav<CH1>", 1,
       {"3 main.cw(12): (12)syntax error: do not support extension"}},
      {"a name with a blank", "R720", "my voice<CH1>", 1,
       {"3 main.cw(12): (12)parser fail, or sound file name invalid!"}},
      {"a name with an extension and a blank", "R720", "my voice.wav<CH1>", 1,
       {"3 main.cw(12): (12)syntax error: do not support extension",
        "3 main.cw(12): (12)parser fail, or sound file name invalid!"}},
      {"the R720 has no maximum", "R720", "fast<CH1>", 1, {}},
      {"960 ticks on an R720", "R720", "fine<MIDI1>", 0,
       {"3 main.cw(12): (12)No support for tick value 960, it can't be over 480"}},
      {"960 ticks on a K720L", "K720L330", "fine<MIDI1>", 1, {}},
      {"a silence after an EVO item", "R720", "evo<CH1,FORMAT=EVO>+[300msec]", 1,
       {"3 main.cw(12): (12)Limitation: EVO can not be combined with a silence frame (EVO+ "
        "[silence])."}},
      // The chip lists channel 2 and MIDI channels, its synthesis library
      // neither.
      {"a speech channel the synthesis library lacks", "R370A", "voice<CH2>", 0,
       {"3 main.cw(12): (12)Set speech channel"}},
      {"a MIDI channel the synthesis library lacks", "R370A", "song<MIDI1>", 0,
       {"3 main.cw(12): (12)Set midi channel"}},
      // The second speech channel plays wave files only.
      {"a speech channel without the format asked for", "R720", "clip<CH2,FORMAT=SRC>", 0,
       {"3 main.cw(12): (12)Set compressed format"}},
      // After the text, why the file was refused.
      {"a wave file that is not one", "R720", "broken<CH1>", 0,
       {"3 main.cw(12): (12) Get speech information fail. <dir>/broken.WAV: not a RIFF/WAVE file"}},
      {"a stereo wave file", "R720", "stereo<CH1>", 0,
       {"3 main.cw(12): (12) Get speech information fail. <dir>/stereo.WAV: 2 channels: only mono is "
        "read"}},
      {"a MIDI file that is not one", "R720", "noise<MIDI1>", 0,
       {"3 main.cw(12): (12) Get midi information fail. <dir>/noise.MID: parser fail"}},
      {"no equation at all", "R720", nullptr, 0,
       {"3 main.cw(12): Error: Parser parse equation fail!"}},
      {"no chip", nullptr, "voice<CH1>", 0, {"3 main.cw(12): Error: Chip item  not support"}},
  };
  cases.insert(cases.end(), others.begin(), others.end());
  for (const MessageCase& c : cases) {
    SCOPED_TRACE(c.what);
    window_.lines.clear();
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

// A sample rate that the project has recorded for the file replaces the
// file's own, and the rate limit sees it.
TEST_F(AudioEquCheckerTest, AProjectsRecordedSampleRateDecidesTheRateLimit) {
  struct Case {
    const char* what;
    int fileRate;
    uint32_t recorded;
    std::vector<std::string> lines;
  };
  const std::string over =
      "2 main.cw(12): (12)voice sample rate over 22528Hz in system clock 8192000Hz. ";
  const std::vector<Case> cases = {
      {"none recorded: the file's rate, within the limit", 8000, 0, {}},
      {"a recorded rate over the limit", 8000, 30000, {over}},
      {"a recorded rate within the limit", 30000, 8000, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = Wave("voice.wav", c.fileRate);
    I_PrjStatResInfo* entry = hub_.FindResInfo(path.c_str());
    if (!entry) entry = hub_.AddResInfo(path.c_str(), "main.cw", 3);
    ASSERT_TRUE(entry && entry->GetActionEventMgr());
    entry->GetActionEventMgr()->SetSampleRate(c.recorded);
    window_.lines.clear();
    EXPECT_EQ(Check("R210A", "voice<CH1>"), 1);
    EXPECT_EQ(Lines(), c.lines);
  }
}

// A check kept in the memo is not answered as kept once the project
// records a sample rate for its file.
TEST_F(AudioEquCheckerTest, AKeptCheckIsMadeAgainOnceTheFileHasARecordedRate) {
  const std::string path = Wave("voice.wav", 8000);
  C_EquationCheckMemo memo;
  platform::FileInfoScope scope;
  auto check = [&] {
    window_.lines.clear();
    C_AudioEquChecker checker(&hub_);
    checker.SetCheckMemo(&memo);
    C_SystematizerResInfoManipulator manipulator(&hub_);
    I_EquationItemList* list = nullptr;
    const int32_t result = checker.CheckEquation(&window_, "R210A", "voice<CH1>", "main.cw", 12,
                                                 &folders_, &manipulator, &list);
    std::string rate = list && list->GetCount() == 1
                           ? std::to_string(list->GetAt(0)->GetSampleRate())
                           : std::string("no item");
    if (list) list->Release();
    EXPECT_EQ(result, 1);
    return rate;
  };
  EXPECT_EQ(check(), "8000");  // records the resource
  EXPECT_EQ(check(), "8000");  // known: kept
  ASSERT_EQ(memo.GetCount(), 1u);
  EXPECT_EQ(check(), "8000");  // answered as kept
  I_PrjStatResInfo* entry = hub_.FindResInfo(path.c_str());
  ASSERT_TRUE(entry && entry->GetActionEventMgr());
  entry->GetActionEventMgr()->SetSampleRate(30000);
  EXPECT_EQ(check(), "30000");
  EXPECT_EQ(Lines(), std::vector<std::string>{
                         "2 main.cw(12): (12)voice sample rate over 22528Hz in system clock "
                         "8192000Hz. "});
  entry->GetActionEventMgr()->SetSampleRate(20000);
  EXPECT_EQ(check(), "20000");
  EXPECT_EQ(Lines(), std::vector<std::string>{});
}

TEST_F(AudioEquCheckerTest, AKnownResourceAskedForInAnotherFormatIsReportedAndTheCheckGoesOn) {
  Wave("voice.wav", 8000);
  ASSERT_EQ(Check("R720", "voice<CH1>"), 1);
  ASSERT_EQ(Check("R720", "voice<CH1,FORMAT=3>"), 1);
  EXPECT_EQ(Lines(), (std::vector<std::string>{
                         "3 main.cw(12): (12)The same resource (voice) can not be specified "
                         "different format in one project"}));
}

// A known resource keeps its recorded format: asking for another one is
// reported, and the second family also names the conflict and the format
// its R840C chips cannot play.
TEST_F(AudioEquCheckerTest, AKnownResourceKeepsItsFormatAndTheSecondFamilySaysSo) {
  Wave("voice.wav");
  Wave("tone.wav");
  // A resource the project recorded with type 0x2C.
  hub_.AddResInfo((folder_ / "tone.wav").c_str(), "other.cw", 1)->SetIndex(0x2C);
  const std::string same =
      "3 main.cw(12): (12)The same resource (voice) can not be specified different format in one "
      "project";
  const std::string own = "3 main.cw(12): (12)The resource voice has its own Format";
  const std::vector<MessageCase> cases = {
      {"first family", "R720", "voice<CH1,FORMAT=44>", 1, {same}},
      {"second family", "R840A", "voice<CH1,FORMAT=44>", 1, {same, own}},
      {"R840C", "R840C", "voice<CH1,FORMAT=44>", 1,
       {same, own, "3 main.cw(12): (12)The Chip Series not support this format \"PCM\"."}},
      {"R840C, the recorded format", "R840C", "tone<CH1>", 1,
       {"3 main.cw(12): (12)The Chip Series not support this format \"Unknown\"."}},
  };
  for (const MessageCase& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(Check(c.chip, "voice<CH1>"), 1);
    window_.lines.clear();
    EXPECT_EQ(Check(c.chip, c.equation), c.result);
    EXPECT_EQ(Lines(), c.lines);
  }
  // The item takes the recorded format.
  EXPECT_NE(items_.front().find(" fmt=44 "), std::string::npos) << items_.front();
}

// A known resource is only looked up; one recorded as an instrument is
// checked afresh and recorded again with this use.
TEST_F(AudioEquCheckerTest, AKnownInstrumentIsCheckedAndRecordedAgain) {
  Wave("voice.wav");
  Wave("tone.wav");
  hub_.AddResInfo((folder_ / "voice.WAV").c_str(), "other.cw", 1)->SetIndex(2);
  hub_.AddResInfo((folder_ / "tone.WAV").c_str(), "other.cw", 2)->SetIndex(25);
  ASSERT_EQ(Check("R720", "voice<CH1>+tone<CH1>"), 1) << ::testing::PrintToString(Lines());
  EXPECT_EQ(Statistics(), (std::vector<std::string>{
                              "<dir>/tone.WAV type=2 state=-1 fixed=0 size=0 "
                              "refs=main.cw:12,other.cw:2",
                              "<dir>/voice.WAV type=2 state=0 fixed=0 size=0 refs=other.cw:1"}));
}

// The project's resource of a name gives the item's file before the search
// folders do, for the R630 family as for the others.
TEST_F(AudioEquCheckerTest, TheProjectsResourceOfANameIsItsFile) {
  ScratchFolder elsewhere;
  const std::string far = elsewhere.Write("far.wav", WaveBytes(8000));
  Wave("far.wav", 11025);
  hub_.AddResInfo(far.c_str(), "other.cw", 1)->SetIndex(2);
  for (const char* chip : {"R630A", "R720"}) {
    SCOPED_TRACE(chip);
    ASSERT_EQ(Check(chip, "far"), 1) << ::testing::PrintToString(Lines());
    ASSERT_EQ(items_.size(), 1u);
    EXPECT_EQ(items_[0].substr(items_[0].find(" file=")), " file=" + far);
    EXPECT_NE(items_[0].find(" rate=8000 "), std::string::npos) << items_[0];
  }
  EXPECT_EQ(Lines(), std::vector<std::string>{});
}

TEST_F(AudioEquCheckerTest, ASilenceBeforeAnySoundIsASpeechSilenceOnChannelZero) {
  Wave("voice.wav", 8000);
  ASSERT_EQ(Check("R720", "[200msec]+voice<CH2,11025>"), 1) << ::testing::PrintToString(Lines());
  EXPECT_EQ(items_, (std::vector<std::string>{
                        "1*[200ms ch=0] file=C:\\{200}.sil",
                        "1*voice<ch=CH2 rate=11025 tempo=0 vol=-1/-1/-1 pan=-1/-1 fmt=2 trig=-1 "
                        "f3=-1> file=<dir>/voice.WAV"}))
      << "an item with its own sample rate keeps it";
  EXPECT_EQ(Statistics().back(),
            "C:\\{200}.sil type=11 state=-1 fixed=0 size=-1 refs=main.cw:12");
}

TEST_F(AudioEquCheckerTest, ALongMessageIsCutToTheLinesLength) {
  const std::string name(240, 'v');
  Wave(name + ".wav", 30000);
  ASSERT_EQ(Check("R210A", (name + "<CH1>").c_str()), 1);
  ASSERT_EQ(window_.lines.size(), 1u);
  EXPECT_EQ(window_.lines[0].text.size(), 255u);
  EXPECT_EQ(window_.lines[0].text.substr(0, 8), "(12)vvvv");
}

TEST_F(AudioEquCheckerTest, AMidiSilenceNeedsASearchFolderAndAWritableFile) {
  Midi("song.mid");
  C_CUStringList none;
  // Without a search folder the item's own file cannot be found either, so
  // the song is made known first.
  ASSERT_EQ(Check("R720", "song<MIDI1>"), 1);
  EXPECT_EQ(Check("R720", "song<MIDI1>+[1000msec]", &none), 0);
  EXPECT_EQ(Lines(), (std::vector<std::string>{
                         "3 main.cw(12): (12)Can't generate a midi file for silence "
                         "_MIDI_SIL1000.mid."}));

  // A search folder written without its closing separator still gets the
  // file inside it.
  window_.lines.clear();
  C_CUStringList bare;
  bare.Add(folder_.Path().substr(0, folder_.Path().size() - 1).c_str());
  ASSERT_EQ(Check("R720", "song<MIDI1>+[3000msec]", &bare), 1) << ::testing::PrintToString(Lines());
  EXPECT_EQ(items_.back().substr(items_.back().find(" file=")),
            " file=<dir>/_MIDI_SIL3000.mid");
  EXPECT_EQ(ScratchFolder::Read(folder_ / "_MIDI_SIL3000.mid").substr(0, 4), "MThd");
  ASSERT_TRUE(platform::DeleteFile(folder_ / "_MIDI_SIL3000.mid"));

  window_.lines.clear();
  platform::FileFaults faults;
  faults.failWriteAfterBytes = 4;
  faults.pathContains = "_MIDI_SIL";
  ScopedFileFaults scope(faults);
  EXPECT_EQ(Check("R720", "song<MIDI1>+[2000msec]"), 0);
  EXPECT_EQ(Lines(), (std::vector<std::string>{
                         "3 main.cw(12): (12)Can't generate a midi file for silence "
                         "_MIDI_SIL2000.mid."}));
  EXPECT_EQ(folder_.List(), (std::vector<std::string>{"song.mid"})) << "no partial file is left";
}

TEST_F(AudioEquCheckerTest, AMidiTempoOfZeroLeavesTheItemsTempo) {
  folder_.Write("zero.mid", MidiBytes(96, TempoEvent(0) + NoteEvents()));
  ASSERT_EQ(Check("R720", "zero<MIDI1>"), 1);
  ASSERT_EQ(Check("R720", "zero<MIDI1,TEMPO=90>"), 1);
  EXPECT_EQ(items_.front(),
            "1*zero<ch=MIDI1 rate=0 tempo=90 vol=-1/-1/-1 pan=-1/-1 fmt=9 trig=-1 f3=-1> "
            "file=<dir>/zero.MID");
}

// Each check of a sound (one for every PLAY of a build) reads the file's
// information once and uses it again while the file is unchanged. New bytes
// behind the same size, time and inode are therefore not seen; any change
// of those is, as is a file written too recently to be told apart from its
// next write. A file that cannot be read is reported every time it is met.
TEST_F(AudioEquCheckerTest, ASoundIsReadOnceWhileItsFileIsUnchanged) {
  const auto checked = [this](const char* equation) {
    const size_t before = window_.lines.size();
    std::string seen = std::to_string(Check("R720", equation));
    for (const std::string& item : items_) {
      for (const char* field : {" rate=", " tempo="}) {
        const size_t at = item.find(field);
        seen += " " + item.substr(at + 1, item.find(' ', at + 1) - at - 1);
      }
    }
    const std::vector<std::string> lines = Lines();
    for (size_t i = before; i < lines.size(); ++i) seen += " | " + lines[i];
    return seen;
  };
  const auto setTime = [](const std::string& file, int64_t seconds) {
    ASSERT_TRUE(platform::SetFileTime(file, platform::FileTime{seconds, 0})) << file;
  };
  const std::string voice = Wave("voice.wav", 8000);
  const std::string song = Midi("song.mid", 96, 400000);
  setTime(voice, 1600000000);
  setTime(song, 1600000000);
  EXPECT_EQ(checked("voice<CH1>"), "1 rate=8000 tempo=0");
  EXPECT_EQ(checked("song<MIDI1>"), "1 rate=0 tempo=150");

  // Other bytes of the same length, the time put back: the same file to
  // every check, for as many PLAYs as there are.
  Wave("voice.wav", 11025);
  Midi("song.mid", 96, 500000);
  setTime(voice, 1600000000);
  setTime(song, 1600000000);
  for (int play = 0; play < 3; ++play) {
    EXPECT_EQ(checked("voice<CH1>"), "1 rate=8000 tempo=0") << play;
    EXPECT_EQ(checked("song<MIDI1>"), "1 rate=0 tempo=150") << play;
  }

  // Another time: read again.
  setTime(voice, 1600000060);
  setTime(song, 1600000060);
  EXPECT_EQ(checked("voice<CH1>"), "1 rate=11025 tempo=0");
  EXPECT_EQ(checked("song<MIDI1>"), "1 rate=0 tempo=120");
  // Another size at the same time.
  folder_.Write("voice.wav", WaveBytes(16000, 12));
  setTime(voice, 1600000060);
  EXPECT_EQ(checked("voice<CH1>"), "1 rate=16000 tempo=0");
  // A new file renamed into its place, with the same size and time.
  const std::string other = folder_.Write("other.wav", WaveBytes(22050, 12));
  setTime(other, 1600000060);
  ASSERT_TRUE(platform::MoveFile(other, voice));
  EXPECT_EQ(checked("voice<CH1>"), "1 rate=22050 tempo=0");

  // A file written just now is read each time: a second write within the
  // file system's time step could leave the same time behind.
  const std::string fresh = Wave("fresh.wav", 8000);
  platform::FileTime written;
  ASSERT_TRUE(platform::GetFileTime(fresh, &written));
  EXPECT_EQ(checked("fresh<CH1>"), "1 rate=8000 tempo=0");
  Wave("fresh.wav", 11025);
  ASSERT_TRUE(platform::SetFileTime(fresh, written));
  EXPECT_EQ(checked("fresh<CH1>"), "1 rate=11025 tempo=0");

  // Broken, then gone: the same error line each time.
  folder_.Write("voice.wav", "RIFF");
  setTime(voice, 1600000000);
  for (int play = 0; play < 2; ++play) {
    EXPECT_EQ(checked("voice<CH1>"), "0 rate=0 tempo=0 | 3 main.cw(12): (12) Get speech "
                                     "information fail. <dir>/voice.WAV: not a RIFF/WAVE file")
        << play;
  }
  ASSERT_TRUE(platform::DeleteFile(voice));
  for (int play = 0; play < 2; ++play) {
    EXPECT_EQ(checked("voice<CH1>"), "0 rate=0 tempo=0 | 3 main.cw(12): (12) Get speech "
                                     "information fail. <dir>/voice.WAV: not found")
        << play;
  }
}

TEST_F(AudioEquCheckerTest, AnUnsupportedSynthesisLibraryIsReported) {
  Wave("voice.wav");
  CueWeave()->SetSynthesisLibrary("ZSynNone.lib");
  EXPECT_EQ(Check("R720", "voice<CH1>"), 0);
  EXPECT_EQ(Lines(), (std::vector<std::string>{
                         "3 main.cw(12): (12)Not support current synthesis library ZSynNone.lib. "
                         "Please check it.",
                         "3 main.cw(12): (12)Set speech channel"}));
}

TEST_F(AudioEquCheckerTest, ChannelsResolveByNumberOrNameAndALongNumberSaturates) {
  C_AudioEquChecker checker(&hub_);
  EXPECT_EQ(checker.GetOptionValue(), -1);
  EXPECT_EQ(checker.GetUpperVolume(), 0xFFFFFFFFu);
  EXPECT_EQ(checker.ResolveChannel("1", false), "") << "no channels before a set-up";
  Wave("voice.wav");
  C_SystematizerResInfoManipulator manipulator(&hub_);
  ASSERT_EQ(checker.CheckEquation(nullptr, "R720", "voice<CH1>", "main.cw", 1, &folders_,
                                  &manipulator, nullptr),
            1);
  ASSERT_EQ(checker.CheckEquation(nullptr, "R720", "voice<CH1>", "main.cw", 1, &folders_,
                                  &manipulator, nullptr),
            1);
  EXPECT_EQ(checker.GetSpeechChannelCount(), 2u);
  const std::vector<std::pair<const char*, const char*>> speech = {
      {"", "CH1"},   {"2", "CH2"}, {"0", ""},     {"3", ""},
      {"ch2", "CH2"}, {"aaCH1", "CH1"}, {"CH9", ""}, {"99999999999999999999999", ""},
      {"4294967297", ""}};
  for (const auto& [text, name] : speech) EXPECT_EQ(checker.ResolveChannel(text, false), name) << text;
  EXPECT_EQ(checker.ResolveChannel("8", true), "MIDI8");
  EXPECT_EQ(checker.ResolveChannel("9", true), "");
  EXPECT_EQ(checker.ResolveChannel(nullptr, true), "MIDI1");
}

// ---- CheckSynthesis ------------------------------------------------------------------

// The caller's parser settings: the two default texts and the six values
// in slot order (manager options 1, 2, 3, 6, 5 and 4; -1 leaves one unset).
class ParserOptions : public I_EquationParserOptions {
 public:
  const char* GetDefaultText1() override { return text1; }
  const char* GetDefaultText2() override { return text2; }
  int32_t GetValue1() override { return values[0]; }
  int32_t GetValue2() override { return values[1]; }
  int32_t GetValue3() override { return values[2]; }
  int32_t GetValue6() override { return values[3]; }
  int32_t GetValue5() override { return values[4]; }
  int32_t GetValue4() override { return values[5]; }

  const char* text1 = nullptr;
  const char* text2 = nullptr;
  int32_t values[6] = {-1, -1, -1, -1, -1, -1};
};

class ListReceiver : public I_EquationResultReceiver {
 public:
  ~ListReceiver() {
    if (list) list->Release();
  }
  // A later check's list takes the place of the one before, which is released.
  void TakeItemList(I_EquationItemList* taken) override {
    if (list) list->Release();
    list = taken;
  }
  I_EquationItemList* list = nullptr;
};

class CheckSynthesisTest : public AudioEquCheckerTest {
 protected:
  int32_t Synthesis(const char* chip, const char* name, ParserOptions* options = nullptr) {
    C_AudioEquChecker checker(&hub_);
    return checker.CheckSynthesis(&window_, chip, name, "main.cw", 12, &folders_, options,
                                  &receiver_);
  }
  std::vector<std::string> Items() const {
    std::vector<std::string> items;
    I_EquationItemList* list = receiver_.list;
    for (int32_t i = 0; list && i < list->GetCount(); ++i)
      items.push_back(Describe(list->GetAt(i)) + " file=" +
                      Relative(list->GetAt(i)->GetFilePath()));
    return items;
  }
  ListReceiver receiver_;
};

TEST_F(CheckSynthesisTest, ChecksEachItemsFileAndChannelAndRecordsNothing) {
  Wave("voice.wav", 8000);
  Midi("song.mid", 96, 400000);
  Wave("evo.wio", 8000);
  ASSERT_EQ(Synthesis("R720", "[100msec]+voice<CH2>+[200msec]+song<MIDI3>+[300msec]+"
                              "evo<CH1,FORMAT=EVO>+[400msec]"),
            1)
      << ::testing::PrintToString(Lines());
  const char* rest = " vol=-1/-1/-1 pan=-1/-1 fmt=0 trig=-1 f3=-1> file=<dir>/";
  // A silence takes the previous item's channel, the first one the
  // default speech channel.
  EXPECT_EQ(Items(),
            (std::vector<std::string>{
                "1*[100ms ch=CH1] file=",
                std::string("1*voice<ch=CH2 rate=8000 tempo=0") + rest + "voice.WAV",
                "1*[200ms ch=CH2] file=",
                std::string("1*song<ch=MIDI3 rate=0 tempo=150") + rest + "song.MID",
                "1*[300ms ch=MIDI3] file=",
                // An EVO item passes as the list resolved it.
                "1*evo<ch=EVO1 rate=0 tempo=0 vol=-1/-1/-1 pan=-1/-1 fmt=45 trig=-1 f3=-1> "
                "file=<dir>/evo.WIO",
                "1*[400ms ch=EVO1] file=",
            }));
  EXPECT_EQ(Lines(), std::vector<std::string>{});
  EXPECT_EQ(Statistics(), std::vector<std::string>{});
}

// The chip's limits: both entries report them word for word alike, and
// neither fails for them.
TEST_F(CheckSynthesisTest, TheChipsLimitsAreReportedAsCheckEquationReportsThem) {
  Wave("voice.wav", 8000);
  Wave("fast.wav", 30000);
  Wave("slow.wav", 500);
  Midi("song.mid", 96);
  std::vector<MessageCase> cases = LimitCases();
  cases.push_back({"within the limits", "R210A", "voice<CH1,VOL=100,LPAN=31>", 1, {}});
  for (const MessageCase& c : cases) {
    SCOPED_TRACE(c.what);
    window_.lines.clear();
    {
      C_AudioEquChecker checker(&hub_);
      C_DeleteResInfoManipulator collector(&hub_);
      I_EquationItemList* list = nullptr;
      EXPECT_EQ(checker.CheckEquation(&window_, c.chip, c.equation, "main.cw", 12, &folders_,
                                      &collector, &list),
                c.result);
      if (list) list->Release();
    }
    EXPECT_EQ(Lines(), c.lines) << "CheckEquation";
    window_.lines.clear();
    EXPECT_EQ(Synthesis(c.chip, c.equation), c.result);
    EXPECT_EQ(Lines(), c.lines) << "CheckSynthesis";
  }
}

// A sample rate that the project has recorded for the file replaces the
// file's own when the item gives none, and the limits see it.
TEST_F(CheckSynthesisTest, AProjectsRecordedSampleRateReplacesTheFilesRate) {
  const std::string path = Wave("voice.wav", 8000);
  I_PrjStatResInfo* entry = hub_.AddResInfo(path.c_str(), "main.cw", 3);
  ASSERT_TRUE(entry && entry->GetActionEventMgr());
  entry->GetActionEventMgr()->SetSampleRate(30000);
  ASSERT_EQ(Synthesis("R210A", "voice<CH1>"), 1);
  ASSERT_EQ(Items().size(), 1u);
  EXPECT_NE(Items()[0].find(" rate=30000 "), std::string::npos) << Items()[0];
  EXPECT_EQ(Lines(), std::vector<std::string>{
                         "2 main.cw(12): (12)voice sample rate over 22528Hz in system clock 8192000Hz. "});
}

TEST_F(CheckSynthesisTest, TheCallersSettingsGoToTheManagerAndAKnownNameGivesItsText) {
  Wave("voice.wav", 8000);
  Midi("song.mid", 96, 400000);
  // The parser library, held so that its record of the last parser stays
  // readable.
  platform::HMODULE parser = platform::LoadLibrary(va::test::BinDir("Sndeqreader.so"));
  ASSERT_NE(parser, nullptr);
  auto record =
      platform::GetProc<PFN_EquationParserTestRecord>(parser, kEquationParserTestRecordName);
  ASSERT_NE(record, nullptr);

  // The equation named "Theme" in the project: its source text is parsed.
  void* out = nullptr;
  ASSERT_TRUE(hub_.QueryInterface(kHubInfoMgr2, &out));
  I_PrjStatAudioEquInfo* theme = static_cast<I_ModuleStatInfoMgr2*>(out)->AddAudioEquInfoWithName(
      "(key)", "Theme", "main.cw", 3);
  ASSERT_NE(theme, nullptr);
  theme->SetReplaceName("voice+song<MIDI1>");

  ParserOptions options;
  options.text1 = "CH2";
  options.values[0] = 21;     // manager option 1: parser option 2
  options.values[1] = 22;     // manager option 2: parser option 3
  options.values[2] = 16000;  // manager option 3: the default sample rate
  options.values[3] = 90;     // manager option 6: the default tempo
  options.values[4] = 25;     // manager option 5: parser option 6
  options.values[5] = 24;     // manager option 4: parser option 5
  ASSERT_EQ(Synthesis("R720", "Theme", &options), 1) << ::testing::PrintToString(Lines());
  const char* rest = " vol=-1/-1/-1 pan=-1/-1 fmt=0 trig=-1 f3=-1> file=<dir>/";
  EXPECT_EQ(Items(),
            (std::vector<std::string>{
                std::string("1*voice<ch=CH2 rate=16000 tempo=90") + rest + "voice.WAV",
                std::string("1*song<ch=MIDI1 rate=16000 tempo=90") + rest + "song.MID"}));
  S_EquationParserTestRecord told = {};
  record(&told);
  EXPECT_STREQ(told.lastText, "voice+song<MIDI1>");
  EXPECT_EQ(told.options[2], 21);
  EXPECT_EQ(told.options[3], 22);
  EXPECT_EQ(told.options[5], 24);
  EXPECT_EQ(told.options[6], 25);

  // Unset values leave the chip's equation option in place.
  ParserOptions none;
  ListReceiver again;
  C_AudioEquChecker checker(&hub_);
  ASSERT_EQ(checker.CheckSynthesis(&window_, "R720", "voice<CH1>", "main.cw", 12, &folders_,
                                   &none, &again),
            1);
  record(&told);
  EXPECT_EQ(told.optionsSet, (1u << 2) | (1u << 3) | (1u << 6));
  EXPECT_EQ(told.options[2], 0);
  platform::FreeLibrary(parser);
}

TEST_F(CheckSynthesisTest, AFailingItemOrSetUpFailsTheCheck) {
  Wave("voice.wav", 8000);
  folder_.Write("broken.wav", "RIFF");
  folder_.Write("noise.mid", "MThd");
  Midi("fine.mid", 960);
  const std::vector<MessageCase> cases = {
      {"an unknown chip", "NOSUCHCHIP", "voice<CH1>", 0,
       {"3 main.cw(12): (12)Synthesis library error. Please check it."}},
      {"an equation the parser refuses", "R720", "voice<CH1", 0,
       {"3 main.cw(12): Error: Parser parse equation fail!"}},
      {"no equation at all", "R720", nullptr, 0,
       {"3 main.cw(12): Error: Parser parse equation fail!"}},
      {"a wave file that is not one", "R720", "voice<CH1>+broken<CH1>", 0, {}},
      {"a speech channel the synthesis library lacks", "R370A", "voice<CH2>", 0, {}},
      {"a MIDI file that is not one", "R720", "noise<MIDI1>", 0,
       {"3 main.cw(12): (12)Get midi information fail. <dir>/noise.MID: parser fail"}},
      // The tick limit of one resource's check: an R720 keeps to 480.
      {"960 ticks on an R720", "R720", "fine<MIDI1>", 0,
       {"3 main.cw(12): (12)No support for tick value 960, it can't be over 480"}},
  };
  for (const MessageCase& c : cases) {
    SCOPED_TRACE(c.what);
    window_.lines.clear();
    ListReceiver receiver;
    C_AudioEquChecker checker(&hub_);
    EXPECT_EQ(checker.CheckSynthesis(&window_, c.chip, c.equation, "main.cw", 12, &folders_,
                                     nullptr, &receiver),
              c.result);
    EXPECT_EQ(Lines(), c.lines);
    EXPECT_EQ(receiver.list, nullptr);
  }
  // The chips that one resource's check spares from the tick limit are
  // spared here too.
  window_.lines.clear();
  EXPECT_EQ(Synthesis("K720L330", "fine<MIDI1>"), 1);
  EXPECT_EQ(Lines(), std::vector<std::string>{});
  ASSERT_NE(receiver_.list, nullptr);
  receiver_.list->Release();
  receiver_.list = nullptr;
  // A synthesis library the chip does not support.
  window_.lines.clear();
  CueWeave()->SetSynthesisLibrary("ZSynNone.lib");
  EXPECT_EQ(Synthesis("R720", "voice<CH1>"), 0);
  EXPECT_EQ(Lines(), (std::vector<std::string>{
                         "3 main.cw(12): (12)Not support current synthesis library ZSynNone.lib. "
                         "Please check it.",
                         "3 main.cw(12): (12)Synthesis library error. Please check it."}));
  EXPECT_EQ(receiver_.list, nullptr);
}

TEST(SilenceMidiFileTest, WritesTheDeltaAndTrackLengthAndRefusesBadTemplatesAndLengths) {
  ScratchFolder folder;
  const std::string model = std::string(va::test::BinDir()) + "Silence.mid";
  const std::string target = folder / "out.mid";
  struct Case {
    uint32_t ms;
    std::string delta;
  };
  for (const Case& c : std::vector<Case>{{0, std::string("\x00", 1)},
                                         {1000, "\x81\x70"},
                                         {533, "\x7F"},
                                         {1118481066, "\xFF\xFF\xFF\x7F"}}) {
    uint32_t size = 0;
    ASSERT_TRUE(WriteSilenceMidiFile(model, target, c.ms, &size)) << c.ms;
    const std::string bytes = ScratchFolder::Read(target);
    EXPECT_EQ(size, bytes.size());
    EXPECT_EQ(bytes.substr(22, c.delta.size()), c.delta) << c.ms;
    EXPECT_EQ(bytes.substr(18, 4), BigEndian(static_cast<uint32_t>(c.delta.size() + 7), 4));
  }
  // Too many ticks for a variable-length number, and templates that are
  // not a header and a track, leave the last good file alone.
  const std::string good = ScratchFolder::Read(target);
  std::string bytes = ScratchFolder::Read(model);
  EXPECT_FALSE(WriteSilenceMidiFile(model, target, 1118481067, nullptr));
  EXPECT_FALSE(WriteSilenceMidiFile(model, target, 0xFFFFFFFF, nullptr));
  EXPECT_FALSE(WriteSilenceMidiFile(folder.Write("short.mid", bytes.substr(0, 30)), target, 10, nullptr));
  std::string noTrack = bytes;
  noTrack.replace(14, 4, "XTrk");
  EXPECT_FALSE(WriteSilenceMidiFile(folder.Write("notrack.mid", noTrack), target, 10, nullptr));
  EXPECT_FALSE(WriteSilenceMidiFile(folder / "missing.mid", target, 10, nullptr));
  EXPECT_EQ(ScratchFolder::Read(target), good);
}

}  // namespace
