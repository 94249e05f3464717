// Multi-file ini and item properties: includes with precedence and cycles,
// ISA inheritance (cyclic chains included), typed property readers and
// their caches, and the shared ini-file cache.
#include "common/ChipPropertyLoader.h"
#include "common/CUMultiIniFile.h"
#include "common/EncryptPC1.h"
#include "common/ItemProperty.h"

#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Turns a null answer into visible text, since building a std::string from null is undefined and
// EXPECT_EQ on two char pointers would compare addresses instead of characters.
std::string Str(const char* text) { return text ? text : "<null>"; }

TEST(MultiIni, IncludesTakePrecedenceAndMissingOnesAreSkipped) {
  ScratchFolder dir;
  platform::CreateDirectory(dir / "sub");
  dir.Write("inc.cfg", "[ItemPropInclude]\nFileList = {sub/deep.cfg}\n[Chip]\nA = inc\nC = inc\n");
  dir.Write("sub/deep.cfg", "[Chip]\nC = deep\n[Only]\nFirst = 1\n");
  // sub/deep.cfg is reachable twice, through inc.cfg and directly, and missing.cfg is not written
  // at all. The blanks and the tab around the names check that list entries are trimmed.
  const std::string main = dir.Write(
      "main.cfg", "[ItemPropInclude]\nFileList = { inc.cfg, missing.cfg,\tsub/deep.cfg }\n[Chip]\nA = main\nB = main\n");
  C_CUMultiIniFile multi;
  I_CUIniFile* ini = GetSharedIniFile(main.c_str());
  ASSERT_NE(ini, nullptr);
  EXPECT_EQ(multi.SetMainIni(ini), 1);
  EXPECT_EQ(multi.GetMainIni(), ini);
  // Both files set A and the included one wins; B below is set in main.cfg alone, so the lookup
  // has to fall back to the main file.
  EXPECT_EQ(Str(multi.GetString("Chip", "A")), "inc");
  EXPECT_EQ(Str(multi.GetString("Chip", "B")), "main");
  EXPECT_EQ(Str(multi.GetString("Chip", "C")), "deep");  // inc's own include wins over inc
  EXPECT_EQ(Str(multi.GetString("Chip", "Z")), "<null>");
  EXPECT_TRUE(multi.HasIncludes());
  EXPECT_EQ(Str(multi.GetFirstKeyName("Only", 0)), "First");
  EXPECT_EQ(Str(multi.GetFirstKeyName("Nowhere", 0)), "<null>");
}

TEST(MultiIni, FilesThatIncludeThemselvesOrEachOtherAreReadOnce) {
  ScratchFolder dir;
  // a.cfg names itself and also B.CFG, though the file on disk is b.cfg, so the include must be
  // found despite its case. b.cfg then points back to a.cfg, closing a second cycle.
  dir.Write("a.cfg", "[ItemPropInclude]\nFileList = {a.cfg, B.CFG}\n[S]\nK = a\nOnlyA = a\n");
  dir.Write("b.cfg", "[ItemPropInclude]\nFileList = {a.cfg}\n[S]\nK = b\n");
  C_CUMultiIniFile multi;
  multi.SetMainIni(GetSharedIniFile((dir / "a.cfg").c_str()));
  // b.cfg wins as an include of a.cfg. Its own include of a.cfg must not be read again, or K would
  // come out as "a".
  EXPECT_EQ(Str(multi.GetString("S", "K")), "b");
  EXPECT_EQ(Str(multi.GetString("S", "OnlyA")), "a");
  EXPECT_EQ(Str(multi.GetString("S", "None")), "<null>");
}

TEST(MultiIni, NoMainIniAnswersNothing) {
  C_CUMultiIniFile multi;
  EXPECT_EQ(multi.GetString("S", "K"), nullptr);
  EXPECT_EQ(multi.GetFirstKeyName("S", 0), nullptr);
  EXPECT_FALSE(multi.HasIncludes());
}

TEST(IniCache, OneObjectPerFileWhateverTheSpelling) {
  ScratchFolder dir;
  platform::CreateDirectory(dir / "Cfg");
  const std::string path = dir.Write("Cfg/Chip.cfg", "[S]\nk=v\n");
  C_ChipPropertyLoader& loader = C_ChipPropertyLoader::Instance();
  C_CUIniFile* first = loader.LoadIniCached(path.c_str());
  ASSERT_NE(first, nullptr);
  // Differs from the first path in case and in dot segments. The folder x does not exist, so
  // "x/.." has to be collapsed in the text of the path.
  std::string other = dir.Path() + "cfg/./x/../CHIP.CFG";
  EXPECT_EQ(loader.LoadIniCached(other.c_str()), first);
  std::string backslashed = path;
  for (char& c : backslashed) c = c == '/' ? '\\' : c;
  // GetSharedIniFile and the loader must hand out the same object, so both entry points share one
  // cache.
  EXPECT_EQ(GetSharedIniFile(backslashed.c_str()), first);

  const std::string missing = dir / "none.cfg";
  EXPECT_EQ(loader.LoadIniCached(missing.c_str()), nullptr);
  EXPECT_EQ(std::string(loader.GetErrorText()), "Cannot find ini file " + missing);
  // Enciphered with another pass phrase: it exists but cannot be loaded.
  C_EncryptNewPC1 enc;
  ASSERT_EQ(enc.EncryptFile(path.c_str(), (dir / "locked.cfg").c_str(), "OTHER123", nullptr), 0);
  EXPECT_EQ(loader.LoadIniCached((dir / "locked.cfg").c_str()), nullptr);
  EXPECT_EQ(std::string(loader.GetErrorText()), "Fail to load ini from " + (dir / "locked.cfg"));
  // Not cached: once the file exists it loads.
  dir.Write("none.cfg", "[S]\n");
  EXPECT_NE(loader.LoadIniCached(missing.c_str()), nullptr);
}

class ItemPropertyTest : public ::testing::Test {
protected:
  void SetUp() override {
    dir_.Write("inc.cfg", "[Chip]\nFromInclude = yes\nRate = 16000\n");
    // The entries called junk and the value of NotRef lack the square brackets that mark a
    // reference to another section. Rate and FromBase occur in several places so that the tests
    // can tell which source wins.
    const std::string main = dir_.Write("ChipProperty.cfg", R"(
[ItemPropInclude]
FileList = {inc.cfg}
[Chip]
ISA = [Base], junk, [Other]
Rate = 8000
Flag0 = 0
FlagFalse = False
Flag00 = 00
FlagEmpty =
Hex = 0x20
HexH = 12h
Bin = 101b
HexBare = 0x
NotNumber = 12abc
Texts = {a, b  c}
Plain = a, b
Empty = {}
Numbers = {1, x, 3, 0x10}
Bools = {0, FALSE, 1, x}
Pin = [PinA]
NotRef = PinA
Pins = {[PinA], junk, [PinB]}
[Base]
ISA = [Root]
FromBase = base
Rate = 1
[Root]
FromRoot = root
[Other]
FromBase = other
FromOther = other
[PinA]
Port = A
[PinB]
Port = B
[SelfLoop]
ISA = [SelfLoop]
Own = 1
[LoopA]
ISA = [LoopB]
[LoopB]
ISA = [LoopA]
B = b
[EmptySection]
)");
    ini_ = GetSharedIniFile(main.c_str());
    // A fatal failure in SetUp makes googletest skip the test body, so the tests can use ini_
    // without checking it again.
    ASSERT_NE(ini_, nullptr);
  }
  ScratchFolder dir_;
  I_CUIniFile* ini_ = nullptr;
};

TEST_F(ItemPropertyTest, ValuesComeFromTheItemItsIncludesAndItsIsaChain) {
  C_ItemProperty chip(ini_, "Chip");
  EXPECT_EQ(chip.IsValid(), 1);
  EXPECT_STREQ(chip.GetName(), "Chip");
  EXPECT_EQ(Str(chip.GetValue("Rate")), "16000");  // the include wins
  EXPECT_EQ(Str(chip.GetValue("FromInclude")), "yes");
  // Base and Other both define FromBase, and Base stands first in the ISA list. FromOther below is
  // found even though the unbracketed junk entry sits between the two parents.
  EXPECT_EQ(Str(chip.GetValue("FromBase")), "base");  // first parent first
  EXPECT_EQ(Str(chip.GetValue("FromRoot")), "root");  // parent's parent
  EXPECT_EQ(Str(chip.GetValue("FromOther")), "other");
  EXPECT_EQ(Str(chip.GetText("Missing")), "<null>");
  EXPECT_EQ(chip.IsA("Chip"), 1);
  EXPECT_EQ(chip.IsA("Root"), 1);
  EXPECT_EQ(chip.IsA("Other"), 1);
  EXPECT_EQ(chip.IsA("chip"), 0);  // names compare case-sensitively
  EXPECT_EQ(chip.IsA("PinA"), 0);
  // A returned text stays put across later questions.
  const char* rate = chip.GetValue("Rate");
  chip.GetValue("FromBase");
  // Compares the two pointers, not the characters: the second answer must be the same buffer, even
  // after a lookup that went to a parent.
  EXPECT_EQ(chip.GetValue("Rate"), rate);
}

TEST_F(ItemPropertyTest, CyclicIsaChainsEnd) {
  C_ItemProperty self(ini_, "SelfLoop");
  EXPECT_EQ(Str(self.GetValue("Own")), "1");
  // A key that nobody defines forces the search through the whole chain. Without a guard against
  // sections already visited, it would not come back from SelfLoop.
  EXPECT_EQ(self.GetValue("Missing"), nullptr);
  EXPECT_EQ(self.IsA("Nothing"), 0);
  C_ItemProperty loop(ini_, "LoopA");
  EXPECT_EQ(Str(loop.GetValue("B")), "b");
  EXPECT_EQ(loop.GetValue("Missing"), nullptr);
  EXPECT_EQ(loop.IsA("LoopB"), 1);
  EXPECT_EQ(loop.IsA("Nothing"), 0);
  // Enters the same ring from the other side, so the guard cannot depend on which section the
  // search starts in.
  C_ItemProperty fromB(ini_, "LoopB");
  EXPECT_EQ(fromB.IsA("LoopA"), 1);
  EXPECT_EQ(fromB.GetValue("Missing"), nullptr);
}

TEST_F(ItemPropertyTest, BooleansAndNumbers) {
  C_ItemProperty chip(ini_, "Chip");
  // The value is judged as text, not as a number: "0" and "False" are false, but "00" is true.
  // Empty and missing values count as false.
  const std::vector<std::pair<const char*, int>> bools = {
      {"Flag0", 0}, {"FlagFalse", 0}, {"Flag00", 1}, {"FlagEmpty", 0}, {"Missing", 0}, {"Rate", 1}};
  for (auto [name, value] : bools) EXPECT_EQ(chip.GetBool(name), value) << name;
  // 9 is neither of the expected answers, so a call that forgets to write the flag is noticed.
  int32_t found = 9;
  EXPECT_EQ(chip.GetBoolEx("Flag0", &found), 0);
  EXPECT_EQ(found, 1);
  // An empty value is reported as not found, although the key is present in the file.
  EXPECT_EQ(chip.GetBoolEx("FlagEmpty", &found), 0);
  EXPECT_EQ(found, 0);

  struct NumberCase {
    const char* name;
    int32_t value;
    int32_t found;
  };
  // 0x20 is 32, 12h is 1*16+2 = 18 and 101b is 4+1 = 5. A bare 0x counts as a found 0, while 12abc
  // is refused as a whole instead of being read as 12. Without a number the answer is -1 and found
  // is 0.
  const std::vector<NumberCase> numbers = {{"Hex", 32, 1},      {"HexH", 18, 1},   {"Bin", 5, 1},
                                           {"HexBare", 0, 1},
                                           {"Rate", 16000, 1},  {"Missing", -1, 0}, {"NotNumber", -1, 0},
                                           {"FlagEmpty", -1, 0}};
  for (const auto& c : numbers) {
    EXPECT_EQ(chip.GetNumber(c.name), c.value) << c.name;
    found = 9;
    EXPECT_EQ(chip.GetNumberEx(c.name, &found), c.value) << c.name;
    EXPECT_EQ(found, c.found) << c.name;
  }
}

TEST_F(ItemPropertyTest, ListsAreSplitAndCached) {
  C_ItemProperty chip(ini_, "Chip");
  int32_t count = -1;
  // In "{a, b  c}" both the comma and the blanks separate entries, which gives three texts.
  const char* const* texts = chip.GetTextList("Texts", &count);
  ASSERT_EQ(count, 3);
  EXPECT_STREQ(texts[0], "a");
  EXPECT_STREQ(texts[1], "b");
  EXPECT_STREQ(texts[2], "c");
  // The same address on a second call shows that the list comes from the cache and was not built
  // anew.
  EXPECT_EQ(chip.GetTextList("Texts", &count), texts);
  // "a, b" without braces is not a list, and "{}" has no entries. Both answer like a missing key:
  // null, with the count set to 0 over the -1 put there beforehand.
  for (const char* name : {"Plain", "Empty", "Missing"}) {
    count = -1;
    EXPECT_EQ(chip.GetTextList(name, &count), nullptr) << name;
    EXPECT_EQ(count, 0) << name;
  }
  // The x is dropped, so later entries move up: {1, x, 3, 0x10} becomes 1, 3, 16. Positions in the
  // result need not match those in the file.
  const uint32_t* numbers = chip.GetNumberList("Numbers", &count);
  ASSERT_EQ(count, 3);
  EXPECT_EQ(numbers[0], 1u);
  EXPECT_EQ(numbers[1], 3u);
  EXPECT_EQ(numbers[2], 16u);
  const int32_t* flags = chip.GetBoolList("Bools", &count);
  ASSERT_EQ(count, 4);
  // Unlike the number list, the bool list keeps unknown words: x counts as true, so all four
  // entries remain.
  EXPECT_EQ(std::vector<int32_t>(flags, flags + 4), (std::vector<int32_t>{0, 0, 1, 1}));
  EXPECT_EQ(chip.GetNumberList("Missing", &count), nullptr);
  EXPECT_EQ(count, 0);
}

TEST_F(ItemPropertyTest, ItemReferences) {
  C_ItemProperty chip(ini_, "Chip");
  I_ItemProperty* pin = chip.GetItem("Pin");
  ASSERT_NE(pin, nullptr);
  EXPECT_STREQ(pin->GetName(), "PinA");
  EXPECT_EQ(pin->IsValid(), 1);
  EXPECT_EQ(Str(pin->GetValue("Port")), "A");
  EXPECT_EQ(chip.GetItem("Pin"), pin);
  // A value that is no usable reference still yields an item, an invalid one whose lookups answer
  // null, so a caller can chain calls without a null check.
  for (const char* name : {"NotRef", "Missing", "FlagEmpty"}) {
    I_ItemProperty* empty = chip.GetItem(name);
    ASSERT_NE(empty, nullptr) << name;
    EXPECT_EQ(empty->IsValid(), 0) << name;
    EXPECT_EQ(empty->GetValue("Port"), nullptr);
  }
  int32_t count = 0;
  I_ItemProperty* const* pins = chip.GetItemList("Pins", &count);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(pins[0], pin);  // the item made for "Pin" is reused
  EXPECT_EQ(Str(pins[1]->GetValue("Port")), "B");
  // Texts is a proper list, but none of its entries is bracketed, so no item list results.
  EXPECT_EQ(chip.GetItemList("Texts", &count), nullptr);
  EXPECT_EQ(count, 0);
}

TEST_F(ItemPropertyTest, ValidityAndClones) {
  C_ItemProperty none(static_cast<I_CUIniFile*>(nullptr), "Chip");
  EXPECT_EQ(none.IsValid(), 0);
  EXPECT_EQ(none.GetValue("Rate"), nullptr);
  EXPECT_EQ(none.IsA("Chip"), 0);
  // A section heading without keys beneath it is as invalid as a section that does not exist.
  EXPECT_EQ(C_ItemProperty(ini_, "EmptySection").IsValid(), 0);
  EXPECT_EQ(C_ItemProperty(ini_, "NoSuchSection").IsValid(), 0);
  auto* chip = new C_ItemProperty(ini_, "Chip");
  I_ItemProperty* clone = chip->Clone();
  // The original goes first, so the clone must answer name, value and ISA questions without
  // relying on it.
  chip->Release();
  EXPECT_STREQ(clone->GetName(), "Chip");
  EXPECT_EQ(Str(clone->GetValue("Rate")), "16000");
  EXPECT_EQ(clone->IsA("Root"), 1);
  clone->Release();
}

}  // namespace
