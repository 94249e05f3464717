// The assembler stand-in Asm720x and the script translator P720X, loaded
// from the output folder as the build loads them: the stand-in runs P720X
// with the same block, keeps it loaded while itself loaded, assembles the
// translation into an object file, and wraps linked images in their head
// and tail.
#include "common/EncryptPC1.h"
#include "common/MessageCapture.h"
#include "interfaces/tools/AsmParamBlock.h"
#include "outside/Asm720x/HeadTail.h"
#include "outside/ObjReader/ObjReader.h"
#include "platform/File.h"
#include "platform/Module.h"
#include "support/TestPaths.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Expected tail of each translation. Tests append it to the source text and compare the whole
// file, so its tabs, blank spaces and order must match the translator's output byte for byte.
constexpr const char* kTrailers =
    ";**The following is audio external**\n;**The following is sentence label**\n"
    "\tEXT_PROGRAM: SECTION\n\tENDS\n";

// Gives "<missing>" for an unreadable file, so a comparison with expected text fails visibly and a
// missing file can't pass for an empty one.
std::string Read(const std::string& path) {
  std::string text;
  return platform::ReadWholeFile(path, &text) ? text : "<missing>";
}

// True while the process has the library mapped.
bool IsMapped(const char* file) {
  // RTLD_NOLOAD yields a handle only when the library is already in the process, so the question
  // itself never loads it. A successful call still adds a reference, and without the dlclose below
  // the library would stay mapped and the unload checks would fail.
  void* dl = dlopen((std::string(va::test::BinDir()) + file).c_str(), RTLD_LAZY | RTLD_NOLOAD);
  if (!dl) return false;
  dlclose(dl);
  return true;
}

// Gives each test its own temporary folder, a loaded Asm720x.so and a zeroed block whose owner is
// the recording window. A test writes a source, sets the paths, calls an export through its
// pointer, then checks the return value, the files left in the folder and the lines the window
// received.
class AsmStandInTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = platform::GetTempPath() + "va_asm_XXXXXX";
    // mkdtemp replaces the X characters in place, so pattern holds the real folder name
    // afterwards.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern + "/";
    library = platform::LoadLibrary((std::string(va::test::BinDir()) + "Asm720x.so").c_str());
    ASSERT_NE(library, nullptr) << platform::GetLoadError();
    runAsm = platform::GetProc<RunAsmFn>(library, "RunAsm");
    collect = platform::GetProc<CollectResourceInfoFn>(library, "CollectResourceInfo");
    stop = platform::GetProc<AsmStopFn>(library, "Stop");
    ASSERT_TRUE(runAsm && collect && stop);
    // Zeroing makes both paths empty and the list pointers null, which lets a test tell a list
    // that was set from one that was not.
    std::memset(&block, 0, sizeof block);
    block.hwndOwner = &window;
    std::strcpy(block.chipName, "R720D");
    // Ten is more than any test here provokes, so both errors of a two-error source are seen; the
    // budget test lowers it to 1.
    block.errorBudget = 10;
    block.warningBudget = 10;
  }
  void TearDown() override {
    // Null when SetUp stopped early or when a test has already freed the library itself.
    if (library) platform::FreeLibrary(library);
    std::system(("rm -rf '" + dir + "'").c_str());
  }

  std::string Write(const std::string& name, const std::string& text) {
    const std::string path = dir + name;
    EXPECT_TRUE(platform::WriteWholeFile(path, text));
    return path;
  }
  // The AddHeadTail test passes an empty source, as the image it wraps is named by the object
  // path.
  void SetPaths(const std::string& source, const std::string& object) {
    std::strcpy(block.sourcePath, source.c_str());
    std::strcpy(block.objectPath, object.c_str());
  }
  // Drops kind, file and line, so that one comparison with a list checks the number, order and
  // wording of the messages.
  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    for (const RecordingWindow::Line& line : window.lines) texts.push_back(line.text);
    return texts;
  }

  std::string dir;
  RecordingWindow window;
  AsmParamBlock block;
  platform::HMODULE library = nullptr;
  RunAsmFn runAsm = nullptr;
  CollectResourceInfoFn collect = nullptr;
  AsmStopFn stop = nullptr;
};

TEST_F(AsmStandInTest, TranslatesThenAssemblesTheTranslation) {
  const std::string source = Write("main.asm", "Start:\tLDA #1\n\tRTS\n");
  SetPaths(source, dir + "main.oc");
  EXPECT_EQ(runAsm(&block), 1);
  EXPECT_EQ(Read(source + ".APP"), std::string("Start:\tLDA #1\n\tRTS\n") + kTrailers);
  C_ObjReader object;
  ASSERT_TRUE(object.ReadFile(dir + "main.oc")) << object.Error();
  const int code = object.FindSection("CODE");
  // FindSection's result is signed; requiring a positive index here keeps a failed search from
  // turning into a huge number in the cast below.
  ASSERT_GT(code, 0);
  // LDA #1 becomes A9 01 and RTS becomes 60.
  EXPECT_EQ(object.Body(static_cast<uint32_t>(code)), std::string("\xA9\x01\x60"));
  EXPECT_TRUE(window.lines.empty());
  // The lists point into P720X, which is still loaded.
  ASSERT_NE(block.includeList, nullptr);
  // A source without includes gives empty strings, whereas the missing source further down leaves
  // includeList null.
  EXPECT_STREQ(block.includeList, "");
  EXPECT_STREQ(block.dependencyList, "");
  EXPECT_EQ(block.hwndOwner, &window);
}

// A translation that includes another (as the translator writes it, a
// quoted ".APP" path) is assembled with that file in place.
TEST_F(AsmStandInTest, AnIncludedTranslationIsAssembledInPlace) {
  Write("inc.asm.APP", "Sub:\tRTS\n");
  const std::string source =
      Write("main.asm", "\tINCLUDE\t\"" + dir + "inc.asm.APP\"\n\tJSR\tSub\n");
  SetPaths(source, dir + "main.oc");
  EXPECT_EQ(runAsm(&block), 1) << (window.lines.empty() ? "" : window.lines[0].text);
  C_ObjReader object;
  ASSERT_TRUE(object.ReadFile(dir + "main.oc")) << object.Error();
  // The included RTS comes first as 60 at offset 0, then JSR as 20 with a zero operand. The length
  // 4 is given because the string would otherwise end at the first zero byte.
  EXPECT_EQ(object.Body(static_cast<uint32_t>(object.FindSection("CODE"))),
            std::string("\x60\x20\0\0", 4));
  ASSERT_EQ(object.Relocations().size(), 1u);
  // The JSR operand starts at offset 2, after the bytes 60 and 20; its address is left to the
  // relocation.
  EXPECT_EQ(object.Relocations()[0].offset, 2u);
}

// Each assembler error is a line of its own with the translation's file and
// line, while the error budget lasts; no object is written and an earlier
// one stays.
TEST_F(AsmStandInTest, AssemblerErrorsAreLinesAndLeaveTheEarlierObject) {
  const std::string source = Write("main.asm", "\tLDA Nowhere\n\tFOO\n");
  const std::string object = Write("main.oc", "earlier");
  SetPaths(source, object);
  EXPECT_EQ(runAsm(&block), 0);
  ASSERT_EQ(window.lines.size(), 2u);
  EXPECT_EQ(window.lines[0].kind, 3);
  // The assembler reads the translation, so its errors name the .APP file and not the source the
  // user wrote.
  EXPECT_EQ(window.lines[0].file, source + ".APP");
  EXPECT_EQ(window.lines[0].line, 1);
  EXPECT_EQ(window.lines[0].text, "Error: undefined symbol 'Nowhere'");
  EXPECT_EQ(window.lines[1].line, 2);
  EXPECT_EQ(window.lines[1].text, "Error: unknown operation 'FOO'");
  EXPECT_EQ(Read(object), "earlier");

  window.lines.clear();
  // With a budget of 1 the second error is dropped, yet the call still fails. The window is
  // emptied first because it gathers lines across calls.
  block.errorBudget = 1;
  EXPECT_EQ(runAsm(&block), 0);
  EXPECT_EQ(Texts(), std::vector<std::string>{"Error: undefined symbol 'Nowhere'"});
}

TEST_F(AsmStandInTest, CollectingResourceInformationTranslatesOnly) {
  // No line defines tune, which the assembler would report as an undefined symbol; success without
  // a message shows that it did not run.
  const std::string source = Write("main.cw", "\tJSR tune\n");
  SetPaths(source, dir + "main.oc");
  EXPECT_EQ(collect(&block), 1);
  EXPECT_EQ(Read(source + ".APP"), std::string("\tJSR tune\n") + kTrailers);
  EXPECT_FALSE(platform::FileExists(dir + "main.oc"));
  EXPECT_TRUE(window.lines.empty());
}

TEST_F(AsmStandInTest, AMissingSourceLeavesNoStaleOutputAndOneErrorLine) {
  const std::string source = dir + "gone.asm";
  // An old translation is planted so that the test can see it removed; left in place, it could be
  // taken for the result of this source.
  Write("gone.asm.APP", "stale\n");
  SetPaths(source, dir + "gone.oc");
  EXPECT_EQ(runAsm(&block), 0);
  EXPECT_FALSE(platform::FileExists(source + ".APP"));
  EXPECT_EQ(Texts(), std::vector<std::string>{"Error: file not found!"});
  EXPECT_EQ(window.lines.back().file, source);
  EXPECT_EQ(block.includeList, nullptr);

  window.lines.clear();
  EXPECT_EQ(collect(&block), 0);
  EXPECT_EQ(Texts(), std::vector<std::string>{"Error: file not found!"});
  EXPECT_EQ(window.lines.back().file, source);
}

TEST_F(AsmStandInTest, RefusedBlocksAreReportedOnce) {
  // An unterminated source path is refused by P720X with its own line; a
  // null block cannot be reported at all.
  EXPECT_EQ(runAsm(nullptr), 0);
  EXPECT_EQ(collect(nullptr), 0);
  // Fills the whole field and leaves no terminator, so the end of the path has to be looked for
  // within the field's size.
  std::memset(block.sourcePath, 'A', sizeof block.sourcePath);
  EXPECT_EQ(runAsm(&block), 0);
  ASSERT_EQ(window.lines.size(), 1u);
  EXPECT_EQ(window.lines[0].text, "Error: source path too long!");
}

TEST_F(AsmStandInTest, AnEncipheredSourceIsCopiedToTheObjectPath) {
  const std::string plain = Write("lib.plain", "\tRTS\n");
  const std::string source = dir + "lib.asm";
  C_EncryptNewPC1 cipher;
  ASSERT_EQ(cipher.EncryptFile(plain.c_str(), source.c_str(), "pass", nullptr), kEncryptOk);
  SetPaths(source, dir + "lib.oc");
  EXPECT_EQ(runAsm(&block), 1);
  // The object is the enciphered source byte for byte; the absent .APP file shows that no
  // translation was written on the way.
  EXPECT_EQ(Read(dir + "lib.oc"), Read(source));
  EXPECT_FALSE(platform::FileExists(source + ".APP"));
  EXPECT_TRUE(window.lines.empty());
}

TEST_F(AsmStandInTest, AStopRequestEndsTheRunningCall) {
  const std::string source = Write("main.cw", "x\n");
  SetPaths(source, dir + "main.oc");
  // The request is made before any call is running and is kept until the next one, which returns 0
  // without a message.
  stop(0);
  EXPECT_EQ(collect(&block), 0);
  EXPECT_TRUE(window.lines.empty());
  // The request is used up by the call it ended.
  EXPECT_EQ(collect(&block), 1);
}

TEST_F(AsmStandInTest, KeepsTheTranslatorLoadedWhileLoadedAndBothUnloadTogether) {
  const std::string source = Write("main.cw", "x\n");
  SetPaths(source, dir + "main.oc");
  // The counts may already include loads by earlier tests in this process, so only differences are
  // compared. Taken after SetUp, they also show that the translator is loaded by the first call,
  // not together with Asm720x.
  const platform::LoadCounts before = platform::GetLoadCounts("P720X.so");
  collect(&block);
  collect(&block);
  const platform::LoadCounts during = platform::GetLoadCounts("P720X.so");
  EXPECT_EQ(during.loads, before.loads + 1);
  EXPECT_EQ(during.frees, before.frees);
  EXPECT_TRUE(IsMapped("P720X.so"));

  ASSERT_TRUE(platform::FreeLibrary(library));
  // Keeps TearDown from freeing the same handle twice.
  library = nullptr;
  EXPECT_EQ(platform::GetLoadCounts("P720X.so").frees, before.frees + 1);
  // Nothing pins either library in memory, so the translator's static
  // lists start afresh on the next load.
  EXPECT_FALSE(IsMapped("Asm720x.so"));
  EXPECT_FALSE(IsMapped("P720X.so"));
}

// AddHeadTail wraps the image at the object path: head (magic, length,
// bank 0's first address of the chip), the image, and its checksum.
TEST_F(AsmStandInTest, AddHeadTailWrapsAnImageOnce) {
  auto addHeadTail = platform::GetProc<RunAsmFn>(library, "AddHeadTail");
  ASSERT_NE(addHeadTail, nullptr);
  // For the image 01 02 FF the head is VAIM, length 3 and address 0x8000, each number in four
  // bytes, low byte first. The checksum is the byte sum 0x102, stored as 02 01 00 00, making 19
  // bytes. An empty image still gets head and tail, 16 bytes with a zero checksum.
  const struct {
    std::string image;
    std::string expected;
  } cases[] = {
      {std::string("\x01\x02\xFF", 3),
       std::string("VAIM\x03\0\0\0\0\x80\0\0\x01\x02\xFF\x02\x01\0\0", 19)},
      {"", std::string("VAIM\0\0\0\0\0\x80\0\0\0\0\0\0", 16)},
  };
  for (const auto& c : cases) {
    // Both rounds use the same file name, so this write has to replace the wrapped image of the
    // round before.
    const std::string image = Write("Demo.bin", c.image);
    SetPaths("", image);
    EXPECT_EQ(addHeadTail(&block), 1);
    EXPECT_EQ(Read(image), c.expected);
    EXPECT_TRUE(IsWrappedImage(Read(image)));
    // A second call refuses: the file keeps one head and one tail.
    EXPECT_EQ(addHeadTail(&block), 0);
    EXPECT_EQ(Read(image), c.expected);
    ASSERT_EQ(window.lines.size(), 1u);
    EXPECT_EQ(window.lines[0].text, "Error: the image " + image + " already has its head and tail");
    window.lines.clear();
  }
  SetPaths("", dir + "gone.bin");
  EXPECT_EQ(addHeadTail(&block), 0);
  EXPECT_EQ(Texts(), std::vector<std::string>{"Error: cannot read the image " + dir + "gone.bin"});
  EXPECT_FALSE(platform::FileExists(dir + "gone.bin"));

  window.lines.clear();
  std::memset(block.objectPath, 'A', sizeof block.objectPath);
  EXPECT_EQ(addHeadTail(&block), 0);
  EXPECT_EQ(Texts(), std::vector<std::string>{"Error: the image path is not terminated"});

  window.lines.clear();
  const std::string image = Write("Demo.bin", "x");
  std::strcpy(block.chipName, "NOCHIP");
  // Copying a short path also ends the field that was filled with 'A' above, so this call fails on
  // the chip name alone.
  SetPaths("", image);
  EXPECT_EQ(addHeadTail(&block), 0);
  EXPECT_EQ(Texts(), std::vector<std::string>{
                         "Error: the chip information knows no program address of chip [NOCHIP]"});
  EXPECT_EQ(Read(image), "x");
}

TEST(ScriptTranslatorEntry, TranslatesThroughTheExportAndExportsOnlyIt) {
  platform::HMODULE p720x = platform::LoadLibrary((std::string(va::test::BinDir()) + "P720X.so").c_str());
  ASSERT_NE(p720x, nullptr) << platform::GetLoadError();
  auto runAsm = platform::GetProc<RunAsmFn>(p720x, "RunAsm");
  ASSERT_NE(runAsm, nullptr);
  // Asm720x exports this name too, but the translator on its own must not.
  EXPECT_EQ(platform::GetProcAddress(p720x, "CollectResourceInfo"), nullptr);

  std::string pattern = platform::GetTempPath() + "va_p720x_XXXXXX";
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  const std::string source = pattern + "/main.cw";
  // The CRLF line ends come out as plain LF in the translation, while the directives and
  // indentation stay as written.
  ASSERT_TRUE(platform::WriteWholeFile(source, "ifdef DEBUG\r\n  PLAY x\r\nendif\r\n"));
  RecordingWindow window;
  AsmParamBlock block;
  std::memset(&block, 0, sizeof block);
  block.hwndOwner = &window;
  block.errorBudget = 1;
  std::strcpy(block.sourcePath, source.c_str());
  EXPECT_EQ(runAsm(&block), 1);
  EXPECT_EQ(Read(source + ".APP"), std::string("ifdef DEBUG\n  PLAY x\nendif\n") + kTrailers);
  EXPECT_TRUE(window.lines.empty());
  EXPECT_EQ(runAsm(nullptr), 0);
  EXPECT_TRUE(platform::FreeLibrary(p720x));
  std::system(("rm -rf '" + pattern + "'").c_str());
}

}  // namespace
