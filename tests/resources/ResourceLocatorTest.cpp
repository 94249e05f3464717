// The resource locator of the 720 family over a real statistics hub: how
// resources and equations are filtered, sized, split or kept whole, and
// labelled; its errors and its verify mode.
#include "resources/locator/ResourceLocatorR720.h"

#include "resources/locator/ResourceLocatorK640H.h"

#include "resources/LocatorTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <utility>

namespace {

// Internal top and external region used unless a test says otherwise.
struct Region {
  // Tests fill this by position. Internal ROM needs just its upper end, bank and top, because it
  // is filled downward from there; external ROM needs both ends because it is filled upward from
  // its start. A short list such as {3, 0x8FFF} keeps the external defaults.
  uint32_t bank = 3, top = 0xFFFF;
  uint32_t extBank = 0x80, extStart = 0x8000, extEndBank = 0x90, extEnd = 0xFFFF;
};

// The defaults leave nothing out: filter 0 selects every type, and equations are placed along with
// the resources.
bool LocateIn(C_ResourceLocator& locator, LocatorProject& project, const Region& r,
         uint32_t filter = 0, uint32_t withEquations = 1) {
  return locator.Locate(&project.hub, r.bank, r.top, r.extBank, r.extStart, r.extEndBank,
                        r.extEnd, filter, withEquations);
}

// Internal ROM fills downward. With the top at 3:8FFF, bank 3 has room for 0x1000 of the 0x3000
// bytes, so the other 0x2000 end bank 2, from 2:E000. Pieces are numbered from the lowest address,
// which makes the one in bank 2 number 1. A type kept whole cannot use the 0x1000 bytes in bank 3
// and takes 2:D000 to 2:FFFF instead. External ROM fills upward: 0x1000 bytes from 80:F000, then
// 0x2000 from 81:8000.
TEST(ResourceLocator, SplitsKeepsWholeAndLabelsFromTheLowestAddress) {
  struct Case {
    const char* what;
    const char* key;
    int32_t type, memory;
    Region region;
    std::vector<Piece> expected;
  } cases[] = {
      {"split across two internal banks", "C:\\snd\\Hello.wav", 2, 0, {3, 0x8FFF},
       {{"_Hello.wav_RES_@1@_", 2, 0xE000, 2, 0xFFFF},
        {"_Hello.wav_RES_@2@_", 3, 0x8000, 3, 0x8FFF}}},
      {"type 129 moves whole to the next bank", "snd/Logo.lfm", 129, 0, {3, 0x8FFF},
       {{"_Logo.lfm_RES_@1@_", 2, 0xD000, 2, 0xFFFF}}},
      {"type 10 moves whole to the next bank", "Piano.ins", 10, 0, {3, 0x8FFF},
       {{"_Piano.ins_RES_@1@_", 2, 0xD000, 2, 0xFFFF}}},
      {"split across two external banks", "D:Ext.wav", 2, 1, {3, 0xFFFF, 0x80, 0xF000},
       {{"_Ext.wav_RES_@1@_", 0x80, 0xF000, 0x80, 0xFFFF},
        {"_Ext.wav_RES_@2@_", 0x81, 0x8000, 0x81, 0x9FFF}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LocatorProject project;
    // The keys use a backslash, a slash, a drive colon or no separator at all, and the label must
    // keep only what follows the last one.
    I_PrjStatResUIDInfo* part = project.Resource(c.key, c.type, 0x3000, c.memory);
    C_ResourceLocatorR720 locator(0);
    ASSERT_TRUE(LocateIn(locator, project, c.region)) << locator.GetErrorText();
    EXPECT_EQ(LocatorProject::Pieces(part), c.expected);
    EXPECT_EQ(locator.GetErrorCode(), 0u);
  }
}

// An item of size 0 gets no piece and is no error. With nothing placed, the internal range comes
// back as 3:10000 to 3:FFFF, a start one past its end, so readers of the range must accept that as
// empty.
TEST(ResourceLocator, ZeroSizeIsSkipped) {
  LocatorProject project;
  I_PrjStatResUIDInfo* empty = project.Resource("empty.wav", 2, 0);
  C_ResourceLocatorR720 locator(0);
  ASSERT_TRUE(LocateIn(locator, project, {}));
  EXPECT_TRUE(LocatorProject::Pieces(empty).empty());
  uint32_t a = 9, b = 9, c = 9, d = 9;
  locator.GetInternalRange(&a, &b, &c, &d);
  EXPECT_EQ(std::vector<uint32_t>({a, b, c, d}), std::vector<uint32_t>({3, 0x10000, 3, 0xFFFF}));
}

// Agents are created inside Locate, so before a first run there is no range to report and both
// getters leave their outputs alone. The starting value 9 makes a stray write visible.
TEST(ResourceLocator, RangesAreNotWrittenWithoutAgents) {
  C_ResourceLocatorR720 locator(0);
  uint32_t a = 9, b = 9, c = 9, d = 9;
  locator.GetInternalRange(&a, &b, &c, &d);
  locator.GetExternalRange(&a, &b, &c, &d);
  EXPECT_EQ(std::vector<uint32_t>({a, b, c, d}), std::vector<uint32_t>({9, 9, 9, 9}));
}

// A filter with high bits set selects classes of types, and the bits combine: 0x93000000 takes
// types 2, 9 and 129 together. A small value is compared with the type code itself, so 0x0B picks
// type 11, e.raw. Zero selects everything.
TEST(ResourceLocator, FilterSelectsByClassFlagsOrTypeCode) {
  struct Case {
    uint32_t filter;
    std::vector<std::string> placed;
  } cases[] = {
      {0, {"a.wav", "b.ins", "c.lfm", "d.mid", "e.raw"}},
      {0x93000000, {"a.wav", "c.lfm", "d.mid"}},
      {0x04000000, {"b.ins"}},
      {0x0B, {"e.raw"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << "filter " << c.filter);
    LocatorProject project;
    const std::pair<const char*, int32_t> resources[] = {
        {"a.wav", 2}, {"b.ins", 10}, {"c.lfm", 129}, {"d.mid", 9}, {"e.raw", 11}};
    std::vector<std::pair<std::string, I_PrjStatResUIDInfo*>> parts;
    for (const auto& [key, type] : resources)
      parts.emplace_back(key, project.Resource(key, type, 0x10));
    C_ResourceLocatorR720 locator(0);
    ASSERT_TRUE(LocateIn(locator, project, {}, c.filter));
    std::vector<std::string> placed;
    // A resource that was filtered out stays in the project without pieces, so the empty list is
    // what tells it apart from a placed one.
    for (const auto& [key, part] : parts)
      if (!LocatorProject::Pieces(part).empty()) placed.push_back(key);
    EXPECT_EQ(placed, c.placed);
  }
}

// After a hit the search goes on 32 characters past the start of the mark, not past its end. The
// mark has 10 characters, so 22 fillers put the next one at offset 32, where it counts, and 21 put
// it at offset 31, where it is missed.
TEST(ResourceLocator, FormatMarksResumeThirtyTwoCharactersAfterAHit) {
  const std::string mark = "FORMAT=MDR";
  struct Case {
    std::string text;
    uint32_t count;
  } cases[] = {
      {"", 0},
      {mark, 1},
      {mark + "x" + mark, 1},  // the second 11 characters after the first
      {mark + std::string(22, 'x') + mark, 2},  // exactly 32 after the first
      {mark + std::string(21, 'x') + mark, 1},
      {"a " + mark + std::string(40, ' ') + mark + std::string(40, ' ') + mark, 3},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CountFormatMarks(c.text.c_str(), "FORMAT=MDR"), c.count) << c.text;
}

TEST(ResourceLocator, EquationSizesFollowTheLayoutAndTheFormats) {
  // The marks start at offsets 5 and 56, further apart than the 32 characters skipped after a hit.
  const std::string text = "PLAY FORMAT=MDR " + std::string(40, ' ') + "FORMAT=NM4";
  struct Case {
    const char* what;
    bool formats;
    int32_t mode, option;
    uint32_t size;
  } cases[] = {
      {"no format in use: 2 items of 7 bytes and a terminator", false, 0, 0, 15},
      {"MDR and NM4 in use: 3 and 1 more bytes", true, 0, 0, 19},
      {"mode 1 without its option: the same", true, 1, 0, 19},
      {"mode 1 with its option: items of 8, MDR marks of 4", true, 1, 1, 22},
      {"the option alone changes nothing", true, 0, 1, 19},
  };
  // The text is the same in each case, so the size depends on the synthesizer settings alone. Two
  // items give 2 * 7 + 1 = 15 bytes; marks of formats in use add 3 + 1, giving 19. With mode 1 and
  // its option both set it is 2 * 8 + 1 + 4 + 1 = 22.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LocatorProject project;
    if (c.formats) {
      project.Synth()->SetChannelNum(2);
      project.Synth()->AddSpeechFormat(1, E_ResType(0x30));
      project.Synth()->AddSpeechFormat(0, E_ResType(0x34));
    }
    project.Synth()->SetExtraValue1(c.mode);
    project.Synth()->SetOptionFunctionFlag(c.option);
    I_PrjStatResUIDInfo* part = project.Equation("Tune", text.c_str(), 2);
    C_ResourceLocatorR720 locator(0);
    ASSERT_TRUE(LocateIn(locator, project, {})) << locator.GetErrorText();
    // The equation is the only item, so it ends at the top of bank 3 and its start reveals its
    // size: 15 bytes begin at 0xFFF1.
    EXPECT_EQ(LocatorProject::Pieces(part),
              (std::vector<Piece>{{"_Tune_EQU_@1@_", 3, 0x10000 - c.size, 3, 0xFFFF}}));
  }
}

// The last argument given to each item is its pass. Both equations are added before both
// resources, so plain insertion order would put E and F side by side. Going down from 0xFFFF, the
// expected order is E, r0, F, r1. An equation of one item takes 7 + 1 = 8 bytes and each resource
// 16, which gives the starts 0xFFF8, 0xFFE8, 0xFFE0 and 0xFFD0.
TEST(ResourceLocator, EquationsComeFirstInEachPassAndPassZeroFirst) {
  LocatorProject project;
  I_PrjStatResUIDInfo* e0 = project.Equation("E", "e", 1, 0, 0);
  I_PrjStatResUIDInfo* e1 = project.Equation("F", "f", 1, 0, 1);
  I_PrjStatResUIDInfo* r0 = project.Resource("r0.wav", 2, 0x10, 0, 0);
  I_PrjStatResUIDInfo* r1 = project.Resource("r1.wav", 2, 0x10, 0, 1);
  C_ResourceLocatorR720 locator(0);
  ASSERT_TRUE(LocateIn(locator, project, {}));
  EXPECT_EQ(LocatorProject::Pieces(e0), (std::vector<Piece>{{"_E_EQU_@1@_", 3, 0xFFF8, 3, 0xFFFF}}));
  EXPECT_EQ(LocatorProject::Pieces(r0),
            (std::vector<Piece>{{"_r0.wav_RES_@1@_", 3, 0xFFE8, 3, 0xFFF7}}));
  EXPECT_EQ(LocatorProject::Pieces(e1), (std::vector<Piece>{{"_F_EQU_@1@_", 3, 0xFFE0, 3, 0xFFE7}}));
  EXPECT_EQ(LocatorProject::Pieces(r1),
            (std::vector<Piece>{{"_r1.wav_RES_@1@_", 3, 0xFFD0, 3, 0xFFDF}}));

  // Without equations only the resources are placed.
  LocatorProject second;
  I_PrjStatResUIDInfo* equation = second.Equation("E", "e", 1);
  second.Resource("r0.wav", 2, 0x10);
  // The same locator runs again on another project, so a run must not depend on what the one
  // before it placed.
  ASSERT_TRUE(LocateIn(locator, second, {}, 0, 0));
  EXPECT_TRUE(LocatorProject::Pieces(equation).empty());
}

// The last argument holds the item's flags. With the restriction on, a resource with flag 2 is
// placed, while flag 1 on a resource and 0x100 on an equation are not enough. Leaving items out is
// not a failure: the run returns true with error code 0.
TEST(ResourceLocator, AllowedOnlyPlacesFlaggedItemsAndSkipsTheRest) {
  LocatorProject project;
  I_PrjStatResUIDInfo* flagged = project.Resource("in.wav", 2, 0x10, 0, 0, 2);
  I_PrjStatResUIDInfo* other = project.Resource("out.wav", 2, 0x10, 0, 0, 1);
  I_PrjStatResUIDInfo* equation = project.Equation("Q", "q", 1, 0, 0, 0x100);
  C_ResourceLocatorR720 locator(0);
  locator.SetAllowedOnly(1);
  ASSERT_TRUE(LocateIn(locator, project, {}));
  EXPECT_EQ(LocatorProject::Pieces(flagged).size(), 1u);
  EXPECT_TRUE(LocatorProject::Pieces(other).empty());
  EXPECT_TRUE(LocatorProject::Pieces(equation).empty());
  EXPECT_EQ(locator.GetErrorCode(), 0u);
}

// In mode 0 a resource may not run from bank 191 into bank 192. The 0x1000 bytes left in bank 191
// are too few for 0x3000, so the whole piece starts at 192:8000 and the tail of bank 191 stays
// unused. Mode 1 allows the crossing and splits it into 0x1000 and 0x2000 bytes.
TEST(ResourceLocator, BankLimitFollowsTheSynthesisMode) {
  struct Case {
    int32_t mode;
    std::vector<Piece> expected;
  } cases[] = {
      {0, {{"_big.wav_RES_@1@_", 192, 0x8000, 192, 0xAFFF}}},
      {1,
       {{"_big.wav_RES_@1@_", 191, 0xF000, 191, 0xFFFF},
        {"_big.wav_RES_@2@_", 192, 0x8000, 192, 0x9FFF}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode);
    LocatorProject project;
    project.Synth()->SetExtraValue1(c.mode);
    I_PrjStatResUIDInfo* part = project.Resource("big.wav", 2, 0x3000, 1);
    C_ResourceLocatorR720 locator(0);
    Region region;
    region.extBank = 191;
    region.extStart = 0xF000;
    // The end lies far beyond bank 192, so the result depends on the bank limit and not on running
    // out of space.
    region.extEndBank = 0x200;
    ASSERT_TRUE(LocateIn(locator, project, region)) << locator.GetErrorText();
    EXPECT_EQ(LocatorProject::Pieces(part), c.expected);
  }
}

// Code 2 stands for internal and 3 for external overflow. A size of 0x8001 is one byte more than a
// bank's window from 0x8000 to 0xFFFF, so a type kept whole fails even where the region spans
// several banks with enough space in total. A start of 0xA001 with an end of 0x9FFF leaves no
// space at all.
TEST(ResourceLocator, OverflowsNameTheRegionAndPlaceNothingOutside) {
  struct Case {
    const char* what;
    int32_t type, size, memory;
    Region region;
    uint32_t code;
    const char* text;
  } cases[] = {
      {"internal ROM full", 2, 0x200, 0, {0, 0xFF}, 2, "Internal memory overflow!!"},
      {"whole resource above a bank's size", 129, 0x8001, 0, {3, 0xFFFF}, 2,
       "Internal memory overflow!!"},
      {"external ROM full", 2, 0x200, 1, {3, 0xFFFF, 0x80, 0x8000, 0x80, 0x80FF}, 3,
       "External memory overflow!!"},
      {"whole external resource above a bank's size", 129, 0x8001, 1,
       {3, 0xFFFF, 0x80, 0x8000, 0x84, 0xFFFF}, 3, "External memory overflow!!"},
      {"a region starting past its end", 2, 0x10, 1, {3, 0xFFFF, 0x80, 0xA001, 0x80, 0x9FFF}, 3,
       "External memory overflow!!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LocatorProject project;
    I_PrjStatResUIDInfo* part = project.Resource("x.wav", c.type, c.size, c.memory);
    C_ResourceLocatorR720 locator(0);
    EXPECT_FALSE(LocateIn(locator, project, c.region));
    EXPECT_EQ(locator.GetErrorCode(), c.code);
    EXPECT_STREQ(locator.GetErrorText(), c.text);
    // A resource that fits in part must not leave a piece behind, or the project would hold an
    // address range for data that was never fully placed.
    EXPECT_TRUE(LocatorProject::Pieces(part).empty());
  }
}

TEST(ResourceLocator, NegativeSizeIsAnErrorNamingTheResource) {
  LocatorProject project;
  project.Resource("C:\\snd\\broken.wav", 2, -1);
  C_ResourceLocatorR720 locator(0);
  EXPECT_FALSE(LocateIn(locator, project, {}));
  EXPECT_EQ(locator.GetErrorCode(), kLocErrorBadSize);
  // The message quotes the full key with its path, unlike the labels, which keep the file name
  // only.
  EXPECT_STREQ(locator.GetErrorText(), "Size of 'C:\\snd\\broken.wav' is not valid (-1)!!");
}

TEST(ResourceLocator, VerifyModeChecksTheRecordedInternalRanges) {
  LocatorProject project;
  I_PrjStatResUIDInfo* part = project.Resource("v.wav", 2, 0x3000);
  C_ResourceLocatorR720 locator(0);
  ASSERT_TRUE(LocateIn(locator, project, {3, 0x8FFF}));
  const std::vector<Piece> placed = LocatorProject::Pieces(part);
  // The check compares with ranges already recorded in the project, so it is switched on only
  // after a normal run has stored them.
  locator.SetVerifyInternal(1);
  EXPECT_TRUE(LocateIn(locator, project, {3, 0x8FFF}));
  EXPECT_EQ(LocatorProject::Pieces(part), placed);  // nothing recorded twice
  // A top one byte lower shifts everything: bank 3 then takes 0xFFF bytes, and the rest would
  // start at 2:DFFF instead of 2:E000. The run fails and the recorded pieces stay as they were.
  EXPECT_FALSE(LocateIn(locator, project, {3, 0x8FFE}));
  EXPECT_EQ(locator.GetErrorCode(), 5u);
  EXPECT_STREQ(locator.GetErrorText(), "Inconsistent resource address location!!");
  EXPECT_EQ(LocatorProject::Pieces(part), placed);
}

// Locate gives up on a null hub before it resets or sets the error, so the return value is the
// only sign of failure and the code may be left over from earlier.
TEST(ResourceLocator, NullSourceLeavesTheErrorAsItWas) {
  C_ResourceLocatorR720 locator(0);
  locator.SetError(3);
  EXPECT_FALSE(locator.Locate(nullptr, 3, 0xFFFF, 0x80, 0x8000, 0x90, 0xFFFF, 0, 1));
  EXPECT_EQ(locator.GetErrorCode(), 3u);
}

// A locator whose agent cannot be made stops at once.
class NoAgentLocator : public C_ResourceLocatorR720 {
 public:
  using C_ResourceLocatorR720::C_ResourceLocatorR720;
  // Tells whether the run got as far as placing items.
  bool placed = false;

 protected:
  // A null agent plays the part of a failed allocation, which Locate reports as error 1.
  C_ResLocMemoryAgent* CreateInternalAgent(uint32_t, uint32_t) override { return nullptr; }
  int Place(C_ResLocMemoryAgent* i, C_ResLocMemoryAgent* e, uint32_t pass, uint32_t f) override {
    placed = true;
    // Passes on to the real placement, so that the flag is the only change in behaviour.
    return C_ResourceLocatorR720::Place(i, e, pass, f);
  }
};

TEST(ResourceLocator, MissingAgentFailsAtOnce) {
  LocatorProject project;
  project.Resource("a.wav", 2, 0x10);
  NoAgentLocator locator(0);
  EXPECT_FALSE(LocateIn(locator, project, {}));
  EXPECT_EQ(locator.GetErrorCode(), 1u);
  EXPECT_STREQ(locator.GetErrorText(), "Insufficient memory!!");
  EXPECT_FALSE(locator.placed);
}

// SetError returns 1 for code 0 and 0 for every error listed, so a caller can return its result
// directly as success or failure. Name and limit appear only in the texts that need them, and
// codes without a text of their own give the unknown error.
TEST(ResourceLocator, ErrorTexts) {
  const std::string longName(1500, 'n');
  struct Case {
    uint32_t code;
    const char* name;
    int32_t limit;
    int result;
    std::string text;
  } cases[] = {
      {0, nullptr, 0, 1, "No error."},
      {1, nullptr, 0, 0, "Insufficient memory!!"},
      {4, nullptr, 0, 0, "Memory overflow!!"},
      {6, "a.wav", 1, 0, "Number of loops in 'a.wav' exceed allowed value (1)!!"},
      {7, "a.wav", 16384, 0, "Loop size in 'a.wav' exceed allowed value (16384)!!"},
      {8, "p.ins", 65536, 0, "Instrument size in 'p.ins' exceed allowed value (65536)!!"},
      {9, nullptr, 0, 0, "Unknown error!!"},
      {12, nullptr, 0, 0, "Unknown error!!"},
  };
  C_ResourceLocatorR720 locator(0);
  for (const Case& c : cases) {
    EXPECT_EQ(locator.SetError(c.code, c.name, c.limit), c.result) << c.code;
    EXPECT_EQ(locator.GetErrorCode(), c.code);
    EXPECT_EQ(locator.GetErrorText(), c.text);
  }
  // A long name is cut, never overrun.
  EXPECT_EQ(locator.SetError(8, longName.c_str(), 1), 0);
  // The text stops at 1023 characters, which makes 1024 bytes with the terminator.
  EXPECT_EQ(std::string(locator.GetErrorText()).size(), 1023u);
}

}  // namespace

// Sizes that no ROM can hold, on every locator class: a negative size (-1
// is covered above; here the smallest and one near 2^32 as unsigned) is an
// error naming the resource; the largest positive one overflows the region
// it was given. Split or whole, internal or external: false, nothing placed,
// and the run ends.
TEST(ResourceLocator, SizesNoRomHoldsFailOnEveryLocator) {
  // The expected code depends on the memory only for overflows; a bad size gives the same code in
  // both.
  struct Size {
    int32_t value;
    uint32_t internalCode, externalCode;
  };
  // Read as unsigned, -16 is 0xFFFFFFF0, so a check made only after such a conversion would see a
  // huge size instead of a negative one.
  const Size sizes[] = {{INT32_MIN, kLocErrorBadSize, kLocErrorBadSize},
                        {-16, kLocErrorBadSize, kLocErrorBadSize},
                        {INT32_MAX, 2, 3}};
  using Make = std::unique_ptr<C_ResourceLocator> (*)();
  // The lambdas capture nothing and therefore convert to plain function pointers. Each combination
  // below gets a fresh locator, so no error code carries over.
  const std::pair<const char*, Make> locators[] = {
      {"R720", [] { return std::unique_ptr<C_ResourceLocator>(new C_ResourceLocatorR720(0)); }},
      {"R640", [] { return std::unique_ptr<C_ResourceLocator>(new C_ResourceLocatorR640(0)); }},
      {"R640D", [] { return std::unique_ptr<C_ResourceLocator>(new C_ResourceLocatorR640D(0)); }},
      {"K640H", [] { return std::unique_ptr<C_ResourceLocator>(new C_ResourceLocatorK640H(0)); }},
  };
  for (const auto& [family, make] : locators) {
    for (const Size& size : sizes) {
      // Type 2 may be split and type 129 is kept whole, which takes the size through both ways of
      // placing.
      for (int32_t type : {2, 129}) {
        for (int32_t memory : {0, 1}) {
          SCOPED_TRACE(testing::Message() << family << " size " << size.value << " type " << type
                                          << " memory " << memory);
          LocatorProject project;
          I_PrjStatResUIDInfo* part = project.Resource("C:\\snd\\huge.wav", type, size.value, memory);
          std::unique_ptr<C_ResourceLocator> locator = make();
          EXPECT_FALSE(LocateIn(*locator, project, {}));
          EXPECT_EQ(locator->GetErrorCode(), memory ? size.externalCode : size.internalCode)
              << locator->GetErrorText();
          // Only the bad size error names the resource; the overflow texts name just the region.
          if (size.value < 0) {
            EXPECT_NE(std::string(locator->GetErrorText()).find("'C:\\snd\\huge.wav'"),
                      std::string::npos)
                << locator->GetErrorText();
          }
          EXPECT_TRUE(LocatorProject::Pieces(part).empty());
        }
      }
    }
  }
}
