// The chip information's synthesis formats (slot 35) follow the synthesis
// library that a real project hub names: the shipped Partfacts stand-in
// asked with the project model's own hub.
#include "common/ModuleHandle.h"
#include "common/PartfactsLoader.h"
#include "interfaces/hub/CueWeaveInfoMgr.h"
#include "interfaces/outside/ChipInfo.h"
#include "platform/MessageBox.h"
#include "platform/Module.h"
#include "project/ModuleStatInfoMgr.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

void ModuleAnchor() {}

class ChipSynthFormatsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CUInitModule(platform::ModuleFromAddress(reinterpret_cast<const void*>(&ModuleAnchor)));
    C_PartfactsLoader::Unload();
    platform::SetMessageBoxAnswerer(
        [](const platform::MessageBoxRequest& box) { return box.defaultId; });
  }
  void TearDown() override {
    C_PartfactsLoader::Unload();
    platform::SetMessageBoxAnswerer(nullptr);
  }

  // The service of the shipped library and table.
  I_ChipInfoService* Service() {
    C_PartfactsLoader loader;
    EXPECT_EQ(loader.LoadFrom(nullptr, va::test::BinDir()), 1);
    return loader.GetInstance();
  }
};

// Releases a chip item at the end of a scope.
struct Item {
  explicit Item(I_ChipItem* item) : p(item) {}
  ~Item() {
    if (p) p->Release();
  }
  I_ChipItem* p;
};

// Slot 35 answers for the synthesis library that the project names.
TEST_F(ChipSynthFormatsTest, SynthesisFormatsFollowTheProjectsLibrary) {
  Item item(Service()->FindChipItem("K640H330"));
  I_ChipInfo* info = QueryServiceInterface4(item.p);
  ASSERT_NE(info, nullptr);
  C_ModuleStatInfoMgr hub;
  void* object = nullptr;
  ASSERT_EQ(hub.QueryInterface(kHubCueWeaveInfo, &object), 1);
  auto* cueWeave = static_cast<I_CueWeaveInfoMgr2*>(object);

  struct Case {
    const char* library;  // as the project names it
    int32_t speech;       // -1: not accepted (null)
  } cases[] = {
      {"", 2},                        // none named yet: the chip's default
      {"ZSynK640x.lib", 2},
      {"zsynk720x", 4},               // without the extension, in another case
      {"C:\\libs\\ZSynK720x.lib", 4}, // a path counts by its file name
      {"ZSynR720.lib", -1},           // a library this chip does not accept
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.library);
    cueWeave->SetSynthesisLibrary(c.library);
    I_ChipSynthFormats* formats = info->GetSynthFormats(&hub);
    if (c.speech < 0) {
      EXPECT_EQ(formats, nullptr);
      continue;
    }
    ASSERT_NE(formats, nullptr);
    EXPECT_EQ(formats->GetSpeechChannelCount(), static_cast<uint32_t>(c.speech));
    EXPECT_EQ(formats->GetMidiChannelCount(), 4u);
  }
}

}  // namespace
