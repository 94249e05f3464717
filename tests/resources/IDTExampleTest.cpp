// The example's instrument table checked end to end for its chip through
// the real stand-ins, a broken copy of it, and the measured sound files
// against sox.
#include "resources/IdtTestSupport.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace idt_test;

// Paths below are built by plain concatenation, so the trailing slash has to stay.
const std::string kDemo = va::test::SourceDir("examples/demo/");

// Binary mode keeps each byte as stored. A file that cannot be opened yields an empty string,
// which the caller notices when its search for a known line fails.
std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The 1-based number of the line that holds `text`.
int LineOf(const std::string& table, const std::string& text) {
  // Only the first match counts, and its line is one more than the newlines before it: in
  // "a\nb\nc", "c" is at offset 4 behind two newlines, giving 3.
  const size_t at = table.find(text);
  if (at == std::string::npos) return -1;
  int line = 1;
  for (size_t i = 0; i < at; ++i) line += table[i] == '\n';
  return line;
}

TEST(IDTExample, ChecksCleanForItsChip) {
  IdtWorld world;
  ASSERT_TRUE(world.reader->ReadFile((kDemo + "Instruments.idt").c_str()));
  // Calls the check directly because world.Check would pass the scratch folder, while these
  // samples lie under kDemo.
  EXPECT_TRUE(world.check.Check(world.reader, "K640L330", kDemo.c_str(), 0, &world.window,
                                &world.hub));
  EXPECT_EQ(world.Lines(), std::vector<std::string>{});
  I_InstrumentIndexInfo* indexes = world.Indexes();
  const std::string sounds = kDemo + "Sounds/";
  // An instrument with two samples answers both full paths run together with no separator.
  EXPECT_STREQ(indexes->GetFileAt(0, nullptr),
               (sounds + "PianoLow.wav" + sounds + "PianoHigh.wav").c_str());
  EXPECT_STREQ(indexes->GetFileAt(1, nullptr), (sounds + "Flute.ins").c_str());
  // Drums follow the 128 instruments, so drum 36 is at index 164.
  EXPECT_STREQ(indexes->GetFileAt(36 + 128, nullptr), (sounds + "Kick.wav").c_str());
  EXPECT_EQ(world.TemporaryCount(), 0u);
}

TEST(IDTExample, BrokenCopyGivesItsTwoLines) {
  IdtWorld world;
  // world.Check looks in the scratch folder, so the sounds must be there too; otherwise the
  // untouched lines would report missing files as well.
  std::filesystem::copy(kDemo + "Sounds", world.files / "Sounds");
  std::string table = ReadText(kDemo + "Instruments.idt");
  const std::string cent = "Sample Sounds/PianoLow.wav 16000 48 0 59 0 0";
  const std::string kick = "Sample Sounds/Kick.wav";
  // These guards must precede the replacements, since std::string::replace throws when given npos
  // as its position.
  ASSERT_NE(table.find(cent), std::string::npos);
  ASSERT_NE(table.find(kick), std::string::npos);
  table.replace(table.find(cent), cent.size(), "Sample Sounds/PianoLow.wav 16000 48 0 59 120 0");
  table.replace(table.find(kick), kick.size(), "Sample Sounds/Missing.wav");
  // Taken after the edits because "Missing.wav" is only in the table from then on. Neither
  // replacement adds a newline, so the numbering is unchanged.
  const int centLine = LineOf(table, "PianoLow.wav"), kickLine = LineOf(table, "Missing.wav");
  ASSERT_TRUE(world.Read(table));
  EXPECT_FALSE(world.Check("K640L330"));
  EXPECT_EQ(world.Lines(),
            (std::vector<std::string>{
                "Table.idt(" + std::to_string(centLine) + "): Error: Error 0105 (" +
                    std::to_string(centLine) + "): Cent 120.000 (-99 ~ 99) not supported.",
                "Table.idt(" + std::to_string(kickLine) + "): Error: Error 0106 (" +
                    std::to_string(kickLine) + "): Sounds/Missing.wav not existed."}));
}

// The default instrument tables beside the build library read and check
// clean for a chip of the family that falls back on them; each defines
// what its size class promises, its samples found beside it.
TEST(IDTExample, TheShippedDefaultTablesCheckClean) {
  const struct {
    const char* file;
    std::vector<uint32_t> defined;  // instruments 0-127, drums 128 + n
  } tables[] = {
      {"Small/Varnelo_Small.idt", {0, 128 + 36}},
      {"Middle/Varnelo_Middle.idt", {0, 1, 128 + 35, 128 + 36}},
      {"Large/Varnelo_Large.idt", {0, 1, 2, 3, 128 + 35, 128 + 36, 128 + 38, 128 + 40}},
  };
  for (const auto& t : tables) {
    SCOPED_TRACE(t.file);
    const std::string path = std::string(va::test::BinDir("DefaultIDTFiles/")) + t.file;
    // A fresh world for each table keeps the lines and indexes of one from reaching the next.
    IdtWorld world;
    ASSERT_TRUE(world.reader->ReadFile(path.c_str()));
    // Keeps the slash, so ".../Small/Varnelo_Small.idt" gives ".../Small/".
    const std::string folder = path.substr(0, path.rfind('/') + 1);
    EXPECT_TRUE(world.check.Check(world.reader, "K640L330", folder.c_str(), 0, &world.window,
                                  &world.hub));
    EXPECT_EQ(world.Lines(), std::vector<std::string>{});
    I_InstrumentIndexInfo* indexes = world.Indexes();
    // Walking all 256 indexes also catches an instrument that is defined but not listed; null and
    // an empty string both count as undefined.
    for (uint32_t index = 0; index < 256; ++index) {
      const bool wanted = std::find(t.defined.begin(), t.defined.end(), index) != t.defined.end();
      const char* files = indexes->GetFileAt(index, nullptr);
      EXPECT_EQ(files != nullptr && *files != '\0', wanted) << index;
    }
  }
}

// Returns the command's standard output without trailing line ends, so it compares directly with
// std::to_string. Output longer than the buffer is gathered in pieces. A pipe that fails to open
// gives an empty string, and the exit status is not reported.
std::string Shell(const std::string& command) {
  std::string out;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
    ::pclose(pipe);
  }
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

// sox reads the same rate and sample count from every sound file the
// tests and the example use.
TEST(IDTExample, MeasuredSoundsAgreeWithSox) {
  // The shell prints nothing for a command it cannot find, so empty output means skip.
  if (Shell("command -v sox").empty()) GTEST_SKIP() << "sox is not installed";
  IdtWorld world;
  // A minimal table is enough, as only Read and Init run here, not the full check; v.ins is never
  // written.
  ASSERT_TRUE(world.Read("Instrument 0\nVoiceFile v.ins\n"));
  ASSERT_TRUE(world.Init("K640L330"));
  std::vector<std::string> files = {kDemo + "Sounds/PianoLow.wav", kDemo + "Sounds/PianoHigh.wav",
                                    kDemo + "Sounds/Kick.wav", kDemo + "Sounds/Hello.wav"};
  // Loop offsets are in bytes, which equal samples at 8 bits.
  files.push_back(world.Write("looped.wav", LoopedWave(22050, 777, {{10, 700}})));
  files.push_back(world.Write("three.wav", LoopedWave(8000, 20000, {{0, 99}, {5000, 5099}})));
  // At 16 bits the 500 samples take 1000 bytes, so a length counted in bytes would disagree with
  // sox.
  files.push_back(world.Write("wide.wav", LoopedWave(11025, 500, {{100, 399}}, 16)));
  // Without a loop list the file has no sampler chunk at all.
  files.push_back(world.Write("plain.wav", Wave(44100, 4097)));
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    IdtWaveMeasure measure;
    ASSERT_TRUE(world.check.MeasureWaveFile(file.c_str(), &measure));
    // The quotes keep a path with spaces as one shell argument.
    EXPECT_EQ(Shell("sox --i -r '" + file + "'"), std::to_string(measure.sampleRate));
    EXPECT_EQ(Shell("sox --i -s '" + file + "'"), std::to_string(measure.length));
  }
}

}  // namespace
