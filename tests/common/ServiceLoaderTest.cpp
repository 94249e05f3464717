// The loaders of the format catalogue, the audio service and the
// file-attribute library, against the real stand-in libraries of the output
// folder, a folder without them, and libraries that lack their entries.
#include "common/AudioServiceLoader.h"
#include "common/CUUtil.h"
#include "common/FmtcatalogReader.h"
#include "common/Propfile.h"
#include "platform/File.h"
#include "platform/Module.h"

#include "common/MessageCapture.h"
#include "common/SoundFixtures.h"
#include "common/ScratchFolder.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Points each loader at a folder by swapping the module it starts from, then checks its answers,
// the message boxes caught by ScriptedBoxes and how often the library was loaded and freed. The
// loaders keep state for the whole process: a catalogue shared by its readers, one audio loader
// and one attribute library. Tests therefore have to end with that state released, which the
// readers do in their destructors and the two fixtures do before and after each test. Load counts
// run on across tests, so they are compared with a snapshot and not with fixed numbers.
bool HasPrefix(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

// The test executable's module: its folder holds none of the services.
void Anchor() {}
// The address of a function defined here identifies the module that contains it, which is the test
// executable. A loader given this handle searches the executable's folder and finds no library.
platform::HMODULE EmptyFolderModule() {
  return platform::ModuleFromAddress(reinterpret_cast<const void*>(&Anchor));
}

// A library of the broken set (named like a service, without its entries),
// loaded for the life of the object.
class BrokenLibrary {
 public:
  // The name is appended without a separator, so the folder must already end with one. A failed
  // load leaves a null handle, which is why the tests assert Module() before using it.
  explicit BrokenLibrary(const char* name)
      : module_(platform::LoadLibrary((std::string(va::test::BrokenlibsDir()) + name).c_str())) {}
  // Tests declare this object before the ScopedModule that uses its handle. Destruction runs in
  // reverse, so the handle is still loaded while it is in force.
  ~BrokenLibrary() {
    if (module_) platform::FreeLibrary(module_);
  }
  platform::HMODULE Module() const { return module_; }

 private:
  platform::HMODULE module_;
};

}  // namespace

// ---- Format catalogue ----------------------------------------------------------

TEST(FmtcatalogReaderTest, ReadersShareOneInstanceAndTheLastReleasesIt) {
  ScopedModule module(OutputFolderModule());
  const platform::LoadCounts before = platform::GetLoadCounts("Fmtcatalog.so");
  {
    // Lives on the heap so that it can be deleted while the second reader is still alive. As two
    // locals the first would always go last, and the handover would not be tested.
    auto* first = new C_FmtcatalogReader;
    I_FmtCatalog* catalog = first->GetInstance(nullptr);
    ASSERT_NE(catalog, nullptr);
    {
      C_FmtcatalogReader second;
      EXPECT_EQ(C_FmtcatalogReader::GetReaderCount(), 2);
      EXPECT_EQ(second.GetInstance(nullptr), catalog);
      delete first;
      // The second reader still holds the catalogue: it stays usable.
      EXPECT_EQ(second.GetInstance(nullptr), catalog);
      EXPECT_NE(catalog->FindByName("MID"), nullptr);
      EXPECT_EQ(platform::GetLoadCounts("Fmtcatalog.so").frees, before.frees);
    }
  }
  EXPECT_EQ(C_FmtcatalogReader::GetReaderCount(), 0);
  // Two readers cost one load, and the one free comes only after the second has gone; inside the
  // block the free count had not moved.
  const platform::LoadCounts after = platform::GetLoadCounts("Fmtcatalog.so");
  EXPECT_EQ(after.loads, before.loads + 1);
  EXPECT_EQ(after.frees, before.frees + 1);
}

TEST(FmtcatalogReaderTest, CatalogueNamesConvertersByNameExtensionAndType) {
  ScopedModule module(OutputFolderModule());
  C_FmtcatalogReader reader;
  I_FmtCatalog* catalog = reader.GetInstance(nullptr);
  ASSERT_NE(catalog, nullptr);
  EXPECT_GT(catalog->GetFormatCount(), 0);

  // The lower-case name finds the same entry as "MID" does, so names match without regard to case.
  // The index equal to the extension count returns null, so a caller can also stop at the null.
  I_FmtFormat* midi = catalog->FindByName("mid");
  ASSERT_NE(midi, nullptr);
  EXPECT_EQ(midi->GetTypeCode(), 9u);
  EXPECT_STREQ(midi->GetLibraryName(), "Midiconv.dll");
  ASSERT_EQ(midi->GetExtensionCount(), 2);
  EXPECT_STREQ(midi->GetExtension(1), ".KAR");
  EXPECT_EQ(midi->GetExtension(2), nullptr);

  // The first match wins: ".wax" is the speech type 2, not the instrument 38.
  I_FmtFormat* wax = catalog->FindByExtension(".wax");
  ASSERT_NE(wax, nullptr);
  EXPECT_EQ(wax->GetTypeCode(), 2u);
  // Types 2 and 38 both list .WAX, so the extension alone cannot reach the instrument; only its
  // type code does.
  I_FmtFormat* instrument = catalog->FindByTypeCode(38);
  ASSERT_NE(instrument, nullptr);
  EXPECT_STREQ(instrument->GetName(), "WAV");
  EXPECT_STREQ(instrument->GetExtension(0), ".WAX");

  EXPECT_EQ(catalog->FindByName("XYZ"), nullptr);
  EXPECT_EQ(catalog->FindByExtension(".xyz"), nullptr);
  EXPECT_EQ(catalog->FindByTypeCode(0), nullptr);
  EXPECT_EQ(catalog->FindByName(nullptr), nullptr);
}

TEST(FmtcatalogReaderTest, MissingLibraryShowsOneBoxPerRoundOfReaders) {
  ScopedModule module(EmptyFolderModule());
  ScriptedBoxes boxes;
  {
    C_FmtcatalogReader first;
    EXPECT_EQ(first.GetInstance(nullptr), nullptr);
    // The failure is remembered as long as a reader exists. The second reader and the repeated
    // call on the first get null without another attempt, which leaves one box for three calls.
    C_FmtcatalogReader second;
    EXPECT_EQ(second.GetInstance(nullptr), nullptr);
    EXPECT_EQ(first.GetInstance(nullptr), nullptr);
  }
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].caption, "Fmtcatalog Reader");
  // Error 126 is the Windows code for a module that was not found. The description after the colon
  // is left out of the comparison, so only the start of the text is pinned.
  EXPECT_TRUE(HasPrefix(boxes.boxes[0].text, "Load '" + platform::GetModuleFolder(EmptyFolderModule()) +
                                                  "Fmtcatalog.dll' failed !\r\nError Code 126: "))
      << boxes.boxes[0].text;
  // With every reader gone, a new one tries again.
  C_FmtcatalogReader again;
  EXPECT_EQ(again.GetInstance(nullptr), nullptr);
  EXPECT_EQ(boxes.boxes.size(), 2u);
}

TEST(FmtcatalogReaderTest, MissingEntryFailsWithoutABoxAndFreesTheLibrary) {
  BrokenLibrary broken("Fmtcatalog.so");
  ASSERT_NE(broken.Module(), nullptr);
  ScopedModule module(broken.Module());
  ScriptedBoxes boxes;
  // Taken after the broken library was loaded, so that its own load is not part of the difference.
  // It is still held when the counts are compared, so the one extra free is the loader's.
  const platform::LoadCounts before = platform::GetLoadCounts("Fmtcatalog.so");
  {
    C_FmtcatalogReader reader;
    EXPECT_EQ(reader.GetInstance(nullptr), nullptr);
  }
  EXPECT_TRUE(boxes.boxes.empty());
  EXPECT_EQ(platform::GetLoadCounts("Fmtcatalog.so").frees, before.frees + 1);
}

TEST(FmtcatalogStandInTest, BadTableIsRefusedWithItsFileAndLine) {
  // The library reads the table beside itself, so a copy in the scratch folder can be given bad
  // tables without touching the one in the output folder.
  ScratchFolder dir;
  ASSERT_TRUE(platform::CopyFile(va::test::BinDir("Fmtcatalog.so"), dir / "Fmtcatalog.so", false));
  struct Case {
    std::string table;
    std::string message;
  };
  const std::string path = dir / "Fmtcatalog.cfg";
  const Case cases[] = {
      {"; formats\n9, MID, .MID, Midiconv.dll\nx, WAV, .WAV, Sndconv.dll\n",
       path + "(3): bad type code 'x'"},
      {"9, MID, MID, Midiconv.dll\r\n", path + "(1): bad extension 'MID'"},
      {"9, MID\n", path + "(1): expected 'type code, name, extensions, library[, description]'"},
      {"9, MIDIS, .MID, Midiconv.dll\n", path + "(1): a format name has 1 to 4 characters"},
      {"; nothing\n", path + ": no formats"},
  };
  platform::HMODULE copy = platform::LoadLibrary((dir / "Fmtcatalog.so").c_str());
  ASSERT_NE(copy, nullptr);
  // Calls the entry directly, without a reader in between. The table is read again on each call,
  // so one loaded copy serves all the cases.
  auto create = platform::GetProc<FmtcatalogCreateInstanceFn>(copy, "CreateInstance");
  ASSERT_NE(create, nullptr);
  for (const Case& c : cases) {
    dir.Write("Fmtcatalog.cfg", c.table);
    // A new capture for each case, so that the count of one box covers this call alone.
    ScriptedBoxes boxes;
    EXPECT_EQ(create(), nullptr);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, c.message);
    EXPECT_EQ(boxes.boxes[0].caption, "Fmtcatalog");
  }
  // With the table gone the message says that it cannot be read. The library is freed only after
  // this last call, because the entry's code lies in it.
  platform::DeleteFile(path);
  ScriptedBoxes boxes;
  EXPECT_EQ(create(), nullptr);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text, "cannot read '" + path + "'");
  platform::FreeLibrary(copy);
}

// ---- Audio service ------------------------------------------------------------

namespace {

class AudioServiceTest : public ::testing::Test {
 protected:
  // The loader is shared by the whole process and keeps its module. One left from an earlier test
  // would go on using that test's folder, so it is released on both sides of each test.
  void SetUp() override { ReleaseAudioServiceLoader(); }
  void TearDown() override { ReleaseAudioServiceLoader(); }

  ScratchFolder dir_;
};

}  // namespace

TEST_F(AudioServiceTest, ReadsAWaveMadeHere) {
  ScopedModule module(OutputFolderModule());
  // The data are 300 samples of 2 bytes, giving the 600 checked below. The LIST chunk in front of
  // them must be skipped; its 7 bytes are an odd length, after which RIFF puts a pad byte.
  const std::string path =
      dir_.Write("Voice.wav", wav::File(wav::Format(1, 1, 22050, 16) + wav::Chunk("LIST", "INFOabc") +
                                   wav::Data(300 * 2)));
  C_AudioServiceLoader* loader = GetAudioServiceLoader();
  ASSERT_NE(loader->GetModule(), nullptr);
  EXPECT_EQ(loader->GetLibraryPath(), platform::GetModuleFolder(OutputFolderModule()) + "Sonilib.dll");

  // The name is matched without regard to case.
  I_AudioSound* sound = loader->CreateAudioService((dir_ / "VOICE.WAV").c_str());
  ASSERT_NE(sound, nullptr) << loader->GetLastError();
  EXPECT_EQ(sound->GetSampleRate(), 22050u);
  EXPECT_EQ(sound->GetChannels(), 1);
  EXPECT_EQ(sound->GetBitsPerSample(), 16);
  EXPECT_EQ(sound->GetSampleCount(), 300u);
  EXPECT_EQ(sound->GetDataSize(), 600u);
  const AudioSoundInfo* info = sound->GetInfo();
  EXPECT_EQ(info->dataSize16, 600u);
  EXPECT_EQ(info->length, 600u);
  EXPECT_EQ(info->markerCount, 0u);
  EXPECT_EQ(info->markers, nullptr);
  // Starts as a non-null value so that the null check proves something: a wave without loops
  // refuses the interface and also clears the pointer.
  void* loops = reinterpret_cast<void*>(1);
  EXPECT_EQ(sound->QueryInterface(AUDIO_IID_LOOPS, &loops), 0);
  EXPECT_EQ(loops, nullptr);
  sound->Release();
  (void)path;
}

TEST_F(AudioServiceTest, MarkersAndLoopsBecomeByteOffsets) {
  ScopedModule module(OutputFolderModule());
  // At 8 bits and one channel a sample is one byte, so marker 100 and the loop from 50 to 149 keep
  // their numbers as offsets. The 16-bit size is 301 * 2 = 602.
  const std::string path =
      dir_.Write("inst.wav", wav::File(wav::Format(1, 1, 8000, 8) + wav::Data(301) +
                                  wav::Cue({100}) + wav::Sampler({{50, 149}})));
  I_AudioSound* sound = nullptr;
  // The returned record is the one that the sound itself hands out, so it is read before the sound
  // is released.
  const AudioSoundInfo* info = GetAudioServiceLoader()->CreateAudioServiceObject(path.c_str(), &sound);
  ASSERT_NE(info, nullptr) << GetAudioServiceLoader()->GetLastError();
  ASSERT_NE(sound, nullptr);
  EXPECT_EQ(info, sound->GetInfo());
  EXPECT_EQ(info->sampleCount, 301u);
  EXPECT_EQ(info->dataSize, 301u);
  EXPECT_EQ(info->dataSize16, 602u);
  ASSERT_EQ(info->markerCount, 1u);
  EXPECT_EQ(info->markers[0], 100u);

  void* out = nullptr;
  // Success returns 1 and gives the caller a reference to the loops, which is released apart from
  // the sound's own.
  ASSERT_EQ(sound->QueryInterface(AUDIO_IID_LOOPS, &out), 1);
  auto* loops = static_cast<I_AudioLoopInfo*>(out);
  ASSERT_EQ(loops->GetLoopCount(), 1u);
  uint32_t first = 0, last = 0;
  ASSERT_EQ(loops->GetLoop(0, &first, &last), 1);
  EXPECT_EQ(first, 50u);
  EXPECT_EQ(last, 149u);
  // Indices run from 0 to the count minus 1; the one after the last is refused with 0.
  EXPECT_EQ(loops->GetLoop(1, &first, &last), 0);
  loops->Release();
  sound->Release();

  // A marker at the data's end and a loop over the last sample still load.
  const std::string edge = dir_.Write(
      "edge.wav", wav::File(wav::Format(1, 1, 8000, 8) + wav::Data(16) + wav::Cue({16}) +
                       wav::Sampler({{0, 15}})));
  sound = GetAudioServiceLoader()->CreateAudioService(edge.c_str());
  ASSERT_NE(sound, nullptr) << GetAudioServiceLoader()->GetLastError();
  EXPECT_EQ(sound->GetInfo()->markers[0], 16u);
  sound->Release();

  // 16-bit samples, here in the extensible form: two bytes a sample; a
  // loop's last byte ends its sample.
  const std::string wide =
      dir_.Write("wide.wav", wav::File(wav::ExtensibleFormat(1, 1, 16000, 16) + wav::Data(400) +
                                  wav::Cue({10, 20}) + wav::Sampler({{5, 9}, {10, 19}})));
  sound = GetAudioServiceLoader()->CreateAudioService(wide.c_str());
  ASSERT_NE(sound, nullptr) << GetAudioServiceLoader()->GetLastError();
  ASSERT_EQ(sound->GetInfo()->markerCount, 2u);
  // Sample 20 starts at byte 20 * 2 = 40. For the loop over samples 10 to 19 the first byte is 10
  // * 2 = 20 and the last is 19 * 2 + 1 = 39.
  EXPECT_EQ(sound->GetInfo()->markers[1], 40u);
  ASSERT_EQ(sound->QueryInterface(AUDIO_IID_LOOPS, &out), 1);
  loops = static_cast<I_AudioLoopInfo*>(out);
  EXPECT_EQ(loops->GetLoopCount(), 2u);
  ASSERT_EQ(loops->GetLoop(1, &first, &last), 1);
  EXPECT_EQ(first, 20u);
  EXPECT_EQ(last, 39u);
  loops->Release();
  sound->Release();
}

TEST_F(AudioServiceTest, RefusesAnythingButAWellFormedPcmWave) {
  ScopedModule module(OutputFolderModule());
  const std::string fmt = wav::Format(1, 1, 8000, 8);
  const std::string data = wav::Data(16);
  // Cuts 4 of the 16 data bytes but leaves the lengths in the headers. The RIFF length is then too
  // large as well, yet the expected message names the data chunk, so that check has precedence.
  std::string truncated = wav::File(fmt + data);
  truncated.resize(truncated.size() - 4);
  std::string lyingRiff = wav::File(fmt + data);
  // Byte 4 is the low byte of the RIFF length. At 0x7F it claims 127 bytes, more than this small
  // file holds, while the chunks inside are intact.
  lyingRiff[4] = '\x7F';
  std::string badAlign = wav::File(fmt + data);
  // The format chunk's content starts at 20, after the 12-byte RIFF header and the 8-byte chunk
  // header; its block size is 12 bytes further in. Mono 8-bit sound needs 1 there, so 3
  // contradicts the other fields.
  badAlign[20 + 12] = 3;  // block size of the format chunk
  struct Case {
    const char* name;
    std::string bytes;
    const char* reason;
  };
  // Each row has one expected reason, compared in full with the path in front. The cue chunk
  // claims 5 points but holds 24 bytes, the size of one. The sampler chunk claims 9 loops and
  // holds none. In the huge loop the last sample is 0xFFFFFFFF, where adding one in 32 bits wraps
  // to 0, so a limit check made after that addition would let it pass.
  const Case cases[] = {
      {"text.wav", "just some text that is long enough", "not a RIFF/WAVE file"},
      {"empty.wav", "", "not a RIFF/WAVE file"},
      {"avi.wav", "RIFF" + LittleEndian(4, 4) + "AVI ", "not a RIFF/WAVE file"},
      {"truncated.wav", truncated, "data chunk longer than the file"},
      {"lying.wav", lyingRiff, "the RIFF chunk runs past the end of the file"},
      {"chunk.wav", wav::File(fmt + "data" + LittleEndian(1000, 4) + "abcd"), "data chunk longer than the file"},
      {"cutcue.wav", wav::File(fmt + data + "cue " + LittleEndian(100, 4) + LittleEndian(0, 4)), "a chunk runs past the end of the file"},
      {"cutfmt.wav", wav::File("fmt " + LittleEndian(16, 4) + "1234"), "a chunk runs past the end of the file"},
      // Formats that the chips' converters do not take, each named.
      {"float.wav", wav::File(wav::Format(3, 1, 8000, 32) + data), "IEEE float samples: only PCM is read"},
      {"ulaw.wav", wav::File(wav::Format(7, 1, 8000, 8) + data), "u-law samples: only PCM is read"},
      {"alaw.wav", wav::File(wav::Format(6, 1, 8000, 8) + data), "A-law samples: only PCM is read"},
      {"msadpcm.wav", wav::File(wav::Format(2, 1, 8000, 4) + data), "MS ADPCM samples: only PCM is read"},
      {"imaadpcm.wav", wav::File(wav::Format(0x11, 1, 8000, 4) + data), "IMA ADPCM samples: only PCM is read"},
      {"other.wav", wav::File(wav::Format(0x1234, 1, 8000, 8) + data), "format 0x1234 samples: only PCM is read"},
      {"xfloat.wav", wav::File(wav::ExtensibleFormat(3, 1, 8000, 32) + data), "IEEE float samples: only PCM is read"},
      {"xshort.wav", wav::File(wav::Chunk("fmt ", wav::Format(0xFFFE, 1, 8000, 16).substr(8) + LittleEndian(0, 2)) + data),
       "the extensible format chunk is too short"},
      {"stereo.wav", wav::File(wav::Format(1, 2, 8000, 16) + data), "2 channels: only mono is read"},
      {"x24.wav", wav::File(wav::ExtensibleFormat(1, 1, 8000, 24) + data), "24-bit samples: 8 and 16 are read"},
      {"pcm32.wav", wav::File(wav::Format(1, 1, 8000, 32) + data), "32-bit samples: 8 and 16 are read"},
      {"short.wav", wav::File(wav::Chunk("fmt ", "12345678") + data), "the format chunk is too short"},
      {"nodata.wav", wav::File(fmt), "no data chunk"},
      {"nofmt.wav", wav::File(data), "no format chunk"},
      {"align.wav", badAlign, "block size does not match the format"},
      {"bits.wav", wav::File(wav::Format(1, 1, 8000, 12) + data), "12-bit samples: 8 and 16 are read"},
      {"rate.wav", wav::File(wav::Format(1, 1, 0, 8) + data), "no channels or no sample rate"},
      {"cue.wav", wav::File(fmt + data + wav::Chunk("cue ", LittleEndian(5, 4) + std::string(24, 'x'))),
       "the cue chunk is too short for its points"},
      {"smpl.wav", wav::File(fmt + data + wav::Chunk("smpl", std::string(28, '\0') + LittleEndian(9, 4) + LittleEndian(0, 4))),
       "the sampler chunk is too short for its loops"},
      {"loop.wav", wav::File(fmt + data + wav::Sampler({{9, 3}})), "a loop ends before it starts"},
      // 16 bytes of 8-bit data: samples 0 to 15; a marker may stand at 16.
      {"farloop.wav", wav::File(fmt + data + wav::Sampler({{4, 16}})), "a loop runs past the data"},
      {"hugeloop.wav", wav::File(fmt + data + wav::Sampler({{0, 0xFFFFFFFF}})),
       "a loop runs past the data"},
      {"farcue.wav", wav::File(fmt + data + wav::Cue({3, 17})), "a marker lies past the data"},
  };
  C_AudioServiceLoader* loader = GetAudioServiceLoader();
  for (const Case& c : cases) {
    const std::string path = dir_.Write(c.name, c.bytes);
    I_AudioSound* sound = nullptr;
    EXPECT_EQ(loader->CreateAudioServiceObject(path.c_str(), &sound), nullptr) << c.name;
    // A refused file leaves the output pointer null, so the caller has nothing to release after a
    // failure.
    EXPECT_EQ(sound, nullptr) << c.name;
    EXPECT_EQ(loader->GetLastError(), "'" + path + "': " + c.reason) << c.name;
  }
  const std::string missing = dir_ / "missing.wav";
  EXPECT_EQ(loader->CreateAudioService(missing.c_str()), nullptr);
  EXPECT_EQ(loader->GetLastError(), "cannot read '" + missing + "'");
  // A folder is refused like a file that cannot be read; its message is not pinned.
  EXPECT_EQ(loader->CreateAudioService(dir_.Path().c_str()), nullptr);
}

TEST_F(AudioServiceTest, MissingLibraryShowsTheLoadBoxOnce) {
  ScopedModule module(EmptyFolderModule());
  ScriptedBoxes boxes;
  C_AudioServiceLoader* loader = GetAudioServiceLoader();
  // The loader object exists even when its library does not, so callers test the module or the
  // result and not the loader pointer. Fetching it again returns the same object without a second
  // attempt, and the later create call fails without a box.
  EXPECT_EQ(loader->GetModule(), nullptr);
  EXPECT_EQ(GetAudioServiceLoader(), loader);
  EXPECT_EQ(loader->CreateAudioService("x.wav"), nullptr);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].caption, "Audio Service Loader");
  EXPECT_TRUE(HasPrefix(boxes.boxes[0].text, "Load '"));
}

TEST_F(AudioServiceTest, MissingEntryShowsOneBoxForEveryLoad) {
  BrokenLibrary broken("Sonilib.so");
  ASSERT_NE(broken.Module(), nullptr);
  ScopedModule module(broken.Module());
  ScriptedBoxes boxes;
  C_AudioServiceLoader* loader = GetAudioServiceLoader();
  // Here the library itself loads and only its entry is absent, so the module is valid while each
  // create call fails.
  ASSERT_NE(loader->GetModule(), nullptr);
  EXPECT_EQ(loader->CreateAudioService("a.wav"), nullptr);
  EXPECT_EQ(loader->CreateAudioService("b.wav"), nullptr);
  // The failed lookup is remembered: the first call shows the box and the second fails silently.
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_TRUE(HasPrefix(boxes.boxes[0].text, "Get 'CreateAudioServiceInstance()' address from '"))
      << boxes.boxes[0].text;
  // Loading again frees the old module first and looks the entry up anew.
  const platform::LoadCounts before = platform::GetLoadCounts("Sonilib.so");
  // Load succeeds although the entry is missing, because the entry is looked up only when a sound
  // is created. It also forgets the earlier failure, so the next create call looks again and shows
  // a second box.
  EXPECT_EQ(loader->Load(), 1);
  EXPECT_EQ(platform::GetLoadCounts("Sonilib.so").frees, before.frees + 1);
  EXPECT_EQ(loader->CreateAudioService("c.wav"), nullptr);
  EXPECT_EQ(boxes.boxes.size(), 2u);
}

// ---- File attributes ----------------------------------------------------------

namespace {

class PropfileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The library stays loaded between calls, so one left by an earlier test would answer from the
    // wrong folder and upset the load counts.
    PropfileFree();
    file_ = dir_.Write("Data.Bin", std::string(1234, 'd'));
    // The fraction of 123456789 nanoseconds makes the later comparison cover the part below a
    // second too.
    ASSERT_TRUE(platform::SetFileTime(file_, {1600000000, 123456789}));
  }
  void TearDown() override { PropfileFree(); }

  // Checks every answer against the file written in SetUp.
  void ExpectSystemAnswers() {
    // Used with the library present, absent and without its entries, so the answers must agree
    // whichever way they are obtained. The name differs from the written one in case only, and a
    // folder counts as no file, just like a missing name.
    EXPECT_EQ(PropfileGetFileLen((dir_ / "DATA.BIN").c_str()), 1234);
    EXPECT_EQ(PropfileGetFileLen((dir_ / "none").c_str()), -1);
    EXPECT_EQ(PropfileGetFileLen(dir_.Path().c_str()), -1);
    CUFileTime creation = 0, access = 0, write = 0;
    EXPECT_NE(PropfileGetFileTimes(file_.c_str(), &creation, &access, &write), 0);
    // Only the write time was set by the test and can be compared exactly. The other two come from
    // the system, so it is enough that they were filled in.
    EXPECT_EQ(write, FileTimeFromUnix(1600000000, 123456789));
    EXPECT_NE(creation, 0u);
    EXPECT_NE(access, 0u);
    // Each output pointer may be null, which makes the call usable as a plain test for an existing
    // file.
    EXPECT_NE(PropfileGetFileTimes(file_.c_str(), nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(PropfileGetFileTimes((dir_ / "none").c_str(), &creation, &access, &write), 0);
    EXPECT_EQ(PropfileGetFileTimes(dir_.Path().c_str(), nullptr, nullptr, &write), 0);
  }

  ScratchFolder dir_;
  std::string file_;
};

}  // namespace

TEST(PropfileApiTest, FileTimesCountFrom1601InTicksOf100Nanoseconds) {
  EXPECT_EQ(FileTimeFromUnix(0, 0), 116444736000000000ull);
  EXPECT_EQ(FileTimeFromUnix(1, 999), 116444736010000009ull);
  EXPECT_EQ(FileTimeFromUnix(-11644473600LL, 0), 0u);
}

TEST_F(PropfileTest, StandInAnswersThroughTheLibrary) {
  ScopedModule module(OutputFolderModule());
  const platform::LoadCounts before = platform::GetLoadCounts("Propfile.so");
  EXPECT_EQ(PropfileLoad(), 1);
  ExpectSystemAnswers();
  // Many questions were asked since the snapshot, but the library was loaded once. Freeing returns
  // 1 when there was something to free and 0 the second time.
  EXPECT_EQ(platform::GetLoadCounts("Propfile.so").loads, before.loads + 1);
  EXPECT_EQ(PropfileFree(), 1);
  EXPECT_EQ(platform::GetLoadCounts("Propfile.so").frees, before.frees + 1);
  EXPECT_EQ(PropfileFree(), 0);
}

// A name that exists as written is taken as written, even beside one that
// differs only in case; other spellings, and the Windows form, still find
// a file.
TEST_F(PropfileTest, ANameAsWrittenWinsOverItsOtherCase) {
  ScopedModule module(OutputFolderModule());
  ASSERT_EQ(PropfileLoad(), 1);
  // Stands beside Data.Bin as a second file, which needs a file system that tells case apart. The
  // lengths 10 and 1234 then show which of the two was opened.
  const std::string lower = dir_.Write("data.bin", std::string(10, 'x'));
  const struct {
    std::string path;
    int64_t length;
  } rows[] = {
      {file_, 1234},
      {lower, 10},
      {dir_.Path() + "/DATA.bin", 1234},  // no exact name: one of the two
      {dir_.Path() + "\\data.bin", 10},
  };
  for (const auto& row : rows) {
    const int64_t length = PropfileGetFileLen(row.path.c_str());
    // Neither file is spelled this way, so which one is found is left open and the length in the
    // row is not used; either of the two is accepted.
    if (row.path.find("DATA.bin") != std::string::npos) {
      EXPECT_TRUE(length == 1234 || length == 10) << row.path;
    } else {
      EXPECT_EQ(length, row.length) << row.path;
    }
    EXPECT_NE(PropfileGetFileTimes(row.path.c_str(), nullptr, nullptr, nullptr), 0) << row.path;
  }
}

TEST_F(PropfileTest, LibraryIsLoadedOnFirstUse) {
  ScopedModule module(OutputFolderModule());
  const platform::LoadCounts before = platform::GetLoadCounts("Propfile.so");
  // PropfileLoad is not called here: the first question loads the library, and the second finds it
  // loaded and leaves the count alone.
  EXPECT_EQ(CUGetFileLength(file_.c_str()), 1234);
  EXPECT_EQ(platform::GetLoadCounts("Propfile.so").loads, before.loads + 1);
  EXPECT_EQ(CUGetFileLength(file_.c_str()), 1234);
  EXPECT_EQ(platform::GetLoadCounts("Propfile.so").loads, before.loads + 1);
}

TEST_F(PropfileTest, WithoutTheLibraryTheSystemAnswersSilently) {
  ScopedModule module(EmptyFolderModule());
  ScriptedBoxes boxes;
  EXPECT_EQ(PropfileLoad(), 0);
  ExpectSystemAnswers();
  // Unlike the catalogue and the audio service, this library may be absent without a message,
  // since the system can give the same answers.
  EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(PropfileTest, MissingEntriesShowOneBoxEachThenTheSystemAnswers) {
  BrokenLibrary broken("Propfile.so");
  ASSERT_NE(broken.Module(), nullptr);
  ScopedModule module(broken.Module());
  ScriptedBoxes boxes;
  ExpectSystemAnswers();
  // The second round repeats all the questions to show that a missing entry is reported once and
  // then remembered. The box for the length comes first because that is the first question asked.
  ExpectSystemAnswers();
  ASSERT_EQ(boxes.boxes.size(), 2u);
  EXPECT_EQ(boxes.boxes[0].caption, "Propfile");
  EXPECT_TRUE(HasPrefix(boxes.boxes[0].text, "Get 'GetFileLen()' address from '"));
  EXPECT_TRUE(HasPrefix(boxes.boxes[1].text, "Get 'GetFileTimes()' address from '"));

  // The newer-file rule keeps working.
  const std::string later = dir_.Write("later.bin", "");
  // This write time is about 0.88 seconds after the one set in SetUp, so the order is clear in
  // both directions. The box count stays at two, so the comparison does not report the missing
  // entries again.
  ASSERT_TRUE(platform::SetFileTime(later, {1600000001, 0}));
  EXPECT_TRUE(IsFileNewer(later.c_str(), file_.c_str()));
  EXPECT_FALSE(IsFileNewer(file_.c_str(), later.c_str()));
  EXPECT_EQ(boxes.boxes.size(), 2u);
}
