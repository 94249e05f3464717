// The locate files and the chip addresses behind them: the table address
// record and its shifts, the banked-address questions, the section sizes
// that the linker library reports, and both writers, whose texts are
// compared with golden files in tests/fixtures/locate/.
#include "BuildObjectState.h"
#include "FakeBuildHost.h"
#include "outside/LinkerTestSupport.h"
#include "support/TestChipService.h"

#include "engine/BuildObjectSteps.h"
#include "engine/IDEBuildK640.h"
#include "engine/LibFileGroups.h"
#include "platform/File.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

using namespace buildtest;
using testsupport::TestChipService;

// What the locate tests set of the build object beside its slots.
// The project's state that the locate operations read, set the way the
// opening and the earlier steps of a build set it.
class LocateProjectState {
 public:
  explicit LocateProjectState(C_IDEBuildK640* build) : m_build(build) {}
  void SetProjectMode(int32_t mode) { Lifecycle(*m_build).SetProjectMode(mode); }
  void SetPlayByIndex(int32_t on, const std::string& internalObject, int32_t externalSize) {
    m_build->TakePlayByIndexTables(on, externalSize, internalObject.c_str(), "");
  }
  void SetLinkerLibrary(const char* path) { m_build->SetLinkerLibrary(path); }
  void SetLibraryPath(const std::string& path) { m_build->SetLibraryPath(path.c_str()); }

 private:
  C_IDEBuildK640* m_build;
};

namespace {

// The first address range a section records, as {bank, start, end bank,
// end}; empty when it records none.
std::vector<uint32_t> FirstRangeOf(I_PrjStatResUIDInfo* section) {
  I_CUList<I_PrjStatAddrRange>* ranges = section->GetAddrRangeList();
  if (ranges->GetCount() < 1) return {};
  uint32_t bank = 0, start = 0, endBank = 0, end = 0;
  ranges->GetAt(0)->GetStart(&bank, &start);
  ranges->GetAt(0)->GetEnd(&endBank, &end);
  return {bank, start, endBank, end};
}

// Four internal banks and, with extBanks, external banks from (0x80,
// 0x8000); every bank spans 0x8000..0xFFFF.
std::unique_ptr<C_ChipFacts> MakeLocateChip(const char* name, uint32_t chipId, uint32_t extBanks = 4,
                                      uint32_t banks = 4, uint32_t ramSize = 0x800) {
  auto chip = std::make_unique<C_ChipFacts>();
  chip->name = name;
  chip->chipId = chipId;
  chip->interfaces = {3, 4, 7};
  S_ChipMemory& memory = chip->memory;
  memory.banks = banks;
  memory.romSize = banks * 0x8000;
  memory.bankFirst = memory.bank0First = 0x8000;
  memory.bankLast = memory.bank0Last = 0xFFFF;
  memory.extBanks = extBanks;
  memory.extFirstBank = 0x80;
  memory.extFirstOffset = 0x8000;
  memory.programStart = 0x100;
  chip->ram.ramSize = ramSize;
  return chip;
}

std::string ReadLocate(const std::string& path) {
  std::string text;
  return platform::ReadWholeFile(path, &text) ? text : std::string("<missing>");
}

std::string LocateGolden(const std::string& name) {
  return ReadLocate(std::string(va::test::FixturesDir()) + "locate/" + name);
}

template <typename Face>
Face* LocateHubFace(C_ModuleStatInfoMgr& hub, int32_t id) {
  void* object = nullptr;
  hub.QueryInterface(id, &object);
  return static_cast<Face*>(object);
}

template <typename Stat>
I_PrjStatResUIDInfo* MainOf(Stat* stat) {
  void* object = nullptr;
  stat->QueryInterface(kPrjStatMainPartId, &object);
  return static_cast<I_PrjStatResUIDInfo*>(object);
}

// A project of its own: a scratch folder with the output folders, a chip
// R720T100 of four internal and four external banks, the default table
// addresses (shift sizes 1), a locate template and the test linker.
class LocateWorld {
 public:
  LocateWorld() {
    std::string pattern = platform::GetTempPath() + "locatetestXXXXXX";
    if (mkdtemp(pattern.data())) root = pattern + "/";
    out = root + "out/";
    platform::CreateDirectories(out + "External");
    host.outputFolder = out;
    chips().Add(MakeLocateChip("R720T100", 0x07200100));
    UseChip("R720T100");
    build = new C_IDEBuildK640(&env);
    projectFile.SetFileName((root + "Talk.prj").c_str());
    build->Attach(&host, &projectFile);
    access = std::make_unique<LocateProjectState>(build);
    access->SetLinkerLibrary(va::test::BuildlibsDir("L720x.dll"));
    templatePath = Write("Template.loc", "; the chip's template\nLOCATE  :  CODE   AT   08000H\n");
    env.Kind(kFolderTemplate).currentEntry = templatePath;
    build->SetDefaultTableAddresses();
    host.window.lines.clear();
  }
  ~LocateWorld() {
    build->Release();
    chips().RemoveAdded();
    std::error_code ignored;
    if (!root.empty()) std::filesystem::remove_all(root, ignored);
  }
  LocateWorld(const LocateWorld&) = delete;
  LocateWorld& operator=(const LocateWorld&) = delete;

  static TestChipService& chips() { return TestChipService::Get(); }
  std::string Write(const std::string& name, const std::string& text) {
    const std::string path = root + name;
    EXPECT_TRUE(platform::WriteWholeFile(path, text));
    return path;
  }
  C_IDEBuildK640& Build() { return *build; }
  C_IDEBuildOptionsK640& Options() { return *build->GetCurrentOptions(); }
  void UseChip(const char* name) { host.project.chip = host.project.variant = name; }
  std::vector<std::string> Errors() const { return host.window.Texts(OUTPUT_ERROR); }
  std::string InternalFile() const { return out + "Talk_%Internal%.loc"; }
  std::string ExternalFile() const { return out + "External/Talk_%External%.loc"; }

  // A section of the project data in that memory (0 internal, 1 external);
  // an external one gets a text object for the test linker with its size.
  I_PrjStatResUIDInfo* AddSection(const char* name, int32_t memory, uint32_t size = 0) {
    auto* data = LocateHubFace<I_ModuleStatInfoMgr2>(host.projectData, kHubInfoMgr2);
    I_PrjStatResUIDInfo* main = MainOf(data->AddSectionInfo(name, "Main.asm", 1));
    main->SetMemory(memory);
    if (memory == 1) {
      objects.Add(Write(std::string(name) + ".oc", std::string(name) + " " + std::to_string(size) + "\n").c_str());
    }
    return main;
  }
  // A resource whose placed block runs from (startBank, startOffset) to
  // (endBank, endOffset); listed (flag value 2) unless told otherwise.
  void AddBlock(const char* key, const char* block, int32_t memory, uint32_t startBank,
                uint32_t startOffset, uint32_t endBank, uint32_t endOffset, bool listed = true) {
    I_PrjStatResUIDInfo* main = MainOf(host.projectData.AddResInfo(key, "Main.asm", 1));
    main->SetMemory(memory);
    main->SetFlagsWord(listed ? 2 : 1);
    main->CreateAddrRange(block, startBank, startOffset, endBank, endOffset);
  }
  void AddEvent() {
    LocateHubFace<I_ModuleStatInfoMgr2>(host.projectData, kHubInfoMgr2)->AddLabelCallInfo("Evt", 0, "Main.asm", 1);
  }

  BoxRecorder boxes;
  Environment env;
  Host host;
  C_CUIniFile projectFile;
  C_IDEBuildK640* build = nullptr;
  std::unique_ptr<LocateProjectState> access;
  std::string root, out, templatePath;
  C_CUStringList objects;  // the external objects handed to WriteLocateFile
};

class LocateTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(w.root.empty()); }
  C_IDEBuildK640& Build() { return w.Build(); }
  std::vector<std::string> Errors() const { return w.Errors(); }
  static TestChipService& chips() { return TestChipService::Get(); }
  void UseChip(const char* name) { w.UseChip(name); }
  std::string Write(const std::string& name, const std::string& text) { return w.Write(name, text); }
  std::string InternalFile() const { return w.InternalFile(); }
  std::string ExternalFile() const { return w.ExternalFile(); }
  I_PrjStatResUIDInfo* AddSection(const char* name, int32_t memory, uint32_t size = 0) {
    return w.AddSection(name, memory, size);
  }
  void AddBlock(const char* key, const char* block, int32_t memory, uint32_t startBank,
                uint32_t startOffset, uint32_t endBank, uint32_t endOffset) {
    w.AddBlock(key, block, memory, startBank, startOffset, endBank, endOffset);
  }
  void AddEvent() { w.AddEvent(); }

  LocateWorld w;
  BoxRecorder& boxes = w.boxes;
  Environment& env = w.env;
  Host& host = w.host;
  C_IDEBuildK640* build = w.build;
  std::unique_ptr<LocateProjectState>& access = w.access;
  C_CUStringList& objects = w.objects;
  const std::string &root = w.root, &out = w.out, &templatePath = w.templatePath;
};

// ---- The table address record ------------------------------------------------

struct TableCase {
  const char* what;
  int32_t intShift, extShift;
  uint32_t extBanks;
  std::vector<uint32_t> expected;
  uint32_t romTail = 0;  // the end of the ROM that the part keeps for itself
};

TEST_F(LocateTest, TableAddressesTakeTheShiftsFromTheEnds) {
  const uint32_t bank = 0x8000;
  const std::vector<TableCase> cases = {
      {"no shift", 0, 0, 4, {0, 0x8000, 3, 0xFFFF, 0x80, 0x8000, 0x83, 0xFFFF}},
      {"one byte each", 1, 1, 4, {0, 0x8000, 3, 0xFFFE, 0x80, 0x8001, 0x83, 0xFFFF}},
      {"exactly one internal bank", static_cast<int32_t>(bank), 0, 4,
       {0, 0x8000, 2, 0xFFFF, 0x80, 0x8000, 0x83, 0xFFFF}},
      {"one bank and a byte", static_cast<int32_t>(bank + 1), 0, 4,
       {0, 0x8000, 2, 0xFFFE, 0x80, 0x8000, 0x83, 0xFFFF}},
      {"exactly two external banks", 0, static_cast<int32_t>(2 * bank), 4,
       {0, 0x8000, 3, 0xFFFF, 0x82, 0x8000, 0x83, 0xFFFF}},
      {"three internal banks leave bank 0", static_cast<int32_t>(3 * bank), 0, 4,
       {0, 0x8000, 0, 0xFFFF, 0x80, 0x8000, 0x83, 0xFFFF}},
      // More than the ROM holds: the end stays where it was.
      {"the whole internal ROM", static_cast<int32_t>(4 * bank), 0, 4,
       {0, 0x8000, 3, 0xFFFF, 0x80, 0x8000, 0x83, 0xFFFF}},
      {"an oversized internal shift", -1, 0, 4, {0, 0x8000, 3, 0xFFFF, 0x80, 0x8000, 0x83, 0xFFFF}},
      {"the whole external ROM", 0, static_cast<int32_t>(4 * bank), 4,
       {0, 0x8000, 3, 0xFFFF, 0x80, 0x8000, 0x83, 0xFFFF}},
      {"an oversized external shift", 0, 0x7FFFFFFF, 4,
       {0, 0x8000, 3, 0xFFFF, 0x80, 0x8000, 0x83, 0xFFFF}},
      // Without external ROM the external shift is not applied.
      {"no external ROM", 0, 1, 0, {0, 0x8000, 3, 0xFFFF, 0x80, 0x8000, 0x80, 0x8000}},
      // A ROM tail is shifted off the internal end, beside the option's bytes.
      {"a 2 KB tail", 0, 0, 4, {0, 0x8000, 3, 0xF7FF, 0x80, 0x8000, 0x83, 0xFFFF}, 0x800},
      {"a 2 KB tail and one byte", 1, 0, 4, {0, 0x8000, 3, 0xF7FE, 0x80, 0x8000, 0x83, 0xFFFF}, 0x800},
      {"a tail of a whole bank", 0, 0, 4, {0, 0x8000, 2, 0xFFFF, 0x80, 0x8000, 0x83, 0xFFFF}, bank},
      {"a tail and an oversized shift", -1, 0, 4, {0, 0x8000, 3, 0xFFFF, 0x80, 0x8000, 0x83, 0xFFFF}, 0x800},
  };
  for (const TableCase& c : cases) {
    SCOPED_TRACE(c.what);
    auto chip = MakeLocateChip("R720T100", 0x07200100, c.extBanks);
    chip->memory.romTail = c.romTail;
    chips().Add(std::move(chip));
    Build().SetDefaultTableAddresses();
    Build().GetCurrentOptions()->m_intShiftByteSize = c.intShift;
    Build().GetCurrentOptions()->m_extShiftByteSize = c.extShift;
    uint32_t record[8];
    EXPECT_EQ(Build().GetTableAddresses(record), 1);
    EXPECT_EQ(std::vector<uint32_t>(record, record + 8), c.expected);
  }
  EXPECT_TRUE(Errors().empty());
}

TEST_F(LocateTest, WithoutTheChipOrItsBanksTheOptionsRecordStays) {
  const uint32_t stored[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  for (const char* chip : {"NOSUCHCHIP", "R720T000"}) {
    SCOPED_TRACE(chip);
    chips().Add(MakeLocateChip("R720T000", 0x07200000, 4, 0));  // no internal bank
    UseChip(chip);
    host.window.lines.clear();
    Build().GetCurrentOptions()->SetTableAddresses(stored);
    EXPECT_EQ(Build().SetDefaultTableAddresses(), 0);
    uint32_t record[8];
    EXPECT_EQ(Build().GetTableAddresses(record), 0);
    EXPECT_EQ(std::vector<uint32_t>(record, record + 8), std::vector<uint32_t>(stored, stored + 8));
    EXPECT_EQ(Errors(), (std::vector<std::string>{"Error: Get IC chip address", "Error: Get IC chip address"}));
  }
}

// ---- Banked-address questions ---------------------------------------------------

TEST_F(LocateTest, NextAddressAndRoomStayInsideTheBanks) {
  struct Case {
    uint32_t size, bank, offset;
    int32_t ok;
    uint32_t nextBank, nextOffset;
  };
  const Case cases[] = {
      {0, 0x80, 0x9000, 1, 0x80, 0x9001},
      {0, 0x80, 0xFFFE, 1, 0x80, 0xFFFF},
      // A block that ends at its bank's last address: the next bank begins.
      {0, 0x80, 0xFFFF, 1, 0x81, 0x8000},
      {2, 0x80, 0xFFFD, 1, 0x81, 0x8000},
      // After the last external bank nothing follows.
      {0, 0x83, 0xFFFF, 0, 0, 0},
  };
  for (const Case& c : cases) {
    uint32_t bank = 0, offset = 0;
    EXPECT_EQ(Build().GetNextAddress(c.size, c.bank, c.offset, &bank, &offset), c.ok) << c.offset;
    EXPECT_EQ(bank, c.nextBank) << c.offset;
    EXPECT_EQ(offset, c.nextOffset) << c.offset;
  }
  EXPECT_EQ(Build().GetBankRoomAfter(0x80, 0x9000), 0x6FFFu);
  EXPECT_EQ(Build().GetBankRoomAfter(0x80, 0xFFFF), 0u);
  EXPECT_EQ(Build().GetBankRoomAfter(0x90, 0x8000), 0u);  // no such bank
  uint32_t internal = 0, external = 0;
  EXPECT_EQ(Build().GetRomCapacities(&internal, &external), 1);
  EXPECT_EQ(internal, 4u * 0x8000 - 0x100);  // less the program start
  EXPECT_EQ(external, 4u * 0x8000);
  EXPECT_TRUE(Errors().empty());

  UseChip("NOSUCHCHIP");
  uint32_t bank = 7, offset = 7;
  EXPECT_EQ(Build().GetNextAddress(0, 0x80, 0x9000, &bank, &offset), 0);
  EXPECT_EQ(Build().GetRomCapacities(&internal, &external), 0);
  EXPECT_EQ(Build().GetBankRoomAfter(0x80, 0x9000), 0u);
  EXPECT_EQ(bank, 7u);
  EXPECT_EQ(Errors().size(), 3u);
}

TEST_F(LocateTest, FlexpinRamAddressFollowsTheChipGroup) {
  struct Case {
    const char* chip;
    uint32_t ram;
    bool chipInfo;
    int32_t expected;
  };
  // Pin map: 0x40 used, 0x10 stack; the synthesis library's stack 0x20.
  const Case cases[] = {
      {"R720T100", 0x800, true, 0x800 - 0x40 + 0x100},
      {"R720T100", 0x100, true, 0x100 - 0x40 - 0x10 - 0x20},
      {"K640T100", 0x400, true, 0x400 - 0x40},
      {"K640T100", 0x200, true, 0x200 - 0x40 - 0x10 - 0x20},
      {"X100T100", 0x800, true, 0x800 - 0x40 - 0x10 - 0x20},
      {"X100T100", 0x60, true, 0},           // below 1: 0
      {"R720T100", 0x800, false, 0},         // no chip information: RAM 0
  };
  auto* pinMap = LocateHubFace<I_FlexpinPinMapInfoMgr>(host.projectData, kHubFlexpinPinMap);
  pinMap->SetUsedRAMSize(0x40);
  pinMap->SetUsedStackSize(0x10);
  LocateHubFace<I_SynthLibConfigInfoMgr>(host.projectData, kHubSynthLibConfig)->SetStackUsedRAM(0x20);
  for (const Case& c : cases) {
    auto chip = MakeLocateChip(c.chip, 0x1, 4, 4, c.ram);
    if (!c.chipInfo) chip->interfaces = {3};
    chips().Add(std::move(chip));
    UseChip(c.chip);
    EXPECT_EQ(Build().GetFlexpinRamAddress(), c.expected) << c.chip << " " << c.ram;
  }
}

TEST_F(LocateTest, ChipTypeAndTemplateName) {
  // Chip IDs come from the shipped table: K640H000 0x06406000, K640H330
  // 0x06406330, K640L330 0x06407330.
  EXPECT_EQ(Build().IsK640H001Type("K640H000"), 1);
  EXPECT_EQ(Build().IsK640H001Type("  k640h330 "), 1);
  EXPECT_EQ(Build().IsK640H001Type("K640L330"), 0);
  EXPECT_EQ(Build().IsK640H001Type("R720"), 0);
  EXPECT_EQ(Build().IsK640H001Type(nullptr), 0);

  // The synthesis libraries the project's chip accepts.
  UseChip("K640L330");
  EXPECT_EQ(Build().IsSynthesisLibraryAccepted("ZSynK640x.lib"), 1);
  EXPECT_EQ(Build().IsSynthesisLibraryAccepted("zsynk640x"), 1);
  EXPECT_EQ(Build().IsSynthesisLibraryAccepted("Other.lib"), 0);
  UseChip("NOSUCHCHIP");
  EXPECT_EQ(Build().IsSynthesisLibraryAccepted("ZSynK640x.lib"), 0);

  struct Case {
    const char* chip;
    int32_t mode;
    int32_t synthFlag;
    const char* list;
    const char* name;  // null: the group's LocFile
  };
  const Case cases[] = {
      {"K640L330", 0, 0, C_LibFileGroups::kTemplateFiles, nullptr},
      {"K640L330", 2, 0, C_LibFileGroups::kCwfTemplateFiles, nullptr},
      {"K640L330", 2, 1, C_LibFileGroups::kCwfTemplateFiles, "CWFTemplate_Page0.loc"},
      {"K640H000", 2, 0, C_LibFileGroups::kCwfTemplateFiles, "CWFTemplate_Page0_K640H001.loc"},
      {"R640C000", 2, 0, C_LibFileGroups::kCwfTemplateFiles, "CWFTemplate_Page0.loc"},
      {"K640H000", 0, 0, C_LibFileGroups::kTemplateFiles, nullptr},
  };
  auto* synth = LocateHubFace<I_SynthLibConfigInfoMgr>(host.projectData, kHubSynthLibConfig);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.chip) + " mode " + std::to_string(c.mode));
    UseChip(c.chip);
    access->SetProjectMode(c.mode);
    synth->SetExtraValue4(c.synthFlag);
    const C_LibFileGroups groups(Build().GetLibraryPath(), c.chip);
    C_CUString folder, name;
    ASSERT_EQ(groups.GetGroupFolder(c.list, folder), 1);
    if (c.name) {
      name = c.name;
    } else {
      ASSERT_EQ(groups.ReadGroupValue(c.list, "LocFile", name), 1);
    }
    C_CUString path;
    EXPECT_EQ(Build().GetTemplateLocateFile(path), 1);
    EXPECT_EQ(path, folder + name);
  }
  UseChip("NOSUCHCHIP");
  C_CUString path = "x";
  EXPECT_EQ(Build().GetTemplateLocateFile(path), 0);
  EXPECT_EQ(path, "");
}

// The locate template that a CueWeave project's template folder receives is
// the chip's own choice: the page-0 templates where the chip's programs use
// page-0 user RAM, else the group's LocFile.
TEST_F(LocateTest, TheTemplateFolderReceivesTheChipsLocateTemplate) {
  Write("B720x.ini",
        "[CWF Template Files]\nGroup1 = CWF_K640, K640L330, K640H000\n"
        "[CWF_K640]\nFilePath = C/\nLocFile = CWFTemplate.loc\n");
  platform::CreateDirectories(root + "C");
  for (const char* name :
       {"CWFTemplate.loc", "CWFTemplate_Page0.loc", "CWFTemplate_Page0_K640H001.loc"}) {
    Write(std::string("C/") + name, std::string("; ") + name + "\n");
  }
  access->SetLibraryPath(root + "B720x.so");
  access->SetProjectMode(2);
  env.Kind(kFolderTemplate).defaultExtension = ".loc";
  auto* synth = LocateHubFace<I_SynthLibConfigInfoMgr>(host.projectData, kHubSynthLibConfig);
  const struct {
    const char* chip;
    int32_t synthFlag;
    const char* copied;
  } cases[] = {{"K640L330", 0, "CWFTemplate.loc"},
               {"K640L330", 1, "CWFTemplate_Page0.loc"},
               {"K640H000", 0, "CWFTemplate_Page0_K640H001.loc"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.chip + std::to_string(c.synthFlag));
    UseChip(c.chip);
    synth->SetExtraValue4(c.synthFlag);
    EXPECT_EQ(C_BuildObjectLifecycleSteps(Build()).CopyCueWeaveTemplates(), 1);
    EXPECT_EQ(ReadLocate(root + "Talk.loc"), std::string("; ") + c.copied + "\n");
    EXPECT_EQ(env.Kind(kFolderTemplate).files, std::vector<std::string>{root + "Talk.loc"});
  }
}

TEST_F(LocateTest, ResourcePlacementScanAndEventTable) {
  int32_t flags[4] = {9, 9, 9, 9};
  Build().ScanResourcePlacement(flags);
  EXPECT_EQ(std::vector<int32_t>(flags, flags + 4), (std::vector<int32_t>{0, 0, 0, 0}));
  EXPECT_EQ(Build().GetEventTableSize(), 0);

  MainOf(host.projectData.AddAudioEquInfo("A+B", "Main.asm", 1))->SetMemory(0);
  I_PrjStatResUIDInfo* external = MainOf(host.projectData.AddAudioEquInfo("C+D", "Main.asm", 2));
  external->SetMemory(1);
  external->SetFlagsWord(2);
  AddEvent();
  Build().ScanResourcePlacement(flags);
  EXPECT_EQ(std::vector<int32_t>(flags, flags + 4), (std::vector<int32_t>{1, 1, 0, 1}));
  EXPECT_EQ(Build().GetEventTableSize(), 768);
}

// ---- Section sizes through the linker library ----------------------------------

TEST_F(LocateTest, SectionSizesSumTheObjectFilesOnly) {
  C_CUStringList files;
  files.Add(Write("a.oc", "CODE 100\nSONGS 0x20\n").c_str());
  files.Add(Write("b.OC", "CODE 28\n").c_str());
  files.Add(Write("c.txt", "CODE 1000\n").c_str());  // not an object: never asked
  files.Add((root + "missing.oc").c_str());           // -1: adds nothing
  uint32_t total = 5;
  EXPECT_EQ(Build().SetLinkerSectionInfo(&files, &total, nullptr), 1);
  EXPECT_EQ(total, 5u + 100 + 0x20 + 28);
  uint32_t size = 7;
  EXPECT_EQ(Build().GetSectionSize("SONGS", &size, &files), 1);
  EXPECT_EQ(size, 0x20u);
  EXPECT_TRUE(boxes.boxes.empty());

  // A library without the entry, and no library at all: the loader's box.
  for (const char* library : {va::test::BuildlibsDir("Memguard.so"), "/nowhere/L720x.dll"}) {
    boxes.boxes.clear();
    access->SetLinkerLibrary(library);
    EXPECT_EQ(Build().GetSectionSize("SONGS", &size, &files), 0) << library;
    EXPECT_EQ(size, 0u);
    ASSERT_EQ(boxes.boxes.size(), 1u) << library;
    EXPECT_EQ(boxes.boxes[0].rfind("Builder: ", 0), 0u) << boxes.boxes[0];
  }
}

TEST_F(LocateTest, ObjectCodeSizesCountTheCueWeaveKernelObject) {
  UseChip("K640L330");  // its CueWeave group names the kernel CWKernel.asm
  Write("out/CWKernel.oc", "CODE 0x40\nTABLE 0x10\n");
  for (int32_t mode : {2, 0}) {
    SCOPED_TRACE(mode);
    access->SetProjectMode(mode);
    C_CUStringList internal, external;
    EXPECT_EQ(Build().CollectObjectFiles(&internal, &external, "", nullptr), 1);
    const bool listed = internal.GetCount() > 0 && internal.GetAt(internal.GetCount() - 1) == out + "CWKernel.oc";
    EXPECT_EQ(listed, mode == 2);
    uint32_t internalSize = 9, externalSize = 9;
    EXPECT_EQ(Build().GetObjectCodeSizes(&internalSize, &externalSize, "", nullptr), 1);
    EXPECT_EQ(internalSize, mode == 2 ? 0x50u : 0u);
    EXPECT_EQ(externalSize, 0u);
  }
}

// ---- The writers: golden files ---------------------------------------------------

struct GoldenCase {
  const char* name;  // golden files <name>.int.loc (mode 2) and <name>.ext.loc
  int32_t mode;      // 2: the CueWeave writer, else the external-program writer
  std::function<void(LocateWorld&)> setUp;
  const char* externalFile = "External/Talk_%External%.loc";  // under the output folder
};

TEST(LocateGoldenTest, EveryWriterCaseGivesItsGoldenText) {
  const std::vector<GoldenCase> cases = {
      // No events, no play-by-index tables, a chip outside the 640 group.
      {"cw_plain", 2, [](LocateWorld&) {}},
      // One event moves the external table line and the first external
      // section by 768 bytes; the first internal section goes to 18000H.
      {"cw_event_sections", 2,
       [](LocateWorld& t) {
         t.AddEvent();
         t.AddSection("CODE_A", 0);
         t.AddSection("CODE_B", 0);
         t.AddSection("SONGS", 1, 0x120);
         t.AddSection("TALK", 1, 0x200);
       }},
      // The first external section that fits goes after the highest listed
      // external block; later ones get the whole external range.
      {"cw_after_block", 2,
       [](LocateWorld& t) {
         t.AddBlock("voice.wav", "_RES_VOICE", 1, 0x81, 0x8000, 0x81, 0x9000);
         t.AddBlock("old.wav", "_RES_OLD", 1, 0x82, 0x8000, 0x82, 0x9000, false);
         t.AddBlock("inner.wav", "_RES_INNER", 0, 0x83, 0x8000, 0x83, 0x9000);
         t.AddSection("SONGS", 1, 0x100);
         t.AddSection("TALK", 1, 0x10);
       }},
      // Play-by-index tables: 40,000 bytes advance one bank and 7,232 bytes.
      {"cw_play_by_index", 2,
       [](LocateWorld& t) {
         t.access->SetPlayByIndex(1, t.Write("PlayIndexInternal.oc", "x"), 40000);
         t.AddSection("SONGS", 1, 0x10);
       }},
      // A section too big for the room after the tables.
      {"cw_too_big", 2, [](LocateWorld& t) { t.AddSection("SONGS", 1, 0x8000); }},
      {"cw_program_before_resources", 2,
       [](LocateWorld& t) {
         t.Options().m_extProgramBeforeRes = 1;
         t.AddSection("SONGS", 1, 0x10);
       }},
      // A chip of the 640 group with its own Flexpin RAM: no Flexpin line.
      {"cw_page0_chip", 2, [](LocateWorld& t) { t.UseChip("K640H000"); }},
      {"ext_plain", 0, [](LocateWorld&) {}},
      // Shifts of exactly one internal and two external banks.
      {"ext_bank_shifts", 0,
       [](LocateWorld& t) {
         t.Options().m_intShiftByteSize = 0x8000;
         t.Options().m_extShiftByteSize = 0x10000;
         t.access->SetPlayByIndex(1, "", 10);
       }},
      {"ext_after_block", 0,
       [](LocateWorld& t) { t.AddBlock("voice.wav", "_RES_VOICE", 1, 0x80, 0x8001, 0x80, 0x9000); }},
      // A block that ends at its bank's last address.
      {"ext_block_at_bank_end", 0,
       [](LocateWorld& t) { t.AddBlock("voice.wav", "_RES_VOICE", 1, 0x80, 0x8001, 0x80, 0xFFFF); }},
      // A block at the end of the external ROM, with "%" in its name.
      {"ext_block_at_rom_end", 0,
       [](LocateWorld& t) { t.AddBlock("voice.wav", "_X_%s%n_", 1, 0x83, 0x8000, 0x83, 0xFFFF); }},
      // The active sub-project's own lines follow, blank lines left out.
      {"ext_sub_project", 0,
       [](LocateWorld& t) {
         t.env.Kind(kFolderExternalSource).subFolders = {{"Song1", {}, {}}};
         t.env.Kind(kFolderExternalCompanion).subFolders = {
             {"Song1", {t.Write("Song1.loc", "LOCATE  :  MORE   AT   828000H\r\n\r\nLOCATE : X After MORE\n")}, {}}};
         platform::CreateDirectories(t.out + "Song1");
       },
       "Song1/Talk_%Song1%.loc"},
  };
  for (const GoldenCase& c : cases) {
    SCOPED_TRACE(c.name);
    LocateWorld w;
    w.access->SetProjectMode(c.mode);
    c.setUp(w);
    if (c.mode == 2) {
      ASSERT_EQ(w.Build().WriteLocateFile(nullptr, &w.objects), 1);
      EXPECT_EQ(ReadLocate(w.InternalFile()), LocateGolden(std::string(c.name) + ".int.loc"));
    } else {
      ASSERT_EQ(w.Build().WriteExtLocateFile(), 1);
      EXPECT_FALSE(platform::FileExists(w.InternalFile()));
    }
    EXPECT_EQ(ReadLocate(w.out + c.externalFile), LocateGolden(std::string(c.name) + ".ext.loc"));
    EXPECT_EQ(w.Errors(), std::vector<std::string>{});
  }
}

// ---- The writers: what they record and how they fail ----------------------------

// The writer puts the first external section AT the address behind the
// external table and records the range A..A+size-1. The linker stand-in,
// given a real object of that section and the written locate file, places
// the section exactly there: its map names the same first and last address.
TEST_F(LocateTest, RecordedRangeIsWhereTheLinkerPlacesTheSection) {
  UseChip("K640L330");
  Build().SetDefaultTableAddresses();
  access->SetLinkerLibrary(va::test::BinDir("L720x.so"));
  access->SetProjectMode(2);
  AddEvent();
  I_PrjStatResUIDInfo* songs = AddSection("SONGS", 1);
  linktest::MakeObject(root + "SONGS.oc", [](C_ConvertToObjFile& o) {
    o.WriteSection("SONGS");
    const std::vector<uint8_t> bytes(0x120, 0x5A);
    ASSERT_EQ(o.WriteData(bytes.data(), 0x120, 0x120), 1);
  });
  ASSERT_EQ(Build().WriteLocateFile(nullptr, &objects), 1) << ::testing::PrintToString(Errors());
  I_CUList<I_PrjStatAddrRange>* ranges = songs->GetAddrRangeList();
  ASSERT_EQ(ranges->GetCount(), 1);
  uint32_t bank = 0, start = 0, endBank = 0, end = 0;
  ranges->GetAt(0)->GetStart(&bank, &start);
  ranges->GetAt(0)->GetEnd(&endBank, &end);
  EXPECT_EQ(end - start + 1, 0x120u);

  linktest::Library linker;
  ASSERT_NE(linker.runLink, nullptr) << platform::GetLoadError();
  RecordingWindow window;
  linktest::Block block(&window, {root + "SONGS.oc", ExternalFile()}, {root + "t.bin", root + "t.ext"}, root,
                        "K640L330");
  ASSERT_EQ(linker.runLink(&block.block), 1);
  const std::string map = ReadLocate(root + "t.map");
  const size_t line = map.find("\n  SONGS ");
  ASSERT_NE(line, std::string::npos) << map;
  std::istringstream fields(map.substr(line + 1));
  std::string name, first, last;
  fields >> name >> first >> last;
  char recorded[2][16];
  std::snprintf(recorded[0], sizeof recorded[0], "%X%04XH", bank, start);
  std::snprintf(recorded[1], sizeof recorded[1], "%X%04XH", endBank, end);
  EXPECT_EQ(first, recorded[0]);
  EXPECT_EQ(last, recorded[1]);
}

TEST_F(LocateTest, PlacedSectionsRecordTheirSizeAndRange) {
  access->SetProjectMode(2);
  AddEvent();
  I_PrjStatResUIDInfo* songs = AddSection("SONGS", 1, 0x120);
  ASSERT_EQ(Build().WriteLocateFile(nullptr, &objects), 1);
  EXPECT_EQ(songs->GetValue3(), 0x120);
  EXPECT_EQ(songs->GetValue4(), 0x120);
  // AT 808301H: the range begins there and holds the section's bytes.
  ASSERT_EQ(songs->GetAddrRangeList()->GetCount(), 1);
  EXPECT_EQ(FirstRangeOf(songs), std::vector<uint32_t>({0x80, 0x8301, 0x80, 0x8301 + 0x120 - 1}));

  // After a block: one past the block's last address, size bytes.
  AddBlock("voice.wav", "_RES_VOICE", 1, 0x81, 0x8000, 0x81, 0x9000);
  songs->ClearAddrRanges();
  ASSERT_EQ(Build().WriteLocateFile(nullptr, &objects), 1);
  EXPECT_EQ(FirstRangeOf(songs), std::vector<uint32_t>({0x81, 0x9001, 0x81, 0x9000 + 0x120}));
}

// The locate step of the resource processing sizes a CueWeave project's
// external sections over the objects of its source folders: the section
// SONGS, whose object the external folder's SONGS.asm gave, is placed with
// that object's size. Other projects get the external-program file only.
TEST(LocateStepTest, TheLocateStepSizesExternalSectionsOverTheSourceObjects) {
  for (int32_t mode : {2, 0}) {
    SCOPED_TRACE(mode);
    LocateWorld t;
    Folder& folder = t.env.Kind(kFolderExternalSource);
    folder.linked = 1;
    folder.sourceExtensions = {".asm"};
    folder.files = {t.Write("SONGS.asm", "; the songs\n")};
    t.access->SetProjectMode(mode);
    t.AddEvent();
    I_PrjStatResUIDInfo* songs = t.AddSection("SONGS", 1, 0x120);  // writes SONGS.oc
    ASSERT_EQ(t.Build().WriteProjectLocateFiles(), 1) << ::testing::PrintToString(t.Errors());
    EXPECT_EQ(t.Errors(), std::vector<std::string>{});
    if (mode != 2) {
      EXPECT_FALSE(platform::FileExists(t.InternalFile()));
      EXPECT_EQ(songs->GetValue3(), 0);
      EXPECT_EQ(ReadLocate(t.ExternalFile()).find("SONGS"), std::string::npos);
      continue;
    }
    EXPECT_EQ(songs->GetValue3(), 0x120);
    EXPECT_EQ(songs->GetValue4(), 0x120);
    ASSERT_EQ(songs->GetAddrRangeList()->GetCount(), 1);
    EXPECT_EQ(FirstRangeOf(songs), std::vector<uint32_t>({0x80, 0x8301, 0x80, 0x8301 + 0x120 - 1}));
    EXPECT_NE(ReadLocate(t.ExternalFile()).find("LOCATE  :  SONGS   AT   808301H\n"), std::string::npos)
        << ReadLocate(t.ExternalFile());
  }
}

TEST_F(LocateTest, AFailedWriteKeepsBothOldFiles) {
  access->SetProjectMode(2);
  ASSERT_TRUE(platform::WriteWholeFile(InternalFile(), "old internal\n"));
  ASSERT_TRUE(platform::WriteWholeFile(ExternalFile(), "old external\n"));

  // No template.
  env.Kind(kFolderTemplate).currentEntry = root + "NoTemplate.loc";
  EXPECT_EQ(Build().WriteLocateFile(nullptr, &objects), 0);
  EXPECT_EQ(Errors(), std::vector<std::string>{"Error: The locate template " + root +
                                               "NoTemplate.loc cannot be read."});
  EXPECT_EQ(ReadLocate(InternalFile()), "old internal\n");
  EXPECT_EQ(ReadLocate(ExternalFile()), "old external\n");

  // A non-empty folder where the external file goes: the internal file is
  // not replaced either.
  env.Kind(kFolderTemplate).currentEntry = templatePath;
  const std::string blocked = out + "External/Talk_%External%.loc";
  ASSERT_TRUE(platform::DeleteFile(blocked));
  ASSERT_TRUE(platform::CreateDirectories(blocked + "/inside"));
  host.window.lines.clear();
  EXPECT_EQ(Build().WriteLocateFile(nullptr, &objects), 0);
  EXPECT_EQ(Errors(), std::vector<std::string>{"Error: The locate file " + blocked +
                                               " cannot be written: a folder stands where the "
                                               "file goes."});
  EXPECT_EQ(ReadLocate(InternalFile()), "old internal\n");

  access->SetProjectMode(0);
  host.window.lines.clear();
  EXPECT_EQ(Build().WriteExtLocateFile(), 0);
  EXPECT_EQ(Errors(), std::vector<std::string>{"Error: The locate file " + blocked +
                                               " cannot be written: a folder stands where the "
                                               "file goes."});
  // No temporary file is left beside it.
  EXPECT_EQ(platform::ListDirectory(out + "External", "*").size(), 1u);
}

TEST_F(LocateTest, ExternalProgramFileIsNotWrittenInCueWeaveProjects) {
  ASSERT_TRUE(platform::WriteWholeFile(ExternalFile(), "cueweave external\n"));
  access->SetProjectMode(2);
  EXPECT_EQ(Build().WriteExtLocateFile(), 1);
  EXPECT_EQ(ReadLocate(ExternalFile()), "cueweave external\n");
}

TEST_F(LocateTest, UnreadableSubProjectLinesOrNoOutputFolderWriteNothing) {
  env.Kind(kFolderExternalSource).subFolders = {{"Song1", {}, {}}};
  env.Kind(kFolderExternalCompanion).subFolders = {{"Song1", {root + "Missing.loc"}, {}}};
  ASSERT_TRUE(platform::CreateDirectories(out + "Song1"));
  EXPECT_EQ(Build().WriteExtLocateFile(), 0);
  EXPECT_EQ(Errors(), std::vector<std::string>{"Error: The locate lines of " + root +
                                               "Missing.loc cannot be read."});
  EXPECT_FALSE(platform::FileExists(out + "Song1/Talk_%Song1%.loc"));

  host.outputFolder.clear();
  host.window.lines.clear();
  EXPECT_EQ(Build().WriteExtLocateFile(), 0);
  access->SetProjectMode(2);
  EXPECT_EQ(Build().WriteLocateFile(nullptr, &objects), 0);
  EXPECT_EQ(Errors(), std::vector<std::string>(2, "Error: The host gives no output folder for the locate files."));
}

// ---- The lifecycle sets the chip addresses ---------------------------------------

TEST_F(LocateTest, NewAndOpenedProjectsGetTheChipsTableAddresses) {
  UseChip("K640L330");  // 32 internal and 64 external banks in the chip table
  C_CUIniFile ini;
  for (int open = 0; open < 2; ++open) {
    const uint32_t zero[8] = {};
    Build().GetCurrentOptions()->SetTableAddresses(zero);
    host.window.lines.clear();
    I_Build3* slots = build;
    if (open) {
      slots->OpenProject(&ini);
    } else {
      slots->NewProject(&ini);
    }
    const uint32_t* record = Build().GetCurrentOptions()->GetTableAddresses();
    EXPECT_EQ(std::vector<uint32_t>(record, record + 8),
              (std::vector<uint32_t>{0, 0x8000, 31, 0xFFFF, 0x80, 0x8000, 0xBF, 0xFFFF}))
        << open;
    for (const Line& line : host.window.lines) {
      EXPECT_EQ(line.text.find("chip address"), std::string::npos) << line.text;
    }
  }
}

}  // namespace
