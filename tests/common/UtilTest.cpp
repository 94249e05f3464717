// The utility functions: flat texts of string lists, comma fields, number
// literals, path resolution, file helpers and the profile readers.
#include "common/CUUtil.h"
#include "common/CUMsgHandler.h"
#include "common/ModuleHandle.h"
#include "platform/File.h"
#include "platform/Module.h"
#include "platform/Path.h"

#include "common/MessageCapture.h"
#include "common/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

C_CUStringList ListOf(std::initializer_list<const char*> texts) {
  C_CUStringList list;
  for (const char* t : texts) list.Add(t);
  return list;
}

std::vector<std::string> TextsOf(const I_CUStringList& list) {
  std::vector<std::string> texts;
  for (int32_t i = 0; i < list.GetCount(); ++i) texts.push_back(list.GetAt(i));
  return texts;
}

// Takes the length explicitly, because the flat texts hold NULs in the middle and a comparison as
// C strings would stop at the first one.
std::string Bytes(const char* buffer, size_t n) { return std::string(buffer, n); }

}  // namespace

// ---- Multi-strings and comma texts ----------------------------------------

TEST(UtilMultiStringTest, SizesAndBytes) {
  struct Case {
    std::initializer_list<const char*> texts;
    // Every text with its NUL, plus one closing NUL: "a" and "bc" need 2 + 3 + 1 = 6 bytes.
    size_t multiSize;
    std::string multiBytes;
    // The texts, a comma between neighbours and one NUL: "a,bc" needs 4 + 1 = 5 bytes.
    size_t commaSize;
    std::string commaBytes;
  };
  const Case cases[] = {
      {{"a", "bc"}, 6, std::string("a\0bc\0\0", 6), 5, std::string("a,bc\0", 5)},
      {{"only"}, 6, std::string("only\0\0", 6), 5, std::string("only\0", 5)},
      {{""}, 2, std::string("\0\0", 2), 1, std::string("\0", 1)},
      {{"x", "", "y"}, 6, std::string("x\0\0y\0\0", 6), 5, std::string("x,,y\0", 5)},
  };
  for (const Case& c : cases) {
    C_CUStringList list = ListOf(c.texts);
    // A null buffer with capacity 0 only asks for the size, which the second call then passes as
    // its exact capacity.
    EXPECT_EQ(StringListToMultiString(&list, nullptr, 0), c.multiSize);
    // Four spare bytes marked '#' lie behind the stated capacity, so a write one byte too far
    // changes a mark instead of going unnoticed.
    std::vector<char> buffer(c.multiSize + 4, '#');
    EXPECT_EQ(StringListToMultiString(&list, buffer.data(), c.multiSize), c.multiSize);
    EXPECT_EQ(Bytes(buffer.data(), c.multiSize), c.multiBytes);
    EXPECT_EQ(buffer[c.multiSize], '#');

    EXPECT_EQ(StringListToCommaText(&list, nullptr, 0), c.commaSize);
    std::vector<char> comma(c.commaSize + 4, '#');
    EXPECT_EQ(StringListToCommaText(&list, comma.data(), c.commaSize), c.commaSize);
    EXPECT_EQ(Bytes(comma.data(), c.commaSize), c.commaBytes);
    EXPECT_EQ(comma[c.commaSize], '#');
  }
}

// An empty list returns 0 but still leaves an ended text behind: up to two NULs, as far as the
// capacity allows. With capacity 1 only buffer[0] is cleared, with 0 the buffer stays untouched.
// This differs from a list holding one empty text, whose sizes are 2 and 1.
TEST(UtilMultiStringTest, EmptyListNeverWritesPastTheCapacity) {
  C_CUStringList empty;
  for (size_t capacity : {0u, 1u, 2u}) {
    char buffer[4] = {'#', '#', '#', '#'};
    EXPECT_EQ(StringListToMultiString(&empty, buffer, capacity), 0u);
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(buffer[i], i < capacity ? '\0' : '#') << capacity << i;

    char comma[4] = {'#', '#', '#', '#'};
    EXPECT_EQ(StringListToCommaText(&empty, comma, capacity), 0u);
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(comma[i], i < capacity ? '\0' : '#') << capacity << i;
  }
  EXPECT_EQ(StringListToMultiString(nullptr, nullptr, 0), 0u);
  EXPECT_EQ(StringListToCommaText(nullptr, nullptr, 0), 0u);
}

TEST(UtilMultiStringTest, TooSmallBufferGetsAnEmptyTextAndTheSizeNeeded) {
  C_CUStringList list = ListOf({"abc", "de"});
  // The list needs 4 + 3 + 1 = 8 bytes as a multi-string and 3 + 1 + 2 + 1 = 7 as comma text, so 6
  // is too small for both. Even then only the first two bytes are cleared and no part of "abc" is
  // written; a caller must compare the result with its capacity to notice.
  for (size_t capacity : {0u, 1u, 2u, 6u}) {
    char buffer[10];
    std::memset(buffer, '#', sizeof(buffer));
    EXPECT_EQ(StringListToMultiString(&list, buffer, capacity), 8u);
    for (size_t i = 0; i < sizeof(buffer); ++i)
      EXPECT_EQ(buffer[i], i < capacity && i < 2 ? '\0' : '#') << capacity << " " << i;

    std::memset(buffer, '#', sizeof(buffer));
    EXPECT_EQ(StringListToCommaText(&list, buffer, capacity), 7u);
    for (size_t i = 0; i < sizeof(buffer); ++i)
      EXPECT_EQ(buffer[i], i < capacity && i < 2 ? '\0' : '#') << capacity << " " << i;
  }
}

TEST(UtilMultiStringTest, RoundTripKeepsTextsAndOrder) {
  C_CUStringList list = ListOf({"-I", "inc dir", "", "-DX=1"});
  // An empty text ends a multi-string, so it is the last one read back.
  size_t size = StringListToMultiString(&list, nullptr, 0);
  std::vector<char> buffer(size);
  StringListToMultiString(&list, buffer.data(), size);
  // The old entry shows that reading back replaces the contents of the list instead of appending
  // to them.
  C_CUStringList back = ListOf({"old"});
  EXPECT_EQ(MultiStringToStringList(buffer.data(), size, &back), 1);
  EXPECT_EQ(TextsOf(back), (std::vector<std::string>{"-I", "inc dir"}));

  C_CUStringList plain = ListOf({"a", "bc", "d"});
  size = StringListToMultiString(&plain, nullptr, 0);
  buffer.assign(size, '#');
  StringListToMultiString(&plain, buffer.data(), size);
  // This form takes no size and finds the end by the closing empty text alone, so the buffer must
  // hold a complete multi-string.
  EXPECT_EQ(MultiStringToStringList(buffer.data(), &back), 1);
  EXPECT_EQ(TextsOf(back), (std::vector<std::string>{"a", "bc", "d"}));
}

TEST(UtilMultiStringTest, ReadingBackEmptiesTheListAndRefusesAMissingEnd) {
  struct Case {
    std::string bytes;
    int result;
    std::vector<std::string> texts;
  };
  // The sized reader gives 1 only when at least one text and the closing empty text lie within the
  // size. A refused input leaves the list empty, not half filled: in "a\0b\0" both texts are
  // whole, yet neither is kept.
  const Case cases[] = {
      {std::string("a\0\0", 3), 1, {"a"}},
      {std::string("\0\0", 2), 0, {}},
      {std::string("a\0b\0", 4), 0, {}},  // no final empty text
      {std::string("a\0b", 3), 0, {}},    // no NUL after the last text
      {std::string("ab", 2), 0, {}},
      {std::string(), 0, {}},
  };
  for (const Case& c : cases) {
    C_CUStringList list = ListOf({"stale"});
    EXPECT_EQ(MultiStringToStringList(c.bytes.data(), c.bytes.size(), &list), c.result)
        << c.bytes.size();
    EXPECT_EQ(TextsOf(list), c.texts);
  }
  C_CUStringList list = ListOf({"stale"});
  // A null text is an empty list and a success here, whereas the sized form above returns 0 for
  // zero bytes.
  EXPECT_EQ(MultiStringToStringList(nullptr, &list), 1);
  EXPECT_EQ(list.GetCount(), 0);
}

TEST(UtilMultiStringTest, ListsDifferByOrderButNotByCase) {
  C_CUStringList aB = ListOf({"a", "B"}), Ab = ListOf({"A", "b"}), ab = ListOf({"a", "b"}),
                 ba = ListOf({"b", "a"}), empty, empty2, abc = ListOf({"a", "b", "c"});
  // The result is 1 for different and 0 for equal, the reverse of a test for equality. Position
  // and count matter, the case of letters does not.
  EXPECT_EQ(StringListsDiffer(&aB, &Ab), 0);
  EXPECT_EQ(StringListsDiffer(&ab, &ba), 1);
  EXPECT_EQ(StringListsDiffer(&empty, &empty2), 0);
  EXPECT_EQ(StringListsDiffer(&empty, &ab), 1);
  EXPECT_EQ(StringListsDiffer(&ab, nullptr), 1);
  EXPECT_EQ(StringListsDiffer(&ab, &abc), 1);
}

// ---- Fields ------------------------------------------------------------------

TEST(UtilFieldTest, DelimitedFields) {
  struct Case {
    const char* text;
    int n;
    const char* field;
  };
  // Fields count from 1 and both ';' and ',' part them. Blanks, tabs and line ends are trimmed
  // from the ends only, so "path one" keeps its inner space. A number of 0 or less asks for the
  // whole text, trimmed but not split, and a number past the last field gives an empty text, the
  // same as a field that is there but empty.
  const Case cases[] = {
      {" a ; b ,c", 1, "a"},   {" a ; b ,c", 2, "b"},  {" a ; b ,c", 3, "c"},
      {" a ; b ,c", 4, ""},    {" a ; b ,c", 0, "a ; b ,c"}, {" a ; b ,c", -3, "a ; b ,c"},
      {"x,,y", 2, ""},         {"x,,y", 3, "y"},       {"\tpath one\n", 1, "path one"},
      {"", 1, ""},             {nullptr, 1, ""},       {"a;", 2, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(GetDelimitedField(c.text, c.n), c.field) << (c.text ? c.text : "null") << " " << c.n;
}

TEST(UtilFieldTest, SplitStopsAtTheFirstEmptyField) {
  struct Case {
    const char* text;
    std::vector<std::string> texts;
  };
  // Fields are trimmed before the test for emptiness, so "a, ,b" stops after "a" just as "a,,b"
  // does, and "b" is lost in both.
  const Case cases[] = {
      {"a,,b", {"a"}}, {" x ; y ,z", {"x", "y", "z"}}, {"", {}}, {"a, ,b", {"a"}}, {"one", {"one"}},
  };
  for (const Case& c : cases) {
    C_CUStringList list = ListOf({"stale"});
    SplitToStringList(c.text, &list);
    EXPECT_EQ(TextsOf(list), c.texts) << c.text;
  }
  C_CUStringList kept = ListOf({"kept"});
  // A null text leaves the list as it was, while the empty text in the cases above clears it.
  SplitToStringList(nullptr, &kept);
  EXPECT_EQ(TextsOf(kept), std::vector<std::string>{"kept"});
}

// ---- Number literals -----------------------------------------------------------

TEST(UtilNumberTest, Literals) {
  struct Case {
    const char* text;
    bool ok;
    uint32_t value;
  };
  // The last letter chooses the base: "10" is 10, "10h" is 16 and "10b" is 2. A closing h goes
  // before b, so "0Bh" is hexadecimal 11. A closing b demands binary digits, which is why "12ab"
  // and "102b" fail instead of being read as hexadecimal. The 0x prefix and the h suffix exclude
  // each other, and a value over 32 bits is refused, not wrapped; leading zeros do not count
  // against that limit.
  const Case cases[] = {
      {"255", true, 255},         {"FFh", true, 255},           {"0xff", true, 255},
      {"0XFF", true, 255},        {"1010b", true, 10},          {"10", true, 10},
      {"10h", true, 16},          {"10b", true, 2},             {"1Ah", true, 26},
      {"0b", true, 0},            {"0Bh", true, 11},            {"1B", true, 1},
      {"4294967295", true, 0xFFFFFFFFu}, {"0xFFFFFFFF", true, 0xFFFFFFFFu},
      {"000000000000001", true, 1}, {"0x00000000000010", true, 16},
      {"", false, 0},             {"-1", false, 0},             {"12ab", false, 0},
      // A prefix or suffix without digits is 0.
      {"0x", true, 0},            {"0X", true, 0},              {"h", true, 0},
      {"H", true, 0},             {"b", true, 0},               {"B", true, 0},
      {"0x1Fh", false, 0},        {"0xh", false, 0},            {"hh", false, 0},
      {"4294967296", false, 0},   {"0x100000000", false, 0},    {"100000000h", false, 0},
      {"100000000000000000000000000000000b", false, 0},
      {" 12", false, 0},          {"12 ", false, 0},            {"102b", false, 0},
      {"0xG", false, 0},          {"+5", false, 0},
  };
  for (const Case& c : cases) {
    // A start value that no case expects shows that a refused text leaves the caller's number
    // unchanged.
    uint32_t value = 12345;
    EXPECT_EQ(ParseNumber(c.text, &value), c.ok) << c.text;
    EXPECT_EQ(value, c.ok ? c.value : 12345u) << c.text;
  }
  uint32_t value = 0;
  EXPECT_FALSE(ParseNumber(nullptr, &value));
}

TEST(UtilNumberTest, EachReaderAcceptsOnlyItsOwnForm) {
  uint32_t v = 0;
  // A leading zero does not mean octal: "0123" is 123.
  EXPECT_TRUE(ParseDecimal("0123", &v));
  EXPECT_EQ(v, 123u);
  EXPECT_FALSE(ParseDecimal("12h", &v));
  EXPECT_FALSE(ParseHex("12", &v));
  EXPECT_TRUE(ParseHex("12H", &v));
  EXPECT_EQ(v, 0x12u);
  EXPECT_FALSE(ParseBinary("12b", &v));
  // 32 ones fill the value exactly; the text two checks below has one digit more and is refused.
  EXPECT_TRUE(ParseBinary("11111111111111111111111111111111b", &v));
  EXPECT_EQ(v, 0xFFFFFFFFu);
  EXPECT_FALSE(ParseBinary("111111111111111111111111111111111b", &v));
}

// ---- Paths ------------------------------------------------------------------

TEST(UtilPathTest, ResolveJoinsAndClimbsWithBothSeparators) {
  struct Case {
    const char* base;
    const char* path;
    int kind;
    int result;
    const char* resolved;
  };
  const Case cases[] = {
      {"C:\\P\\Q\\", "..\\x.inc", 0, 1, "C:\\P\\x.inc"},
      {"C:\\P\\Q\\", "../x.inc", 0, 1, "C:\\P\\x.inc"},
      {"C:\\P\\Q\\", "..\\..\\x.inc", 2, 1, "C:\\x.inc"},
      {"C:\\P\\Q\\", "..", 2, 1, "C:\\P\\"},
      // ".." only counts as a step when a separator or the end follows it.
      {"C:\\P\\Q\\", "..data\\x.inc", 0, 1, "C:\\P\\Q\\..data\\x.inc"},
      {"C:\\P\\Q\\proj.ini", "sub\\a.inc", 0, 1, "C:\\P\\Q\\sub\\a.inc"},
      {"/a/b/", "../x", 0, 1, "/a/x"},
      {"/a/b/", "../../x", 0, 1, "/x"},
      {"/a/b/", "c/d.inc", 2, 1, "/a/b/c/d.inc"},
      {"C:\\P\\", "\\x", 0, 1, "C:\\P\\x"},
      {"C:\\P\\", "D:\\abs.inc", 0, 1, "D:\\abs.inc"},
      {"/a/b/", "/abs/x", 2, 1, "/abs/x"},
      {"C:\\P\\Q\\", "", 2, 1, "C:\\P\\Q\\"},
      {"C:\\P\\Q\\", "", 0, 0, ""},
      {"C:\\P\\Q\\", "", 3, 0, ""},
      {"C:\\", "..\\x", 0, 0, "..\\x"},
      {"/", "../x", 0, 0, "../x"},
      {"C:\\P\\", "..\\..\\x", 0, 0, "..\\..\\x"},
  };
  for (const Case& c : cases) {
    // ResolvePath rewrites its argument in place, so each case needs a path of its own.
    C_CUString path(c.path);
    EXPECT_EQ(ResolvePath(c.base, path, c.kind, REPORT_SILENT), c.result) << c.base << " " << c.path;
    EXPECT_EQ(path, c.resolved) << c.base << " " << c.path;
  }
}

TEST(UtilPathTest, RunningOutOfLevelsReportsTheTextOnEntry) {
  ScriptedBoxes boxes;
  C_CUString path("..\\x");
  EXPECT_EQ(ResolvePath("C:\\", path, CHECK_ABSOLUTE, REPORT_MSGBOX), 0);
  // The path is still the text given on entry, which is also what the box quotes, not a
  // half-resolved form.
  EXPECT_EQ(path, "..\\x");
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].caption, "Error: ");
  EXPECT_EQ(boxes.boxes[0].text, "Fail to get full path of file name [..\\x].");

  // Silent mode reports nothing.
  EXPECT_EQ(ResolvePath("C:\\", path, CHECK_ABSOLUTE, REPORT_SILENT), 0);
  EXPECT_EQ(boxes.boxes.size(), 1u);
}

TEST(UtilPathTest, ChecksFilesAndFoldersWithoutRegardToCase) {
  ScratchFolder dir;
  ASSERT_TRUE(platform::CreateDirectory(dir / "Sub"));
  dir.Write("Sub/File.TXT", "x");
  // This ini file is not created: only its folder matters as the base.
  const std::string base = dir / "proj.ini";
  ScriptedBoxes boxes;
  struct Case {
    const char* path;
    int kind;
    int result;
    const char* message;  // expected box text after the path, or null
  };
  // The kind of entry must fit the check: a folder asked for as a file is reported as missing, and
  // so is a file asked for as a folder. The empty path passes the folder check because it stands
  // for the base folder itself.
  const Case cases[] = {
      {"sub\\file.txt", CHECK_FILE, 1, nullptr},
      {"SUB/FILE.txt", CHECK_FILE_STRICT, 1, nullptr},
      {"sub", CHECK_FOLDER, 1, nullptr},
      {"", CHECK_FOLDER_STRICT, 1, nullptr},
      {"sub\\none.txt", CHECK_FILE, 0, "File [%s] does not exist."},
      {"sub", CHECK_FILE, 0, "File [%s] does not exist."},
      {"sub\\file.txt", CHECK_FOLDER, 0, "Directory [%s] does not exist."},
      {"gone", CHECK_FOLDER_STRICT, 0, "Directory [%s] does not exist."},
  };
  for (const Case& c : cases) {
    // Clearing first lets the count of boxes below speak for this case alone.
    boxes.boxes.clear();
    C_CUString path(c.path);
    EXPECT_EQ(ResolvePath(base.c_str(), path, c.kind, REPORT_MSGBOX), c.result) << c.path;
    // The path is made full whether the check passes or fails, and keeps the letters and
    // separators of the caller: "SUB/FILE.txt" stays so though the file on disk is Sub/File.TXT.
    EXPECT_EQ(path, dir.Path() + c.path) << c.path;
    if (!c.message) {
      EXPECT_TRUE(boxes.boxes.empty()) << c.path;
      continue;
    }
    ASSERT_EQ(boxes.boxes.size(), 1u) << c.path;
    char expected[1024];
    // The box names the full path, so the expected text is built from the path after the call.
    std::snprintf(expected, sizeof(expected), c.message, path.c_str());
    EXPECT_EQ(boxes.boxes[0].text, expected);
  }
}

TEST(UtilPathTest, MakeRelative) {
  struct Case {
    const char* base;
    const char* path;
    const char* relative;
  };
  const Case cases[] = {
      {"C:\\A\\B\\", "C:\\A\\C\\f.txt", "..\\C\\f.txt"},
      {"C:\\A\\", "c:\\a\\f.txt", "f.txt"},
      {"C:\\A\\", "D:\\f.txt", "D:\\f.txt"},
      {"C:\\A\\B\\", "C:\\A\\B", "..\\B"},
      {"C:\\A\\BB\\", "C:\\A\\B\\f.txt", "..\\B\\f.txt"},
      {"/a/b/", "/a/c/f.txt", "../c/f.txt"},
      {"/a/b/", "/a/b/sub/f.txt", "sub/f.txt"},
      {"/a/b/", "C:\\a\\b\\f.txt", "C:\\a\\b\\f.txt"},
      {"/a/b/c/", "/x/f.txt", "../../../x/f.txt"},
      {"C:\\A\\", "C:/A/f.txt", "f.txt"},
      {"noseparator", "C:\\A\\f.txt", "C:\\A\\f.txt"},
  };
  for (const Case& c : cases) {
    C_CUString path(c.path);
    MakeRelativePath(c.base, path);
    EXPECT_EQ(path, c.relative) << c.base << " " << c.path;
  }
}

TEST(UtilPathTest, RelativeThenResolvedGivesThePathBack) {
  const char* base = "C:\\work\\proj\\";
  // One path needs a step up (..\lib\x.inc), the other lies below the base (src\main.asm), so both
  // directions of the conversion are covered.
  for (const char* original : {"C:\\work\\lib\\x.inc", "C:\\work\\proj\\src\\main.asm"}) {
    C_CUString path(original);
    MakeRelativePath(base, path);
    ASSERT_EQ(ResolvePath(base, path, CHECK_ABSOLUTE, REPORT_SILENT), 1);
    EXPECT_EQ(path, original);
  }
}

TEST(UtilPathTest, AbsolutePaths) {
  // A drive letter with its colon is enough, even with no separator after it.
  EXPECT_EQ(IsAbsolutePath("C:x.inc"), 1);
  EXPECT_EQ(IsAbsolutePath("\\x.inc"), 1);
  EXPECT_EQ(IsAbsolutePath("/x.inc"), 1);
  EXPECT_EQ(IsAbsolutePath("x\\y.inc"), 0);
  EXPECT_EQ(IsAbsolutePath("..\\y.inc"), 0);
  EXPECT_EQ(IsAbsolutePath(""), 0);
  EXPECT_EQ(IsAbsolutePath(nullptr), 0);
}

TEST(UtilPathTest, ModuleDirectoryIsTheModulesFolderInItsRealCase) {
  C_CUString with, without;
  // The second argument chooses whether the folder ends in a separator; the checks below hold the
  // two forms to differ in nothing else.
  GetModuleDirectory(with, 1);
  GetModuleDirectory(without, 0);
  EXPECT_EQ(with, platform::GetModuleFolder(CUGetModuleHandle()));
  EXPECT_EQ(with.back(), '/');
  EXPECT_EQ(without + "/", with);

  // A null handle stands for the executable.
  ScopedModule none(nullptr);
  GetModuleDirectory(with, 1);
  EXPECT_EQ(with, platform::PathFolder(platform::GetExecutablePath()));
}

TEST(UtilPathTest, LocateFileSearchesFoldersThenExtensionsInOrder) {
  ScratchFolder dir;
  ASSERT_TRUE(platform::CreateDirectory(dir / "a"));
  ASSERT_TRUE(platform::CreateDirectory(dir / "b"));
  dir.Write("a/y.asm", "");
  dir.Write("b/x.asm", "");
  dir.Write("b/y.inc", "");
  // One folder is given without and one with a closing separator; the results below must have
  // exactly one separator in both cases.
  C_CUStringList folders = ListOf({(dir / "a").c_str(), (dir / "b/").c_str()});
  C_CUStringList exts = ListOf({".inc", ".asm"});
  C_CUString out;
  EXPECT_EQ(LocateFile("x", &folders, &exts, out), 1);
  EXPECT_EQ(out, dir / "b/x.asm");
  // Folder order comes before extension order.
  EXPECT_EQ(LocateFile("y", &folders, &exts, out), 1);
  // Here b/y.inc exists too, and ".inc" is the first extension, but folder a is tried with every
  // extension before b is looked at.
  EXPECT_EQ(out, dir / "a/y.asm");
  EXPECT_EQ(LocateFile("X.ASM", &folders, &exts, out), 1);
  // The result carries the name as asked for, not as spelled on disk.
  EXPECT_EQ(out, dir / "b/X.ASM");
  const std::string direct = dir / "b/x.asm";
  EXPECT_EQ(LocateFile(direct.c_str(), &folders, &exts, out), 1);
  // A full path is found as it stands, without any folder put before it.
  EXPECT_EQ(out, direct);
  EXPECT_EQ(LocateFile("z", &folders, &exts, out), 0);
  // After a failure the text is not empty: it holds the last candidate, the last folder with the
  // last extension. Only the result tells whether the file was found.
  EXPECT_EQ(out, dir / "b/z.asm");
}

// ---- Files and folders -------------------------------------------------------

TEST(UtilFileTest, ExistenceAndDeletion) {
  ScratchFolder dir;
  const std::string file = dir.Write("Data.bin", "12345");
  EXPECT_TRUE(FileExists(file.c_str()));
  EXPECT_TRUE(FileExists((dir / "DATA.BIN").c_str()));
  // A folder is not a file here, and DirectoryExists below refuses a file in the same way.
  EXPECT_FALSE(FileExists(dir.Path().c_str()));
  EXPECT_FALSE(FileExists(""));
  EXPECT_FALSE(FileExists(nullptr));
  EXPECT_EQ(DirectoryExists(dir.Path().c_str()), 1);
  EXPECT_EQ(DirectoryExists(file.c_str()), 0);
  EXPECT_EQ(DirectoryExists(""), 0);

  EXPECT_EQ(CUGetFileLength(file.c_str()), 5);
  // A missing file gives -1, which keeps it apart from an empty file of length 0.
  EXPECT_EQ(CUGetFileLength((dir / "none").c_str()), -1);

  EXPECT_EQ(DeleteFileIfExists(""), 0);
  EXPECT_EQ(DeleteFileIfExists((dir / "data.BIN").c_str()), 1);
  EXPECT_FALSE(FileExists(file.c_str()));
  // Three results are told apart: 0 for an empty name, 1 for a file deleted and 2 for a file that
  // was not there.
  EXPECT_EQ(DeleteFileIfExists(file.c_str()), 2);
}

TEST(UtilFileTest, MakeDirectoryPathCreatesEveryMissingLevel) {
  ScratchFolder dir;
  // Both separators and a closing one are accepted in one path; a, a/b and a/b/c are all made by
  // this call.
  EXPECT_EQ(MakeDirectoryPath((dir / "a\\b/c\\").c_str()), 1);
  EXPECT_EQ(DirectoryExists((dir / "a/b/c").c_str()), 1);
  EXPECT_EQ(MakeDirectoryPath((dir / "a/b").c_str()), 1);

  dir.Write("file", "");
  // A plain file stands where a folder is needed, so the level below it cannot be made.
  EXPECT_EQ(MakeDirectoryPath((dir / "file/sub").c_str()), 0);
  EXPECT_EQ(DirectoryExists((dir / "file/sub").c_str()), 0);
}

TEST(UtilFileTest, EnsureFolderReportsAFolderItCannotMake) {
  ScratchFolder dir;
  dir.Write("file", "");
  ScriptedBoxes boxes;
  EXPECT_EQ(EnsureFolder((dir / "new/sub").c_str()), 1);
  // The call before made "new" on its way to "new/sub"; a folder already there is a success and
  // shows no box.
  EXPECT_EQ(EnsureFolder((dir / "new").c_str()), 1);
  EXPECT_TRUE(boxes.boxes.empty());
  const std::string blocked = dir / "file/sub";
  EXPECT_EQ(EnsureFolder(blocked.c_str()), 0);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].caption, "Error: ");
  EXPECT_EQ(boxes.boxes[0].text, "Fail to make directory [" + blocked + "].");
}

TEST(UtilFileTest, NewerFilesByLastWriteTime) {
  ScratchFolder dir;
  const std::string older = dir.Write("older.asm", "");
  const std::string newer = dir.Write("newer.asm", "");
  ASSERT_TRUE(platform::SetFileTime(older, {1000000, 0}));
  // The two times share their first part and differ only in the second, so a comparison of the
  // first part alone would call the files equally old.
  ASSERT_TRUE(platform::SetFileTime(newer, {1000000, 500}));
  const std::string missing = dir / "missing.asm";

  EXPECT_TRUE(IsFileNewer(newer.c_str(), older.c_str()));
  EXPECT_FALSE(IsFileNewer(older.c_str(), newer.c_str()));
  EXPECT_FALSE(IsFileNewer(older.c_str(), older.c_str()));
  EXPECT_FALSE(IsFileNewer(missing.c_str(), older.c_str()));
  // A missing file counts as older than one that exists: it is not newer when named first, and any
  // existing file is newer than it.
  EXPECT_TRUE(IsFileNewer(older.c_str(), missing.c_str()));

  C_CUStringList none = ListOf({older.c_str(), missing.c_str()});
  C_CUStringList some = ListOf({older.c_str(), newer.c_str()});
  // Neither the older file nor the missing one beats the reference; in the next check a single
  // newer file is enough.
  EXPECT_FALSE(IsAnyFileNewer(&none, newer.c_str()));
  EXPECT_TRUE(IsAnyFileNewer(&some, older.c_str()));
  EXPECT_FALSE(IsAnyFileNewer(nullptr, older.c_str()));

  CUFileTime write = 0;
  // Null pointers stand for the times the caller does not want.
  ASSERT_NE(CUGetFileTimes(older.c_str(), nullptr, nullptr, &write), 0);
  EXPECT_EQ(write, FileTimeFromUnix(1000000, 0));
}

// ---- Profile readers ---------------------------------------------------------

class UtilProfileTest : public ::testing::Test {
 protected:
  // Every test of this fixture reads the ini file made here. Of the files it names only sub/f.inc
  // exists, so nothere.inc fails each file check. File4 is left out to end a numbered read at
  // File3, before File5.
  void SetUp() override {
    ASSERT_TRUE(platform::CreateDirectory(dir_ / "sub"));
    dir_.Write("sub/f.inc", "");
    // Filled before the ini text is put together, which includes it. At 3000 characters it shows
    // whether a long value comes back whole.
    long_ = std::string(3000, 'L');
    ini_ = dir_.Write("proj.ini",
                      "[Paths]\r\n"
                      "Inc = sub \t; a comment\r\n"
                      "Both = nothere.inc, sub\\f.inc\r\n"
                      "Bad = nothere.inc\r\n"
                      "Long = " + long_ + "\r\n"
                      "File1 = sub\\f.inc\r\n"
                      "File2 = nothere.inc\r\n"
                      "File3 = SUB/F.INC\r\n"
                      "File5 = after.gap\r\n");
  }

  ScratchFolder dir_;
  std::string ini_, long_;
};

TEST_F(UtilProfileTest, ValueIsCutAtTheCommentAndReadWhole) {
  C_CUString out("stale");
  // Section and key are matched without case. The value is cut at ';' and the space and tab before
  // it are trimmed.
  EXPECT_EQ(ReadProfileValue(ini_.c_str(), "paths", "inc", out, CHECK_NONE, REPORT_SILENT), 1);
  EXPECT_EQ(out, "sub");
  EXPECT_EQ(ReadProfileValue(ini_.c_str(), "Paths", "Long", out, CHECK_NONE, REPORT_SILENT), 1);
  EXPECT_EQ(out, long_);
  EXPECT_EQ(ReadProfileValue(ini_.c_str(), "Paths", "None", out, CHECK_NONE, REPORT_SILENT), 0);
  // A missing key empties the text, so no earlier value is left to be taken for this one.
  EXPECT_EQ(out, "");
}

TEST_F(UtilProfileTest, ValuesResolveFieldOneThenFieldTwo) {
  ScriptedBoxes boxes;
  C_CUString out;
  EXPECT_EQ(ReadProfileValue(ini_.c_str(), "Paths", "Inc", out, CHECK_FOLDER, REPORT_MSGBOX), 1);
  EXPECT_EQ(out, dir_ / "sub");
  // The first field, nothere.inc, fails the check and the second is taken instead. The failed
  // first try must not show a box, which the check on the empty list below confirms.
  EXPECT_EQ(ReadProfileValue(ini_.c_str(), "Paths", "Both", out, CHECK_FILE, REPORT_MSGBOX), 1);
  EXPECT_EQ(out, dir_ / "sub\\f.inc");
  EXPECT_TRUE(boxes.boxes.empty());

  // A failing check is reported once, on the value itself, never replaced
  // by the ini file's folder; kind 3 accepts it, kind 5 refuses it.
  const std::string missing = dir_ / "nothere.inc";
  EXPECT_EQ(ReadProfileValue(ini_.c_str(), "Paths", "Bad", out, CHECK_FILE, REPORT_MSGBOX), 1);
  EXPECT_EQ(out, missing);
  EXPECT_EQ(ReadProfileValue(ini_.c_str(), "Paths", "Bad", out, CHECK_FILE_STRICT, REPORT_MSGBOX), 0);
  EXPECT_EQ(out, missing);
  // One box from each of the two calls: the lenient kind reports the missing file as well,
  // although it returns 1.
  ASSERT_EQ(boxes.boxes.size(), 2u);
  EXPECT_EQ(boxes.boxes[1].text, "File [" + missing + "] does not exist.");
}

TEST_F(UtilProfileTest, KeyListsAppendAndSkipRefusedEntries) {
  C_CUStringList list = ListOf({"first"});
  // File2 is refused but does not stop the read, so File3 still arrives; only the gap at File4
  // ends it. The texts go behind "first", which stays.
  EXPECT_EQ(ReadProfileKeyList(ini_.c_str(), "Paths", "File", &list, CHECK_FILE_STRICT,
                               REPORT_SILENT),
            1);
  EXPECT_EQ(TextsOf(list),
            (std::vector<std::string>{"first", dir_ / "sub\\f.inc", dir_ / "SUB/F.INC"}));

  std::vector<C_CUString> files;
  EXPECT_TRUE(ReadNumberedFileList(ini_.c_str(), "Paths", "File", files, CHECK_FILE, REPORT_SILENT));
  // The lenient kind keeps the missing File2, so there are three entries where the strict kind
  // gives two.
  ASSERT_EQ(files.size(), 3u);
  EXPECT_EQ(files[1], dir_ / "nothere.inc");

  // The strict kind drops the missing file here too, and keeps what is
  // already in the list.
  std::vector<C_CUString> strict = {C_CUString("kept")};
  EXPECT_TRUE(ReadNumberedFileList(ini_.c_str(), "Paths", "File", strict, CHECK_FILE_STRICT,
                                   REPORT_SILENT));
  EXPECT_EQ(strict, (std::vector<C_CUString>{C_CUString("kept"), C_CUString(dir_ / "sub\\f.inc"),
                                             C_CUString(dir_ / "SUB/F.INC")}));

  std::vector<C_CUString> raw;
  ReadNumberedFileList(ini_.c_str(), "Paths", "File", raw, CHECK_NONE, REPORT_SILENT);
  ASSERT_EQ(raw.size(), 3u);
  // Without a check the value stays as written in the ini file, with no folder put before it.
  EXPECT_EQ(raw[2], "SUB/F.INC");
}

// ---- Folder separators and path comparison ----------------------------------------------

TEST(FolderPaths, WithSeparatorAddsOneInTheFoldersOwnStyle) {
  struct Case {
    const char* folder;
    const char* expected;
  } cases[] = {
      {"", ""},
      {"/work/sounds", "/work/sounds/"},
      {"/work/sounds/", "/work/sounds/"},
      {"C:\\work\\sounds", "C:\\work\\sounds\\"},
      {"C:\\work\\sounds\\", "C:\\work\\sounds\\"},
      {"sounds", "sounds/"},
      {"/work\\mixed", "/work\\mixed\\"},
  };
  // The separator follows those already in the folder: backslashes get a backslash, a folder
  // without any gets '/', and the mixed "/work\mixed" gets a backslash. An empty folder stays
  // empty, since a lone '/' would turn it into the root.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    EXPECT_EQ(WithSeparator(c.folder), c.expected);
  }
}

TEST(FolderPaths, SameFilePathIgnoresCaseSeparatorStyleAndDoubledSeparators) {
  struct Case {
    const char* a;
    const char* b;
    bool same;
  } cases[] = {
      {"/work/Inc/a.h", "/work/inc/A.H", true},
      {"/work\\inc//a.h", "/work/inc/a.h", true},
      {"/work/inc/a.h", "/work/inc/b.h", false},
      {"/work/inc", "/work/inc/", false},
      {nullptr, "", true},
      {nullptr, "/work", false},
  };
  // Doubled separators are taken as one, but a closing separator still counts: /work/inc and
  // /work/inc/ are different. Null is equal to the empty path.
  for (const Case& c : cases) {
    // A std::string must not be built from a null pointer, so the null cases get a text of their
    // own.
    SCOPED_TRACE(std::string(c.a ? c.a : "(null)") + " | " + c.b);
    EXPECT_EQ(SameFilePath(c.a, c.b), c.same);
    // The arguments are swapped to hold the comparison to the same answer in both directions, with
    // null on either side.
    EXPECT_EQ(SameFilePath(c.b, c.a), c.same);
  }
}
