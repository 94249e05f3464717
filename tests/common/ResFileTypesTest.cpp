/*
 * Checks the table that ties file extensions to type codes, class flags and group bits, and the
 * searches built on it. Lookups by extension or by code take the first matching row, so the order
 * of rows is part of the behaviour. The header tags give a type from a file's content instead of
 * its name. The supported-extension lists turn a chip and a selector into an ordered list, and the
 * search path tries that list folder by folder, so a change in list order changes which file is
 * found.
 */
#include "common/ResFileTypes.h"

#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> Texts(I_CUStringList& list) {
  std::vector<std::string> texts;
  for (int32_t i = 0; i < list.GetCount(); ++i) texts.push_back(list.GetAt(i));
  return texts;
}

using Strings = std::vector<std::string>;

// Several rows share an extension, and the first one decides type, flags and group together. An
// unknown extension gives 0 for all three.
TEST(ResTypeTable, ExtensionLookupTakesTheFirstRowWithoutRegardToCase) {
  struct Case {
    const char* extension;
    uint32_t type, flags, group;
  } cases[] = {
      {".SRC", 1, RES_CLASS_AUDIO, 0x100},  // not 13
      {".wav", 2, RES_CLASS_AUDIO, 0x100},  // not 25 or 26
      {".WIO", 2, RES_CLASS_AUDIO, 0x100},  // not 45
      {".Wax", 2, RES_CLASS_AUDIO, 0x100},  // row 40, not 38 in row 50
      {".WAM", 3, RES_CLASS_AUDIO, 0x200},
      {".WMD", 4, RES_CLASS_AUDIO, 0x400},
      {".p10", 12, RES_CLASS_AUDIO, 0x1000},
      {".PC8", 8, RES_CLASS_AUDIO, 0},
      {".KAR", 9, RES_CLASS_MIDI, 0},
      {".INS", 10, RES_CLASS_INSTRUMENT, 0},
      {".N84R", 58, RES_CLASS_AUDIO, 0x400},
      {".LFM", 129, RES_CLASS_OTHER, 0},
      {".BIN", 161, RES_CLASS_RAW, 0},
      {".XYZ", 0, 0, 0},
      {"WAV", 0, 0, 0},  // the dot belongs to the extension
      {"", 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.extension);
    EXPECT_EQ(GetResTypeByExtension(c.extension), c.type);
    EXPECT_EQ(GetResTypeFlagsByExtension(c.extension), c.flags);
    EXPECT_EQ(GetResTypeGroupByExtension(c.extension), c.group);
  }
  EXPECT_EQ(GetResTypeByExtension(nullptr), 0u);
}

// Going from code to extension and back need not return the same code: 13 gives ".SRC", but ".SRC"
// gives 1, and 45 gives ".WIO", which gives 2.
TEST(ResTypeTable, CodeLookupsTakeTheFirstRowWithTheCode) {
  struct Case {
    uint32_t type;
    const char* extension;  // null: no row
    uint32_t flags, group;
  } cases[] = {
      {1, ".SRC", RES_CLASS_AUDIO, 0x100},       {13, ".SRC", RES_CLASS_AUDIO, 0x100},
      {2, ".WAV", RES_CLASS_AUDIO, 0x100},       {45, ".WIO", RES_CLASS_AUDIO, 0x100},
      {38, ".WAX", RES_CLASS_INSTRUMENT, 0},     {25, ".WAV", RES_CLASS_INSTRUMENT, 0},
      {51, ".M4S", RES_CLASS_AUDIO, 0x400},      {52, ".N4S", RES_CLASS_AUDIO, 0x400},
      {130, ".BMP", RES_CLASS_OTHER, 0},         {99, nullptr, 0, 0},
      {0, nullptr, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    // The starting text shows that a failed lookup leaves the caller's string alone.
    C_CUString extension("unchanged");
    EXPECT_EQ(GetResTypeExtension(c.type, extension), c.extension != nullptr);
    EXPECT_EQ(extension, c.extension ? c.extension : "unchanged");
    EXPECT_EQ(GetResTypeFlags(c.type), c.flags);
    EXPECT_EQ(GetResTypeGroup(c.type), c.group);
  }
}

// Codes, not extensions, separate the classes: 26 is an instrument type, although ".wav" looked up
// by extension gives the audio type 2. Type 3 is audio but fails the speech test, because its
// group is 0x200 and not 0x100.
TEST(ResTypeTable, ClassPredicatesNeedExactlyTheirFlag) {
  EXPECT_TRUE(IsSpeechGroupResType(1));
  EXPECT_TRUE(IsSpeechGroupResType(45));
  EXPECT_FALSE(IsSpeechGroupResType(3));
  EXPECT_TRUE(IsAudioExtension(".wam"));
  EXPECT_FALSE(IsAudioExtension(".MID"));
  EXPECT_TRUE(IsMidiExtension(".xmf"));
  EXPECT_FALSE(IsMidiExtension(".INS"));
  EXPECT_TRUE(IsMidiResType(9));
  EXPECT_FALSE(IsMidiResType(10));
  EXPECT_TRUE(IsInstrumentResType(26));
  EXPECT_FALSE(IsInstrumentResType(161));
}

// The format name is not the extension without its dot: 45 has the extension ".WIO" but the name
// "WAV", and 51 has ".M4S" but "MD4S".
TEST(ResTypeTable, FormatNames) {
  struct Case {
    uint32_t type;
    const char* name;
  } cases[] = {{1, "SRC"}, {45, "WAV"},  {43, "MPM"},  {44, "PCM"},  {49, "PCR"}, {51, "MD4S"},
               {52, "NM4S"}, {53, "MPM"}, {56, "NM4"}, {129, "LFM"}, {161, "BIN"}};
  for (const Case& c : cases) {
    C_CUString name;
    EXPECT_TRUE(GetResFormatName(c.type, name)) << c.type;
    EXPECT_EQ(name, c.name) << c.type;
  }
  C_CUString name("kept");
  EXPECT_FALSE(GetResFormatName(11, name));
  EXPECT_EQ(name, "kept");
}

// The unknown code 99 adds nothing and leaves no gap, and a null list is ignored.
TEST(ResTypeTable, AddResTypeExtensionAppendsOnlyKnownCodes) {
  C_CUStringList list;
  AddResTypeExtension(9, &list);
  AddResTypeExtension(99, &list);
  AddResTypeExtension(57, &list);
  AddResTypeExtension(9, nullptr);
  EXPECT_EQ(Texts(list), (Strings{".MID", ".N84P"}));
}

// Four characters make a tag and what follows is ignored, so "WEV" is too short. The files are all
// named .bin, which the extension table knows as 161; the 0 for "RIFF" shows that the name is not
// used as a fallback.
TEST(ResTypeHeader, TagsAreMatchedWithoutRegardToCase) {
  ScratchFolder folder;
  struct Case {
    std::string bytes;
    uint32_t type;
  } cases[] = {
      {"wevo and the rest", 45}, {"WMdM", 15},      {"wmdm", 15},   {"OSBC....", 28},
      {"MD4S", 51},              {"NM4S", 52},      {"RIFF....", 0}, {"WEV", 0},
      {"", 0},
  };
  int n = 0;
  for (const Case& c : cases) {
    std::string path = folder.Write("f" + std::to_string(n++) + ".bin", c.bytes);
    EXPECT_EQ(GetResTypeFromFileHeader(path.c_str()), c.type) << c.bytes;
  }
  EXPECT_EQ(GetResTypeFromFileHeader((folder / "missing.bin").c_str()), 0u);
  EXPECT_EQ(GetResTypeFromFileHeader(nullptr), 0u);
}

// The families with fixed lists need no chip information.
TEST(SupportedExtensions, FixedListsByFamilyAndSelector) {
  // A selector can be 0 for the whole list, a type code, a class flag or a sum of group bits.
  // 0x300 on R210A is 0x100 + 0x200 and gives ".SRC", ".WAV" and then ".WAM". Lists are joined
  // without removing duplicates, so the same selector on R630A names ".WAV" and ".SRC" twice.
  struct Case {
    const char* chip;
    uint32_t selector;
    Strings expected;
  } cases[] = {
      {"R210A", 3, {".WAM"}},
      {"r280a", 1, {".SRC"}},
      {"R210A", 0, {".WAM", ".SRC", ".WAV"}},
      {"R280A", RES_CLASS_AUDIO, {".WAM", ".SRC", ".WAV"}},
      {"R210A", 0x300, {".SRC", ".WAV", ".WAM"}},
      {"R210A", 0x400, {}},
      {"R230A", 4, {".WMD"}},
      {"R830A", 0, {".WMD", ".SRC", ".WAV"}},
      {"R830A", 0x500, {".SRC", ".WAV", ".WMD"}},
      {"R630A", 0, {".APM", ".MPM", ".PC8", ".p10", ".MID", ".WAV", ".SRC"}},
      {"R630A", 12, {".P10"}},
      {"R630A", RES_CLASS_AUDIO, {".APM", ".MPM", ".PC8", ".p10", ".WAV", ".SRC"}},
      {"R630A", RES_CLASS_MIDI, {".MID"}},
      {"R630A", 0x300, {".PC8", ".WAV", ".SRC", ".APM", ".WAV", ".SRC"}},
      {"R630A", 0x1400, {".P10", ".WAV", ".SRC", ".MPM", ".WAV", ".SRC"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.chip << " 0x" << std::hex << c.selector);
    C_CUStringList list;
    // The result says whether an extension was added, so a selector without a match, like 0x400 on
    // R210A, returns false with an empty list.
    EXPECT_EQ(GetSupportedResExtensions(c.chip, c.selector, &list, 0), !c.expected.empty());
    EXPECT_EQ(Texts(list), c.expected);
  }
}

// "Hello" is not in the first folder; in the second both files exist and ".SRC" wins because it is
// tried before ".WAV". The path is built from the list's extension, so "Tune.wam" on disk is
// reported as "Tune.WAM".
TEST(SearchPath, FindsTheNameWithTheFirstExtensionThatExists) {
  ScratchFolder first, second;
  second.Write("Hello.WAV", "x");
  second.Write("Hello.SRC", "x");
  first.Write("Tune.wam", "x");
  C_CUStringList folders;
  // Names are joined straight onto these texts in the expected paths, so each folder has to end
  // with a separator.
  folders.Add(first.Path().c_str());
  folders.Add(second.Path().c_str());

  C_CUString path;
  // R210: ".WAM", ".SRC", ".WAV" in that order, folder by folder.
  EXPECT_TRUE(FindFileInSearchPath("R210A", &folders, "Hello", path, 0));
  EXPECT_EQ(path, second.Path() + "Hello.SRC");
  EXPECT_TRUE(FindFileInSearchPath("R210A", &folders, "Tune", path, 0));
  EXPECT_EQ(path, first.Path() + "Tune.WAM");
  EXPECT_FALSE(FindFileInSearchPath("R210A", &folders, "Nothing", path, 0));
  // A selector that gives no extension finds nothing, even an existing file.
  EXPECT_FALSE(FindFileInSearchPathOfKind("R210A", &folders, "Hello", path, 0x400, 0));
}

// This selector tries ".WAV" before ".SRC", the reverse of the R210A list, so the same pair of
// files gives the other result here.
TEST(SearchPath, SpeechGroupSelectorSearchesWioWavSrc) {
  ScratchFolder folder;
  folder.Write("Talk.SRC", "x");
  folder.Write("Talk.WAV", "x");
  C_CUStringList folders;
  folders.Add(folder.Path().c_str());
  C_CUString path;
  // Any chip, even one the chip information does not know.
  EXPECT_TRUE(FindFileInSearchPathEx("NOSUCHCHIP", &folders, "Talk", path, 0x100, nullptr, 0));
  EXPECT_EQ(path, folder.Path() + "Talk.WAV");
}

}  // namespace
