// The Stockroom stand-in through its export: the definition's real state
// (resources, equations, folders, share, counts) survives a write and a
// reopen, and bad definitions are refused with an error line while the
// open one is kept.
#include "common/CUStringList.h"
#include "common/OutputLine.h"
#include "interfaces/outside/VaResMgr.h"
#include "platform/File.h"
#include "platform/Module.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <functional>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Line {
  int kind;
  std::string file;
  int line;
  std::string text;
};

class Recorder : public platform::Window {
 public:
  platform::LRESULT WindowProc(platform::UINT msg, platform::WPARAM, platform::LPARAM lp) override {
    if (msg != WM_OUTPUT_LINE) return 0;
    const auto* l = reinterpret_cast<const tagOutputLine*>(lp);
    lines.push_back({l->kind, l->file, l->line, l->text});
    return 0;
  }
  std::vector<Line> lines;
};

class StockroomTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = platform::GetTempPath() + "va_stockroom_XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern + "/";
    library = platform::LoadLibrary((std::string(va::test::BinDir()) + "Stockroom.so").c_str());
    ASSERT_NE(library, nullptr) << platform::GetLoadError();
    auto create = platform::GetProc<CreateVaResMgrFn>(library, "CreateVaResMgr");
    ASSERT_NE(create, nullptr);
    EXPECT_EQ(create(nullptr), 0);
    void* object = nullptr;
    ASSERT_EQ(create(&object), 1);
    manager = static_cast<I_VaResMgr*>(object);
    manager->SetOwnerWindow(&window);
  }
  void TearDown() override {
    if (manager) manager->Release();
    if (library) platform::FreeLibrary(library);
    std::system(("rm -rf '" + dir + "'").c_str());
  }
  std::string Write(const std::string& name, const std::string& text) {
    EXPECT_TRUE(platform::CreateDirectories(dir + name.substr(0, name.find_last_of('/') + 1)));
    EXPECT_TRUE(platform::WriteWholeFile(dir + name, text));
    return dir + name;
  }
  static std::string Read(const std::string& path) {
    std::string text;
    return platform::ReadWholeFile(path, &text) ? text : "<missing>";
  }

  std::string dir;
  platform::HMODULE library = nullptr;
  I_VaResMgr* manager = nullptr;
  Recorder window;
};

// A minimal WAV file of the given sample rate.
std::string Wav(uint32_t rate) {
  std::string bytes = "RIFF";
  auto le32 = [&bytes](uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes += static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  le32(36);
  bytes += "WAVEfmt ";
  le32(16);
  bytes += std::string("\x01\x00\x01\x00", 4);
  le32(rate);
  le32(rate * 2);
  bytes += std::string("\x02\x00\x10\x00", 4);
  bytes += "data";
  le32(0);
  return bytes;
}

const char kDefinition[] =
    "; two sounds and two equations\r\n"
    "NRES\t1\r\n"
    "SHARE\t40\n"
    "RES\tSounds/Hello.wav\t2\t1\t3\t1\t2\t3\n"
    "RES\tTunes/Song.mid\t3\t0\t0\t0\t0\t0\n"
    "EQU\tGreeting\t1\t1\t1\tHello + SIL\n"
    "EQU\tOff\t0\t0\t1\tSong\ttail\n";

TEST_F(StockroomTest, ADefinitionRoundTripsWithEveryChange) {
  Write("Sounds/Hello.wav", Wav(11025));
  Write("Tunes/Song.mid", "MThd");
  const std::string path = Write("Demo.nres", kDefinition);
  ASSERT_EQ(manager->Open(path.c_str()), 1);
  EXPECT_TRUE(window.lines.empty());
  // Never built: nothing tells what changed since.
  EXPECT_EQ(manager->IsChanged(), 1);
  manager->OnBuildDone(0);
  EXPECT_EQ(manager->IsChanged(), 0);

  I_VaResList* resources = manager->GetResourceList();
  ASSERT_EQ(resources->GetCount(), 2);
  I_VaResEntry* hello = resources->Find((dir + "sounds/HELLO.wav").c_str());
  ASSERT_NE(hello, nullptr);
  EXPECT_EQ(hello->GetKind(), kVaResKindVoice);
  EXPECT_EQ(hello->GetLocation(), 1);
  EXPECT_EQ(hello->GetStorageIndex(), 3);
  EXPECT_EQ(hello->GetProperty(kVaResPropNscSwitch), 1);
  EXPECT_EQ(hello->GetProperty(kVaResPropNscLevel), 2);
  EXPECT_EQ(hello->GetProperty(kVaResPropVelLevel), 3);
  EXPECT_EQ(hello->GetDetail(), 11025);  // from the WAV header
  EXPECT_EQ(hello->IsUsedBy(1), 1);      // the enabled equation names it
  EXPECT_NE(hello->GetFileTime(), 0);
  I_VaResEntry* song = resources->Find((dir + "Tunes/Song.mid").c_str());
  ASSERT_NE(song, nullptr);
  EXPECT_EQ(song->IsUsedBy(1), 0);  // only a disabled equation names it

  ASSERT_EQ(manager->GetSoundFolderCount(), 2);
  EXPECT_EQ(std::string(manager->GetSoundFolder(0)), dir + "Sounds/");
  EXPECT_EQ(std::string(manager->GetSoundFolder(1)), dir + "Tunes/");
  EXPECT_EQ(manager->GetSoundFolder(2), nullptr);
  EXPECT_STREQ(manager->GetFileName(1), path.c_str());
  EXPECT_STREQ(manager->GetFileName(2), "");

  I_VaEquList* equations = manager->GetEquationList();
  equations->ResetToHead();
  I_VaEquEntry* first = equations->GetNext();
  I_VaEquEntry* second = equations->GetNext();
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(equations->GetNext(), nullptr);
  EXPECT_STREQ(first->GetName(), "Greeting");
  EXPECT_STREQ(second->GetText(), "Song\ttail");  // the rest of the line
  EXPECT_EQ(second->IsEnabled(), 0);

  // Changes as the build makes them.
  hello->SetLocation(0);
  hello->SetStorageIndex(0);
  hello->SetProperty(kVaResPropNscSwitch, 0);
  hello->SetProperty(kVaResPropNscLevel, 0);
  hello->SetProperty(kVaResPropVelLevel, 0);
  first->SetLocation(0);
  manager->SetInternalRomShare(75);
  ASSERT_NE(resources->Create((dir + "Sounds/Bye.wav").c_str()), nullptr);
  const int32_t songId = song->GetId();
  EXPECT_EQ(resources->DeleteById(songId), 1);
  EXPECT_EQ(resources->DeleteById(songId), 0);
  EXPECT_EQ(manager->IsChanged(), 1);

  const std::string copy = dir + "Copy.nres";
  ASSERT_EQ(manager->Write(copy.c_str()), 1);
  Write("Copy.nres.stamp", "");  // as if built after the write
  EXPECT_EQ(manager->IsChanged(), 0);
  // Each line keeps the end of its place (the first two CR LF).
  EXPECT_EQ(Read(copy),
            "; two sounds and two equations\r\nNRES\t1\r\nSHARE\t75\n"
            "RES\tSounds/Hello.wav\t2\t0\t0\t0\t0\t0\n"
            "RES\tSounds/Bye.wav\t2\t0\t0\t0\t0\t0\n"
            "EQU\tGreeting\t1\t0\t1\tHello + SIL\n"
            "EQU\tOff\t0\t0\t1\tSong\ttail\n");
  ASSERT_EQ(manager->Open(copy.c_str()), 1);
  EXPECT_EQ(manager->GetResourceList()->GetCount(), 2);
  // Bye.wav does not exist: one warning, counted in the chip settings.
  ASSERT_EQ(window.lines.size(), 1u);
  EXPECT_EQ(window.lines[0].kind, OUTPUT_WARNING);
  EXPECT_EQ(manager->GetChipSettings()->warningCount, 1);
  manager->OnBuildDone(0);
  EXPECT_EQ(manager->GetChipSettings()->warningCount, 0);
  EXPECT_EQ(manager->GetChipSettings()->constant, 0xFF0101u);
}

// The comments and empty lines of a definition are the user's: a load and
// a write keep each where it was, and the record lines carry what changed
// (a VEL the build adjusted, a new sound after the one before it, a deleted
// sound's line gone, a share set). An unchanged definition is written back
// byte for byte.
TEST_F(StockroomTest, CommentsAndEmptyLinesStayThroughALoadAndAWrite) {
  Write("Sounds/Hello.wav", Wav(8000));
  Write("Sounds/Kick.wav", Wav(8000));
  Write("Sounds/Bye.wav", Wav(8000));
  const std::string demo = Read(std::string(va::test::SourceDir()) + "examples/demo/Demo.nres");
  ASSERT_NE(demo.find("; Demo: the sound resources"), std::string::npos);
  const std::string hello = "RES\tSounds/Hello.wav\t2\t0\t0\t0\t0\t2\n";
  ASSERT_NE(demo.find(hello), std::string::npos);
  const std::string kick = "RES\tSounds/Kick.wav\t2\t0\t0\t0\t0\t0\n";
  ASSERT_NE(demo.find(kick), std::string::npos);
  auto replaced = [](std::string text, const std::string& from, const std::string& to) {
    return text.replace(text.find(from), from.size(), to);
  };
  auto crlf = [](const std::string& text) {
    std::string ended;
    for (char c : text) ended += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return ended;
  };
  const std::string commented =
      "; heading\n\n;\tindented\nNRES\t1\n\n; the voices\n"
      "RES\tSounds/Hello.wav\t2\t0\t0\t0\t0\t2\n"
      "; the beat\n"
      "RES\tSounds/Kick.wav\t2\t0\t0\t0\t0\t0\n"
      "\n; equations\nEQU\tWelcome\t1\t0\t1\tHello + Kick\n; the end\n";
  auto addedAgain = [&](const std::string& sound) {
    return [&, sound] {
      I_VaResList* list = manager->GetResourceList();
      ASSERT_EQ(list->DeleteById(list->Find((dir + sound).c_str())->GetId()), 1);
      ASSERT_NE(list->Create((dir + sound).c_str()), nullptr);
    };
  };
  struct Case {
    const char* what;
    std::string text;
    std::function<void()> change;
    std::string expected;
  } cases[] = {
      {"the example, unchanged", demo, [] {}, demo},
      {"a CR LF comment in an LF file", replaced(commented, "; heading\n", "; heading\r\n"), [] {},
       replaced(commented, "; heading\n", "; heading\r\n")},
      {"CR LF line ends, unchanged", crlf(commented), [] {}, crlf(commented)},
      // A changed file keeps its ends; a new line takes the file's.
      {"CR LF line ends, a sound added and a share set",
       crlf(commented),
       [&] {
         ASSERT_NE(manager->GetResourceList()->Create((dir + "Sounds/Bye.wav").c_str()), nullptr);
         manager->SetInternalRomShare(30);
       },
       crlf(replaced(replaced(commented, "NRES\t1\n", "NRES\t1\nSHARE\t30\n"), kick,
                     kick + "RES\tSounds/Bye.wav\t2\t0\t0\t0\t0\t0\n"))},
      {"no line end after the last line, unchanged", commented.substr(0, commented.size() - 1), [] {},
       commented.substr(0, commented.size() - 1)},
      {"no line end after the last line, a sound added",
       commented.substr(0, commented.size() - 1),
       [&] { ASSERT_NE(manager->GetResourceList()->Create((dir + "Sounds/Bye.wav").c_str()), nullptr); },
       replaced(commented.substr(0, commented.size() - 1), kick,
                kick + "RES\tSounds/Bye.wav\t2\t0\t0\t0\t0\t0\n")},
      {"a VEL adjusted",
       demo,
       [&] {
         manager->GetResourceList()
             ->Find((dir + "Sounds/Hello.wav").c_str())
             ->SetProperty(kVaResPropVelLevel, 0);
       },
       replaced(demo, hello, "RES\tSounds/Hello.wav\t2\t0\t0\t0\t0\t0\n")},
      {"a sound added, one deleted, a share set",
       commented,
       [&] {
         I_VaResList* list = manager->GetResourceList();
         ASSERT_EQ(list->DeleteById(list->Find((dir + "Sounds/Hello.wav").c_str())->GetId()), 1);
         ASSERT_NE(list->Create((dir + "Sounds/Bye.wav").c_str()), nullptr);
         manager->SetInternalRomShare(30);
       },
       "; heading\n\n;\tindented\nNRES\t1\nSHARE\t30\n\n; the voices\n"
       "; the beat\n"
       "RES\tSounds/Kick.wav\t2\t0\t0\t0\t0\t0\n"
       "RES\tSounds/Bye.wav\t2\t0\t0\t0\t0\t0\n"
       "\n; equations\nEQU\tWelcome\t1\t0\t1\tHello + Kick\n; the end\n"},
      // A CR before the LF ends a line; the CRs of a comment's own text
      // stay with it, the last one too, read after read.
      {"comments of lone CRs",
       replaced(replaced(commented, "; the beat\n", ";\r\r\n"), "; the end\n", "; the\rend\r\r\n"),
       [] {},
       replaced(replaced(commented, "; the beat\n", ";\r\r\n"), "; the end\n", "; the\rend\r\r\n")},
      // A sound deleted and added again is a new record: it follows the
      // record before it, in the slot that record had.
      {"the second sound deleted and added again", commented, addedAgain("Sounds/Kick.wav"), commented},
      {"the first sound deleted and added again",
       commented,
       addedAgain("Sounds/Hello.wav"),
       "; heading\n\n;\tindented\nNRES\t1\n\n; the voices\n"
       "RES\tSounds/Kick.wav\t2\t0\t0\t0\t0\t0\n"
       "; the beat\n"
       "RES\tSounds/Hello.wav\t2\t0\t0\t0\t0\t0\n"
       "\n; equations\nEQU\tWelcome\t1\t0\t1\tHello + Kick\n; the end\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = Write("Demo.nres", c.text);
    ASSERT_EQ(manager->Open(path.c_str()), 1);
    c.change();
    ASSERT_EQ(manager->Write(path.c_str()), 1);
    EXPECT_EQ(Read(path), c.expected);
    // Read again, the written text gives itself back.
    ASSERT_EQ(manager->Open(path.c_str()), 1);
    ASSERT_EQ(manager->Write((dir + "Again.nres").c_str()), 1);
    EXPECT_EQ(Read(dir + "Again.nres"), c.expected);
  }
}

// A path that only looks as if it lay under the definition's folder
// ("<folder>/Sounds/x": a doubled separator) is written whole: written
// relative, it would read back as the absolute path "/Sounds/x".
TEST_F(StockroomTest, AnAbsolutePathWithADoubledSeparatorIsWrittenWhole) {
  Write("Sounds/Hello.wav", Wav(11025));
  const std::string doubled = dir + "/Sounds/Hello.wav";
  const std::string path = Write("Demo.nres", "NRES\t1\nRES\t" + doubled + "\t2\t0\t0\t0\t0\t0\n");
  ASSERT_EQ(manager->Open(path.c_str()), 1);
  const std::string copy = dir + "Copy.nres";
  ASSERT_EQ(manager->Write(copy.c_str()), 1);
  ASSERT_EQ(manager->Open(copy.c_str()), 1);
  I_VaResList* resources = manager->GetResourceList();
  ASSERT_EQ(resources->GetCount(), 1);
  resources->ResetToHead();
  I_VaResEntry* entry = resources->GetNext();
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(std::string(entry->GetPath()), doubled);
}

// An equation's sound items: each names a resource by its file name (any
// case) and may give a channel; silences are no items. A resource added
// later is found by the next count.
TEST_F(StockroomTest, EquationItemsNameResourcesAndChannels) {
  const std::string path = Write("Items.nres",
                                 "NRES\t1\n"
                                 "RES\tSounds/Hello.wav\t2\t0\t0\t0\t0\t0\n"
                                 "RES\tSounds/Song.mid\t3\t0\t0\t0\t0\t0\n"
                                 "EQU\tMix\t1\t0\t1\t3*hello<CH2,8000> + [20msec] + Song + ([5msec]) + Later<1>\n");
  ASSERT_EQ(manager->Open(path.c_str()), 1);
  I_VaResList* resources = manager->GetResourceList();
  const int32_t hello = resources->Find((dir + "Sounds/Hello.wav").c_str())->GetId();
  const int32_t song = resources->Find((dir + "Sounds/Song.mid").c_str())->GetId();
  I_VaEquEntry* mix = manager->GetEquationList()->Find("Mix");
  ASSERT_NE(mix, nullptr);
  ASSERT_EQ(mix->GetItemCount(), 3);
  const std::vector<std::pair<int32_t, int32_t>> expected = {{hello, 2}, {song, -1}, {0, 1}};
  for (int32_t i = 0; i < 3; ++i) {
    int32_t id = -7, channel = -7;
    ASSERT_EQ(mix->GetItem(i, &id, &channel), 1);
    EXPECT_EQ(std::make_pair(id, channel), expected[static_cast<size_t>(i)]) << i;
  }
  int32_t untouched = 99;
  EXPECT_EQ(mix->GetItem(3, &untouched, &untouched), 0);
  EXPECT_EQ(mix->GetItem(-1, &untouched, &untouched), 0);
  EXPECT_EQ(untouched, 99);
  const int32_t later = resources->Create((dir + "Sounds/Later.wav").c_str())->GetId();
  ASSERT_EQ(mix->GetItemCount(), 3);
  int32_t id = 0, channel = 0;
  ASSERT_EQ(mix->GetItem(2, &id, &channel), 1);
  EXPECT_EQ(id, later);
}

// An item that names no channel (no field, or an empty one) plays on the
// chip's default speech channel ("CH1" for the chips of the chip
// information), as the equation model gives it; a channel without digits
// stays -1, and so does the default without a chip or for a chip that the
// chip information does not know.
TEST_F(StockroomTest, AnItemWithoutAChannelTakesTheChipsDefaultChannel) {
  const std::string path = Write("Default.nres",
                                 "NRES\t1\n"
                                 "RES\tSounds/Hello.wav\t2\t0\t0\t0\t0\t0\n"
                                 "EQU\tMix\t1\t0\t1\tHello + Hello<> + Hello< ,8000> + Hello<CHX> + Hello<CH2>\n");
  ASSERT_EQ(manager->Open(path.c_str()), 1);
  const struct {
    const char* chip;  // null: none set
    std::vector<int32_t> channels;
  } cases[] = {{nullptr, {-1, -1, -1, -1, 2}},
               {"K640L330", {1, 1, 1, -1, 2}},
               {"R720D", {1, 1, 1, -1, 2}},
               {"NOSUCHCHIP", {-1, -1, -1, -1, 2}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.chip ? c.chip : "no chip");
    if (c.chip) {
      ASSERT_EQ(manager->SetChip(c.chip), 1);
    }
    I_VaEquEntry* mix = manager->GetEquationList()->Find("Mix");
    ASSERT_NE(mix, nullptr);
    ASSERT_EQ(mix->GetItemCount(), 5);
    std::vector<int32_t> channels;
    for (int32_t i = 0; i < 5; ++i) {
      int32_t id = 0, channel = -7;
      ASSERT_EQ(mix->GetItem(i, &id, &channel), 1);
      channels.push_back(channel);
    }
    EXPECT_EQ(channels, c.channels);
  }
}

// The second usage flag: an enabled equation has the sound's name, in any
// case and between any blanks, as a whole term; the names follow the
// definition that is open now.
TEST_F(StockroomTest, ASoundIsUsedByAnEquationThatNamesItAsAWholeTerm) {
  const std::string sounds =
      "NRES\t1\n"
      "RES\tSounds/Hello.wav\t2\t0\t0\t0\t0\t0\n"
      "RES\tSounds/Beat.wav\t2\t0\t0\t0\t0\t0\n"
      "RES\tSounds/Chime.wav\t2\t0\t0\t0\t0\t0\n"
      "RES\tSounds/Tail.wav\t2\t0\t0\t0\t0\t0\n"
      "RES\tSounds/Song.mid\t3\t0\t0\t0\t0\t0\n";
  struct Case {
    const char* equations;
    int32_t hello, beat, chime, tail, song;
  };
  const Case cases[] = {
      {"EQU\tOne\t1\t0\t1\t  HELLO  +beat + 2*Chime + Tail<1>\n"
       "EQU\tOff\t0\t0\t1\tSong\n",
       1, 1, 0, 0, 0},
      // The same file opened again with other equations: the earlier
      // names are gone.
      {"EQU\tOne\t0\t0\t1\tHello + Beat\n"
       "EQU\tTwo\t1\t0\t1\tsong+Tail\n",
       0, 0, 0, 1, 1},
      {"", 0, 0, 0, 0, 0},
  };
  const std::string path = dir + "Used.nres";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.equations);
    Write("Used.nres", sounds + c.equations);
    ASSERT_EQ(manager->Open(path.c_str()), 1);
    I_VaResList* resources = manager->GetResourceList();
    auto used = [&](const char* file) {
      I_VaResEntry* entry = resources->Find((dir + file).c_str());
      return entry ? entry->IsUsedBy(1) : -1;
    };
    EXPECT_EQ(used("Sounds/Hello.wav"), c.hello);
    EXPECT_EQ(used("Sounds/Beat.wav"), c.beat);
    EXPECT_EQ(used("Sounds/Chime.wav"), c.chime);
    EXPECT_EQ(used("Sounds/Tail.wav"), c.tail);
    EXPECT_EQ(used("Sounds/Song.mid"), c.song);
  }
}

// The stamp of slot 40 lets a fresh manager (a later process) tell whether
// the definition or one of its sound files was written after the build.
TEST_F(StockroomTest, AChangeAfterTheLastBuildIsSeenByTheNextProcess) {
  const std::string sound = Write("Sounds/Hello.wav", Wav(11025));
  Write("Tunes/Song.mid", "MThd");
  const std::string path = Write("Demo.nres", kDefinition);
  auto stamp = [](const std::string& file, int64_t seconds) {
    platform::FileTime time;
    time.seconds = seconds;
    ASSERT_TRUE(platform::SetFileTime(file, time));
  };
  for (const std::string& file : {sound, path, dir + "Tunes/Song.mid"}) stamp(file, 1600000000);
  ASSERT_EQ(manager->Open(path.c_str()), 1);
  manager->SetInternalRomShare(10);
  EXPECT_EQ(manager->IsChanged(), 1);
  manager->OnBuildDone(0);
  stamp(path + ".stamp", 1600000100);
  EXPECT_EQ(manager->IsChanged(), 0);
  struct Case {
    std::string file;
    int64_t time;
    int32_t changed;
  };
  // A stamp deleted by hand (time 0 here) tells nothing: the definition
  // counts as changed.
  for (const Case& c : {Case{"", 0, 0}, Case{sound, 1600000200, 1}, Case{path, 1600000200, 1},
                        Case{path + ".stamp", 0, 1}}) {
    SCOPED_TRACE(c.file);
    for (const std::string& file : {sound, path}) stamp(file, 1600000000);
    if (c.time == 0 && !c.file.empty()) platform::DeleteFile(c.file);
    if (c.time != 0) stamp(c.file, c.time);
    manager->Release();
    void* object = nullptr;
    platform::GetProc<CreateVaResMgrFn>(library, "CreateVaResMgr")(&object);
    manager = static_cast<I_VaResMgr*>(object);
    ASSERT_EQ(manager->Open(path.c_str()), 1);
    EXPECT_EQ(manager->IsChanged(), c.changed);
  }
}

TEST_F(StockroomTest, AMissingDefinitionIsAnEmptyOneAndTheFirstWriteMakesIt) {
  const std::string path = dir + "New.nres";
  ASSERT_EQ(manager->Open(path.c_str()), 1);
  EXPECT_EQ(manager->GetResourceList()->GetCount(), 0);
  EXPECT_EQ(manager->GetEquationList()->GetCount(), 0);
  EXPECT_FALSE(platform::FileExists(path));
  ASSERT_EQ(manager->Write(path.c_str()), 1);
  EXPECT_EQ(Read(path), "; Sound-resource definition.\nNRES\t1\n");
}

// A definition that did not load is never written back: a write to its
// file is refused with an error line and the file keeps its bytes, until
// the file opens.
TEST_F(StockroomTest, BadDefinitionsAreRefusedAndTheOpenOneIsKept) {
  Write("Sounds/Hello.wav", Wav(8000));
  const std::string good = Write("Good.nres", kDefinition);
  ASSERT_EQ(manager->Open(good.c_str()), 1);
  window.lines.clear();
  const struct {
    std::string text;
    int line;
    const char* error;
  } cases[] = {
      {"RES\ta.wav\t2\t0\t0\t0\t0\t0\n", 1,
       "not a resource definition (the first line must be NRES<tab>1)"},
      {"NRES\t2\n", 1, "not a resource definition (the first line must be NRES<tab>1)"},
      {"NRES\t1\nRES\ta.wav\t5\t0\t0\t0\t0\t0\n", 2, "kind must be 1 to 4"},
      {"NRES\t1\nRES\ta.wav\t2\t0\t0\t0\t0\n", 2, "a RES line needs 7 fields"},
      {"NRES\t1\nRES\ta.wav\t2\t0\t0\t0\t0\t256\n", 2, "VEL must be 0 to 255"},
      {"NRES\t1\nRES\ta.wav\t2\t2\t0\t0\t0\t0\n", 2, "location must be 0 or 1"},
      {"NRES\t1\nRES\ta.wav\t2\t0\t0\t0\t0\t0\nRES\tA.WAV\t2\t0\t0\t0\t0\t0\n", 3,
       "resource A.WAV is listed twice"},
      {"NRES\t1\nRES\ta.wav\t2\t0\t0\t0\t0\t0\nRES\tb.wav\t2\t0\t0\t0\t0\t0\n"
       "RES\tB.wav\t2\t0\t0\t0\t0\t0\n",
       4, "resource B.wav is listed twice"},
      {"NRES\t1\nEQU\tHi\t1\t0\t1\tx\nEQU\tHo\t1\t0\t1\tx\nEQU\thI\t0\t0\t1\ty\n", 4,
       "equation hI is defined twice"},
      {"NRES\t1\n\nEQU\tE\t1\t0\t0\tx\n", 3, "file id must be 1 or more"},
      {"NRES\t1\nEQU\t\t1\t0\t1\tx\n", 2, "an equation needs a name"},
      {"NRES\t1\nSHARE\t101\n", 2, "SHARE must be 0 to 100"},
      {"NRES\t1\nSOUND\tx\n", 2, "unknown record 'SOUND'"},
      {"\xEF\xBB\xBFNRES\t1\nSHARE\t10\n", 1,
       "not a resource definition (the first line must be NRES<tab>1)"},
      {"NRES\t1\rSHARE\t10\r", 1, "not a resource definition (the first line must be NRES<tab>1)"},
      {std::string("NRES\t1\nSHARE\t1\0\n", 16), 2, "SHARE must be 0 to 100"},
  };
  for (const auto& c : cases) {
    window.lines.clear();
    const std::string& text = c.text;
    const std::string bad = Write("Bad.nres", text);
    EXPECT_EQ(manager->Open(bad.c_str()), 0) << c.text;
    ASSERT_EQ(window.lines.size(), 1u) << c.text;
    EXPECT_EQ(window.lines[0].kind, OUTPUT_ERROR);
    EXPECT_EQ(window.lines[0].file, bad);
    EXPECT_EQ(window.lines[0].line, c.line) << c.text;
    EXPECT_EQ(window.lines[0].text, std::string("Error: ") + c.error);
    // The definition that was open is still the one held.
    EXPECT_EQ(manager->GetResourceList()->GetCount(), 2);
    EXPECT_STREQ(manager->GetFileName(1), good.c_str());
    // It is not written over the file that was refused.
    EXPECT_EQ(manager->Write(bad.c_str()), 0);
    EXPECT_EQ(Read(bad), text);
    ASSERT_EQ(window.lines.size(), 2u);
    EXPECT_EQ(window.lines[1].text, "Error: The resource definition " + bad +
                                        " did not load; it is not written, and the file stays as it is.");
  }
  EXPECT_EQ(manager->GetChipSettings()->errorCount, 32);  // two a case
  // Mended, the file opens and is written again.
  const std::string mended = Write("Bad.nres", "NRES\t1\nSHARE\t10\n");
  ASSERT_EQ(manager->Open(mended.c_str()), 1);
  manager->SetInternalRomShare(20);
  ASSERT_EQ(manager->Write(mended.c_str()), 1);
  EXPECT_EQ(Read(mended), "NRES\t1\nSHARE\t20\n");
}

TEST_F(StockroomTest, AFailedWriteKeepsThePreviousFile) {
  const std::string path = Write("Keep.nres", "NRES\t1\nSHARE\t10\n");
  ASSERT_EQ(manager->Open(path.c_str()), 1);
  manager->SetInternalRomShare(20);
  platform::FileFaults faults;
  faults.failRename = true;
  platform::SetFileFaults(&faults);
  EXPECT_EQ(manager->Write(path.c_str()), 0);
  platform::SetFileFaults(nullptr);
  EXPECT_EQ(Read(path), "NRES\t1\nSHARE\t10\n");
  ASSERT_EQ(window.lines.size(), 1u);
  EXPECT_EQ(window.lines[0].text,
            "Error: Cannot write resource definition " + path + ": Input/output error.");
  EXPECT_EQ(manager->IsChanged(), 1);  // still unsaved
}

TEST_F(StockroomTest, CommandsAreChecked) {
  // A sub-folder import needs the internal import first.
  EXPECT_EQ(manager->Command(kVaResCmdImportSubFolder, "old.def", 0), 0);
  EXPECT_EQ(manager->Command(9, nullptr, 0), 0);
  ASSERT_EQ(window.lines.size(), 2u);
  EXPECT_EQ(window.lines[0].text,
            "Error: A sub-folder definition can only be imported after the internal one.");
  EXPECT_EQ(window.lines[1].text, "Error: Resource manager: unknown command 9.");
  EXPECT_EQ(manager->GetChipSettings()->errorCount, 2);

  C_CUStringList folders;
  folders.Add("/a/");
  EXPECT_EQ(manager->Command(kVaResCmdSearchFolders, &folders, 0), 1);
  EXPECT_EQ(manager->SetChip("K640L330"), 1);
  EXPECT_EQ(manager->SetChip(""), 0);

  // A file type that no kind takes cannot become a resource; extensions
  // handed to the list make it one.
  I_VaResList* resources = manager->GetResourceList();
  EXPECT_EQ(resources->Create((dir + "notes.txt").c_str()), nullptr);
  C_CUStringList voice;
  voice.Add(".txt");
  resources->SetExtensions(0, &voice);
  I_VaResEntry* entry = resources->Create((dir + "notes.txt").c_str());
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->GetKind(), kVaResKindVoice);
}

TEST_F(StockroomTest, FindFollowsEveryChangeOfTheList) {
  const std::string path = Write("Two.nres", "NRES\t1\nRES\tA.wav\t2\t0\t0\t0\t0\t0\n");
  ASSERT_EQ(manager->Open(path.c_str()), 1);
  I_VaResList* resources = manager->GetResourceList();
  auto found = [&](const std::string& name) { return resources->Find((dir + name).c_str()) != nullptr; };
  EXPECT_TRUE(found("a.WAV"));  // any case
  EXPECT_FALSE(found("B.wav"));
  // A created entry is found at once, a deleted one no longer.
  I_VaResEntry* b = resources->Create((dir + "B.wav").c_str());
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(resources->Find((dir + "b.wav").c_str()), b);
  EXPECT_EQ(resources->Create((dir + "b.WAV").c_str()), nullptr);  // listed already
  EXPECT_EQ(resources->DeleteById(b->GetId()), 1);
  EXPECT_FALSE(found("B.wav"));
  // A definition opened anew replaces what Find knows.
  const std::string other = Write("Other.nres", "NRES\t1\nRES\tC.wav\t2\t0\t0\t0\t0\t0\n");
  ASSERT_EQ(manager->Open(other.c_str()), 1);
  EXPECT_FALSE(found("A.wav"));
  EXPECT_TRUE(found("C.wav"));
  EXPECT_EQ(resources->Find(nullptr), nullptr);
}

// A sound's sample rate comes from the "fmt " chunk wherever it lies among
// the chunk heads; anything else answers 0. It is read when asked for,
// after the last refresh, so it follows a file that changed.
TEST_F(StockroomTest, TheSampleRateIsReadFromTheChunkHeadsWhenAskedFor) {
  auto le32 = [](uint32_t v) {
    std::string bytes;
    for (int i = 0; i < 4; ++i) bytes += static_cast<char>((v >> (8 * i)) & 0xFF);
    return bytes;
  };
  const std::string wav = Wav(22050);
  // A LIST chunk of odd size (one byte of padding) ahead of the format.
  const std::string listFirst = "RIFF" + le32(0) + "WAVE" + "LIST" + le32(3) + "abc" + std::string(1, '\0') +
                                wav.substr(12) + std::string(100000, '\x55');
  const struct {
    const char* name;
    std::string bytes;
    int32_t rate;
  } cases[] = {
      {"plain.wav", wav, 22050},
      {"list.wav", listFirst, 22050},
      {"short.wav", wav.substr(0, 30), 0},              // the format cut short
      {"nofmt.wav", wav.substr(0, 12) + "data" + le32(0), 0},
      {"text.wav", "not a sound at all", 0},
      {"huge.wav", "RIFF" + le32(0) + "WAVE" + "JUNK" + le32(0xFFFFFFF0) + "x", 0},  // a chunk past the end
  };
  std::string definition = "NRES\t1\n";
  for (const auto& c : cases) {
    Write(c.name, c.bytes);
    definition += std::string("RES\t") + c.name + "\t2\t0\t0\t0\t0\t0\n";
  }
  ASSERT_EQ(manager->Open(Write("Rates.nres", definition).c_str()), 1);
  for (const auto& c : cases) {
    I_VaResEntry* entry = manager->GetResourceList()->Find((dir + c.name).c_str());
    ASSERT_NE(entry, nullptr) << c.name;
    EXPECT_EQ(entry->GetDetail(), c.rate) << c.name;
  }
  Write("plain.wav", Wav(8000));
  manager->Refresh();
  EXPECT_EQ(manager->GetResourceList()->Find((dir + "plain.wav").c_str())->GetDetail(), 8000);
}

TEST_F(StockroomTest, FindKeepsUpWithManyCreatedEntries) {
  // Enough entries that the path table grows several times while entries
  // are created between look-ups; each is found by any case, and a path
  // of another case is not listed twice.
  const std::string path = Write("Many.nres", "NRES\t1\nRES\tFirst.wav\t2\t0\t0\t0\t0\t0\n");
  ASSERT_EQ(manager->Open(path.c_str()), 1);
  I_VaResList* resources = manager->GetResourceList();
  I_VaResEntry* first = resources->Find((dir + "FIRST.wav").c_str());
  ASSERT_NE(first, nullptr);
  std::vector<I_VaResEntry*> made;
  for (int i = 0; i < 300; ++i) {
    made.push_back(resources->Create((dir + "s" + std::to_string(i) + ".wav").c_str()));
    ASSERT_NE(made.back(), nullptr) << i;
    EXPECT_EQ(resources->Find((dir + "S" + std::to_string(i) + ".WAV").c_str()), made.back()) << i;
  }
  EXPECT_EQ(resources->Create((dir + "first.WAV").c_str()), nullptr);
  EXPECT_EQ(resources->GetCount(), 301);
  for (int i = 0; i < 300; ++i) {
    EXPECT_EQ(resources->Find((dir + "s" + std::to_string(i) + ".wav").c_str()), made[static_cast<size_t>(i)]);
  }
  EXPECT_EQ(resources->Find((dir + "first.wav").c_str()), first);
  EXPECT_EQ(resources->Find((dir + "s300.wav").c_str()), nullptr);
  EXPECT_EQ(resources->Find((dir + "s1.wa").c_str()), nullptr);
}

// ---- Older definitions --------------------------------------------------------------

// The build's 290-byte settings record with the fields an import reads.
std::vector<unsigned char> ImportRecord(bool externalRom, bool nsc, bool vel) {
  std::vector<unsigned char> record(290, 0);
  auto put = [&record](size_t offset, int32_t value) { std::memcpy(&record[offset], &value, 4); };
  put(0, 50);
  put(4, 9);
  put(24, externalRom ? 1 : 0);
  put(28, 1);
  put(32, 1);
  put(36, 1);
  put(40, nsc ? 1 : 0);
  record[44] = 1;
  put(52, vel ? 1 : 0);
  return record;
}

std::vector<std::string> Texts(const std::vector<Line>& lines) {
  std::vector<std::string> texts;
  for (const Line& l : lines) texts.push_back(l.text);
  return texts;
}

TEST_F(StockroomTest, AnOlderDefinitionImportsWithItsSoundsFoundAndWritesAsNres) {
  Write("Old/Hello.wav", Wav(8000));
  Write("Lib/Tunes/Song.mid", "MThd");  // by its relative path in a search folder
  Write("Lib2/Beep.vox", "x");          // by its name in a later search folder
  const std::string old = Write("Old/Talk.snd",
                                "; converted from the old tool\r\n"
                                "SOUNDLIST 2\r\n"
                                "SHARE=30\n"
                                "SOUND=Hello.wav, E, 7, 3\n"
                                "SOUND = Tunes\\Song.mid,I\n"
                                "SOUND=Sub/Beep.vox,i,0\n"
                                "EQUATION=Greet,E,1,Hello + Song, twice\n"
                                "EQUATION=Off,I,0,Beep\n");
  C_CUStringList folders;
  folders.Add((dir + "Lib").c_str());  // without its separator
  folders.Add((dir + "Lib2/").c_str());
  ASSERT_EQ(manager->Command(kVaResCmdSearchFolders, &folders, 0), 1);
  const std::string target = dir + "Old/Talk.nres";
  ASSERT_EQ(manager->Open(target.c_str()), 1);
  const std::vector<unsigned char> record = ImportRecord(true, true, true);
  ASSERT_EQ(manager->Import(old.c_str(), record.data()), 1);
  EXPECT_TRUE(window.lines.empty()) << window.lines[0].text;
  EXPECT_EQ(manager->IsChanged(), 1);
  ASSERT_EQ(manager->Write(target.c_str()), 1);
  EXPECT_EQ(Read(target),
            "; Sound-resource definition.\nNRES\t1\nSHARE\t30\n"
            "RES\tHello.wav\t2\t1\t0\t1\t7\t3\n"
            "RES\t" + dir + "Lib/Tunes/Song.mid\t3\t0\t0\t0\t0\t0\n"
            "RES\t" + dir + "Lib2/Beep.vox\t2\t0\t0\t0\t0\t0\n"
            "EQU\tGreet\t1\t1\t1\tHello + Song, twice\n"
            "EQU\tOff\t0\t0\t1\tBeep\n");
  // The written file opens as a definition of its own.
  ASSERT_EQ(manager->Open(target.c_str()), 1);
  EXPECT_EQ(manager->GetResourceList()->GetCount(), 3);
}

TEST_F(StockroomTest, AnImportFitsTheOlderEntriesToTheChip) {
  Write("Hello.wav", Wav(8000));
  const std::string old = Write("Talk.snd",
                                "SOUNDLIST 2\nSOUND=Hello.wav,E,7,3\nSOUND=Missing.wav,I\n"
                                "EQUATION=Greet,E,1,Hello\n");
  const std::string noRom = "The chip has no external ROM: ";
  const struct {
    bool externalRom, nsc, vel;
    int32_t location, nscSwitch, nscLevel, velLevel, equationLocation;
    std::vector<std::string> warnings;
  } cases[] = {
      {true, true, true, 1, 1, 7, 3, 1, {}},
      {false, true, true, 0, 1, 7, 3, 0,
       {noRom + "Hello.wav is placed in internal ROM.",
        noRom + "equation Greet is placed in internal ROM."}},
      {true, false, true, 1, 0, 0, 3, 1,
       {"The chip does not support NSC: the NSC level of Hello.wav is dropped."}},
      {true, true, false, 1, 1, 7, 0, 1,
       {"The chip does not support VEL: the VEL value of Hello.wav is dropped."}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.externalRom << c.nsc << c.vel);
    window.lines.clear();
    const std::vector<unsigned char> record = ImportRecord(c.externalRom, c.nsc, c.vel);
    ASSERT_EQ(manager->Import(old.c_str(), record.data()), 1);
    std::vector<std::string> expected = {
        "Warning: The sound file Missing.wav was found neither beside the definition nor in a "
        "search folder."};
    for (const std::string& w : c.warnings) expected.push_back("Warning: " + w);
    std::vector<std::string> got = Texts(window.lines);
    std::sort(got.begin(), got.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(got, expected);
    for (const Line& l : window.lines) EXPECT_EQ(l.file, old);
    I_VaResEntry* hello = manager->GetResourceList()->Find((dir + "Hello.wav").c_str());
    ASSERT_NE(hello, nullptr);
    EXPECT_EQ(hello->GetLocation(), c.location);
    EXPECT_EQ(hello->GetProperty(kVaResPropNscSwitch), c.nscSwitch);
    EXPECT_EQ(hello->GetProperty(kVaResPropNscLevel), c.nscLevel);
    EXPECT_EQ(hello->GetProperty(kVaResPropVelLevel), c.velLevel);
    EXPECT_EQ(hello->GetDetail(), 8000);
    ASSERT_NE(manager->GetEquationList()->Find("greet"), nullptr);
    EXPECT_EQ(manager->GetEquationList()->Find("greet")->GetLocation(), c.equationLocation);
  }
}

TEST_F(StockroomTest, ABadOlderDefinitionOrRecordIsRefusedAndTheOpenDefinitionKept) {
  const std::string open = Write("Keep.nres", "NRES\t1\nSHARE\t10\nRES\tKeep.wav\t2\t0\t0\t0\t0\t0\n");
  Write("Keep.nres.stamp", "");  // built after the definition was written
  const std::vector<unsigned char> good = ImportRecord(true, true, true);
  std::vector<unsigned char> foreign = good;
  foreign[4] = 8;  // not the build's constant
  const std::string head = "SOUNDLIST 2\n";
  const struct {
    const char* name;
    std::string text;  // "<none>": no file
    const unsigned char* record;
    std::string error;
  } cases[] = {
      {"a missing file", "<none>", good.data(), "Error: Cannot read the older resource definition "},
      {"an empty file", "", good.data(), "Error: not an older resource definition (it is empty)"},
      {"a foreign header", "NRES\t1\n", good.data(),
       "Error: not an older resource definition (the first line must be SOUNDLIST 2)"},
      {"no equals sign", head + "SOUND Hello.wav\n", good.data(), "Error: a line needs the form KEY=value"},
      {"an unknown key", head + "VOICE=Hello.wav,I\n", good.data(), "Error: unknown key 'VOICE'"},
      {"a wrong place", head + "SOUND=Hello.wav,X\n", good.data(), "Error: the place must be I or E"},
      {"no place", head + "SOUND=Hello.wav\n", good.data(),
       "Error: SOUND needs a file, a place and at most an NSC level and a VEL value"},
      {"five fields", head + "SOUND=a.wav,I,1,2,3\n", good.data(),
       "Error: SOUND needs a file, a place and at most an NSC level and a VEL value"},
      {"an empty file name", head + "SOUND=,I\n", good.data(), "Error: a sound needs a file"},
      {"an NSC level too big", head + "SOUND=a.wav,I,65536\n", good.data(),
       "Error: the NSC level must be 0 to 65535"},
      {"a VEL value too big", head + "SOUND=a.wav,I,0,256\n", good.data(), "Error: VEL must be 0 to 255"},
      {"a VEL value not a number", head + "SOUND=a.wav,I,0,3x\n", good.data(), "Error: VEL must be 0 to 255"},
      {"a file of no kind", head + "SOUND=notes.txt,I\n", good.data(),
       "Error: no resource kind takes the file notes.txt"},
      {"an equation without a text", head + "EQUATION=Greet,I,1\n", good.data(),
       "Error: EQUATION needs a name, a place, an enabled flag and a text"},
      {"an equation without a name", head + "EQUATION=,I,1,Hello\n", good.data(),
       "Error: an equation needs a name"},
      {"an equation's flag", head + "EQUATION=Greet,I,2,Hello\n", good.data(), "Error: enabled must be 0 or 1"},
      {"a share over 100", head + "SHARE=101\n", good.data(), "Error: SHARE must be 0 to 100"},
      {"a foreign record", head, foreign.data(), "Error: The settings for importing "},
      {"no record", head, nullptr, "Error: The settings for importing "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string old = dir + "Old.snd";
    platform::DeleteFile(old);
    if (c.text != "<none>") Write("Old.snd", c.text);
    ASSERT_EQ(manager->Open(open.c_str()), 1);
    window.lines.clear();
    EXPECT_EQ(manager->Import(old.c_str(), c.record), 0);
    ASSERT_EQ(window.lines.size(), 1u);
    EXPECT_EQ(window.lines[0].text.substr(0, c.error.size()), c.error);
    // The open definition is untouched.
    EXPECT_EQ(manager->GetResourceList()->GetCount(), 1);
    EXPECT_EQ(manager->IsChanged(), 0);
    // A refused import starts no conversion.
    EXPECT_EQ(manager->Command(kVaResCmdImportSubFolder, old.c_str(), 0), 0);
  }
  // A line's number comes with its error.
  Write("Old.snd", "; one\n\nSOUNDLIST 2\nSOUND=a.wav,I\nSOUND=b.wav,Q\n");
  window.lines.clear();
  EXPECT_EQ(manager->Import((dir + "Old.snd").c_str(), good.data()), 0);
  ASSERT_EQ(window.lines.size(), 1u);
  EXPECT_EQ(window.lines[0].file, dir + "Old.snd");
  EXPECT_EQ(window.lines[0].line, 5);
}

TEST_F(StockroomTest, ASubFolderDefinitionAddsToTheInternalOneUntilTheConversionEnds) {
  Write("Hello.wav", Wav(8000));
  Write("Bye.wav", Wav(8000));
  Write("A/Extra.wav", Wav(16000));
  const std::string internal = Write("Talk.snd",
                                     "SOUNDLIST 2\nSOUND=Hello.wav,I\nSOUND=Bye.wav,I\n"
                                     "EQUATION=Greet,I,1,Hello\n");
  // A's sounds lie beside it or beside the internal definition; its Bye
  // replaces the internal one's entry, its Greet the internal equation.
  const std::string a = Write("A/A.snd",
                              "SOUNDLIST 2\nSOUND=Extra.wav,E\nSOUND=Bye.wav,E\n"
                              "EQUATION=Greet,E,1,Extra + Bye\n");
  const std::string b = Write("B/B.snd", "SOUNDLIST 2\nSOUND=Hello.wav,I,0,9\n");
  const std::string bad = Write("B/Bad.snd", "SOUNDLIST 2\nSOUND=Hello.wav\n");
  const std::vector<unsigned char> record = ImportRecord(true, false, true);
  ASSERT_EQ(manager->Import(internal.c_str(), record.data()), 1);

  auto resources = [this]() {
    std::vector<std::string> out;
    I_VaResList* list = manager->GetResourceList();
    list->ResetToHead();
    while (I_VaResEntry* e = list->GetNext()) {
      out.push_back(std::string(e->GetPath()).substr(dir.size()) + ":" +
                    std::to_string(e->GetLocation()) + ":" +
                    std::to_string(e->GetProperty(kVaResPropVelLevel)));
    }
    return out;
  };
  ASSERT_EQ(manager->Command(kVaResCmdImportSubFolder, a.c_str(), 0), 1);
  EXPECT_EQ(resources(), (std::vector<std::string>{"Hello.wav:0:0", "Bye.wav:1:0", "A/Extra.wav:1:0"}));
  EXPECT_STREQ(manager->GetEquationList()->Find("Greet")->GetText(), "Extra + Bye");
  // B starts from the internal definition again, not from A.
  ASSERT_EQ(manager->Command(kVaResCmdImportSubFolder, b.c_str(), 0), 1);
  EXPECT_EQ(resources(), (std::vector<std::string>{"Hello.wav:0:9", "Bye.wav:0:0"}));
  EXPECT_STREQ(manager->GetEquationList()->Find("Greet")->GetText(), "Hello");
  // A refused sub-folder keeps what is open.
  EXPECT_EQ(manager->Command(kVaResCmdImportSubFolder, bad.c_str(), 0), 0);
  EXPECT_EQ(resources(), (std::vector<std::string>{"Hello.wav:0:9", "Bye.wav:0:0"}));
  EXPECT_EQ(manager->Command(kVaResCmdImportSubFolder, nullptr, 0), 0);

  window.lines.clear();
  EXPECT_EQ(manager->EndConversion(), 1);
  EXPECT_EQ(manager->Command(kVaResCmdImportSubFolder, a.c_str(), 0), 0);
  ASSERT_EQ(window.lines.size(), 1u);
  EXPECT_EQ(window.lines[0].text,
            "Error: A sub-folder definition can only be imported after the internal one.");
}


}  // namespace
