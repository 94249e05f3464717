// The packing step over a scripted pack library (buildlibs/TestPack.h): the
// block and the options record it is handed, the request forms and the
// related parts' forms, the pre-code step with a fake converter, the
// external split, and the release outputs of the active definition file.
#include "BuildObjectState.h"
#include "FakeBuildHost.h"
#include "buildlibs/TestPack.h"

#include "engine/IDEBuildK640.h"
#include "engine/OTPFrmGenMgr.h"
#include "common/ScratchFolder.h"
#include "interfaces/hub/SynthLibConfig.h"
#include "interfaces/outside/ExtObjConverter.h"
#include "platform/File.h"
#include "platform/Module.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace buildtest;

namespace {

// The environment with the pack library's resolver and the withdrawals.
class PackEnvironment : public Environment {
 public:
  // These members come from the Environment base except for the withdrawals; a non-zero answer
  // here goes together with the resolver below, whose path names the library that the packing step
  // loads.
  int32_t HasToolInfo() override { return 1; }
  I_BuildToolResolver* GetToolResolver() override { return &packResolver; }
  // The names are kept in call order and repeats are not filtered out, since the cases compare the
  // whole list and expect "out.frm" in it twice. A null name is stored as an empty text, because a
  // std::string must not be built from null.
  int32_t WithdrawFile(const char* name, int32_t, int32_t) override {
    withdrawn.push_back(name ? name : "");
    return 1;
  }
  Resolver packResolver;
  std::vector<std::string> withdrawn;
};

// Records each release folder text handed to the host. A null is written as "<null>", so a call
// with null cannot pass for one with an empty text, and an empty list means that the host was not
// called.
class ReleaseHost : public Host {
 public:
  void SetReleaseFolder(const char* text) override { release.push_back(text ? text : "<null>"); }
  std::vector<std::string> release;
};

// A converter that answers as told and records the record's SIM chip.
class FakeConverter : public I_ExtObjConverter {
 public:
  // Does nothing, since the converters of the cases are static objects that nobody may delete
  // through the interface.
  void Release() override {}
  // The names are handed out whatever the answer is, cut to kExtSplitTextSize with the closing
  // zero included. Several names go into one text with commas between them, as the fixed-code case
  // does. The image must not be null, as it is turned into a std::string.
  int32_t Split(const char* image, const ExtSplitRecord* record, char*, char* names) override {
    splits.push_back(image);
    simChip = record->simChip;
    std::snprintf(names, kExtSplitTextSize, "%s", answerNames.c_str());
    return answer;
  }
  int32_t answer = 1;
  std::string answerNames;
  std::vector<std::string> splits;
  std::string simChip;
};

// The pack library of a case, loaded by the test so that its record stays.
class PackLibrary {
 public:
  // The name is appended to the folder text as it stands, so BuildlibsDir() has to end with a
  // separator. A failed load leaves a null module, which the destructor passes over.
  explicit PackLibrary(const char* name)
      : module_(platform::LoadLibrary((std::string(va::test::BuildlibsDir()) + name).c_str())) {}
  ~PackLibrary() {
    if (module_) platform::FreeLibrary(module_);
  }
  // A copy would free the same module handle twice.
  PackLibrary(const PackLibrary&) = delete;
  PackLibrary& operator=(const PackLibrary&) = delete;
  // Hands the script to the loaded library and returns the record that the library fills during
  // the later calls. It returns null when the library has no TestPackSetup entry, so the tests
  // assert the pointer before they use it. The script may be a temporary, as in Setup({}), that is
  // gone once the call is over.
  TestPackRecord* Setup(const TestPackScript& script) {
    auto setup = platform::GetProc<TestPackSetupFn>(module_, "TestPackSetup");
    return setup ? setup(&script) : nullptr;
  }

 private:
  platform::HMODULE module_;
};

// The K630 cases depend on these items. K630H320 under [Mask] names LP and K630LP160; the LP list
// holds K630LP120, K630LP160 and K630LP200, and the forms start at K630LP160, so K630LP120 gets
// none. K630LP320 under [Otp] leads back to K630H320, which gives the form "out_K630H320.frm".
// Changing an item changes the names that those cases expect.
constexpr char kSeriesCfg[] =
    "[MainBodyInfo]\nMainBodyChipSeries1=Mask\nMainBodyChipSeries2=Otp\n"
    "[Mask]\nChipItem1=K630H320,LP,K630LP160\nOTP=0\n"
    "[Otp]\nChipItem1=K630LP320,LP,K630LP320,K630H320\nOTP=1\nOTP2MaskRom=1\n"
    "[LP]\nOTPChipItem1=K630LP120\nOTPChipItem2=K630LP160\nOTPChipItem3=K630LP200\nOTPFrmMode=1\n";

// A build object over a scratch project, its library folder the scratch
// folder (for "OTPFrmGen.cfg" and the pre-code converter).
struct PackWorld {
  // The same library name serves twice: the test loads it through `pack`, and the resolver hands
  // its path to the build object. Both must reach the same loaded library, or the script would be
  // set in one and the calls recorded in another.
  explicit PackWorld(const char* library = "TestPack.so") : pack(library) {
    // The object is given up with Release() in the destructor, not with delete. It gets the
    // address of `env`, which is already constructed here because the members are made before this
    // body runs.
    build = new C_IDEBuildK640(&env);
    projectFile.SetFileName((scratch / "Demo.prj").c_str());
    host.project.intermediate = scratch.Path();
    build->Attach(&host, &projectFile);
    build->SetLibraryPath((scratch / "B720x.so").c_str());
    // No converter, and none is loaded later either.
    savedConverter = build->ExchangeObjectConverter(nullptr);
    // The path is put together exactly as in PackLibrary. A case may clear or replace it
    // afterwards, as the one for a chip without a pack library does.
    env.packResolver.path = std::string(va::test::BuildlibsDir()) + library;
    host.window.counter = nullptr;
    scratch.Write("OTPFrmGen.cfg", kSeriesCfg);
    // The linked output "Demo.bin" in the scratch folder names the release outputs.
    env.Kind(kFolderInternalSource).linked = 1;
    build->GetCurrentOptions()->m_upLinkedFileName = (scratch / "Demo").c_str();
  }
  // The body runs before the members are destroyed, so the environment, the host and the project
  // file still exist while the build object is released. The earlier converter is put back first,
  // which also takes out a fake one that a case has set.
  ~PackWorld() {
    build->ExchangeObjectConverter(savedConverter);
    build->Release();
  }
  PackWorld(const PackWorld&) = delete;
  PackWorld& operator=(const PackWorld&) = delete;

  // Sets the chip and its variant to the same name. A case that needs them to differ overwrites
  // the variant afterwards, for example chip K630LP999 with variant K630LP320.
  void SetChip(const char* chip) {
    host.project.chip = chip;
    host.project.variant = chip;
  }
  std::string Path(const std::string& name) const { return scratch / name; }
  // Passes the request on unchanged. Null arguments choose the form of the request: without
  // `external` there is no external output, and with `internal` and `packed` both null it is the
  // fixed-code call. The result comes back raw, so a case can tell 7 from 1.
  int32_t Run(const char* internal, const char* image, const char* packed, const char* external,
              PackOptionRecord** options = nullptr) {
    return build->RunPackDll(internal, image, packed, external, options);
  }
  // The common request: two images, the output "out.bin" and no external output. The texts that
  // Path() makes in the call live until the call has returned, so their pointers stay valid
  // throughout it.
  int32_t RunNamed(PackOptionRecord** options = nullptr) {
    const std::string packed = Path("out.bin");
    return Run(Path("int.img").c_str(), Path("ext.img").c_str(), packed.c_str(), nullptr, options);
  }

  // The order of the members counts: they are destroyed from the last to the first, so the library
  // is freed after the environment and the host are gone, and the scratch folder goes last of all.
  ScratchFolder scratch;
  PackLibrary pack;
  PackEnvironment env;
  ReleaseHost host;
  C_CUIniFile projectFile;
  C_IDEBuildK640* build = nullptr;
  I_ExtObjConverter* savedConverter = nullptr;
};

bool Exists(const std::string& path) { return platform::FileExists(path); }

// Makes full paths in the given order, so that a recorded list can be compared in one step, with
// its order and its repeats.
std::vector<std::string> Names(const PackWorld& w, std::initializer_list<const char*> names) {
  std::vector<std::string> out;
  for (const char* name : names) out.push_back(w.Path(name));
  return out;
}

}  // namespace

TEST(PackBlockTest, BlockAndOptionsRecordAsTheLibrarySeesThem) {
  PackWorld w;
  TestPackRecord* record = w.pack.Setup({});
  ASSERT_NE(record, nullptr);
  // An old output has to exist, or the check of packedExisted below would hold even if nothing
  // were deleted.
  w.scratch.Write("out.bin", "old");
  PackOptionRecord caller;
  // Every byte gets a pattern, so the record shows which fields are copied from the caller and
  // which are replaced. hostValue12 and hostValue16 are not set below and must arrive as
  // 0xA5A5A5A5, while the mask option, the clock and the version must not show the pattern.
  std::memset(&caller, 0xA5, sizeof caller);
  caller.hostValue08 = 0x1234;
  caller.hostValue0E = 0x0E0E0E0E;
  caller.hostValue1A = 0x1A1A1A1A;
  PackOptionRecord* callerPointer = &caller;
  ASSERT_NE(w.RunNamed(&callerPointer), 0);
  EXPECT_EQ(record->packCalls, 1);
  EXPECT_EQ(record->packedExisted, 0) << "the old packed output is deleted first";
  EXPECT_STREQ(record->block.chipVariant, "K640L330");
  EXPECT_EQ(std::string(record->block.projectPath), w.Path("Demo.prj"));
  EXPECT_EQ(record->block.errorLimit, 100);
  EXPECT_EQ(record->block.warningLimit, 100);
  EXPECT_EQ(record->block.reserved, 0u) << "the block is cleared before it is filled";
  EXPECT_EQ(record->block.spiProtectStart, 0u);
  // The external output is null in this request, so the library gets one output name. The
  // fixed-code case further down gets two.
  ASSERT_EQ(record->outputCount, 1);
  EXPECT_EQ(std::string(record->outputNames[0]), w.Path("out.bin"));
  EXPECT_EQ(std::string(record->internal), w.Path("int.img"));
  EXPECT_EQ(std::string(record->image), w.Path("ext.img"));
  // The record byte for byte: the mask option (none: 0), the clock, the
  // host's fields copied, the version 0 without a synthesis library.
  PackOptionRecord expected = {};
  expected.systemClock = static_cast<uint32_t>(w.build->GetSystemClock());
  expected.hostValue08 = 0x1234;
  expected.hostValue0E = 0x0E0E0E0E;
  expected.hostValue12 = 0xA5A5A5A5;
  expected.hostValue16 = 0xA5A5A5A5;
  expected.hostValue1A = 0x1A1A1A1A;
  // A comparison of bytes works here because the record is packed and so has no padding with
  // undefined contents.
  EXPECT_EQ(std::memcmp(&record->options, &expected, sizeof expected), 0);
  // A clock of 0 would let the comparison above pass for a clock field that was never filled.
  EXPECT_NE(expected.systemClock, 0u);
}

// The record starts with the first word of the mask option's buffer (the
// test library's defaults 10 02 00 02) whether the buffer holds 4 bytes or
// more; the bytes past it do not reach the clock. A buffer of 2 bytes has
// no first word: 0.
TEST(PackBlockTest, TheRecordTakesTheMaskOptionsFirstWord) {
  // This resolver is for the mask option's library and is separate from the one that names the
  // pack library. It is declared before the loop so that it outlives each build object that holds
  // its address.
  Resolver provider;
  provider.path = va::test::BuildlibsDir("TestMask.so");
  // The bytes 10 02 00 02 read with the low byte first give 0x02000210, for the buffer of 4 bytes
  // and for the one of 8. With the larger buffer, a copy of the whole buffer would run over into
  // the clock field, which is why the clock is compared as well.
  const struct {
    const char* chip;
    uint32_t size;
    uint32_t word;
  } cases[] = {{"K640L330-FOUR", 4, 0x02000210}, {"K640L330", 8, 0x02000210}, {"K640L330-SHORT", 2, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.chip);
    PackWorld w;
    TestPackRecord* record = w.pack.Setup({});
    ASSERT_NE(record, nullptr);
    C_MaskOption& mask = w.build->GetMaskOption();
    mask.SetProvider(&provider);
    mask.SetChip(c.chip, 1);
    // Makes sure that the chip name really gave the buffer size that the case is about; otherwise
    // the checks below would prove nothing about it.
    ASSERT_EQ(mask.GetCurrentSize(), c.size);
    ASSERT_NE(w.RunNamed(), 0);
    const uint32_t word = record->options.maskOption;  // packed fields: read by value
    const uint32_t clock = record->options.systemClock;
    EXPECT_EQ(word, c.word);
    EXPECT_EQ(clock, static_cast<uint32_t>(w.build->GetSystemClock()));
    EXPECT_NE(clock, 0u);
  }
}

TEST(PackBlockTest, SynthesisLibraryVersionAndSpiProtection) {
  PackWorld w;
  TestPackRecord* record = w.pack.Setup({});
  // The length is given because the text holds zero bytes and would otherwise end at the first
  // one. Eight bytes of "codeWLI" with its zero are followed by 02 01 34 00. In the version
  // 0x02010034 the first two bytes are the upper half and 34 00, low byte first, is the lower half
  // 0x0034; the message shows it as 2.01.34.
  const std::string library = w.scratch.Write("Synth.lib", std::string("codeWLI\0\x02\x01\x34\x00", 12));
  w.build->GetCurrentOptions()->m_synthLibFile = library.c_str();
  void* object = nullptr;
  w.host.projectData.QueryInterface(kHubSynthLibConfig, &object);
  auto* config = static_cast<I_SynthLibConfigInfoMgr*>(object);
  ASSERT_NE(config, nullptr);
  // The protection has to be switched on as well as given its range. In the first test neither is
  // done and the start in the block stays 0.
  config->SetSPIFlashBlockProtectionEnable(1);
  config->SetSPIFlashBlockProtection(0x10000, 0x2000);
  ASSERT_NE(w.RunNamed(), 0);
  const uint32_t version = record->options.libraryVersion;  // a packed field: read by value
  EXPECT_EQ(version, 0x02010034u);
  EXPECT_TRUE(w.host.window.Has("Synthesis library '" + library + "' version is 2.01.34."));
  EXPECT_EQ(record->block.spiProtectStart, 0x10000u);
  EXPECT_EQ(record->block.spiProtectSize, 0x2000u);
}

// Each row gets its own world, prepares files and the script, runs one request and compares the
// result, the information lines and the error lines. The optional check then looks at the files,
// the registrations and the library's record. The lines are compared as whole lists, so one line
// too many fails a row too.
TEST(PackStepTest, Table) {
  struct Case {
    const char* what;
    const char* library;
    // Runs before the script is handed to the library, so it may change the script, the world or
    // both. It may be null.
    std::function<void(PackWorld&, TestPackScript&)> setup;
    std::function<int32_t(PackWorld&)> run;
    int32_t result;                   // 0 or non-zero
    // "%D%" in a text stands for the scratch folder, which is known only once the world of the
    // case exists. The error texts use it in the same way.
    std::vector<std::string> infos;   // information lines, in order
    std::vector<std::string> errors;  // error lines, in order
    std::function<void(PackWorld&, TestPackRecord&)> check;
  };
  const auto named = [](PackWorld& w) { return w.RunNamed(); };
  // A row with a null check is judged by its result and its lines alone. Warnings are not compared
  // for every row, so a row that cares about them has to look at them in its check.
  const Case cases[] = {
      {"K640: the form and its K640HP330 form, withdrawn before and registered after",
       "TestPack.so",
       [](PackWorld& w, TestPackScript& s) {
         // Tells the library to write this form next to the main one. The old file of that name in
         // the folder shows that the withdrawal comes before the new form is registered.
         s.extraSuffixes[0] = "_K640HP330.frm";
         w.scratch.Write("out_K640HP330.frm", "old extra");
       },
       named, 1, {"Packing %D%int.img ...", "Packing... OK."}, {},
       [](PackWorld& w, TestPackRecord& r) {
         EXPECT_EQ(std::string(r.formName), w.Path("out.frm"));
         // The main form is withdrawn twice, before and after the extra one, while it is
         // registered once.
         EXPECT_EQ(w.env.withdrawn, Names(w, {"out.frm", "out_K640HP330.frm", "out.frm"}));
         EXPECT_EQ(w.env.added, Names(w, {"out.frm", "out_K640HP330.frm"}));
         EXPECT_EQ(w.build->GetNameList().GetCount(), 2);
       }},
      {"K640: an extra form the library does not write is deleted and not registered",
       "TestPack.so",
       [](PackWorld& w, TestPackScript&) { w.scratch.Write("out_K640HP330.frm", "old extra"); },
       named, 1, {"Packing %D%int.img ...", "Packing... OK."}, {},
       [](PackWorld& w, TestPackRecord&) {
         // The script names no extra suffix here, so a file still present would be the old one
         // left over from an earlier pack.
         EXPECT_FALSE(Exists(w.Path("out_K640HP330.frm")));
         EXPECT_EQ(w.env.added, Names(w, {"out.frm"}));
       }},
      {"Pack answering 0x10000 counts as failed", "TestPack.so",
       [](PackWorld&, TestPackScript& s) { s.packAnswer = 0x10000; }, named, 0,
       {}, {"Error: Packing %D%int.img ...", "Error: Packing Obj file failed!!"},
       [](PackWorld&, TestPackRecord& r) { EXPECT_EQ(r.formCalls, 0); }},
      {"target value 1: the pack only, the form entry not even looked up", "TestPackNoForm.so",
       [](PackWorld& w, TestPackScript& s) {
         // The library of this row has no WriteRequestForm. If the step looked the entry up for
         // this target, the error line of the next row would appear here as well.
         w.host.project.activeSubProject = 1;
         // An answer other than 1 shows that the result of the step is the library's own answer;
         // the loop compares results above 1 exactly.
         s.packAnswer = 7;
       },
       [](PackWorld& w) {
         const std::string packed = w.Path("out.bin"), ext = w.Path("ext.bin");
         return w.Run(w.Path("int.img").c_str(), w.Path("ext.img").c_str(), packed.c_str(), ext.c_str());
       },
       7,
       {"Packing %D%int.img ...", "Packing %D%ext.img ...",
        "Please use 'Code_Release' target type in project options and build to generate 'request form'.",
        "Packing... OK."},
       {}, nullptr},
      {"a library without WriteRequestForm: the pack lines, an error naming the entry", "TestPackNoForm.so",
       nullptr, named, 0, {"Packing %D%int.img ..."},
       {"Error: The pack library " + std::string(va::test::BuildlibsDir()) +
        "TestPackNoForm.so has no entry WriteRequestForm."},
       nullptr},
      {"K630 mask-ROM chip: one form per OTP part from its own entry on; only the last deleted first",
       "TestPack.so",
       [](PackWorld& w, TestPackScript& s) {
         w.SetChip("K630H320");
         // Of the two OTP forms the library writes just this one. The K630LP160 form is put there
         // by hand below and must come through with its contents.
         s.extraSuffixes[0] = "_K630LP200.frm";
         w.scratch.Write("out_K630LP160.frm", "kept");
         w.scratch.Write("out_K630LP200.frm", "old");
       },
       named, 1, {"Packing %D%int.img ...", "Packing... OK."}, {},
       [](PackWorld& w, TestPackRecord&) {
         // K630LP160 is missing from the withdrawals but present in the registrations: a form that
         // exists is registered even if it was not deleted first. Its contents "kept" prove that
         // it is still the old file.
         EXPECT_EQ(w.env.withdrawn, Names(w, {"out.frm", "out_K630LP200.frm", "out.frm"}));
         EXPECT_EQ(w.env.added, Names(w, {"out.frm", "out_K630LP160.frm", "out_K630LP200.frm"}));
         EXPECT_EQ(ScratchFolder::Read(w.Path("out_K630LP160.frm")), "kept");
       }},
      {"K630 OTP part: the mask-ROM part's form; the missing converter is a warning", "TestPack.so",
       [](PackWorld& w, TestPackScript& s) {
         w.SetChip("K630LP320");
         s.extraSuffixes[0] = "_K630H320.frm";
       },
       [](PackWorld& w) {
         // The output is named ".obj" because the pre-code step runs for this chip and refuses an
         // image that already has the extension ".bin" of its own output.
         const std::string packed = w.Path("out.obj");
         return w.Run(w.Path("int.img").c_str(), w.Path("ext.img").c_str(), packed.c_str(), nullptr);
       },
       1, {"Packing %D%int.img ...", "Packing... OK."}, {},
       [](PackWorld& w, TestPackRecord&) {
         EXPECT_EQ(w.env.added, Names(w, {"out.frm", "out_K630H320.frm"}));
         // Must be an ASSERT, since the next check reads element 0 and an empty list has none.
         ASSERT_EQ(w.host.window.Texts(OUTPUT_WARNING).size(), 1u);
         EXPECT_NE(w.host.window.Texts(OUTPUT_WARNING)[0].find("Precode Tool(" + w.Path("K630LP") + ") was not found"),
                   std::string::npos);
       }},
      {"a K630 chip that the cfg does not know: no extra form, none withdrawn or deleted",
       "TestPack.so",
       [](PackWorld& w, TestPackScript&) {
         w.SetChip("K630H320");
         // Replaces the configuration written by the constructor. The one series has no section,
         // so no related part can be found for the chip.
         w.scratch.Write("OTPFrmGen.cfg", "[MainBodyInfo]\nMainBodyChipSeries1=None\n");
         // This is the name of the extra form for K640. For a K630 chip it does not belong to the
         // step, so the file must survive untouched.
         w.scratch.Write("out_K640HP330.frm", "someone else's");
       },
       named, 1, {"Packing %D%int.img ...", "Packing... OK."}, {},
       [](PackWorld& w, TestPackRecord&) {
         EXPECT_EQ(w.env.withdrawn, Names(w, {"out.frm", "out.frm"}));
         EXPECT_EQ(w.env.added, Names(w, {"out.frm"}));
         EXPECT_TRUE(Exists(w.Path("out_K640HP330.frm")));
       }},
      {"a failed form is not hidden by a later good split", "TestPack.so",
       [](PackWorld& w, TestPackScript& s) {
         // The form fails by its answer and by the missing file, while the split that follows
         // succeeds. The result has to stay 0, so a later success must not overwrite the earlier
         // failure.
         s.formAnswer = 0;
         s.writeForm = 0;
         // Static, because the build object keeps the pointer after this function has returned and
         // uses it during the run.
         static FakeConverter converter;
         // A static object lives on when the tests are repeated in one process, so its answers and
         // records are set back first.
         converter = FakeConverter{};
         converter.answerNames = w.Path("ext_E00.bin");
         w.build->ExchangeObjectConverter(&converter);
       },
       [](PackWorld& w) {
         const std::string packed = w.Path("out.bin"), ext = w.Path("ext.bin");
         return w.Run(w.Path("int.img").c_str(), w.Path("ext.img").c_str(), packed.c_str(), ext.c_str());
       },
       0, {"Packing %D%int.img ..."}, {"Error: The request form %D%out.frm was not written."},
       nullptr},
      {"an existing external output without the object converter: no split, no line", "TestPack.so",
       nullptr,
       [](PackWorld& w) {
         const std::string packed = w.Path("out.bin"), ext = w.Path("ext.bin");
         return w.Run(w.Path("int.img").c_str(), w.Path("ext.img").c_str(), packed.c_str(), ext.c_str());
       },
       1, {"Packing %D%int.img ...", "Packing... OK."}, {}, nullptr},
      {"the fixed-code call: \"*\" first, no form, the external output split", "TestPack.so",
       [](PackWorld& w, TestPackScript&) {
         static FakeConverter converter;
         converter = FakeConverter{};
         // Two names in one text, of which just the first is a file on disk. The check expects
         // that one to be registered and "gone.bin" not to be.
         converter.answerNames = w.Path("ext_E00.bin") + "," + w.Path("gone.bin");
         w.scratch.Write("ext_E00.bin", "part");
         w.build->ExchangeObjectConverter(&converter);
         w.SetChip("K630LP320");  // the pre-code step is skipped without an image
       },
       [](PackWorld& w) {
         const std::string ext = w.Path("ext.bin");
         return w.Run(nullptr, w.Path("ext.img").c_str(), nullptr, ext.c_str());
       },
       1, {"Packing... OK."}, {},
       [](PackWorld& w, TestPackRecord& r) {
         // The library sees two outputs although the packed name is null: "*" takes its place, and
         // the external output follows.
         ASSERT_EQ(r.outputCount, 2);
         EXPECT_STREQ(r.outputNames[0], "*");
         EXPECT_EQ(r.internalCount, 0);
         EXPECT_EQ(r.formCalls, 0);
         EXPECT_EQ(w.env.added, Names(w, {"ext_E00.bin"}));
         // The count is two although one file was registered, so this list does not follow the
         // registrations one to one.
         EXPECT_EQ(w.build->GetNameList().GetCount(), 2);
         // The chip has a pre-code body and its converter is missing, so a pre-code step that ran
         // here would have left its warning.
         EXPECT_TRUE(w.host.window.Texts(OUTPUT_WARNING).empty());
       }},
      {"a SIM chip name too long for its field: refused, no split", "TestPack.so",
       [](PackWorld& w, TestPackScript&) {
         static FakeConverter converter;
         converter = FakeConverter{};
         w.build->ExchangeObjectConverter(&converter);
         void* object = nullptr;
         w.host.projectData.QueryInterface(kHubSynthLibConfig, &object);
         // The name has 17 characters against a limit of 15. It is refused, not cut, and the row
         // expects no "Packing... OK." line.
         static_cast<I_SynthLibConfigInfoMgr*>(object)->SetSIMChip("SIMCHIP-ABCDEFGHI");
       },
       [](PackWorld& w) {
         const std::string ext = w.Path("ext.bin");
         return w.Run(nullptr, w.Path("ext.img").c_str(), nullptr, ext.c_str());
       },
       0, {}, {"Error: The SIM chip name SIMCHIP-ABCDEFGHI is longer than 15 characters."},
       nullptr},
      {"a failed split: its two lines and 0", "TestPack.so",
       [](PackWorld& w, TestPackScript&) {
         static FakeConverter converter;
         converter = FakeConverter{};
         converter.answer = 0;
         w.build->ExchangeObjectConverter(&converter);
       },
       [](PackWorld& w) {
         const std::string ext = w.Path("ext.bin");
         return w.Run(nullptr, w.Path("ext.img").c_str(), nullptr, ext.c_str());
       },
       0, {},
       {"Error: Spliting and packing external Obj file failed!!",
        "Error: Please check ext SIM chip ROM size enough or not."},
       nullptr},
      {"a chip that names no pack library", "TestPack.so",
       [](PackWorld& w, TestPackScript&) { w.env.packResolver.path.clear(); }, named, 0, {},
       {"Error: The chip K640L330 names no pack library."},
       [](PackWorld&, TestPackRecord& r) { EXPECT_EQ(r.packCalls, 0); }},
      {"a variant of 20 characters is refused, the old output kept", "TestPack.so",
       [](PackWorld& w, TestPackScript&) {
         // Eight characters, a hyphen and eleven more make 20, one above the limit of 19. The chip
         // itself keeps its default name.
         w.host.project.variant = "K640L330-ABCDEFGHIJK";
         w.scratch.Write("out.bin", "old");
       },
       named, 0, {},
       {"Error: The chip variant K640L330-ABCDEFGHIJK is longer than 19 characters; nothing is packed."},
       [](PackWorld& w, TestPackRecord& r) {
         EXPECT_EQ(r.packCalls, 0);
         // The refusal has to come before the old output is deleted; otherwise a request that
         // packs nothing would also destroy the last good result.
         EXPECT_EQ(ScratchFolder::Read(w.Path("out.bin")), "old");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new world for each row, so files, registrations and lines of one row cannot reach the
    // next.
    PackWorld w(c.library);
    TestPackScript script;
    if (c.setup) c.setup(w, script);
    // Comes after the setup, which may still change the script, and before the run, which uses it.
    TestPackRecord* record = w.pack.Setup(script);
    ASSERT_NE(record, nullptr);
    // Drops the lines that the preparation may have written, so the lists below hold those of the
    // run.
    w.host.window.lines.clear();
    const int32_t result = c.run(w);
    // Compared as zero against non-zero first, since most rows care about success alone. The exact
    // value is compared below when the row asks for more than 1.
    EXPECT_EQ(result != 0, c.result != 0);
    if (c.result > 1) {
      EXPECT_EQ(result, c.result);
    }
    const auto expand = [&w](const std::vector<std::string>& texts) {
      std::vector<std::string> out;
      for (std::string text : texts) {
        // Replaces the first mark of a text, which is enough here because no text of this table
        // has two.
        const size_t at = text.find("%D%");
        if (at != std::string::npos) text.replace(at, 3, w.scratch.Path());
        out.push_back(text);
      }
      return out;
    };
    EXPECT_EQ(w.host.window.Texts(OUTPUT_INFO), expand(c.infos));
    EXPECT_EQ(w.host.window.Texts(OUTPUT_ERROR), expand(c.errors));
    if (c.check) c.check(w, *record);
  }
}

// ---- The pre-code step ----------------------------------------------------------

namespace {

// A converter that records its arguments, prints 200 KiB of lines, writes
// the ".bin" of `binSize` bytes 0xFF (none when negative) with the checksum
// file of that whole ".bin", and exits with `code`.
void WriteConverter(PackWorld& w, int code, long binSize, mode_t mode = 0755) {
  // The output is larger than the usual 64 KiB buffer of a pipe. A caller that waited for the exit
  // before reading would block for good, and one that read a single buffer would lose the end. The
  // two arguments go into "args.txt" with a bar between them, so a path with spaces that was split
  // would show.
  std::string script =
      "#!/bin/sh\n"
      "printf '%s|%s' \"$1\" \"$2\" > \"" + w.Path("args.txt") + "\"\n"
      "i=0; while [ $i -lt 2600 ]; do echo \"line $i of the converter's output, padded to a hundred bytes....................\"; i=$((i+1)); done\n";
  // A negative size writes neither the image nor the checksum file, which lets a case see what
  // becomes of the old ones.
  if (binSize >= 0) {
    char sum[16];
    // All bytes are 0xFF, so the sum is the size times 0xFF: 100 bytes give 25500, that is 0x639C.
    std::snprintf(sum, sizeof sum, "0x%X", static_cast<unsigned>(binSize * 0xFF));
    // "${1%.*}" cuts the last extension off the image's path, so "out.obj" leads to "out.bin". The
    // zeros from /dev/zero are turned into 0xFF by tr, where octal 377 is 255.
    script += "head -c " + std::to_string(binSize) + " /dev/zero | tr '\\0' '\\377' > \"${1%.*}.bin\"\n";
    script += "printf '" + std::string(sum) + "' > \"${1%.*}_bin.chk\"\n";
  }
  // The last line is printed after the files are written and marks the end of the output, so the
  // log can be checked for being complete.
  script += "echo 'the last line'\nexit " + std::to_string(code) + "\n";
  // The name and the place are those where the step looks for the converter of a K630LP chip: next
  // to the build library. The mode set afterwards decides whether it can be started.
  const std::string path = w.scratch.Write("K630LP", script);
  ::chmod(path.c_str(), mode);
}

// A missing file and an empty one both give 0, so a check for a size above 0 also proves that the
// file exists.
uint64_t SizeOf(const std::string& path) {
  uint64_t size = 0;
  return platform::GetFileSize(path, &size) ? size : 0;
}

}  // namespace

// Calls the pre-code step directly, without a pack before it. Each row sets up a converter script,
// the chip and old files, and then looks at what the step left in the folder. The result is
// compared exactly here, not just as zero or non-zero.
TEST(PrecodeToolTest, Table) {
  // 0x100000 less 0x800 is 0xFF800 bytes, the size to which a larger image of this chip is cut.
  constexpr uint64_t kK630LP320Size = 0x100000 - 0x800;  // the ROM less the part's own tail
  struct Case {
    const char* what;
    const char* chip;
    // With 1 the step runs; the row with 2 shows that it then leaves the files alone.
    int32_t modeCode;
    std::function<void(PackWorld&)> setup;
    const char* image;  // in the scratch folder
    int32_t result;
    std::vector<std::string> errors;
    std::function<void(PackWorld&)> check;
  };
  const Case cases[] = {
      {"exit 0 and a larger .bin: cut to the chip's size; the command line as documented", "K630LP320", 1,
       [](PackWorld& w) {
         WriteConverter(w, 0, 0x100000);
         w.scratch.Write("out_OTPPrecode.log", "old log");
       },
       "out.obj", 1, {},
       [&](PackWorld& w) {
         // The converter wrote 0x100000 bytes, so 0x800 bytes are cut off the end.
         EXPECT_EQ(SizeOf(w.Path("out.bin")), kK630LP320Size);
         EXPECT_EQ(ScratchFolder::Read(w.Path("args.txt")), w.Path("out.obj") + "|K630LP320");
         // The old log goes even when the converter succeeds, so a log in the folder belongs to a
         // failed run.
         EXPECT_FALSE(Exists(w.Path("out_OTPPrecode.log")));
         // The checksum file describes the .bin that the cut left (0xFF800
         // bytes 0xFF), not the converter's whole image (0xFF00000).
         EXPECT_EQ(ScratchFolder::Read(w.Path("out_bin.chk")), "0xFE80800");
       }},
      {"exit 0 and a smaller .bin: left as it is, its checksum file with it", "K630LP320", 1,
       [](PackWorld& w) { WriteConverter(w, 0, 100); }, "out.obj", 1, {},
       [](PackWorld& w) {
         EXPECT_EQ(SizeOf(w.Path("out.bin")), 100u);
         EXPECT_EQ(ScratchFolder::Read(w.Path("out_bin.chk")), "0x639C");
       }},
      {"exit 0 without a .bin: the old .bin and its checksum file gone, none written", "K630LP320", 1,
       [](PackWorld& w) {
         WriteConverter(w, 0, -1);
         // Files of an earlier run. Both must go before the converter starts, or they would pass
         // for the output of a run that wrote nothing.
         w.scratch.Write("out.bin", "old");
         w.scratch.Write("out_bin.chk", "0x3A0");
       },
       "out.obj", 1, {},
       [](PackWorld& w) {
         EXPECT_FALSE(Exists(w.Path("out.bin")));
         EXPECT_FALSE(Exists(w.Path("out_bin.chk")));
       }},
      {"spaces in the paths", "K630LP320", 1,
       [](PackWorld& w) {
         WriteConverter(w, 0, 0x100000);
         // The folder has to exist beforehand, since the converter script writes its image there
         // and makes no folders.
         platform::CreateDirectory(w.Path("my songs"));
       },
       "my songs/a b.obj", 1, {},
       [&](PackWorld& w) {
         EXPECT_EQ(SizeOf(w.Path("my songs/a b.bin")), kK630LP320Size);
         // The path arrives as one argument in spite of its spaces, and the variant as the second.
         EXPECT_EQ(ScratchFolder::Read(w.Path("args.txt")), w.Path("my songs/a b.obj") + "|K630LP320");
       }},
      {"exit 1: the whole output in the log, an error line naming it, nothing cut", "K630LP320", 1,
       [](PackWorld& w) {
         WriteConverter(w, 1, 0x100000);
         w.scratch.Write("out_OTPPrecode.log", "old log");
       },
       "out.obj", 0, {"Error: The pre-code converter failed (exit code 1); see %D%out_OTPPrecode.log."},
       [](PackWorld& w) {
         const std::string log = ScratchFolder::Read(w.Path("out_OTPPrecode.log"));
         EXPECT_GT(log.size(), 200u * 1024u);
         // The log begins with the first line of this run, so the old log was replaced and not
         // added to.
         EXPECT_EQ(log.substr(0, 12), "line 0 of th");
         EXPECT_EQ(log.substr(log.size() - 14), "the last line\n");
         // After a failure the image keeps the size that the converter gave it; the cut belongs to
         // a successful run.
         EXPECT_EQ(SizeOf(w.Path("out.bin")), 0x100000u);
       }},
      {"exit 2 without a .bin: the log, the old .bin gone", "K630LP320", 1,
       [](PackWorld& w) {
         WriteConverter(w, 2, -1);
         w.scratch.Write("out.bin", "old");
       },
       "out.obj", 0, {"Error: The pre-code converter failed (exit code 2); see %D%out_OTPPrecode.log."},
       [](PackWorld& w) { EXPECT_FALSE(Exists(w.Path("out.bin"))); }},
      {"a converter that cannot start", "K630LP320", 1,
       [](PackWorld& w) { WriteConverter(w, 0, 10, 0644); }, "out.obj", 0,
       {"Error: The pre-code converter %D%K630LP could not be started."}, nullptr},
      {"a path the command line cannot carry", "K630LP320", 1,
       [](PackWorld& w) {
         WriteConverter(w, 0, 10);
         // The old output shows that the refusal comes before any file is deleted. The quotation
         // mark in the name is what the command line cannot carry.
         w.scratch.Write("a\"b.bin", "old");
       },
       "a\"b.obj", 0,
       {"Error: The pre-code command line cannot carry %D%K630LP, %D%a\"b.obj or the variant 'K630LP320'."},
       [](PackWorld& w) { EXPECT_TRUE(Exists(w.Path("a\"b.bin"))); }},
      {"an image named like the converter's output is not handed over", "K630LP320", 1,
       [](PackWorld& w) {
         WriteConverter(w, 0, 10);
         // Here the image and the converter's output would be one and the same file. Deleting the
         // old output first would destroy the packed image before it was read.
         w.scratch.Write("out.bin", "packed");
       },
       "out.bin", 0,
       {"Error: The packed image %D%out.bin has the extension of the pre-code output; it is not converted."},
       [](PackWorld& w) { EXPECT_EQ(ScratchFolder::Read(w.Path("out.bin")), "packed"); }},
      {"the converter missing: a warning, the step goes on", "K630LP320", 1,
       [](PackWorld& w) { w.scratch.Write("out.bin", "old"); }, "out.obj", 1, {},
       [](PackWorld& w) {
         EXPECT_EQ(w.host.window.Texts(OUTPUT_WARNING),
                   std::vector<std::string>{"Warning: Precode Tool(" + w.Path("K630LP") + ") was not found. The file \"" +
                                            w.Path("out.bin") +
                                            "\" was not processed and will not be able to write to EVB."});
         // Without a converter the old output is kept, unlike in the rows where a converter runs
         // and it is deleted first.
         EXPECT_EQ(ScratchFolder::Read(w.Path("out.bin")), "old");
       }},
      {"a chip unknown to the chip table: an error line, nothing cut", "K630LP999", 1,
       [](PackWorld& w) {
         // The chip and the variant differ on purpose: the size is looked up by the chip, which is
         // unknown, while the variant stays a known name.
         w.host.project.variant = "K630LP320";
         WriteConverter(w, 0, 0x100000);
       },
       "out.obj", 0, {"Error: The ROM size of chip K630LP999 is unknown; %D%out.bin is not cut to it."},
       [](PackWorld& w) { EXPECT_EQ(SizeOf(w.Path("out.bin")), 0x100000u); }},
      {"a chip without the pre-code body: nothing touched", "K630H320", 1,
       [](PackWorld& w) {
         WriteConverter(w, 0, 10);
         w.scratch.Write("out.bin", "old");
       },
       "out.obj", 1, {},
       [](PackWorld& w) {
         EXPECT_EQ(ScratchFolder::Read(w.Path("out.bin")), "old");
         // The argument file is written by the script itself, so its absence proves that the
         // converter was not started.
         EXPECT_FALSE(Exists(w.Path("args.txt")));
       }},
      {"mode code 2: nothing touched", "K630LP320", 2,
       [](PackWorld& w) {
         WriteConverter(w, 0, 10);
         w.scratch.Write("out.bin", "old");
       },
       "out.obj", 1, {}, [](PackWorld& w) { EXPECT_EQ(ScratchFolder::Read(w.Path("out.bin")), "old"); }},
      {"no image (the fixed code): skipped", "K630LP320", 1,
       [](PackWorld& w) { WriteConverter(w, 0, 10); }, "", 1, {},
       [](PackWorld& w) {
         EXPECT_FALSE(Exists(w.Path("args.txt")));
         EXPECT_FALSE(Exists(platform::GetCurrentDirectory() + "_OTPPrecode.log"));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PackWorld w;
    w.SetChip(c.chip);
    w.host.project.modeCode = c.modeCode;
    // Runs after the chip and the mode are set, so a row can still overwrite the variant.
    c.setup(w);
    w.host.window.lines.clear();
    // An empty name must stay empty: Path("") would give the scratch folder, and the row without
    // an image would test something else.
    const std::string image = *c.image ? w.Path(c.image) : "";
    EXPECT_EQ(w.build->RunPrecodeTool(image.c_str()), c.result);
    std::vector<std::string> errors;
    for (std::string text : c.errors) {
      // Replaces every mark, as a text of this table can hold two, such as the one that names the
      // converter and the image.
      for (size_t at; (at = text.find("%D%")) != std::string::npos;) text.replace(at, 3, w.scratch.Path());
      errors.push_back(text);
    }
    EXPECT_EQ(w.host.window.Texts(OUTPUT_ERROR), errors);
    if (c.check) c.check(w);
  }
}

// ---- Release outputs and the options file -------------------------------------------

TEST(ReleaseOutputsTest, ReleaseFolderText) {
  // The definition file's name is compared with the project's without its folder, its extension or
  // regard to case. "SONGS.nres" next to "songs.prj" gives the plain folder, while
  // "defs/hits.nres" adds "hits" and drops "defs". No definition file, empty or null, counts like
  // the project's own.
  const struct {
    const char* definition;
    const char* project;
    const char* text;
  } cases[] = {
      {"/p/songs.nres", "/p/songs.prj", "Code_Release"},
      {"/p/SONGS.nres", "/p/songs.prj", "Code_Release"},
      {"/p/defs/hits.nres", "/p/songs.prj", "Code_Release\\hits"},
      {"", "/p/songs.prj", "Code_Release"},
      {nullptr, "/p/songs.prj", "Code_Release"},
  };
  for (const auto& c : cases) {
    // The message replaces a null, which must not be streamed as a C string.
    EXPECT_EQ(C_IDEBuildK640::ReleaseFolderText(c.definition, c.project), c.text) << (c.definition ? c.definition : "null");
  }
}

// Each row starts with one active definition file and activates another or none. It checks that
// the old outputs are withdrawn, that those present are registered again, that the host gets the
// folder text and that a rebuild is asked for. A row whose file does not change must do none of
// this.
TEST(ReleaseOutputsTest, ActivationMovesTheReleaseOutputs) {
  struct Case {
    const char* what;
    const char* chip;
    const char* before;     // the active file before ("" none)
    const char* activate;   // "" clears
    std::vector<const char*> existing;  // files of the base name's folder, by suffix
    int32_t mapFile;
    std::vector<std::string> release;   // texts handed to the host
    std::vector<std::string> added;     // suffixes registered
    bool notice;
  };
  // Files are registered in the order form, second form, ".rpt", ".map", and just those that
  // exist. For K640L330 ".frm" appears twice and the K640HP330 form not at all, R720A registers
  // both forms, and K720L330 has a single one. The map also needs mapFile to be set.
  const Case cases[] = {
      {"another definition file: the old target withdrawn, the new registered, the folder made",
       "K640L330", "Demo.nres", "hits.nres", {".frm", "_K640HP330.frm", ".rpt", ".map"}, 1,
       {"Code_Release\\hits"}, {".frm", ".frm", ".rpt", ".map"}, true},
      {"the project's own name; no map without IsMapFile", "K640L330", "hits.nres", "DEMO.nres",
       {".frm", ".rpt", ".map"}, 0, {"Code_Release"}, {".frm", ".frm", ".rpt"}, true},
      {"R720: the K640HP330 form as second name", "R720A", "", "Demo.nres", {".frm", "_K640HP330.frm"}, 0,
       {"Code_Release"}, {".frm", "_K640HP330.frm"}, true},
      {"K720L: no second name", "K720L330", "", "Demo.nres", {".frm", "_K640HP330.frm"}, 0, {"Code_Release"},
       {".frm"}, true},
      {"clearing", "K640L330", "hits.nres", "", {".rpt"}, 0, {"Code_Release"}, {".rpt"}, true},
      {"the same file in another case: nothing", "K640L330", "hits.nres", "HITS.NRES", {".frm"}, 0, {}, {},
       false},
      {"nothing to clear: nothing", "K640L330", "", "", {".frm"}, 0, {}, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The build object takes the main window when it is made.
    OutputWindow notices;
    // The window is declared before the world and so outlives it, as the build object may hold on
    // to it until its release.
    platform::SetMainWindow(&notices);
    PackWorld w;
    w.SetChip(c.chip);
    w.build->GetCurrentOptions()->m_upMapFile = c.mapFile;
    Lifecycle(*w.build).ActiveDefinitionFile() = *c.before ? w.Path(c.before).c_str() : "";
    char output[kBuildPathBufferSize] = {};
    // The base name comes from the build object, so the files made below carry the names that the
    // activation will look for.
    ASSERT_EQ(w.build->CheckFileName(output), 1);
    const std::string base = C_CUFilePath(output).GetPathWithoutExt();
    for (const char* suffix : c.existing) w.scratch.Write(C_CUFilePath((base + suffix).c_str()).GetFileName(), "x");
    w.env.giveOutputFiles = true;
    // The upper-case extension shows that the target's files are recognised without regard to
    // case. "Main.asm" is among the outputs too, but it is no release output and must not be
    // withdrawn.
    w.env.outputFiles.Add((base + ".FRM").c_str());
    w.env.outputFiles.Add(w.Path("Main.asm").c_str());
    w.env.outputFiles.Add((base + ".map").c_str());
    // Set to 0 so that the 1 expected below can come from the activation alone.
    w.host.state.rebuild = 0;
    // Null is what clears the active file; the rows write it as an empty text.
    w.build->ActivateDefinitionFile(*c.activate ? w.Path(c.activate).c_str() : nullptr, 1);
    // Taken back before the checks, as `notices` ends with this pass of the loop and the next pass
    // sets its own.
    platform::SetMainWindow(nullptr);
    EXPECT_EQ(w.host.release, c.release);
    std::vector<std::string> added;
    for (const std::string& a : c.added) added.push_back(base + a);
    EXPECT_EQ(w.env.added, added);
    // An empty list marks the rows where nothing changes. They stop here, because the checks that
    // follow are for a real change.
    if (c.release.empty()) {
      EXPECT_TRUE(w.env.withdrawn.empty());
      continue;
    }
    EXPECT_EQ(w.env.withdrawn, (std::vector<std::string>{base + ".FRM", base + ".map"}));
    EXPECT_EQ(w.host.state.rebuild, 1);
    EXPECT_EQ(Lifecycle(*w.build).ActiveDefinitionFile(), *c.activate ? w.Path(c.activate) : "");
    EXPECT_EQ(notices.notices, c.notice ? std::vector<int>{16} : std::vector<int>{});
  }
}

TEST(ReleaseOutputsTest, TheReleaseFolderIsMadeBelowTheIntermediateFolder) {
  PackWorld w;
  // Neither the file nor the folder "defs" exists, so the activation works from the name alone.
  // Both levels, "Code_Release" and "hits", have to be made. The host's text has a backslash
  // between them, while the folder on disk is found with a slash.
  w.build->ActivateDefinitionFile(w.Path("defs/hits.nres").c_str(), 0);
  EXPECT_TRUE(platform::IsDirectory(w.Path("Code_Release/hits")));
  EXPECT_EQ(w.host.release, std::vector<std::string>{"Code_Release\\hits"});
}

// Asking for the target types also sets the active definition file anew from the project file, so
// each row checks both: the one type returned and the file that is active afterwards.
TEST(ReleaseOutputsTest, TargetTypesRefreshTheActiveFileFromTheProjectFile) {
  struct Case {
    const char* what;
    std::string section;  // the resource folder's section of the project file
    // Angle brackets mark a path that is expected as it stands; without them the name is taken to
    // be in the scratch folder.
    const char* active;   // the active file afterwards, in the scratch folder ("" none)
    const char* type;
  };
  const Case cases[] = {
      {"the listed entry of Active_File, resolved against the project's folder",
       "Active_File=hits.nres\nFile1=defs\\hits.nres,C:\\old\\defs\\hits.nres\nFile2=Demo.nres,Demo.nres\n",
       "defs/hits.nres", "Code_Release\\hits"},
      {"an entry that does not resolve keeps its stored path",
       "Active_File=gone.nres\nFile1=defs\\gone.nres,stored/gone.nres\n", "<stored/gone.nres>",
       "Code_Release\\gone"},
      {"no matching entry: the active file stays", "Active_File=other.nres\nFile1=defs\\hits.nres,x\\hits.nres\n",
       "Demo.nres", "Code_Release"},
      {"no Active_File: the active file stays", "File1=defs\\hits.nres,x\\hits.nres\n", "Demo.nres", "Code_Release"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PackWorld w;
    platform::CreateDirectory(w.Path("defs"));
    // The one definition file on disk. "defs\hits.nres" therefore resolves and its stored "C:\old"
    // path is not used, while "defs\gone.nres" does not resolve and falls back on its stored path.
    w.scratch.Write("defs/hits.nres", "");
    const std::string project = w.scratch.Write("Demo.prj", "[Resources]\n" + c.section);
    C_CUIniFile file(project.c_str());
    ASSERT_TRUE(file.Load());
    // Set beforehand, so the rows without a matching entry can show that it stays. It shares the
    // project's name, which is why they expect the plain "Code_Release".
    Lifecycle(*w.build).ActiveDefinitionFile() = w.Path("Demo.nres").c_str();
    C_CUStringList types;
    w.build->GetTargetTypes(&types, &file);
    ASSERT_EQ(types.GetCount(), 1);
    EXPECT_STREQ(types.GetAt(0), c.type);
    const std::string active = c.active;
    // Takes the first and the last character off, so "<stored/gone.nres>" becomes
    // "stored/gone.nres".
    const std::string expected = active[0] == '<' ? active.substr(1, active.size() - 2) : w.Path(active);
    // The paths are compared as files and not as texts, since the project file writes its
    // separators as backslashes.
    EXPECT_TRUE(SameFilePath(Lifecycle(*w.build).ActiveDefinitionFile().GetText(), expected.c_str()))
        << Lifecycle(*w.build).ActiveDefinitionFile();
  }
}

TEST(ReleaseOutputsTest, OptionsFileThroughThePackStandIn) {
  PackWorld w;
  // This library has the entry WriteOptionsToFile, which TestPack.so lacks. The second half of the
  // test goes back to TestPack.so for that reason.
  w.env.packResolver.path = std::string(va::test::BinDir()) + "Pack720x.dll";
  char output[kBuildPathBufferSize] = {};
  ASSERT_EQ(w.build->CheckFileName(output), 1);
  const std::string settings = w.Path("settings.ini");
  ASSERT_EQ(w.build->WriteOptionsToFile(settings.c_str()), 1);
  char clock[16];
  std::snprintf(clock, sizeof clock, "%d", w.build->GetSystemClock());
  // The request form is the output's path with ".frm" as its extension. The mask option, the
  // library version and the host's values are all 0, as the test sets no mask option provider, no
  // synthesis library and no record of the caller. The clock is written in decimal, so it is
  // formatted the same way above.
  EXPECT_EQ(ScratchFolder::Read(settings),
            "[PackOptions]\nChip=K640L330\nRequestForm=" + C_CUFilePath(output).GetPathWithoutExt() +
                ".frm\nMaskOption=00000000\nSystemClock=" + clock +
                "\nValue08=0\nLibraryVersion=00000000\nValue0E=0\nValue12=0\nValue16=0\nValue1A=0\n");
  // A library without the entry: 0 and a line naming it; nothing written.
  w.env.packResolver.path = std::string(va::test::BuildlibsDir()) + "TestPack.so";
  EXPECT_EQ(w.build->WriteOptionsToFile(w.Path("other.ini").c_str()), 0);
  EXPECT_TRUE(w.host.window.Has("Error: The options library " + w.env.packResolver.path +
                                " has no entry WriteOptionsToFile."));
  EXPECT_FALSE(Exists(w.Path("other.ini")));
}
