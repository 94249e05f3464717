// The build's copies of the host's settings: which changes on the host
// make RefreshProjectInfo copy (and mark a rebuild), which keys a copy
// takes, the pending copy, and the resource-folder notice.
#include "FakeBuildHost.h"

#include "engine/IDEBuildK640.h"
#include "engine/SettingsSync.h"
#include "interfaces/hub/CueWeaveInfoMgr.h"
#include "interfaces/hub/FlexpinPinMapInfo.h"
#include "interfaces/hub/SynthLibConfig.h"
#include "interfaces/outside/VaResMgr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

using namespace buildtest;

namespace {

// The hub hands the object back as an untyped pointer, so the cast checks nothing: T must be the
// interface that `id` stands for. If the query fills in nothing, the result stays null, which the
// fixture's SetUp tests for.
template <typename T>
T* Object(I_ModuleStatInfoMgr& hub, int32_t id) {
  void* object = nullptr;
  hub.QueryInterface(id, &object);
  return static_cast<T*>(object);
}

// A build object over a host of its own, both sides' settings objects at hand.
struct World {
  // The build is attached to the host before its hub is asked for settings objects. Exchanging the
  // resource manager for null returns the one that was set, so each test starts without a manager
  // and the old one can be put back at the end.
  World() {
    build = new C_IDEBuildK640(&env);
    projectFile.SetFileName("/work/demo/Talk.prj");
    build->Attach(&host, &projectFile);
    saved = build->ExchangeResourceManager(nullptr);
    hostSynth = Object<I_SynthLibConfigInfoMgr>(host.projectData, kHubSynthLibConfig);
    buildSynth = Object<I_SynthLibConfigInfoMgr>(build->GetInfoHub(), kHubSynthLibConfig);
    hostPins = Object<I_FlexpinPinMapInfoMgr>(host.projectData, kHubFlexpinPinMap);
    buildPins = Object<I_FlexpinPinMapInfoMgr>(build->GetInfoHub(), kHubFlexpinPinMap);
  }
  // The earlier manager goes back in before the build is released. This body runs before the
  // members are destroyed, so the environment, host and project file that the build was given by
  // address still exist during the release.
  ~World() {
    build->ExchangeResourceManager(saved);
    build->Release();
  }
  // A copy would share the raw `build` pointer and release it a second time, and that build would
  // still refer to the first object's host and environment.
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  Environment env;
  Host host;
  C_CUIniFile projectFile;
  C_IDEBuildK640* build = nullptr;
  // The project's state as the opening step sets it.
  I_LifecycleBuildObject& Lifecycle() { return *build; }
  I_VaResMgr* saved = nullptr;
  I_SynthLibConfigInfoMgr* hostSynth = nullptr;
  I_SynthLibConfigInfoMgr* buildSynth = nullptr;
  I_FlexpinPinMapInfoMgr* hostPins = nullptr;
  I_FlexpinPinMapInfoMgr* buildPins = nullptr;
};

class ProjectInfoTest : public ::testing::Test {
 public:
  void SetUp() override {
    w = std::make_unique<World>();
    // The tests use these four pointers without checking them. A failed assertion in SetUp keeps
    // the test body from running, so a missing settings object shows up here and not as a null
    // access.
    ASSERT_TRUE(w->hostSynth && w->buildSynth && w->hostPins && w->buildPins);
  }
  std::unique_ptr<World> w;
};

TEST_F(ProjectInfoTest, OnlyComparedSettingsMakeTheRefreshCopy) {
  struct Case {
    const char* what;
    std::function<void(World&)> change;
    bool copies;
  };
  // The two first entries differ in the top byte only: 0x01000005 and 0x02000005 both have
  // 0x000005 in their low 24 bits. The second entries are equal.
  const int32_t entries[2] = {0x01000005, 0x7};
  const int32_t topByteOnly[2] = {0x02000005, 0x7};
  const Case cases[] = {
      {"PlayByIndexEnable", [](World& t) { t.hostSynth->SetPlayByIndexEnable(1); }, true},
      {"first touch threshold",
       [](World& t) { t.hostSynth->SetTouchKeyThreshold(3, 77, 0); }, true},
      {"SIMChip in another case",
       [](World& t) {
         // Both sides are set after the publish, so the texts differ in nothing but case. The
         // expected copy shows that this value is compared with case.
         t.hostSynth->SetSIMChip("abc");
         t.buildSynth->SetSIMChip("ABC");
       },
       true},
      {"a later touch threshold",
       [](World& t) { t.hostSynth->SetTouchKeyThreshold(3, 77, 1); }, false},
      {"EnableLCD", [](World& t) { t.hostSynth->SetEnableLCD(1); }, false},
      {"DynamicChannel (copied only)",
       [](World& t) { t.hostSynth->SetDynamicChannel(1); }, false},
      {"Flexpin UsedRAMSize", [](World& t) { t.hostPins->SetUsedRAMSize(40); }, false},
      {"LFFC entry's top byte",
       [&](World& t) {
         // Both sides get the same event count and the same leading arguments, which leaves the
         // top byte of the first entry as the one difference the comparison could find.
         t.hostSynth->SetLFFCEventCount(1);
         t.buildSynth->SetLFFCEventCount(1);
         t.hostSynth->SetLFFCEvent(0, 1, 2, 2, topByteOnly);
         t.buildSynth->SetLFFCEvent(0, 1, 2, 2, entries);
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    World t;
    // Publishing first brings the build's copy level with the host, so the change made next is the
    // only difference. The rebuild mark is then cleared, and a 1 seen after the refresh must come
    // from the refresh itself. The refresh returns 1 whether or not it copies.
    ASSERT_EQ(t.build->PublishProjectInfo(0), 1);
    c.change(t);
    t.host.state.rebuild = 0;
    EXPECT_EQ(t.build->RefreshProjectInfo(), 1);
    EXPECT_EQ(t.host.state.rebuild, c.copies ? 1 : 0);
  }
}

// Being compared and being copied are separate properties of a key. EnableLCD has neither, so the
// build's value stays 0 even though the host's is 1 when the copy is made.
TEST_F(ProjectInfoTest, ACopyTakesTheCopiedKeysOnly) {
  w->hostSynth->SetPlayByIndexEnable(1);  // compared and copied
  w->hostSynth->SetDynamicChannel(1);     // copied only
  w->hostSynth->SetEnableLCD(1);          // neither
  w->hostPins->SetUsedRAMSize(40);        // copied only
  ASSERT_EQ(w->build->PublishProjectInfo(0), 1);
  EXPECT_EQ(w->buildSynth->GetPlayByIndexEnable(), 1);
  EXPECT_EQ(w->buildSynth->GetDynamicChannel(), 1);
  EXPECT_EQ(w->buildSynth->GetEnableLCD(), 0);
  EXPECT_EQ(w->buildPins->GetUsedRAMSize(), 40);
}

// The synthesis settings' values outside their section, the page-0
// user-RAM flag and size among them, go into the build's copy with every
// copy; a change of them alone makes no copy.
TEST_F(ProjectInfoTest, ACopyTakesTheValuesOutsideTheSection) {
  using Get = int32_t (I_SynthLibConfigInfoMgr::*)();
  using Set = void (I_SynthLibConfigInfoMgr::*)(int32_t);
  // Pairing each getter with its setter lets one loop treat the five values alike. The position in
  // the table decides the number a value is given and expected to have.
  struct Value {
    Get get;
    Set set;
  };
  static const Value values[] = {{&I_SynthLibConfigInfoMgr::GetExtraValue1, &I_SynthLibConfigInfoMgr::SetExtraValue1},
                {&I_SynthLibConfigInfoMgr::GetExtraValue2, &I_SynthLibConfigInfoMgr::SetExtraValue2},
                {&I_SynthLibConfigInfoMgr::GetExtraValue3, &I_SynthLibConfigInfoMgr::SetExtraValue3},
                {&I_SynthLibConfigInfoMgr::GetExtraValue4, &I_SynthLibConfigInfoMgr::SetExtraValue4},
                {&I_SynthLibConfigInfoMgr::GetExtraValue5, &I_SynthLibConfigInfoMgr::SetExtraValue5}};
  // The values are walked by element, not by index: a pointer-to-member
  // call on an indexed element inside a lambda trips a false bounds report
  // of GCC's undefined-behaviour sanitizer.
  const auto hostSets = [&](int32_t base) {
    // Each value gets its own number, so that two values swapped in the copy would be noticed: a
    // base of 10 gives 10, 11, 12, 13 and 14 in table order.
    int32_t n = 0;
    for (const Value& value : values) (w->hostSynth->*value.set)(base + n++);
  };
  const auto expectBuild = [&](int32_t base) {
    int32_t n = 0;
    for (const Value& value : values) {
      EXPECT_EQ((w->buildSynth->*value.get)(), base + n) << n;
      ++n;
    }
  };
  hostSets(10);
  ASSERT_EQ(w->build->PublishProjectInfo(0), 1);
  // Publishing sets the page-0 flag and size on the host before the copy.
  for (const Value* value = values + 3; value != std::end(values); ++value) {
    // The fourth and fifth values are compared with what the host holds now, not with the 13 and
    // 14 set above, because publishing has replaced those.
    EXPECT_EQ((w->buildSynth->*value->get)(), (w->hostSynth->*value->get)()) << (value - values);
  }
  // Now the host holds 20 to 24 while the build still has the earlier copy. The refresh sees no
  // difference in the compared keys, so the first value is still 10 on the build's side.
  hostSets(20);
  w->host.state.rebuild = 0;
  EXPECT_EQ(w->build->RefreshProjectInfo(), 1);
  EXPECT_EQ(w->host.state.rebuild, 0);
  EXPECT_EQ(w->buildSynth->GetExtraValue1(), 10);
  // A compared key now differs, so the refresh copies, and the values outside the section come
  // along. Expecting 20 to 24 also shows that a refresh, unlike a publish, leaves the host's last
  // two values as they were set.
  w->hostSynth->SetPlayByIndexEnable(1);
  EXPECT_EQ(w->build->RefreshProjectInfo(), 1);
  EXPECT_EQ(w->host.state.rebuild, 1);
  expectBuild(20);
}

// The CueWeave settings' key-entry map actions and their value without a
// key live in memory only: in a CueWeave project a change of either on the
// host makes the refresh copy (and mark a rebuild), and the copy takes the
// host's list whole and the value. Other projects do not look at them.
TEST_F(ProjectInfoTest, CueWeaveActionsAndTheValueWithoutAKeyAreComparedAndCopied) {
  // The defaulted comparison lets whole lists be checked with EXPECT_EQ. It compares the strings
  // exactly, so "PLAY Hello" and "PLAY HELLO" count as different.
  struct Action {
    std::string entry, action;
    bool operator==(const Action&) const = default;
  };
  using Actions = std::vector<Action>;
  // Passing null empties the list first, so a second call replaces the actions instead of adding
  // to them. The lambda has to return void because ASSERT_EQ leaves it with a plain return; a
  // failure ends this helper, not the test around it.
  const auto fill = [](C_CueWeaveInfoMgr& settings, const Actions& actions) {
    ASSERT_EQ(settings.SetKeyEntryMapActions(nullptr), 1);
    for (const Action& a : actions) {
      C_KeyEntryMapAction item;
      item.SetKeyEntry(a.entry.c_str());
      item.SetAction(a.action.c_str());
      ASSERT_EQ(settings.AddKeyEntryMapAction(&item), 1);
    }
  };
  // The entries are turned into strings of the test's own, in list order, so a reordered list
  // would also compare as different.
  const auto actionsOf = [](C_CueWeaveInfoMgr& settings) {
    Actions out;
    I_CUList<I_KeyEntryMapAction>* list = settings.GetKeyEntryMapActions();
    for (int32_t i = 0; i < list->GetCount(); ++i) {
      out.push_back({list->GetAt(i)->GetKeyEntry(), list->GetAt(i)->GetAction()});
    }
    return out;
  };
  const Actions before = {{"KEY1", "PLAY Hello"}, {"KEY2", "STOP"}};
  struct Case {
    const char* what;
    int32_t mode;
    Actions host;
    int32_t hostValue;
    bool copies;
  };
  const Case cases[] = {
      {"nothing changed", 2, before, 0, false},
      {"an action added", 2, {{"KEY1", "PLAY Hello"}, {"KEY2", "STOP"}, {"KEY3", "PLAY Kick"}}, 0, true},
      {"an action removed", 2, {{"KEY1", "PLAY Hello"}}, 0, true},
      {"all actions removed", 2, {}, 0, true},
      {"an action's text in another case", 2, {{"KEY1", "PLAY HELLO"}, {"KEY2", "STOP"}}, 0, true},
      {"a key entry changed", 2, {{"KEY1", "PLAY Hello"}, {"KEY4", "STOP"}}, 0, true},
      {"the value without a key", 2, before, 1, true},
      {"not a CueWeave project", 0, {{"KEY9", "STOP"}}, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    World t;
    // The mode must be set before the publish, since it decides whether that first copy takes the
    // actions: mode 2 leaves the build with `before`, mode 0 with an empty list.
    t.Lifecycle().SetProjectMode(c.mode);
    C_CueWeaveInfoMgr& host = t.host.projectData.GetCueWeaveInfo();
    C_CueWeaveInfoMgr& own = t.build->GetInfoHub().GetCueWeaveInfo();
    // The object found through the interface query must be the very one the hub's getter returns.
    // Otherwise the test could read one settings object while the build uses another.
    ASSERT_EQ(Object<I_CueWeaveInfoMgr2>(t.build->GetInfoHub(), kHubCueWeaveInfo), &own);
    fill(host, before);
    ASSERT_EQ(t.build->PublishProjectInfo(0), 1);
    EXPECT_EQ(actionsOf(own), c.mode == 2 ? before : Actions{});
    fill(host, c.host);
    host.SetExtraValue3(c.hostValue);
    t.host.state.rebuild = 0;
    EXPECT_EQ(t.build->RefreshProjectInfo(), 1);
    EXPECT_EQ(t.host.state.rebuild, c.copies ? 1 : 0);
    // In mode 2 both sides must agree after the refresh even where no copy was due, because in
    // that case the host's list and value equal what was published.
    if (c.mode == 2) {
      EXPECT_EQ(actionsOf(own), c.host);
      EXPECT_EQ(own.GetExtraValue3(), c.hostValue);
    }
  }
}

TEST_F(ProjectInfoTest, APendingCopyRunsOnceAndIsCleared) {
  ASSERT_EQ(w->build->PublishProjectInfo(1), 1);
  // This key is copied but not compared, so the rebuild mark below can come only from the copy
  // left pending by the publish with 1. The second refresh finds nothing pending and no
  // difference, and leaves the mark at 0.
  w->hostSynth->SetDynamicChannel(1);  // no difference by itself
  EXPECT_EQ(w->build->RefreshProjectInfo(), 1);
  EXPECT_EQ(w->host.state.rebuild, 1);
  EXPECT_EQ(w->buildSynth->GetDynamicChannel(), 1);
  w->host.state.rebuild = 0;
  EXPECT_EQ(w->build->RefreshProjectInfo(), 1);
  EXPECT_EQ(w->host.state.rebuild, 0);
}

TEST_F(ProjectInfoTest, ResourceFoldersGoToTheManagerWithTheirNotice) {
  ResMgr manager;
  struct Case {
    bool withManager;
    const char* definition;
    bool notified;
  };
  // A notice needs both a manager and an active definition file, and the second and third cases
  // each take one of them away. The last case also leaves the build without the local manager,
  // which is destroyed before the fixture's World is.
  for (const Case c : {Case{true, "/work/demo/defs/Songs.nres", true}, Case{true, "", false},
                       Case{false, "/work/demo/defs/Songs.nres", false}}) {
    SCOPED_TRACE(c.definition);
    w->build->ExchangeResourceManager(c.withManager ? &manager : nullptr);
    w->Lifecycle().ActiveDefinitionFile() = c.definition;
    w->host.window.notices.clear();
    manager.searchFolders.clear();
    w->build->OnFileSavedNotify("/work/demo/Main.asm");
    // The notices are read only after the window's messages have been pumped. The comparison is
    // with the whole list, so a second 17 or a different notice would fail as well.
    w->host.window.PumpMessages();
    EXPECT_EQ(w->host.window.notices, c.notified ? std::vector<int>{17} : std::vector<int>{});
    if (c.notified) {
      // The order matters as well as the content: the definition file's folder comes first, then
      // the project file's folder, then the host's include folders.
      EXPECT_EQ(manager.searchFolders, (std::vector<std::string>{"/work/demo/defs/", "/work/demo/",
                                                           "/proj/inc/", "/proj/more/"}));
    }
  }
}

// A resource manager that keeps a chip settings record and the chip it was told.
class SettingsResMgr : public ResMgr {
 public:
  int32_t SetChip(const char* chip) override {
    this->chip = chip ? chip : "";
    return 1;
  }
  // The build gets the address of this object's own record and fills it in place, so the test can
  // read the results straight from `settings`.
  VaChipSettings* GetChipSettings() override { return &settings; }
  std::string chip;
  VaChipSettings settings{};
};

TEST_F(ProjectInfoTest, ApplyOptionsHandsTheChipSettingsAndTheFoldersToTheManager) {
  SettingsResMgr manager;
  w->build->ExchangeResourceManager(&manager);
  w->Lifecycle().ActiveDefinitionFile() = "/work/demo/defs/Songs.nres";
  w->host.project.chip = "R720D";
  w->hostSynth->SetPolyphonyNum(8);
  char names[64] = "";
  platform::HWND pages[7] = {};
  // The option pages are created before the options are applied. The notices are cleared after
  // that, so the count further down covers ApplyOptions alone.
  ASSERT_EQ(w->build->CreateOptionPages(&w->host.window, pages, names, sizeof names), 1);
  w->host.window.notices.clear();
  w->build->ApplyOptions(&w->host.project);
  w->host.window.PumpMessages();
  EXPECT_EQ(manager.chip, "R720D");
  EXPECT_EQ(manager.settings.nscSupported, 1);
  EXPECT_EQ(manager.settings.midiPolyphony, 1);
  EXPECT_EQ(manager.settings.constant, 0xFF0101u);
  EXPECT_STREQ(manager.settings.projectPath, "/work/demo/Talk.prj");
  EXPECT_EQ(manager.searchFolders, (std::vector<std::string>{"/work/demo/defs/", "/work/demo/",
                                                             "/proj/inc/", "/proj/more/"}));
  // Unlike the saved-file test, this one counts only the 17s, so other notices sent while the
  // options are applied do not matter.
  EXPECT_EQ(std::count(w->host.window.notices.begin(), w->host.window.notices.end(), 17), 1);
  // The host's configuration decides: without polyphony there is none.
  w->hostSynth->SetPolyphonyNum(0);
  // The record holds a yes or no, not the number of voices: 8 gave 1 and 0 gives 0. The second
  // call must overwrite the 1 left in the same record by the first.
  w->build->ApplyOptions(&w->host.project);
  EXPECT_EQ(manager.settings.midiPolyphony, 0);
}

// ---- The rule tables -------------------------------------------------------------

TEST(SettingsSyncTest, KeyPatternsMatchDigitRunsAndTexts) {
  // A pattern has to cover the whole key. With "TouchKeyThreshold%d" the digit run takes the 1 of
  // "TouchKeyThreshold1_2" and "_2" is left over, so it fails; a key with no digit there fails
  // too. A %s may span underscores and digits: in "%s_Name" it takes "KeyMatrix_DebounceTime3".
  // Letters must agree in case.
  struct Case {
    const char* pattern;
    const char* key;
    bool matches;
  };
  const Case cases[] = {
      {"TouchKeyThreshold%d", "TouchKeyThreshold12", true},
      {"TouchKeyThreshold%d", "TouchKeyThreshold1_2", false},
      {"TouchKeyThreshold%d_%d", "TouchKeyThreshold1_2", true},
      {"TouchKeyThreshold%d", "TouchKeyThreshold", false},
      {"Channel%02d_SpeechFormat%02d", "Channel01_SpeechFormat03", true},
      {"Pin%d_%s", "Pin7_Convert", true},
      {"Pin%d_%s", "PinX_Convert", false},
      {"%s_Name", "KeyMatrix_DebounceTime3_Name", true},
      {"ChannelNum", "channelnum", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MatchSettingKey(c.pattern, c.key), c.matches) << c.pattern << " " << c.key;
  }
}

TEST(SettingsSyncTest, AnEntryOnOneSideOnlyIsADifferenceEitherWay) {
  C_CUIniFile shorter, longer;
  for (C_CUIniFile* ini : {&shorter, &longer}) {
    ini->SetString("CueWeaveInfo", "KeyEntry1_KeyOrder", "1", 1, 0, 0);
  }
  longer.SetString("CueWeaveInfo", "KeyEntry2_KeyOrder", "2", 1, 0, 0);
  EXPECT_FALSE(SettingsDiffer(kCueWeaveSettings, shorter, shorter));
  // Both argument orders are tried because walking the keys of the first store alone would miss an
  // entry that only the second one has.
  EXPECT_TRUE(SettingsDiffer(kCueWeaveSettings, shorter, longer));
  EXPECT_TRUE(SettingsDiffer(kCueWeaveSettings, longer, shorter));
  // A copy leaves no stale entry behind.
  CopySettings(kCueWeaveSettings, shorter, longer);
  EXPECT_FALSE(SettingsDiffer(kCueWeaveSettings, shorter, longer));
}

TEST(SettingsSyncTest, AnUnusedPinCountsByNothing) {
  C_CUIniFile a, b;
  a.SetString("FlexpinPinMapInfo", "Pin3_Convert", "0", 1, 0, 0);
  b.SetString("FlexpinPinMapInfo", "Pin3_Convert", "0", 1, 0, 0);
  // With Pin3_Convert at 0 on both sides, the port indexes 1 and 2 do not count as a difference.
  a.SetString("FlexpinPinMapInfo", "Pin3_OutPortIndex", "1", 1, 0, 0);
  b.SetString("FlexpinPinMapInfo", "Pin3_OutPortIndex", "2", 1, 0, 0);
  EXPECT_FALSE(SettingsDiffer(kFlexpinSettings, a, b));
  // Now the Convert values themselves differ, 0 against 1, so a pin in use on just one side is
  // enough to make the settings differ.
  b.SetString("FlexpinPinMapInfo", "Pin3_Convert", "1", 1, 0, 0);
  EXPECT_TRUE(SettingsDiffer(kFlexpinSettings, a, b));
}

}  // namespace
