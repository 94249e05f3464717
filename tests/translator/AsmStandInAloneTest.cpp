// The assembler stand-in on its own: a copy of it in a folder without the
// script translator cannot translate, and says so on every call rather
// than answering 0 without a word.
#include "TranslatorFixture.h"

#include "platform/Module.h"
#include "support/TestPaths.h"

namespace {

// Each test gets its own load of the copied library: SetUp copies, loads and looks up both
// entries, and TearDown gives the load back.
class AsmStandInAloneTest : public TranslatorTest {
 protected:
  void SetUp() override {
    TranslatorTest::SetUp();
    const std::string copy = dir.Path() + "alone/Asm720x.so";
    platform::CreateDirectories(dir.Path() + "alone");
    // A failed ASSERT leaves SetUp and skips the test body, but TearDown still runs with the
    // members set so far.
    ASSERT_TRUE(platform::CopyFile(std::string(va::test::BinDir()) + "Asm720x.so", copy, false));
    library = platform::LoadLibrary(copy.c_str());
    ASSERT_NE(library, nullptr) << platform::GetLoadError();
    runAsm = platform::GetProc<RunAsmFn>(library, "RunAsm");
    collect = platform::GetProc<CollectResourceInfoFn>(library, "CollectResourceInfo");
    ASSERT_TRUE(runAsm && collect);
  }
  void TearDown() override {
    // Still null when SetUp stopped at the copy or the load.
    if (library) {
      EXPECT_TRUE(platform::FreeLibrary(library));
    }
  }

  platform::HMODULE library = nullptr;
  RunAsmFn runAsm = nullptr;
  CollectResourceInfoFn collect = nullptr;
};

TEST_F(AsmStandInAloneTest, WithoutTheTranslatorEveryCallFailsWithAnErrorLine) {
  const std::string script = Write("main.cw", "STMT a\n");
  std::strcpy(block.sourcePath, script.c_str());
  std::strcpy(block.objectPath, (dir.Path() + "main.oc").c_str());
  // runAsm comes again after collect, so a call that follows earlier failures must report the
  // error too.
  const RunAsmFn entries[] = {runAsm, collect, runAsm};
  for (RunAsmFn entry : entries) {
    // Emptied per call, so that the count of 1 below covers this call alone.
    window.lines.clear();
    EXPECT_EQ(entry(&block), 0);
    ASSERT_EQ(window.lines.size(), 1u);
    EXPECT_EQ(window.lines[0].kind, 3);
    EXPECT_EQ(window.lines[0].file, script);
    // Only the start is fixed; the rest must merely mention P720X somewhere.
    EXPECT_TRUE(window.lines[0].text.starts_with("Error: cannot load the script translator: "))
        << window.lines[0].text;
    EXPECT_NE(window.lines[0].text.find("P720X"), std::string::npos) << window.lines[0].text;
  }
  // The failed calls leave no output behind and the block's list and owner as they were.
  EXPECT_FALSE(platform::FileExists(script + ".APP"));
  EXPECT_FALSE(platform::FileExists(dir.Path() + "main.oc"));
  EXPECT_EQ(block.includeList, nullptr);
  EXPECT_EQ(block.hwndOwner, &window);
}

}  // namespace
