// The instrument-information agent over the real CIns630x stand-in of the
// output folder: opening, failed opening, re-opening, the kept answers,
// the forwarded queries, the name lists, and every interface released.
#include "resources/instrument/InsInfoAgent.h"

#include "common/MessageCapture.h"
#include "common/ScratchFolder.h"
#include "platform/Module.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

const char kVoice[] =
    "CINS630X 1\n"
    "kind = 2\n"
    "subtype = 2\n"
    "chip = K640L330\n"
    "transpose = 3\n"
    "# size head pitch rate loops\n"
    "item = 1000 200 48 16000 300 400\n"
    "item = 500 500 36 8000\n"
    "absent = 1\n"
    "section = 2 0 2 3\n"
    "public = _PIANO_A\n"
    "public = _PIANO_B\n"
    "equate = PIANO_EQU\n";

// The stand-in's count of live interfaces, read through a reference of
// our own to the library.
class LiveCount {
 public:
  LiveCount() : m_module(platform::LoadLibraryFrom(OutputFolderModule(), "CIns630x.dll")) {
    m_count = reinterpret_cast<GetLiveInsInfoCountFn>(
        platform::GetProcAddress(m_module, "GetLiveInsInfoCount"));
  }
  ~LiveCount() { platform::FreeLibrary(m_module); }
  int32_t operator()() const { return m_count ? m_count() : -1; }

 private:
  platform::HMODULE m_module;
  GetLiveInsInfoCountFn m_count = nullptr;
};

std::vector<std::string> Names(const C_CUStringList& list) {
  std::vector<std::string> names;
  for (int32_t i = 0; i < list.GetCount(); ++i) names.push_back(list.GetAt(i));
  return names;
}

class InsInfoAgentTest : public ::testing::Test {
 protected:
  ScopedModule module_{OutputFolderModule()};
  ScratchFolder dir_;
  LiveCount live_;
};

TEST_F(InsInfoAgentTest, OpensAndAnswersForTheFile) {
  const std::string path = dir_.Write("piano.ins", kVoice);
  {
    C_InsInfoAgent agent(nullptr, path.c_str(), 10);
    ASSERT_EQ(agent.Open(), 1);
    EXPECT_EQ(live_(), 1);
    EXPECT_NE(agent.GetInterface(), nullptr);
    EXPECT_TRUE(agent.IsFileKind2());
    EXPECT_FALSE(agent.IsFileKind1() || agent.IsFileKind3());
    EXPECT_TRUE(agent.IsFormat2());
    EXPECT_STREQ(agent.GetChipName(), "K640L330");
    EXPECT_EQ(agent.GetItemSize(0), 200);
    EXPECT_EQ(agent.GetItemTotal(0), 200);
    EXPECT_EQ(agent.GetItemsSum(0), 700);
    EXPECT_EQ(agent.GetItemsSum(1), 0);
    EXPECT_EQ(agent.GetLoopCount(0), 2);
    EXPECT_EQ(agent.GetLoopSize(0, 1), 400);
    EXPECT_EQ(agent.GetItemDataSize(1), 500);
    EXPECT_EQ(agent.GetTranspose(), 3);
    EXPECT_EQ(agent.IsItemAbsent(0), 0);
    EXPECT_EQ(agent.IsItemAbsent(1), 1);
    EXPECT_EQ(agent.GetItemPitch(0), 48);
    EXPECT_EQ(agent.GetItemSampleRate(1), 8000);
    C_CUStringList a, b;
    agent.GetNameListA(&a);
    agent.GetNameListB(&b);
    EXPECT_EQ(Names(a), (std::vector<std::string>{"_PIANO_A", "_PIANO_B"}));
    EXPECT_EQ(Names(b), std::vector<std::string>{"PIANO_EQU"});
  }
  EXPECT_EQ(live_(), 0);
}

// Loop sections: each holds one loop of its item (t 0, r the loop), and the
// item's own section no longer counts the loops they hold.
TEST_F(InsInfoAgentTest, LoopSectionsHoldOneLoopEach) {
  std::string text = kVoice;
  text += "loop = 0 1\nsection = 2 1 1\nloop = 0 0\n";
  const std::string path = dir_.Write("loops.ins", text);
  C_InsInfoAgent agent(nullptr, path.c_str(), 10);
  ASSERT_EQ(agent.Open(), 1);
  I_InsInfo* info = agent.GetInterface();
  struct Case {
    int32_t section, sectionClass, size, p, q, r, t;
  } cases[] = {
      {0, 2, 1000 + 500 - 400 - 300, 0, 2, 2, 1},  // items 0 and 1, less both loops
      {1, 2, 400, 0, 1, 1, 0},                     // loop 1 of item 0
      {2, 2, 500, 1, 1, 0, 1},
      {3, 2, 300, 0, 1, 0, 0},                     // loop 0 of item 0
  };
  ASSERT_EQ(info->GetSectionCount(), 4);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.section);
    char name[256] = {};
    int32_t kind = -1, size = -1, p = -1, q = -1, r = -1, s = -1, t = -1, u = -1;
    EXPECT_EQ(info->GetSectionInfo(c.section, name, &kind, &size), c.sectionClass);
    EXPECT_EQ(name, "SECTION" + std::to_string(c.section));
    EXPECT_EQ(size, c.size);
    EXPECT_EQ(info->GetSampledItems(c.section, &p, &q, &r, &s, &t, &u), 1);
    EXPECT_EQ(std::vector<int32_t>({p, q, r, s, t, u}),
              std::vector<int32_t>({c.p, c.q, c.r, 0, c.t, 0}));
  }
}

// An item's size is the first of the three sizes that slot 1 gives, its
// total the sum of all three; an item without further sizes totals its
// first.
TEST_F(InsInfoAgentTest, AnItemsTotalSumsItsThreeSizes) {
  const std::string path = dir_.Write("sizes.ins",
                                      "CINS630X 1\nkind = 2\nsubtype = 0\n"
                                      "item = 64 64 40 8000\n"
                                      "item = 3000 1000 52 16000 1500\n"
                                      "sizes = 1 30 12\n");
  C_InsInfoAgent agent(nullptr, path.c_str(), 10);
  ASSERT_EQ(agent.Open(), 1);
  EXPECT_EQ(agent.GetItemSize(1), 1000);
  EXPECT_EQ(agent.GetItemTotal(1), 1000 + 30 + 12);
  EXPECT_EQ(agent.GetItemSize(0), 64);
  EXPECT_EQ(agent.GetItemTotal(0), 64);
}

// The placement's slots on a file of a plain section and a sample section:
// item heads (slot 1), the section classes (6, 7) and their items (24, 25),
// the special items (34), and each item's full size, sample-format flag and
// modulus (41 to 43); an item or section out of range answers 0.
TEST_F(InsInfoAgentTest, PlacementSlotsAnswerForEachItemAndSection) {
  const std::string path = dir_.Write("slots.ins",
                                      "CINS630X 1\nkind = 2\nsubtype = 0\n"
                                      "item = 64 64 40 8000\n"
                                      "item = 3000 1000 52 16000 1500\n"
                                      "section = 1 0 1\nsection = 2 1 1 3\n"
                                      "special = 1 0\nsampleformat = 1\nmodulus = 256\n");
  C_InsInfoAgent agent(nullptr, path.c_str(), 10);
  ASSERT_EQ(agent.Open(), 1);
  I_InsInfo* info = agent.GetInterface();
  ASSERT_NE(info, nullptr);
  struct ItemCase {
    int32_t item, answered, head;
    uint32_t full;
    int32_t flag;
    uint32_t modulus;
  } items[] = {{0, 1, 64, 64, 1, 256},
               {1, 1, 1000, 3000, 1, 256},
               {2, 0, 0, 0, 0, 0},
               {-1, 0, 0, 0, 0, 0}};
  for (const ItemCase& c : items) {
    SCOPED_TRACE(c.item);
    int32_t head = -1, b = -1, d = -1;
    EXPECT_EQ(info->GetItemSizes(c.item, &head, &b, &d), c.answered);
    EXPECT_EQ(std::vector<int32_t>({head, b, d}), std::vector<int32_t>({c.head, 0, 0}));
    EXPECT_EQ(info->GetFullSampleSize(c.item), c.full);
    EXPECT_EQ(info->GetSampleFormatFlag(c.item), c.flag);
    EXPECT_EQ(info->GetModulus(c.item), c.modulus);
  }
  ASSERT_EQ(info->GetSectionCount(), 2);
  struct SectionCase {
    int32_t section, sectionClass, kind, size, plain, first, count;
  } sections[] = {{0, 1, 0, 64, 1, 0, 1}, {1, 2, 3, 3000, 0, 0, 0}, {2, 0, 0, 0, 0, 0, 0}};
  for (const SectionCase& c : sections) {
    SCOPED_TRACE(c.section);
    char name[256] = {};
    int32_t kind = -1, size = -1, first = -1, count = -1;
    EXPECT_EQ(info->GetSectionInfo(c.section, name, &kind, &size), c.sectionClass);
    EXPECT_EQ(std::vector<int32_t>({kind, size}), std::vector<int32_t>({c.kind, c.size}));
    EXPECT_EQ(info->IsPlainClass(c.sectionClass), c.sectionClass == 1 ? 1 : 0);
    EXPECT_EQ(info->IsSampleClass(c.sectionClass), c.sectionClass == 2 ? 1 : 0);
    EXPECT_EQ(info->GetPlainItems(c.section, &first, &count), c.plain);
    EXPECT_EQ(std::vector<int32_t>({first, count}), std::vector<int32_t>({c.first, c.count}));
  }
  EXPECT_EQ(info->GetSpecialItem(0), 1);
  EXPECT_EQ(info->GetSpecialItem(1), 0);
  EXPECT_EQ(info->GetSpecialItem(2), 0);
}

// A file that does not open leaves no interface, and every query answers 0.
TEST_F(InsInfoAgentTest, FailedOpenHoldsNoInterface) {
  const std::string cases[] = {
      dir_ / "missing.ins",
      dir_.Write("header.ins", "CINS630 1\nkind = 2\nsubtype = 0\n"),
      dir_.Write("key.ins", "CINS630X 1\nkind = 2\nsubtype = 0\ncolour = 3\n"),
      dir_.Write("number.ins", "CINS630X 1\nkind = two\nsubtype = 0\n"),
      dir_.Write("loops.ins", "CINS630X 1\nkind = 2\nsubtype = 0\nitem = 100 50 48 8000 60\n"),
      dir_.Write("section.ins", "CINS630X 1\nkind = 2\nsubtype = 0\nsection = 2 0 1\n"),
      // A loop section of a loop the item lacks, and one loop given twice.
      dir_.Write("loop.ins", "CINS630X 1\nkind = 2\nsubtype = 0\nitem = 9 9 0 0\nloop = 0 0\n"),
      dir_.Write("twice.ins",
                 "CINS630X 1\nkind = 2\nsubtype = 0\nitem = 9 4 0 0 5\nloop = 0 0\nloop = 0 0\n"),
  };
  for (const std::string& path : cases) {
    SCOPED_TRACE(path);
    C_InsInfoAgent agent(nullptr, path.c_str(), 10);
    EXPECT_EQ(agent.Open(), 0);
    EXPECT_EQ(agent.GetInterface(), nullptr);
    EXPECT_EQ(agent.GetFileKind(), 0u);
    EXPECT_EQ(agent.GetLoopCount(0), 0);
    EXPECT_EQ(agent.GetItemsSum(0), 0);
    EXPECT_EQ(agent.GetItemSampleRate(0), 0);
    C_CUStringList names;
    agent.GetNameListA(&names);
    EXPECT_EQ(names.GetCount(), 0);
    EXPECT_EQ(live_(), 0);
  }
}

// Each open replaces the interface; a failed re-open leaves none.
TEST_F(InsInfoAgentTest, ReopenReleasesTheEarlierInterface) {
  const std::string path = dir_.Write("piano.ins", kVoice);
  C_InsInfoAgent agent(nullptr, path.c_str(), 10);
  ASSERT_EQ(agent.Open(), 1);
  ASSERT_EQ(agent.Open(), 1);
  EXPECT_EQ(live_(), 1);
  dir_.Write("piano.ins", "not an instrument file");
  EXPECT_EQ(agent.Open(), 0);
  EXPECT_EQ(agent.GetInterface(), nullptr);
  EXPECT_EQ(live_(), 0);
}

TEST_F(InsInfoAgentTest, MissingLibraryShowsTheLocatorBox) {
  ScopedModule elsewhere(nullptr);  // the test executable's folder has no CIns630x
  ScriptedBoxes boxes;
  const std::string path = dir_.Write("piano.ins", kVoice);
  C_InsInfoAgent agent(nullptr, path.c_str(), 10);
  EXPECT_EQ(agent.Open(), 0);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].caption, "Resource Locator");
  EXPECT_NE(boxes.boxes[0].text.find("CIns630x"), std::string::npos);
}

}  // namespace
