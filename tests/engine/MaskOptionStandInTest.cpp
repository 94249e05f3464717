// The mask option against the mask-option stand-in (MaskOption.so with its
// chip table): buffers of 8 and 16 bytes across a chip change, the edit and
// commit of slots 24 and 25 with the chip text's variant rule, and a save
// that the library refuses.
#include "FakeBuildHost.h"

#include "engine/IDEBuildK640.h"
#include "engine/MaskOption.h"
#include "platform/Dialog.h"
#include "platform/Module.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace buildtest;

namespace {

// The stand-in's dialog gets the text and OK, or is cancelled.
class DialogAnswer {
 public:
  explicit DialogAnswer(std::string hex) {
    platform::SetDialogRunner([hex](platform::Dialog& dialog) -> int {
      if (hex.empty()) return platform::IDCANCEL;
      for (const platform::Control* control : dialog.Controls()) {
        if (control->kind == platform::ControlKind::Edit) {
          return dialog.UserSetText(control->id, hex) ? platform::IDOK : platform::IDCANCEL;
        }
      }
      return platform::IDCANCEL;
    });
  }
  ~DialogAnswer() { platform::SetDialogRunner({}); }
};

std::vector<uint8_t> Bytes(const uint8_t* buffer, uint32_t size) {
  return buffer ? std::vector<uint8_t>(buffer, buffer + size) : std::vector<uint8_t>();
}

class MaskStandIn : public ::testing::Test {
 protected:
  void SetUp() override {
    provider.path = va::test::BinDir("MaskOption.so");
    mask.SetProvider(&provider);
    mask.SetOwner(&window);
  }
  BoxRecorder boxes;
  OutputWindow window;
  Resolver provider;
  C_MaskOption mask;
};

TEST_F(MaskStandIn, AChipChangeResizesTheBuffersAndKeepsTheDefaultsBeyondTheOldOptions) {
  mask.SetChip("K640L330", 1);
  ASSERT_EQ(mask.GetCurrentSize(), 8u);
  EXPECT_EQ(Bytes(mask.GetBuffer(), 8), (std::vector<uint8_t>{0x30, 0x01, 0, 0x02, 0, 0, 0, 0}));
  // An edit of the 16-byte chip starts from the 8 bytes in effect and the
  // R840 chip's defaults beyond them (its last byte is 55).
  std::string shown;
  platform::SetDialogRunner([&shown](platform::Dialog& dialog) -> int {
    shown = dialog.GetText(1000);
    return platform::IDCANCEL;
  });
  EXPECT_EQ(mask.ShowOrSet(nullptr, "R840A100", 0, 0, 0), 0);
  platform::SetDialogRunner({});
  EXPECT_EQ(shown, "30010002000000000000000000000055");
  {
    DialogAnswer set("3001000200000000AA00000000000055");
    EXPECT_EQ(mask.ShowOrSet(nullptr, "R840A100", 0, 0, 0), 1);
  }
  EXPECT_EQ(mask.Apply(1, "R840A100", 0), 1);
  ASSERT_EQ(mask.GetCurrentSize(), 16u);
  EXPECT_EQ(mask.GetBuffer()[8], 0xAA);
  EXPECT_STREQ(mask.GetChipName(), "R840A100");

  mask.SetChip("R840A100", 1);
  ASSERT_EQ(mask.GetCurrentSize(), 16u);
  DialogAnswer eight("3102000200000000");
  EXPECT_EQ(mask.ShowOrSet(nullptr, "K640L330", 0, 0, 0), 1);
  EXPECT_EQ(mask.Apply(1, "K640L330", 0), 1);
  ASSERT_EQ(mask.GetCurrentSize(), 8u);
  EXPECT_EQ(Bytes(mask.GetBuffer(), 8), (std::vector<uint8_t>{0x31, 0x02, 0, 0x02, 0, 0, 0, 0}));
}

TEST_F(MaskStandIn, ARefusedSaveFailsWithALine) {
  mask.SetChip("K640L330", 1);
  EXPECT_EQ(mask.Save(nullptr), 0);
  EXPECT_EQ(window.Texts(OUTPUT_ERROR),
            std::vector<std::string>{"Error: The mask option of K640L330 could not be saved."});
  C_CUIniFile store;
  EXPECT_EQ(mask.Save(&store), 1);
  EXPECT_STREQ(store.GetString("MaskOption", "Option", 0, 0), "3001000200000000");
  // No provider: nothing to save, nothing lost.
  C_MaskOption none;
  EXPECT_EQ(none.Save(nullptr), 1);
}

TEST_F(MaskStandIn, StoredOptionsLoadOrRefuse) {
  mask.SetChip("K640L330", 1);
  const struct {
    const char* stored;
    int32_t result;
  } cases[] = {{"3102000200000000", 1}, {"31020002", 0}, {"31020002000000ZZ", 0}, {"", 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    C_CUIniFile store;
    if (*c.stored) store.SetString("MaskOption", "Option", c.stored, 1, 0, 0);
    EXPECT_EQ(mask.Load(&store), c.result);
  }
}

// The library is mapped once for the object's operations and let go with
// the object; a library that does not load is reported by every operation
// that needs it, as when each operation loaded it alone.
TEST_F(MaskStandIn, TheLibraryIsKeptWhileTheObjectLivesAndAMissingOneIsReportedEachTime) {
  auto held = [] {
    const platform::LoadCounts counts = platform::GetLoadCounts("MaskOption.so");
    return counts.loads - counts.frees;
  };
  const int before = held();
  {
    C_MaskOption kept;
    kept.SetProvider(&provider);
    kept.SetChip("K640L330", 1);
    C_CUIniFile store;
    EXPECT_EQ(kept.Load(&store), 1);
    EXPECT_EQ(held(), before + 1);
    EXPECT_EQ(kept.GetCurrentSize(), 8u);
  }
  EXPECT_EQ(held(), before);

  Resolver missing;
  missing.path = va::test::BinDir("NoSuchMaskOption.so");
  C_MaskOption none;
  none.SetProvider(&missing);
  uint8_t buffer[8] = {};
  EXPECT_EQ(none.GetBufferSize("K640L330"), 0u);
  EXPECT_EQ(none.InitOption("K640L330", buffer), 0);
  EXPECT_EQ(none.NeedSetMask(nullptr, "K640L330", "/work/demo/Talk.prj"), 0);  // silent
  ASSERT_EQ(boxes.boxes.size(), 2u);
  for (const std::string& box : boxes.boxes) EXPECT_EQ(box.rfind("Mask Option: ", 0), 0u) << box;
}

TEST(MaskSlots, AnAcceptedEditOfAChipWhoseVariantIsItsNameIsCommitted) {
  BoxRecorder boxes;
  Resolver provider;
  provider.path = va::test::BinDir("MaskOption.so");
  Environment env;
  env.maskProvider = &provider;
  Host host;
  host.project.chip = "K640L330";
  host.project.variant = "K640L330";
  C_CUIniFile projectFile;
  projectFile.SetFileName("/work/demo/Talk.prj");
  auto* build = new C_IDEBuildK640(&env);
  build->Attach(&host, &projectFile);
  {
    DialogAnswer set("3001000200000001");
    EXPECT_EQ(build->ShowMaskOption("K640L330"), 1);
  }
  EXPECT_EQ(host.project.maskSet, 1);
  EXPECT_EQ(host.state.rebuild, 1);
  EXPECT_EQ(build->TakeRebuildFlag(1), 1);
  EXPECT_EQ(Bytes(build->GetMaskOption().GetBuffer(), 8),
            (std::vector<uint8_t>{0x30, 0x01, 0, 0x02, 0, 0, 0, 1}));
  // A refused text (a bit the chip does not have) changes nothing.
  {
    DialogAnswer refused("30010002000000FF");
    EXPECT_EQ(build->ShowMaskOption("K640L330"), 0);
  }
  EXPECT_EQ(build->GetMaskOption().GetBuffer()[7], 1);
  build->Release();
}

// A chip change in a project whose mask option is not set shows the
// options once: what the dialog answers is applied, and a cancelled dialog
// commits nothing.
TEST(MaskSlots, AChipChangeAppliesOnlyWhatTheDialogAnswered) {
  BoxRecorder boxes;
  Resolver provider;
  provider.path = va::test::BinDir("MaskOption.so");
  const struct {
    const char* answer;  // empty: cancelled
    int32_t maskSet, rebuild;
    uint8_t lastByte;
  } cases[] = {{"", -1, 0, 0}, {"3001000200000001", 1, 1, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    Environment env;
    env.maskProvider = &provider;
    Host host;
    host.project.chip = "K640L330";
    host.project.variant = "K640L330";
    C_CUIniFile projectFile;
    projectFile.SetFileName("/work/demo/Talk.prj");
    auto* build = new C_IDEBuildK640(&env);
    build->Attach(&host, &projectFile);
    ASSERT_EQ(build->NeedSetMaskForProject(), 0);
    {
      DialogAnswer answer(c.answer);
      EXPECT_EQ(build->ChangeChip("K640L330", "K640L331"), 1);
    }
    EXPECT_EQ(host.project.maskSet, c.maskSet);
    EXPECT_EQ(host.state.rebuild, c.rebuild);
    ASSERT_NE(build->GetMaskOption().GetBuffer(), nullptr);
    EXPECT_EQ(build->GetMaskOption().GetBuffer()[7], c.lastByte);
    build->Release();
  }
}

}  // namespace
