// A project of the older project-file layout, converted as VaCmd opens it,
// builds end to end: its older definitions become ".nres" files, the active
// sub-folder's definition is generated, its sounds converted and located,
// the image linked and packed.
#include "HostTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace hosttest;

// The example with its project file and definitions in the older layout.
// The older internal definition names the equation that the example's
// Main.asm plays besides its own, as the project's sources would.
class OlderExampleCopy : public ExampleCopy {
 public:
  OlderExampleCopy() {
    for (const char* name : {"Demo.prj", "Demo.snd", "Day.snd", "Night.snd"}) {
      const std::string text = ReadFile(std::string(va::test::FixturesDir("project/older/")) + name);
      EXPECT_NE(text, "<missing>") << name;
      EXPECT_TRUE(platform::WriteWholeFile(Folder() + name, text)) << name;
    }
    const std::string internal = ReadFile(Folder() + "Demo.snd");
    EXPECT_TRUE(platform::WriteWholeFile(Folder() + "Demo.snd",
                                         internal + "EQUATION=Welcome, I, 1, Hello + Kick\n"));
    // The example's definition of the current layout is not the project's.
    EXPECT_TRUE(platform::DeleteFile(Folder() + "Demo.nres"));
    // The active definition lists the high piano sample as a sound of its
    // own, which the example's instrument table may not share: the tune's
    // instrument keeps the low sample only.
    EXPECT_TRUE(platform::WriteWholeFile(
        Folder() + "Demo.idt", "Instrument 5\nSample Sounds/PianoLow.wav 16000 48 0 59 0 0\n"));
  }
};

TEST(VaCmdOlderProjectTest, AConvertedOlderProjectBuildsEndToEnd) {
  OlderExampleCopy copy;
  const RunResult run = RunVaCmd("build '" + copy.Project() + "'", copy.Root());
  EXPECT_EQ(run.exitCode, 0) << run.err << run.out;
  // The one line on the error stream is the conversion's: the chip takes
  // no VEL value, so Hello's is dropped.
  EXPECT_EQ(run.err, copy.Folder() +
                         "Demo.snd(4): Warning: The chip does not support VEL: the VEL value of "
                         "Sounds\\Hello.wav is dropped.\n");
  // The converted files: the internal definition and one per sub-folder,
  // the active one (Night) holding the internal resources and its own.
  for (const char* made : {"Demo.nres", "Demo_Day.nres", "Demo_Night.nres"}) {
    EXPECT_TRUE(platform::FileExists(copy.Folder() + made)) << made;
  }
  const std::string night = ReadFile(copy.Folder() + "Demo_Night.nres");
  for (const char* line : {"RES\tSounds/Hello.wav\t", "RES\tSounds/Kick.wav\t",
                           "RES\tSounds/PianoHigh.wav\t", "EQU\tWelcome\t1\t0\t1\tHello + Kick\n"}) {
    EXPECT_NE(night.find(line), std::string::npos) << line << night;
  }
  // The resource steps ran on the active definition, before and after the
  // sources, without an extension the generation refuses.
  EXPECT_EQ(run.out.find("do not support extension"), std::string::npos) << run.out;
  const std::string generated = "Generating resource information ....\nDemo_Night.nres\n";
  const size_t first = run.out.find(generated);
  ASSERT_NE(first, std::string::npos) << run.out;
  EXPECT_NE(run.out.find(generated, first + 1), std::string::npos) << run.out;
  EXPECT_NE(run.out.find(copy.Folder() + "Demo_Night.nres : 0 error(s)"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("Main.asm - 0 error(s)"), std::string::npos) << run.out;
  for (const char* converted : {"Sounds/Hello.wav", "Sounds/Kick.wav", "Sounds/PianoHigh.wav"}) {
    EXPECT_NE(run.out.find("Process " + copy.Folder() + converted + " ....."), std::string::npos)
        << converted << run.out;
    const std::string name = std::string(converted).substr(7);
    EXPECT_TRUE(platform::FileExists(copy.Folder() + "Output/" + name + ".rbf")) << name;
  }
  EXPECT_NE(run.out.find("Resource locate processing ...."), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("Output/Demo.bin: Linked"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("Packing... OK."), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("Program information:"), std::string::npos) << run.out;

  // The saved project lists the converted definitions, so a later process
  // finds them: it converts nothing again and builds from the active one.
  const std::string saved = ReadFile(copy.Project());
  for (const char* listed : {"Demo.nres", "Demo_Day.nres", "Demo_Night.nres"}) {
    EXPECT_NE(saved.find(listed), std::string::npos) << listed << saved;
  }
  const RunResult again = RunVaCmd("rebuild '" + copy.Project() + "'", copy.Root());
  EXPECT_EQ(again.exitCode, 0) << again.err << again.out;
  EXPECT_EQ(again.err.find("VEL value"), std::string::npos) << again.err;
  EXPECT_NE(again.out.find(generated), std::string::npos) << again.out;
  EXPECT_NE(again.out.find("Packing... OK."), std::string::npos) << again.out;
}

}  // namespace
