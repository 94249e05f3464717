// The bundled examples as a user builds them with VaCmd: the demo's tune
// through the event-index and LED checks with its instrument table, the
// 720 example's clock page, and a project that defines its instruments in
// its own source. Each also in a broken copy, which must fail with the
// line that names what is wrong.
#include "HostTestSupport.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>

using namespace hosttest;

namespace {

namespace fs = std::filesystem;

// A copy of examples/<name> beside the scratch demo; its folder.
std::string CopyExample(const ExampleCopy& scratch, const char* name) {
  const fs::path target = fs::path(scratch.Root()) / name;
  fs::copy(fs::path(va::test::SourceDir("examples")) / name, target, fs::copy_options::recursive);
  return target.string() + "/";
}

// Replaces the first `from` in the file by `to`; false when it is absent.
bool Edit(const std::string& path, const std::string& from, const std::string& to) {
  std::string text = ReadFile(path);
  const size_t at = text.find(from);
  if (at == std::string::npos) return false;
  text.replace(at, from.size(), to);
  return platform::WriteWholeFile(path, text);
}

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The clock that a clock object holds: its last four bytes.
uint32_t ClockOf(const std::string& object) {
  if (object.size() < 4) return 0;
  uint32_t value = 0;
  for (size_t i = 0; i < 4; ++i) value |= uint32_t{static_cast<uint8_t>(object[object.size() - 4 + i])} << (8 * i);
  return value;
}

// The LFFC table of the project that toggles BP1.2 seven times at the
// tune's first event: on, off, on, off, on, off, on.
std::string SevenToggles() {
  std::string keys = "LFFC_Evt0BPCount = 7\n";
  for (int i = 0; i < 7; ++i) {
    keys += "LFFC_Evt0BP" + std::to_string(i) + " = " + (i % 2 == 0 ? "65794" : "258") + "\n";
  }
  return keys;
}

}  // namespace

// The demo plays its tune: the conversion lists the tune's events and
// instrument, the instrument table defines that instrument, the command
// table (four entries) covers the events' index 3, the LED check turns the
// events 3/10 and 3/11 into BP1.2 switched on at 0 ms and off at 1000 ms,
// and the tune's object is linked.
TEST(ExampleProjectsTest, TheDemoPlaysItsTuneThroughTheEventAndLedChecks) {
  ExampleCopy copy;
  const RunResult run = RunVaCmd("build '" + copy.Project() + "'", copy.Root());
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_EQ(run.err.find("Error"), std::string::npos) << run.err;
  EXPECT_TRUE(Has(run.out, "Process " + copy.Folder() + "Sounds/Tune.mid .....\n"
                           "--> Event(s) defined: 003-010 003-011 \n"
                           "--> Instrument(s) used: 005 \n"))
      << run.out;
  // The table's samples are converted and placed as instrument resources.
  for (const char* sample : {"PianoLow.wav", "PianoHigh.wav"}) {
    EXPECT_TRUE(Has(run.out, "Process " + copy.Folder() + "Sounds/" + sample + " .....")) << sample;
  }
  EXPECT_FALSE(Has(run.out, "[Instrument resource ROM allocation]\nInternal ROM resource location: None"))
      << run.out;
  const std::string cache = ReadFile(copy.Folder() + "Output/LFFC.cache");
  EXPECT_TRUE(Has(cache, "[Tune.mid]")) << cache;
  EXPECT_TRUE(Has(cache, "UsrTrgBP0 = 258,0,1,1000,0\n")) << cache;
  const std::string map = ReadFile(copy.Folder() + "Output/Demo.map");
  for (const char* symbol : {"_TUNE.MID ", "_PIANOLOW.WAV ", "_PIANOHIGH.WAV ", "NextStep "}) {
    EXPECT_TRUE(Has(map, symbol)) << symbol << map;
  }
}

// Each broken copy stops the build with the line of the check it fails,
// and leaves no image.
TEST(ExampleProjectsTest, ABrokenDemoFailsWithTheLineOfItsCheck) {
  const struct {
    const char* what;
    const char* file;
    std::string from;
    std::string to;
    std::string line;
  } cases[] = {
      {"LED table toggling seven times", "Demo.prj", "LFFC_Evt0BPCount = 1\n", SevenToggles(),
       "Error: LED Flash frequency exceed 3 times in one second between 0 ms and 0 ms.\n(BP1.2)"},
      {"command table of two entries", "Main.asm", "\tDW\tGreeting, Song\n", "",
       "Sounds/Tune.mid: Error: Used event index = 3. Max event table = 1\n"},
      {"command table of three entries", "Main.asm", "\tDW\tGreeting, Song\n", "\tDW\tGreeting\n",
       "Sounds/Tune.mid: Error: Used event index = 3. Max event table = 2\n"},
      // The chip's default tables do not define instrument 5 either.
      {"instrument table without the tune's instrument", "Demo.idt", "Instrument 5\n",
       "Instrument 6\n", "Sounds/Tune.mid: Error: Used Instrument Index = 5. IDTable not defined Ins Table.\n"},
  };
  for (const auto& c : cases) {
    ExampleCopy copy;
    ASSERT_TRUE(Edit(copy.Folder() + c.file, c.from, c.to)) << c.what;
    const RunResult run = RunVaCmd("build '" + copy.Project() + "'", copy.Root());
    EXPECT_EQ(run.exitCode, 1) << c.what << run.out;
    EXPECT_TRUE(Has(run.err, c.line)) << c.what << run.err;
    EXPECT_FALSE(platform::FileExists(copy.Folder() + "Output/Demo.frm")) << c.what;
  }
}

// Two sounds of one file name in two folders would be converted to one
// binary and one object, the later under the earlier's label: the build
// fails naming both, and neither is converted.
TEST(ExampleProjectsTest, TwoSoundsOfOneFileNameInTwoFoldersFailNamingBoth) {
  for (const char* second : {"Other/Hello.wav", "Other/HELLO.WAV"}) {
    ExampleCopy copy;
    fs::create_directories(copy.Folder() + "Other");
    fs::copy_file(copy.Folder() + "Sounds/Kick.wav", copy.Folder() + second);
    ASSERT_TRUE(Edit(copy.Folder() + "Demo.nres", "RES\tSounds/Kick.wav",
                     std::string("RES\t") + second + "\t2\t0\t0\t0\t0\t0\nRES\tSounds/Kick.wav"))
        << second;
    const RunResult run = RunVaCmd("build '" + copy.Project() + "'", copy.Root());
    EXPECT_EQ(run.exitCode, 1) << second << run.out;
    const std::string first = copy.Folder() + "Sounds/Hello.wav";
    const std::string other = copy.Folder() + second;
    const bool named = Has(run.err, "Error: " + first + " and " + other + " would both be converted to ") ||
                       Has(run.err, "Error: " + other + " and " + first + " would both be converted to ");
    EXPECT_TRUE(named) << second << run.err;
    for (const char* output : {"Hello.wav.rbf", "Hello.wav.oc", "Demo.bin", "Demo.frm"}) {
      EXPECT_FALSE(platform::FileExists(copy.Folder() + "Output/" + output)) << second << output;
    }
  }
}

// The 720 example names its synthesis library, so opening it warns of
// nothing and its clock page can be edited: the project keeps the new
// clock, and the next build makes the clock object again with it.
TEST(ExampleProjectsTest, TheR720ClockPageEditsAndTheNextBuildTakesTheClock) {
  ExampleCopy scratch;
  const std::string folder = CopyExample(scratch, "r720demo");
  const std::string project = "'" + folder + "R720Demo.prj'";
  RunResult run = RunVaCmd("build " + project, scratch.Root());
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_FALSE(Has(run.out + run.err, "Warning :Synthesis library")) << run.out << run.err;
  EXPECT_EQ(ClockOf(ReadFile(folder + "Output/SysClk.oc")), 8000000u);

  run = RunVaCmd("options " + project + " --set SysClk:9005=6000", scratch.Root());
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_FALSE(Has(run.out + run.err, "Warning :Synthesis library")) << run.out << run.err;
  const std::string saved = ReadFile(folder + "R720Demo.prj");
  EXPECT_TRUE(Has(saved, "\nSysClockFreq = 6000000\n")) << saved;

  run = RunVaCmd("build " + project, scratch.Root());
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_TRUE(Has(run.out, "SysClk.asm.app - 0 error(s)")) << run.out;
  EXPECT_EQ(ClockOf(ReadFile(folder + "Output/SysClk.oc")), 6000000u);
}

// A project without an instrument table defines its instruments with
// labels and DEFINS: the tune's instrument 1 and drum 36 are those of the
// labels, each DEFINS becomes its file's definition, and the labels reach
// the map. A label of another index leaves the tune's index defined
// nowhere (the chip has no default table), and the build fails naming it.
TEST(ExampleProjectsTest, LabelsAndDefinsDefineTheInstrumentsOfAProjectWithoutATable) {
  {
    ExampleCopy scratch;
    const std::string folder = CopyExample(scratch, "insdemo");
    const RunResult run = RunVaCmd("build '" + folder + "InsDemo.prj'", scratch.Root());
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(Has(run.out, "--> Instrument(s) used: 001 \n--> Drum(s) used: 036 \n")) << run.out;
    EXPECT_TRUE(Has(ReadFile(folder + "Main.asm.APP"),
                    "INS1:\n\t_DEFVMD\tStrings.ins,21h\nDRUM36:\n\t_DEFVMD\tKit.ins,24h\n"))
        << ReadFile(folder + "Main.asm.APP");
    const std::string map = ReadFile(folder + "Output/InsDemo.map");
    for (const char* symbol : {"INS1 ", "DRUM36 ", "_MELODY.MID "}) {
      EXPECT_TRUE(Has(map, symbol)) << symbol << map;
    }
  }
  const struct {
    const char* from;
    const char* to;
    const char* line;
  } cases[] = {
      {"INS1", "INS2", "Sounds/Melody.mid: Error: Used Instrument Index = 1. IDTable not defined Ins Table.\n"},
      {"DRUM36", "DRUM35", "Sounds/Melody.mid: Error: Used Drum Index = 36. IDTable not defined Drum Table\n"},
  };
  for (const auto& c : cases) {
    ExampleCopy scratch;
    const std::string folder = CopyExample(scratch, "insdemo");
    // The label and its PUBLIC name alike.
    ASSERT_TRUE(Edit(folder + "Main.asm", std::string(c.from) + ":", std::string(c.to) + ":")) << c.from;
    ASSERT_TRUE(Edit(folder + "Main.asm", std::string(c.from) + ",", std::string(c.to) + ",") ||
                Edit(folder + "Main.asm", std::string(c.from) + "\n", std::string(c.to) + "\n"))
        << c.from;
    const RunResult run = RunVaCmd("build '" + folder + "InsDemo.prj'", scratch.Root());
    EXPECT_EQ(run.exitCode, 1) << c.from << run.out;
    EXPECT_TRUE(Has(run.err, c.line)) << c.from << run.err;
  }
}

// The CueWeave example on a chip of the paged RAM layout: the user's RAM
// registers of the ICE I/O map start after the CueWeave kernel's RAM, so
// that no register shares an address with the kernel's key-edge flags.
TEST(ExampleProjectsTest, ACueWeaveProjectOnAPagedChipHasNoUserRegisterOnTheKernelsRam) {
  ExampleCopy scratch;
  const std::string folder = CopyExample(scratch, "cuedemo");
  ASSERT_TRUE(Edit(folder + "Demo.prj", "ChipName = R720D\n", "ChipName = K640H000\n"));
  ASSERT_TRUE(Edit(folder + "Demo.prj", "ChipVariant = R720D\n", "ChipVariant = K640H000\n"));
  const RunResult run = RunVaCmd("build '" + folder + "Demo.prj'", scratch.Root());
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  const std::string map = ReadFile(folder + "Output/ICEIOMap.ini");
  std::set<std::string> flags, registers;
  std::istringstream lines(map);
  for (std::string line; std::getline(lines, line);) {
    const size_t equals = line.find('=');
    if (equals == std::string::npos) continue;
    const std::string address = line.substr(equals + 1, line.find(',', equals) - equals - 1);
    if (line.find("_EN=") != std::string::npos) flags.insert(address);
    if (line[0] == 'R' && std::isdigit(static_cast<unsigned char>(line[1]))) registers.insert(address);
  }
  ASSERT_FALSE(flags.empty()) << map;
  ASSERT_FALSE(registers.empty()) << map;
  for (const std::string& flag : flags) EXPECT_EQ(registers.count(flag), 0u) << flag << "\n" << map;
}
