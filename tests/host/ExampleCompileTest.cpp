// Each source of the example project compiles through VaCmd into an object
// file that the object reader accepts, with the source's labels as symbols
// of their sections.
#include "HostTestSupport.h"

#include "outside/ObjReader/ObjReader.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace hosttest;

namespace {

TEST(ExampleCompileTest, EverySourceCompilesToAnObjectWithItsLabels) {
  const struct {
    const char* source;
    const char* object;
    std::vector<std::pair<std::string, std::string>> symbols;  // name, section
  } cases[] = {
      {"Main.asm", "Output/Main.oc", {{"Start", "CODE"}, {"Idle", "CODE"}}},
      {"Tables.asm", "Output/Tables.oc", {{"NextStep", "CODE"}, {"StepTable", "DATA"}}},
  };
  ExampleCopy copy;
  for (const auto& c : cases) {
    const RunResult run =
        RunVaCmd("compile '" + copy.Project() + "' '" + copy.Folder() + c.source + "'", copy.Root());
    EXPECT_EQ(run.exitCode, 0) << c.source << "\n" << run.err;
    C_ObjReader object;
    ASSERT_TRUE(object.ReadFile(copy.Folder() + c.object)) << object.Error();
    for (const auto& [name, section] : c.symbols) {
      const C_ObjReader::Symbol* found = nullptr;
      for (const C_ObjReader::Symbol& s : object.Symbols()) {
        if (s.name == name) found = &s;
      }
      ASSERT_NE(found, nullptr) << c.source << ": " << name;
      ASSERT_LT(found->sectionIndex, object.Sections().size()) << name;
      EXPECT_EQ(object.Sections()[found->sectionIndex].name, section) << name;
    }
  }
}

// The main source's script through the translator: the ".APP" is the one
// written by hand (plain lines unchanged, a comment-only line from its
// semicolon, a label with a comment as the label alone, each statement as
// its chip's macro call), and the assembler takes it without an error line:
// the statements' macros come from the chip's library folder, the false
// conditional block with its unterminated string is skipped, the PLAY's
// sound is an external for the link, and so is the equation of the
// resource definition that the second PLAY names (the compile registered
// the definition's equation first: the sound's equation takes the next id),
// and the tune's of the third.
TEST(ExampleCompileTest, TheMainScriptTranslatesAsWrittenAndAssembles) {
  ExampleCopy copy;
  const RunResult run =
      RunVaCmd("compile '" + copy.Project() + "' '" + copy.Folder() + "Main.asm'", copy.Root());
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_EQ(run.out.find("Error"), std::string::npos) << run.out;
  EXPECT_EQ(run.err.find("Error"), std::string::npos) << run.err;
  EXPECT_EQ(ReadFile(copy.Folder() + "Main.asm.APP"),
            ReadFile(std::string(va::test::SourceDir()) + "tests/host/data/DemoMain.APP"));
  C_ObjReader object;
  ASSERT_TRUE(object.ReadFile(copy.Folder() + "Output/Main.oc")) << object.Error();
  std::vector<std::string> names;
  for (const C_ObjReader::Symbol& s : object.Symbols()) names.push_back(s.name);
  for (const char* name : {"Greeting", "Song", "Title", "COMMAND_ADDR_TABLE", "_$00000002$_",
                           "WELCOME", "_$00000003$_", "NextStep"}) {
    EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
  }
}

}  // namespace
