// The link end to end: the build pipeline on a copy of the example project,
// with doubles only at the places of steps whose work lands elsewhere (the
// firmware data, the generated sources, the resources, the event index
// check, the pack, the closing outputs). Step 11, the external locate
// writer, the link through the linker stand-in L720x.so with its head and
// tail by the assembler stand-in, the report and the internal code choice
// are the build's own. The objects are made by the assembler stand-in's
// core from the example's sources, as step 16 makes them.
#include "FakeBuildHost.h"
#include "outside/LinkerTestSupport.h"

#include "buildlibs/TestPack.h"
#include "engine/BuildObjectSteps.h"
#include "engine/IDEBuildK640.h"
#include "outside/Asm720x/AsmAssembler.h"
#include "outside/Asm720x/HeadTail.h"
#include "platform/File.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using namespace buildtest;

namespace {

namespace fs = std::filesystem;

// The build object's own steps, with doubles at the places listed above.
class EndToEndSteps final : public I_BuildPipelineSteps {
 public:
  EndToEndSteps(C_IDEBuildK640& build, Folder& sources) : m_build(build), m_real(build), m_sources(sources) {}

  // The build object's state, as the build reads it.
  int32_t GetProjectMode() override { return m_real.GetProjectMode(); }
  int32_t GetProjectType() override { return m_real.GetProjectType(); }
  int32_t IsProjectLocked() override { return m_real.IsProjectLocked(); }
  int32_t IsResourceInfoOnly() override { return m_real.IsResourceInfoOnly(); }
  int32_t IsCancelled() override { return m_real.IsCancelled(); }
  int32_t GetErrorCount() override { return m_real.GetErrorCount(); }
  int32_t GetWarningCount() override { return m_real.GetWarningCount(); }
  int32_t GetWarningLimit() override { return m_real.GetWarningLimit(); }
  void ResetCounters() override { m_real.ResetCounters(); }
  void ClearLimitReached() override { m_real.ClearLimitReached(); }
  uint32_t GetStateFlags() override { return m_real.GetStateFlags(); }
  void SetStateFlags(uint32_t flags) override { m_real.SetStateFlags(flags); }
  int32_t EnvironmentReportsOutputs() override { return m_real.EnvironmentReportsOutputs(); }
  const char* GetProjectFolder() override { return m_real.GetProjectFolder(); }
  const char* GetIntermediateFolder() override { return m_real.GetIntermediateFolder(); }
  const char* GetLinkedOutput() override { return m_real.GetLinkedOutput(); }
  const char* GetObjectOutput() override { return m_real.GetObjectOutput(); }
  const char* GetInternalOutput() override { return m_real.GetInternalOutput(); }
  // Made by the folder preparation of step 4 (a double here).
  const char* GetInternalCodeImage() override { return m_codeImage.c_str(); }
  const char* GetFixedCodeCopy() override { return m_real.GetFixedCodeCopy(); }
  void SendLine(int kind, const char* text) override { m_real.SendLine(kind, text); }
  int ShowBox(const char* caption, const char* text, uint32_t style) override {
    return m_real.ShowBox(caption, text, style);
  }

  // The build's own steps.
  int32_t CheckCueWeaveSource() override { return m_real.CheckCueWeaveSource(); }
  int32_t ScanSystemIncludes(int32_t* conflict) override { return m_real.ScanSystemIncludes(conflict); }
  int32_t PrepareOutputFolders() override { return m_real.PrepareOutputFolders(); }
  int32_t TakeOutputNames() override { return m_real.TakeOutputNames(); }
  int32_t RunInternalErrorPass() override { return m_real.RunInternalErrorPass(); }
  int32_t RunExternalErrorPass() override { return m_real.RunExternalErrorPass(); }
  int32_t RunSubProjectPass() override { return m_real.RunSubProjectPass(); }
  int32_t HandModuleNames() override { return m_real.HandModuleNames(); }
  int32_t Link(int32_t rebuildAll, int32_t* newImage) override { return m_real.Link(rebuildAll, newImage); }
  int32_t WriteBuildReport() override { return m_real.WriteBuildReport(); }
  int32_t ChooseInternalCode(InternalCodeChoice* choice) override { return m_real.ChooseInternalCode(choice); }
  int32_t HandOutputTextsToHost() override { return m_real.HandOutputTextsToHost(); }
  int32_t RunMemoryCheck(const char* output) override { return m_real.RunMemoryCheck(output); }

  bool realPack = false;

  // 18.5 outside CueWeave projects: the external-program locate file.
  int32_t ConvertResources() override { return m_build.WriteExtLocateFile() ? kStepDone : kStepFailed; }

  // 16.2: each source of the folder assembled into its object.
  int32_t AssembleInternalSources(int32_t) override {
    for (const std::string& source : m_sources.files) {
      C_AsmAssembler assembler;
      // The project folder is an include folder of the build's blocks.
      assembler.AddIncludeFolder(C_CUFilePath(source.c_str()).GetFolder().GetText());
      const std::string object = C_CUFilePath(source.c_str()).GetPathWithoutExt() + ".oc";
      if (!assembler.Assemble(source) || !assembler.WriteObject(object)) {
        for (const AsmDiagnostic& e : assembler.Errors()) {
          ADD_FAILURE() << e.file << "(" << e.line << "): " << e.text;
        }
        return kStepFailed;
      }
    }
    m_real.SetStateFlags(m_real.GetStateFlags() | I_PipelineBuildObject::kStateInternal);
    return kStepDone;
  }

  // 20.2: no packing, the outputs delivered as they are; or the build's
  // own packing step when the test asks for it.
  int32_t Pack(const char* internal, const char* image, const char* packed, const char* object,
               PackOptionRecord** options) override {
    if (realPack) return m_real.Pack(internal, image, packed, object, options);
    std::string bytes;
    if (!internal || !packed) return kStepDone;
    return platform::ReadWholeFile(internal, &bytes) && platform::WriteWholeFile(packed, bytes) ? kStepDone
                                                                                               : kStepFailed;
  }

  // The other issues' places: done, nothing to do.
  int32_t PrepareFirmwareLibraryData() override { return kStepDone; }
  int32_t WithdrawReportOutputs() override { return kStepDone; }
  int32_t PrepareBuild(int32_t*) override {
    m_codeImage = std::string(m_real.GetProjectFolder()) + "Demo.img";
    if (!platform::WriteWholeFile(m_codeImage, realPack ? "" : "code image")) return kStepFailed;
    // The pack reads it as a linked image: one without a body.
    std::string error;
    return !realPack || WrapImageFile(m_codeImage, 0x808000, &error) ? kStepDone : kStepFailed;
  }
  int32_t GenerateClockAndTemplates(int32_t) override { return kStepDone; }
  int32_t GeneratePlayByIndexTables() override { return kStepDone; }
  int32_t AssemblePlayByIndexSources() override { return kStepDone; }
  int32_t GenerateMainInclude() override { return kStepDone; }
  int32_t WriteReservedRanges() override { return kStepDone; }
  int32_t PrepareLibrarySource() override { return kStepDone; }
  int32_t RefreshCueWeaveSettings() override { return kStepDone; }
  int32_t AssembleCueWeaveSource() override { return kStepDone; }
  int32_t AssembleExternalSources(int32_t) override { return kStepDone; }
  int32_t GenerateResourceInformation() override { return kStepDone; }
  int32_t CheckReplacedSizes() override { return kStepDone; }
  int32_t LocateResources() override { return kStepDone; }
  int32_t GetRomUseFigures(RomUseFigures*) override { return kStepDone; }
  int32_t CheckEventIndex() override { return kStepDone; }
  int32_t FinishBuildState() override { return kStepDone; }
  int32_t WriteOutputFiles() override { return kStepDone; }
  int32_t WriteProgramInformation(int32_t) override { return kStepDone; }

 private:
  C_IDEBuildK640& m_build;
  C_BuildObjectPipelineSteps m_real;
  Folder& m_sources;
  std::string m_codeImage;
};

// The map's section lines: name -> size.
std::map<std::string, int32_t> MapSections(const std::string& map) {
  std::map<std::string, int32_t> sections;
  std::istringstream lines(map.substr(map.find("\nSections\n") + 10));
  std::string line;
  std::getline(lines, line);  // the column heads
  while (std::getline(lines, line) && !line.empty()) {
    std::istringstream fields(line);
    std::string name, first, last;
    int32_t size = 0;
    fields >> name >> first >> last >> size;
    sections[name] = size;
  }
  return sections;
}

// The example project copied into a scratch folder, a build object over
// it with the assembler and linker stand-ins, ready to run the pipeline.
struct DemoWorld {
  explicit DemoWorld(Environment& environment) : env(environment) {
    root = scratch.Path();
    fs::create_directories(root / "out" / "External");
    fs::copy(fs::path(va::test::SourceDir()) / "examples" / "demo", root / "demo", fs::copy_options::recursive);
    demo = (root / "demo").string() + "/";
    out = (root / "out").string() + "/";
    // The step-16 double assembles without the translator: the example's
    // program without its script statements (whose PLAY would need the
    // resource objects at the link).
    EXPECT_TRUE(platform::WriteWholeFile(demo + "Main.asm",
                                         "\tEXTERN\tNextStep\n"
                                         "Start:\n\tSEI\n\tLDX\t#$FF\n\tTXS\n"
                                         "\tLDA\t#1\n\tSTA\tPlayIndex\n\tLDX\t#0\n"
                                         "Idle:\n\tJSR\tNextStep\n\tJMP\tIdle\n"
                                         "PlayIndex\tEQU\t$80\n"));
    host.outputFolder = out;
    host.project.intermediate = out;
    host.project.chip = host.project.variant = "K640L330";
    assembler.path = va::test::BinDir("Asm720x.so");
    linker.path = va::test::BinDir("L720x.so");
    Folder& sources = env.Kind(kFolderInternalSource);
    sources.files = {demo + "Main.asm", demo + "Tables.asm"};
    sources.linked = 1;
    sources.resolver = &assembler;
    sources.linkerResolver = &linker;
    projectFile.SetFileName((demo + "Demo.prj").c_str());
    build = new C_IDEBuildK640(&env);
    build->Attach(&host, &projectFile);
    C_IDEBuildOptionsK640* options = build->GetCurrentOptions();
    options->m_upLinkedFileName = (out + "Demo").c_str();
    options->m_upMapFile = 1;
    build->SetDefaultTableAddresses();
    // The external-program locate file reaches the linker by name, found in
    // the project's library folders.
    host.project.libraryFolders = {out + "External/"};
    options->m_upLibraryNames.Add("Demo_%External%.loc");
    host.window.lines.clear();
  }
  ~DemoWorld() { build->Release(); }
  DemoWorld(const DemoWorld&) = delete;
  DemoWorld& operator=(const DemoWorld&) = delete;

  ScratchFolder scratch;
  fs::path root;
  std::string demo, out;
  BoxRecorder boxes;
  Environment& env;
  Host host;
  Resolver assembler, linker;
  C_CUIniFile projectFile;
  C_IDEBuildK640* build = nullptr;
};

TEST(LinkEndToEnd, TheExampleBuildsAndItsMapAgreesWithTheImage) {
  Environment env;
  DemoWorld w(env);
  C_IDEBuildK640* build = w.build;
  Host& host = w.host;
  Folder& sources = env.Kind(kFolderInternalSource);
  const std::string demo = w.demo, out = w.out;
  EndToEndSteps steps(*build, sources);
  const int32_t built = C_BuildPipeline(steps).Run(0, nullptr);
  EXPECT_EQ(host.window.Texts(OUTPUT_ERROR), std::vector<std::string>{});
  EXPECT_EQ(built, 1);
  const std::string linked = steps.GetLinkedOutput();
  EXPECT_TRUE(platform::FileExists(out + "Demo.rpt"));
  std::string image, map;
  ASSERT_TRUE(platform::ReadWholeFile(linked, &image)) << linked;
  ASSERT_TRUE(platform::ReadWholeFile(C_CUFilePath(steps.GetInternalOutput()).GetPathWithoutExt() + ".map", &map));

  // The wrapped image: its body runs from bank 0's first address; the
  // sections lie one behind the other from the program start, so the used
  // bytes are the body after its leading gap.
  ASSERT_TRUE(IsWrappedImage(image));
  const std::string body = image.substr(kImageHeadSize, image.size() - kImageHeadSize - kImageTailSize);
  const size_t gap = body.find_first_not_of('\xFF');
  ASSERT_NE(gap, std::string::npos);
  const linktest::MapFigures figures = linktest::ReadMap(map);
  ASSERT_TRUE(figures.total) << map;
  EXPECT_EQ(figures.usedRom, body.size() - gap);
  EXPECT_GT(figures.usedRom, 0u);

  // SetSectionInfo of the objects: each section's size and the code total.
  linktest::Library library;
  ASSERT_NE(library.sectionInfo, nullptr) << platform::GetLoadError();
  const std::vector<std::string> objects = {demo + "Main.oc", demo + "Tables.oc"};
  int32_t total = 0;
  for (const std::string& object : objects) total += library.sectionInfo(object.c_str(), nullptr);
  EXPECT_EQ(static_cast<uint32_t>(total), figures.usedRom);
  const std::map<std::string, int32_t> sections = MapSections(map);
  EXPECT_TRUE(sections.count("CODE") && sections.count("DATA")) << map;
  for (const auto& [name, size] : sections) {
    int32_t sum = 0;
    for (const std::string& object : objects) sum += std::max(0, library.sectionInfo(object.c_str(), name.c_str()));
    EXPECT_EQ(sum, size) << name;
  }
}

// Step 20.2 in the build: the pack stand-in turns the linked program into
// the chip object image, the request form is written and registered.
class PackingEnvironment : public Environment {
 public:
  int32_t HasToolInfo() override { return 1; }
  I_BuildToolResolver* GetToolResolver() override { return &pack; }
  Resolver pack;
};

TEST(LinkEndToEnd, TheExampleIsPackedAndItsRequestFormWritten) {
  PackingEnvironment env;
  env.pack.path = va::test::BinDir("Pack720x.dll");
  DemoWorld w(env);
  EndToEndSteps steps(*w.build, env.Kind(kFolderInternalSource));
  steps.realPack = true;
  EXPECT_EQ(C_BuildPipeline(steps).Run(0, nullptr), 1);
  EXPECT_EQ(w.host.window.Texts(OUTPUT_ERROR), std::vector<std::string>{});
  const std::string packed = steps.GetLinkedOutput();
  EXPECT_TRUE(w.host.window.Has("Packing... OK."));
  std::string bytes;
  ASSERT_TRUE(platform::ReadWholeFile(packed, &bytes)) << packed;
  ASSERT_EQ(bytes.size(), 0x100000u + 290u);
  EXPECT_EQ(bytes.substr(0, 2), "KF");
  const std::string form = C_CUFilePath(packed.c_str()).GetPathWithoutExt() + ".frm";
  EXPECT_NE(ScratchFolder::Read(form).find("Chip=K640L330\n"), std::string::npos);
  EXPECT_NE(std::find(env.added.begin(), env.added.end(), form), env.added.end());
}

// Build's second argument is the place of the caller's pointer to its
// packing options, handed to the packing step as it is: the pack library
// gets the caller's fields when the place and the pointer in it are set,
// and a zeroed record when either is null.
TEST(LinkEndToEnd, ThePackTakesTheCallersOptionsThroughThePlaceOfItsPointer) {
  const platform::HMODULE library =
      platform::LoadLibrary((std::string(va::test::BuildlibsDir()) + "TestPack.so").c_str());
  ASSERT_NE(library, nullptr) << platform::GetLoadError();
  const auto setup = platform::GetProc<TestPackSetupFn>(library, "TestPackSetup");
  ASSERT_NE(setup, nullptr);
  PackOptionRecord caller = {};
  caller.hostValue08 = 0x1234;
  caller.hostValue0E = 0x0E0E0E0E;
  caller.hostValue1A = 0x1A1A1A1A;
  PackOptionRecord* callerPointer = &caller;
  PackOptionRecord* noRecord = nullptr;
  const struct {
    const char* what;
    PackOptionRecord** place;
    uint16_t value08;
    uint32_t value0E, value1A;
  } cases[] = {{"the caller's record", &callerPointer, 0x1234, 0x0E0E0E0E, 0x1A1A1A1A},
               {"a place holding no pointer", &noRecord, 0, 0, 0},
               {"no place", nullptr, 0, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const TestPackScript script;
    TestPackRecord* record = setup(&script);
    ASSERT_NE(record, nullptr);
    PackingEnvironment env;
    env.pack.path = std::string(va::test::BuildlibsDir()) + "TestPack.so";
    DemoWorld w(env);
    EndToEndSteps steps(*w.build, env.Kind(kFolderInternalSource));
    steps.realPack = true;
    EXPECT_EQ(C_BuildPipeline(steps).Run(0, c.place), 1);
    EXPECT_EQ(w.host.window.Texts(OUTPUT_ERROR), std::vector<std::string>{});
    ASSERT_EQ(record->packCalls, 1);
    // Packed fields: read by value.
    const uint16_t value08 = record->options.hostValue08;
    const uint32_t value0E = record->options.hostValue0E, value1A = record->options.hostValue1A;
    const uint32_t clock = record->options.systemClock;
    EXPECT_EQ(value08, c.value08);
    EXPECT_EQ(value0E, c.value0E);
    EXPECT_EQ(value1A, c.value1A);
    EXPECT_EQ(clock, static_cast<uint32_t>(w.build->GetSystemClock()));
  }
  platform::FreeLibrary(library);
}

}  // namespace
