// The instrument-table check through the real Idtscan, Sonilib and
// CIns630x stand-ins: one row per rule, an IDT table and a chip giving
// exact lines on a recording window; the entries it completes, the
// resources and indexes it registers, and the sinks without a window.
#include "resources/IdtTestSupport.h"

#include "common/EncryptPC1.h"
#include "common/SrcFileLineList.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using namespace idt_test;

// The files every row may name.
void WriteFiles(IdtWorld& world) {
  // A wave without any loop, the plain case; hi.wav has exactly one loop, which an instrument
  // sample may have.
  world.Write("lo.wav", Wave(16000, 1000));
  world.Write("hi.wav", LoopedWave(16000, 1000, {{200, 899}}));
  world.Write("lo22.wav", Wave(22050, 1000));
  world.Write("two.wav", LoopedWave(16000, 1000, {{100, 199}, {300, 399}}));
  // Three loops, the last ending at sample 17099. Measured from the first loop's start at 0 that
  // makes 17100 bytes, more than the 16384 a drum may use.
  world.Write("loop3.wav", LoopedWave(8000, 20000, {{0, 99}, {5000, 5099}, {17000, 17099}}));
  world.Write("my lo.wav", Wave(16000, 1000));
  world.Write("bad.wav", "this is no sound file at all");
  // A plain wave under the enciphered extension, which the check has to tell from a real one by
  // its content.
  world.Write("plain.wax", Wave(16000, 1000));
  const std::string plain = world.Write("cipher.wav", Wave(16000, 1000));
  // good.WAX is cipher.wav enciphered with the pass phrase that the check can undo. The capital
  // extension also shows that the case of the letters does not matter.
  C_EncryptNewPC1 cipher;
  cipher.EncryptFile(plain.c_str(), (world.files / "good.WAX").c_str(), C_EncryptPC1::kPassPhrase,
                     nullptr);
  // The first argument is the kind of voice file. In an item the second number becomes the loop
  // start, the third plus 12 the unity note (48 gives 60), then come the rate and the loop length.
  world.Write("voice1.ins", VoiceFile(2, {"1000 200 48 16000 300"}));
  world.Write("voice2.ins", VoiceFile(2, {"1000 200 48 16000 300", "900 900 60 16000"}));
  // 49 + 12 gives unity note 61, C#4, a root pitch that the voice rule refuses.
  world.Write("voice61.ins", VoiceFile(2, {"1000 200 49 16000"}));
  world.Write("tone.ins", VoiceFile(1, {"640 640 0 8000"}));
  world.Write("drum3.ins", VoiceFile(3, {"500 100 48 8000 400"}));
  // Announces a kind but has no items, so reading it as a voice file fails.
  world.Write("bad.ins", "CINS630X 1\nkind = 2\n");
}

// One table run on one chip, with the exact lines expected in the window, in order. An empty list
// means that nothing at all may be reported.
struct Row {
  const char* what;
  const char* chip;
  const char* table;
  std::vector<std::string> lines;  // "{dir}" stands for the files' folder
  // Kept apart from the lines because a warning writes a line and still lets the table pass.
  bool result;
};

std::vector<std::string> Expand(const std::vector<std::string>& lines, const std::string& dir) {
  std::vector<std::string> out;
  for (std::string line : lines) {
    // Searches from the start again after each replacement, so a line may name the folder more
    // than once. The loop ends because the folder's own path does not contain the marker.
    for (size_t at; (at = line.find("{dir}")) != std::string::npos;) line.replace(at, 5, dir);
    out.push_back(line);
  }
  return out;
}

const char kGood[] =
    "Instrument 0\n"
    "Sample lo.wav 16000 48 0 59 0 0\n"
    "Sample hi.wav 16000 72 60 83 0 0\n";

TEST(IDTCheck, OneRowPerRule) {
  // In the second row R720 allows 24 keys below the unity note and none above at 16000. Unity 48
  // thus gives 24 to 48, reported as C1 to C3, and the upper key 59 breaks it. Each row breaks one
  // rule where it can, so that a changed line points at that rule.
  const Row rows[] = {
      {"a good table", "K640L330", kGood, {}, true},
      {"R720 plays no key above the unity note at 16000", "R720", kGood,
       {"Table.idt(2): Error: Error 0104 (2): The note key-range must be C1 to C3 in "
        "sample-rate 16000."},
       false},
      {"K640 warns and goes on", "K640L330", "Instrument 0\nSample lo.wav 16000 48 0 119 0 0\n",
       {"Table.idt(2): Warning: Warning 1005 (2): The note key-range defined unity note pitch "
        "not the same as C-1 to B6 in sample-rate 16000."},
       true},
      {"unity above the upper key", "R720", "Instrument 0\nSample lo.wav 8000 40 0 30 0 0\n",
       {"Table.idt(2): Error: Error 0104 (2): Pitch range must be by order."}, false},
      {"lower key 0 continues the one before", "K640L330",
       "Instrument 0\nSample lo.wav 16000 48 0 59 0 0\nSample hi.wav 16000 72 0 83 0 0\n", {},
       true},
      {"a gap between two samples", "K640L330",
       "Instrument 0\nSample lo.wav 16000 48 0 59 0 0\nSample hi.wav 16000 72 61 83 0 0\n",
       {"Table.idt(3): Error: Error 0104 (3): Unity note index #0 to #1 must be continue no "
        "overlap or has gap."},
       false},
      {"a release of 0", "K640L330", "Instrument 0\nSample lo.wav 16000 48 0 59 0 0\n"
                                     "Envelope 0 0 1 0\n",
       {"Table.idt(3): Error: Error 0105 (3): Release 0.000 (>0) not supported."}, false},
      {"every envelope rule runs", "K640L330", "Instrument 0\nSample lo.wav 16000 48 0 59 0 0\n"
                                               "Envelope -1 -0.5 1.5 0.25\n",
       {"Table.idt(3): Error: Error 0105 (3): Sustain 1.500 (0 ~ 1) not supported.",
        "Table.idt(3): Error: Error 0105 (3): Attack -1.000 (>0) not supported.",
        "Table.idt(3): Error: Error 0105 (3): Decay -0.500 (>0) not supported."},
       false},
      {"cent 99.0 passes", "K640L330", "Instrument 0\nSample lo.wav 16000 48 0 59 99.0 0\n", {},
       true},
      {"cent 99.5 fails", "K640L330", "Instrument 0\nSample lo.wav 16000 48 0 59 99.5 0\n",
       {"Table.idt(2): Error: Error 0105 (2): Cent 99.500 (-99 ~ 99) not supported."}, false},
      {"a cent beyond the float range", "K640L330",
       "Instrument 0\nSample lo.wav 16000 48 0 59 1e39 0\n",
       {"Table.idt(2): Error: Error 0105 (2): Cent inf (-99 ~ 99) not supported."}, false},
      {"a missing sample", "K640L330", "Instrument 0\nSample nothere.wav 16000 48 0 59 0 0\n",
       {"Table.idt(2): Error: Error 0106 (2): nothere.wav not existed."}, false},
      {"a name with a space", "K640L330", "Instrument 0\nSample \"my lo.wav\" 16000 48 0 59 0 0\n",
       {"Table.idt(2): Error: Error 0105 (2): Filename has space character not supported."},
       false},
      {"a .wax that is not enciphered", "K640L330",
       "Instrument 0\nSample plain.wax 16000 48 0 59 0 0\n",
       {"Table.idt(2): Error: Error 0107 (2): {dir}plain.wax is not .wax format."}, false},
      {"an enciphered .WAX", "K640L330", "Instrument 0\nSample good.WAX 16000 48 0 59 0 0\n", {},
       true},
      {"a sound file the audio service refuses", "K640L330",
       "Instrument 0\nSample bad.wav 16000 48 0 59 0 0\n",
       {"Table.idt(2): Error: Error 0107 (2): {dir}bad.wav is not .wav format."}, false},
      {"22050 is no 720x instrument rate", "R720",
       "Instrument 0\nSample lo22.wav 22050 48 0 48 0 0\n",
       {"Table.idt(2): Error: Error 0105 (2): lo22.wav sample rate 22050 not supported."}, false},
      {"plain and HQ samples in one instrument", "K640L330",
       "Instrument 0\nSample lo.wav 16000 48 0 59 0 0\nSample hi.wav 16000 72 60 83 0 1\n",
       {"Table.idt(3): Error: Error 0105 (3): hi.wav voice melody and HQ in same INS0 not "
        "supported."},
       false},
      {"an instrument sample with two loops", "K640L330",
       "Instrument 0\nSample two.wav 16000 48 0 59 0 0\n",
       {"Table.idt(2): Error: Error 0105 (2): {dir}two.wav has multiple loops not supported."},
       false},
      {"a drum with three loops over 16K", "K640L330", "Drum 36\nSample loop3.wav 8000 60 0 0 0 0\n",
       {"Table.idt(2): Warning: Warning 1001 (2): {dir}loop3.wav has multiple loops in DefDrum.",
        "Table.idt(2): Error: Error 0105 (2): {dir}loop3.wav loop length 17100 bytes (0ver 16K "
        "byte) not supported."},
       false},
      {"a voice melody of kind 2 on R720", "R720", "Instrument 0\nVoiceFile voice1.ins\n",
       {"Table.idt(2): Error: Error 0107 (2): {dir}voice1.ins is not Tone Melody instrument "
        "format."},
       false},
      {"the same voice melody on K720L", "K720L330", "Instrument 0\nVoiceFile voice1.ins\n", {},
       true},
      {"a tone melody on R720", "R720", "Instrument 0\nVoiceFile tone.ins\n", {}, true},
      {"a tone melody on K640", "K640L330", "Instrument 0\nVoiceFile tone.ins\n",
       {"Table.idt(2): Error: Error 0107 (2): {dir}tone.ins is not HQ / Voice Melody instrument "
        "format."},
       false},
      // Part 1's lower key lies below part 0's upper key: every two-part
      // voice fails the continuity rule on these chips.
      {"a two-part voice on K640", "K640L330", "Instrument 0\nVoiceFile voice2.ins\n",
       {"Table.idt(2): Error: Error 0104 (2): Unity note index #0 to #1 must be continue no "
        "overlap or has gap."},
       false},
      {"a voice of a root pitch the rule does not know", "K640L330",
       "Instrument 0\nVoiceFile voice61.ins\n",
       {"Table.idt(2): Error: Error 0105 (2): voice61.ins Unity note pitch C#4 not supported."},
       false},
      {"a malformed voice file", "K640L330", "Instrument 0\nVoiceFile bad.ins\n",
       {"Table.idt(2): Error: Error 0107 (2): {dir}bad.ins is not HQ / Voice Melody instrument "
        "format."},
       false},
      {"a malformed drum voice file on K640", "K640L330", "Drum 36\nVoiceFile bad.ins\n",
       {"Table.idt(2): Error: Error 0107 (2): {dir}bad.ins is not Voice Melody instrument "
        "format."},
       false},
      {"a missing voice file", "K640L330", "Instrument 0\nVoiceFile none.ins\n",
       {"Table.idt(2): Error: Error 0106 (2): none.ins not existed."}, false},
      {"a drum voice of kind 2 on R720", "R720", "Drum 36\nVoiceFile voice1.ins\n",
       {"Table.idt(2): Error: Error 0107 (2): {dir}voice1.ins is not Voice Melody instrument "
        "format."},
       false},
      {"a drum voice of kind 3 on R720", "R720", "Drum 36\nVoiceFile drum3.ins\n", {}, true},
      {"the drum pass starts at 35 on R720", "R720",
       "Drum 10\nSample lo.wav 8000 60 0 0 0 0\nEnvelope 0 0 1 0\n"
       "Drum 40\nSample lo.wav 8000 60 0 0 0 0\nEnvelope 0 0 1 0\n",
       {"Table.idt(6): Error: Error 0105 (6): Release 0.000 (>0) not supported."}, false},
      {"and at 0 on R640D", "R640D100",
       "Drum 10\nSample lo.wav 8000 60 0 0 0 0\nEnvelope 0 0 1 0\n"
       "Drum 40\nSample lo.wav 8000 60 0 0 0 0\nEnvelope 0 0 1 0\n",
       {"Table.idt(3): Error: Error 0105 (3): Release 0.000 (>0) not supported.",
        "Table.idt(6): Error: Error 0105 (6): Release 0.000 (>0) not supported."},
       false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // A new world for each row: files, reader, hub and window lines start empty, so resources
    // registered by one row cannot affect the next.
    IdtWorld world;
    WriteFiles(world);
    // These tables are well formed on purpose; a refusal by the reader would mean that the check
    // was never tested.
    ASSERT_TRUE(world.Read(row.table));
    EXPECT_EQ(world.Check(row.chip), row.result);
    // The whole list is compared, so an extra line, a missing one or a changed order fails as
    // well.
    EXPECT_EQ(world.Lines(), Expand(row.lines, world.files.Path()));
    // However the row ends, also after an error or an enciphered sample, no temporary file may
    // stay behind.
    EXPECT_EQ(world.TemporaryCount(), 0u);
  }
}

// The reader refuses a malformed table with its own line; the check then
// has nothing to report.
TEST(IDTCheck, MalformedTablesAreRefusedByTheReader) {
  const struct {
    const char* table;
    std::string line;
  } rows[] = {
      {"Instrument 0\nSampel lo.wav 16000 48 0 59 0 0\n",
       "Table.idt(2): Unknown statement 'Sampel'."},
      {"Instrument 0\nSample lo.wav 16000 48 0 59 nan 0\n",
       "Table.idt(2): A sample value is not a number in its range."},
      {"Instrument 0\nSample lo.wav 16000 48 0 59 0 0\nEnvelope 0 0 inf 0.5\n",
       "Table.idt(3): An envelope value is not a number."},
      {"Instrument 128\nSample lo.wav 16000 48 0 59 0 0\n",
       "Table.idt(1): Instrument needs one index from 0 to 127."},
      {"Instrument 1\nSample lo.wav 16000 48 0 59 0 0\nInstrument 1\n",
       "Table.idt(3): Instrument 1 is defined twice (first in line 1)."},
      {"Instrument 1\nEnvelope 0 0 1 0.5\nDrum 3\nSample lo.wav 8000 60 0 0 0 0\n",
       "Table.idt(1): The entry has neither a sample nor a voice file."},
      {"Sample lo.wav 16000 48 0 59 0 0\n",
       "Table.idt(1): Sample outside an instrument or drum."},
      {"Instrument 1\nVoiceFile v.ins\nSample lo.wav 16000 48 0 59 0 0\n",
       "Table.idt(3): A voice-melody entry has no samples."},
      {"Drum 1\nSample lo.wav 16000 48 0 59 0 0\nVoiceFile v.ins\n",
       "Table.idt(3): A voice-melody entry has no samples."},
      {"Instrument 1\nSample \"lo.wav 16000 48 0 59 0 0\n",
       "Table.idt(2): A quoted name is not closed."},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.table);
    IdtWorld world;
    WriteFiles(world);
    EXPECT_FALSE(world.Read(row.table));
    // Exactly one line: the reader stops at the first fault it finds.
    EXPECT_EQ(world.Lines(), std::vector<std::string>{row.line});
    // Some of these tables define instrument 1 properly before the faulty line. It must be gone
    // all the same: a refused table leaves no half-read entries.
    EXPECT_EQ(world.reader->GetInstrument(1), nullptr);
    // Drops the reader's own line, so that anything found below could only come from the check.
    world.window.lines.clear();
    EXPECT_TRUE(world.Check("K640L330"));
    EXPECT_TRUE(world.Lines().empty());
  }
}

// NaN and the infinities never pass a range rule (values the reader
// refuses, set in its entries afterwards).
TEST(IDTCheck, NonNumbersFailEveryRange) {
  // Each comparison with NaN is false, so a rule written as "reject if below or above" would let
  // it through. The rules have to accept what lies inside the range instead.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  IdtWorld world;
  WriteFiles(world);
  ASSERT_TRUE(world.Read("Instrument 0\nSample lo.wav 16000 48 0 59 0 0\nEnvelope 0 0 1 0.5\n"
                         "Instrument 1\nSample lo.wav 16000 48 0 59 0 0\n"));
  // Init prepares the check without running it, which leaves room to change the entries before
  // single rules are called.
  ASSERT_TRUE(world.Init("K640L330"));
  IdtEnvelope* envelope = world.reader->GetInstrument(0)->GetEnvelope();
  envelope->sustain = nan;
  // Infinity is greater than 0, so release shows that the rule asks for a finite number too, not
  // just for a positive one.
  envelope->release = inf;
  envelope->attack = -inf;
  EXPECT_FALSE(world.check.CheckInstrument(0, 1));
  world.reader->GetInstrument(1)->GetSample(0)->SetCent(nan);
  EXPECT_FALSE(world.check.CheckCent(world.reader->GetInstrument(1)->GetSample(0)));
  // The order is that of the rules, sustain first, then attack and release, not the order in which
  // the values were set. Decay kept its valid 0 and is not reported.
  EXPECT_EQ(world.Lines(), (std::vector<std::string>{
                               "Table.idt(3): Error: Error 0105 (3): Sustain nan (0 ~ 1) not supported.",
                               "Table.idt(3): Error: Error 0105 (3): Attack -inf (>0) not supported.",
                               "Table.idt(3): Error: Error 0105 (3): Release inf (>0) not supported.",
                               "Table.idt(5): Error: Error 0105 (5): Cent nan (-99 ~ 99) not supported."}));
}

TEST(IDTCheck, MissingEnvelopeGetsTheDefault) {
  IdtWorld world;
  WriteFiles(world);
  ASSERT_TRUE(world.Read("Instrument 0\nSample lo.wav 16000 48 0 59 0 0\n"));
  ASSERT_TRUE(world.Init("K640L330"));
  EXPECT_TRUE(world.check.CheckInstrument(0, 0));
  // The table has no Envelope line, so this entry exists only because CheckInstrument has added it
  // to the reader's instrument.
  const IdtEnvelope* envelope = world.reader->GetInstrument(0)->GetEnvelope();
  ASSERT_NE(envelope, nullptr);
  EXPECT_EQ(envelope->attack, 0.0f);
  EXPECT_EQ(envelope->decay, 0.0f);
  EXPECT_EQ(envelope->sustain, 1.0f);
  // The default has to satisfy the rules itself: attack and decay may be 0, but a release of 0
  // would be refused.
  EXPECT_EQ(envelope->release, 0.5f);
  EXPECT_TRUE(world.Lines().empty());
}

// What the check writes into the sample entries: path, measured rate,
// loop start and length (bytes, as the audio service gives them), one-shot.
TEST(IDTCheck, MeasuredValuesGoIntoTheEntries) {
  // The loop 200 to 899 holds 700 samples. K640L330 stores 700 and R720 one more, 701. Without a
  // loop the start is the sample's length, 1000, and the loop length 0.
  struct Case {
    const char* chip;
    const char* table;
    const char* file;
    std::string bytes;
    uint32_t rate;
    // With 16-bit samples the loop 100 to 399 becomes start 200 and length 300 * 2 = 600. For
    // three loops the stored range runs from the start of the first to the end of the last: 0 to
    // 49 gives 50, or 51 on R720.
    int32_t loopStart, loopLength, oneShot;
  } cases[] = {
      {"K640L330", "Instrument 0\nSample s.wav 8000 60 0 70 0 0\n", "s.wav",
       LoopedWave(16000, 1000, {{200, 899}}), 16000, 200, 700, 0},
      {"R720", "Instrument 0\nSample s.wav 8000 60 0 70 0 0\n", "s.wav",
       LoopedWave(16000, 1000, {{200, 899}}), 16000, 200, 701, 0},
      {"K640L330", "Instrument 0\nSample s.wav 8000 60 0 70 0 0\n", "s.wav", Wave(16000, 1000),
       16000, 1000, 0, 0},
      {"K640L330", "Instrument 0\nSample s.wav 8000 60 0 70 0 0\n", "s.wav",
       LoopedWave(16000, 1000, {}), 16000, 1000, 0, 1},
      // 16-bit samples: the audio service gives the loop in bytes (sample
      // 100 is byte 200), and so it is stored.
      {"K640L330", "Instrument 0\nSample s.wav 8000 60 0 70 0 0\n", "s.wav",
       LoopedWave(11025, 500, {{100, 399}}, 16), 11025, 200, 600, 0},
      // A drum keeps the rate of its table; three loops keep one-shot 1.
      {"K640L330", "Drum 36\nSample s.wav 8000 60 0 0 0 0\n", "s.wav",
       LoopedWave(16000, 1000, {{0, 9}, {20, 29}, {40, 49}}), 8000, 0, 50, 1},
      {"R720", "Drum 36\nSample s.wav 0 60 0 0 0 0\n", "s.wav",
       LoopedWave(16000, 1000, {{0, 9}, {20, 29}, {40, 49}}), 16000, 0, 51, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.chip << " " << c.table);
    IdtWorld world;
    const std::string path = world.Write(c.file, c.bytes);
    ASSERT_TRUE(world.Read(c.table));
    ASSERT_TRUE(world.Init(c.chip));
    I_IdtInstrument* drum = world.reader->GetDrum(36);
    // The table decides which path is tested: a drum has its one sample in GetDrumSample, an
    // instrument a list. GetDrum gives null when the table defines no drum 36.
    I_IdtSample* sample = drum ? drum->GetDrumSample() : world.reader->GetInstrument(0)->GetSample(0);
    if (drum)
      world.check.CheckDrumSampleFile(sample);
    else
      world.check.CheckSampleFile(sample);
    // The table names just s.wav; the entry must hold the full path found through the search
    // folders.
    EXPECT_EQ(sample->GetPath(), path);
    // For an instrument the measured 16000 replaces the 8000 of the table. A drum keeps its 8000,
    // and only a table rate of 0 is filled in from the file.
    EXPECT_EQ(sample->GetSampleRate(), c.rate);
    EXPECT_EQ(sample->GetLoopStart(), c.loopStart);
    EXPECT_EQ(sample->GetLoopLength(), c.loopLength);
    EXPECT_EQ(sample->GetOneShot(), c.oneShot);
  }
}

TEST(IDTCheck, ResourcesAndIndexesGoToTheHub) {
  IdtWorld world;
  WriteFiles(world);
  ASSERT_TRUE(world.Read("Instrument 0\nSample lo.wav 16000 48 0 59 0 0\n"
                         "Sample hi.wav 16000 72 60 83 0 0\n"
                         "Instrument 2\nSample lo.wav 16000 48 0 59 0 0\n"
                         "Instrument 3\nSample hi.wav 16000 48 0 59 0 1\n"
                         "Instrument 4\nVoiceFile voice1.ins\n"
                         "Drum 36\nSample loop3.wav 16000 60 0 0 0 0\n"));
  // Replaces the three-loop file by a short one without loops before the check runs; the original
  // would fail the drum's loop-length rule.
  world.Write("loop3.wav", Wave(16000, 100));
  // The window lines are printed on failure, since the bare result would not tell which rule was
  // broken.
  EXPECT_TRUE(world.Check("K640L330")) << testing::PrintToString(world.Lines());
  const std::string dir = world.files.Path();
  struct Expected {
    std::string name;
    int32_t kind;
    std::vector<std::pair<std::string, uint32_t>> refs;
  } expected[] = {
      {dir + "lo.wav", 25, {{world.idtPath, 2}, {world.idtPath, 5}}},
      // First made for instrument 0 (plain), then used as HQ: kind 25 stays.
      {dir + "hi.wav", 25, {{world.idtPath, 3}, {world.idtPath, 7}}},
      {dir + "voice1.ins", 25, {{world.idtPath, 9}}},
      {dir + "loop3.wav", 26, {{world.idtPath, 11}}},
  };
  for (const Expected& e : expected) {
    SCOPED_TRACE(e.name);
    I_PrjStatResInfo* resource = world.hub.FindResInfo(e.name.c_str());
    ASSERT_NE(resource, nullptr);
    EXPECT_EQ(resource->GetIndex(), e.kind);
    void* object = nullptr;
    // The part comes back as an untyped pointer, so the cast below must name the interface that
    // belongs to this id.
    resource->QueryInterface(kPrjStatMainPartId, &object);
    auto* part = static_cast<I_PrjStatResUIDInfo*>(object);
    EXPECT_EQ(part->GetFlagsWord(), 1);
    EXPECT_EQ(part->GetMemory(), 0);
    EXPECT_EQ(part->GetValue2(), 1);
    EXPECT_EQ(part->GetValue3(), 0);
    std::vector<std::pair<std::string, uint32_t>> refs;
    C_SrcFileLineList* list = resource->GetSourceRefs();
    for (int32_t i = 0; i < list->GetCount(); ++i) {
      I_SrcFileLine* ref = list->GetAt(i);
      refs.emplace_back(ref->GetFileName(), ref->GetLineNo());
    }
    // Compares the order as well: references are listed in the order in which the check met them.
    EXPECT_EQ(refs, e.refs);
  }
  I_InstrumentIndexInfo* indexes = world.Indexes();
  // An instrument with two samples gives both paths joined directly, without a separator.
  EXPECT_STREQ(indexes->GetFileAt(0, nullptr), (dir + "lo.wav" + dir + "hi.wav").c_str());
  EXPECT_STREQ(indexes->GetFileAt(2, nullptr), (dir + "lo.wav").c_str());
  EXPECT_STREQ(indexes->GetFileAt(4, nullptr), (dir + "voice1.ins").c_str());
  // Instruments and drums share one index space, with drums moved up by 128: drum 36 is found at
  // 164. Index 36 itself would be instrument 36, which this table does not define.
  EXPECT_STREQ(indexes->GetFileAt(36 + 128, nullptr), (dir + "loop3.wav").c_str());
  EXPECT_EQ(indexes->GetFileAt(1, nullptr), nullptr);
  EXPECT_EQ(indexes->GetFileAt(36, nullptr), nullptr);
}

// A tone melody (the 720-type chips) becomes a resource of kind 10 whose
// one entry stands for the whole voice file.
TEST(IDTCheck, ToneMelodyIsAnInstrumentResource) {
  IdtWorld world;
  WriteFiles(world);
  ASSERT_TRUE(world.Read("Instrument 7\nVoiceFile tone.ins\n"));
  EXPECT_TRUE(world.Check("R720"));
  const std::string path = world.files / "tone.ins";
  I_PrjStatResInfo* resource = world.hub.FindResInfo(path.c_str());
  ASSERT_NE(resource, nullptr);
  // Kind 10, in contrast to the 25 that a voice melody gets on the 640-type chips.
  EXPECT_EQ(resource->GetIndex(), 10);
  I_IdtInstrument* instrument = world.reader->GetInstrument(7);
  EXPECT_EQ(instrument->GetType(), 1);
  // The table gives no samples for a VoiceFile entry; the check has added this one itself.
  ASSERT_EQ(instrument->GetSampleCount(), 1u);
  I_IdtSample* sample = instrument->GetSample(0);
  // 255 is no playable note here: the entry stands for the whole file and has no single unity
  // note.
  EXPECT_EQ(sample->GetUnityNote(), 255);
  EXPECT_EQ(sample->GetSampleRate(), 8000u);
  EXPECT_EQ(sample->GetLoopStart(), 640);  // the tone start of item 0
  EXPECT_EQ(sample->GetOneShot(), 1);
  EXPECT_STREQ(world.Indexes()->GetFileAt(7, nullptr), path.c_str());
}

// A sample file already known as an instrument file (kind 10) is refused
// as a sample on the 640-type chips and taken on the 720-type ones.
TEST(IDTCheck, SecondUseOfAResourceByKind) {
  // K720L330 belongs with the 640 type here despite its name, as the limits chosen for it in
  // LimitsByChip also show.
  for (const char* chip : {"K640L330", "K720L330", "R720"}) {
    SCOPED_TRACE(chip);
    IdtWorld world;
    WriteFiles(world);
    // The range ends at the unity note, 48, because R720 allows no key above it at 16000; a wider
    // one would add a line unrelated to this test.
    ASSERT_TRUE(world.Read("Instrument 0\nSample lo.wav 16000 48 0 48 0 0\n"));
    const std::string name = world.files / "lo.wav";
    // Registers the file under the very path that the check will look up, before the check runs,
    // so that its use as a sample is the second one.
    world.hub.AddResInfo(name.c_str(), nullptr, 0)->SetIndex(10);
    // The result is not looked at; the lines below tell the refusing chips from the accepting one.
    world.Check(chip);
    const bool refused = std::string(chip) != "R720";
    EXPECT_EQ(world.Lines(),
              refused ? std::vector<std::string>{"Table.idt(2): Error: Error 0105 (2): " + name +
                                                 " same as with " + name + " not supported."}
                      : std::vector<std::string>{});
  }
}

// Checking a voice melody again rewrites the entries of the first check.
TEST(IDTCheck, VoiceMelodyCheckedTwice) {
  IdtWorld world;
  WriteFiles(world);
  ASSERT_TRUE(world.Read("Instrument 0\nVoiceFile voice1.ins\n"));
  ASSERT_TRUE(world.Init("K640L330"));
  I_IdtInstrument* instrument = world.reader->GetInstrument(0);
  // The second run finds the entry that the first one added, and must arrive at the same values.
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    EXPECT_TRUE(world.check.CheckInstrument(0, 1));
    // Still one entry after the second run; adding another instead of reusing the first would make
    // it two.
    ASSERT_EQ(instrument->GetSampleCount(), 1u);
    I_IdtSample* sample = instrument->GetSample(0);
    EXPECT_EQ(sample->GetUnityNote(), 60);
    // 82 and 37 are what the voice rule gives for pitch 60, no transpose and one part.
    EXPECT_EQ(sample->GetUpperKey(), 82);
    EXPECT_EQ(sample->GetLowerKey(), 37);
    EXPECT_EQ(sample->GetLoopStart(), 200);
    EXPECT_EQ(sample->GetLoopLength(), 300);
    EXPECT_EQ(sample->GetSampleRate(), 16000u);
    // The added entry carries the line of the VoiceFile statement, so that later reports can point
    // into the table.
    EXPECT_EQ(sample->GetLine(), 2);
  }
  EXPECT_TRUE(world.Lines().empty());
}

TEST(IDTCheck, LimitsByChip) {
  const struct {
    const char* chip;
    const char* kind;
  } rows[] = {
      {"K720L330", "640Hx"}, {"k720l330", "640Hx"}, {"K720H", "720x"},  {"R720", "720x"},
      {"R830C100", "720x"},  {"R640D100", "640Dx"}, {"R640C100", "640Dx"}, {"R55QD41", "QD41x"},
      {"K640L330", "640Hx"}, {"K630A", "640Hx"},    {"R640A", "640x"},  {"R390A", "640x"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.chip);
    IdtWorld world;
    // Init needs a table that has been read, but does not open the voice file: v.ins does not
    // exist in this world.
    ASSERT_TRUE(world.Read("Instrument 0\nVoiceFile v.ins\n"));
    ASSERT_TRUE(world.Init(row.chip));
    C_IDTCheckInfo720x* limits = world.check.GetLimits();
    // 720x is the base of the other types, so a cast to it would succeed for every row. It is
    // therefore not tested but is what remains when the other casts fail.
    std::string kind = dynamic_cast<C_IDTCheckInfoQD41x*>(limits)   ? "QD41x"
                       : dynamic_cast<C_IDTCheckInfo640Hx*>(limits) ? "640Hx"
                       : dynamic_cast<C_IDTCheckInfo640Dx*>(limits) ? "640Dx"
                       : dynamic_cast<C_IDTCheckInfo640x*>(limits)  ? "640x"
                                                                    : "720x";
    EXPECT_EQ(kind, row.kind);
  }
}

TEST(IDTCheck, NoteNames) {
  IdtWorld world;
  // The octave base of 5 is set although R720 ignores it: the same table then serves both chip
  // types below.
  ASSERT_TRUE(world.Read("OctaveBase 5\nInstrument 0\nVoiceFile v.ins\n"));
  ASSERT_TRUE(world.Init("R720"));
  EXPECT_EQ(std::string(world.check.NoteName(0).c_str()), "C-1");
  // The octave is the note divided by 12, less 1: 13 / 12 - 1 = 0 with remainder 1, hence C#0.
  // Notes outside 0 to 119 have no name on this chip.
  EXPECT_EQ(std::string(world.check.NoteName(13).c_str()), "C#0");
  EXPECT_EQ(std::string(world.check.NoteName(60).c_str()), "C4");
  EXPECT_EQ(std::string(world.check.NoteName(119).c_str()), "B8");
  EXPECT_EQ(std::string(world.check.NoteName(120).c_str()), "Error");
  EXPECT_EQ(std::string(world.check.NoteName(-1).c_str()), "Error");
  // The 640-type chips move the note by the octave base and clamp it.
  ASSERT_TRUE(world.Init("K640L330"));
  // A base of 5 moves notes up by 12: 60 becomes 72, C5. 115 becomes 127 and is clamped to 119,
  // B8; -20 becomes -8 and is clamped to 0, C-1. So no note gives Error here.
  EXPECT_EQ(std::string(world.check.NoteName(60).c_str()), "C5");
  EXPECT_EQ(std::string(world.check.NoteName(115).c_str()), "B8");
  EXPECT_EQ(std::string(world.check.NoteName(-20).c_str()), "C-1");
}

// Without an owner window every report is a message box of its own.
TEST(IDTCheck, ReportsWithoutAWindowAreBoxes) {
  IdtWorld world;
  WriteFiles(world);
  ASSERT_TRUE(world.Read("Instrument 0\nSample lo.wav 16000 48 0 59 0 0\nEnvelope 0 0 1 0\n"
                         "Instrument 1\nSample none.wav 16000 48 0 59 0 0\n"));
  // Takes the place of the real message boxes and has to exist before Check runs.
  ScriptedBoxes boxes;
  EXPECT_FALSE(world.check.Check(world.reader, "K640L330", world.Folders().c_str(), 0, nullptr,
                                 &world.hub));
  // Two boxes for two instruments: the error in the first does not stop the check of the second.
  ASSERT_EQ(boxes.boxes.size(), 2u);
  EXPECT_EQ(boxes.boxes[0].caption, "IDT Checker");
  // A box shows the message without the "Table.idt(3): Error: " that the window lines begin with;
  // the number in brackets is still the table line.
  EXPECT_EQ(boxes.boxes[0].text, "Error 0105 (3): Release 0.000 (>0) not supported.");
  EXPECT_EQ(boxes.boxes[1].text, "Error 0106 (5): none.wav not existed.");
  EXPECT_TRUE(world.Lines().empty());
}

TEST(IDTCheck, NoReaderIsASystemError) {
  ScriptedBoxes boxes;
  // This object never gets a successful Init, so the calls after Check show how its methods behave
  // without a reader and without limits.
  C_IDTCheck720x check;
  EXPECT_FALSE(check.Check(nullptr, "K640L330", nullptr, 0, nullptr, nullptr));
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].caption, "IDT Checker");
  EXPECT_EQ(boxes.boxes[0].text, "ZIZ Ovozod data not available!! System error.\n");
  EXPECT_FALSE(check.CheckInstrument(0, 1));
  int32_t down = 5, up = 5;
  // Unlike the limit classes, which leave the outputs alone for an unlisted rate, this method sets
  // both to 0 when it has no limits: the 5s are overwritten.
  check.GetKeyRange(8000, &down, &up);
  EXPECT_EQ(std::make_pair(down, up), std::make_pair(0, 0));
  EXPECT_FALSE(check.IsValidSampleRate(8000));
}

}  // namespace
