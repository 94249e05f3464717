// The build object behind the host interface: its slot order, its answers
// when fresh, creation through the real build library, attaching, and its
// release (with and without outside libraries).
#include "FakeBuildHost.h"

#include "engine/IDEBuildK640.h"
#include "common/CUStringList.h"
#include "common/ModuleHandle.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace buildtest;

namespace {

// The table slot of a virtual member function: under the Itanium C++ ABI a
// pointer to one holds 1 + its byte offset in the table.
template <typename Member>
size_t SlotOf(Member member) {
  struct Rep {
    uintptr_t ptr;
    ptrdiff_t adjust;
  } rep;
  static_assert(sizeof(Member) == sizeof(Rep));
  memcpy(&rep, &member, sizeof(rep));
  return (rep.ptr - 1) / sizeof(void*);
}

#define SLOT(name) {SlotOf(&I_Build3::name), #name}

struct SlotName {
  size_t slot;
  const char* name;
};

const SlotName kSlots[] = {
    SLOT(Release), SLOT(Attach), SLOT(NewProject), SLOT(OpenProject), SLOT(SaveProject),
    SLOT(CompileFile), SLOT(CheckUpToDate), SLOT(ReservedA), SLOT(Build), SLOT(Stop),
    SLOT(GetNameListText), SLOT(GetChipFamilyCode), SLOT(CreateOptionPages), SLOT(ReservedB),
    SLOT(ApplyOptions), SLOT(OnFileSaved), SLOT(CheckFileName), SLOT(GetObjectFileName),
    SLOT(GetStateValue), SLOT(GetTargetKind), SLOT(FillCodeItems), SLOT(GetCodeItemMask),
    SLOT(NeedSetMask), SLOT(NeedSetMaskForProject), SLOT(ShowMaskOption), SLOT(ApplyMaskOption),
    SLOT(ReservedC), SLOT(AddFile), SLOT(OnFileChanged), SLOT(Clean), SLOT(CountMessage),
    SLOT(GetTargetTypesText), SLOT(CheckProjectFiles), SLOT(SetActiveSubProject),
    SLOT(SelectFolderType), SLOT(SwitchSubProject), SLOT(ForwardFolderMessage), SLOT(FindFile),
    SLOT(CollectResources), SLOT(QueryInterface), SLOT(HasExternalRom), SLOT(LockProject),
    SLOT(UnlockProject), SLOT(IsKindFive), SLOT(ReservedD), SLOT(ReopenProject),
    SLOT(GetProjectTypeCode), SLOT(GetLibraryModules), SLOT(PublishProjectInfo),
    SLOT(RefreshProjectInfo), SLOT(DetachProjectInfo), SLOT(ChangeChip), SLOT(IsExternalFile),
    SLOT(GetInternalFolder), SLOT(GetNresName), SLOT(OnFileSavedNotify), SLOT(GetResourceList),
    SLOT(WriteTempSettings), SLOT(GetChipCfgMgr), SLOT(QueryK720HChip), SLOT(OnToolMessage),
    SLOT(GetResultValue), SLOT(CloseServices), SLOT(ForwardToServices), SLOT(ReservedE),
    SLOT(TakeChangeFlag), SLOT(SetModeValue), SLOT(RefreshProgramInfo),
    SLOT(EstimateResourceUsage), SLOT(ReservedF), SLOT(RefreshProgramInfoNow),
    SLOT(TakeNotifyFlag), SLOT(OpenServicePage), SLOT(TakeRebuildFlag), SLOT(DeletingDestructor),
    SLOT(CleanFolderOutputs), SLOT(GetTargetTypes), SLOT(GetOptions), SLOT(GetInternalOutputName),
    SLOT(GetMaskOptionProvider), SLOT(OnAssembleDone), SLOT(AssembleFile), SLOT(FillAsmParams),
    SLOT(FillLinkParams), SLOT(IsFolderUpToDate), SLOT(CheckDependencies), SLOT(ReservedG),
    SLOT(GetOutputName), SLOT(CollectFolderFiles), SLOT(GetFolderDisplayName), SLOT(ReservedH),
    SLOT(FillToolParams),
};

TEST(BuildInterfaceTest, NinetyTwoSlotsInTheirFixedOrder) {
  ASSERT_EQ(sizeof(kSlots) / sizeof(kSlots[0]), 92u);
  for (size_t i = 0; i < 92; ++i) EXPECT_EQ(kSlots[i].slot, i) << kSlots[i].name;
}

// A code-item list of the host's option pages.
class CodeItems : public I_BuildCodeItemList {
 public:
  struct Item : I_BuildCodeItem {
    int32_t selected = 0;
    int32_t IsSelected() override { return selected; }
  };
  void ResetToHead() override { cursor = 0; }
  I_BuildCodeItem* GetNext() override { return cursor < items.size() ? &items[cursor++] : nullptr; }
  void AddItem(const char* text, int32_t selected) override {
    texts.push_back(text);
    Item item;
    item.selected = selected;
    items.push_back(item);
  }
  int32_t GetCount() override { return static_cast<int32_t>(items.size()); }

  std::vector<Item> items;
  std::vector<std::string> texts;
  size_t cursor = 0;
};

// A build object made from the static libraries, attached to the fake host.
class AttachedBuild : public ::testing::Test {
 protected:
  void SetUp() override {
    build = new C_IDEBuildK640(&env);
    projectFile.SetFileName("/work/demo/Talk.prj");
    build->Attach(&host, &projectFile);
  }
  void TearDown() override {
    if (build) build->Release();
  }
  // The error lines sent since the last call.
  std::vector<std::string> TakeErrors() {
    std::vector<std::string> errors = host.window.Texts(OUTPUT_ERROR);
    host.window.lines.clear();
    return errors;
  }

  BoxRecorder boxes;
  Environment env;
  Host host;
  C_CUIniFile projectFile;
  I_Build3* build = nullptr;
};

struct SlotCase {
  size_t slot;
  std::function<intptr_t(I_Build3*, Environment&)> call;
  intptr_t expected;
  const char* note;  // what the case is about, or null
};

TEST_F(AttachedBuild, FreshObjectAnswersEverySlotAsDocumented) {
  // The pipeline runs its steps in order and ends at the first one that
  // fails.
  // Without firmware-library services beside the test object the firmware
  // step fails and the build stops at the output folders the host does not
  // name.
  const std::vector<std::string> pipelineLines = {"Error: Generate F/W Lib relation's Files Fail",
                                                  "Error: Cannot create the folder ''."};
  C_CUIniFile ini;
  char text[64];
  const std::vector<SlotCase> cases = {
      {2, [&](I_Build3* b, Environment&) { return b->NewProject(&ini); }, 1, nullptr},
      {3, [&](I_Build3* b, Environment&) { return b->OpenProject(&ini); }, 1, nullptr},
      {4, [&](I_Build3* b, Environment&) { return b->SaveProject(&ini); }, 1, nullptr},
      {6, [](I_Build3* b, Environment&) { return b->CheckUpToDate(); }, 0, nullptr},
      {7, [](I_Build3* b, Environment&) { return b->ReservedA(); }, 0, nullptr},
      {8, [](I_Build3* b, Environment&) { return b->Build(0, nullptr); }, 0, nullptr},
      // The build of slot 8 read the chip's CueWeave text template into
      // the name list, whatever the project's mode: one name.
      {10, [&](I_Build3* b, Environment&) {
         memset(text, 'x', sizeof(text));
         int32_t size = b->GetNameListText(text, sizeof(text));
         const std::string name = text;
         return name.ends_with("CWText.tpl") && size == static_cast<int32_t>(name.size()) + 2 &&
                        text[name.size() + 1] == '\0'
                    ? 0
                    : 99;
       }, 0, nullptr},
      {11, [](I_Build3* b, Environment&) { return b->GetChipFamilyCode(); }, 4, nullptr},
      {12, [&](I_Build3* b, Environment&) {
         platform::HWND pages[7];
         return b->CreateOptionPages(nullptr, pages, text, sizeof(text));
       }, 1, nullptr},
      {13, [](I_Build3* b, Environment&) { return b->ReservedB(); }, 1, nullptr},
      {15, [](I_Build3* b, Environment&) { return b->OnFileSaved("a.asm", 0); }, 1, nullptr},
      // No linked output without files: an empty name, no line.
      {16, [&](I_Build3* b, Environment&) {
         strcpy(text, "old");
         return b->CheckFileName(text) * 10 + (text[0] ? 1 : 0);
       }, 0, nullptr},
      {17, [&](I_Build3* b, Environment&) {
         strcpy(text, "old");
         return b->GetObjectFileName(text) == text && text[0] == '\0' ? 1 : 0;
       }, 1, nullptr},
      {18, [](I_Build3* b, Environment&) { return b->GetStateValue(); }, 0, nullptr},
      {19, [](I_Build3* b, Environment&) { return b->GetTargetKind(0); }, -1, nullptr},
      {21, [](I_Build3* b, Environment&) {
         CodeItems one;
         one.AddItem("only", 1);
         return b->GetCodeItemMask(&one);
       }, 7, nullptr},
      {22, [](I_Build3* b, Environment&) { return b->NeedSetMask("K640L330"); }, 0, nullptr},
      {23, [](I_Build3* b, Environment&) { return b->NeedSetMaskForProject(); }, 1, nullptr},
      {24, [](I_Build3* b, Environment&) { return b->ShowMaskOption("K640L330"); }, 0, nullptr},
      {25, [](I_Build3* b, Environment&) { return b->ApplyMaskOption(1); }, 2, nullptr},
      {26, [](I_Build3* b, Environment&) { return b->ReservedC(); }, 1, nullptr},
      {29, [](I_Build3* b, Environment&) { return b->Clean(0); }, 1, nullptr},
      {30, [](I_Build3* b, Environment&) {
         tagOutputLine line{};
         line.kind = OUTPUT_INFO;
         return b->CountMessage(&line);
       }, 1, nullptr},
      // Slot 76's one target type, the release folder; no "Debug".
      {31, [&](I_Build3* b, Environment&) {
         const int32_t size = b->GetTargetTypesText(text, sizeof(text), nullptr);
         return std::string(text) == "Code_Release" ? size : -1;
       }, 13, nullptr},
      {32, [&](I_Build3* b, Environment&) { return b->CheckProjectFiles(&ini); }, 1, nullptr},
      {33, [](I_Build3* b, Environment&) { return b->SetActiveSubProject("a", 0, 1); }, 1, nullptr},
      {34, [](I_Build3* b, Environment&) { return b->SelectFolderType("a", 4); }, 1, nullptr},
      {36, [](I_Build3* b, Environment& e) {
         char out[kBuildPathBufferSize];
         int32_t r = b->ForwardFolderMessage(&e.Kind(0), "/p/a.asm", ".oc", out);
         return r == 1 && std::string(out) == "/p/a.oc" ? 1 : 0;
       }, 1, nullptr},
      {37, [](I_Build3* b, Environment&) { return b->FindFile("a", "b", 0, nullptr); }, 0, nullptr},
      {38, [](I_Build3* b, Environment&) { return b->CollectResources(); }, 0, nullptr},
      {39, [](I_Build3* b, Environment&) {
         void* self = nullptr;
         void* other = &self;
         return b->QueryInterface(2, &self) * 10 + b->QueryInterface(3, &other) +
                (self == static_cast<I_Build*>(b) && other == nullptr ? 100 : 0);
       }, 110, nullptr},
      // The open set the folders up; the test executable's chip table
      // gives K640L330 external ROM.
      {40, [](I_Build3* b, Environment&) { return b->HasExternalRom(); }, 1, nullptr},
      {41, [](I_Build3* b, Environment&) { return b->LockProject(); }, 0, "LockProject"},
      // (the lock's own line is checked below: no archive, no lock)
      // No package service beside the test object (nothing to unpack); the
      // chip table lists the project's synthesis library, so the unlock
      // points the library option into the chip group's library folder.
      {42, [](I_Build3* b, Environment&) { return b->UnlockProject(); }, 1, nullptr},
      {43, [](I_Build3* b, Environment&) { return b->IsKindFive(5) * 10 + b->IsKindFive(4); }, 10, nullptr},
      {44, [](I_Build3* b, Environment&) { return b->ReservedD(); }, 1, nullptr},
      {46, [](I_Build3* b, Environment&) { return b->GetProjectTypeCode(); }, 3, nullptr},
      // No synthesis service beside the test object: no modules, silently.
      {47, [&](I_Build3* b, Environment&) {
         return b->GetLibraryModules(0, 0, text, sizeof(text)) == 0 && text[0] == '\0' ? 1 : 0;
       }, 1, nullptr},
      {48, [](I_Build3* b, Environment&) { return b->PublishProjectInfo(1); }, 1, nullptr},
      {49, [](I_Build3* b, Environment&) { return b->RefreshProjectInfo(); }, 1, nullptr},
      {50, [](I_Build3* b, Environment&) { return b->DetachProjectInfo(); }, 1, nullptr},
      // An unknown chip is no relation of A: the main window is told.
      {51, [](I_Build3* b, Environment&) { return b->ChangeChip("A", "B"); }, 1, nullptr},
      {52, [](I_Build3* b, Environment&) { return b->IsExternalFile("a.nres", "Resources"); }, 0, nullptr},
      {53, [](I_Build3* b, Environment& e) {
         return b->GetInternalFolder() == &e.Kind(kFolderInternalResource) ? 1 : 0;
       }, 1, nullptr},
      {54, [](I_Build3* b, Environment&) { return static_cast<intptr_t>(strlen(b->GetNresName())); }, 0,
       nullptr},
      {56, [](I_Build3* b, Environment&) { return reinterpret_cast<intptr_t>(b->GetResourceList()); }, 0,
       nullptr},
      {57, [](I_Build3* b, Environment&) {
         const char* path = "x";
         return b->WriteTempSettings(&path) + (path == nullptr ? 0 : 5);
       }, 0, nullptr},  // no options library
      {58, [](I_Build3* b, Environment&) {
         I_ChipCfgMgr* cfg = nullptr;
         b->GetChipCfgMgr(&cfg);
         return cfg != nullptr && cfg->GetChipCount(1) == 0 ? 1 : 0;
       }, 1, nullptr},
      {59, [](I_Build3* b, Environment&) { return b->QueryK720HChip(0, 0, 0, 0); }, 1, nullptr},
      {61, [](I_Build3* b, Environment&) { return b->GetResultValue(); }, 0, nullptr},
      {65, [](I_Build3* b, Environment&) { return b->TakeChangeFlag(1); }, 0, nullptr},
      {67, [](I_Build3* b, Environment&) {
         b->RefreshProgramInfo();
         return 0;
       }, 0, nullptr},
      {68, [](I_Build3* b, Environment&) {
         b->EstimateResourceUsage(nullptr);
         return 0;
       }, 0, nullptr},
      {70, [](I_Build3* b, Environment&) {
         b->RefreshProgramInfoNow(1);
         return 0;
       }, 0, nullptr},
      {71, [](I_Build3* b, Environment&) { return b->TakeNotifyFlag(1); }, 0, nullptr},
      {72, [](I_Build3* b, Environment&) { return b->OpenServicePage("Synthesis"); }, 0, nullptr},
      {73, [](I_Build3* b, Environment&) { return b->TakeRebuildFlag(1); }, 0, nullptr},
      {75, [](I_Build3* b, Environment& e) { return b->CleanFolderOutputs(0, &e.Kind(0)); }, 1,
       nullptr},
      {77, [](I_Build3* b, Environment&) { return b->GetOptions() != nullptr ? 1 : 0; }, 1, nullptr},
      {78, [](I_Build3* b, Environment& e) {
         C_CUString name = "stale";
         return static_cast<intptr_t>(b->GetInternalOutputName(name, &e.Kind(1)).size());
       }, 0, nullptr},
      {79, [](I_Build3* b, Environment&) { return reinterpret_cast<intptr_t>(b->GetMaskOptionProvider()); },
       0, nullptr},
      {80, [](I_Build3* b, Environment&) { return b->OnAssembleDone(nullptr); }, 1, nullptr},
      // Without a list to fill there is nothing to assemble.
      {84, [](I_Build3* b, Environment& e) { return b->IsFolderUpToDate(0, &e.Kind(0), nullptr); }, 0,
       nullptr},
      // A linked folder without objects has nothing to link, even forced.
      {85, [](I_Build3* b, Environment& e) {
         e.Kind(0).linked = 1;
         const int32_t r = b->CheckDependencies(1, &e.Kind(0), nullptr, "x.bin", nullptr);
         e.Kind(0).linked = 0;
         return r;
       }, 0, nullptr},
      {86, [](I_Build3* b, Environment&) { return b->ReservedG(); }, 1, nullptr},
      {87, [](I_Build3* b, Environment& e) {
         e.Kind(0).files = {"/p/main.asm"};
         C_CUString out;
         int32_t r = b->GetOutputName(&e.Kind(0), out, nullptr);
         e.Kind(0).files.clear();
         return r == 1 && out == "/p/main.oc" ? 1 : 0;
       }, 1, nullptr},
      {89, [](I_Build3* b, Environment& e) {
         const char* external = b->GetFolderDisplayName(&e.Kind(kFolderExternalSource));
         return (external && std::string(external) == "External" ? 10 : 0) +
                (b->GetFolderDisplayName(&e.Kind(0)) == nullptr ? 1 : 0);
       }, 11, nullptr},
      {90, [](I_Build3* b, Environment&) { return b->ReservedH(nullptr, nullptr, nullptr, nullptr); }, 0,
       nullptr},
  };
  for (const SlotCase& c : cases) {
    SCOPED_TRACE(kSlots[c.slot].name);
    EXPECT_EQ(c.call(build, env), c.expected);
    std::vector<std::string> errors = TakeErrors();
    if (c.slot == 8 || c.slot == 38) {
      EXPECT_EQ(errors, pipelineLines);
    } else if (c.slot == 41) {
      // Without the package service no archive is written, and the lock is
      // undone rather than left half-done.
      // The open named the chip's default synthesis library, which the
      // lock cannot copy into a project folder that is not there.
      const std::string library =
          std::string(C_CUFilePath(platform::GetModuleFileName(CUGetModuleHandle()).c_str()).GetFolder()) +
          "Lib/K640/ZSynK640x.lib";
      EXPECT_EQ(errors, (std::vector<std::string>{
                            "Error: Cannot copy the library file " + library +
                                " into the project folder; the project keeps it.",
                            // The project lists the clock object of its
                            // synthesis library, which no build has made.
                            "Error: /tmp/SysClk.oc file not exist for locking.",
                            "Error: The lock archive /work/demo/ZipLocked/Talk.WZP was not "
                            "written; the project stays unlocked."}));
    } else if (c.slot == 57) {
      // The temporary settings are the options library's to write.
      ASSERT_FALSE(errors.empty());
      EXPECT_EQ(errors.front(), "Error: The host names no tool libraries: there is no pack library.");
      EXPECT_EQ(errors.back().find("Cannot write the temporary settings file."),
                errors.back().size() - std::strlen("Cannot write the temporary settings file."));
    } else {
      EXPECT_TRUE(errors.empty()) << errors.front();
    }
  }
}

TEST_F(AttachedBuild, VoidSlotsAnswerThroughTheHostOrTheFolders) {
  CodeItems items;
  build->FillCodeItems(&items, 0);
  EXPECT_EQ(items.texts, (std::vector<std::string>{"Internal uC Code", "External uC Code"}));
  items.items[1].selected = 0;
  EXPECT_EQ(build->GetCodeItemMask(&items), 1u);

  env.Kind(0).files = {"/p/a.asm", "/p/b.asm"};
  C_CUStringList files;
  build->CollectFolderFiles(&env.Kind(0), &files);
  EXPECT_EQ(files.GetCount(), 2);

  // A source added to a folder with generated files loses them.
  env.Kind(0).generated = {".app", ".lst"};
  build->AddFile("/p/a.asm", 0, 0, 0);
  build->AddFile("/p/readme.txt", 0, 0, 0);
  EXPECT_EQ(host.removed, std::vector<std::string>{"/p/a.asm#0"});

  // The reopen sets the folders up again: the chip's synthesis library
  // asks for the external sub-project.
  EXPECT_EQ(build->ReopenProject(&projectFile), 1);
  EXPECT_EQ(env.Kind(kFolderExternalSubProject).enabled, 1);
  EXPECT_TRUE(TakeErrors().empty());
}

// Attach hands the mask option the chip text: the chip name, and the variant
// after a "-" when the two differ (without regard to case).
TEST(BuildObjectMaskOption, AttachGivesTheChipTextWithItsVariant) {
  BoxRecorder boxes;
  Resolver provider;
  provider.path = va::test::BuildlibsDir("TestMask.so");
  const struct {
    const char* chip;
    const char* variant;
    const char* text;
    uint32_t size;  // the test library gives 2 bytes to names ending "-SHORT"
  } cases[] = {{"K630LP320", "K630LP320", "K630LP320", 8},
               {"K630LP320", "k630lp320", "K630LP320", 8},
               {"K630LP320", "SHORT", "K630LP320-SHORT", 2}};
  for (const auto& c : cases) {
    Environment env;
    env.maskProvider = &provider;
    Host host;
    host.project.chip = c.chip;
    host.project.variant = c.variant;
    C_CUIniFile projectFile;
    projectFile.SetFileName("/work/demo/Talk.prj");
    auto* build = new C_IDEBuildK640(&env);
    build->Attach(&host, &projectFile);
    EXPECT_STREQ(build->GetMaskOption().GetChipName(), c.text);
    // The mask-option library sized its buffer for that text.
    EXPECT_EQ(build->GetMaskOption().GetCurrentSize(), c.size);
    build->Release();
  }
}

// The synthesis service asks the current build object for the mask options
// in effect through its callback: id 0 with an out place only.
TEST(BuildObjectMaskOption, TheSynthesisCallbackHandsOutTheCurrentMaskBuffer) {
  BoxRecorder boxes;
  Resolver provider;
  provider.path = va::test::BuildlibsDir("TestMask.so");
  Environment env;
  env.maskProvider = &provider;
  Host host;
  host.project.chip = "K630LP320";
  host.project.variant = "K630LP320";
  C_CUIniFile projectFile;
  projectFile.SetFileName("/work/demo/Talk.prj");
  auto* build = new C_IDEBuildK640(&env);
  build->Attach(&host, &projectFile);
  const void* buffer = build->GetMaskOption().GetBuffer();
  ASSERT_NE(buffer, nullptr);
  void* out = nullptr;
  const struct {
    uint32_t id;
    void** out;
    int32_t result;
  } cases[] = {{0, &out, 1}, {1, &out, 0}, {12, &out, 0}, {0, nullptr, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    out = nullptr;
    EXPECT_EQ(C_IDEBuildK640::OnZSynEvent(c.id, c.out, 0), c.result);
    EXPECT_EQ(out, c.result ? buffer : nullptr);
  }
  build->Release();
  // Without a current build object there is nothing to hand out.
  EXPECT_EQ(C_IDEBuildK640::OnZSynEvent(0, &out, 0), 0);
}

// The main window is the one the host registered when the object was made.
TEST(BuildObjectMainWindow, IsTheHostsRegisteredWindowOrNull) {
  Environment env;
  {
    OutputWindow main;
    platform::SetMainWindow(&main);
    C_IDEBuildK640* build = new C_IDEBuildK640(&env);
    EXPECT_EQ(build->GetMainWindow(), &main);
    build->Release();
  }
  // The registered window is gone: no main window.
  C_IDEBuildK640* build = new C_IDEBuildK640(&env);
  EXPECT_EQ(build->GetMainWindow(), nullptr);
  build->Release();
  platform::SetMainWindow(nullptr);
}

TEST_F(AttachedBuild, AttachTakesTheHostObjectsAndBecomesTheCurrentBuild) {
  auto* object = static_cast<C_IDEBuildK640*>(build);
  EXPECT_EQ(object->GetOwnerWindow(), &host.window);
  EXPECT_STREQ(object->GetProjectPath(), "/work/demo/Talk.prj");
  EXPECT_EQ(object->GetProject(), &host.project);
  EXPECT_EQ(C_IDEBuildK640::GetCurrent(), object);
  // The memory-check library is not beside the tests: the project hears so.
  EXPECT_EQ(host.project.libraryPresent, (std::vector<std::pair<int32_t, int32_t>>{{1, 0}}));
  // Every folder kind was asked once at construction.
  for (int32_t kind = 0; kind < kFolderKindCount; ++kind) {
    EXPECT_EQ(object->GetFolderOfKind(kind), &env.Kind(kind));
  }
  EXPECT_EQ(object->GetActiveSubProjectIndex(), -1);
}

TEST(BuildObjectLifetimeTest, ReleaseClearsTheCurrentBuildOnlyForItself) {
  BoxRecorder boxes;
  Environment env;
  Host host;
  C_CUIniFile projectFile;
  I_Build3* first = new C_IDEBuildK640(&env);
  I_Build3* second = new C_IDEBuildK640(&env);
  first->Attach(&host, &projectFile);
  second->Release();  // never attached: the current object stays
  EXPECT_EQ(C_IDEBuildK640::GetCurrent(), static_cast<C_IDEBuildK640*>(first));
  first->Release();
  EXPECT_EQ(C_IDEBuildK640::GetCurrent(), nullptr);
}

TEST(BuildObjectLifetimeTest, WithoutOutsideLibrariesAndWithoutAttachNothingIsHeld) {
  BoxRecorder boxes;  // the chip-information library is missing beside the tests
  Environment env;
  auto* build = new C_IDEBuildK640(&env);
  EXPECT_EQ(build->GetResourceList(), nullptr);
  EXPECT_EQ(build->GetResourceManagerModule(), nullptr);
  EXPECT_EQ(build->GetObjectConverterModule(), nullptr);
  EXPECT_EQ(build->GetOptions(), nullptr);
  EXPECT_EQ(build->DeletingDestructor(1), nullptr);
}

// The object-converter library is loaded when the converter is first asked
// for, not by the construction; one without its factory is then freed at
// once, never loaded again, and never freed again by the destruction.
TEST(BuildObjectLifetimeTest, ObjectConverterWithoutItsFactoryIsFreedOnce) {
  BoxRecorder boxes;
  platform::HMODULE asmLib = platform::LoadLibrary(va::test::BuildlibsDir("TestAsm.so"));
  ASSERT_NE(asmLib, nullptr) << platform::GetLoadError();
  platform::HMODULE saved = CUGetModuleHandle();
  // The build looks for its libraries beside "its own" module.
  CUSetModuleHandle(asmLib);
  const platform::LoadCounts before = platform::GetLoadCounts("Objmorph.so");
  Environment env;
  auto* build = new C_IDEBuildK640(&env);
  const platform::LoadCounts constructed = platform::GetLoadCounts("Objmorph.so");
  EXPECT_EQ(constructed.loads, before.loads);
  EXPECT_EQ(build->GetObjectConverter(), nullptr);
  EXPECT_EQ(build->GetObjectConverter(), nullptr);
  const platform::LoadCounts afterStart = platform::GetLoadCounts("Objmorph.so");
  EXPECT_EQ(afterStart.loads, before.loads + 1);
  EXPECT_EQ(afterStart.frees, before.frees + 1);
  EXPECT_EQ(build->GetObjectConverterModule(), nullptr);
  EXPECT_STREQ(build->GetLibraryPath(), va::test::BuildlibsDir("TestAsm.so"));
  build->Release();
  const platform::LoadCounts afterRelease = platform::GetLoadCounts("Objmorph.so");
  EXPECT_EQ(afterRelease.frees, afterStart.frees);
  CUSetModuleHandle(saved);
  platform::FreeLibrary(asmLib);
}

// ---- Through the real build library ---------------------------------------

class BuildLibrary : public ::testing::Test {
 protected:
  void SetUp() override {
    module = platform::LoadLibrary(va::test::BinDir("B720x.so"));
    ASSERT_NE(module, nullptr) << platform::GetLoadError();
    create = platform::GetProc<CreateBuildInstanceFn>(module, kCreateBuildInstanceName);
    ASSERT_NE(create, nullptr);
  }
  void TearDown() override {
    if (module) platform::FreeLibrary(module);
  }

  // A build object of the library, attached to the host with the project
  // "/work/demo/Talk.prj" (a folder that is not there), or null.
  I_Build* AttachedBuild() {
    projectFile.SetFileName("/work/demo/Talk.prj");
    I_Build* build = nullptr;
    if (create(&env, &build) != 1 || !build) return nullptr;
    host.window.counter = build;
    build->Attach(&host, &projectFile);
    return build;
  }

  BoxRecorder boxes;
  platform::HMODULE module = nullptr;
  CreateBuildInstanceFn create = nullptr;
  Environment env;
  Host host;
  C_CUIniFile projectFile;
};

TEST_F(BuildLibrary, FactoryAnswersOneAndGivesAnObjectOnlyForAnEnvironment) {
  I_Build* build = reinterpret_cast<I_Build*>(&env);  // must be overwritten
  EXPECT_EQ(create(nullptr, &build), 1);
  EXPECT_EQ(build, nullptr);
  EXPECT_EQ(create(&env, nullptr), 1);

  EXPECT_EQ(create(&env, &build), 1);
  ASSERT_NE(build, nullptr);
  EXPECT_EQ(env.folderQueries, kFolderKindCount);
  build->Release();
}

TEST_F(BuildLibrary, AttachedObjectOpensSavesBuildsAndReleases) {
  I_Build* build = AttachedBuild();
  ASSERT_NE(build, nullptr);
  EXPECT_EQ(build->OpenProject(&projectFile), 1);
  EXPECT_EQ(build->SaveProject(&projectFile), 1);
  EXPECT_EQ(build->Build(0, nullptr), 0);
  // The project's folder is not there: the synthesis service cannot copy
  // the chip's files into it, the firmware step fails and the build goes
  // on to the output folders, which the test host does not name.
  const std::string library = va::test::BinDir("Lib/K640/");
  EXPECT_EQ(host.window.Texts(OUTPUT_ERROR),
            (std::vector<std::string>{
                "Error: ZSynK640x: cannot copy " + library +
                    "SynthRes.inc to /work/demo/SynthRes.inc: No such file or directory",
                "Error: ZSynK640x: cannot copy " + library +
                    "K640_Configuration.INI to /work/demo/Configuration.ini: No such file or directory",
                "Error: Generate F/W Lib relation's Files Fail", "Error: Cannot create the folder ''."}));
  build->Release();
}

// Once a project is open, the host's chip configuration (slot 58) answers
// from the chip information: the chip list holds the project's chip, with
// its family and ID.
TEST_F(BuildLibrary, TheChipConfigurationAnswersForTheOpenProjectsChip) {
  I_Build* build = AttachedBuild();
  ASSERT_NE(build, nullptr);
  ASSERT_EQ(build->OpenProject(&projectFile), 1);
  I_ChipCfgMgr* cfg = nullptr;
  static_cast<I_Build3*>(build)->GetChipCfgMgr(&cfg);
  ASSERT_NE(cfg, nullptr);
  const char* chip = host.project.chip.c_str();
  C_CUStringList names;
  EXPECT_GT(cfg->GetChipNames(0, 0, 0, &names), 0u);
  bool listed = false;
  for (int32_t i = 0; i < names.GetCount(); ++i) listed = listed || std::string(names.GetAt(i)) == chip;
  EXPECT_TRUE(listed) << chip;
  char family[32] = {};
  EXPECT_GT(cfg->GetFamily(chip, family, sizeof family), 0u);
  EXPECT_STREQ(family, "K640L");
  EXPECT_EQ(cfg->GetChipId(chip), 0x06407330u);
  build->Release();
}

}  // namespace
