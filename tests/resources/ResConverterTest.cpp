// The resource converters: the choice by chip family, the calls into the
// converter libraries (the real stand-ins, and test libraries named by a
// catalogue of the test's own), the up-to-date test, the statistics, the
// report lines and what a failure leaves behind.
#include "common/MessageCapture.h"
#include "common/ScratchFolder.h"
#include "common/SoundFixtures.h"
#include "project/ModuleStatInfoMgr.h"
#include "project/PrjStatResInfo.h"
#include "project/PrjStatResInfoFactory.h"
#include "resources/ObjectTestSupport.h"
#include "resources/converter/ResBinFileConverter.h"
#include "resources/converter/ResConverterMgr.h"
#include "resources/converter/ResConverterR630.h"
#include "resources/converter/ResConverterR720.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

namespace {

using Line = std::pair<int, std::string>;

// The window's lines as (kind, text without the kind's prefix).
std::vector<Line> LinesOf(const RecordingWindow& window) {
  std::vector<Line> lines;
  for (const RecordingWindow::Line& l : window.lines) {
    std::string text = l.text;
    for (const char* prefix : {"Error: ", "Warning: "}) {
      if (text.starts_with(prefix)) text.erase(0, strlen(prefix));
    }
    lines.emplace_back(l.kind, text);
  }
  return lines;
}

// Converter libraries mapped into this process right now.
std::vector<std::string> LoadedConverters() {
  std::ifstream maps("/proc/self/maps");
  std::vector<std::string> names;
  for (std::string line; std::getline(maps, line);) {
    const size_t slash = line.rfind('/');
    if (slash == std::string::npos) continue;
    const std::string name = line.substr(slash + 1);
    if (name.ends_with("conv.so") &&
        std::find(names.begin(), names.end(), name) == names.end())
      names.push_back(name);
  }
  return names;
}

// A RIFF WAVE file: format tag, channels, bits, `bytes` of data, `cues`
// cue points; `cut` bytes taken off the end.
std::string Wave(uint16_t format, uint16_t channels, uint16_t bits, uint32_t bytes,
                 uint32_t cues = 0, size_t cut = 0) {
  std::vector<uint32_t> points;
  for (uint32_t i = 0; i < cues; ++i) points.push_back(i);
  const std::string file = wav::File(wav::Format(format, channels, 8000, bits) +
                                     wav::Data(bytes, 13, 1) + (cues ? wav::Cue(points) : ""));
  return file.substr(0, file.size() - cut);
}

std::string Example(const std::string& name) {
  return ScratchFolder::Read(std::string(va::test::SourceDir()) + "examples/demo/Sounds/" + name);
}

I_PrjStatResUIDInfo* MainPart(I_PrjStatResInfo* entry) {
  void* out = nullptr;
  entry->QueryInterface(kPrjStatMainPartId, &out);
  return static_cast<I_PrjStatResUIDInfo*>(out);
}

// A project in a scratch folder converted through the real stand-ins of
// the output folder.
class StandInConversion : public testing::Test {
 protected:
  std::unique_ptr<C_ResConverter> Make(const char* chip, bool withHub = true) {
    std::unique_ptr<C_ResConverter> converter(
        C_ResConverterMgr::CreateConverter(chip, &window, withHub ? &hub : nullptr, nullptr,
                                           nullptr));
    if (converter) converter->SetScratchFactory(&C_PrjStatResInfoFactory::Instance());
    return converter;
  }
  bool ConvertEx(C_ResConverter* converter, const std::string& resource, uint32_t kind) {
    return converter->ConvertEx(resource.c_str(), (dir / "out/x.rbf").c_str(), nullptr, kind,
                                &hub, nullptr);
  }

  ScopedModule module{OutputFolderModule()};
  ScriptedBoxes boxes;
  ScratchFolder dir;
  RecordingWindow window;
  C_ModuleStatInfoMgr hub;
  bool made = platform::CreateDirectory(dir / "out") && platform::CreateDirectory(dir / "Sounds");
};

}  // namespace

TEST(ResConverterMgr, ChoosesByTheChipFamily) {
  ScopedModule module(OutputFolderModule());
  struct Case {
    const char* chip;
    const char* kind;
  };
  const Case cases[] = {{"r390p", "R380"}, {"R380A", "R380"}, {"k370", "R380"},
                        {"R370x", "R380"}, {"R6300", "R630"}, {"r630", "R630"},
                        {"", "R720"},      {nullptr, "R720"}, {"R63", "R720"},
                        {"K640L330", "R720"}};
  for (const Case& c : cases) {
    std::unique_ptr<C_ResConverter> converter(
        C_ResConverterMgr::CreateConverter(c.chip, nullptr, nullptr, nullptr, nullptr));
    ASSERT_NE(converter, nullptr);
    const std::string kind = dynamic_cast<C_ResConverterR630*>(converter.get())   ? "R630"
                             : dynamic_cast<C_ResConverterR380*>(converter.get()) ? "R380"
                             : dynamic_cast<C_ResConverterR720*>(converter.get()) ? "R720"
                                                                                  : "?";
    EXPECT_EQ(kind, c.kind) << (c.chip ? c.chip : "(null)");
  }
}

TEST_F(StandInConversion, UnknownExtensionGivesOneLineAndLoadsNothing) {
  const std::string resource = dir.Write("Sounds/Notes.xyz", "text");
  auto converter = Make("K640L330");
  const int loadsBefore = platform::GetLoadCounts("Sndconv.so").loads;
  EXPECT_FALSE(ConvertEx(converter.get(), resource, 0));
  EXPECT_EQ(LinesOf(window),
            (std::vector<Line>{{3, "File extension of " + resource + " is not supported!"}}));
  EXPECT_EQ(platform::GetLoadCounts("Sndconv.so").loads, loadsBefore);
  EXPECT_TRUE(boxes.boxes.empty());
}

// The example's sounds become ".rbf" binaries and objects through the real
// stand-ins; no converter library stays loaded.
TEST_F(StandInConversion, ExampleSoundsEndToEnd) {
  const std::string wav = dir.Write("Sounds/Hello.wav", Example("Hello.wav"));
  const std::string mid = dir.Write("Sounds/Tune.mid", Example("Tune.mid"));
  auto converter = Make("K640L330");
  ASSERT_TRUE(ConvertEx(converter.get(), wav, 2));
  ASSERT_TRUE(ConvertEx(converter.get(), mid, 9));
  EXPECT_TRUE(LoadedConverters().empty());
  EXPECT_EQ(LinesOf(window), (std::vector<Line>{{1, "Process " + wav + " ....."},
                                                {1, "Process " + mid + " ....."},
                                                {1, "--> Event(s) defined: 003-010 003-011 "},
                                                {1, "--> Instrument(s) used: 005 "}}));
  const std::string wavBinary = ScratchFolder::Read(dir / "out/Hello.wav.rbf");
  ASSERT_EQ(wavBinary.size(), 4u + 1600u);
  EXPECT_EQ(wavBinary.substr(0, 4), "WS16");
  EXPECT_EQ(ScratchFolder::Read(dir / "out/Tune.mid.rbf"), Example("Tune.mid"));
  EXPECT_EQ(MainPart(hub.FindResInfo(wav.c_str()))->GetValue3(), 1604);
  if (objtest::HaveTool("sox")) {
    int status = -1;
    objtest::Shell("sox '" + wav + "' -t raw '" + (dir / "raw") + "'", &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(wavBinary.substr(4), ScratchFolder::Read(dir / "raw"));
  }

  // Placed in one range each, written as objects.
  for (const auto& [resource, name] : {std::pair{wav, std::string("Hello.wav")},
                                       std::pair{mid, std::string("Tune.mid")}}) {
    I_PrjStatResInfo* entry = hub.FindResInfo(resource.c_str());
    ASSERT_NE(entry, nullptr);
    const std::string binary = ScratchFolder::Read(dir / ("out/" + name + ".rbf"));
    MainPart(entry)->CreateAddrRange("DATA", 1, 0x8000,
                                     1, 0x8000 + static_cast<uint32_t>(binary.size()) - 1);
    C_ResBinFileConverter writer(&window);
    const std::string object = dir / ("out/" + name + ".oc");
    ASSERT_EQ(writer.ToObj(entry, (dir / ("out/" + name + ".rbf")).c_str(), object.c_str(),
                           "65C02"),
              1);
    EXPECT_EQ(objtest::SectionBody(objtest::Read(object), "DATA"), binary);
  }
}

TEST(ResConverterExample, TuneIsMadeFromItsCsv) {
  if (!objtest::HaveTool("csvmidi")) GTEST_SKIP() << "csvmidi missing";
  ScratchFolder dir;
  int status = -1;
  objtest::Shell("csvmidi '" + std::string(va::test::SourceDir()) + "examples/demo/Sounds/Tune.csv' '" +
                     (dir / "Tune.mid") + "'",
                 &status);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(ScratchFolder::Read(dir / "Tune.mid"), Example("Tune.mid"));
}

// The example's instrument converts where it stands: its one sample part is
// the item's data file, head and loop, unchanged; no library stays loaded.
TEST_F(StandInConversion, ExampleFluteConvertsThroughInsconv) {
  const std::string flute = std::string(va::test::SourceDir()) + "examples/demo/Sounds/Flute.ins";
  const std::string samples = Example("Flute.raw");
  ASSERT_EQ(samples.size(), 1200u);
  auto converter = Make("K640L330");
  ASSERT_TRUE(ConvertEx(converter.get(), flute, 10));
  EXPECT_EQ(LinesOf(window), (std::vector<Line>{{1, "Process " + flute + " ....."}}));
  EXPECT_EQ(ScratchFolder::Read(dir / "out/Flute.ins.rbf"), samples);
  EXPECT_TRUE(LoadedConverters().empty());
  // The 630 family's writer takes no file made for the 640 family.
  EXPECT_FALSE(ConvertEx(Make("R630").get(), flute, 10));
}

// Flute.raw is 8-bit unsigned samples of a 260 Hz tone rising over the 400
// bytes of its head; its 800-byte loop holds 13 whole periods, so it joins
// without a step. It is remade here as it was made.
TEST(ResConverterExample, FluteSamplesAreMadeBySox) {
  if (!objtest::HaveTool("sox")) GTEST_SKIP() << "sox missing";
  ScratchFolder dir;
  int status = -1;
  objtest::Shell("sox -D -r 16000 -n -b 8 -e unsigned-integer -c 1 -t raw '" + (dir / "Flute.raw") +
                     "' synth 1200s sine 260 fade t 400s 1200s 0 vol 0.8",
                 &status);
  ASSERT_EQ(status, 0);
  const std::string samples = Example("Flute.raw");
  EXPECT_EQ(ScratchFolder::Read(dir / "Flute.raw"), samples);
  // The loop's last byte leads into its first as any two neighbours do.
  ASSERT_EQ(samples.size(), 1200u);
  auto at = [&](size_t i) { return static_cast<int>(static_cast<unsigned char>(samples[i])); };
  EXPECT_LE(std::abs(at(1199) - at(400)), std::abs(at(1199) - at(1198)) + 1);
}

// A current binary is not made again; its size still reaches the entry,
// and the event information is still read (except for types 10 and 11).
TEST_F(StandInConversion, CurrentOutputOnlyRefreshesTheStatistics) {
  const std::string wav = dir.Write("Sounds/Hello.wav", Wave(1, 1, 16, 64));
  auto converter = Make("K640L330");
  ASSERT_TRUE(ConvertEx(converter.get(), wav, 2));
  // Kind 40 is the type of the binary's header tag "WS16".
  platform::SetFileTime(wav, {1000, 0});
  platform::SetFileTime(dir / "out/Hello.wav.rbf", {2000, 0});
  MainPart(hub.FindResInfo(wav.c_str()))->SetValue3(0);
  window.lines.clear();
  const int loads = platform::GetLoadCounts("Sndconv.so").loads;
  ASSERT_TRUE(ConvertEx(converter.get(), wav, 40));
  EXPECT_TRUE(window.lines.empty());
  EXPECT_EQ(MainPart(hub.FindResInfo(wav.c_str()))->GetValue3(), 68);
  EXPECT_EQ(platform::GetLoadCounts("Sndconv.so").loads, loads + 1);  // the event information
  // Kind 2 has no header tag: always converted again; so is a resource
  // newer than its binary.
  ASSERT_TRUE(ConvertEx(converter.get(), wav, 2));
  EXPECT_EQ(LinesOf(window), (std::vector<Line>{{1, "Process " + wav + " ....."}}));
  window.lines.clear();
  platform::SetFileTime(dir / "out/Hello.wav.rbf", {2000, 0});
  platform::SetFileTime(wav, {3000, 0});
  EXPECT_FALSE(ConvertEx(converter.get(), wav, 40));  // converted, but no library for type 40
  EXPECT_EQ(LinesOf(window), (std::vector<Line>{{1, "Process " + wav + " ....."},
                                                {3, "Convert " + wav + " failed!!"}}));

  // The 630 family: current against its object; an instrument table's
  // event information is not read.
  const std::string ins = dir.Write("Sounds/Piano.ins", "CINS630X 1\n");
  dir.Write("out/Piano.ins.oc", "object");
  platform::SetFileTime(ins, {1000, 0});
  platform::SetFileTime(dir / "out/Piano.ins.oc", {2000, 0});
  auto r630 = Make("R630");
  const int insLoads = platform::GetLoadCounts("Insconv.so").loads;
  EXPECT_TRUE(ConvertEx(r630.get(), ins, 10));
  EXPECT_EQ(platform::GetLoadCounts("Insconv.so").loads, insLoads);
}

// An output is current when its header names the kind and it is newer than
// the resource. Within a step's file-information scope the step's own look
// at a missing output stands: an output that another process makes after
// it is converted over, and is taken as current only by a later look.
TEST_F(StandInConversion, AnOutputIsCurrentByItsHeaderAndTimeAsTheStepFirstSawIt) {
  const std::string wav = dir.Write("Sounds/Hello.wav", Wave(1, 1, 16, 64));
  const std::string output = dir / "out/Hello.wav.rbf";
  auto made = Make("K640L330");
  auto* converter = dynamic_cast<C_ResConverterR720*>(made.get());
  ASSERT_NE(converter, nullptr);
  // Written by other means than the platform, as another process would.
  auto writeOutput = [&](const char* tag, int64_t seconds) {
    std::ofstream(output, std::ios::binary) << tag << "rest of the binary";
    const timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, output.c_str(), times, 0), 0);
  };
  platform::SetFileTime(wav, {2000, 0});
  const struct {
    const char* tag;  // null: no output
    int64_t written;
    uint32_t kind;
    bool outOfDate;
  } cases[] = {
      {nullptr, 0, 40, true},  {"WS16", 3000, 40, false}, {"WS16", 3000, 39, true},
      {"WS16", 1000, 40, true}, {"ws16", 3000, 40, false}, {"WS1", 3000, 40, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.tag ? c.tag : "(none)") + " " + std::to_string(c.kind));
    std::remove(output.c_str());
    if (c.tag) writeOutput(c.tag, c.written);
    EXPECT_EQ(converter->IsOutOfDate(wav.c_str(), output.c_str(), c.kind), c.outOfDate);
  }
  std::remove(output.c_str());
  {
    platform::FileInfoScope step;
    ASSERT_FALSE(platform::FileExists(output));
    writeOutput("WS16", 3000);
    EXPECT_TRUE(converter->IsOutOfDate(wav.c_str(), output.c_str(), 40));
  }
  EXPECT_FALSE(converter->IsOutOfDate(wav.c_str(), output.c_str(), 40));
}

// A silence of an equation has no file: its name, as the equation checker
// makes it ("C:\{N}.sil"), is all its converter reads. Its binary is made
// once; while it exists the silence is current and nothing is loaded.
TEST_F(StandInConversion, ASilenceIsMadeFromItsName) {
  struct Case {
    const char* name;
    bool converted;
    std::string binary;
  } cases[] = {
      {"C:\\{20}.sil", true, LittleEndian(20, 4)},
      {"{1500}.SIL", true, LittleEndian(1500, 4)},
      {"C:\\{4294967295}.sil", true, LittleEndian(0xFFFFFFFFu, 4)},
      {"C:\\{0}.sil", false, ""},
      {"C:\\{}.sil", false, ""},
      {"C:\\{2x}.sil", false, ""},
      {"C:\\{-5}.sil", false, ""},
      {"C:\\{4294967296}.sil", false, ""},
      {"C:\\20.sil", false, ""},
  };
  auto converter = Make("K640L330");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    window.lines.clear();
    const std::string output =
        dir / ("out/" + std::string(C_CUFilePath(c.name).GetFileName().GetText()) + ".rbf");
    EXPECT_EQ(ConvertEx(converter.get(), c.name, 11), c.converted);
    std::vector<Line> expected{{1, std::string("Process ") + c.name + " ....."}};
    if (!c.converted) expected.push_back({3, std::string("Convert ") + c.name + " failed!!"});
    EXPECT_EQ(LinesOf(window), expected);
    if (c.converted) {
      EXPECT_EQ(ScratchFolder::Read(output), c.binary);
      EXPECT_EQ(MainPart(hub.FindResInfo(c.name))->GetValue3(), 4);
    } else {
      EXPECT_FALSE(platform::PathFileExists(output));
    }
  }
  window.lines.clear();
  const int loads = platform::GetLoadCounts("Silconv.so").loads;
  EXPECT_TRUE(ConvertEx(converter.get(), "C:\\{20}.sil", 11));
  EXPECT_TRUE(window.lines.empty());
  EXPECT_EQ(platform::GetLoadCounts("Silconv.so").loads, loads);
}

TEST_F(StandInConversion, BadWavesFailAndKeepTheOldBinary) {
  struct Case {
    const char* what;
    std::string bytes;
  };
  const Case cases[] = {
      {"not RIFF", "RIFX" + Wave(1, 1, 16, 8).substr(4)},
      {"truncated", Wave(1, 1, 16, 8, 0, 3)},
      {"stereo", Wave(1, 2, 16, 8)},
      {"24-bit", Wave(1, 1, 24, 9)},
      {"extensible", Wave(0xFFFE, 1, 16, 8)},
      {"compressed", Wave(2, 1, 16, 8)},
      {"two cue markers", Wave(1, 1, 16, 8, 2)},
      {"empty", ""},
  };
  auto converter = Make("K640L330");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    window.lines.clear();
    const std::string wav = dir.Write("Sounds/Bad.wav", c.bytes);
    dir.Write("out/Bad.wav.rbf", "old");
    EXPECT_FALSE(ConvertEx(converter.get(), wav, 2));
    EXPECT_EQ(LinesOf(window).back(), Line(3, "Convert " + wav + " failed!!"));
    EXPECT_EQ(ScratchFolder::Read(dir / "out/Bad.wav.rbf"), "old");
  }
  EXPECT_EQ(dir.List(), (std::vector<std::string>{"out", "Sounds"}));
  EXPECT_EQ(platform::ListDirectory(dir / "out"), std::vector<std::string>{"Bad.wav.rbf"});
  EXPECT_TRUE(LoadedConverters().empty());

  // One cue marker and 8-bit data are fine.
  for (const std::string& bytes : {Wave(1, 1, 16, 8, 1), Wave(1, 1, 8, 5)}) {
    const std::string wav = dir.Write("Sounds/Good.wav", bytes);
    EXPECT_TRUE(ConvertEx(converter.get(), wav, 2));
  }
  EXPECT_EQ(ScratchFolder::Read(dir / "out/Good.wav.rbf").substr(0, 4), "WS08");
}

// A RIFF chunk: its id, size and body, with the pad byte of an odd size.
std::string Chunk(const std::string& id, const std::string& body) {
  return id + LittleEndian(static_cast<uint32_t>(body.size()), 4) + body + (body.size() % 2 ? "\x7F" : "");
}

std::string Samples(size_t bytes) {
  std::string data(bytes, '\0');
  for (size_t i = 0; i < bytes; ++i) data[i] = static_cast<char>(i * 7 + i / 251);
  return data;
}

// Whatever stands around the samples, the binary is the tag and the data
// chunk's bytes, whole: the converter reads only the chunk heads and copies
// the samples in pieces.
TEST_F(StandInConversion, WaveLayoutsGiveTheirSamples) {
  const auto format = [](uint16_t bits) {
    return Chunk("fmt ", LittleEndian(1, 2) + LittleEndian(1, 2) + LittleEndian(8000, 4) + LittleEndian(8000u * bits / 8, 4) +
                             LittleEndian(bits / 8u, 2) + LittleEndian(bits, 2));
  };
  const auto riff = [](const std::string& chunks, const std::string& after = "") {
    return "RIFF" + LittleEndian(static_cast<uint32_t>(4 + chunks.size()), 4) + "WAVE" + chunks + after;
  };
  const std::string oneCue = Chunk("cue ", LittleEndian(1, 4) + std::string(24, '\1'));
  struct Case {
    const char* what;
    std::string file;
    std::string binary;
  };
  const Case cases[] = {
      {"data before the format, an odd chunk between",
       riff(Chunk("data", Samples(40)) + Chunk("LIST", "abc") + format(16)), "WS16" + Samples(40)},
      {"odd 8-bit data, a cue marker after it",
       riff(format(8) + Chunk("data", Samples(5)) + oneCue), "WS08" + Samples(5)},
      {"bytes after the RIFF end are not read",
       riff(format(16) + Chunk("data", Samples(6)), "junk"), "WS16" + Samples(6)},
      {"no samples", riff(format(16) + Chunk("data", "")), "WS16"},
      {"longer than many copy pieces", riff(format(16) + Chunk("data", Samples(1234566))),
       "WS16" + Samples(1234566)},
  };
  auto converter = Make("K640L330");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string wav = dir.Write("Sounds/Layout.wav", c.file);
    ASSERT_TRUE(ConvertEx(converter.get(), wav, 2));
    EXPECT_TRUE(ScratchFolder::Read(dir / "out/Layout.wav.rbf") == c.binary);
  }
  // A data chunk said to be longer than the file is refused, and the
  // binary of the previous conversion stays.
  const std::string cut =
      dir.Write("Sounds/Layout.wav", riff(format(16) + "data" + LittleEndian(100, 4) + Samples(8)));
  EXPECT_FALSE(ConvertEx(converter.get(), cut, 2));
  EXPECT_TRUE(ScratchFolder::Read(dir / "out/Layout.wav.rbf") == cases[4].binary);
}

TEST_F(StandInConversion, UnwritableOutputs) {
  const std::string wav = dir.Write("Sounds/Hello.wav", Wave(1, 1, 16, 8));
  auto converter = Make("K640L330");
  platform::CreateDirectory(dir / "out/Hello.wav.rbf");  // a folder in its place
  EXPECT_FALSE(ConvertEx(converter.get(), wav, 2));
  EXPECT_TRUE(platform::IsDirectory(dir / "out/Hello.wav.rbf"));
  dir.Write("file", "x");  // a file where its folder should be
  EXPECT_FALSE(converter->ConvertEx(wav.c_str(), (dir / "file/x.rbf").c_str(), nullptr, 2, &hub,
                                    nullptr));
  EXPECT_EQ(ScratchFolder::Read(dir / "file"), "x");
  EXPECT_EQ(LinesOf(window).back(), Line(3, "Convert " + wav + " failed!!"));
}

// A file-size limit cuts the write short: the conversion fails and the old
// binary stays. Run in a child, whose limit does not reach the tests.
TEST_F(StandInConversion, FileSizeLimitKeepsTheOldBinary) {
  const std::string wav = dir.Write("Sounds/Long.wav", Wave(1, 1, 16, 8192));
  dir.Write("out/Long.wav.rbf", "old");
  auto converter = Make("K640L330");
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{1024, 1024};
    setrlimit(RLIMIT_FSIZE, &limit);
    const bool converted = ConvertEx(converter.get(), wav, 2);
    _exit(converted ? 1 : ScratchFolder::Read(dir / "out/Long.wav.rbf") == "old" ? 0 : 2);
  }
  int status = -1;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(platform::ListDirectory(dir / "out"), std::vector<std::string>{"Long.wav.rbf"});
}

// The 630 family writes its object from the binary beside the resource and
// removes that binary on every path.
TEST_F(StandInConversion, Family630SpecialAndText) {
  const std::string wav = dir.Write("Sounds/hello.wav", Wave(1, 1, 16, 996));
  auto converter = Make("R630");
  const std::string object = dir / "out/hello.oc";
  ASSERT_TRUE(converter->ConvertSpecial(wav.c_str(), object.c_str(), nullptr, 2, nullptr));
  const C_ObjReader r = objtest::Read(object);
  EXPECT_EQ(objtest::SectionBody(r, "AUDIO_DATA").size(), 1000u);
  const auto& symbols = r.Symbols();
  EXPECT_EQ(symbols[static_cast<size_t>(objtest::SymbolIndex(r, "_HELLO.WAV"))].value, 0u);
  EXPECT_EQ(symbols[static_cast<size_t>(objtest::SymbolIndex(r, "_END_HELLO.WAV"))].value, 1000u);
  EXPECT_FALSE(platform::FileExists(wav + ".rbf"));
  EXPECT_EQ(hub.FindResInfo(wav.c_str())->GetIndex(), 6);  // kinds 1 and 2 convert as 6

  const std::string bad = dir.Write("Sounds/bad.wav", Wave(1, 2, 16, 8));
  EXPECT_FALSE(converter->ConvertSpecial(bad.c_str(), (dir / "out/bad.oc").c_str(), nullptr, 2,
                                         nullptr));
  EXPECT_EQ(platform::ListDirectory(dir / "Sounds"),
            (std::vector<std::string>{"bad.wav", "hello.wav"}));

  ASSERT_TRUE(converter->Convert(wav.c_str(), (dir / "out/x").c_str(), nullptr, 2, nullptr));
  const std::string text = ScratchFolder::Read(dir / "out/hello.wav.app");
  EXPECT_TRUE(text.starts_with("    CHIP 65816\n")) << text.substr(0, 40);
}

// ---- Libraries of the test's own catalogue ------------------------------------

namespace {

// A folder holding a copy of the catalogue library with its own table and
// the test converter libraries; the converters look there.
class OwnCatalogue : public testing::Test {
 protected:
  void SetUp() override {
    platform::CopyFile(va::test::BinDir("Fmtcatalog.so"), dir / "Fmtcatalog.so", false);
    for (const char* name : {"Probeconv.so", "Failconv.so", "NoExconv.so"})
      platform::CopyFile(std::string(va::test::ConvlibsDir()) + name, dir / name, false);
    dir.Write("Fmtcatalog.cfg",
              "2, WAV, .WAV, Probeconv.dll\n6, MPM, .MPM, Probeconv.dll\n"
              "9, MID, .MID, NoExconv.dll\n10, INS, .INS, Probeconv.dll\n"
              "161, BIN, .BIN, Failconv.dll\n129, LFM, .LFM, Missingconv.dll\n");
    anchor = platform::LoadLibrary((dir / "Fmtcatalog.so").c_str());
    ASSERT_NE(anchor, nullptr);
    scope = std::make_unique<ScopedModule>(anchor);
  }
  void TearDown() override {
    scope.reset();
    if (anchor) platform::FreeLibrary(anchor);
  }
  std::unique_ptr<C_ResConverter> Make(const char* chip, bool withHub, bool withFactory = true) {
    std::unique_ptr<C_ResConverter> converter(C_ResConverterMgr::CreateConverter(
        chip, &window, withHub ? &hub : nullptr, nullptr, nullptr));
    if (converter && withFactory)
      converter->SetScratchFactory(&C_PrjStatResInfoFactory::Instance());
    return converter;
  }

  ScratchFolder dir;
  ScriptedBoxes boxes;
  RecordingWindow window;
  C_ModuleStatInfoMgr hub;
  platform::HMODULE anchor = nullptr;
  std::unique_ptr<ScopedModule> scope;
};

}  // namespace

TEST_F(OwnCatalogue, ExportChoice) {
  const std::string wav = dir.Write("a.wav", "any");
  struct Case {
    const char* chip;
    bool withHub;
    bool text;
    const char* expected;
  };
  const Case cases[] = {
      {"K640", true, false, "fpn entry=1 pins=1 extra=1"},   // the hub has a pin map
      {"R380", true, false, "fpn entry=1 pins=1 extra=1"},
      {"K640", false, false, "ex entry=1 pins=0 extra=1"},   // no hub, no pin map
      {"R630", true, false, "ex entry=1 pins=0 extra=1"},    // no FPN in this family
      {"K640", true, true, "plain entry=1 pins=0 extra=0"},  // text mode
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.chip) + (c.withHub ? " hub" : "") + (c.text ? " text" : ""));
    auto converter = Make(c.chip, c.withHub);
    const std::string base = dir / "out.rbf";
    ASSERT_TRUE(c.text ? converter->Convert(wav.c_str(), base.c_str(), nullptr, 2, nullptr)
                       : converter->ConvertEx(wav.c_str(), base.c_str(), nullptr, 2, &hub,
                                              nullptr));
    EXPECT_EQ(ScratchFolder::Read(dir / (c.text ? "a.wav.app" : "a.wav.rbf")), c.expected);
    EXPECT_TRUE(LoadedConverters().empty());
  }
  // The 630 family's own text export.
  auto r630 = Make("R630", true);
  ASSERT_TRUE(r630->Convert(wav.c_str(), (dir / "x").c_str(), nullptr, 10, nullptr));
  EXPECT_EQ(ScratchFolder::Read(dir / "a.wav.app"), "text entry=1 pins=0 extra=0");
  EXPECT_TRUE(boxes.boxes.empty());
}

// With no entry, no hub and no maker of scratch entries, the library has
// nothing to fill: the conversion fails with a line and writes nothing.
TEST_F(OwnCatalogue, NoEntryNoHubAndNoFactoryFailWithALine) {
  const std::string wav = dir.Write("a.wav", "any");
  auto converter = Make("K640", false, false);
  EXPECT_FALSE(converter->ConvertEx(wav.c_str(), (dir / "out.rbf").c_str(), nullptr, 2, nullptr,
                                    nullptr));
  EXPECT_EQ(LinesOf(window), (std::vector<Line>{{3, "No statistics entry for " + wav + "."}}));
  EXPECT_FALSE(platform::FileExists(dir / "a.wav.rbf"));
}

TEST_F(OwnCatalogue, WithoutTheExExportThePlainCallGetsTheEntry) {
  const std::string mid = dir.Write("Tune.mid", Example("Tune.mid"));
  auto converter = Make("K640", false);
  C_PrjStatResInfo entry(mid.c_str(), nullptr);
  ASSERT_TRUE(converter->ConvertEx(mid.c_str(), (dir / "x.rbf").c_str(), nullptr, 9, nullptr,
                                   &entry));
  EXPECT_EQ(LinesOf(window), (std::vector<Line>{{1, "Process " + mid + " ....."},
                                                {1, "--> Event(s) defined: 003-010 003-011 "},
                                                {1, "--> Instrument(s) used: 005 "}}));
  EXPECT_EQ(entry.GetIndex(), 9);
  EXPECT_TRUE(boxes.boxes.empty());
  const std::string symbols = objtest::Shell("readelf -sW '" + (dir / "NoExconv.so") + "'");
  EXPECT_EQ(symbols.find("ChipItemEx"), std::string::npos);
  EXPECT_EQ(symbols.find("UNIQUE"), std::string::npos);
  EXPECT_NE(symbols.find("ConvertResourceToBinaryByChipItem"), std::string::npos);
}

// A library that answers 0 after writing must not leave a binary newer than
// its source; one that wrote nothing leaves the old binary alone.
TEST_F(OwnCatalogue, FailedLibraryLeavesNoFreshOutput) {
  const std::string bin = dir.Write("data.bin", "raw");
  auto converter = Make("K640", true);
  dir.Write("data.bin.rbf", "old");
  EXPECT_FALSE(converter->ConvertEx(bin.c_str(), (dir / "x").c_str(), nullptr, 161, &hub,
                                    nullptr));
  EXPECT_FALSE(platform::FileExists(dir / "data.bin.rbf"));
  EXPECT_EQ(LinesOf(window).back(), Line(3, "Convert " + bin + " failed!!"));

  // A missing library: one box, the failure line, nothing written.
  window.lines.clear();
  const std::string lfm = dir.Write("frames.lfm", "a.wav\n");
  dir.Write("frames.lfm.rbf", "old");
  EXPECT_FALSE(converter->ConvertEx(lfm.c_str(), (dir / "x").c_str(), nullptr, 129, &hub,
                                    nullptr));
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].caption, "Resource converter");
  EXPECT_EQ(ScratchFolder::Read(dir / "frames.lfm.rbf"), "old");
  EXPECT_EQ(LinesOf(window),
            (std::vector<Line>{{1, "Process " + lfm + " ....."},
                               {3, "Convert " + lfm + " failed!!"}}));
}

TEST(ResConverterCatalogue, MissingCatalogueLibrary) {
  ScratchFolder dir;
  platform::CopyFile(std::string(va::test::ConvlibsDir()) + "Probeconv.so", dir / "Probeconv.so", false);
  platform::HMODULE anchor = platform::LoadLibrary((dir / "Probeconv.so").c_str());
  ASSERT_NE(anchor, nullptr);
  {
    ScopedModule module(anchor);
    ScriptedBoxes boxes;
    RecordingWindow window;
    auto converter = std::unique_ptr<C_ResConverter>(
        C_ResConverterMgr::CreateConverter("K640", &window, nullptr, nullptr, nullptr));
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].caption, "Fmtcatalog Reader");
    const std::string wav = dir.Write("a.wav", "x");
    EXPECT_FALSE(converter->ConvertEx(wav.c_str(), (dir / "x").c_str(), nullptr, 2, nullptr,
                                      nullptr));
    EXPECT_EQ(LinesOf(window),
              (std::vector<Line>{{3, "File extension of " + wav + " is not supported!"}}));
    converter.reset();  // releases nothing it does not hold
    EXPECT_EQ(boxes.boxes.size(), 1u);
  }
  platform::FreeLibrary(anchor);
}

// ---- Report lines --------------------------------------------------------------

TEST(ResConverterReport, EventsInstrumentsAndDrums) {
  ScopedModule module(OutputFolderModule());
  RecordingWindow window;
  C_ResConverterR720 converter(&window, "K640", nullptr, nullptr, nullptr);
  C_PrjStatResInfo entry("x.mid", nullptr);
  for (uint32_t i = 0; i < 8; ++i) entry.GetActionEventMgr()->AddEvent(i + 1, i * 10, "", i + 20);
  entry.GetActionEventMgr()->AddEvent(200, 5, "", 1);  // not an action event type
  for (uint32_t i = 0; i < 15; ++i) entry.AddID(i * 3);
  for (uint32_t note : {35u, 36u, 42u}) entry.AddID(128 + note);
  converter.ReportEvents(&entry);
  const std::string cont22(22, ' '), cont24(24, ' '), cont18(18, ' ');
  EXPECT_EQ(LinesOf(window),
            (std::vector<Line>{
                {1, "--> Event(s) defined: 001-020 002-021 003-022 004-023 005-024 006-025 "
                    "007-026 "},
                {1, cont22 + "008-027 "},
                {1, "--> Instrument(s) used: 000 003 006 009 012 015 018 021 024 027 030 033 "
                    "036 039 "},
                {1, cont24 + "042 "},
                {1, "--> Drum(s) used: 035 036 042 "}}));

  // Exactly seven events: one line; nothing at all: no line.
  window.lines.clear();
  C_PrjStatResInfo seven("y.mid", nullptr);
  for (uint32_t i = 0; i < 7; ++i) seven.GetActionEventMgr()->AddEvent(3, i, "", 10);
  converter.ReportEvents(&seven);
  C_PrjStatResInfo none("z.mid", nullptr);
  converter.ReportEvents(&none);
  ASSERT_EQ(window.lines.size(), 1u);
  EXPECT_EQ(std::count(window.lines[0].text.begin(), window.lines[0].text.end(), '-'), 9);
}

// With the LED check switched on, the check runs on the MIDI file's action
// events after the conversion: a pass saves its cache beside the output, a
// failure gives the check's message and false.
TEST_F(StandInConversion, LedCheckRunsAfterTheConversion) {
  void* config = nullptr;
  hub.QueryInterface(kHubSynthLibConfig, &config);
  auto* synth = static_cast<I_SynthLibConfigInfoMgr*>(config);
  synth->SetLFFC_Enable(1);
  synth->SetLFFCEventCount(2);
  const int32_t on[] = {0x0102 | (1 << 16)}, off[] = {0x0102};
  synth->SetLFFCEvent(0, 3, 10, 1, on);   // event 3/10 switches BP1.2 on
  synth->SetLFFCEvent(1, 3, 11, 1, off);  // and 3/11 off
  auto converter = Make("K640L330");
  struct Case {
    int toggles;
    bool passes;
  };
  for (const Case& c : {Case{2, true}, Case{7, false}}) {
    SCOPED_TRACE(c.toggles);
    window.lines.clear();
    // NRPN selections with their data entry, 12 ticks (62.5 ms) apart.
    std::string events;
    for (int i = 0; i < c.toggles; ++i) {
      events += std::string(1, i ? 12 : 0) + "\xB0\x63\x03" + std::string("\x00\xB0\x62", 3) +
                static_cast<char>(i % 2 ? 11 : 10) + std::string("\x00\xB0\x06\x00", 4);
    }
    events += std::string("\x00\xFF\x2F\x00", 4);
    const std::string mid = dir.Write(
        "Sounds/Led" + std::to_string(c.toggles) + ".mid",
        std::string("MThd\0\0\0\x06\0\0\0\x01\0\x60MTrk", 18) +
            std::string{0, 0, 0, static_cast<char>(events.size())} + events);
    hub.AddResInfo(mid.c_str(), nullptr, 0);
    EXPECT_EQ(ConvertEx(converter.get(), mid, 9), c.passes);
    const std::vector<Line> lines = LinesOf(window);
    ASSERT_FALSE(lines.empty());
    if (c.passes) {
      EXPECT_TRUE(platform::FileExists(dir / "out/LFFC.cache"));
      EXPECT_EQ(lines.back().first, 1);
    } else {
      EXPECT_EQ(lines.back().first, 3);
      EXPECT_STREQ(lines.back().second.c_str(),
                   hub.FindResInfo(mid.c_str())->GetFlashFrequencyCheck()->GetMessage());
    }
  }
}

// The example's tune with the example's LFFC table (events 3/10 and 3/11
// switch BP1.2 on and off): it passes and leaves its cache beside the
// binary. A copy that switches BP1.2 seven times within half a second
// fails with the check's line, and its binary still stands.
TEST_F(StandInConversion, ExampleTuneThroughTheLedCheck) {
  if (!objtest::HaveTool("csvmidi")) GTEST_SKIP() << "csvmidi missing";
  void* config = nullptr;
  ASSERT_EQ(hub.QueryInterface(kHubSynthLibConfig, &config), 1);
  auto* synth = static_cast<I_SynthLibConfigInfoMgr*>(config);
  synth->SetLFFC_Enable(1);
  synth->SetLFFCEventCount(2);
  const int32_t on[] = {0x0102 | (1 << 16)}, off[] = {0x0102};
  synth->SetLFFCEvent(0, 3, 10, 1, on);
  synth->SetLFFCEvent(1, 3, 11, 1, off);
  auto converter = Make("K640L330");

  const std::string tune = dir.Write("Sounds/Tune.mid", Example("Tune.mid"));
  hub.AddResInfo(tune.c_str(), nullptr, 0);
  ASSERT_TRUE(ConvertEx(converter.get(), tune, 9));
  EXPECT_EQ(LinesOf(window), (std::vector<Line>{{1, "Process " + tune + " ....."},
                                                {1, "--> Event(s) defined: 003-010 003-011 "},
                                                {1, "--> Instrument(s) used: 005 "}}));
  const std::string cache = ScratchFolder::Read(dir / "out/LFFC.cache");
  EXPECT_NE(cache.find("[Tune.mid]"), std::string::npos) << cache;
  // Switched on at 0 ms and off at 1000 ms.
  EXPECT_NE(cache.find("UsrTrgBP0 = 258,0,1,1000,0"), std::string::npos) << cache;

  window.lines.clear();
  const std::string flashing = dir / "Sounds/Flashing.mid";
  int status = -1;
  objtest::Shell("csvmidi '" + std::string(va::test::FixturesDir()) + "midi/led_seven_toggles.csv' '" +
                     flashing + "'",
                 &status);
  ASSERT_EQ(status, 0);
  hub.AddResInfo(flashing.c_str(), nullptr, 0);
  EXPECT_FALSE(ConvertEx(converter.get(), flashing, 9));
  const std::vector<Line> lines = LinesOf(window);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(),
            (Line{3,
                  "LED Flash frequency exceed 3 times in one second between 0 ms and 500 ms.\n"
                  "(BP1.2)"}));
  EXPECT_TRUE(platform::FileExists(dir / "out/Flashing.mid.rbf"));
}

// ---- Instrument files through Insconv and CIns630x ------------------------------

namespace {

// Bytes of one item, different for each item and each position.
std::string ItemBytes(int item, size_t size) {
  std::string bytes;
  for (size_t i = 0; i < size; ++i) bytes += static_cast<char>(item * 41 + i * 7 + 3);
  return bytes;
}

// A paged instrument of the 640 family: item 0 has a 60-byte head and two
// loops with sections of their own, item 1 is absent, item 2 the plain
// special item, item 3 a sample without loops.
constexpr const char* kPagedIns =
    "CINS630X 1\nkind = 1\nsubtype = 2\nchip = R640A\nspecial = 2 7\n"
    "item = 396 60 60 16000 200 136\nitem = 30 30 0 0\nabsent = 1\nitem = 40 40 0 0\n"
    "item = 24 24 62 16000\nsection = 2 0 1\nloop = 0 0\nloop = 0 1\nsection = 2 1 1\n"
    "section = 1 2 1\nsection = 2 3 1\n";
// An instrument of the 630 family: a player, two samples in one audio
// part, and a part of neither class.
constexpr const char* kOrganIns =
    "CINS630X 1\nkind = 2\nsubtype = 0\nchip = R630A\nitem = 12 12 0 0\n"
    "item = 20 8 60 16000 12\nitem = 9 9 60 16000\nitem = 5 5 0 0\nsection = 1 0 1\n"
    "section = 2 1 2\nsection = 3 3 1\n";

}  // namespace

// The binary holds the parts that the family's writer writes, in part
// order, each cut from its items' data files: loops held by loop sections
// stand in their own parts; an absent item's part and a part of neither
// class are left out.
TEST_F(StandInConversion, InstrumentFilesBecomeTheirWrittenParts) {
  struct Case {
    const char* name;
    const char* chip;
    const char* ins;
    std::vector<std::pair<int, size_t>> items;  // data files written
    std::string binary;
  };
  const std::string item0 = ItemBytes(0, 396);
  const Case cases[] = {
      {"Paged.ins", "K640L330", kPagedIns, {{0, 396}, {2, 40}, {3, 24}},
       item0.substr(0, 60) + item0.substr(60, 200) + item0.substr(260, 136) + ItemBytes(2, 40) +
           ItemBytes(3, 24)},
      {"Organ.ins", "R630", kOrganIns, {{0, 12}, {1, 20}, {2, 9}},
       ItemBytes(0, 12) + ItemBytes(1, 20) + ItemBytes(2, 9)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text = c.ins;
    for (const auto& [item, size] : c.items) {
      const std::string file = std::string(c.name) + "." + std::to_string(item) + ".raw";
      dir.Write("Sounds/" + file, ItemBytes(item, size));
      text += "data = " + std::to_string(item) + " " + file + "\n";
    }
    const std::string ins = dir.Write(std::string("Sounds/") + c.name, text);
    auto converter = Make(c.chip);
    ASSERT_TRUE(ConvertEx(converter.get(), ins, 10));
    EXPECT_EQ(ScratchFolder::Read(dir / ("out/" + std::string(c.name) + ".rbf")), c.binary);
    EXPECT_TRUE(LoadedConverters().empty());
  }

  // The 630 family's one-step path: code and audio data in the object, no
  // binary left beside the instrument file.
  auto r630 = Make("R630");
  const std::string organ = dir / "Sounds/Organ.ins";
  const std::string object = dir / "out/Organ.oc";
  ASSERT_TRUE(r630->ConvertSpecial(organ.c_str(), object.c_str(), nullptr, 10, nullptr));
  const C_ObjReader r = objtest::Read(object);
  EXPECT_EQ(objtest::SectionBody(r, "CODE"), ItemBytes(0, 12));
  EXPECT_EQ(objtest::SectionBody(r, "AUDIO_DATA"), ItemBytes(1, 20) + ItemBytes(2, 9));
  EXPECT_FALSE(platform::FileExists(organ + ".rbf"));

  // Kind 10 in text: the library writes the label and DB lines itself.
  ASSERT_TRUE(r630->Convert(organ.c_str(), (dir / "out/x").c_str(), nullptr, 10, nullptr));
  const std::string text = ScratchFolder::Read(dir / "out/Organ.ins.app");
  EXPECT_TRUE(text.starts_with("    PUBLIC  _ORGAN.INS\n_ORGAN.INS:\n    DB      ")) << text;
  EXPECT_EQ(std::count(text.begin(), text.end(), 'H'), 12 + 20 + 9);
}

// An instrument file the converter cannot take: its line, 0, and the old
// binary kept.
TEST_F(StandInConversion, InstrumentFilesThatCannotConvert) {
  struct Case {
    const char* what;
    const char* chip;
    std::string data;  // the data lines
  };
  const std::string all = "data = 0 a.raw\ndata = 2 c.raw\ndata = 3 d.raw\n";
  const Case cases[] = {
      {"a file of another family", "R630", all},
      {"a written item without data", "K640L330", "data = 0 a.raw\ndata = 3 d.raw\n"},
      {"a data file of another size", "K640L330", "data = 0 a.raw\ndata = 2 d.raw\ndata = 3 d.raw\n"},
      {"a missing data file", "K640L330", "data = 0 a.raw\ndata = 2 none.raw\ndata = 3 d.raw\n"},
      {"a data line before its item", "K640L330", "data = 9 a.raw\n" + all},
      {"no chip", "", all},
  };
  dir.Write("Sounds/a.raw", ItemBytes(0, 396));
  dir.Write("Sounds/c.raw", ItemBytes(2, 40));
  dir.Write("Sounds/d.raw", ItemBytes(3, 24));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    window.lines.clear();
    const std::string ins = dir.Write("Sounds/Bad.ins", std::string(kPagedIns) + c.data);
    platform::SetFileTime(dir.Write("out/Bad.ins.rbf", "old"), {1000, 0});
    auto converter = Make(c.chip);
    EXPECT_FALSE(ConvertEx(converter.get(), ins, 10));
    EXPECT_EQ(LinesOf(window).back(), (Line{3, "Convert " + ins + " failed!!"}));
    EXPECT_EQ(ScratchFolder::Read(dir / "out/Bad.ins.rbf"), "old");
  }
  // With every data file the same file converts.
  const std::string ins = dir.Write("Sounds/Bad.ins", std::string(kPagedIns) + all);
  auto converter = Make("K640L330");
  EXPECT_TRUE(ConvertEx(converter.get(), ins, 10));
}
