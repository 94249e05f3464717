// The resource information of a build over a resource manager of the test:
// the full and the quick generation, the switched-back locations and sound
// properties with their warnings, the auto-adjust after assembling, and
// the guard of the conversion.
#include "BuildObjectState.h"
#include "FakeBuildHost.h"

#include "engine/IDEBuildK640.h"
#include "interfaces/hub/CueWeaveInfoMgr.h"
#include "interfaces/hub/InstrumentIndexInfo.h"
#include "resources/melody/ActionEventMgr.h"
#include "interfaces/outside/VaResMgr.h"
#include "project/PrjStatResInfo.h"
#include "resources/melody/ResSettingsRecord.h"

#include "common/ModuleHandle.h"
#include "platform/File.h"
#include "platform/Module.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <algorithm>

#include <cstring>
#include <map>
#include <set>
#include <memory>
#include <string>
#include <vector>

using namespace buildtest;

namespace {

// A plain record behind the entry interface. Its fields are public so that a test can set up a
// state and read the outcome without going through the build, and the getters no test depends on
// return 0.
class Entry : public I_VaResEntry {
 public:
  Entry(int32_t id, std::string path, int32_t kind) : id(id), path(std::move(path)), kind(kind) {}
  int32_t GetKind() override { return kind; }
  int32_t GetId() override { return id; }
  const char* GetPath() override { return path.c_str(); }
  void SetLocation(int32_t value) override { location = value; }
  int32_t GetLocation() override { return location; }
  int32_t GetStorageIndex() override { return storage; }
  void SetStorageIndex(int32_t value) override { storage = value; }
  // The argument is a bit position, not a mask: with a state of 6, positions 1 and 2 read as 1 and
  // position 0 reads as 0.
  int32_t TestState(int32_t bit) override { return (state >> bit) & 1; }
  void SetState(int32_t bit, int32_t on) override {
    state = on ? (state | (1 << bit)) : (state & ~(1 << bit));
  }
  int32_t GetFileKind() override { return fileKind; }
  void SetFileKind(int32_t value) override { fileKind = value; }
  void SetFileTime(int64_t) override {}
  int64_t GetFileTime() override { return 0; }
  // The index is not checked, so it must stay within the three properties, 0 to 2.
  int32_t GetProperty(int32_t which) override { return properties[which]; }
  void SetProperty(int32_t which, int32_t value) override { properties[which] = value; }
  int32_t IsUsed() override { return 0; }
  void SetSize(int32_t) override {}
  int32_t IsUsedBy(int32_t) override { return 0; }
  void SetNewFlag(int32_t value) override { newFlag = value; }
  int32_t GetDetail() override { return 0; }
  int32_t GetSize() override { return 0; }

  int32_t id;
  std::string path;
  // The new flag starts at -1 so that a test can tell an entry whose flag was set to 0 from one
  // that was never touched.
  int32_t kind, location = 0, storage = 0, state = 0, fileKind = 0, newFlag = -1;
  int32_t properties[3] = {0, 0, 0};
};

// Owns the entries through unique pointers, so the raw pointers that Add, Find and Create return
// stay valid while the vector grows and end when that entry is erased.
class Resources : public I_VaResList {
 public:
  int32_t GetCount() override { return static_cast<int32_t>(entries.size()); }
  I_VaResEntry* Find(const char* path) override {
    for (auto& e : entries) {
      if (strcasecmp(e->path.c_str(), path) == 0) return e.get();
    }
    return nullptr;
  }
  // Takes the kind from the extension, in any case: ".wav" gives 2 and ".mid" gives 3. Another
  // extension or a path that is already listed gives null. Add below makes neither check, so a
  // test can list what it likes.
  I_VaResEntry* Create(const char* path) override {
    const std::string ext = C_CUFilePath(path).GetExt().GetText();
    const int32_t kind = strcasecmp(ext.c_str(), ".wav") == 0 ? 2 : strcasecmp(ext.c_str(), ".mid") == 0 ? 3 : 0;
    if (!kind || Find(path)) return nullptr;
    entries.push_back(std::make_unique<Entry>(nextId++, path, kind));
    return entries.back().get();
  }
  // Destroys the entry as well, so a test must not touch its pointer afterwards and looks the path
  // up again instead.
  int32_t DeleteById(int32_t id) override {
    for (auto it = entries.begin(); it != entries.end(); ++it) {
      if ((*it)->id == id) {
        entries.erase(it);
        return 1;
      }
    }
    return 0;
  }
  void SetExtensions(int32_t, I_CUStringList*) override {}
  // Walks the entries by a shared cursor and returns null from the end on, until ResetToHead
  // starts it over.
  I_VaResEntry* GetNext() override {
    return cursor < entries.size() ? entries[cursor++].get() : nullptr;
  }
  void ResetToHead() override { cursor = 0; }

  Entry* Add(const std::string& path, int32_t kind) {
    entries.push_back(std::make_unique<Entry>(nextId++, path, kind));
    return entries.back().get();
  }
  std::vector<std::unique_ptr<Entry>> entries;
  size_t cursor = 0;
  int32_t nextId = 1;
};

// Holds the equations by value, and GetNext hands out pointers into the vector. A test therefore
// fills the list before it starts the build, since a later push_back could move the elements.
class Equations : public I_VaEquList {
 public:
  struct Equ : I_VaEquEntry {
    int32_t IsEnabled() override { return enabled; }
    const char* GetName() override { return name.c_str(); }
    int32_t GetLocation() override { return location; }
    void SetLocation(int32_t value) override { location = value; }
    const char* GetText() override { return text.c_str(); }
    int32_t GetFileId() override { return 1; }
    int32_t GetItemCount() override { return 0; }
    int32_t GetItem(int32_t, int32_t*, int32_t*) override { return 0; }
    std::string name, text;
    int32_t enabled = 1, location = 0;
  };
  int32_t GetCount() override { return static_cast<int32_t>(list.size()); }
  // Finds nothing by name, whatever the list holds: an equation of the test can be reached through
  // the walk alone.
  I_VaEquEntry* Find(const char*) override { return nullptr; }
  I_VaEquEntry* GetNext() override { return cursor < list.size() ? &list[cursor++] : nullptr; }
  void ResetToHead() override { cursor = 0; }
  std::vector<Equ> list;
  size_t cursor = 0;
};

class Manager : public I_VaResMgr {
 public:
  // Does nothing because the manager is a member of the test fixture and is destroyed with it.
  void Release() override {}
  int32_t Open(const char*) override { return 1; }
  int32_t Write(const char*) override { return 1; }
  int32_t EndConversion() override { return 1; }
  int32_t SetChip(const char*) override { return 1; }
  int32_t GetSoundFolderCount() override { return 0; }
  const char* GetSoundFolder(int32_t) override { return ""; }
  I_VaResList* GetResourceList() override { return &resources; }
  I_VaEquList* GetEquationList() override { return &equations; }
  int32_t Import(const char*, const void*) override { return 0; }
  int32_t Refresh() override { return 1; }
  void SetInternalRomShare(int32_t) override {}
  int32_t UsesDefinitionFolder() override { return 0; }
  const char* GetDefinitionFolder() override { return ""; }
  void SetOwnerWindow(platform::HWND) override {}
  // Returns the same object as GetResourceList, so a change made through one view shows in the
  // other.
  I_VaResList* GetResInfoContainer() override { return &resources; }
  const char* GetFileName(int32_t) override { return "Talk.nres"; }
  int32_t IsChanged() override { return changed; }
  void OnBuildDone(int32_t) override {}
  VaChipSettings* GetChipSettings() override { return &settings; }
  int32_t Command(int32_t, const void*, int32_t) override { return 0; }

  Resources resources;
  Equations equations;
  VaChipSettings settings{};
  int32_t changed = 0;
};

class ResourceInfoTest : public ::testing::Test {
 protected:
  // Builds a build object over the fake host and swaps the test's manager in. The manager it held
  // before is remembered, since TearDown must put it back.
  void SetUp() override {
    build = new C_IDEBuildK640(&env);
    projectFile.SetFileName("/p/Talk.prj");
    build->Attach(&host, &projectFile);
    saved = build->GetResourceList();
    build->ExchangeResourceManager(&manager);
    // The active definition is set directly, as the test's manager opens no file; its folder and
    // base name give the "/p/Talk.uid" that the tests expect.
    Lifecycle(*build).ActiveDefinitionFile() = "/p/Talk.nres";
    host.window.counter = build;
    host.window.lines.clear();
  }
  // The earlier manager goes back before the release, so that the build does not keep the
  // fixture's own manager while it is torn down.
  void TearDown() override {
    build->ExchangeResourceManager(saved);
    build->Release();
  }
  I_PrjStatResInfo* Statistic(const std::string& key) {
    return host.projectData.FindResInfo(key.c_str());
  }
  // Gets the main part of a statistic, which holds its memory place, flags word and sizes. The
  // item is used unchecked, so it must not be null.
  static I_PrjStatResUIDInfo* Main(I_PrjStatResInfo* item) {
    void* out = nullptr;
    item->QueryInterface(kPrjStatMainPartId, &out);
    return static_cast<I_PrjStatResUIDInfo*>(out);
  }

  Environment env;
  Host host;
  C_CUIniFile projectFile;
  C_IDEBuildK640* build = nullptr;
  I_VaResMgr* saved = nullptr;
  Manager manager;
};

}  // namespace

TEST_F(ResourceInfoTest, UidPathKeepsTheFoldersCaseAndRefusesWhatDoesNotFit) {
  // The folder carries the same extension as the file: only the one at the end of the path may be
  // replaced, and the folder keeps its capitals.
  Lifecycle(*build).ActiveDefinitionFile() = "/Proj/Sounds.NRES/Talk.NRES";
  char buffer[256];
  ASSERT_EQ(build->GetResourceDefinitionPath(buffer, sizeof buffer), 1);
  EXPECT_STREQ(buffer, "/Proj/Sounds.NRES/Talk.uid");
  // The path has 1 + 260 + 5 = 266 characters and even with ".uid" does not fit into the 256
  // bytes. The call then returns 0, leaves an empty string and writes one error line.
  Lifecycle(*build).ActiveDefinitionFile() = ("/" + std::string(260, 'a') + ".nres").c_str();
  EXPECT_EQ(build->GetResourceDefinitionPath(buffer, sizeof buffer), 0);
  EXPECT_STREQ(buffer, "");
  EXPECT_EQ(host.window.Texts(OUTPUT_ERROR).size(), 1u);
}

TEST_F(ResourceInfoTest, AChipWithoutExternalStorageNscOrVelSwitchesThemBack) {
  // The entry starts with an external location, a storage index and both sound properties set, so
  // each adjustment has a value to undo and to name in its warning.
  Entry* voice = manager.resources.Add("/p/snd/Hello.wav", kVaResKindVoice);
  voice->location = 1;
  voice->storage = 3;
  voice->properties[kVaResPropNscSwitch] = 1;
  voice->properties[kVaResPropNscLevel] = 2;
  voice->properties[kVaResPropVelLevel] = 3;
  Entry* dropped = manager.resources.Add("/p/snd/Old.wav", kVaResKindVoice);
  // State bit 2 marks the entry as dropped from the definition; the generation has to delete it
  // from the list and make no statistic for it.
  dropped->state = 1 << 2;
  Equations::Equ equation;
  equation.name = "Greeting";
  equation.text = "Hello";
  equation.location = 1;
  manager.equations.list.push_back(equation);

  int32_t ran = -1;
  // A first argument of 0 still ends in the full generation here, as ran shows;
  // TheQuickPathOnlyDeletesTheDroppedEntries has the setup in which 0 takes the short way.
  EXPECT_EQ(build->GenerateResourceInfo(0, &ran), 1);
  EXPECT_EQ(ran, 1);
  // The equation comes before the resource, and within the resource the order is location, NSC,
  // VEL. The quoted levels are the old values 2 and 3, so the text must be made before they are
  // cleared.
  EXPECT_EQ(host.window.Texts(OUTPUT_WARNING),
            (std::vector<std::string>{
                "Warning: Equation (Greeting) auto adjusted location from \"External\" to \"Internal\"",
                "Warning: Resource (Hello) auto adjusted location from \"External\" to \"Internal\"",
                "Warning: Resource (Hello) auto adjusted NSC from \"Level2\" to \"Off\"",
                "Warning: Resource (Hello) auto adjusted VEL from \"Level3\" to \"Off\""}));
  // Switching NSC off clears two properties, the switch and the level; the statistic made from the
  // entry below has to show the adjusted values too.
  EXPECT_EQ(voice->location, 0);
  EXPECT_EQ(voice->properties[kVaResPropNscSwitch], 0);
  EXPECT_EQ(voice->properties[kVaResPropNscLevel], 0);
  EXPECT_EQ(voice->properties[kVaResPropVelLevel], 0);
  I_PrjStatResInfo* item = Statistic("/p/snd/Hello.wav");
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->GetStorageIndex(), 0);
  EXPECT_EQ(item->IsInternal(), 1);
  EXPECT_EQ(Main(item)->GetMemory(), 0);
  EXPECT_EQ(item->GetSettingsRecord()->NscLevel, 0);
  EXPECT_EQ(manager.resources.Find("/p/snd/Old.wav"), nullptr) << "state bit 2 is deleted";
  EXPECT_EQ(Statistic("/p/snd/Old.wav"), nullptr);
  // The equation's systematizing reports its own error here: the test has
  // no equation parser library.
  EXPECT_EQ(host.window.Texts().back(), "/p/Talk.nres : 1 error(s), 4 warning(s)");
}

// The full generation makes the definition's equations again and leaves
// the sources' alone: an equation that a source recorded (in this build,
// before the resources) keeps its statistic and the source its statistics,
// as the source's object refers to the equation's symbol; only the
// definition's references (the ".uid" of an earlier generation, the
// ".nres" of the systematizing) go, and an equation that only they held.
TEST_F(ResourceInfoTest, TheFullGenerationKeepsTheEquationsThatSourcesRecorded) {
  const std::string uid = "/p/Talk.uid";
  const std::string nres = "/p/Talk.nres";
  // An equation is kept when at least one of its references comes from a source. "Welcome" has one
  // of each kind, so it stays but loses its ".uid" reference; "Old" and "(Bell)" have only the
  // definition's files behind them and go.
  const struct {
    const char* key;
    std::vector<std::pair<std::string, int32_t>> refs;
    bool kept;
  } cases[] = {
      {"(Hello)", {{"/p/Main.asm", 5}}, true},
      {"(Hello+Beep)", {{"/p/Tables.asm", 9}, {"/p/Main.asm", 6}}, true},
      {"/p/Talk.nres#Welcome", {{uid, static_cast<int32_t>(-1)}, {"/p/Main.asm", 7}}, true},
      {"/p/Talk.nres#Old", {{uid, static_cast<int32_t>(-1)}}, false},
      {"(Bell)", {{nres, static_cast<int32_t>(-1)}}, false},
  };
  for (const auto& c : cases) {
    // The equation is added without a source, and its references are then added one by one, so
    // each case holds just the references of its row.
    ASSERT_NE(host.projectData.AddAudioEquInfo(c.key, nullptr, 0), nullptr) << c.key;
    for (const auto& [file, line] : c.refs) {
      ASSERT_EQ(host.projectData.FindAudioEquInfo(c.key)->AddSourceRef(
                    file.c_str(), static_cast<uint32_t>(line)),
                1);
    }
  }
  // The definition's equation of this generation, made from its text.
  Equations::Equ welcome;
  // The name is that of a kept equation recorded earlier under a key with the definition's path,
  // so the old and the new record of one name have to get along.
  welcome.name = "Welcome";
  welcome.text = "Hello + Kick";
  manager.equations.list.push_back(welcome);

  int32_t ran = 0;
  ASSERT_EQ(build->GenerateResourceInfo(1, &ran), 1);
  ASSERT_EQ(ran, 1);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    I_PrjStatAudioEquInfo* equation = host.projectData.FindAudioEquInfo(c.key);
    ASSERT_EQ(equation != nullptr, c.kept);
    if (!equation) continue;
    // Its sources' references stay; the ".uid" reference of the earlier
    // generation is gone.
    std::vector<std::string> files;
    for (int32_t r = 0; r < equation->GetSourceRefs()->GetCount(); ++r) {
      files.push_back(equation->GetSourceRefs()->GetAt(r)->GetFileName());
    }
    // Checks both directions at once: a reference from a source must still be there, and one from
    // the ".uid" or the ".nres" must be gone.
    for (const auto& [file, line] : c.refs) {
      const bool present = std::find(files.begin(), files.end(), file) != files.end();
      EXPECT_EQ(present, file != uid && file != nres) << file;
    }
  }
  for (const char* source : {"/p/Main.asm", "/p/Tables.asm"}) {
    EXPECT_NE(host.projectData.FindSrcFileInfo(source), nullptr) << source;
  }
  // The definition's equation is registered anew (with the ".uid" as its
  // reference) and carries its text for the systematizer.
  I_PrjStatAudioEquInfo* made = host.projectData.FindAudioEquInfoByName("Welcome");
  ASSERT_NE(made, nullptr);
  EXPECT_STREQ(made->GetReplaceName(), "Hello + Kick");
  EXPECT_NE(host.projectData.FindSrcFileInfo(uid.c_str()), nullptr);
}

// A folder that is not ready to be built generates nothing.
TEST_F(ResourceInfoTest, AFolderNotReadyToBeBuiltGeneratesNothing) {
  // Even with the argument that asks for the full generation, a folder not ready is no failure:
  // the call returns 1 with ran at 0 and writes no line.
  env.Kind(kFolderInternalResource).toBeBuilt = 0;
  int32_t ran = -1;
  EXPECT_EQ(build->GenerateResourceInfo(1, &ran), 1);
  EXPECT_EQ(ran, 0);
  EXPECT_EQ(host.window.Texts(), std::vector<std::string>{});
  EXPECT_TRUE(env.results.empty());
}

// A full generation tells the host environment of the ".uid" (no include
// or used files) and hands the host the definition file of the active
// external sub-project as an output of the definition folder.
TEST_F(ResourceInfoTest, TheFullGenerationReportsTheUidAndTheActiveExternalDefinition) {
  // The selected external sub-folder is an index into the definition sub-folders. With index 1 the
  // first file of the second sub-folder, "/p/e1.nres", is handed over and "/p/e2.nres" is not. An
  // index without a sub-folder, or an empty sub-folder, hands over nothing.
  const struct {
    const char* what;
    int32_t externalSubFolders, selected;
    std::vector<std::vector<std::string>> definitions;
    std::vector<std::string> removed;
  } cases[] = {
      {"the active sub-project's first file", 2, 1, {{"/p/e0.nres"}, {"/p/e1.nres", "/p/e2.nres"}},
       {"/p/e1.nres#5"}},
      {"no external sub-project", 0, 0, {{"/p/e0.nres"}}, {}},
      {"no definition at the active index", 2, 1, {{"/p/e0.nres"}}, {}},
      {"an empty definition sub-folder", 1, 0, {{}}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Folder& external = env.Kind(kFolderExternalSource);
    Folder& definitions = env.Kind(kFolderExternalDefinition);
    external.subFolders.clear();
    for (int32_t i = 0; i < c.externalSubFolders; ++i) {
      external.subFolders.push_back({"Sub" + std::to_string(i), {}, {}});
    }
    external.selected = c.selected;
    definitions.subFolders.clear();
    for (const auto& files : c.definitions) definitions.subFolders.push_back({"Sub", files, {}});
    // The host and the environment live through all the cases, so their records are emptied before
    // each run; otherwise the results of the case before would be counted again.
    host.removed.clear();
    env.results.clear();
    int32_t ran = 0;
    ASSERT_EQ(build->GenerateResourceInfo(1, &ran), 1);
    ASSERT_EQ(ran, 1);
    EXPECT_EQ(host.removed, c.removed);
    // The ".uid" is reported exactly once in each case, also when there is no external definition
    // to hand over.
    ASSERT_EQ(env.results.size(), 1u);
    EXPECT_EQ(env.results[0].source, "/p/Talk.uid");
    EXPECT_EQ(env.results[0].includes, "");
    EXPECT_EQ(env.results[0].used, "");
  }
}

TEST_F(ResourceInfoTest, TheQuickPathOnlyDeletesTheDroppedEntries) {
  char pattern[] = "/tmp/resinfoXXXXXX";
  // The test needs a real folder, because the choice of the quick path depends on files on disk;
  // mkdtemp writes the final name into the pattern.
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string root = std::string(pattern) + "/";
  Lifecycle(*build).ActiveDefinitionFile() = (root + "Talk.nres").c_str();
  const std::string uid = root + "Talk.uid";
  ASSERT_TRUE(platform::WriteWholeFile(uid, "u"));
  manager.resources.Add(root + "Keep.wav", kVaResKindVoice);
  int32_t ran = -1;
  ASSERT_EQ(build->GenerateResourceInfo(1, &ran), 1);  // the full run; the ".uid" is known now
  // A tracer for the full generation: its only reference is the ".uid" and the definition does not
  // list it, so a full run would drop this statistic. That it survives shows that the statistics
  // were left alone.
  host.projectData.AddResInfo("/p/Other.wav", uid.c_str(), 3);
  // Asks the build for the name of the file made from the ".uid" and puts one there. The ".uid" is
  // then given a very old time, so its output counts as newer and nothing has to be generated.
  const std::string generated = build->OutputOf(build->GetFolderOfKind(kFolderInternalResource), uid.c_str()).GetText();
  ASSERT_FALSE(generated.empty());
  ASSERT_TRUE(platform::WriteWholeFile(generated, "g"));
  platform::FileTime old{1000, 0};
  platform::SetFileTime(uid, old);
  host.window.lines.clear();

  // The dropped entry is added after the full run, so that the quick path is the one that has to
  // delete it.
  manager.resources.Add(root + "Gone.wav", kVaResKindVoice)->state = 1 << 2;
  EXPECT_EQ(build->GenerateResourceInfo(0, &ran), 1);
  EXPECT_EQ(ran, 0);
  EXPECT_EQ(host.window.Texts(), std::vector<std::string>{"Generating resource information ...."})
      << "no count line on the quick path";
  EXPECT_EQ(manager.resources.Find((root + "Gone.wav").c_str()), nullptr);
  EXPECT_NE(manager.resources.Find((root + "Keep.wav").c_str()), nullptr);
  EXPECT_NE(Statistic("/p/Other.wav"), nullptr) << "the statistics stay";
  std::error_code ignored;
  // The error code version does not throw, so a folder that cannot be removed does not fail the
  // test.
  std::filesystem::remove_all(root, ignored);
}

// The entries that the sources use keep their mark through a full
// generation (the program information counts listed resources by it); the
// dropped ones go, and an unmarked one stays unmarked.
TEST_F(ResourceInfoTest, TheFullGenerationKeepsTheSourcesUseOfTheListedResources) {
  // State bit 1 says that a source uses the entry. The third entry has both bits set, 2 + 4 = 6,
  // and must still go: being dropped outweighs being used.
  Entry* used = manager.resources.Add("/p/snd/Used.wav", kVaResKindVoice);
  used->state = 1 << 1;
  Entry* idle = manager.resources.Add("/p/snd/Idle.wav", kVaResKindVoice);
  manager.resources.Add("/p/snd/Gone.wav", kVaResKindVoice)->state = (1 << 1) | (1 << 2);
  int32_t ran = 0;
  ASSERT_EQ(build->GenerateResourceInfo(1, &ran), 1);
  ASSERT_EQ(ran, 1);
  // Reads through the pointers from before the run, so this also relies on the kept entries being
  // changed in place and not made again.
  EXPECT_EQ(used->TestState(1), 1);
  EXPECT_EQ(idle->TestState(1), 0);
  EXPECT_EQ(manager.resources.Find("/p/snd/Gone.wav"), nullptr);
}

// A resource the definition still lists is made again with the lined
// references the sources gave it (each source's file then lists it); one
// the definition no longer lists goes with its references, and a
// reference without a line is not carried over.
TEST_F(ResourceInfoTest, TheFullGenerationCarriesTheSourcesLinedReferencesOfTheKeptResources) {
  manager.resources.Add("/p/snd/Kept.wav", kVaResKindVoice);
  manager.resources.Add("/p/snd/Also.wav", kVaResKindVoice);
  const struct {
    const char* key;
    std::vector<std::pair<std::string, uint32_t>> refs;
  } before[] = {
      {"/p/snd/Kept.wav", {{"/p/Tables.asm", 9}, {"/p/Main.asm", 5}, {"/p/Main.asm", 2},
                           {"/p/Other.asm", C_SrcFileLineList::kNoLine}}},
      {"/p/snd/Also.wav", {{"/p/Main.asm", 7}}},
      {"/p/snd/Dropped.wav", {{"/p/Main.asm", 6}, {"/p/Gone.asm", 1}}},
  };
  for (const auto& b : before) {
    for (const auto& [file, line] : b.refs) {
      ASSERT_NE(host.projectData.AddResInfo(b.key, file.c_str(), static_cast<int32_t>(line)),
                nullptr);
    }
  }
  int32_t ran = 0;
  ASSERT_EQ(build->GenerateResourceInfo(1, &ran), 1);
  ASSERT_EQ(ran, 1);
  // Collects the references with a line only, so that one without a line does not disturb the
  // comparison with what the sources gave.
  auto refsOf = [](I_PrjStatResInfo* item) {
    std::vector<std::pair<std::string, uint32_t>> refs;
    for (int32_t r = 0; r < item->GetSourceRefs()->GetCount(); ++r) {
      const I_SrcFileLine* ref = item->GetSourceRefs()->GetAt(r);
      if (ref->GetLineNo() != C_SrcFileLineList::kNoLine) refs.emplace_back(ref->GetFileName(), ref->GetLineNo());
    }
    return refs;
  };
  ASSERT_NE(Statistic("/p/snd/Kept.wav"), nullptr);
  ASSERT_NE(Statistic("/p/snd/Also.wav"), nullptr);
  EXPECT_EQ(Statistic("/p/snd/Dropped.wav"), nullptr);
  using Refs = std::vector<std::pair<std::string, uint32_t>>;
  EXPECT_EQ(refsOf(Statistic("/p/snd/Kept.wav")),
            (Refs{{"/p/Main.asm", 2}, {"/p/Main.asm", 5}, {"/p/Tables.asm", 9}}));
  EXPECT_EQ(refsOf(Statistic("/p/snd/Also.wav")), (Refs{{"/p/Main.asm", 7}}));
  // The statistics each source's file lists.
  auto keysOf = [&](const char* source) {
    std::vector<std::string> keys;
    I_PrjStatSrcFileInfo* file = host.projectData.FindSrcFileInfo(source);
    // A source without a record gives the same empty list as a source whose record lists no
    // resource, so the checks on Other.asm and Gone.asm below accept either.
    if (!file) return keys;
    I_CUElementList<I_PrjStatResInfo*>* items = file->GetResInfoList();
    for (int32_t i = 0; i < items->GetCount(); ++i) {
      I_PrjStatResInfo* item = nullptr;
      if (items->GetAt(i, &item) && item) keys.emplace_back(item->GetKey());
    }
    // Sorting takes the order in which the statistics were attached to the file out of the
    // comparison.
    std::sort(keys.begin(), keys.end());
    return keys;
  };
  EXPECT_EQ(keysOf("/p/Main.asm"), (std::vector<std::string>{"/p/snd/Also.wav", "/p/snd/Kept.wav"}));
  EXPECT_EQ(keysOf("/p/Tables.asm"), std::vector<std::string>{"/p/snd/Kept.wav"});
  // Other.asm had only a reference without a line, and Gone.asm referred only to the resource that
  // was dropped, so neither lists a resource any more.
  EXPECT_EQ(keysOf("/p/Other.asm"), std::vector<std::string>{});
  EXPECT_EQ(keysOf("/p/Gone.asm"), std::vector<std::string>{});
}

TEST_F(ResourceInfoTest, AutoAdjustAddsMarksDropsAndWarnsWithoutClosingQuote) {
  // Used by a source: state bit 1; kind 2 with an external location and NSC.
  I_PrjStatResInfo* used = host.projectData.AddResInfo("/p/snd/Used.wav", "Main.asm", 4);
  // Location and NSC are set on the statistic while the entry keeps its zeros: the adjustment
  // starts from what the sources ask for and writes the result to the entry.
  used->SetIndex(2);
  Main(used)->SetMemory(1);
  used->GetSettingsRecord()->NscSwitch = 1;
  used->GetSettingsRecord()->NscLevel = 4;
  Entry* usedEntry = manager.resources.Add("/p/snd/Used.wav", kVaResKindVoice);
  // Only the definition refers to it: dropped from the statistics.
  host.projectData.AddResInfo("/p/snd/Orphan.wav", "/p/Talk.uid", static_cast<uint32_t>(-1));
  Entry* orphan = manager.resources.Add("/p/snd/Orphan.wav", kVaResKindVoice);
  // Both marks are set beforehand, so the check for a state of 0 shows that they are cleared and
  // were not simply absent.
  orphan->state = (1 << 1) | (1 << 2);
  // Not in the definition: created, marked for the next full generation.
  host.projectData.AddResInfo("/p/snd/New.mid", "Main.asm", 7)->SetIndex(9);
  // A MIDI silence of the sources is never added.
  host.projectData.AddResInfo("/p/snd/_MIDI_SIL_1.mid", "Main.asm", 8)->SetIndex(9);
  // The silence name counts only at the start of the file name: "A_MIDI_SIL.mid" has it further on
  // and is added like any other resource.
  host.projectData.AddResInfo("/p/snd/A_MIDI_SIL.mid", "Main.asm", 9)->SetIndex(9);

  build->AutoAdjustResources();
  // These texts differ from those of GenerateResourceInfo: LOCATION is in capitals and the closing
  // quote is absent. The comparison is exact, so both forms must be kept as they are.
  EXPECT_EQ(host.window.Texts(OUTPUT_WARNING),
            (std::vector<std::string>{
                "Warning: Resource (Used) auto adjusted LOCATION from \"External\" to \"Internal",
                "Warning: Resource (Used) auto adjusted NSC from \"Level4\" to \"Off"}));
  EXPECT_EQ(usedEntry->TestState(1), 1);
  EXPECT_EQ(usedEntry->location, 0);
  EXPECT_EQ(usedEntry->properties[kVaResPropNscSwitch], 0);
  EXPECT_EQ(orphan->state, 0);
  EXPECT_EQ(Statistic("/p/snd/Orphan.wav"), nullptr);
  Entry* created = static_cast<Entry*>(manager.resources.Find("/p/snd/New.mid"));
  ASSERT_NE(created, nullptr);
  // The new entry gets both bits, 2 + 4 = 6: used by a source, and yet dropped by the next
  // generation, since the definition does not list it.
  EXPECT_EQ(created->state, (1 << 1) | (1 << 2));
  // The flag started at -1, so a 0 here means that the adjustment set it.
  EXPECT_EQ(created->newFlag, 0);
  EXPECT_EQ(manager.resources.Find("/p/snd/_MIDI_SIL_1.mid"), nullptr);
  EXPECT_NE(manager.resources.Find("/p/snd/A_MIDI_SIL.mid"), nullptr);
}

// Two statistics of one file whose keys differ in case (the list takes
// such a pair through Insert): they share the entry, whatever their order.
TEST_F(ResourceInfoTest, AutoAdjustTreatsStatisticsOfOneFileAlikeWhateverTheirCase) {
  constexpr uint32_t kNoLine = static_cast<uint32_t>(-1);
  struct Case {
    const char* what;
    bool entryListed;
    const char* firstUser;  // null: only the definition refers to it
    const char* secondUser;
    int32_t state;
    int32_t statisticsLeft;
  } cases[] = {
      {"unused before used: the entry is not marked", true, nullptr, "Main.asm", 0, 1},
      {"used before unused: the entry is not marked", true, "Main.asm", nullptr, 0, 1},
      {"both unused: the key goes once", true, nullptr, nullptr, 0, 1},
      {"neither listed: one entry made, the second finds it", false, "Main.asm", "Main.asm",
       (1 << 1) | (1 << 2), 2},
  };
  for (const Case& c : cases) {
    // Empties the list from the front. The key is copied first because it belongs to the statistic
    // being removed, and the assertion keeps a failed removal from looping for ever.
    for (I_PrjStatResInfoList* list = host.projectData.GetResInfoList(); list->GetCount() > 0;) {
      const std::string key = list->GetAt(0)->GetKey();
      ASSERT_TRUE(host.projectData.RemoveResInfo(key.c_str()));
    }
    manager.resources.entries.clear();
    if (c.entryListed) manager.resources.Add("/p/snd/Twin.wav", kVaResKindVoice)->state = (1 << 1) | (1 << 2);
    // The inserted statistic goes before the one of the same key.
    I_PrjStatResInfo* second =
        host.projectData.AddResInfo("/p/snd/Twin.wav", c.secondUser ? c.secondUser : "/p/Talk.uid",
                                    c.secondUser ? 5 : kNoLine);
    auto* first = new C_PrjStatResInfo("/p/snd/TWIN.wav", nullptr);
    first->AddSourceRef(c.firstUser ? c.firstUser : "/p/Talk.uid", c.firstUser ? 6 : kNoLine);
    ASSERT_EQ(host.projectData.GetResInfoList()->Insert(first), 1) << c.what;
    ASSERT_EQ(host.projectData.GetResInfoList()->GetAt(1), second) << c.what;
    first->SetIndex(2);
    second->SetIndex(2);
    // Different storage indexes show which of the two statistics wrote to the entry last.
    first->SetStorageIndex(3);
    second->SetStorageIndex(5);

    build->AutoAdjustResources();
    // Holds for the unlisted case too: the list refuses a second Create for a path it has in
    // another case, so the second statistic must find the first one's entry.
    ASSERT_EQ(manager.resources.entries.size(), 1u) << c.what;
    const Entry& entry = *manager.resources.entries.front();
    EXPECT_EQ(entry.state, c.state) << c.what;
    // Each statistic adjusts the entry in turn: the second one's index stays.
    EXPECT_EQ(entry.storage, 5) << c.what;
    EXPECT_EQ(host.projectData.GetResInfoList()->GetCount(), c.statisticsLeft) << c.what;
  }
}

TEST_F(ResourceInfoTest, ConversionDoesNothingOnceAnErrorIsCounted) {
  // Makes the companion anew before the conversion is called. The two lists stay empty, so the
  // error count is the one thing that differs between the two calls.
  build->RemakeResourceCompanion();
  C_CUStringList first, second;
  tagOutputLine error{};
  error.kind = OUTPUT_ERROR;
  build->CountMessage(&error);  // one error counted
  EXPECT_EQ(build->RunResourceConversion("/tmp/", &first, &second, nullptr, 0), 0);
  // After the counts are cleared, the same call with the same empty lists succeeds.
  build->ClearCountsAndFlags();
  EXPECT_EQ(build->RunResourceConversion("/tmp/", &first, &second, nullptr, 0), 1);
}

TEST_F(ResourceInfoTest, EventIndexCheckByTheHighestTable) {
  struct Case {
    const char* what;
    int32_t mode, maxIndex, tables;
    std::vector<uint32_t> indexes;
    std::vector<std::string> errors;
  } cases[] = {
      {"no event table: every index below 208 but 207", 0, -2, 0, {0, 206, 207, 208, 300},
       {"/p/snd/E.wav: Error: Used event index = 0. No defined any event table.",
        "/p/snd/E.wav: Error: Used event index = 206. No defined any event table."}},
      {"a table up to 3", 0, 3, 0, {3, 4},
       {"/p/snd/E.wav: Error: Used event index = 4. Max event table = 3"}},
      {"CueWeave with 4 tables", 2, -2, 4, {0, 3, 4},
       {"/p/snd/E.wav: Error: Used event index = 4. Max event table = 3"}},
  };
  for (const Case& c : cases) {
    host.projectData.ClearUserCmdIndexInfo();
    // The -2 is this table's own mark for a case that registers no command index at all; it is
    // never handed to the project data.
    if (c.maxIndex != -2) host.projectData.SetUserCmdIndexInfo("Main.asm", 1, c.maxIndex);
    Lifecycle(*build).SetProjectMode(c.mode);
    void* cueWeave = nullptr;
    host.projectData.QueryInterface(kHubCueWeaveInfo, &cueWeave);
    static_cast<I_CueWeaveInfoMgr2*>(cueWeave)->SetEventNum(c.tables);
    // Removing the resource also drops the events of the case before, which would otherwise add
    // errors to this one.
    host.projectData.RemoveResInfo("/p/snd/E.wav");
    I_PrjStatResInfo* resource = host.projectData.AddResInfo("/p/snd/E.wav", "Main.asm", 1);
    // The type is the index; the parameter (the sub-index) lies far above every
    // table, so a check that read it would fail each case.
    for (uint32_t index : c.indexes) resource->GetActionEventMgr()->AddEvent(index, 10, "", 500 + index);
    host.window.lines.clear();
    // The result is 0 as soon as one index is reported and 1 when there is nothing to report.
    EXPECT_EQ(build->CheckUsedEventIndexes(), c.errors.empty() ? 1 : 0) << c.what;
    EXPECT_EQ(host.window.Texts(OUTPUT_ERROR), c.errors) << c.what;
  }
}

TEST_F(ResourceInfoTest, ReplacedSizeCheckReportsOversizeAndTakesTheNewSize) {
  env.Kind(kFolderExternalDefinition).files = {"/p/Ext.nres"};
  struct Row {
    const char* key;
    const char* replacement;
    int32_t memory, pass, flags, limit, actual;
    int32_t limitAfter;
  } rows[] = {
      {"/p/snd/Over.wav", "/p/new/Over.wav", 1, 0, 1, 10, 11, 11},
      {"/p/snd/Equal.wav", "/p/new/Equal.wav", 1, 0, 1, 10, 10, 10},
      {"/p/snd/Internal.wav", "/p/new/Internal.wav", 0, 0, 1, 10, 11, 10},
      {"/p/snd/Unused.wav", "/p/new/Unused.wav", 1, 0, 0, 10, 11, 10},
      {"/p/snd/Plain.wav", "", 1, 0, 1, 10, 11, 10},
  };
  std::vector<I_PrjStatResUIDInfo*> parts;
  for (const Row& r : rows) {
    I_PrjStatResInfo* resource = host.projectData.AddResInfo(r.key, "Main.asm", 1);
    if (*r.replacement) resource->SetReplaceName(r.replacement);
    I_PrjStatResUIDInfo* part = Main(resource);
    part->SetMemory(r.memory);
    part->SetValue2(r.pass);
    part->SetFlagsWord(r.flags);
    part->SetReservedSize(r.limit);
    part->SetConvertedSize(r.actual);
    parts.push_back(part);
  }
  EXPECT_EQ(build->CheckReplacedResourceSizes(), 0);
  EXPECT_EQ(host.window.Texts(OUTPUT_ERROR),
            std::vector<std::string>{
                "/p/Ext.nres: Error: Replaced file /p/new/Over.wav for /p/snd/Over.wav is over size"});
  for (size_t i = 0; i < parts.size(); ++i) {
    // A reported row takes over its actual size as the new limit, 10 becoming 11; the other rows
    // must keep theirs.
    EXPECT_EQ(parts[i]->GetReservedSize(), rows[i].limitAfter) << rows[i].key;
  }
  // Without a companion definition there is nothing to compare against.
  env.Kind(kFolderExternalDefinition).files.clear();
  // Makes the first row oversize again, 11 against 1, so that the result of 1 shows the check
  // being skipped and not a lack of anything to report.
  parts[0]->SetReservedSize(1);
  EXPECT_EQ(build->CheckReplacedResourceSizes(), 1);
}

TEST(AliasNames, ReadUntilEitherKeyIsMissingLaterPairsReplace) {
  char pattern[] = "/tmp/aliasXXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string root = std::string(pattern) + "/";
  const std::string out = root + "Output/";
  platform::CreateDirectories(out);
  struct Case {
    const char* what;
    bool inParent;
    std::string body;
    std::map<std::string, std::string> expected;
  } cases[] = {
      {"no source key of index 001", false,
       "File000SrcName=Bell\nFile000DstName=Bell_v2\nFile001DstName=X\nFile002SrcName=Y\n"
       "File002DstName=Z\n",
       {{"Bell_v2", "Bell"}}},
      {"index 1 without its destination", true,
       "File000SrcName=Bell\nFile000DstName=Bell_v2\nFile001SrcName=Drum\n",
       {{"Bell_v2", "Bell"}}},
      {"a later pair of the same destination replaces", false,
       "File000SrcName=A\nFile000DstName=D\nFile001SrcName=B\nFile001DstName=D\n",
       {{"D", "B"}}},
      {"a gap at index 0", false, "File001SrcName=A\nFile001DstName=D\n", {}},
  };
  for (const Case& c : cases) {
    // Both places are emptied first, since the file is looked for in the output folder and in its
    // parent and one left by the case before could be found instead.
    platform::DeleteFile(out + "Auditionkit.ini");
    platform::DeleteFile(root + "Auditionkit.ini");
    ASSERT_TRUE(platform::WriteWholeFile((c.inParent ? root : out) + "Auditionkit.ini",
                                         "[Alias Name Mapping]\n" + c.body));
    EXPECT_EQ(C_IDEBuildK640::LoadAliasNames(out), c.expected) << c.what;
  }
  platform::DeleteFile(out + "Auditionkit.ini");
  platform::DeleteFile(root + "Auditionkit.ini");
  // Without the file in either place the map is empty; there is no error to handle.
  EXPECT_TRUE(C_IDEBuildK640::LoadAliasNames(out).empty()) << "no file: no mapping";
  std::error_code ignored;
  std::filesystem::remove_all(root, ignored);
}

TEST_F(ResourceInfoTest, AFailedFlashCheckNamesTheDefinitionLineAndTheAlias) {
  char pattern[] = "/tmp/ledXXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string out = std::string(pattern) + "/";
  ASSERT_TRUE(platform::WriteWholeFile(
      out + "Auditionkit.ini", "[Alias Name Mapping]\nFile000SrcName=Bell\nFile000DstName=Bell_v2\n"));
  struct Case {
    const char* name;
    const char* file;
    std::vector<std::string> lines;
  } cases[] = {
      {"Bell_v2", "/p/Talk.NRES",
       {"/p/Talk.NRES: (12) LED flash frequency check fail in equation \"Bell\"",
        "Error: too often(Bell_v2)"}},
      {"bell_v2", "/p/Talk.uid",
       {"/p/Talk.uid: (12) LED flash frequency check fail in equation \"bell_v2\"",
        "Error: too often(bell_v2)"}},
      {"Bell_v2", "/p/Main.asm", {"Error: too often(Bell_v2)"}},
  };
  void* face = nullptr;
  // The call that adds an equation with its name belongs to a second interface of the project
  // data, so it has to be asked for.
  host.projectData.QueryInterface(kHubInfoMgr2, &face);
  auto* hub2 = static_cast<I_ModuleStatInfoMgr2*>(face);
  for (const Case& c : cases) {
    I_PrjStatAudioEquInfo* equation = hub2->AddAudioEquInfoWithName("Bell+Beep", c.name, c.file, 12);
    host.window.lines.clear();
    build->ReportFlashCheckFailure(equation, "too often", out.c_str());
    EXPECT_EQ(host.window.Texts(OUTPUT_ERROR), c.lines) << c.name << " " << c.file;
    // The equations share one key, so each is removed by key and name before the next case adds
    // its own.
    hub2->RemoveAudioEquInfoByKeyAndName("Bell+Beep", c.name);
  }
  std::error_code ignored;
  std::filesystem::remove_all(out, ignored);
}

namespace {

// An instrument table of the test: entries with their samples.
class Table : public I_BuildInstrumentTable {
 public:
  struct Row {
    std::vector<std::string> samples;
    bool linked = false;
    bool enabled = true;
  };
  bool HasEntry(int32_t index) override { return rows.count(index) != 0; }
  // Indexes from 128 up are drums and are numbered from 0 again: index 130 is drum 2, while index
  // 5 stays instrument 5.
  int32_t GetEntryNumber(int32_t index) override { return index >= 128 ? index - 128 : index; }
  std::string GetTableFileName(int32_t) override { return "/p/Talk.idt"; }
  // The lookup adds an empty row for an unknown index, after which HasEntry would report it.
  // Callers are therefore expected to ask HasEntry first.
  std::vector<std::string> GetSamples(int32_t index) override { return rows[index].samples; }
  bool HasLinkedItem(int32_t index) override { return rows[index].linked; }
  void Enable(int32_t index, bool on) override { rows[index].enabled = on; }
  bool DefaultDefines(int32_t index) override { return defaults.count(index) != 0; }
  std::map<int32_t, Row> rows;
  std::set<int32_t> defaults;
};

}  // namespace

class IdtCheckTest : public ResourceInfoTest {
 protected:
  void SetUp() override {
    // The base comes first because it creates the build object and the project data used below.
    ResourceInfoTest::SetUp();
    build->RemakeResourceCompanion();
    auto owned = std::make_unique<Table>();
    // The companion takes the table over, and the raw pointer stays for the tests to fill it. It
    // is good as long as the companion holds this table, so the companion must not be made anew
    // after this point.
    table = owned.get();
    build->GetResourceCompanion()->SetInstrumentTable(std::move(owned));
    void* object = nullptr;
    host.projectData.QueryInterface(kHubInstrumentIndexInfo, &object);
    indexes = static_cast<I_InstrumentIndexInfo*>(object);
  }
  // An index has to be known in two places: the project data says that it is defined, and the
  // table gives its samples and links. Setting just one of them would leave the check with half
  // the facts.
  void Define(uint32_t index, std::vector<std::string> samples, bool linked = false) {
    indexes->SetIndex(index, "/p/Talk.idt", 0);
    table->rows[static_cast<int32_t>(index)] = {std::move(samples), linked, true};
  }
  // Makes a resource that a source refers to and that plays the given indexes, which is what
  // counts as use in the check.
  void Use(const char* key, std::vector<uint32_t> ids) {
    I_PrjStatResInfo* resource = host.projectData.AddResInfo(key, "Main.asm", 1);
    for (uint32_t id : ids) resource->AddID(id);
  }
  // The build reads the warning level from a user configuration file, so one is written and the
  // build is pointed at it. The spelling of the key has to stay as it is, because the level is
  // found under it.
  void Level(int level) {
    const std::string path = "/tmp/idtcheck_user.ini";
    platform::WriteWholeFile(path, "[CheckIDT]\nUnsedInstrumentWarningLevel=" + std::to_string(level) + "\n");
    Lifecycle(*build).UserConfigurationPath() = path.c_str();
  }
  Table* table = nullptr;
  I_InstrumentIndexInfo* indexes = nullptr;
};

TEST_F(IdtCheckTest, AnUndefinedIndexFallsBackOnTheDefaultTableOnlyForItsFamilies) {
  struct Case {
    const char* chip;
    int32_t result;
    std::vector<std::string> lines;
  } cases[] = {
      {"K640L330", 1, {"/p/snd/Song.mid: Used Instrument Index = 5.  IDTable used default Ins Table."}},
      {"R720T100", 0, {"/p/snd/Song.mid: Error: Used Instrument Index = 5. IDTable not defined Ins Table."}},
  };
  for (const Case& c : cases) {
    host.project.chip = c.chip;
    table->defaults = {5};
    int chosen = 0;
    // The chooser refers to a variable of this loop pass, so each case installs its own before the
    // check runs.
    build->SetDefaultIdtChooser([&chosen] { return ++chosen; });
    host.projectData.RemoveResInfo("/p/snd/Song.mid");
    Use("/p/snd/Song.mid", {5, 300});  // 300 is no index
    host.window.lines.clear();
    EXPECT_EQ(build->CheckIDT(), c.result) << c.chip;
    EXPECT_EQ(host.window.Texts(), c.lines) << c.chip;
    // The instrument flag must agree with the result of the check just made, for a later step that
    // asks for the flag alone.
    EXPECT_EQ(build->GetInstrumentFlag(), c.result) << c.chip;
  }
}

TEST_F(IdtCheckTest, AnUndefinedDrumShowsItsDrumNumber) {
  host.project.chip = "R720T100";
  // Index 130 is at or above 128, so the message has to say drum and show 130 - 128 = 2.
  Use("/p/snd/Beat.mid", {130});
  EXPECT_EQ(build->CheckIDT(), 0);
  EXPECT_EQ(host.window.Texts(OUTPUT_ERROR),
            std::vector<std::string>{
                "/p/snd/Beat.mid: Error: Used Drum Index = 2. IDTable not defined Drum Table"});
}

TEST_F(IdtCheckTest, UnusedIndexesByWarningLevel) {
  // 1 is played; 2 is defined and shares its only sample with the played
  // drum 129; 3 has a sample of its own; 4 is unused and shares its only
  // sample with 5, which nothing plays but which has a linked item.
  Define(1, {"/p/s/piano.wav"});
  Define(2, {"/p/s/kick.wav"});
  Define(3, {"/p/s/organ.wav"});
  Define(4, {"/p/s/bell.wav"});
  Define(5, {"/p/s/bell.wav"}, true);
  Define(129, {"/p/s/kick.wav"});
  Use("/p/snd/Song.mid", {1, 129});
  I_PrjStatResUIDInfo* organ = Main(host.projectData.AddResInfo("/p/s/organ.wav", nullptr, 0));
  I_PrjStatResUIDInfo* bell = Main(host.projectData.AddResInfo("/p/s/bell.wav", nullptr, 0));
  void* object = nullptr;
  host.projectData.QueryInterface(kHubSynthLibConfig, &object);
  auto* synth = static_cast<I_SynthLibConfigInfoMgr*>(object);
  ASSERT_NE(synth, nullptr);
  const std::string all = "/p/Talk.idt: Warning: Not used Instrument Index = ";
  struct Case {
    int level;
    int32_t optionFlags;  // bit 1 (2): the synthesis library keeps every entry
    std::vector<std::string> warnings;
    bool organEnabled;
  } cases[] = {
      // Level 0 looks at no links.
      {0, 0, {all + "2", all + "3", all + "4", all + "5"}, true},
      {1, 0, {all + "2", all + "3", all + "4"}, true},
      {2, 0, {all + "3"}, true},
      // The highest level drops the entry and its own sample, not the
      // sample a linked entry needs; with the synthesis bit it only warns.
      {3, 0x7FFFFFFD, {}, false},
      {3, 2, {all + "3"}, true},
  };
  for (const Case& c : cases) {
    Level(c.level);
    synth->SetOptionFunctionFlag(c.optionFlags);
    // The run at level 3 disables the entry and clears its sample's flags, so all three are put
    // back before each case.
    table->rows[3].enabled = true;
    organ->SetFlagsWord(2);
    bell->SetFlagsWord(2);
    host.window.lines.clear();
    EXPECT_EQ(build->CheckIDT(), 1) << c.level;
    EXPECT_EQ(host.window.Texts(OUTPUT_WARNING), c.warnings) << c.level;
    EXPECT_EQ(table->rows[3].enabled, c.organEnabled) << c.level;
    // Dropping an entry clears the flags word of a sample that no other entry needs, from 2 to 0.
    EXPECT_EQ(organ->GetFlagsWord(), c.organEnabled ? 2 : 0) << c.level;
    // The sample shared with the linked entry 5 must keep its flags at all levels, and entry 4
    // stays enabled with it.
    EXPECT_EQ(bell->GetFlagsWord(), 2) << c.level;
    EXPECT_TRUE(table->rows[4].enabled) << c.level;
  }
}

namespace {

// A resource manager that records what a conversion hands it.
class ImportingManager : public Manager {
 public:
  int32_t Open(const char* path) override {
    opened.push_back(path);
    return 1;
  }
  // Copies the record, so that a test can look at it after the call without relying on the
  // caller's buffer. The caller must pass at least 290 bytes.
  int32_t Import(const char* oldPath, const void* record) override {
    imported = oldPath;
    recordBytes.assign(static_cast<const uint8_t*>(record), static_cast<const uint8_t*>(record) + 290);
    return importResult;
  }
  int32_t Command(int32_t code, const void* parameter, int32_t) override {
    // Only the sub-folder command has a text as its parameter, as far as this class reads it; for
    // other codes the parameter is left alone.
    if (code == kVaResCmdImportSubFolder) subFolders.push_back(static_cast<const char*>(parameter));
    return 1;
  }
  // Writes a real file, since the build goes on to put the written definition in the place of the
  // old one on disk.
  int32_t Write(const char* path) override {
    return platform::WriteWholeFile(path, "NRES\t1\n") ? 1 : 0;
  }
  int32_t EndConversion() override {
    ++ended;
    return 1;
  }
  std::vector<std::string> opened, subFolders;
  std::string imported;
  std::vector<uint8_t> recordBytes;
  int32_t importResult = 1;
  int ended = 0;
};

}  // namespace

// The build object is created in Open and not in SetUp, because the project file and the older
// definitions must be on disk before it opens them.
class OlderLayoutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/olderXXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root = std::string(pattern) + "/";
    host.project.chip = host.project.variant = "K640L330";
  }
  void TearDown() override {
    // A test may end before Open made the build object, so there may be nothing to put back or
    // release.
    if (build) {
      build->ExchangeResourceManager(saved);
      build->Release();
    }
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
  }
  void Open(const std::string& projectText) {
    ASSERT_TRUE(platform::WriteWholeFile(root + "Old.prj", projectText));
    build = new C_IDEBuildK640(&env);
    projectFile.SetFileName((root + "Old.prj").c_str());
    build->Attach(&host, &projectFile);
    saved = build->GetResourceList();
    // The recording manager must be in place before the definitions are opened, otherwise the
    // conversion would go to the earlier one.
    build->ExchangeResourceManager(&manager);
    host.window.lines.clear();
    build->OpenProjectDefinitionFiles();
  }
  std::string root;
  Environment env;
  Host host;
  C_CUIniFile projectFile;
  C_IDEBuildK640* build = nullptr;
  I_VaResMgr* saved = nullptr;
  ImportingManager manager;
};

TEST_F(OlderLayoutTest, InternalAndSubFolderDefinitionsBecomeNresFilesAndTheActiveOneIsChosen) {
  for (const char* f : {"Talk.uid", "A.uid", "B.uid"}) {
    ASSERT_TRUE(platform::WriteWholeFile(root + f, "old"));
  }
  // An ".nres" of the new name is there already: it stays until the new
  // one replaces it.
  ASSERT_TRUE(platform::WriteWholeFile(root + "Talk.nres", "kept"));
  // ActiveSubFolder counts from 0 while the UserSubFolder keys count from 1. A value of 1
  // therefore means UserSubFolder2, which is B, and Talk_B.nres must become the active definition.
  Open("[Project]\nChipName=K640L330\n"
       "[Internal - Definition File]\nFile1=Talk.uid\n"
       "[External - Definition File]\nActiveSubFolder=1\nUserSubFolder1=A\nUserSubFolder2=B\n"
       "[External - Definition File - A]\nFile1=A.uid\n"
       "[External - Definition File - B]\nFile1=B.uid\n");
  // The internal definition goes through Import with its settings record, and the sub-folders'
  // definitions go through the sub-folder command in the order of their keys.
  EXPECT_EQ(manager.imported, root + "Talk.uid");
  EXPECT_EQ(manager.subFolders, (std::vector<std::string>{root + "A.uid", root + "B.uid"}));
  EXPECT_EQ(env.Kind(kFolderInternalResource).files,
            (std::vector<std::string>{root + "Talk.nres", root + "Talk_A.nres", root + "Talk_B.nres"}));
  EXPECT_STREQ(build->GetNresName(), (root + "Talk_B.nres").c_str());
  // The conversion is ended once for all three definitions together, not once for each.
  EXPECT_EQ(manager.ended, 1);

  // The settings record, field by field (little-endian).
  ASSERT_EQ(manager.recordBytes.size(), 290u);
  // Reads four bytes at an offset of the copied record; memcpy makes no demand on the alignment of
  // the bytes.
  auto word = [&](size_t offset) {
    int32_t v = 0;
    std::memcpy(&v, manager.recordBytes.data() + offset, 4);
    return v;
  };
  EXPECT_EQ(word(4), 9);
  EXPECT_EQ(word(28), 1);
  EXPECT_EQ(word(32), 1);
  EXPECT_EQ(word(36), 1);
  EXPECT_EQ(manager.recordBytes[44], 1);
  EXPECT_EQ(manager.recordBytes[45] | manager.recordBytes[46] | manager.recordBytes[47], 0);
  // The tail of the record must be filled with zeros and not left as it was. Bytes 48 to 55 are
  // not covered by any of these checks.
  for (size_t i = 56; i < 290; ++i) ASSERT_EQ(manager.recordBytes[i], 0) << i;
}

TEST_F(OlderLayoutTest, AFailedImportKeepsTheOldNres) {
  ASSERT_TRUE(platform::WriteWholeFile(root + "Talk.dat", "old"));
  ASSERT_TRUE(platform::WriteWholeFile(root + "Talk.nres", "kept"));
  // The failed import must leave the ".nres" that is already there as it is, so the old file may
  // not be touched before the new one has been made.
  manager.importResult = 0;
  Open("[Project]\nChipName=K640L330\n[Internal - Definition File]\nFile1=Talk.dat\n");
  std::string kept;
  ASSERT_TRUE(platform::ReadWholeFile(root + "Talk.nres", &kept));
  EXPECT_EQ(kept, "kept");
  EXPECT_EQ(host.window.Texts(OUTPUT_ERROR).size(), 1u);
}

TEST_F(OlderLayoutTest, WithoutASubFolderKeyOnlyTheInternalDefinitionBecomesActive) {
  // The new extension is appended when the old name has none, so "Talk" becomes "Talk.nres".
  ASSERT_TRUE(platform::WriteWholeFile(root + "Talk", "old"));  // no extension
  Open("[Project]\nChipName=K640L330\n[Internal - Definition File]\nFile1=Talk\n");
  EXPECT_STREQ(build->GetNresName(), (root + "Talk.nres").c_str());
  EXPECT_TRUE(manager.subFolders.empty());
}

TEST_F(OlderLayoutTest, TheCurrentLayoutActivatesTheNamedFileOrTheFirst) {
  // A valid stamp of the current layout, as the example project carries.
  const std::string stamp = "[Project]\nChipName=K640L330\nSDSVersion = FC,FE,FF,07\n";
  env.Kind(kFolderInternalResource).files = {"/p/One.nres", "/p/Two.NRES"};
  // The entry differs from the folder's file in its folder and its case, and has text after a
  // comma. It still selects "/p/Two.NRES", so the match is by file name. The second file is named
  // because the first would also be chosen without a match.
  Open(stamp + "[Resources]\nActive_File=/elsewhere/two.nres, x\n");
  EXPECT_STREQ(build->GetNresName(), "/p/Two.NRES");
  EXPECT_EQ(manager.opened, std::vector<std::string>{"/p/Two.NRES"});
  // The stamp of the current layout keeps the conversion from running, so nothing may be imported.
  EXPECT_TRUE(manager.imported.empty());
}

// Opening activates a definition the project does not name as it stands
// (its release folder, the rebuild mark and the notice); the named one is
// taken as it is.
TEST_F(OlderLayoutTest, TheCurrentLayoutActivatesAnyOtherChoiceWithItsReleaseFolder) {
  const std::string stamp = "[Project]\nChipName=K640L330\nSDSVersion = FC,FE,FF,07\n";
  const struct {
    const char* what;
    const char* active;
    const char* chosen;
    int32_t activated;
  } cases[] = {{"no active file", "", "/p/One.nres", 1},
               {"a file the folder no longer holds", "Active_File=/p/Gone.nres\n", "/p/One.nres", 1},
               {"the named file", "Active_File=/p/two.nres\n", "/p/Two.NRES", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // From the second case on there is a build object left from the one before. The earlier
    // manager goes back first, as in TearDown, because the fixture's manager is used again.
    if (build) {
      build->ExchangeResourceManager(saved);
      build->Release();
      build = nullptr;
    }
    host.state.rebuild = 0;
    host.releaseFolders.clear();
    // The folder's files are set anew for each case, so that no case depends on what the opening
    // before it did to the list.
    env.Kind(kFolderInternalResource).files = {"/p/One.nres", "/p/Two.NRES"};
    Open(stamp + "[Resources]\n" + c.active);
    EXPECT_STREQ(build->GetNresName(), c.chosen);
    EXPECT_EQ(host.state.rebuild, c.activated);
    EXPECT_EQ(host.releaseFolders.size(), static_cast<size_t>(c.activated));
  }
}

// An older project whose chip the chip information does not know imports
// nothing, and still ends the conversion, activates the new definition,
// takes the folder's sub-folders from the project file, saves the project
// in the current layout and tells the host window.
TEST_F(OlderLayoutTest, AnUnknownChipStillEndsActivatesSavesAndNotifies) {
  ASSERT_TRUE(platform::WriteWholeFile(root + "Talk.uid", "old"));
  // The chip name in the host's project and the one in the project file below are the same, so
  // both ways of asking give an unknown chip.
  host.project.chip = host.project.variant = "K640Q999";
  Open("[Project]\nChipName=K640Q999\n[Internal - Definition File]\nFile1=Talk.uid\n"
       "[Resources]\nUserSubFolder1=Voices\nUserSubFolder2=Music\nActiveSubFolder=1\n");
  EXPECT_TRUE(manager.imported.empty());
  // The conversion has to be ended even though nothing was imported.
  EXPECT_EQ(manager.ended, 1);
  EXPECT_STREQ(build->GetNresName(), (root + "Talk.nres").c_str());
  EXPECT_EQ(host.releaseFolders.size(), 1u);
  Folder& folder = env.Kind(kFolderInternalResource);
  ASSERT_EQ(folder.subFolders.size(), 2u);
  EXPECT_EQ(folder.subFolders[1].name, "Music");
  // As in the older definition section, the active sub-folder counts from 0, so 1 is the second
  // one, "Music".
  EXPECT_EQ(folder.selected, 1);
  // Reads the project back from disk, which shows that it was saved and not just changed in
  // memory.
  C_CUIniFile written((root + "Old.prj").c_str());
  ASSERT_TRUE(written.Load());
  EXPECT_STRNE(written.GetString("Resources", "Active_File", 0, 0), nullptr);
  // The notice is posted and not sent directly, so it reaches the window only when the messages
  // are pumped. Clearing first leaves out whatever came during the opening.
  host.window.notices.clear();
  host.window.PumpMessages();
  EXPECT_EQ(host.window.notices, std::vector<int>{4});
}

// A copy of the example project with a build object over it whose
// resource manager is the Stockroom stand-in of the output folder.
class ExampleWithStockroomTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/exampleresXXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root = std::string(pattern) + "/";
    // The tests write into the project, so they work on a copy and leave the example as it is.
    std::filesystem::copy(va::test::SourceDir("examples/demo"), root,
                          std::filesystem::copy_options::recursive);
    host.project.chip = host.project.variant = "K640L330";
    // The sound folder is an include folder of the project, which is where a sound not found
    // beside its definition is looked up.
    host.project.includeFolders = {root + "Sounds/"};
  }
  void TearDown() override {
    // The build and the libraries are let go before the folder that they work in is removed.
    Close();
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
  }
  // The order matters: the build goes first because it releases the manager, whose code lies in
  // the library unloaded next. The pointers are cleared so that TearDown can call this again after
  // a test did. The manager pointer is not cleared, so it must not be used until Attach has set it
  // anew.
  void Close() {
    if (build) build->Release();  // releases the manager
    build = nullptr;
    if (library) platform::FreeLibrary(library);
    library = nullptr;
    if (module) {
      // The earlier module handle is put back before its replacement is unloaded, so the handle in
      // use never names an unloaded library.
      CUSetModuleHandle(savedModule);
      platform::FreeLibrary(module);
    }
    module = nullptr;
  }
  void Attach() {
    build = new C_IDEBuildK640(&env);
    projectFile.SetFileName((root + "Demo.prj").c_str());
    build->Attach(&host, &projectFile);
    // Linked into the test, the build finds no manager beside itself: it
    // gets the one of the output folder, where the build library finds it.
    I_VaResMgr* held = build->GetResourceList();
    // A manager that the build found itself is kept; the library is loaded only when there is
    // none.
    if (!held) {
      library = platform::LoadLibrary(va::test::BinDir("Stockroom.so"));
      ASSERT_NE(library, nullptr) << platform::GetLoadError();
      void* object = nullptr;
      ASSERT_EQ(platform::GetProc<CreateVaResMgrFn>(library, "CreateVaResMgr")(&object), 1);
      held = static_cast<I_VaResMgr*>(object);
      build->ExchangeResourceManager(held);
    }
    manager = held;
    // The manager gets the host's window, so that its own messages appear among the lines the
    // tests compare.
    manager->SetOwnerWindow(&host.window);
    host.window.lines.clear();
  }
  // The build object looks for the other services beside the build
  // library: its folder becomes the module's.
  void BesideTheLibrary() {
    module = platform::LoadLibrary(va::test::BinDir("B720x.so"));
    ASSERT_NE(module, nullptr) << platform::GetLoadError();
    // The earlier handle is kept for Close, which undoes this step. A test that closes and needs
    // the services again has to call this once more before it attaches.
    savedModule = CUGetModuleHandle();
    CUSetModuleHandle(module);
  }
  std::string Read(const std::string& name) {
    std::string text;
    return platform::ReadWholeFile(root + name, &text) ? text : "<missing>";
  }
  std::string root;
  Environment env;
  Host host;
  C_CUIniFile projectFile;
  C_IDEBuildK640* build = nullptr;
  platform::HMODULE library = nullptr;
  I_VaResMgr* manager = nullptr;
  platform::HMODULE module = nullptr;
  platform::HMODULE savedModule = nullptr;
};

// The older-layout copy of the example project converted end to end.
class OlderExampleTest : public ExampleWithStockroomTest {
 protected:
  void SetUp() override {
    ExampleWithStockroomTest::SetUp();
    for (const char* f : {"Demo.prj", "Demo.snd", "Day.snd", "Night.snd"}) {
      // The demo project has files of the same names already, so they must be overwritten for the
      // older layout to take effect.
      std::filesystem::copy_file(std::string(va::test::FixturesDir("project/older/")) + f, root + f,
                                 std::filesystem::copy_options::overwrite_existing);
    }
    // The stamp of the current layout comes from beside the build library.
    BesideTheLibrary();
  }
  void Open() {
    Attach();
    build->OpenProjectDefinitionFiles();
  }
};

TEST_F(OlderExampleTest, TheOlderDefinitionsBecomeNresFilesAndTheProjectIsSavedInTheCurrentLayout) {
  Open();
  // The first error is read only when the check fails, and then there is at least one, so the
  // index is valid.
  EXPECT_TRUE(host.window.Texts(OUTPUT_ERROR).empty()) << host.window.Texts(OUTPUT_ERROR)[0];
  // The chip takes no VEL value: the import drops Hello's with a warning.
  EXPECT_EQ(host.window.Texts(OUTPUT_WARNING),
            std::vector<std::string>{root + "Demo.snd: Warning: The chip does not support VEL: the "
                                            "VEL value of Sounds\\Hello.wav is dropped."});
  EXPECT_EQ(env.Kind(kFolderInternalResource).files,
            (std::vector<std::string>{root + "Demo.nres", root + "Demo_Day.nres", root + "Demo_Night.nres"}));
  EXPECT_STREQ(build->GetNresName(), (root + "Demo_Night.nres").c_str());
  // Kick.wav is not beside the definition: the project's include folder
  // has it.
  const std::string internal =
      "; Sound-resource definition.\nNRES\t1\nSHARE\t50\n"
      "RES\tSounds/Hello.wav\t2\t0\t0\t0\t0\t0\n"
      "RES\tSounds/Tune.mid\t3\t0\t0\t0\t0\t0\n"
      "RES\tSounds/Kick.wav\t2\t0\t0\t0\t0\t0\n"
      "EQU\tGreeting\t1\t0\t1\tHello + Tune\n";
  // The whole text is compared, so the order of the entries, the tabs and the forward slashes in
  // the paths are part of what must stay the same.
  EXPECT_EQ(Read("Demo.nres"), internal);
  EXPECT_EQ(Read("Demo_Night.nres"),
            "; Sound-resource definition.\nNRES\t1\nSHARE\t50\n"
            "RES\tSounds/Hello.wav\t2\t0\t0\t0\t0\t0\n"
            "RES\tSounds/Tune.mid\t3\t0\t0\t0\t0\t0\n"
            "RES\tSounds/Kick.wav\t2\t0\t0\t0\t0\t0\n"
            "RES\tSounds/PianoHigh.wav\t2\t0\t0\t0\t0\t0\n"
            "EQU\tGreeting\t1\t0\t1\tHello + PianoHigh\n");
  // For the sub-folder that is not active, it is enough to see that its own sound was taken in.
  EXPECT_NE(Read("Demo_Day.nres").find("RES\tSounds/PianoLow.wav\t"), std::string::npos);
  // The project is saved at once in the current layout, naming the active
  // definition; opened again, nothing is converted over the edited files.
  EXPECT_NE(Read("Demo.prj").find("Active_File = Demo_Night.nres"), std::string::npos);
  EXPECT_NE(Read("Demo.prj").find("SDSVersion = "), std::string::npos);
  // An edited text stands in for the user's work: a second conversion would write over it and show
  // at once.
  ASSERT_TRUE(platform::WriteWholeFile(root + "Demo_Night.nres", "; edited\nNRES\t1\n"));
  // Letting go of the build and the libraries makes the second opening start from the files on
  // disk alone.
  Close();
  BesideTheLibrary();
  Open();
  EXPECT_TRUE(host.window.Texts(OUTPUT_WARNING).empty());
  EXPECT_EQ(Read("Demo_Night.nres"), "; edited\nNRES\t1\n");
  // No temporary file is left beside them.
  for (const char* f : {"Demo.nres.new", "Demo_Day.nres.new", "Demo_Night.nres.new"}) {
    // A name ending in ".new" is the temporary form of a definition being written; after success
    // it must have taken its final name.
    EXPECT_FALSE(platform::FileExists(root + f)) << f;
  }
}

TEST_F(OlderExampleTest, AFailedConversionKeepsEveryNresAndSaysWhy) {
  const struct {
    const char* name;
    std::string definition;  // the text of Demo.snd; empty: no file
    std::string error;
  } cases[] = {
      {"a malformed older definition", "SOUNDLIST 2\nSOUND=Sounds\\Hello.wav\n",
       root + "Demo.snd: Error: SOUND needs a file, a place and at most an NSC level and a VEL value"},
      {"a File1 naming a missing file", "",
       "Error: The older definition file Demo.snd does not exist: nothing is converted."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Removes the definition of the case before, and the valid one from the fixture, so that the
    // second case really starts without the file.
    platform::DeleteFile(root + "Demo.snd");
    if (!c.definition.empty()) {
      ASSERT_TRUE(platform::WriteWholeFile(root + "Demo.snd", c.definition));
    }
    for (const char* f : {"Demo.nres", "Demo_Day.nres", "Demo_Night.nres"}) {
      // All three targets exist beforehand. A failure in the main definition must also keep the
      // sub-folders' files from being replaced.
      ASSERT_TRUE(platform::WriteWholeFile(root + f, std::string("; kept ") + f + "\nNRES\t1\n"));
    }
    Close();
    Open();
    EXPECT_EQ(host.window.Texts(OUTPUT_ERROR).at(0), c.error);
    // A malformed definition gives a second error after the one compared above; a missing file
    // gives just the one.
    EXPECT_EQ(host.window.Texts(OUTPUT_ERROR).size(), c.definition.empty() ? 1u : 2u);
    for (const char* f : {"Demo.nres", "Demo_Day.nres", "Demo_Night.nres"}) {
      EXPECT_EQ(Read(f), std::string("; kept ") + f + "\nNRES\t1\n");
    }
    // Nothing was converted: no sub-folder file was imported over its old one.
    EXPECT_EQ(Read("Demo.prj").find("Active_File"), std::string::npos);
  }
}

// Step 18 keeps the last placement of this process while no step before it
// reported a change and every file that placement left is still there.
class KeptPlacementTest : public ExampleWithStockroomTest {
 protected:
  void SetUp() override {
    ExampleWithStockroomTest::SetUp();
    ASSERT_TRUE(platform::WriteWholeFile(root + "Demo.nres", "NRES\t1\nRES\tSounds/Hello.wav\t2\t0\t0\t0\t0\t0\n"));
    // The intermediate files and the output go to the same folder, which is where the placement
    // file named below is looked for.
    host.outputFolder = root + "Output/";
    host.project.intermediate = root + "Output/";
    // The module handle is set before the build object is made, since that looks for its services
    // beside the library.
    BesideTheLibrary();
    Attach();
  }
  // The steps of one build that decide and do the placement: 12.1, 17, 18.
  // Whether it placed the resources.
  bool Build() {
    // The result is read from the window's lines, so those of the build before must be gone first.
    host.window.lines.clear();
    // The steps object lives for one build, so a placement that is to be kept must be remembered
    // outside it. The steps run in the order of a real build because each can report a change that
    // the placement goes by.
    C_BuildObjectPipelineSteps steps(*build);
    EXPECT_EQ(steps.RunInternalErrorPass(), kStepDone);
    EXPECT_EQ(steps.GenerateResourceInformation(), kStepDone);
    EXPECT_EQ(steps.LocateResources(), kStepDone);
    EXPECT_EQ(steps.ConvertResources(), kStepDone);
    EXPECT_TRUE(host.window.Texts(OUTPUT_ERROR).empty());
    const std::vector<std::string> info = host.window.Texts(OUTPUT_INFO);
    // Whether the resources were placed shows only in this info line; all four steps return done
    // in both cases.
    return std::find(info.begin(), info.end(), "Resource locate processing ....") != info.end();
  }
  // The percent signs are part of the file name on disk and are not replaced.
  const std::string locate = "Output/External/Demo_%External%.loc";
};

TEST_F(KeptPlacementTest, APlacementIsKeptOnlyWhileNothingChangedAndItsFilesAreThere) {
  // The first build of a process places; the next, with nothing changed,
  // keeps that placement and leaves its files alone.
  EXPECT_TRUE(Build());
  ASSERT_NE(Read(locate), "<missing>");
  // Marks the file with a text of its own: a new placement would write over it, so finding "kept"
  // afterwards shows that the file was left alone.
  ASSERT_TRUE(platform::WriteWholeFile(root + locate, "kept"));
  EXPECT_FALSE(Build());
  EXPECT_EQ(Read(locate), "kept");

  // A file of the placement is gone (a cleaned output folder): placed again.
  platform::DeleteFile(root + locate);
  EXPECT_TRUE(Build());
  EXPECT_NE(Read(locate), "<missing>");
  // The placement made again counts as the last one, so the next build without a change keeps it.
  EXPECT_FALSE(Build());

  // A fresh process has no placement of its own to keep.
  Close();
  BesideTheLibrary();
  Attach();
  EXPECT_TRUE(Build());
  EXPECT_FALSE(Build());

  // The definition pass generates the information of the active definition
  // anew, and says so: a change, placed again.
  Lifecycle(*build).ActiveDefinitionFile() = (root + "Demo.nres").c_str();
  ASSERT_EQ(manager->Open((root + "Demo.nres").c_str()), 1);
  EXPECT_TRUE(Build());
}
