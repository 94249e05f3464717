// The synthesis service stand-in ZSynK640x, opened from the output folder.
#include "ServiceLibrary.h"
#include "common/MessageCapture.h"
#include "interfaces/hub/ModuleStatInfoMgr.h"
#include "project/ModuleStatInfoMgr.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Drives a loaded service library from its entry point through to the module list. The usual path
// is to create a service, open it on a chip, make the call under test and release it. Copying a
// configuration file, naming a library and generating modules give 0 or an empty name until a chip
// is opened. Error lines collect in the window passed to Open, so the tests clear it before they
// count lines. The library's live count ties each creation to one release.
class ZSynServiceTest : public ::testing::Test {
 protected:
  // A fatal failure in SetUp keeps the test body from running, so the tests can use the library
  // without checking it again.
  void SetUp() override { ASSERT_TRUE(library.Loaded()) << dlerror(); }
  // Every service made is released by the end of each test.
  void TearDown() override { EXPECT_EQ(library.Live(), 0); }

  ServiceLibrary library{"ZSynK640x"};
  RecordingWindow window;
  TempFolder folder;
};

TEST_F(ZSynServiceTest, EntryMakesServicesOnlyOfKindOne) {
  // The pointer starts at a known non-null address, so a refused call that overwrote it, even with
  // null, would show.
  void* out = &window;
  EXPECT_EQ(library.Entry()(2, &out), 0);
  EXPECT_EQ(out, &window);
  // The right kind with nowhere to put the service is refused too, and the live count of 0 shows
  // that none was made and lost.
  EXPECT_EQ(library.Entry()(kServiceKindCreate, nullptr), 0);
  EXPECT_EQ(library.Live(), 0);

  I_ZSynService* first = library.Create<I_ZSynService>();
  I_ZSynService* second = library.Create<I_ZSynService>();
  ASSERT_TRUE(first && second);
  EXPECT_EQ(library.Live(), 2);
  first->Release();
  EXPECT_EQ(library.Live(), 1);
  second->Release();
}

TEST_F(ZSynServiceTest, OpensOnlyChipsOfTheChipTable) {
  // The chip is the text before the first dash, with case and outer spaces ignored:
  // "k640l330-K640L330" opens as K640L330, while "-K640L330" has nothing before its dash and is
  // refused.
  struct Case {
    const char* chipText;
    int32_t opened;
  } cases[] = {
      {"K640L330", 1}, {"K640L330-A", 1}, {"k640l330-K640L330", 1}, {" R720D ", 1},
      {"K999", 0},     {"-K640L330", 0},  {"", 0},
  };
  for (const Case& c : cases) {
    I_ZSynService* service = library.Create<I_ZSynService>();
    ASSERT_NE(service, nullptr);
    window.lines.clear();
    EXPECT_EQ(service->Open(&window, c.chipText), c.opened) << c.chipText;
    // Opening is silent on success, and a refusal writes exactly one line.
    EXPECT_EQ(window.lines.size(), c.opened ? 0u : 1u) << c.chipText;
    service->Release();
  }
  I_ZSynService* service = library.Create<I_ZSynService>();
  window.lines.clear();
  // The message must name K999, the looked-up part, and not the whole text K999-A.
  EXPECT_EQ(service->Open(&window, "K999-A"), 0);
  ASSERT_EQ(window.lines.size(), 1u);
  EXPECT_EQ(window.lines[0].kind, OUTPUT_ERROR);
  EXPECT_EQ(window.lines[0].text, "Error: ZSynK640x: chip K999 is not in the chip table");
  EXPECT_EQ(service->Open(&window, nullptr), 0);
  service->Release();
}

TEST_F(ZSynServiceTest, CopiesAnExistingConfigurationFile) {
  I_ZSynService* service = library.Create<I_ZSynService>();
  std::string source = folder.Write("K640_Configuration.INI", "[RamVariables]\nVar1=A,2\n");
  std::string destination = folder / "Configuration.ini";
  EXPECT_EQ(service->CopyConfigFile(nullptr, source.c_str(), destination.c_str()), 0)
      << "copied before a chip was opened";
  EXPECT_FALSE(platform::FileExists(destination));

  ASSERT_EQ(service->Open(&window, "K640L330"), 1);
  // The destination now exists with other text and is read-only; the copy must replace it and
  // leave it writable.
  folder.Write("Configuration.ini", "old");
  platform::SetReadOnly(destination, true);
  EXPECT_EQ(service->CopyConfigFile(nullptr, source.c_str(), destination.c_str()), 1);
  EXPECT_EQ(ReadText(destination), ReadText(source));
  EXPECT_FALSE(platform::IsReadOnly(destination));
  service->Release();
}

TEST_F(ZSynServiceTest, RefusedCopiesLeaveTheDestination) {
  I_ZSynService* service = library.Create<I_ZSynService>();
  ASSERT_EQ(service->Open(&window, "K640L330"), 1);
  std::string source = folder.Write("Lib.INI", "new");
  std::string kept = folder.Write("Configuration.ini", "kept");
  // A non-empty folder where the destination should go.
  ASSERT_TRUE(platform::CreateDirectory(folder / "Busy.ini"));
  folder.Write("Busy.ini/inside", "x");
  // In order: a source that does not exist, an empty source, an empty destination, a destination
  // that is a filled folder, and one whose parent folder is absent.
  struct Case {
    std::string source, destination;
  } cases[] = {
      {folder / "Missing.INI", kept},
      {"", kept},
      {source, ""},
      {source, folder / "Busy.ini"},
      {source, folder / "NoFolder/Configuration.ini"},
  };
  for (const Case& c : cases) {
    window.lines.clear();
    EXPECT_EQ(service->CopyConfigFile(nullptr, c.source.c_str(), c.destination.c_str()), 0)
        << c.source << " -> " << c.destination;
    // The copy gets null as its first argument, yet its one error line arrives in the window given
    // earlier to Open.
    EXPECT_EQ(window.lines.size(), 1u);
  }
  EXPECT_EQ(ReadText(kept), "kept");
  EXPECT_EQ(ReadText(folder / "Busy.ini/inside"), "x");
  // The three entries are Lib.INI, Configuration.ini and Busy.ini; a fourth would be a leftover of
  // a refused copy.
  EXPECT_EQ(platform::ListDirectory(folder.Path()).size(), 3u) << "a temporary file was left";
  service->Release();
}

TEST_F(ZSynServiceTest, NamesTheProjectLibraryElseTheChipDefault) {
  C_ModuleStatInfoMgr hub;
  void* object = nullptr;
  ASSERT_EQ(hub.QueryInterface(kHubCueWeaveInfo, &object), 1);
  auto* cueWeave = static_cast<I_CueWeaveInfoMgr2*>(object);
  // Null and "" differ: null passes no hub, while "" passes a hub that names no library, and both
  // end at the chip's default. A name from the project wins even over another chip's default, and
  // its folders are cut off: Lib\K640\ZSynK720x.lib gives ZSynK720x.lib.
  struct Case {
    const char* chipText;
    const char* projectLibrary;  // null: no hub
    const char* expected;
  } cases[] = {
      {"K640L330-A", nullptr, "ZSynK640x.lib"},
      {"K720H000", nullptr, "ZSynK720x.lib"},
      {"R720D", "", "ZSynR720.lib"},
      {"R720D", "ZSynK640x.lib", "ZSynK640x.lib"},
      {"K640L330", "Lib\\K640\\ZSynK720x.lib", "ZSynK720x.lib"},
  };
  for (const Case& c : cases) {
    I_ZSynService* service = library.Create<I_ZSynService>();
    EXPECT_STREQ(service->GetLibraryFileName(nullptr), "") << "named before a chip was opened";
    ASSERT_EQ(service->Open(&window, c.chipText), 1);
    // The hub outlives the rows, so each row that uses it must set its own library, "" included.
    if (c.projectLibrary) cueWeave->SetSynthesisLibrary(c.projectLibrary);
    EXPECT_STREQ(service->GetLibraryFileName(c.projectLibrary ? &hub : nullptr), c.expected)
        << c.chipText << " / " << (c.projectLibrary ? c.projectLibrary : "no hub");
    service->Release();
  }
}

// The callback takes no arguments that could carry a counter, so the count is kept at namespace
// scope.
int g_synthesisRefreshes = 0;
int32_t CountSynthesisRefresh() {
  ++g_synthesisRefreshes;
  return 1;
}

// The refresh callback follows each module list given, never a refused
// one; a null callback clears it.
TEST_F(ZSynServiceTest, TheRefreshCallbackFollowsEachModuleListGiven) {
  const std::string ini = folder.Write("Configuration.ini", "[RamVariables]\nVar1=A,2\n");
  const std::string missing = folder / "Missing.ini";
  struct Case {
    bool open;
    PFN_ServiceRefresh callback;
    std::string configIni;
    uint32_t size;
    int32_t result;
    int calls;
  } cases[] = {
      {true, &CountSynthesisRefresh, ini, 64, 1, 1},
      {false, &CountSynthesisRefresh, ini, 64, 0, 0},       // no chip opened
      {true, &CountSynthesisRefresh, missing, 64, 0, 0},    // no configuration ini
      {true, &CountSynthesisRefresh, ini, 4, 0, 0},         // the names do not fit
      {true, nullptr, ini, 64, 1, 0},              // cleared
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.configIni + " " + std::to_string(c.size));
    I_ZSynService* service = library.Create<I_ZSynService>();
    ASSERT_NE(service, nullptr);
    EXPECT_EQ(service->SetRefreshCallback(&CountSynthesisRefresh), 1);
    // The second call replaces the counter set just before, so the null row proves that a callback
    // is cleared, not merely never set.
    EXPECT_EQ(service->SetRefreshCallback(c.callback), 1);
    if (c.open) {
      ASSERT_EQ(service->Open(&window, "K640L330"), 1);
    }
    // Reset just before the call, so that only refreshes from generating the modules are counted.
    g_synthesisRefreshes = 0;
    std::string buffer(c.size, 'x');
    EXPECT_EQ(service->GenerateModules(0, 0, buffer.data(), c.size, "Speech.lib",
                                       c.configIni.c_str(), 0, 8000000, "", 0),
              c.result);
    EXPECT_EQ(g_synthesisRefreshes, c.calls);
    service->Release();
  }
}

}  // namespace
