// The stand-ins of the resource service (Assetvault) and the sentence-list
// generator (GSen640x), loaded from the output folder as the build loads
// them: what they check and what they write.
#include "ServiceLibrary.h"
#include "common/CUStringList.h"
#include "interfaces/tools/AssetvaultApi.h"
#include "interfaces/tools/GSen640xApi.h"
#include "platform/File.h"
#include "project/ModuleStatInfoMgr.h"
#include "support/TestPaths.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// One stand-in library, mapped for the life of the object.
class Library {
 public:
  // RTLD_LOCAL keeps the library's entries out of the global lookup, so they are reached through
  // this handle. A failed load leaves it null; Get then returns null, which the tests assert
  // against.
  explicit Library(const char* name)
      : handle_(dlopen((std::string(va::test::BinDir()) + name + ".so").c_str(), RTLD_NOW | RTLD_LOCAL)) {}
  ~Library() {
    // Entries and services obtained from the library are invalid after this, so the tests declare
    // it first and it is destroyed last.
    if (handle_) dlclose(handle_);
  }
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;
  template <typename Fn>
  Fn Get(const char* entry) const {
    // The check matters: glibc takes a null handle as RTLD_DEFAULT and would search the whole
    // process for the name.
    return handle_ ? reinterpret_cast<Fn>(dlsym(handle_, entry)) : nullptr;
  }

 private:
  void* handle_;
};

}  // namespace

TEST(AssetvaultStandIn, OperationsNeedTheChipAndTheirInputs) {
  Library library("Assetvault");
  auto create = library.Get<CreateAssetvaultInstanceFn>(kAssetvaultEntry);
  ASSERT_NE(create, nullptr);
  EXPECT_EQ(create(nullptr, nullptr, "K640L330", nullptr), 0);
  C_ModuleStatInfoMgr hub;
  I_Assetvault* service = nullptr;
  ASSERT_EQ(create(&service, &hub, "K640L330", nullptr), 1);
  ASSERT_NE(service, nullptr);
  TempFolder temp;
  const std::string file = temp.Path() + "Talk.asm";
  ASSERT_TRUE(platform::WriteWholeFile(file, "\tRTS\n"));
  hub.AddResInfo("/snd/Hello.wav", file.c_str(), 1);

  I_AssetvaultResourceSet* set = nullptr;
  I_AssetvaultInstrumentSet* instruments = nullptr;
  // Before operation 9 every set operation is refused.
  EXPECT_EQ(service->FillResourceSet(&set, file.c_str(), "K640L330", 0, 0, 0, 0), 0);
  EXPECT_EQ(service->FillInstrumentSet(&instruments, file.c_str(), "K640L330", 0, 0, 0), 0);
  EXPECT_EQ(service->SelectChip(""), 0);
  // Lower case is accepted, and the later calls with K640L330 count as the same chip.
  ASSERT_EQ(service->SelectChip("k640l330"), 1);
  // Each refused row spoils one input. The good row comes last, so set is filled when the checks
  // after the loop use it.
  const struct {
    const char* what;
    bool withSet;
    const char* name;
    const char* chip;
    int32_t result;
  } cases[] = {
      {"no set address", false, file.c_str(), "K640L330", 0},
      {"no name", true, "", "K640L330", 0},
      {"another chip", true, file.c_str(), "R720Q", 0},
      {"an unreadable file", true, "/no/such/file.asm", "K640L330", 0},
      {"the file", true, file.c_str(), "K640L330", 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(service->FillResourceSet(c.withSet ? &set : nullptr, c.name, c.chip, 0, 0, 0, 0),
              c.result)
        << c.what;
  }
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set->GetCount(), 1);
  EXPECT_EQ(std::string(set->GetResourceName(0)), "/snd/Hello.wav");
  EXPECT_EQ(set->GetResourceName(1), nullptr);
  // Opened by its name in other letters; refreshed from the project data.
  I_AssetvaultResourceSet* opened = nullptr;
  // No second set is made: the call hands back the one already filled for Talk.asm.
  ASSERT_EQ(service->OpenResourceSet(&opened, (temp.Path() + "TALK.ASM").c_str()), 1);
  EXPECT_EQ(opened, set);
  EXPECT_EQ(service->OpenResourceSet(&opened, "/no/other.asm"), 0);
  hub.AddResInfo("/snd/Bye.wav", file.c_str(), 2);
  // A sound added to the hub after the fill appears once the set is updated, so the count goes
  // from 1 to 2. The fill itself is not in the update count.
  ASSERT_EQ(service->UpdateResourceSet(&set, file.c_str(), "K640L330", 0, 0, 0), 1);
  EXPECT_EQ(set->GetCount(), 2);
  EXPECT_EQ(set->GetUpdateCount(), 1);
  // A set that is not the service's is refused.
  I_AssetvaultResourceSet* stranger = reinterpret_cast<I_AssetvaultResourceSet*>(&hub);
  // The address is that of the hub, so a virtual call through it as a resource set would be
  // undefined. The service has to turn it down without using it as one.
  EXPECT_EQ(service->UpdateResourceSet(&stranger, file.c_str(), "K640L330", 0, 0, 0), 0);

  ASSERT_EQ(service->FillInstrumentSet(&instruments, file.c_str(), "K640L330", 0, 0, 0), 1);
  ASSERT_NE(instruments, nullptr);
  EXPECT_EQ(instruments->AddInstrument(nullptr), 0);
  EXPECT_EQ(instruments->AddDrum(nullptr), 0);
  EXPECT_EQ(instruments->HasInstrument(0), 0);
  EXPECT_EQ(instruments->GetInstrumentCount(), 0);
  // The notifications count what they received.
  EXPECT_EQ(service->Notify5(7), 1);
  EXPECT_EQ(service->Notify5(7), 2);
  // Notify7 starts at 1 after two calls of Notify5, so the two are counted apart.
  EXPECT_EQ(service->Notify7(0), 1);
  service->Release();
}

TEST(GSen640xStandIn, WritesEachSideAndRefusesBadInput) {
  Library library("GSen640x");
  auto generate = library.Get<GenerateSentenceListFn>(kGSen640xEntry);
  ASSERT_NE(generate, nullptr);
  TempFolder temp;
  C_ModuleStatInfoMgr hub;
  // The name becomes the label in the written source and the key its comment. No memory is set
  // here, so the sentence goes to the internal file.
  hub.AddAudioEquInfo("(Hello)", "/p/A.asm", 1)->SetName("_$00000001$_");
  I_PrjStatAudioEquInfo* outside = hub.AddAudioEquInfo("(Bye)", "/p/A.asm", 2);
  outside->SetName("_$00000002$_");
  // SetMemory belongs to another interface of the equation, so that is queried by its id first. A
  // value of 1 moves the sentence to the external file.
  void* part = nullptr;
  ASSERT_TRUE(outside->QueryInterface(kPrjStatMainPartId, &part) && part);
  static_cast<I_PrjStatResUIDInfo*>(part)->SetMemory(1);

  AsmParamBlock block{};
  snprintf(block.chipName, sizeof block.chipName, "K640L330");
  const std::string internal = temp.Path() + "Talk_equ.app";
  const std::string external = temp.Path() + "TalkExt_equ.app";
  C_CUStringList files;
  files.Add(internal.c_str());
  // Order decides the role: the first path receives the internal sentences, the second the
  // external ones.
  files.Add(external.c_str());
  ASSERT_EQ(generate(hub.GetAudioEquInfoList(), &block, 0, &files, 3), 1);
  std::string text;
  ASSERT_TRUE(platform::ReadWholeFile(internal, &text));
  EXPECT_NE(text.find("_SENTENCE_INTERNAL:\tDB\t1\n"), std::string::npos) << text;
  EXPECT_NE(text.find("_$00000001$_:\tDB\t0FFH\t; (Hello)"), std::string::npos) << text;
  EXPECT_EQ(text.find("_$00000002$_"), std::string::npos) << text;
  ASSERT_TRUE(platform::ReadWholeFile(external, &text));
  EXPECT_NE(text.find("_SENTENCE_EXTERNAL:\tDB\t1\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\tPUBLIC\t_$00000002$_\n"), std::string::npos) << text;

  C_CUStringList none, three;
  three.Add(internal.c_str());
  three.Add(external.c_str());
  three.Add(internal.c_str());
  C_CUStringList unwritable;
  unwritable.Add((temp.Path() + "no/such/folder/x.app").c_str());
  // Each row changes one argument of a call that would otherwise succeed. The setting has to fit a
  // byte: 3 passed above, while 256 is the first value too large.
  const struct {
    const char* what;
    const AsmParamBlock* block;
    int32_t mode;
    I_CUStringList* files;
    int32_t setting;
  } refused[] = {
      {"no block", nullptr, 0, &files, 0},
      {"no file list", &block, 0, nullptr, 0},
      {"an empty file list", &block, 0, &none, 0},
      {"three files", &block, 0, &three, 0},
      {"a setting over a byte", &block, 0, &files, 256},
      {"a negative mode", &block, -1, &files, 0},
      {"a source that cannot be written", &block, 0, &unwritable, 0},
  };
  // text still holds the external source, which was read last; the refused calls must leave that
  // file unchanged.
  const std::string before = text;
  for (const auto& c : refused) {
    EXPECT_EQ(generate(hub.GetAudioEquInfoList(), c.block, c.mode, c.files, c.setting), 0)
        << c.what;
  }
  ASSERT_TRUE(platform::ReadWholeFile(external, &text));
  EXPECT_EQ(text, before);
  // A sentence whose name is no label is refused.
  hub.AddAudioEquInfo("(Odd)", "/p/A.asm", 3)->SetName("two words");
  // The blank makes the name unusable as a label. The bad equation stays in the hub, and one is
  // enough to fail the whole list, so this check comes last.
  EXPECT_EQ(generate(hub.GetAudioEquInfoList(), &block, 0, &files, 0), 0);
}

// An equation of a resource definition has the definition file as its key
// and its text as its replacement name: the comment is the text, on one
// line; a replacement name that is empty leaves the key.
TEST(GSen640xStandIn, ADefinitionsEquationShowsItsText) {
  Library library("GSen640x");
  auto generate = library.Get<GenerateSentenceListFn>(kGSen640xEntry);
  ASSERT_NE(generate, nullptr);
  TempFolder temp;
  C_ModuleStatInfoMgr hub;
  struct Case {
    const char* key;
    const char* name;
    const char* replaceName;  // null: none set
    const char* line;
  } cases[] = {
      {"/p/Demo.nres", "Welcome", "Hello + [20msec] + Kick",
       "Welcome:\tDB\t0FFH\t; Hello + [20msec] + Kick\n"},
      {"/p/Other.nres", "Twice", "Hello +\r\nKick", "Twice:\tDB\t0FFH\t; Hello +  Kick\n"},
      {"(Bye)", "Cleared", "", "Cleared:\tDB\t0FFH\t; (Bye)\n"},
      {"(Hello)", "Plain", nullptr, "Plain:\tDB\t0FFH\t; (Hello)\n"},
  };
  for (const Case& c : cases) {
    I_PrjStatAudioEquInfo* equation = hub.AddAudioEquInfo(c.key, "/p/A.asm", 1);
    equation->SetName(c.name);
    // An unset and an empty replacement name are different inputs with the same outcome, the key
    // as comment. The carriage return and line feed of Twice become one blank each, hence the two
    // blanks in its line; a raw line break would end the assembler comment early.
    if (c.replaceName) equation->SetReplaceName(c.replaceName);
  }
  AsmParamBlock block{};
  snprintf(block.chipName, sizeof block.chipName, "K640L330");
  const std::string internal = temp.Path() + "Demo_equ.app";
  C_CUStringList files;
  files.Add(internal.c_str());
  ASSERT_EQ(generate(hub.GetAudioEquInfoList(), &block, 0, &files, 0), 1);
  std::string text;
  ASSERT_TRUE(platform::ReadWholeFile(internal, &text));
  for (const Case& c : cases) EXPECT_NE(text.find(c.line), std::string::npos) << c.name << text;
  // The first two equations have definition files as keys, so a trace of .nres would mean that a
  // key was written in place of the text.
  EXPECT_EQ(text.find(".nres"), std::string::npos) << text;
}
