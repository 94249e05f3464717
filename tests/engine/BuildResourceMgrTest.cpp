// The build's resource companion: the three placements and their report,
// the ROM figures, the up-to-date rule of the resource binaries with the
// reserved-size check, and the folders of the assembled binaries.
#include "FakeBuildHost.h"
#include "support/TestChipService.h"

#include "engine/BuildResourceMgr.h"
#include "engine/ObjectInputsRecord.h"
#include "engine/ProjectResourceConverters.h"
#include "common/MessageCapture.h"
#include "interfaces/hub/CueWeaveInfoMgr.h"
#include "resources/instrument/IDTCheck720x.h"
#include "outside/ObjReader/ObjReader.h"
#include "platform/File.h"
#include "platform/Module.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

using namespace buildtest;

namespace {

constexpr int32_t kWave = 2;

// Converts by writing `size` bytes; fails for sources named in `refuse`.
class FakeConverters : public I_ResourceFileConverters {
 public:
  bool ConvertFile(const char*, platform::HWND, I_ModuleStatInfoMgr*, const char* source,
                   const char* target, int32_t typeCode) override {
    converted.push_back(C_CUFilePath(source).GetFileName().GetText());
    types.push_back(typeCode);
    if (refuse.count(converted.back())) return false;
    return platform::WriteWholeFile(target, std::string(size, 'c'));
  }
  bool AssembleBinary(const char*, platform::HWND, I_PrjStatResInfo*, const char* input,
                      const char* output, bool outputMissing) override {
    assembled.push_back({input, output});
    takenAsMissing.push_back(outputMissing);
    if (onAssemble) onAssemble(output);
    return !refuse.count(C_CUFilePath(input).GetFileName().GetText());
  }
  size_t size = 100;
  std::set<std::string> refuse;
  std::vector<std::string> converted;
  std::vector<int32_t> types;
  std::vector<std::pair<std::string, std::string>> assembled;
  std::vector<bool> takenAsMissing;
  std::function<void(const std::string&)> onAssemble;
};

std::unique_ptr<C_ChipFacts> MakeChip(const char* name, uint32_t bank0First, uint32_t bank0Last) {
  auto chip = std::make_unique<C_ChipFacts>();
  chip->name = name;
  chip->interfaces = {3, 4, 7};
  S_ChipMemory& memory = chip->memory;
  memory.banks = 0x80;
  memory.romSize = memory.banks * 0x8000;
  memory.bankFirst = 0x8000;
  memory.bankLast = 0xFFFF;
  memory.bank0First = bank0First;
  memory.bank0Last = bank0Last;
  memory.extBanks = 8;
  memory.extFirstBank = 0x80;
  memory.extFirstOffset = 0x8000;
  return chip;
}

class ResourceWorld {
 public:
  // realConverters: the chip family's converters and the stand-in
  // libraries beside the tests, in place of the recording fakes.
  explicit ResourceWorld(const char* chip = "R720Q", bool realConverters = false) {
    project.chip = chip;
    std::string pattern = platform::GetTempPath() + "resmgrtestXXXXXX";
    if (mkdtemp(pattern.data())) root = pattern + "/";
    std::unique_ptr<FakeConverters> owned;
    if (!realConverters) {
      owned = std::make_unique<FakeConverters>();
      converters = owned.get();
    }
    // The outside libraries are those beside the build library.
    manager = std::make_unique<C_BuildResourceMgr>(&hub, &project, &window, &loader, nullptr,
                                                   std::move(owned), va::test::BinDir());
  }
  ~ResourceWorld() {
    testsupport::TestChipService::Get().RemoveAdded();
    std::error_code ignored;
    if (!root.empty()) std::filesystem::remove_all(root, ignored);
  }

  // A resource marked for placing, with its type, size, memory and flags.
  I_PrjStatResUIDInfo* Add(const std::string& key, int32_t type, int32_t size, int32_t memory = 0,
                           int32_t flags = kResFlagAssemble, const std::string& source = "") {
    I_PrjStatResInfo* resource = hub.AddResInfo(key.c_str(), nullptr, 0);
    resource->SetIndex(type);
    resource->SetChanged(0);
    if (!source.empty()) resource->SetSourceText(source.c_str());
    void* out = nullptr;
    resource->QueryInterface(kPrjStatMainPartId, &out);
    auto* part = static_cast<I_PrjStatResUIDInfo*>(out);
    part->SetValue3(size);
    part->SetValue4(size);
    part->SetMemory(memory);
    part->SetFlagsWord(flags);
    return part;
  }
  std::string Write(const std::string& name, const std::string& text, int64_t time = 1000) {
    const std::string path = root + name;
    platform::CreateDirectories(C_CUFilePath(path.c_str()).GetFolder().GetText());
    EXPECT_TRUE(platform::WriteWholeFile(path, text));
    platform::FileTime t;
    t.seconds = time;
    platform::SetFileTime(path, t);
    return path;
  }
  std::vector<std::string> Lines() const {
    std::vector<std::string> out;
    for (const Line& line : window.lines) out.push_back(line.text);
    return out;
  }

  C_ModuleStatInfoMgr hub;
  Project project;
  OutputWindow window;
  C_PartfactsLoader loader;
  FakeConverters* converters = nullptr;
  std::unique_ptr<C_BuildResourceMgr> manager;
  std::string root;
};

// A sound of the example project; empty when it cannot be read.
std::string ExampleSound(const char* name) {
  std::string bytes;
  platform::ReadWholeFile(std::string(va::test::SourceDir()) + "examples/demo/Sounds/" + name,
                          &bytes);
  return bytes;
}

RomRanges Ranges(uint32_t topBank, uint32_t top, uint32_t extBank, uint32_t extStart,
                 uint32_t extEndBank = 0x87, uint32_t extEnd = 0xFFFF) {
  RomRanges r;
  r.internalEndBank = topBank;
  r.internalEndAddress = top;
  r.externalStartBank = extBank;
  r.externalStartAddress = extStart;
  r.externalEndBank = extEndBank;
  r.externalEndAddress = extEnd;
  return r;
}

}  // namespace

TEST(BuildResourceMgr, LocateReportsEachPlacementAndMovesTheLimitsOn) {
  ResourceWorld w;
  w.Add("C:\\snd\\Hello.wav", kWave, 0x100);
  w.Add("C:\\snd\\Far.wav", kWave, 0x10, 1);
  // The internal top sits at a bank's first address: the next placement
  // starts at the end of the bank below.
  w.Add("Silence1", 11, 0x20);
  ASSERT_EQ(w.manager->LocateResources(Ranges(3, 0xFFFF, 0x80, 0x8000), 0), 1);
  const std::vector<std::string> expected = {
      "Resource locate processing ....",
      "[Audio resource ROM allocation]",
      "Internal ROM resource location: [0x03:0xFF00]-[0x03:0xFFFF]",
      "External ROM resource location: [0x80:0x8000]-[0x80:0x800F]",
      "[Silence data ROM allocation]",
      "Internal ROM resource location: [0x03:0xFEE0]-[0x03:0xFEFF]",
      "External ROM resource location: None",
      "[Instrument resource ROM allocation]",
      "Internal ROM resource location: None",
      "External ROM resource location: None",
      "",
  };
  EXPECT_EQ(w.Lines(), expected);
}

TEST(BuildResourceMgr, ExternalStartMovesByTheOffsetAndTheMember) {
  struct Case {
    uint32_t start, member, offset;
    const char* range;
  } cases[] = {
      {0x8000, 0, 0, "[0x80:0x8000]-[0x80:0x800F]"},
      {0x8000, 0, 40000, "[0x81:0x9C40]-[0x81:0x9C4F]"},  // one bank up, 7232 bytes on
      {0x8010, 0x7FF8, 0, "[0x81:0x8008]-[0x81:0x8017]"},  // past 0xFFFF: the next bank
      {0x8010, 0x7FF8, 0x8000, "[0x82:0x8008]-[0x82:0x8017]"},
  };
  for (const Case& c : cases) {
    ResourceWorld w;
    w.Add("C:\\snd\\Far.wav", kWave, 0x10, 1);
    w.manager->m_externalOffset = c.member;
    ASSERT_EQ(w.manager->LocateResources(Ranges(3, 0xFFFF, 0x80, c.start), c.offset), 1) << c.range;
    EXPECT_EQ(w.Lines()[3], std::string("External ROM resource location: ") + c.range);
  }
}

TEST(BuildResourceMgr, AFailedSecondPlacementStopsWithTheReasonAndTwoEmptyLines) {
  ResourceWorld w;
  w.Add("C:\\snd\\Hello.wav", kWave, 0x100);
  w.Add("Silence1", 11, 0x20000);  // more than the internal ROM that is left
  EXPECT_EQ(w.manager->LocateResources(Ranges(1, 0xFFFF, 0x80, 0x8000, 0x80, 0x8000), 0), 0);
  const std::vector<std::string> lines = w.Lines();
  // No heading for the failed placement, none after it.
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[1], "[Audio resource ROM allocation]");
  EXPECT_EQ(lines[4], "Error: Resource Locator failed! Internal memory overflow!!");
  EXPECT_EQ(lines[5], "");
  EXPECT_EQ(lines[6], "");
}

TEST(BuildResourceMgr, RomUseCountsToTheEndOfEachBankAndKeepsTheLocatedRanges) {
  struct Case {
    const char* what;
    uint32_t bank0First, bank0Last;
    int32_t audio, silence;
    uint32_t internal;
  } cases[] = {
      // 0x7F banks of 0x8000 below the top: the audio takes 0x100 at the
      // top of bank 0x7F; the silence 0x20 more; the instrument placement
      // adds the same once more (empty, so from the same lowest position,
      // with banks up to 0x1F only, which lie below it: none).
      {"banked window", 0x8000, 0xFFFF, 0x100, 0x20, 0x120 + 0x120},
      // The whole internal ROM but the first 0x100 bytes of bank 0: a bank 0
      // below the window ends at 0x8000, not at 0x10000.
      {"bank 0 below the window", 0x0000, 0x7FFF, 0x7F * 0x8000 + 0x7F00 - 0x20, 0x20,
       (0x7F * 0x8000 + 0x7F00) + (0x7F00 + 0x1F * 0x8000)},
  };
  for (const Case& c : cases) {
    ResourceWorld w("R720Q");
    testsupport::TestChipService::Get().Add(MakeChip("R720Q", c.bank0First, c.bank0Last));
    w.Add("C:\\snd\\Hello.wav", kWave, c.audio);
    I_PrjStatResUIDInfo* silence = w.Add("Silence1", 11, c.silence);
    ASSERT_EQ(w.manager->LocateResources(Ranges(0x7F, 0xFFFF, 0x80, 0x8000), 0), 1) << c.what;
    const int32_t before = silence->GetAddrRangeList()->GetCount();
    uint32_t bankBefore = 0, addressBefore = 0;
    silence->GetAddrRangeList()->GetAt(0)->GetStart(&bankBefore, &addressBefore);
    uint32_t internal = 1, external = 1;
    ASSERT_EQ(w.manager->QueryResourceRomUse(Ranges(3, 0xFFFF, 0x80, 0x8000), 0, &internal,
                                             &external),
              1)
        << c.what;
    EXPECT_EQ(internal, c.internal) << c.what;
    EXPECT_EQ(external, 0u) << c.what;
    ASSERT_EQ(silence->GetAddrRangeList()->GetCount(), before) << c.what;
    uint32_t bank = 0, address = 0;
    silence->GetAddrRangeList()->GetAt(0)->GetStart(&bank, &address);
    EXPECT_EQ(bank, bankBefore) << c.what;
    EXPECT_EQ(address, addressBefore) << c.what;
  }
}

TEST(BuildResourceMgr, RomUseWithoutTheChipSaysSo) {
  ResourceWorld w("NoSuchChip");
  uint32_t internal = 7, external = 7;
  EXPECT_EQ(w.manager->QueryResourceRomUse(Ranges(3, 0xFFFF, 0x80, 0x8000), 0, &internal,
                                           &external),
            0);
  EXPECT_EQ(internal, 0u);
  EXPECT_EQ(w.window.Texts(OUTPUT_ERROR), std::vector<std::string>{"Error: Get IC chip address"});
}

TEST(BuildResourceMgr, ConvertsWhatIsOutOfDateAndKeepsTheRest) {
  ResourceWorld w;
  const std::string out = w.root + "out/";
  platform::CreateDirectories(out);
  const std::string fresh = w.Write("snd/Fresh.wav", "f", 1000);
  w.Write("out/Fresh.wav.rbf", "12345", 2000);
  const std::string old = w.Write("snd/Old.wav", "o", 3000);
  w.Write("out/Old.wav.rbf", "12", 2000);
  I_PrjStatResUIDInfo* freshPart = w.Add(fresh, kWave, 0);
  I_PrjStatResUIDInfo* oldPart = w.Add(old, kWave, 0);
  C_CUStringList names;
  names.Add(fresh.c_str());
  names.Add(old.c_str());
  names.Add("Unknown.wav");  // not in the project: skipped
  int32_t changed = 0;
  EXPECT_EQ(w.manager->ConvertRbfResources(out.c_str(), &names, &changed, 0), 1);
  EXPECT_EQ(w.converters->converted, std::vector<std::string>{"Old.wav"});
  EXPECT_EQ(changed, 1);
  EXPECT_EQ(freshPart->GetConvertedSize(), 5) << "an up-to-date binary's length is stored";
  EXPECT_EQ(oldPart->GetConvertedSize(), 100);
  EXPECT_EQ(w.manager->GetProducedFiles().GetCount(), 1);
  EXPECT_EQ(w.Lines(), (std::vector<std::string>{"Resource converting...", ""}));

  // A forced run converts both; a MIDI without ids forces itself and every
  // later name.
  w.converters->converted.clear();
  EXPECT_EQ(w.manager->ConvertRbfResources(out.c_str(), &names, &changed, 1), 1);
  EXPECT_EQ(w.converters->converted, (std::vector<std::string>{"Fresh.wav", "Old.wav"}));
}

TEST(BuildResourceMgr, AMidiWithoutIdsForcesItselfAndTheNamesAfterIt) {
  ResourceWorld w;
  const std::string out = w.root + "out/";
  platform::CreateDirectories(out);
  const std::string first = w.Write("snd/A.wav", "a", 1000);
  const std::string midi = w.Write("snd/Song.mid", "m", 1000);
  const std::string last = w.Write("snd/B.wav", "b", 1000);
  for (const char* rbf : {"out/A.wav.rbf", "out/Song.mid.rbf", "out/B.wav.rbf"}) {
    w.Write(rbf, "x", 2000);
  }
  w.Add(first, kWave, 1);
  w.Add(midi, kResTypeMidi, 1);
  w.Add(last, kWave, 1);
  C_CUStringList names;
  for (const std::string& n : {first, midi, last}) names.Add(n.c_str());
  EXPECT_EQ(w.manager->ConvertRbfResources(out.c_str(), &names, nullptr, 0), 1);
  EXPECT_EQ(w.converters->converted, (std::vector<std::string>{"Song.mid", "B.wav"}));
}

TEST(BuildResourceMgr, ABinaryIsCopiedAndAFailureKeepsTheOldTarget) {
  ResourceWorld w;
  const std::string out = w.root + "out/";
  platform::CreateDirectories(out);
  const std::string bin = w.Write("snd/Table.BIN", std::string("\x01\x02\x03\x00\x05", 5), 3000);
  I_PrjStatResUIDInfo* part = w.Add(bin, kResTypeBinary, 0, 0,
                                    kResFlagAssemble | kResFlagReserveChecked);
  C_CUStringList names;
  names.Add(bin.c_str());
  EXPECT_EQ(w.manager->ConvertRbfResources(out.c_str(), &names, nullptr, 0), 1);
  std::string copied;
  ASSERT_TRUE(platform::ReadWholeFile(out + "Table.BIN.rbf", &copied));
  EXPECT_EQ(copied, std::string("\x01\x02\x03\x00\x05", 5));
  EXPECT_EQ(part->GetConvertedSize(), 5);
  EXPECT_TRUE(w.converters->converted.empty()) << "a binary is never converted";
  EXPECT_TRUE(w.window.Texts(OUTPUT_ERROR).empty()) << "and never reserve-checked";

  // The source goes: the old binary stays, with an error and no size.
  platform::DeleteFile(bin);
  part->SetConvertedSize(-1);
  w.window.lines.clear();
  EXPECT_EQ(w.manager->ConvertRbfResources(out.c_str(), &names, nullptr, 1), 0);
  ASSERT_TRUE(platform::ReadWholeFile(out + "Table.BIN.rbf", &copied));
  EXPECT_EQ(copied.size(), 5u);
  EXPECT_EQ(part->GetConvertedSize(), -1);
  ASSERT_EQ(w.window.Texts(OUTPUT_ERROR).size(), 1u);
  EXPECT_NE(w.window.Texts(OUTPUT_ERROR)[0].find("Table.BIN resource converting failed!!"),
            std::string::npos);
}

TEST(BuildResourceMgr, AFailedConversionKeepsTheOldBinary) {
  ResourceWorld w;
  const std::string out = w.root + "out/";
  const std::string wav = w.Write("snd/Bad.wav", "w", 3000);
  w.Write("out/Bad.wav.rbf", "old", 2000);
  w.Add(wav, kWave, 3);
  w.converters->refuse = {"Bad.wav"};
  C_CUStringList names;
  names.Add(wav.c_str());
  EXPECT_EQ(w.manager->ConvertRbfResources(out.c_str(), &names, nullptr, 0), 0);
  std::string kept;
  ASSERT_TRUE(platform::ReadWholeFile(out + "Bad.wav.rbf", &kept));
  EXPECT_EQ(kept, "old");
  EXPECT_EQ(w.window.Texts(OUTPUT_ERROR),
            std::vector<std::string>{"Error: " + wav + " resource converting failed!!"});
  EXPECT_EQ(w.Lines()[0], "Resource converting...");
}

// The chip family's converters over the example's sound. The converter
// libraries are looked for beside the module: the output folder's
// stand-ins.
class FamilyConverters : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::CreateDirectories(out);
    ASSERT_FALSE(sound.empty());
  }
  ScopedModule module{OutputFolderModule()};
  ResourceWorld w{"K640L330", true};
  const std::string out = w.root + "out/";
  const std::string sound = ExampleSound("Hello.wav");
};

// The example's sound through the chip family's converter: its binary,
// its size and its object; a later conversion that fails keeps that binary.
TEST_F(FamilyConverters, TheFamilysConvertersMakeTheBinaryAndItsObject) {
  const std::string wav = w.Write("snd/Hello.wav", sound, 3000);
  I_PrjStatResUIDInfo* part = w.Add(wav, kWave, 0);
  C_CUStringList names;
  names.Add(wav.c_str());
  EXPECT_EQ(w.manager->ConvertRbfResources(out.c_str(), &names, nullptr, 0), 1);
  EXPECT_EQ(w.Lines(), (std::vector<std::string>{"Resource converting...",
                                                 "Process " + wav + " .....", ""}));
  std::string binary;
  ASSERT_TRUE(platform::ReadWholeFile(out + "Hello.wav.rbf", &binary));
  ASSERT_EQ(binary.size(), 4u + 1600u);
  EXPECT_EQ(binary.substr(0, 4), "WS16");
  EXPECT_EQ(part->GetConvertedSize(), 1604);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(out),
                          std::filesystem::directory_iterator()),
            1)
      << "nothing is left beside the binary";

  // Placed in one range, the binary becomes the section of its object.
  part->CreateAddrRange("DATA", 1, 0x8000, 1, 0x8000 + 1604 - 1);
  EXPECT_EQ(w.manager->AssembleRbf(out.c_str(), out.c_str(), "", 2), 1);
  C_ObjReader object;
  ASSERT_TRUE(object.ReadFile(out + "Hello.wav.oc")) << object.Error();
  const int section = object.FindSection("DATA");
  ASSERT_GE(section, 0);
  EXPECT_EQ(object.Body(static_cast<uint32_t>(section)), binary);

  // A source that is no sound, converted by force: the converter refuses
  // it and the binary of the last good conversion stays, size and all.
  w.Write("snd/Hello.wav", "not a sound", 4000);
  w.window.lines.clear();
  EXPECT_EQ(w.manager->ConvertRbfResources(out.c_str(), &names, nullptr, 1), 0);
  std::string kept;
  ASSERT_TRUE(platform::ReadWholeFile(out + "Hello.wav.rbf", &kept));
  EXPECT_EQ(kept, binary);
  EXPECT_EQ(part->GetConvertedSize(), 1604);
  const std::vector<std::string> errors = w.window.Texts(OUTPUT_ERROR);
  ASSERT_FALSE(errors.empty());
  EXPECT_EQ(errors.back(), "Error: " + wav + " resource converting failed!!");
  EXPECT_FALSE(platform::FileExists(out + "Hello.wav.rbf.old"));
  EXPECT_FALSE(platform::FileExists(out + "Hello.wav.rbf.new"));
}

// An object whose binary, statistic and file are as the record of an
// earlier build left them is kept, its ranges named as its making named
// them; any change among them (a range's bank alone too), or a record of
// another build of the writing code, makes it again, as a fresh making
// would.
TEST_F(FamilyConverters, AnObjectIsKeptOnlyWhileEveryInputIsAsRecorded) {
  const std::string wav = w.Write("snd/Hello.wav", sound, 3000);
  I_PrjStatResUIDInfo* part = w.Add(wav, kWave, 0);
  C_CUStringList names;
  names.Add(wav.c_str());
  ASSERT_EQ(w.manager->ConvertRbfResources(out.c_str(), &names, nullptr, 0), 1);
  const std::string rbf = out + "Hello.wav.rbf", oc = out + "Hello.wav.oc";
  std::string binary;
  ASSERT_TRUE(platform::ReadWholeFile(rbf, &binary));
  const std::string record = out + "P.oci";
  w.manager->SetObjectRecordPath(record.c_str());
  auto place = [&](uint32_t size, uint32_t bank = 1) {
    part->ClearAddrRanges();
    part->CreateAddrRange("DATA", bank, 0x8000, bank, 0x8000 + size - 1);
  };
  auto sectionName = [&] { return std::string(part->GetAddrRangeList()->GetAt(0)->GetSectionName()); };
  // The object's DATA section, or "" when it cannot be read.
  auto data = [&]() -> std::string {
    C_ObjReader object;
    const int section = object.ReadFile(oc) ? object.FindSection("DATA") : -1;
    return section < 0 ? std::string() : std::string(object.Body(static_cast<uint32_t>(section)));
  };
  // The same bytes of the same size under the same time: only the file
  // is another.
  auto replaceKeepingTime = [&](const std::string& path, char fill) {
    platform::FileInfo before;
    ASSERT_TRUE(platform::GetFileInfo(path, &before));
    ASSERT_TRUE(platform::WriteWholeFile(path, std::string(before.size, fill)));
    ASSERT_TRUE(platform::SetFileTime(path, before.lastWrite));
  };
  // The record as another build of the writing code left it: its stamp
  // (the second line) names the same module one second newer.
  auto restamp = [&] {
    std::string text;
    ASSERT_TRUE(platform::ReadWholeFile(record, &text));
    const size_t stampEnd = text.find('\n', text.find('\n') + 1);
    ASSERT_NE(stampEnd, std::string::npos);
    // "<module> device inode size seconds nanoseconds"
    const size_t nanoseconds = text.rfind(' ', stampEnd);
    const size_t seconds = text.rfind(' ', nanoseconds - 1);
    ASSERT_NE(seconds, std::string::npos);
    const long long newer = std::stoll(text.substr(seconds + 1, nanoseconds - seconds - 1)) + 1;
    text.replace(seconds + 1, nanoseconds - seconds - 1, std::to_string(newer));
    ASSERT_TRUE(platform::WriteWholeFile(record, text));
  };
  place(static_cast<uint32_t>(binary.size()));
  ASSERT_EQ(w.manager->AssembleRbf(out.c_str(), out.c_str(), "", 2), 1);
  EXPECT_EQ(w.manager->GetKeptObjects().GetCount(), 0);
  ASSERT_EQ(data(), binary);
  const std::string named = sectionName();
  ASSERT_FALSE(named.empty());

  // Nothing changed: kept, and its range named again as by the making.
  place(static_cast<uint32_t>(binary.size()));
  ASSERT_EQ(w.manager->AssembleRbf(out.c_str(), out.c_str(), "", 2), 1);
  ASSERT_EQ(w.manager->GetKeptObjects().GetCount(), 1);
  EXPECT_EQ(w.manager->GetKeptObjects().GetAt(0), oc);
  EXPECT_EQ(sectionName(), named);
  EXPECT_EQ(data(), binary);

  const struct {
    const char* change;
    std::function<void()> make;
    uint32_t placed;  // the bytes placed, from the binary's start
    uint32_t bank = 1;  // where they are placed, at 0x8000
  } cases[] = {
      {"the binary made again, same size and time", [&] { replaceKeepingTime(rbf, 'b'); }, 1604},
      {"the range placed shorter", [] {}, 100},
      {"the object replaced, same size and time", [&] { replaceKeepingTime(oc, 'o'); }, 100},
      {"the object deleted", [&] { platform::DeleteFile(oc); }, 100},
      {"the record deleted", [&] { platform::DeleteFile(record); }, 100},
      {"the range moved to another bank at the same address", [] {}, 100, 2},
      {"the record written by another build of the writing code", restamp, 100, 2},
  };
  for (const auto& c : cases) {
    c.make();
    ASSERT_TRUE(platform::ReadWholeFile(rbf, &binary));
    place(c.placed, c.bank);
    ASSERT_EQ(w.manager->AssembleRbf(out.c_str(), out.c_str(), "", 2), 1) << c.change;
    EXPECT_EQ(w.manager->GetKeptObjects().GetCount(), 0) << c.change;
    EXPECT_EQ(data(), binary.substr(0, c.placed)) << c.change;
    // And the next build keeps what this one made.
    place(c.placed, c.bank);
    ASSERT_EQ(w.manager->AssembleRbf(out.c_str(), out.c_str(), "", 2), 1) << c.change;
    EXPECT_EQ(w.manager->GetKeptObjects().GetCount(), 1) << c.change;
  }
}

// The digest of an object's inputs takes every field of each placed range:
// a range that moves to another bank at the same address, by its first
// bank or by its last, is another input.
TEST(BuildResourceMgr, TheObjectInputsDigestTakesEachFieldOfTheRanges) {
  ResourceWorld w("K640L330");
  const std::string binary = w.Write("out/Talk.wav.rbf", "bytes", 2000);
  const std::string object = w.root + "out/Talk.wav.oc";
  C_ModuleStatInfoMgr hub;
  I_PrjStatResInfo* resource = hub.AddResInfo((w.root + "snd/Talk.wav").c_str(), nullptr, 0);
  resource->SetIndex(kWave);
  I_PrjStatResUIDInfo* part = MainPartOf(resource);
  ASSERT_NE(part, nullptr);
  struct Range {
    const char* name;
    uint32_t startBank, start, endBank, end;
  };
  auto digestOf = [&](const Range& range) {
    part->ClearAddrRanges();
    part->CreateAddrRange(range.name, range.startBank, range.start, range.endBank, range.end);
    C_ObjectInputsRecord::S_Digest digest;
    EXPECT_TRUE(C_ObjectInputsRecord::DigestInputs("K640L330", resource, binary, object, &digest));
    return digest;
  };
  const Range placed = {"DATA", 1, 0xFF00, 2, 0x80FF};
  const C_ObjectInputsRecord::S_Digest digest = digestOf(placed);
  EXPECT_TRUE(digestOf(placed) == digest) << "the same inputs, the same digest";
  const struct {
    const char* change;
    Range range;
  } cases[] = {
      {"first bank", {"DATA", 3, 0xFF00, 2, 0x80FF}},
      {"last bank", {"DATA", 1, 0xFF00, 3, 0x80FF}},
      {"both banks", {"DATA", 2, 0xFF00, 3, 0x80FF}},
      {"first address", {"DATA", 1, 0xFF01, 2, 0x80FF}},
      {"last address", {"DATA", 1, 0xFF00, 2, 0x80FE}},
      {"name", {"DATA1", 1, 0xFF00, 2, 0x80FF}},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(digestOf(c.range) == digest) << c.change;
  }
}

// Only a kind whose object the family makes from the binary and the
// statistic alone may be kept by the record: the others read their
// instrument or sound files again.
TEST(BuildResourceMgr, TheKindsWhoseObjectsMayBeKept) {
  const struct {
    const char* chip;
    const char* key;
    int32_t kind;
    bool alone;
  } cases[] = {
      {"K640L330", "/s/Hello.wav", kWave, true},  {"K640L330", "/s/Piano.ins", 10, false},
      {"K720L330", "/s/Smp.wav", 25, false},      {"R640", "/s/Paged.wav", 26, false},
      {"K630LP320", "/s/Frames.bin", 129, false}, {"R630", "/s/Hello.wav", kWave, true},
      {"R630", "/s/Piano.INS", 10, false},        {"R720Q", "/s/Smp.wav", 25, true},
  };
  for (const auto& c : cases) {
    C_ModuleStatInfoMgr hub;
    I_PrjStatResInfo* resource = hub.AddResInfo(c.key, nullptr, 0);
    resource->SetIndex(c.kind);
    C_ProjectResourceConverters converters;
    EXPECT_EQ(converters.MakesObjectFromBinaryAlone(c.chip, resource), c.alone)
        << c.chip << " " << c.key;
  }
}

// The sounds of one conversion step share one converter: its format
// catalogue is loaded once for the step and freed at its end, while each
// conversion still loads and frees the converter library of its own.
TEST_F(FamilyConverters, TheConversionsOfOneStepShareTheFormatCatalogue) {
  C_CUStringList names;
  for (const char* name : {"snd/A.wav", "snd/B.wav", "snd/C.wav"}) {
    const std::string wav = w.Write(name, sound, 3000);
    w.Add(wav, kWave, 0);
    names.Add(wav.c_str());
  }
  for (int step = 0; step < 2; ++step) {
    const platform::LoadCounts catalogue = platform::GetLoadCounts("Fmtcatalog.dll");
    const platform::LoadCounts converter = platform::GetLoadCounts("Sndconv.dll");
    EXPECT_EQ(w.manager->ConvertRbfResources(out.c_str(), &names, nullptr, 1), 1) << step;
    EXPECT_EQ(platform::GetLoadCounts("Fmtcatalog.dll").loads, catalogue.loads + 1) << step;
    EXPECT_EQ(platform::GetLoadCounts("Fmtcatalog.dll").frees, catalogue.frees + 1) << step;
    EXPECT_EQ(platform::GetLoadCounts("Sndconv.dll").loads, converter.loads + 3) << step;
    EXPECT_EQ(platform::GetLoadCounts("Sndconv.dll").frees, converter.frees + 3) << step;
  }
  for (const char* binary : {"A.wav.rbf", "B.wav.rbf", "C.wav.rbf"}) {
    EXPECT_TRUE(platform::FileExists(out + binary)) << binary;
  }
}

// A source spelled in another case than its file (a PLAY resolved through
// the chip's extension list gives "Hello.WAV" for "Hello.wav"), with the
// binary of an earlier build spelled as on disk: the old binary is set aside
// and replaced, and one binary is left.
TEST_F(FamilyConverters, ASourceInAnotherCaseReplacesTheBinaryOfAnEarlierBuild) {
  w.Write("snd/Hello.wav", sound, 3000);
  w.Write("out/Hello.wav.rbf", "the earlier build's", 2000);
  const std::string spelled = w.root + "snd/Hello.WAV";
  I_PrjStatResUIDInfo* part = w.Add(spelled, kWave, 0);
  C_CUStringList names;
  names.Add(spelled.c_str());
  EXPECT_EQ(w.manager->ConvertRbfResources(out.c_str(), &names, nullptr, 0), 1);
  EXPECT_EQ(w.window.Texts(OUTPUT_ERROR), std::vector<std::string>{});
  const std::vector<std::string> left = platform::ListDirectory(out);
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(C_CUString(left[0].c_str()).CompareNoCase("Hello.wav.rbf"), 0) << left[0];
  std::string binary;
  ASSERT_TRUE(platform::ReadWholeFile(out + left[0], &binary));
  EXPECT_EQ(binary.substr(0, 4), "WS16");
  EXPECT_EQ(part->GetConvertedSize(), 1604);
}

// A silence of an equation names no file ("C:\{20}.sil" as the equation
// checker makes it): it converts, is made only while its binary is missing,
// and becomes an object like any other resource.
TEST(BuildResourceMgr, ASilenceConvertsWithoutAFile) {
  ScopedModule module(OutputFolderModule());
  ResourceWorld w("K640L330", true);
  const std::string out = w.root + "out/";
  platform::CreateDirectories(out);
  const char* silence = "C:\\{20}.sil";
  I_PrjStatResUIDInfo* part = w.Add(silence, kResTypeSilence, 0);
  C_CUStringList names;
  names.Add(silence);
  EXPECT_EQ(w.manager->ConvertRbfResources(out.c_str(), &names, nullptr, 0), 1);
  EXPECT_EQ(w.Lines(), (std::vector<std::string>{"Resource converting...",
                                                 "Process C:\\{20}.sil .....", ""}));
  std::string binary;
  ASSERT_TRUE(platform::ReadWholeFile(out + "{20}.sil.rbf", &binary));
  EXPECT_EQ(binary, std::string("\x14\0\0\0", 4));
  EXPECT_EQ(part->GetConvertedSize(), 4);
  EXPECT_EQ(w.manager->GetProducedFiles().GetCount(), 1);

  // Its binary there, the silence is current.
  w.window.lines.clear();
  EXPECT_EQ(w.manager->ConvertRbfResources(out.c_str(), &names, nullptr, 0), 1);
  EXPECT_TRUE(w.Lines().empty());

  part->CreateAddrRange("SILENCE", 1, 0x8000, 1, 0x8003);
  EXPECT_EQ(w.manager->AssembleRbf(out.c_str(), out.c_str(), "", 2), 1);
  C_ObjReader object;
  ASSERT_TRUE(object.ReadFile(out + "{20}.sil.oc")) << object.Error();
  const int section = object.FindSection("SILENCE");
  ASSERT_GE(section, 0);
  EXPECT_EQ(object.Body(static_cast<uint32_t>(section)), binary);
}

TEST(BuildResourceMgr, TwoSourcesOfOneNameAreRefusedNotOverwritten) {
  ResourceWorld w;
  const std::string out = w.root + "out/";
  platform::CreateDirectories(out);
  const std::string a = w.Write("one/Hello.wav", "a", 3000);
  const std::string b = w.Write("two/Hello.wav", "b", 3000);
  w.Add(a, kWave, 0);
  w.Add(b, kWave, 0);
  C_CUStringList names;
  names.Add(a.c_str());
  names.Add(b.c_str());
  EXPECT_EQ(w.manager->ConvertRbfResources(out.c_str(), &names, nullptr, 0), 0);
  EXPECT_EQ(w.converters->converted, std::vector<std::string>{"Hello.wav"});
  const std::vector<std::string> errors = w.window.Texts(OUTPUT_ERROR);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find(a), std::string::npos);
  EXPECT_NE(errors[0].find(b), std::string::npos);
}

// Each resource's binary is named after its source's file name, its
// object after its key's: two resources of different files that would name
// one output clash, once a pair; two entries of one file never do.
TEST(BuildResourceMgr, ResourcesWhoseOutputsWouldShareANameClash) {
  using Clashes = std::vector<std::tuple<std::string, std::string, std::string>>;
  const struct {
    const char* what;
    std::vector<S_ResourceFiles> resources;
    Clashes expected;
  } cases[] = {
      {"one name in two folders", {{"/a/Hello.wav", ""}, {"/b/Hello.wav", ""}},
       {{"/a/Hello.wav", "/b/Hello.wav", "Hello.wav.rbf"}}},
      {"in another case", {{"/a/Hello.wav", ""}, {"/b/HELLO.WAV", ""}},
       {{"/a/Hello.wav", "/b/HELLO.WAV", "HELLO.WAV.rbf"}}},
      {"one path in another case", {{"/a/Hello.wav", ""}, {"/A/hello.wav", ""}}, {}},
      {"another extension", {{"/a/Hello.wav", ""}, {"/b/Hello.mid", ""}}, {}},
      {"three of one name", {{"/a/X.wav", ""}, {"/b/X.wav", ""}, {"/c/X.wav", ""}},
       {{"/a/X.wav", "/b/X.wav", "X.wav.rbf"}, {"/a/X.wav", "/c/X.wav", "X.wav.rbf"}}},
      {"a replacement source named like another resource",
       {{"/a/X.wav", "/r/Y.wav"}, {"/b/Y.wav", ""}}, {{"/r/Y.wav", "/b/Y.wav", "Y.wav.rbf"}}},
      {"two keys of one name, their sources apart",
       {{"/a/X.wav", "/r/Y.wav"}, {"/b/X.wav", "/s/Z.wav"}}, {{"/r/Y.wav", "/s/Z.wav", "X.wav.oc"}}},
      {"one key listed twice", {{"/a/X.wav", ""}, {"/a/X.wav", ""}}, {}},
  };
  for (const auto& c : cases) {
    Clashes got;
    for (const S_ResourceOutputClash& clash : FindResourceOutputClashes(c.resources)) {
      got.emplace_back(clash.first, clash.second, clash.output);
    }
    EXPECT_EQ(got, c.expected) << c.what;
  }
  // One file reached through a link and through ".." is one resource.
  ResourceWorld w;
  const std::string sound = w.Write("snd/Hello.wav", "a");
  platform::CreateDirectories(w.root + "link");
  ASSERT_EQ(symlink(sound.c_str(), (w.root + "link/Hello.wav").c_str()), 0);
  EXPECT_TRUE(FindResourceOutputClashes({{sound, ""},
                                         {w.root + "link/Hello.wav", ""},
                                         {w.root + "link/../snd/Hello.wav", ""}})
                  .empty());
  const std::string other = w.Write("other/Hello.wav", "b");
  EXPECT_EQ(FindResourceOutputClashes({{sound, ""}, {other, ""}}).size(), 1u);
}

// The build's check over the project's resources (in the hub's order): an
// error line for each clash, naming both and the output in the folder, and
// a failure.
TEST(BuildResourceMgr, TheProjectsResourcesAreCheckedForSharedOutputs) {
  ResourceWorld w;
  w.Add("/snd/Hello.wav", kWave, 0);
  w.Add("/snd/Kick.wav", kWave, 0, 0, 0);
  EXPECT_EQ(w.manager->CheckOutputClashes("/out/", {}), 1);
  w.Add("/other/hello.wav", kWave, 0, 1, 0);  // unmarked and external: still one label
  EXPECT_EQ(w.manager->CheckOutputClashes("/out/", {}), 0);
  EXPECT_EQ(w.window.Texts(OUTPUT_ERROR),
            std::vector<std::string>{"Error: /other/hello.wav and /snd/Hello.wav would both be "
                                     "converted to /out/Hello.wav.rbf."});
}

// A source whose object a resource's object would replace clashes with it
// (its code would be missing from the link); a source's object elsewhere,
// or of another name, does not.
TEST(BuildResourceMgr, AResourceAndASourceWhoseObjectsWouldShareAPathClash) {
  const std::vector<S_ResourceFiles> resources = {{"/snd/Hello.wav", ""},
                                                  {"/snd/Kick.wav", "/r/Drum.wav"}};
  using Clashes = std::vector<std::tuple<std::string, std::string, std::string>>;
  const struct {
    const char* what;
    std::vector<S_SourceObject> sources;
    Clashes expected;
  } cases[] = {
      {"the sound's name with the source's extension",
       {{"/p/Main.asm", "/out/Main.oc"}, {"/p/Hello.wav.asm", "/out/Hello.wav.oc"}},
       {{"/p/Hello.wav.asm", "/snd/Hello.wav", "/out/Hello.wav.oc"}}},
      {"in another case", {{"/p/HELLO.WAV.asm", "/out/HELLO.WAV.oc"}},
       {{"/p/HELLO.WAV.asm", "/snd/Hello.wav", "/out/HELLO.WAV.oc"}}},
      {"named after a replaced resource's key", {{"/p/Kick.wav.asm", "/out/Kick.wav.oc"}},
       {{"/p/Kick.wav.asm", "/r/Drum.wav", "/out/Kick.wav.oc"}}},
      {"another folder", {{"/p/Hello.wav.asm", "/out/Sub/Hello.wav.oc"}}, {}},
      {"only the binary's name", {{"/p/Hello.wav.rbf.asm", "/out/Hello.wav.rbf.oc"}}, {}},
  };
  for (const auto& c : cases) {
    Clashes got;
    for (const S_ResourceOutputClash& clash : FindSourceObjectClashes(resources, c.sources, "/out/")) {
      got.emplace_back(clash.first, clash.second, clash.output);
    }
    EXPECT_EQ(got, c.expected) << c.what;
  }
  // The build's check reports it and fails.
  ResourceWorld w;
  w.Add("/snd/Hello.wav", kWave, 0);
  EXPECT_EQ(w.manager->CheckOutputClashes("/out/", {{"/p/Main.asm", "/out/Main.oc"}}), 1);
  EXPECT_EQ(w.manager->CheckOutputClashes("/out/", {{"/p/Hello.wav.asm", "/out/Hello.wav.oc"}}), 0);
  EXPECT_EQ(w.window.Texts(OUTPUT_ERROR),
            std::vector<std::string>{
                "Error: /p/Hello.wav.asm and /snd/Hello.wav would both write /out/Hello.wav.oc."});
}

TEST(BuildResourceMgr, ReservedSizeMatrix) {
  struct Case {
    int32_t autoReserve, reserved, size;
    int32_t result;
    const char* line;  // "" none; kind prefix included
    int32_t reservedAfter;
  } cases[] = {
      {0, -1, 100, 0, "Error: %s reserved size not defined in UID file!!", -1},
      {0, 0, 100, 0, "Error: %s reserved size not defined in UID file!!", 0},
      {1, -1, 100, 1, "Warning: %s auto reserve size 100 bytes.", 100},
      {1, 0, 100, 1, "Warning: %s auto reserve size 100 bytes.", 100},
      {0, 100, 100, 1, "", 100},
      {0, 99, 100, 0, "Error: %s size over reserved size in UID file!!", 99},
      {1, 100, 100, 1, "", 100},
      {1, 99, 100, 0, "Error: %s size (100 bytes) over reserved size (99 bytes)!!", 99},
  };
  for (const Case& c : cases) {
    ResourceWorld w;
    const std::string out = w.root + "out/";
    platform::CreateDirectories(out);
    const std::string wav = w.Write("snd/R.wav", "w", 3000);
    I_PrjStatResUIDInfo* part = w.Add(wav, kWave, 0, 0, kResFlagAssemble | kResFlagReserveChecked);
    part->SetReservedSize(c.reserved);
    w.manager->m_autoReserve = c.autoReserve;
    C_CUStringList names;
    names.Add(wav.c_str());
    const std::string what = std::to_string(c.autoReserve) + "/" + std::to_string(c.reserved);
    EXPECT_EQ(w.manager->ConvertRbfResources(out.c_str(), &names, nullptr, 0), c.result) << what;
    std::vector<std::string> found;
    for (const Line& line : w.window.lines) {
      if (line.kind != OUTPUT_INFO) found.push_back(line.text);
    }
    std::vector<std::string> expected;
    if (*c.line) {
      char text[512];
      snprintf(text, sizeof text, c.line, wav.c_str());
      expected.push_back(text);
    }
    EXPECT_EQ(found, expected) << what;
    EXPECT_EQ(part->GetReservedSize(), c.reservedAfter) << what;
  }

  // A resource outside the check has no reserved size and needs none.
  ResourceWorld w;
  platform::CreateDirectories(w.root + "out");
  const std::string wav = w.Write("snd/R.wav", "w", 3000);
  w.Add(wav, kWave, 0);
  C_CUStringList names;
  names.Add(wav.c_str());
  EXPECT_EQ(w.manager->ConvertRbfResources((w.root + "out/").c_str(), &names, nullptr, 0), 1);
}

// A step that makes many objects reads each object folder once: past the
// first objects, which are looked at one by one, an object whose name (in
// any case) the folder did not hold is made without a look for one to
// keep; one that was there, or that the step made itself, is looked at. An
// object that another process makes after the folder was read is made over.
TEST(BuildResourceMgr, AStepOfManyObjectsTakesThoseItsFolderLacksAsMissing) {
  ResourceWorld w;
  constexpr int kAlone = 16;
  auto nameOf = [](int i) {
    char name[32];
    snprintf(name, sizeof name, "S%02d.wav", i);
    return std::string(name);
  };
  for (int i = 1; i <= kAlone + 8; ++i) w.Add("/snd/" + nameOf(i), kWave, 4, 1);
  // A second resource of one file name, after the first in key order.
  w.Add("/x/" + nameOf(24), kWave, 4, 1);
  w.Write("obj/S02.wav.oc", "o");
  w.Write("obj/s18.WAV.OC", "o");
  w.Write("obj/S20.wav.oc", "o");
  w.converters->onAssemble = [&](const std::string& output) {
    if (output.ends_with("S17.wav.oc")) w.Write("obj/S19.wav.oc", "made meanwhile");
  };
  ASSERT_EQ(w.manager->AssembleRbf((w.root + "rbf/").c_str(), (w.root + "obj/").c_str(), nullptr, 1),
            1);
  std::vector<std::pair<std::string, bool>> calls, expected;
  for (size_t i = 0; i < w.converters->assembled.size(); ++i) {
    calls.emplace_back(w.converters->assembled[i].second.substr(w.root.size()),
                       w.converters->takenAsMissing[i]);
  }
  for (int i = 1; i <= kAlone + 8; ++i) {
    const bool there = i == 2 || i == 18 || i == 20;
    expected.emplace_back("obj/" + nameOf(i) + ".oc", i > kAlone && !there);
  }
  expected.emplace_back("obj/" + nameOf(24) + ".oc", false);
  EXPECT_EQ(calls, expected);
  // A folder that is not there is no answer: each object is looked at.
  ResourceWorld nowhere;
  for (int i = 1; i <= kAlone + 2; ++i) nowhere.Add("/snd/" + nameOf(i), kWave, 4, 1);
  ASSERT_EQ(nowhere.manager->AssembleRbf((nowhere.root + "rbf/").c_str(),
                                         (nowhere.root + "none/").c_str(), nullptr, 1),
            1);
  EXPECT_EQ(nowhere.converters->takenAsMissing, std::vector<bool>(kAlone + 2, false));
}

TEST(BuildResourceMgr, AssembleRbfFoldersByModeAndMemory) {
  struct Case {
    int32_t mode;
    std::vector<std::pair<std::string, std::string>> expected;  // input, output (names)
  } cases[] = {
      {1, {{"rbf/Ext.wav.rbf", "obj/Ext.wav.oc"}}},
      {0, {{"rbf/Int.wav.rbf", "rbf/Int.wav.oc"}}},
      {2, {{"rbf/Int.wav.rbf", "rbf/Int.wav.oc"}, {"rbf/Ext.wav.rbf", "obj/Ext.wav.oc"}}},
  };
  for (const Case& c : cases) {
    ResourceWorld w;
    w.Add("/snd/Int.wav", kWave, 4, 0);
    w.Add("/snd/Ext.wav", kWave, 4, 1);
    w.Add("/snd/Unmarked.wav", kWave, 4, 0, 0);
    EXPECT_EQ(w.manager->AssembleRbf("rbf/", "obj/", nullptr, c.mode), 1) << c.mode;
    std::vector<std::pair<std::string, std::string>> got = w.converters->assembled;
    std::sort(got.begin(), got.end());
    std::vector<std::pair<std::string, std::string>> expected = c.expected;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(got, expected) << c.mode;
  }
  ResourceWorld w;
  w.Add("/snd/Int.wav", kWave, 4, 0);
  w.converters->refuse = {"Int.wav.rbf"};
  EXPECT_EQ(w.manager->AssembleRbf("rbf/", "obj/", nullptr, 2), 0);
  EXPECT_EQ(w.window.Texts(OUTPUT_ERROR),
            std::vector<std::string>{"Error: Assemble rbf/Int.wav.rbf failed!!"});
}

TEST(BuildResourceMgr, MarkForAssemblyAndTheFileLists) {
  ResourceWorld w;
  I_PrjStatResUIDInfo* part = w.Add("/snd/A.wav", kWave, 4, 0, 0);
  C_CUStringList names;
  names.Add("/snd/a.wav");
  names.Add("/snd/Missing.wav");
  w.manager->MarkForAssembly(names);
  EXPECT_EQ(part->GetFlagsWord() & kResFlagAssemble, kResFlagAssemble);

  w.manager->GetFileList(0).Add("x.asm");
  C_CUStringList back;
  back.Add("x.asm");
  back.Add("y.asm");
  w.manager->AddFileList(0, &back);
  EXPECT_EQ(w.manager->GetFileList(0).GetCount(), 2);
  w.manager->ClearFileLists();
  EXPECT_EQ(w.manager->GetFileList(0).GetCount(), 0);
}

namespace {

// The K640 synthesis settings the IDT checker reads: a 6.144 MHz clock.
bool SetUpK640Synthesis(ResourceWorld& w) {
  void* object = nullptr;
  if (!w.hub.QueryInterface(kHubCueWeaveInfo, &object) || !object) return false;
  static_cast<I_CueWeaveInfoMgr2*>(object)->SetSystemClockFrequency(6144000);
  static_cast<I_CueWeaveInfoMgr2*>(object)->SetExtraValue1(1);
  return true;
}

// The example's instrument table in the world's "tables/" folder, with the
// named sound files of the example beside it; the table's path.
std::string CopyDemoTable(ResourceWorld& w, std::initializer_list<const char*> sounds) {
  const std::string demo = std::string(va::test::SourceDir()) + "examples/demo/";
  std::string table, sound;
  EXPECT_TRUE(platform::ReadWholeFile(demo + "Instruments.idt", &table));
  for (const char* name : sounds) {
    EXPECT_TRUE(platform::ReadWholeFile(demo + name, &sound)) << name;
    w.Write(std::string("tables/") + name, sound);
  }
  return w.Write("tables/Instruments.idt", table);
}

}  // namespace

// The IDT checker is bound to what the reader read, for the project's
// chip, and finds the table's sound files beside the table.
TEST(BuildResourceMgr, TheIdtCheckerLooksBesideTheTableItWasGiven) {
  ScopedModule module(OutputFolderModule());
  ResourceWorld w("K640L330", true);
  ASSERT_TRUE(SetUpK640Synthesis(w));
  const std::string idt = CopyDemoTable(w, {"Sounds/PianoLow.wav", "Sounds/PianoHigh.wav"});
  EXPECT_EQ(w.manager->CheckIdtFile(idt.c_str()), 1);
  C_IDTCheck720x* checker = w.manager->GetIdtChecker();
  ASSERT_NE(checker, nullptr);
  ASSERT_NE(checker->GetLimits(), nullptr) << "the chip's limits are chosen";
  EXPECT_TRUE(checker->CheckInstrument(0, 0)) << ::testing::PrintToString(w.Lines());
  I_IdtInstrument* piano = w.manager->GetIdtscan()->GetInstrument(0);
  ASSERT_NE(piano, nullptr);
  ASSERT_NE(piano->GetSample(0), nullptr);
  EXPECT_EQ(std::string(piano->GetSample(0)->GetPath()), w.root + "tables/Sounds/PianoLow.wav");

  // A table the reader refuses gives 0; the checker stays for the next
  // table.
  const std::string broken = w.Write("tables/Broken.idt", "Instrument 900\n");
  EXPECT_EQ(w.manager->CheckIdtFile(broken.c_str()), 0);
  EXPECT_EQ(w.manager->GetIdtChecker(), checker);
}

TEST(BuildResourceMgr, AReaderLibraryWithoutItsServiceIsMissing) {
  struct Case {
    const char* what;
    std::string folder;
  } cases[] = {
      {"the factory gives no service", va::test::BuildlibsDir("idtscan/")},
      {"no library", va::test::BuildlibsDir("nowhere/")},
  };
  for (const Case& c : cases) {
    BoxRecorder boxes;
    ResourceWorld w;
    w.manager->SetLibraryFolder(c.folder.c_str());
    EXPECT_EQ(w.manager->CheckIdtFile("/p/Talk.idt"), 0) << c.what;
    EXPECT_FALSE(w.manager->HasIdtscan()) << c.what;
    ASSERT_EQ(boxes.boxes.size(), 1u) << c.what;
    EXPECT_EQ(boxes.boxes[0], c.folder +
                                  "Idtscan.Dll: ZIZ Ovozod not found !! Please specify ZIZ Ovozod "
                                  "location!");
    // A second check tries again and says so again; nothing is called on
    // a service that is not there.
    EXPECT_EQ(w.manager->CheckIdtFile("/p/Talk.idt"), 0) << c.what;
    EXPECT_EQ(boxes.boxes.size(), 2u) << c.what;
  }
}

// ---- The resource services --------------------------------------------------------------

namespace {

// A window object CollectResourceSet borrows the owner window of.
class WindowObject : public I_ResourceWindowObject {
 public:
  explicit WindowObject(platform::HWND window) : m_window(window) {}
  platform::HWND GetWindow() override { return m_window; }
  void TakePreviousWindow(platform::HWND previous) override { taken = previous; }
  platform::HWND taken = nullptr;

 private:
  platform::HWND m_window;
};

std::vector<std::string> Texts(const C_CUStringList& list) {
  std::vector<std::string> out;
  for (int32_t i = 0; i < list.GetCount(); ++i) out.emplace_back(list.GetAt(i));
  return out;
}

}  // namespace

TEST(BuildResourceServices, RelatedSourcesAreTheOthersSharingAResourceOrEquationEachOnce) {
  ResourceWorld w;
  // A and B share a.wav; A and C share the equation; B and C share b.wav;
  // D shares nothing with A.
  w.hub.AddResInfo("/snd/a.wav", "/p/A.asm", 1);
  w.hub.AddResInfo("/snd/a.wav", "/p/B.asm", 1);
  w.hub.AddResInfo("/snd/a.wav", "/p/a.ASM", 9);  // A again, in other letters
  w.hub.AddResInfo("/snd/b.wav", "/p/B.asm", 2);
  w.hub.AddResInfo("/snd/b.wav", "/p/C.asm", 2);
  w.hub.AddResInfo("/snd/d.wav", "/p/D.asm", 1);
  I_PrjStatAudioEquInfo* equation = w.hub.AddAudioEquInfo("(a+b)", "/p/A.asm", 3);
  equation->SetName("Talk");
  w.hub.AddAudioEquInfo("(a+b)", "/p/C.asm", 3);
  w.hub.AddAudioEquInfo("(a+b)", "/p/B.asm", 4);

  const struct {
    const char* source;
    std::vector<std::string> related;
  } cases[] = {
      {"/p/A.asm", {"/p/B.asm", "/p/C.asm"}},
      // Name by name in the file's order: b.wav gives B before the
      // equation gives A.
      {"/p/C.asm", {"/p/B.asm", "/p/A.asm"}},
      {"/p/b.ASM", {"/p/A.asm", "/p/C.asm"}},
      {"/p/D.asm", {}},
      {"/p/Unknown.asm", {}},
  };
  for (const auto& c : cases) {
    C_CUStringList out;
    EXPECT_EQ(w.manager->CollectRelatedSources(c.source, &out), 1);
    EXPECT_EQ(Texts(out), c.related) << c.source;
  }
  C_CUStringList users;
  EXPECT_EQ(w.manager->FindSourcesUsingResource("/SND/A.WAV", &users), 2);
  EXPECT_EQ(w.manager->FindSourcesUsingEquation("Talk", &users), 3);
}

TEST(BuildResourceServices, TheResourceSetOfAFileAndItsLists) {
  BoxRecorder boxes;
  ResourceWorld w("K640L330");
  const std::string file = w.Write("Talk.asm", "\tPLAY Hello\n");
  w.hub.AddResInfo("/snd/Hello.wav", file.c_str(), 1)->SetSourceText("/snd/Hello.wav");
  w.hub.AddResInfo("/snd/Other.wav", "/p/Other.asm", 1)->SetSourceText("/snd/Other.wav");
  w.hub.AddResInfo("/snd/Hello.wav", "/p/Other.asm", 2);
  ASSERT_TRUE(w.manager->HasAssetvault());

  C_CUStringList resources;
  EXPECT_EQ(w.manager->CollectResourceSet(file.c_str(), 0, 0, 0, &resources, 0), 1);
  EXPECT_EQ(Texts(resources), std::vector<std::string>{"/snd/Hello.wav"});
  ASSERT_TRUE(w.manager->HasResourceSet());
  EXPECT_EQ(std::string(w.manager->GetResourceSet()->GetName()), file);
  C_CUStringList related;
  EXPECT_EQ(w.manager->CopyRelatedNames(&related), 1);
  EXPECT_EQ(Texts(related), std::vector<std::string>{"/p/Other.asm"});
  EXPECT_EQ(w.manager->OpenResourceSet(file.c_str()), 1);

  C_CUStringList used;
  w.manager->UpdateResourceSet(file.c_str(), 0, 0, 0, &used);
  EXPECT_EQ(Texts(used), (std::vector<std::string>{"/snd/Hello.wav", "/snd/Other.wav"}));
  EXPECT_EQ(w.manager->GetResourceSet()->GetUpdateCount(), 1);
  EXPECT_FALSE(w.manager->HasInstrumentSet());
  EXPECT_EQ(w.manager->UpdateInstrumentSet(file.c_str(), 0, 0, 0, nullptr), 1);
  EXPECT_TRUE(w.manager->HasInstrumentSet());

  // A file the service cannot read makes no set: its line, 0.
  EXPECT_EQ(w.manager->CollectResourceSet("/p/Missing.asm", 0, 0, 0, nullptr, 0), 0);
  EXPECT_EQ(w.window.Texts(OUTPUT_ERROR),
            std::vector<std::string>{
                "Assetvault: FillResourceSet: /p/Missing.asm: the file cannot be read."});
  EXPECT_TRUE(boxes.boxes.empty());
}

// Another owner window reloads the service for it; the manager's own
// window comes back afterwards. When the reload fails, nothing is called
// on the released service: the box and 0, now and at the next call.
TEST(BuildResourceServices, AnotherWindowReloadsTheServiceAndAFailedReloadLeavesNoService) {
  BoxRecorder boxes;
  ResourceWorld w("K640L330");
  const std::string folder = w.root + "libs/";
  platform::CreateDirectories(folder);
  ASSERT_TRUE(platform::CopyFile(va::test::BinDir("Assetvault.so"), folder + "Assetvault.so", false));
  w.manager->SetLibraryFolder(folder.c_str());
  w.manager->LoadAssetvault();
  ASSERT_TRUE(w.manager->HasAssetvault());
  const std::string file = w.Write("Talk.asm", "\tRTS\n");

  OutputWindow other;
  WindowObject borrowed(&other);
  EXPECT_EQ(w.manager->CollectResourceSet("/p/Missing.asm", 0, 0, 0, nullptr, 0, &borrowed), 0);
  // The service reported to the borrowed window, which got the own one.
  EXPECT_EQ(other.Texts(OUTPUT_ERROR).size(), 1u);
  EXPECT_TRUE(w.window.Texts(OUTPUT_ERROR).empty());
  EXPECT_EQ(borrowed.taken, static_cast<platform::HWND>(&w.window));
  // Back at the own window: the next call reloads for it.
  EXPECT_EQ(w.manager->CollectResourceSet(file.c_str(), 0, 0, 0, nullptr, 0), 1);

  ASSERT_TRUE(platform::RenameReplace(folder + "Assetvault.so", folder + "Away.so"));
  OutputWindow third;
  WindowObject again(&third);
  EXPECT_EQ(w.manager->CollectResourceSet(file.c_str(), 0, 0, 0, nullptr, 0, &again), 0);
  EXPECT_FALSE(w.manager->HasAssetvault());
  EXPECT_FALSE(w.manager->HasResourceSet());
  ASSERT_FALSE(boxes.boxes.empty());
  EXPECT_EQ(boxes.boxes.back(), "BK640x.dll: Assetvault.DLL not found !!");
  const size_t shown = boxes.boxes.size();
  EXPECT_EQ(w.manager->CollectResourceSet(file.c_str(), 0, 0, 0, nullptr, 0), 0);
  EXPECT_EQ(w.manager->UpdateInstrumentSet(file.c_str(), 0, 0, 0, nullptr), 0);
  EXPECT_EQ(w.manager->OpenResourceSet(file.c_str()), 0);
  w.manager->NotifyAssetvault5(1);
  EXPECT_EQ(boxes.boxes.size(), shown + 2);
}

TEST(BuildResourceServices, InstrumentsEnterTheSetOnlyAfterTheCheck) {
  ScopedModule module(OutputFolderModule());
  ResourceWorld w("K640L330", true);
  ASSERT_TRUE(SetUpK640Synthesis(w));
  const std::string idt = CopyDemoTable(w, {"Sounds/PianoLow.wav", "Sounds/PianoHigh.wav"});
  // Without the reader or the set nothing is replaced.
  EXPECT_EQ(w.manager->ReplaceInstrument(0), 0);
  ASSERT_EQ(w.manager->CheckIdtFile(idt.c_str()), 1);
  EXPECT_EQ(w.manager->ReplaceInstrument(0), 0);
  ASSERT_EQ(w.manager->UpdateInstrumentSet(idt.c_str(), 0, 0, 0, nullptr), 1);
  I_AssetvaultInstrumentSet* set = w.manager->GetInstrumentSet();
  ASSERT_NE(set, nullptr);

  // An index the table does not define succeeds only when the set holds it.
  EXPECT_EQ(w.manager->ReplaceInstrument(5), 0);
  EXPECT_EQ(w.manager->ReplaceDrum(5), 0);
  EXPECT_EQ(w.manager->ReplaceInstrument(0), 1) << ::testing::PrintToString(w.Lines());
  EXPECT_EQ(set->HasInstrument(0), 1);
  EXPECT_EQ(set->HasDrum(0), 0);
  EXPECT_EQ(w.manager->GetIdtscan()->GetInstrument(0)->GetTakenCount(), 1);
  EXPECT_EQ(Texts(w.manager->GetInstrumentSamplePaths()),
            (std::vector<std::string>{w.root + "tables/Sounds/PianoLow.wav",
                                      w.root + "tables/Sounds/PianoHigh.wav"}));
  EXPECT_EQ(std::string(set->GetSamplePaths(0)),
            w.root + "tables/Sounds/PianoLow.wav," + w.root + "tables/Sounds/PianoHigh.wav");
  // The table drops the instrument: the set still holds it.
  ASSERT_EQ(w.manager->CheckIdtFile(w.Write("tables/Other.idt", "Drum 3\nSample Sounds/PianoLow.wav "
                                                                 "16000 60 0 119 0 0\n")
                                        .c_str()),
            1);
  EXPECT_EQ(w.manager->ReplaceInstrument(0), 1);
  EXPECT_EQ(w.manager->ReplaceDrum(3), 1) << ::testing::PrintToString(w.Lines());
  EXPECT_EQ(set->HasDrum(3), 1);
  EXPECT_EQ(Texts(w.manager->GetDrumSamplePaths()),
            std::vector<std::string>{w.root + "tables/Sounds/PianoLow.wav"});
}

TEST(BuildResourceServices, TheSentenceListRunsWhenThereAreSentencesOrTheProjectIsCueWeave) {
  BoxRecorder boxes;
  ResourceWorld w("K640L330");
  const std::string internal = w.root + "Talk_equ.app";
  C_CUStringList files;
  files.Add(internal.c_str());
  files.Add("");
  AsmParamBlock block{};
  block.hwndOwner = &w.window;
  snprintf(block.chipName, sizeof block.chipName, "K640L330");
  snprintf(block.sourcePath, sizeof block.sourcePath, "%s", internal.c_str());
  // No sentences: only a CueWeave project (mode 2) writes its table.
  EXPECT_EQ(w.manager->BuildSentenceList(block, 0, &files, 1), 1);
  EXPECT_FALSE(platform::FileExists(internal));
  EXPECT_EQ(w.manager->BuildSentenceList(block, 2, &files, 1), 1);
  std::string text;
  ASSERT_TRUE(platform::ReadWholeFile(internal, &text));
  EXPECT_NE(text.find("_SENTENCE_INTERNAL:\tDB\t0\n"), std::string::npos) << text;

  I_PrjStatAudioEquInfo* equation = w.hub.AddAudioEquInfo("(Hello)", "/p/A.asm", 1);
  equation->SetName("_$00000001$_");
  EXPECT_EQ(w.manager->BuildSentenceList(block, 0, &files, 1), 1);
  ASSERT_TRUE(platform::ReadWholeFile(internal, &text));
  EXPECT_NE(text.find("\tPUBLIC\t_$00000001$_\n_$00000001$_:"), std::string::npos) << text;

  // A generator that refuses (a setting out of range): the line names the
  // block's source; the old table stays.
  EXPECT_EQ(w.manager->BuildSentenceList(block, 0, &files, 300), 0);
  EXPECT_EQ(w.window.Texts(OUTPUT_ERROR).back(),
            "Error: Generate sentence list for " + internal + " failed!!");
  std::string kept;
  ASSERT_TRUE(platform::ReadWholeFile(internal, &kept));
  EXPECT_EQ(kept, text);
  EXPECT_TRUE(boxes.boxes.empty());
}

TEST(BuildResourceServices, ADefinitionFileCompilesIntoAnObjectAndItsLists) {
  BoxRecorder boxes;
  ResourceWorld w("K640L330");
  const std::string file = w.Write("Demo.idt", "; an empty instrument table\n");
  const std::string output = w.root + "Output/Demo.oc";
  platform::CreateDirectories(w.root + "Output");
  w.hub.AddResInfo("/snd/Hello.wav", file.c_str(), 1)->SetSourceText("/snd/Hello.wav");
  C_CUStringList arguments, used, resources;
  EXPECT_EQ(w.manager->CompileDefinitionFile(DefinitionVariant::SubProject, file.c_str(),
                                             output.c_str(), &arguments, "", &used, &resources),
            1);
  EXPECT_EQ(w.manager->IsDefinitionPass(), 1);
  EXPECT_EQ(Texts(resources), std::vector<std::string>{"/snd/Hello.wav"});
  EXPECT_EQ(Texts(used), std::vector<std::string>{"/snd/Hello.wav"});
  // An instrument-table sub-project keeps an instrument set.
  EXPECT_TRUE(w.manager->HasInstrumentSet());
  EXPECT_FALSE(w.manager->HasDefinitionResult());
  C_ObjReader object;
  EXPECT_TRUE(object.ReadFile(output)) << object.Error();

  // A missing file fails; its stale output goes, so that the next build
  // compiles it again.
  const std::string missing = w.root + "Missing.nres";
  C_CUStringList none;
  EXPECT_EQ(w.manager->CompileDefinitionFile(DefinitionVariant::Internal, missing.c_str(),
                                             output.c_str(), &arguments, "", &none, &none),
            0);
  EXPECT_EQ(w.window.Texts(OUTPUT_ERROR).back(),
            "Error: " + missing + ": the resource set cannot be made.");
  w.manager->DefinitionFailed(DefinitionVariant::Internal, missing.c_str(), output.c_str());
  EXPECT_FALSE(platform::FileExists(output));
  EXPECT_FALSE(w.manager->HasDefinitionResult());
  // A read-only project takes the saved result; none saved: its line, 0.
  EXPECT_EQ(w.manager->LoadSavedDefinitionResult(missing.c_str(), output.c_str()), 0);
  EXPECT_TRUE(boxes.boxes.empty());
}

// The sub-project's instrument table is read by its pass: a malformed one
// fails it; the entries of a good one enter the instrument set.
TEST(BuildResourceServices, TheSubProjectPassTakesTheTablesEntries) {
  ScopedModule module(OutputFolderModule());
  ResourceWorld w("K640L330", true);
  ASSERT_TRUE(SetUpK640Synthesis(w));
  const std::string idt =
      CopyDemoTable(w, {"Sounds/PianoLow.wav", "Sounds/PianoHigh.wav", "Sounds/Flute.ins"});
  const std::string output = w.root + "Sub.oc";
  C_CUStringList arguments, used, resources;
  const std::string broken = w.Write("tables/Broken.idt", "Instrument 900\n");
  EXPECT_EQ(w.manager->CompileDefinitionFile(DefinitionVariant::SubProject, broken.c_str(),
                                             output.c_str(), &arguments, "", &used, &resources),
            0);
  EXPECT_EQ(w.window.Texts(OUTPUT_ERROR).back(),
            "Error: " + broken + ": the instrument table cannot be read.");
  EXPECT_FALSE(platform::FileExists(output));

  // A sample missing beside the table: the checker refuses its entry.
  EXPECT_EQ(w.manager->CompileDefinitionFile(DefinitionVariant::SubProject, idt.c_str(),
                                             output.c_str(), &arguments, "", &used, &resources),
            0);
  EXPECT_NE(w.window.Texts(OUTPUT_ERROR).back().find("Sounds/Kick.wav not existed."),
            std::string::npos);
  CopyDemoTable(w, {"Sounds/Kick.wav"});
  EXPECT_EQ(w.manager->CompileDefinitionFile(DefinitionVariant::SubProject, idt.c_str(),
                                             output.c_str(), &arguments, "", &used, &resources),
            1)
      << ::testing::PrintToString(w.Lines());
  ASSERT_TRUE(w.manager->HasInstrumentSet());
  EXPECT_EQ(w.manager->GetInstrumentSet()->HasInstrument(0), 1);
  EXPECT_TRUE(platform::FileExists(output));

  // The IDT check reads the same table: entries by index (drums from 128),
  // their samples, the entries taken as linked; a switched-off entry is
  // gone; no default table was chosen.
  I_BuildInstrumentTable* read = w.manager->GetInstrumentTable();
  ASSERT_NE(read, nullptr);
  const struct {
    int32_t index;
    bool has;
    int32_t number;
    std::vector<std::string> samples;
  } entries[] = {
      {0, true, 0, {w.root + "tables/Sounds/PianoLow.wav", w.root + "tables/Sounds/PianoHigh.wav"}},
      {2, false, 2, {}},
      {128 + 36, true, 36, {w.root + "tables/Sounds/Kick.wav"}},
      {128 + 35, false, 35, {}},
  };
  for (const auto& e : entries) {
    EXPECT_EQ(read->HasEntry(e.index), e.has) << e.index;
    EXPECT_EQ(read->GetEntryNumber(e.index), e.number) << e.index;
    EXPECT_EQ(read->GetSamples(e.index), e.samples) << e.index;
    EXPECT_EQ(read->HasLinkedItem(e.index), e.has) << e.index;
    EXPECT_FALSE(read->DefaultDefines(e.index)) << e.index;
  }
  EXPECT_EQ(read->GetTableFileName(0), idt);
  read->Enable(0, false);
  EXPECT_FALSE(read->HasEntry(0));
  read->Enable(0, true);
  EXPECT_TRUE(read->HasEntry(0));
  // A default table chosen: its entries answer the default lookups.
  const std::string fallback =
      w.Write("tables/Default.idt", "Drum 35\nSample Sounds/Kick.wav 16000 60 0 119 0 0\n");
  EXPECT_EQ(w.manager->UseDefaultIdtFile(fallback.c_str()), 1);
  EXPECT_TRUE(read->DefaultDefines(128 + 35));
  EXPECT_FALSE(read->DefaultDefines(0));
  EXPECT_FALSE(read->HasEntry(128 + 35)) << "the project's table stays as it was read";
  EXPECT_EQ(w.manager->UseDefaultIdtFile((w.root + "none.idt").c_str()), 0);
}
