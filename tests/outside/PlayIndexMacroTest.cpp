// A script with play-by-index on, through the assembler stand-in of the
// output folder as the build runs it: the translator turns a PLAY into
// "PLAY_INDEX <number>", and the stand-in assembles that with the macro of
// the chip line's library folder into code that hands the number to the
// player.
#include "common/MessageCapture.h"
#include "common/SoundFixtures.h"
#include "interfaces/hub/SynthLibConfig.h"
#include "interfaces/outside/VaResMgr.h"
#include "interfaces/tools/AsmParamBlock.h"
#include "outside/ObjReader/ObjReader.h"
#include "platform/File.h"
#include "platform/Module.h"
#include "project/ModuleStatInfoMgr.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// A namespace of its own: the outside tests compile in batches.
namespace playindextest {

std::string Read(const std::string& path) {
  std::string text;
  return platform::ReadWholeFile(path, &text) ? text : "<missing>";
}

// A library of the output folder, loaded for the life of the object.
class Library {
 public:
  explicit Library(const char* file) : handle_(platform::LoadLibrary(va::test::BinDir(file))) {}
  ~Library() {
    if (handle_) platform::FreeLibrary(handle_);
  }
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;
  template <typename Fn>
  Fn Get(const char* name) const {
    return handle_ ? platform::GetProc<Fn>(handle_, name) : nullptr;
  }

 private:
  platform::HMODULE handle_;
};

class PlayIndexMacroTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = platform::GetTempPath() + "va_playindex_XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern + "/";
    runAsm = assembler.Get<RunAsmFn>("RunAsm");
    ASSERT_NE(runAsm, nullptr) << platform::GetLoadError();
    auto create = stockroom.Get<CreateVaResMgrFn>("CreateVaResMgr");
    ASSERT_NE(create, nullptr) << platform::GetLoadError();
    void* object = nullptr;
    ASSERT_TRUE(create(&object) && object);
    resources = static_cast<I_VaResMgr*>(object);

    void* synth = nullptr;
    ASSERT_TRUE(hub.QueryInterface(kHubSynthLibConfig, &synth));
    static_cast<I_SynthLibConfigInfoMgr*>(synth)->SetPlayByIndexEnable(1);
    std::memset(&options, 0, sizeof options);
    options.projectData = &hub;
    options.resourceManager = resources;
    options.systemClock = 8000000;
    context = {&options, nullptr};
    std::memset(&block, 0, sizeof block);
    block.hwndOwner = &window;
    block.errorBudget = 10;
    block.warningBudget = 10;
    block.asmContext = &context;
    searchFolders = dir;
    block.searchFolders = searchFolders.data();
    ASSERT_TRUE(platform::WriteWholeFile(dir + "voice.wav", WaveBytes(8000)));
  }
  void TearDown() override {
    if (resources) resources->Release();
    std::system(("rm -rf '" + dir + "'").c_str());
  }

  // The resource list: an external equation, `before` internal ones (the
  // first not playable), then the sound's own, internal (the resource
  // systematizer names the first sound of a fresh project "_$00000001$_").
  // Its number in the build's tables is `before`: internal equations come
  // first, each counts.
  void WriteResourceList(int before) {
    std::string text = "NRES\t1\nEQU\tFar\t1\t1\t1\tx\n";
    for (int i = 0; i < before; ++i) {
      text += "EQU\tSound" + std::to_string(i) + "\t" + (i == 0 ? "0" : "1") + "\t0\t1\tx\n";
    }
    text += "EQU\t_$00000001$_\t1\t0\t1\tx\n";
    const std::string path = dir + "Demo.nres";
    ASSERT_TRUE(platform::WriteWholeFile(path, text));
    ASSERT_EQ(resources->Open(path.c_str()), 1);
  }

  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    for (const RecordingWindow::Line& line : window.lines) texts.push_back(line.text);
    return texts;
  }

  C_ModuleStatInfoMgr hub;  // outlives the libraries, as a build's does
  Library stockroom{"Stockroom.so"};
  Library assembler{"Asm720x.so"};  // loads P720X from its own folder
  RunAsmFn runAsm = nullptr;
  I_VaResMgr* resources = nullptr;
  AsmOptionsRecord options;
  AsmContext context;
  AsmParamBlock block;
  RecordingWindow window;
  std::string dir;
  std::string searchFolders;
  std::string defines;
};

// The number's bytes go to the play request: one byte, or two when the
// build has said that the project has more than 256 equations. Both chip
// lines have the macro in their library folder.
TEST_F(PlayIndexMacroTest, APlayByIndexAssemblesIntoTheNumbersHandOver) {
  const struct {
    const char* chip;
    int before;
    const char* defines;
    const char* line;
    std::string code;
  } cases[] = {
      {"K640L330", 0, "", "\tPLAY_INDEX\t0\n", std::string("\xA9\x00\x85\xF0", 4)},
      {"K630H320", 2, "", "\tPLAY_INDEX\t2\n", std::string("\xA9\x02\x85\xF0", 4)},
      {"K640L330", 255, "", "\tPLAY_INDEX\t255\n", std::string("\xA9\xFF\x85\xF0", 4)},
      {"K640L330", 300, "K640,OVER_256_EQU", "\tPLAY_INDEX\t300\n",
       std::string("\xA9\x2C\x85\xF0\xA9\x01\x85\xF9", 8)},
      {"K630H320", 2, "OVER_256_EQU", "\tPLAY_INDEX\t2\n", std::string("\xA9\x02\x85\xF0\xA9\x00\x85\xF9", 8)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.chip) + " " + c.line);
    window.lines.clear();
    WriteResourceList(c.before);
    defines = c.defines;
    options.defineText = defines.data();
    std::strcpy(block.chipName, c.chip);
    const std::string source = dir + "main.asm";
    ASSERT_TRUE(platform::WriteWholeFile(source, "Start:\n\tPLAY voice\n\tRTS\n"));
    std::strcpy(block.sourcePath, source.c_str());
    std::strcpy(block.objectPath, (dir + "main.oc").c_str());
    platform::DeleteFile(dir + "main.oc");

    EXPECT_EQ(runAsm(&block), 1);
    EXPECT_TRUE(window.lines.empty()) << window.lines.front().text;
    EXPECT_EQ(Read(source + ".APP").substr(0, 7 + std::strlen(c.line)), std::string("Start:\n") + c.line);
    C_ObjReader object;
    ASSERT_TRUE(object.ReadFile(dir + "main.oc")) << object.Error();
    const int code = object.FindSection("CODE");
    ASSERT_GT(code, 0);
    EXPECT_EQ(object.Body(static_cast<uint32_t>(code)), c.code + "\x60");
    // The number is all the code needs: nothing is left for the link.
    EXPECT_TRUE(object.Relocations().empty());
  }
}

// A number past a byte without the build's word that the project has that
// many equations cannot be handed over: the assembler says so at the
// translation's line and writes no object, rather than playing another
// sound.
TEST_F(PlayIndexMacroTest, ANumberPastAByteWithoutTheLargeTablesIsAnError) {
  WriteResourceList(256);
  std::strcpy(block.chipName, "K640L330");
  const std::string source = dir + "main.asm";
  ASSERT_TRUE(platform::WriteWholeFile(source, "\tPLAY voice\n"));
  std::strcpy(block.sourcePath, source.c_str());
  std::strcpy(block.objectPath, (dir + "main.oc").c_str());
  ASSERT_TRUE(platform::WriteWholeFile(dir + "main.oc", "earlier"));
  EXPECT_EQ(runAsm(&block), 0);
  EXPECT_EQ(Read(source + ".APP").substr(0, 16), "\tPLAY_INDEX\t256\n");
  EXPECT_EQ(Texts(), std::vector<std::string>{"Error: the value 256 does not fit the field"});
  ASSERT_FALSE(window.lines.empty());
  EXPECT_EQ(window.lines[0].file, source + ".APP");
  EXPECT_EQ(window.lines[0].line, 1);
  EXPECT_EQ(Read(dir + "main.oc"), "earlier");
}

}  // namespace playindextest
