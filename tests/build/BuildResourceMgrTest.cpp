// The build's resource companion: the three placements and their report,
// the ROM figures, the up-to-date rule of the resource binaries with the
// reserved-size check, and the folders of the assembled binaries.
#include "FakeBuildHost.h"
#include "support/TestChipService.h"

#include "build/BuildResourceMgr.h"
#include "common/MessageCapture.h"
#include "interfaces/hub/CueWeaveInfoMgr.h"
#include "resources/instrument/IDTCheck720x.h"
#include "outside/ObjReader/ObjReader.h"
#include "platform/File.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

using namespace buildtest;

namespace {

constexpr int32_t kWave = 2;

// Converts by writing `size` bytes; fails for sources named in `refuse`.
class FakeConverters : public I_ResourceFileConverters {
 public:
  // The name and type are recorded before the refusal is looked at, so `converted` lists attempts,
  // failed ones included. A refused source writes nothing, which lets a test see what the manager
  // itself did with the old target.
  bool ConvertFile(const char*, platform::HWND, I_ModuleStatInfoMgr*, const char* source,
                   const char* target, int32_t typeCode) override {
    converted.push_back(C_CUFilePath(source).GetFileName().GetText());
    types.push_back(typeCode);
    if (refuse.count(converted.back())) return false;
    return platform::WriteWholeFile(target, std::string(size, 'c'));
  }
  bool AssembleBinary(const char*, platform::HWND, I_PrjStatResInfo*, const char* input,
                      const char* output) override {
    // No object file is made; the pair of paths is the whole result. Refusals go by the name of
    // the input, so a test has to name "Int.wav.rbf" here, not "Int.wav".
    assembled.push_back({input, output});
    return !refuse.count(C_CUFilePath(input).GetFileName().GetText());
  }
  size_t size = 100;
  std::set<std::string> refuse;
  std::vector<std::string> converted;
  std::vector<int32_t> types;
  std::vector<std::pair<std::string, std::string>> assembled;
};

std::unique_ptr<C_ChipFacts> MakeChip(const char* name, uint32_t bank0First, uint32_t bank0Last) {
  auto chip = std::make_unique<C_ChipFacts>();
  chip->name = name;
  chip->interfaces = {3, 4, 7};
  S_ChipMemory& memory = chip->memory;
  memory.banks = 0x80;
  // 0x80 banks of 0x8000 bytes make 0x400000 bytes of internal ROM.
  memory.romSize = memory.banks * 0x8000;
  memory.bankFirst = 0x8000;
  memory.bankLast = 0xFFFF;
  memory.bank0First = bank0First;
  memory.bank0Last = bank0Last;
  // Eight banks from 0x80 on end at bank 0x87, the same end that Ranges uses by default.
  memory.extBanks = 8;
  memory.extFirstBank = 0x80;
  memory.extFirstOffset = 0x8000;
  return chip;
}

// One manager with all it works on: hub, project, output window, loader and a temporary folder of
// its own. The manager holds pointers to the first four, so it is declared after them and
// destroyed before them.
class ResourceWorld {
 public:
  // realConverters: the chip family's converters and the stand-in
  // libraries beside the tests, in place of the recording fakes.
  explicit ResourceWorld(const char* chip = "R720Q", bool realConverters = false) {
    project.chip = chip;
    std::string pattern = platform::GetTempPath() + "resmgrtestXXXXXX";
    // mkdtemp replaces the X's in the string itself. When it fails, root stays empty and the
    // destructor removes nothing.
    if (mkdtemp(pattern.data())) root = pattern + "/";
    std::unique_ptr<FakeConverters> owned;
    if (!realConverters) {
      owned = std::make_unique<FakeConverters>();
      // Only a view of the fakes: the manager takes ownership below. It stays null with real
      // converters, so such tests must not touch it.
      converters = owned.get();
    }
    manager = std::make_unique<C_BuildResourceMgr>(&hub, &project, &window, &loader, nullptr,
                                                   std::move(owned));
  }
  ~ResourceWorld() {
    // The chip service is shared by the whole test program, so chips a test added are taken out
    // again before the next test.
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
    // The size, memory and flags belong to the resource's main part, which is reached through an
    // untyped pointer; the cast below must match the id asked for here.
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
    // The folders on the way are made here, so a test can write "snd/A.wav" straight away.
    platform::CreateDirectories(C_CUFilePath(path.c_str()).GetFolder().GetText());
    EXPECT_TRUE(platform::WriteWholeFile(path, text));
    // File times are set by hand, in seconds, so whether a source is newer than its binary depends
    // on the numbers in the test and not on how fast it runs.
    platform::FileTime t;
    t.seconds = time;
    platform::SetFileTime(path, t);
    return path;
  }
  // The texts of every kind in the order they were put out; a test that wants one kind asks the
  // window's Texts instead.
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

// The first pair is the top of the internal ROM, from which placement goes downwards; the second
// is the start of the external ROM, from which it goes upwards.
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
  // The 0x100 bytes of Hello end at 0xFFFF and so start at 0xFF00. The silence follows below: its
  // 0x20 bytes end at 0xFEFF and start at 0xFEE0. Far has memory 1 and goes to the external start,
  // 0x10 bytes from 0x8000 to 0x800F. A placement with nothing to place still reports both of its
  // lines.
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
  // The start, the member and the argument are added up, and whatever passes 0xFFFF goes on at
  // 0x8000 of the next bank. 0x8010 + 0x7FF8 is 0x10008, 8 bytes past the end of the bank, hence
  // 0x81:0x8008. A further 0x8000 is one whole bank more, hence 0x82:0x8008.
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
  // The internal ROM ends in bank 1. Even two banks of 0x10000 bytes would hold only 0x20000, and
  // the audio has already taken 0x100 of that, so the silence cannot fit.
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
  // In the second case the audio and the silence together take 0x7F * 0x8000 + 0x7F00 bytes, which
  // leaves 0x100 free, so the lowest position is 0x0100 in bank 0. From there to 0x7FFF are 0x7F00
  // bytes. The instrument figure starts at the same place and adds the 0x1F banks above it.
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
    // The query must leave the located ranges as they are, so their count and first start address
    // are noted now and compared afterwards.
    const int32_t before = silence->GetAddrRangeList()->GetCount();
    uint32_t bankBefore = 0, addressBefore = 0;
    silence->GetAddrRangeList()->GetAt(0)->GetStart(&bankBefore, &addressBefore);
    // Both start at 1, so that the 0 expected for the external ROM shows that the query stored it.
    uint32_t internal = 1, external = 1;
    // The query is given bank 3 as the internal end, yet the expected figures reckon with bank
    // 0x7F. The second case would not even fit into banks 0 to 3.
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
  // A value other than 0 shows that the internal figure is cleared even when the query fails.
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
  // Fresh has a source of time 1000 and a binary of 2000, so it is up to date. Old has a source of
  // 3000 and a binary of 2000, so it has to be converted again.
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
  // Only the file that was converted counts as changed, and only it is listed among the produced
  // files below.
  EXPECT_EQ(changed, 1);
  EXPECT_EQ(freshPart->GetConvertedSize(), 5) << "an up-to-date binary's length is stored";
  // 100 is the fake converter's default size; the 5 above is the length of "12345", read from the
  // binary that was kept.
  EXPECT_EQ(oldPart->GetConvertedSize(), 100);
  EXPECT_EQ(w.manager->GetProducedFiles().GetCount(), 1);
  EXPECT_EQ(w.Lines(), (std::vector<std::string>{"Resource converting...", ""}));

  // A forced run converts both; a MIDI without ids forces itself and every
  // later name.
  w.converters->converted.clear();
  // The last argument forces the conversion, so Fresh is done again although its binary is newer.
  // The unknown name is still passed over without failing the run.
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
  // All three binaries are newer than their sources, so by time alone nothing would be converted.
  // What is converted below is due to the MIDI.
  for (const char* rbf : {"out/A.wav.rbf", "out/Song.mid.rbf", "out/B.wav.rbf"}) {
    w.Write(rbf, "x", 2000);
  }
  w.Add(first, kWave, 1);
  w.Add(midi, kResTypeMidi, 1);
  w.Add(last, kWave, 1);
  C_CUStringList names;
  for (const std::string& n : {first, midi, last}) names.Add(n.c_str());
  // The changed count may be left out by passing null. A.wav comes before the MIDI in the list and
  // is kept; B.wav comes after it and is converted.
  EXPECT_EQ(w.manager->ConvertRbfResources(out.c_str(), &names, nullptr, 0), 1);
  EXPECT_EQ(w.converters->converted, (std::vector<std::string>{"Song.mid", "B.wav"}));
}

TEST(BuildResourceMgr, ABinaryIsCopiedAndAFailureKeepsTheOldTarget) {
  ResourceWorld w;
  const std::string out = w.root + "out/";
  platform::CreateDirectories(out);
  // The length is given because the data holds a zero byte, at which a plain C string would end
  // after three bytes.
  const std::string bin = w.Write("snd/Table.BIN", std::string("\x01\x02\x03\x00\x05", 5), 3000);
  // The resource has the reserve flag but is given no reserved size. For a converted sound that is
  // an error, as ReservedSizeMatrix shows; here none may appear.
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
  // With the size set to -1, a failed run that stored a size all the same would show.
  part->SetConvertedSize(-1);
  w.window.lines.clear();
  // Forced, so that the old binary cannot count as up to date and the missing source is really
  // met.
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
  // The binary is older than its source, so the conversion is tried. The fake writes nothing when
  // it refuses, so "old" can only be there if the manager kept it or put it back.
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

// The example's sound through the chip family's converter: its binary,
// its size and its object; a later conversion that fails keeps that binary.
TEST(BuildResourceMgr, TheFamilysConvertersMakeTheBinaryAndItsObject) {
  // The converter libraries are looked for beside the module: the output
  // folder's stand-ins.
  ScopedModule module(OutputFolderModule());
  ResourceWorld w("K640L330", true);
  const std::string out = w.root + "out/";
  platform::CreateDirectories(out);
  std::string sound;
  ASSERT_TRUE(platform::ReadWholeFile(std::string(va::test::SourceDir()) + "examples/demo/Sounds/Hello.wav",
                                      &sound));
  const std::string wav = w.Write("snd/Hello.wav", sound, 3000);
  I_PrjStatResUIDInfo* part = w.Add(wav, kWave, 0);
  C_CUStringList names;
  names.Add(wav.c_str());
  EXPECT_EQ(w.manager->ConvertRbfResources(out.c_str(), &names, nullptr, 0), 1);
  EXPECT_EQ(w.Lines(), (std::vector<std::string>{"Resource converting...",
                                                 "Process " + wav + " .....", ""}));
  std::string binary;
  ASSERT_TRUE(platform::ReadWholeFile(out + "Hello.wav.rbf", &binary));
  // Four bytes of mark, "WS16", and 1600 bytes of sound make 1604, the size that is stored in the
  // part and placed below.
  ASSERT_EQ(binary.size(), 4u + 1600u);
  EXPECT_EQ(binary.substr(0, 4), "WS16");
  EXPECT_EQ(part->GetConvertedSize(), 1604);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(out),
                          std::filesystem::directory_iterator()),
            1)
      << "nothing is left beside the binary";

  // Placed in one range, the binary becomes the section of its object.
  part->CreateAddrRange("DATA", 1, 0x8000, 1, 0x8000 + 1604 - 1);
  // Mode 2 assembles resources of either memory, and both folders are the same here, so the object
  // lands beside the binary.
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
  // Forced, so the outcome does not depend on the file times. The stored size must stay 1604, in
  // step with the binary that is kept.
  EXPECT_EQ(w.manager->ConvertRbfResources(out.c_str(), &names, nullptr, 1), 0);
  std::string kept;
  ASSERT_TRUE(platform::ReadWholeFile(out + "Hello.wav.rbf", &kept));
  EXPECT_EQ(kept, binary);
  EXPECT_EQ(part->GetConvertedSize(), 1604);
  const std::vector<std::string> errors = w.window.Texts(OUTPUT_ERROR);
  ASSERT_FALSE(errors.empty());
  // Only the last error is compared, since other errors may come before the manager's own.
  EXPECT_EQ(errors.back(), "Error: " + wav + " resource converting failed!!");
  EXPECT_FALSE(platform::FileExists(out + "Hello.wav.rbf.old"));
  EXPECT_FALSE(platform::FileExists(out + "Hello.wav.rbf.new"));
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
  // Both sources would become out/Hello.wav.rbf. The first is converted, the second is refused
  // before it reaches the converter, and the run as a whole fails.
  EXPECT_EQ(w.manager->ConvertRbfResources(out.c_str(), &names, nullptr, 0), 0);
  EXPECT_EQ(w.converters->converted, std::vector<std::string>{"Hello.wav"});
  const std::vector<std::string> errors = w.window.Texts(OUTPUT_ERROR);
  ASSERT_EQ(errors.size(), 1u);
  // The one error names both full paths, since the file name alone would not tell the two apart.
  EXPECT_NE(errors[0].find(a), std::string::npos);
  EXPECT_NE(errors[0].find(b), std::string::npos);
}

TEST(BuildResourceMgr, ReservedSizeMatrix) {
  // A reserved size of -1 or 0 counts as not defined: an error without auto-reserve, while with it
  // the converted size is taken and a warning given. A size equal to the reserved one fits. With
  // 99 reserved for 100 bytes the run fails in both modes, and auto-reserve does not raise a size
  // that was already defined. The 100 in each row is what the fake converter writes.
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
    // Set before the run, because the check reads it and, with auto-reserve, may replace it.
    part->SetReservedSize(c.reserved);
    w.manager->m_autoReserve = c.autoReserve;
    C_CUStringList names;
    names.Add(wav.c_str());
    const std::string what = std::to_string(c.autoReserve) + "/" + std::to_string(c.reserved);
    EXPECT_EQ(w.manager->ConvertRbfResources(out.c_str(), &names, nullptr, 0), c.result) << what;
    std::vector<std::string> found;
    for (const Line& line : w.window.lines) {
      // The progress lines are of the info kind and are left out, so only a warning or an error
      // remains to be compared.
      if (line.kind != OUTPUT_INFO) found.push_back(line.text);
    }
    std::vector<std::string> expected;
    if (*c.line) {
      char text[512];
      // The row's text is a format with one place for the path, which is known only now that the
      // temporary folder exists.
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

TEST(BuildResourceMgr, AssembleRbfFoldersByModeAndMemory) {
  // Mode 0 takes internal resources, 1 external ones and 2 both. The object of an internal
  // resource goes beside its binary in the first folder, that of an external one into the second.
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
    // With flags 0 it is not marked for assembly, so it must not appear in any mode.
    w.Add("/snd/Unmarked.wav", kWave, 4, 0, 0);
    EXPECT_EQ(w.manager->AssembleRbf("rbf/", "obj/", nullptr, c.mode), 1) << c.mode;
    std::vector<std::pair<std::string, std::string>> got = w.converters->assembled;
    // The order in which the resources are visited is not part of the check, so both lists are
    // sorted.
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
  // Differs from the resource's "/snd/A.wav" in case only and must still find it. The missing name
  // after it is passed over.
  names.Add("/snd/a.wav");
  names.Add("/snd/Missing.wav");
  w.manager->MarkForAssembly(names);
  EXPECT_EQ(part->GetFlagsWord() & kResFlagAssemble, kResFlagAssemble);

  w.manager->GetFileList(0).Add("x.asm");
  C_CUStringList back;
  back.Add("x.asm");
  back.Add("y.asm");
  // "x.asm" is already in the list and is not added twice, so the count is 2 and not 3.
  w.manager->AddFileList(0, &back);
  EXPECT_EQ(w.manager->GetFileList(0).GetCount(), 2);
  w.manager->ClearFileLists();
  EXPECT_EQ(w.manager->GetFileList(0).GetCount(), 0);
}

// The IDT checker is bound to what the reader read, for the project's
// chip, and finds the table's sound files beside the table.
TEST(BuildResourceMgr, TheIdtCheckerLooksBesideTheTableItWasGiven) {
  ScopedModule module(OutputFolderModule());
  ResourceWorld w("K640L330", true);
  void* object = nullptr;
  ASSERT_TRUE(w.hub.QueryInterface(kHubCueWeaveInfo, &object) && object);
  static_cast<I_CueWeaveInfoMgr2*>(object)->SetSystemClockFrequency(6144000);
  static_cast<I_CueWeaveInfoMgr2*>(object)->SetExtraValue1(1);
  const std::string demo = std::string(va::test::SourceDir()) + "examples/demo/";
  std::string table, sound;
  ASSERT_TRUE(platform::ReadWholeFile(demo + "Instruments.idt", &table));
  const std::string idt = w.Write("tables/Instruments.idt", table);
  // The sounds are copied below the temporary table's folder under the same relative names. The
  // path expected further down lies there and not in the demo folder, which shows that the lookup
  // starts from the table.
  for (const char* name : {"Sounds/PianoLow.wav", "Sounds/PianoHigh.wav"}) {
    ASSERT_TRUE(platform::ReadWholeFile(demo + name, &sound));
    w.Write(std::string("tables/") + name, sound);
  }
  EXPECT_EQ(w.manager->CheckIdtFile(idt.c_str()), 1);
  C_IDTCheck720x* checker = w.manager->GetIdtChecker();
  ASSERT_NE(checker, nullptr);
  // Limits must be there before CheckInstrument can judge the instrument by them.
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
  // The same pointer as before: the refused table neither removed nor replaced the checker.
  EXPECT_EQ(w.manager->GetIdtChecker(), checker);
}

TEST(BuildResourceMgr, AReaderLibraryWithoutItsServiceIsMissing) {
  // One folder has a library whose factory gives no service, the other has no library at all. Both
  // must end the same way: result 0, no reader kept, and one message box.
  struct Case {
    const char* what;
    std::string folder;
  } cases[] = {
      {"the factory gives no service", va::test::BuildlibsDir("idtscan/")},
      {"no library", va::test::BuildlibsDir("nowhere/")},
  };
  for (const Case& c : cases) {
    // Takes the message boxes in place of the screen, so the test can count them and compare their
    // text.
    BoxRecorder boxes;
    ResourceWorld w;
    w.manager->SetLibraryFolder(c.folder.c_str());
    EXPECT_EQ(w.manager->CheckIdtFile("/p/Talk.idt"), 0) << c.what;
    EXPECT_FALSE(w.manager->HasIdtscan()) << c.what;
    ASSERT_EQ(boxes.boxes.size(), 1u) << c.what;
    // The text starts with the folder that was set, its closing slash included, followed directly
    // by the library's name.
    EXPECT_EQ(boxes.boxes[0], c.folder +
                                  "Idtscan.Dll: ZIZ Ovozod not found !! Please specify ZIZ Ovozod "
                                  "location!");
    // A second check tries again and says so again; nothing is called on
    // a service that is not there.
    EXPECT_EQ(w.manager->CheckIdtFile("/p/Talk.idt"), 0) << c.what;
    EXPECT_EQ(boxes.boxes.size(), 2u) << c.what;
  }
}
