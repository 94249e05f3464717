// Each source of the example project compiles through VaCmd into an object
// file that the object reader accepts, with the source's labels as symbols
// of their sections.
#include "HostTestSupport.h"

#include "outside/ObjReader/ObjReader.h"

#include <gtest/gtest.h>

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

}  // namespace
