// The chip-information interfaces, the real Partfacts stand-in with the
// shipped chip table, and C_PartfactsLoader.
#include "interfaces/outside/ChipInfo.h"

#include "ScratchFolder.h"
#include "VtableSlot.h"
#include "common/CUUtil.h"
#include "common/ChipPropertyLoader.h"
#include "common/ModuleHandle.h"
#include "common/PartfactsLoader.h"
#include "common/ResFileTypes.h"
#include "platform/MessageBox.h"
#include "platform/Module.h"
#include "platform/Path.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// ---- Slot numbers -------------------------------------------------------------

TEST(ChipInfoSlots, ServiceAndItemSlotsKeepTheirNumbers) {
  // Each number is the method's position in the virtual table. Inserting, removing or reordering
  // virtual methods shifts the ones declared after them, and a library built against the former
  // layout would then be entered at the wrong method. New methods therefore have to leave these
  // positions as they are.
  EXPECT_EQ(VtableSlot(&I_ChipInfoService::Release), 1u);
  EXPECT_EQ(VtableSlot(&I_ChipInfoService::Initialize), 2u);
  EXPECT_EQ(VtableSlot(&I_ChipInfoService::FindChipItem), 3u);
  EXPECT_EQ(VtableSlot(&I_ChipInfoService::GetRelatedChips), 4u);
  EXPECT_EQ(VtableSlot(&I_ChipInfoService::GetChipCount), 46u);
  EXPECT_EQ(VtableSlot(&I_ChipInfoService::ListChipNames), 47u);
  EXPECT_EQ(VtableSlot(&I_ChipInfoService::SetListStart), 48u);
  EXPECT_EQ(VtableSlot(&I_ChipInfoService::GetToolLibrary), 60u);
  EXPECT_EQ(VtableSlot(&I_ChipInfoService::GetPrecodeOption), 62u);
  EXPECT_EQ(VtableSlot(&I_ChipInfoService::GetFamily), 63u);
  EXPECT_EQ(VtableSlot(&I_ChipInfoService::GetChipId), 64u);
  EXPECT_EQ(VtableSlot(&I_ChipInfoService::IsOtpPart), 66u);
  EXPECT_EQ(VtableSlot(&I_ChipInfoService::GetCounterpart), 72u);

  EXPECT_EQ(VtableSlot(&I_ChipItem::Release), 0u);
  EXPECT_EQ(VtableSlot(&I_ChipItem::QueryInterface), 1u);
  EXPECT_EQ(VtableSlot(&I_ChipItem::GetRomTail), 6u);
  EXPECT_EQ(VtableSlot(&I_ChipItem::GetProgramStart), 8u);
  EXPECT_EQ(VtableSlot(&I_ChipItem::GetFirstExtAddress), 9u);
  EXPECT_EQ(VtableSlot(&I_ChipItem::GetChipId), 19u);
  EXPECT_EQ(VtableSlot(&I_ChipItem::GetRomSize), 20u);
  EXPECT_EQ(VtableSlot(&I_ChipItem::GetExtRomSize), 21u);
  EXPECT_EQ(VtableSlot(&I_ChipItem::GetBankCount), 24u);
  EXPECT_EQ(VtableSlot(&I_ChipItem::GetExtBankCount), 25u);
  EXPECT_EQ(VtableSlot(&I_ChipItem::GetBankFirstAddress), 26u);
  EXPECT_EQ(VtableSlot(&I_ChipItem::GetBankLastAddress), 27u);
  EXPECT_EQ(VtableSlot(&I_ChipItem::GetReservedRanges), 29u);
  EXPECT_EQ(VtableSlot(&I_ChipAddrRange::GetEnd), 1u);
}

TEST(ChipInfoSlots, InterfaceSlotsKeepTheirNumbers) {
  EXPECT_EQ(VtableSlot(&I_ChipPinInfo::GetOutputBlockSize), 4u);
  struct Case {
    size_t slot, expected;
  } cases[] = {
      {VtableSlot(&I_ChipInfo::GetEquationOption), 10},
      {VtableSlot(&I_ChipInfo::GetVolumeLimits), 11},
      {VtableSlot(&I_ChipInfo::GetRamSize), 12},
      {VtableSlot(&I_ChipInfo::GetKeyInputGroups), 15},
      {VtableSlot(&I_ChipInfo::GetOutputGroups), 19},
      {VtableSlot(&I_ChipInfo::GetSynthPinGroups), 23},
      {VtableSlot(&I_ChipInfo::GetStoragePinGroups), 25},
      {VtableSlot(&I_ChipInfo::GetRamRanges), 26},
      {VtableSlot(&I_ChipInfo::GetFlexpinRamLocation), 27},
      {VtableSlot(&I_ChipInfo::GetLibraryRecord), 28},
      {VtableSlot(&I_ChipInfo::GetOptionalFunctions), 29},
      {VtableSlot(&I_ChipInfo::GetSpeechChannelNames), 33},
      {VtableSlot(&I_ChipInfo::GetMidiChannelNames), 34},
      {VtableSlot(&I_ChipInfo::GetSynthFormats), 35},
      {VtableSlot(&I_ChipInfo::GetResClass), 36},
      {VtableSlot(&I_ChipInfo::GetDefaultSpeechChannel), 37},
      {VtableSlot(&I_ChipInfo::GetDefaultMidiChannel), 38},
      {VtableSlot(&I_ChipInfo::GetAudioExtensions), 39},
      {VtableSlot(&I_ChipInfo::GetOtherExtensions), 41},
      {VtableSlot(&I_ChipInfo::GetKernelRam), 43},
      {VtableSlot(&I_ChipInfo::GetKeyInputPortRam), 45},
      {VtableSlot(&I_ChipInfo::GetKeyOutputPortRam), 48},
      {VtableSlot(&I_ChipInfo::GetParserLibrary), 49},
      {VtableSlot(&I_ChipInfo::GetKeyScanBaseRam), 52},
      {VtableSlot(&I_ChipInfo::GetRandomRangeRam), 54},
      {VtableSlot(&I_ChipInfo::FindSynthLibrary), 55},
      {VtableSlot(&I_ChipInfo::GetMaxSampleRate), 56},
      {VtableSlot(&I_ChipInfo::GetChannelCounts), 57},
      {VtableSlot(&I_ChipInfo::GetDefaultVelocity), 58},
      {VtableSlot(&I_ChipInfo::GetIceKeyPrefix), 60},
      {VtableSlot(&I_ChipInfo::GetIceOutputPrefix), 62},
      {VtableSlot(&I_ChipInfo::GetRandomRangeVarRam), 63},
      {VtableSlot(&I_ChipInfo2::GetEvoChannelNames), 2},
      {VtableSlot(&I_ChipInfo2::GetDefaultText3), 3},
      {VtableSlot(&I_ChipSynthFormats::GetChannelTypeCodes), 5},
      {VtableSlot(&I_ChipSynthLibInfo::GetBzMSwitch), 1},
      {VtableSlot(&I_ChipSynthLibInfo::GetFlags), 11},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(cases[i].slot, cases[i].expected) << "case " << i;
  }
}

// ---- Fixture: the real stand-in, loaded fresh ---------------------------------------

std::vector<std::string> Texts(I_CUStringList* list) {
  std::vector<std::string> texts;
  for (int32_t i = 0; list && i < list->GetCount(); ++i) texts.push_back(list->GetAt(i));
  return texts;
}
using Strings = std::vector<std::string>;

// Copies the stand-in and its files into a folder of its own.
void CopyStandIn(const std::string& from, const std::string& to) {
  // The folder and the file name are joined as they are, so both folders must end with a
  // separator. The copy has a path of its own, which lets a test load it as a second library and
  // replace its chip table without touching the shipped files.
  for (const char* name : {"Partfacts.so", "Partfacts.cfg", "ChipProperty.cfg", "ChipPropertyOTP.cfg"}) {
    std::filesystem::copy_file(from + name, to + name,
                               std::filesystem::copy_options::overwrite_existing);
  }
}

// A test variant of the stand-in, built into a folder beside the test
// executable ("only-create", "no-entry", "no-properties").
std::string VariantFolder(const char* variant) {
  return platform::GetModuleFolder(nullptr) + "partfacts-" + variant + "/";
}

// Starts each test with no library held by C_PartfactsLoader and records message boxes in the
// order they are raised. The loader's state is shared by its objects, so a library left over from
// one test would be seen by the next one; SetUp and TearDown therefore both unload.
class PartfactsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CUInitModule(platform::ModuleFromAddress(reinterpret_cast<const void*>(&Texts)));
    C_PartfactsLoader::Unload();
    // The answerer holds this fixture's address, so TearDown has to remove it before the fixture
    // is destroyed. Answering with defaultId acts as pressing the default button, which lets the
    // code under test go on without a user.
    platform::SetMessageBoxAnswerer([this](const platform::MessageBoxRequest& box) {
      boxes.push_back(box);
      return box.defaultId;
    });
  }
  void TearDown() override {
    C_PartfactsLoader::Unload();
    platform::SetMessageBoxAnswerer(nullptr);
  }

  // The service of the shipped library and table.
  I_ChipInfoService* Service() {
    // The loader object ends with this method but the library stays loaded, so the returned
    // pointer is good until Unload or a load from another folder. EXPECT is used because gtest's
    // ASSERT macros need a function returning void.
    C_PartfactsLoader loader;
    EXPECT_EQ(loader.LoadFrom(nullptr, va::test::BinDir()), 1);
    return loader.GetInstance();
  }

  std::vector<platform::MessageBoxRequest> boxes;
};

// Releases a chip item at the end of a scope.
struct Item {
  // Takes over the caller's reference; with null nothing is released. An Item must not be copied,
  // because both copies would release the same chip item. Its scope has to end before the library
  // is unloaded, since Release runs code of that library; a local in the test body ends before
  // TearDown.
  explicit Item(I_ChipItem* item) : p(item) {}
  ~Item() {
    if (p) p->Release();
  }
  I_ChipItem* operator->() const { return p; }
  I_ChipItem* p;
};

// ---- The shipped chip table ------------------------------------------------------------

TEST_F(PartfactsTest, EveryPrefixTheCodeTellsApartHasAChip) {
  I_ChipInfoService* service = Service();
  ASSERT_NE(service, nullptr);
  uint32_t count = service->GetChipCount();
  // The list takes 20 bytes a chip, separators and terminator included. The filler is not zero, so
  // a missing terminator would not be hidden by the buffer's own content.
  std::vector<char> buffer(count * 20, '\x7f');
  ASSERT_EQ(service->SetListStart(0), 1);
  // The first argument limits the number of names and 0 means no limit. The call is given no
  // buffer size, so the caller must have made room beforehand.
  ASSERT_EQ(service->ListChipNames(0, 0, buffer.data()), count);
  C_CUStringList names;
  SplitToStringList(buffer.data(), &names);
  ASSERT_EQ(static_cast<uint32_t>(names.GetCount()), count);

  const char* const prefixes[] = {
      "R210", "R230", "R280", "R830", "R830C", "R630", "R640", "R640D", "R640C", "R640J",
      "R640C000", "R720", "R720D", "R720C", "R720L", "R720S", "R720V", "R720A", "R720B",
      "R720L020", "R720L030", "R720L100", "R720L150", "R720L170", "R680", "R370", "R380",
      "R390", "R390P", "R390P116", "R840", "R840C", "K310", "K370A090", "K390", "K630",
      "K630LP", "K640", "K640L", "K640H000", "K720", "K720H", "K720J", "K720H000", "K720H250",
      "K720J250", "K720L", "K720LP", "K840", "R55QD41"};
  for (const char* prefix : prefixes) {
    bool found = false;
    for (int32_t i = 0; i < names.GetCount() && !found; ++i) {
      found = platform::CompareNoCaseN(names.GetAt(i), prefix, std::strlen(prefix)) == 0;
    }
    EXPECT_TRUE(found) << prefix;
  }
}

TEST_F(PartfactsTest, ChipsOfEachFamilyAnswerTheirFacts) {
  I_ChipInfoService* service = Service();
  ASSERT_NE(service, nullptr);
  // The internal ROM size is the bank count times 0x8000: 16 banks give 0x80000 for R720D, whose
  // 128 external banks give 0x400000. K640L330 and K720L330 have the same chip ID although their
  // names differ.
  struct Case {
    const char* chip;
    uint32_t id, romSize, banks, extBanks, extRomSize;
  } cases[] = {
      {"r210a", 0x02100001, 0x8000, 1, 0, 0},
      {"R720D", 0x07200D00, 0x80000, 16, 128, 128 * 0x8000},
      {"R640C000", 0x0640C000, 0x40000, 8, 64, 64 * 0x8000},
      {"K640H000", 0x06406000, 0x100000, 32, 64, 64 * 0x8000},
      {"K640L330", 0x06407330, 0x100000, 32, 64, 64 * 0x8000},
      {"K720L330", 0x06407330, 0x100000, 32, 64, 64 * 0x8000},
      {"K630LP320", 0x06307320, 0x100000, 32, 0, 0},
      {"K720LP322", 0x17207322, 0x100000, 32, 0, 0},
      {"K720H250", 0x07206250, 0x80000, 16, 128, 128 * 0x8000},
      {"R840C", 0x08400C00, 0x40000, 8, 256, 256 * 0x8000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chip);
    Item item(service->FindChipItem(c.chip));
    ASSERT_NE(item.p, nullptr);
    EXPECT_EQ(item->GetChipId(), c.id);
    EXPECT_EQ(service->GetChipId(c.chip), c.id);
    EXPECT_EQ(item->GetRomSize(), c.romSize);
    EXPECT_EQ(item->GetBankCount(), c.banks);
    EXPECT_EQ(item->GetExtBankCount(), c.extBanks);
    EXPECT_EQ(item->GetExtRomSize(), c.extRomSize);
  }
}

// The sizes the item gives agree with its banks, for every chip of the table.
TEST_F(PartfactsTest, RomSizesAgreeWithTheBanksForEveryChip) {
  I_ChipInfoService* service = Service();
  ASSERT_NE(service, nullptr);
  std::vector<char> buffer(service->GetChipCount() * 20);
  service->SetListStart(0);
  service->ListChipNames(0, 0, buffer.data());
  C_CUStringList names;
  SplitToStringList(buffer.data(), &names);
  for (int32_t i = 0; i < names.GetCount(); ++i) {
    SCOPED_TRACE(names.GetAt(i));
    Item item(service->FindChipItem(names.GetAt(i)));
    ASSERT_NE(item.p, nullptr);
    uint64_t internal = 0;
    for (uint32_t bank = 0; bank < item->GetBankCount(); ++bank) {
      uint32_t first = 0, last = 0;
      ASSERT_EQ(item->GetBankFirstAddress(bank, &first), 1);
      ASSERT_EQ(item->GetBankLastAddress(bank, &last), 1);
      // The last address belongs to the bank, hence the 1: 0x8000 to 0xFFFF makes 0x8000 bytes.
      internal += last - first + 1;
    }
    EXPECT_EQ(internal, item->GetRomSize());
    uint32_t extBank = 0, extOffset = 0;
    // External banks do not follow on from the internal ones; their numbers start at the bank
    // reported here, 0x80 for R720D. For a chip without external banks the loop below does not
    // run, and the sum 0 must equal the reported size.
    item->GetFirstExtAddress(&extBank, &extOffset);
    uint64_t external = 0;
    for (uint32_t n = 0; n < item->GetExtBankCount(); ++n) {
      uint32_t first = 0, last = 0;
      ASSERT_EQ(item->GetBankFirstAddress(extBank + n, &first), 1);
      ASSERT_EQ(item->GetBankLastAddress(extBank + n, &last), 1);
      external += last - first + 1;
    }
    EXPECT_EQ(external, item->GetExtRomSize());
    uint32_t tailStart = 0, tailSize = 0;
    item->GetRomTail(&tailStart, &tailSize);
    // The tail ends where the ROM ends. A part without a tail must therefore report the ROM size
    // as its start with size 0, not a start of 0.
    EXPECT_EQ(tailStart + tailSize, item->GetRomSize());
    uint32_t high = 0, low = 0;
    item->GetProgramStart(&high, &low);
    EXPECT_LT(high * 65536 + low, item->GetRomSize());
  }
}

TEST_F(PartfactsTest, BanksTheChipDoesNotHaveAreRefused) {
  Item item(Service()->FindChipItem("R720D"));
  // The odd start value shows that a refused call leaves the output alone. R720D has external
  // banks 0x80 to 0xFF, so 0x80 + 128 = 0x100 is the first number past them.
  uint32_t address = 0xDEAD;
  EXPECT_EQ(item->GetBankFirstAddress(16, &address), 0);  // banks 0..15, external from 0x80
  EXPECT_EQ(item->GetBankLastAddress(0x80 + 128, &address), 0);
  EXPECT_EQ(address, 0xDEADu);
  uint32_t first = 0;
  EXPECT_EQ(item->GetBankFirstAddress(0x80, &first), 1);
  EXPECT_EQ(first, 0x8000u);
}

TEST_F(PartfactsTest, OtpPartNamesItsPrecodeSizeAndItsMaskRomPart) {
  I_ChipInfoService* service = Service();
  Item otp(service->FindChipItem("K630LP320"));
  ASSERT_NE(otp.p, nullptr);
  uint32_t start = 0, size = 0;
  EXPECT_EQ(otp->GetRomTail(&start, &size), 1);
  // The pre-code image: ROM size less the tail, the length the converter's
  // chip record expects for chip ID 0x6307320.
  EXPECT_EQ(otp->GetRomSize() - size, 0xFF800u);
  // The answer has three values: 1 for an OTP part, 0 for other parts, -1 for an unknown chip.
  // Testing it as a plain condition would take an unknown chip for an OTP part.
  EXPECT_EQ(service->IsOtpPart("K630LP320"), 1);
  EXPECT_EQ(service->IsOtpPart("K630H320"), 0);
  EXPECT_EQ(service->IsOtpPart("NOSUCHCHIP"), -1);
  char text[32];
  EXPECT_EQ(service->GetCounterpart("k630lp320", text, sizeof text), 8u);
  EXPECT_STREQ(text, "K630H320");
  EXPECT_EQ(service->GetPrecodeOption("K630LP320", text, sizeof text), 9u);
  EXPECT_STREQ(text, "K630LP320");
  EXPECT_EQ(service->GetFamily("K630LP320", text, sizeof text), 6u);
  EXPECT_STREQ(text, "K630LP");
}

TEST_F(PartfactsTest, RelatedChipsBySameBodyAndByCounterpart) {
  I_ChipInfoService* service = Service();
  C_CUStringList list;
  // The third argument picks the kind of relation and the last one whether the chip itself is
  // listed: here K640L330 comes back with K720L330, while K630H320 is left out of its own list
  // below.
  EXPECT_EQ(service->GetRelatedChips("K640L330", &list, kChipRelSameBody, kChipRelIncludeSelf), 2);
  EXPECT_EQ(Texts(&list), (Strings{"K640L330", "K720L330"}));
  C_CUStringList otp;
  EXPECT_EQ(service->GetRelatedChips("K630H320", &otp, kChipRelOtpMaskRom, 0), 1);
  EXPECT_EQ(Texts(&otp), (Strings{"K630LP320"}));
  C_CUStringList none;
  EXPECT_EQ(service->GetRelatedChips("NOSUCHCHIP", &none, 3, 2), 0);
  EXPECT_EQ(none.GetCount(), 0);
}

// The names of every chip of the table, in table order.
std::vector<std::string> ChipNames(I_ChipInfoService* service) {
  std::vector<char> buffer(service->GetChipCount() * 20 + 1);
  // The start is a setting of the service, not an argument of the list call, so it is set here in
  // case an earlier caller left it elsewhere.
  service->SetListStart(0);
  service->ListChipNames(0, 0, buffer.data());
  C_CUStringList names;
  SplitToStringList(buffer.data(), &names);
  return Texts(&names);
}

bool StartsWithNoCase(const std::string& text, const std::string& prefix) {
  return text.size() >= prefix.size() &&
         platform::CompareNoCaseN(text.c_str(), prefix.c_str(), prefix.size()) == 0;
}

// Rules every chip of the table keeps, so that chips added later cannot
// contradict the callers: the family token is the start of the name, the
// chip IDs of the K families lie in the ranges the pre-code converter and
// the object images expect, and OTP parts and their mask-ROM parts name
// each other.
TEST_F(PartfactsTest, EveryChipKeepsTheRulesOfItsNameAndItsOtpPair) {
  I_ChipInfoService* service = Service();
  ASSERT_NE(service, nullptr);
  // Checked in this order; the first prefix that matches decides.
  struct IdRange {
    const char* prefix;
    uint32_t high;  // chip ID & 0xFFFFF000
  } ranges[] = {
      {"K720LP", 0x17207000}, {"K630LP", 0x06307000}, {"K640H", 0x06406000},
      {"K640L", 0x06407000},  {"K720L", 0x06407000},
  };
  std::vector<std::string> names = ChipNames(service);
  ASSERT_EQ(names.size(), service->GetChipCount());
  int otpParts = 0;
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    Item item(service->FindChipItem(name.c_str()));
    ASSERT_NE(item.p, nullptr);
    EXPECT_EQ(service->GetChipId(name.c_str()), item->GetChipId());
    char family[32] = {};
    EXPECT_GT(service->GetFamily(name.c_str(), family, sizeof family), 0u);
    EXPECT_TRUE(StartsWithNoCase(name, family)) << family;
    for (const IdRange& range : ranges) {
      if (!StartsWithNoCase(name, range.prefix)) continue;
      EXPECT_EQ(item->GetChipId() & 0xFFFFF000u, range.high) << range.prefix;
      // Stopping at the first match is needed because K720LP names also start with K720L, whose
      // range is 0x06407000; K720LP322 with its ID 0x17207322 would fail there. For the same
      // reason the longer prefix has to stay ahead of the shorter one in the table.
      break;
    }

    int32_t otp = service->IsOtpPart(name.c_str());
    // This rules out -1 before otp is used as a number below, in the sum and in 1 - otp.
    ASSERT_TRUE(otp == 0 || otp == 1);
    uint32_t tailStart = 0, tailSize = 0;
    item->GetRomTail(&tailStart, &tailSize);
    EXPECT_EQ(tailSize > 0, otp == 1) << "only an OTP part keeps a ROM tail";
    char option[32] = {};
    EXPECT_EQ(service->GetPrecodeOption(name.c_str(), option, sizeof option) > 0, otp == 1);
    char counterpart[32] = {};
    // Length 0 means no counterpart. That is allowed for a part that is not OTP, and there is then
    // no pair to check.
    if (service->GetCounterpart(name.c_str(), counterpart, sizeof counterpart) == 0) {
      EXPECT_EQ(otp, 0) << "an OTP part names its mask-ROM part";
      continue;
    }
    otpParts += otp;
    // The two parts of a pair must have opposite states: 1 - 1 = 0 for the counterpart of an OTP
    // part, 1 - 0 = 1 the other way. An unknown counterpart answers -1 and fails too.
    EXPECT_EQ(service->IsOtpPart(counterpart), 1 - otp) << counterpart;
    // The way back must end at the start: K630LP320 names K630H320, which must name K630LP320
    // again.
    char back[32] = {};
    service->GetCounterpart(counterpart, back, sizeof back);
    EXPECT_EQ(platform::CompareNoCase(back, name.c_str()), 0) << counterpart << " names " << back;
  }
  // Without this floor a table that lost its OTP parts would pass, since the pair checks would not
  // run.
  EXPECT_GE(otpParts, 1);
}

// The two shipped files describe the same chips: every chip of
// "ChipProperty.cfg" (with its include file) is in the chip table, with the
// same ROM size, the same OTP state and the same mask-ROM part.
TEST_F(PartfactsTest, ChipPropertiesAgreeWithTheChipTable) {
  I_ChipInfoService* service = Service();
  ASSERT_NE(service, nullptr);
  // Chips are read through ChipProperty.cfg even when their section stands in ChipPropertyOTP.cfg,
  // so the include is exercised as well.
  const std::string propertyFile = std::string(va::test::BinDir()) + "ChipProperty.cfg";
  C_ChipPropertyLoader& properties = C_ChipPropertyLoader::Instance();
  int checked = 0;
  for (const char* file : {"ChipProperty.cfg", "ChipPropertyOTP.cfg"}) {
    // This reader lists the section names; the values under test come from the property loader.
    C_CUIniFile ini;
    ASSERT_TRUE(ini.LoadFile((std::string(va::test::BinDir()) + file).c_str())) << file;
    for (int i = 0; i < ini.GetSectionCount(); ++i) {
      std::string name = ini.GetSectionName(i);
      if (name == "ItemPropInclude" || StartsWithNoCase(name, "BODY_")) continue;
      SCOPED_TRACE(name);
      ++checked;
      I_ItemProperty* chip = properties.LoadChipItem(propertyFile.c_str(), name.c_str());
      ASSERT_EQ(chip->IsValid(), 1);
      Item item(service->FindChipItem(name.c_str()));
      ASSERT_NE(item.p, nullptr) << "not in the chip table";
      // RomKB counts units of 1024 bytes: 1024 for K630LP320 is 0x100000.
      EXPECT_EQ(static_cast<uint32_t>(chip->GetNumber("RomKB")) * 1024, item->GetRomSize());
      int32_t otp = service->IsOtpPart(name.c_str());
      EXPECT_EQ(chip->GetNumber("Otp") == 1, otp == 1);  // a missing key reads -1
      EXPECT_EQ(chip->IsA("BODY_K630LP320"), otp) << "OTP parts end with the pre-code converter";
      // A chip with no MaskRomPart key must give an item whose IsValid is 0, not a null pointer.
      // That lets the next line compare IsValid directly with otp, which is 0 or 1.
      I_ItemProperty* maskRom = chip->GetItem("MaskRomPart");
      EXPECT_EQ(maskRom->IsValid(), otp);
      if (otp == 1) {
        char counterpart[32] = {};
        service->GetCounterpart(name.c_str(), counterpart, sizeof counterpart);
        EXPECT_STREQ(maskRom->GetName(), counterpart);
        EXPECT_STREQ(chip->GetValue("PrecodeTool"), "K630LP");
      }
    }
  }
  EXPECT_GE(checked, 4);
  EXPECT_TRUE(boxes.empty());
}

TEST_F(PartfactsTest, ToolLibrariesAreNamedPerChip) {
  I_ChipInfoService* service = Service();
  char name[64];
  EXPECT_EQ(service->GetToolLibrary("R720D", kChipToolAssembler, name, sizeof name), 11u);
  EXPECT_STREQ(name, "Asm720x.dll");
  service->GetToolLibrary("K720H000", kChipToolClock, name, sizeof name);
  EXPECT_STREQ(name, "GClkK720H.dll");
  service->GetToolLibrary("R640D100", kChipToolRamPlan, name, sizeof name);
  EXPECT_STREQ(name, "Ramplan640D.dll");
  EXPECT_EQ(service->GetToolLibrary("R720D", 99, name, sizeof name), 0u);
  EXPECT_EQ(service->GetToolLibrary("NOSUCHCHIP", kChipToolLinker, name, sizeof name), 0u);
  EXPECT_STREQ(name, "");
  // A text longer than the buffer is cut and its whole length returned.
  char small[4];
  // Four bytes hold "L72" and the terminator, while the return value is the 9 of the whole name. A
  // result that reaches the buffer size tells the caller that the text was cut.
  EXPECT_EQ(service->GetToolLibrary("R720D", kChipToolLinker, small, sizeof small), 9u);
  EXPECT_STREQ(small, "L72");
}

TEST_F(PartfactsTest, ChipListStaysWithinCountTimesTwentyBytes) {
  I_ChipInfoService* service = Service();
  uint32_t count = service->GetChipCount();
  ASSERT_GT(count, 40u);
  // Sixteen filler bytes follow the promised count * 20, and the first of them is checked for an
  // overrun.
  std::vector<char> buffer(count * 20 + 16, '\x7f');
  ASSERT_EQ(service->SetListStart(0), 1);
  service->ListChipNames(0, 0, buffer.data());
  EXPECT_LE(std::strlen(buffer.data()) + 1, count * 20);
  EXPECT_EQ(buffer[count * 20], '\x7f');

  // A start of count + 1 is refused. Starting at count - 2 leaves two names, so the start counts
  // chips, not bytes.
  EXPECT_EQ(service->SetListStart(count + 1), 0);
  ASSERT_EQ(service->SetListStart(count - 2), 1);
  EXPECT_EQ(service->ListChipNames(0, 0, buffer.data()), 2u);
  ASSERT_EQ(service->SetListStart(0), 1);
  // A limit of 2 gives two names; the single comma found afterwards shows that the separator
  // stands between names and not after the last.
  EXPECT_EQ(service->ListChipNames(2, 0, buffer.data()), 2u);
  EXPECT_EQ(std::count(buffer.data(), buffer.data() + std::strlen(buffer.data()), ','), 1);
}

TEST_F(PartfactsTest, UnknownChipAndMissingInterfaces) {
  I_ChipInfoService* service = Service();
  EXPECT_EQ(service->FindChipItem("NOSUCHCHIP"), nullptr);
  EXPECT_EQ(service->FindChipItem(nullptr), nullptr);
  // This chip is in the table but answers interface 7 and not 3 or 4, so a found chip is no
  // promise of an interface and a query result needs a null check.
  Item bare(service->FindChipItem("R290A"));
  ASSERT_NE(bare.p, nullptr);
  // out starts with its own address, a value that is not null, so the check below proves that the
  // failed query cleared it.
  void* out = &out;
  EXPECT_EQ(bare->QueryInterface(kChipInfoId, &out), 0);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(QueryServiceInterface3(bare.p), nullptr);
  EXPECT_EQ(QueryServiceInterface4(bare.p), nullptr);
  EXPECT_NE(QueryServiceInterface7(bare.p), nullptr);
  EXPECT_EQ(QueryServiceInterface(bare.p, 5), nullptr);
  EXPECT_EQ(QueryServiceInterface(nullptr, kChipInfoId), nullptr);
}

TEST_F(PartfactsTest, ReservedRangesAreAListOfRanges) {
  I_ChipInfoService* service = Service();
  Item r720(service->FindChipItem("R720D"));
  // R720D has one range from 0x8000 to 0x80FF and one from 0xFFFA. A chip without reserved ranges
  // returns null instead of an empty list, as K640H000 does below.
  I_ChipAddrRangeList* ranges = r720->GetReservedRanges();
  ASSERT_NE(ranges, nullptr);
  ASSERT_EQ(ranges->GetCount(), 2);
  EXPECT_EQ(ranges->GetAt(0)->GetStart(), 0x8000);
  EXPECT_EQ(ranges->GetAt(0)->GetEnd(), 0x80FF);
  EXPECT_EQ(ranges->GetAt(1)->GetStart(), 0xFFFA);
  Item k640(service->FindChipItem("K640H000"));
  EXPECT_EQ(k640->GetReservedRanges(), nullptr);
}

TEST_F(PartfactsTest, PinInformationAddsUpAndGroupsStayOnThePins) {
  Item item(Service()->FindChipItem("K720H000"));
  I_ChipPinInfo* pins = QueryServiceInterface3(item.p);
  I_ChipInfo* info = QueryServiceInterface4(item.p);
  ASSERT_NE(pins, nullptr);
  ASSERT_NE(info, nullptr);
  // Pin numbers in the groups count over input, I/O and output pins together, so this sum is the
  // bound for the first and last pin of a group.
  uint32_t total = pins->GetInputPinCount() + pins->GetIoPinCount() + pins->GetOutputPinCount();
  EXPECT_EQ(total, 32u);
  EXPECT_EQ(pins->GetInputBlockSize(), 4u);
  I_ChipPinGroupList* lists[] = {info->GetKeyInputGroups(), info->GetKeyOutputGroups(),
                                 info->GetAdcGroups(),      info->GetInputGroups(),
                                 info->GetOutputGroups(),   info->GetSynthPinGroups(),
                                 info->GetSharedPinGroups(), info->GetStoragePinGroups()};
  for (I_ChipPinGroupList* groups : lists) {
    // Unlike the reserved ranges, a group list exists even when it has no groups: the storage list
    // is here, with a count of 0.
    ASSERT_NE(groups, nullptr);
    for (int32_t i = 0; i < groups->GetCount(); ++i) {
      EXPECT_LT(groups->GetAt(i)->GetFirstPin(), total);
      EXPECT_LT(groups->GetAt(i)->GetLastPin(), total);
    }
  }
  I_ChipPinGroup* trigger = info->GetInputGroups()->GetAt(0);
  EXPECT_STREQ(trigger->GetPortName(), "IP0");
  EXPECT_EQ(trigger->GetFirstPin(), 24u);
  EXPECT_EQ(trigger->GetPreferred(), 1);
  EXPECT_EQ(info->GetStoragePinGroups()->GetCount(), 0);
  EXPECT_STREQ(info->GetIceKeyPrefix(), "KEY");
  EXPECT_STREQ(info->GetIceTriggerPrefix(), "TRG");
  EXPECT_STREQ(info->GetIceOutputPrefix(), "OUT");
}

TEST_F(PartfactsTest, RamFiguresAndRangesLieBelowTheEndOfRam) {
  Item item(Service()->FindChipItem("K640L330"));
  I_ChipInfo* info = QueryServiceInterface4(item.p);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->GetRamSize(), 0x800u);
  I_ChipRamRangeList* ranges = info->GetRamRanges();
  ASSERT_EQ(ranges->GetCount(), 2);
  EXPECT_STREQ(ranges->GetAt(0)->GetName(), "PAGE0");
  // The last address belongs to the range, so it must be below the RAM size of 0x800, not equal to
  // it.
  EXPECT_LT(ranges->GetAt(1)->GetLastAddress(), info->GetRamSize());
  const char* name = nullptr;
  uint32_t address = 0;
  ASSERT_EQ(info->GetFlexpinRamLocation(&name, &address), 1);
  EXPECT_STREQ(name, "RAM");
  EXPECT_EQ(address, 0x700u);
  ASSERT_NE(info->GetLibraryRecord(), nullptr);
  EXPECT_EQ(info->GetLibraryRecord()->GetRamUsed(), 0x40u);
  I_ChipOptionalFunctionList* functions = info->GetOptionalFunctions();
  ASSERT_EQ(functions->GetCount(), 3);
  EXPECT_STREQ(functions->GetAt(0)->GetName(), "IR");
  EXPECT_EQ(functions->GetAt(1)->GetKind(), 2);
  EXPECT_EQ(info->GetKeyScanRamPerOutput(), 2u);
  EXPECT_EQ(info->GetRandomRangeVarRam(), 2u);
}

TEST_F(PartfactsTest, SoundFactsOfInterfacesFourAndSeven) {
  Item item(Service()->FindChipItem("K640H330"));
  I_ChipInfo* info = QueryServiceInterface4(item.p);
  I_ChipInfo2* info2 = QueryServiceInterface7(item.p);
  ASSERT_NE(info, nullptr);
  ASSERT_NE(info2, nullptr);
  EXPECT_EQ(Texts(info->GetSpeechChannelNames()), (Strings{"CH1", "CH2"}));
  EXPECT_EQ(info->GetMidiChannelNames()->GetCount(), 4);
  EXPECT_STREQ(info->GetDefaultSpeechChannel(), "CH1");
  EXPECT_STREQ(info->GetDefaultMidiChannel(), "MIDI1");
  EXPECT_STREQ(info2->GetDefaultText3(), "EVO1");
  EXPECT_EQ(Texts(info2->GetEvoChannelNames()), (Strings{"EVO1"}));
  EXPECT_EQ(Texts(info->GetAudioExtensions()), (Strings{".WAV", ".SRC", ".WAX", ".WIO"}));
  EXPECT_EQ(Texts(info->GetOtherExtensions()), (Strings{".LFM", ".BMP"}));
  int32_t lower = -1, upper = -1;
  EXPECT_EQ(info->GetVolumeLimits(&lower, &upper), 1);
  EXPECT_EQ(lower, 0);
  EXPECT_EQ(upper, 127);
  uint32_t speech = 0, midi = 0;
  info->GetChannelCounts(&speech, &midi);
  EXPECT_EQ(speech, 2u);
  EXPECT_EQ(midi, 4u);
  EXPECT_STREQ(info->GetParserLibrary(), "Sndeqreader.dll");

  Item noParser(Service()->FindChipItem("R55QD41"));
  // A chip without a parser library returns null here, so the name must be checked before it is
  // used as text.
  EXPECT_EQ(QueryServiceInterface4(noParser.p)->GetParserLibrary(), nullptr);
}

TEST_F(PartfactsTest, SynthesisLibrariesByFileNameAndTheDefaultFormats) {
  Item item(Service()->FindChipItem("K640H330"));
  I_ChipInfo* info = QueryServiceInterface4(item.p);
  ASSERT_NE(info, nullptr);
  // The lookup goes by the bare file name: letter case, a leading folder with backslashes and a
  // missing extension make no difference. The same record object is returned with and without the
  // extension, while an unknown or empty name gives null.
  I_ChipSynthLibInfo* k640 = info->FindSynthLibrary("zsynk640x.LIB");
  ASSERT_NE(k640, nullptr);
  EXPECT_EQ(k640->GetFlags(), kSynthLibNeedsIdt | kSynthLibFourMidi);
  EXPECT_EQ(k640->GetBzCount(), 2u);
  EXPECT_EQ(k640->GetBzMSwitch(), 1u);
  EXPECT_EQ(info->FindSynthLibrary("C:\\libs\\ZSynK720x.lib")->GetFlags() & kSynthLibTwoMidi,
            kSynthLibTwoMidi);
  EXPECT_EQ(info->FindSynthLibrary("ZSynK640x"), k640);  // without the extension
  EXPECT_EQ(info->FindSynthLibrary("ZSynR720.lib"), nullptr);
  EXPECT_EQ(info->FindSynthLibrary(""), nullptr);

  // Null asks for the default formats. Their two speech channels have the indexes 0 and 1, so 2
  // and -1 are out of range and give a null code list.
  I_ChipSynthFormats* formats = info->GetSynthFormats(nullptr);
  ASSERT_NE(formats, nullptr);
  EXPECT_EQ(formats->GetSpeechChannelCount(), 2u);
  EXPECT_EQ(formats->GetMidiChannelCount(), 4u);
  I_ChipTypeCodeList* codes = formats->GetChannelTypeCodes(0);
  ASSERT_NE(codes, nullptr);
  uint32_t code = 0;
  ASSERT_EQ(codes->GetCount(), 2);
  codes->GetAt(1, &code);
  EXPECT_EQ(code, 38u);
  EXPECT_EQ(formats->GetChannelTypeCodes(2), nullptr);
  EXPECT_EQ(formats->GetChannelTypeCodes(-1), nullptr);
  EXPECT_NE(info->GetResClass(2), nullptr);
  EXPECT_EQ(info->GetResClass(7), nullptr);
}

// ---- Accepted extensions from the chip information ----------------------------------------

TEST_F(PartfactsTest, ExtensionsFromTheChipInformationBySelector) {
  // The returned service is not used directly. This call loads the library so that the functions
  // under test, which take a chip name, can reach the chip information through the loader's shared
  // state.
  ASSERT_NE(Service(), nullptr);
  // Selector 0 with class 0 gives the audio, MIDI and other extensions together, in that order. A
  // class bit narrows the list, and a low byte adds the extensions of one type code: 9 puts .MID
  // after the .LFM and .BMP of the other class. With 0x126 the list starts with .WAX and then
  // names it again, because duplicates are kept.
  struct Case {
    const char* chip;
    uint32_t selector, classCode;
    Strings expected;
  } cases[] = {
      {"K640H330", 0, 0, {".WAV", ".SRC", ".WAX", ".WIO", ".MID", ".KAR", ".LFM", ".BMP"}},
      {"K640H330", RES_CLASS_MIDI, 0, {".MID", ".KAR"}},
      {"K640H330", RES_CLASS_OTHER | 9, 0, {".LFM", ".BMP", ".MID"}},
      // The type code in the low byte, then the speech-group extensions again.
      {"K640H330", 0x126, 0, {".WAX", ".WAV", ".SRC", ".WAX", ".WIO"}},
      {"K640H330", RES_CLASS_AUDIO | 0x100, 0,
       {".WAV", ".SRC", ".WAX", ".WIO", ".WAV", ".SRC", ".WAX", ".WIO"}},
      {"K640H330", 0, 2, {".MID", ".KAR", ".INS"}},
      {"R830C100", RES_CLASS_AUDIO, 0, {".WAV", ".SRC", ".WAX", ".WIO", ".WAM", ".WMD"}},
      {"R830C100", 0x400, 0, {".WMD"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.chip << " 0x" << std::hex << c.selector);
    C_CUStringList list;
    EXPECT_TRUE(GetSupportedResExtensions(c.chip, c.selector, &list, c.classCode));
    EXPECT_EQ(Texts(&list), c.expected);
  }
}

TEST_F(PartfactsTest, ExtensionsFailWithoutChipInterfaceOrClass) {
  ASSERT_NE(Service(), nullptr);
  C_CUStringList list;
  // The three failures have separate causes: an unknown chip, a chip without interface 4, and a
  // class code the chip does not have. All three leave the list empty and raise no box, so the
  // return value is the sole sign.
  EXPECT_FALSE(GetSupportedResExtensions("NOSUCHCHIP", 0, &list, 0));
  EXPECT_FALSE(GetSupportedResExtensions("R290A", 0, &list, 0));
  EXPECT_FALSE(GetSupportedResExtensions("K640H330", 0, &list, 7));
  EXPECT_EQ(list.GetCount(), 0);
  EXPECT_TRUE(boxes.empty());
}

TEST_F(PartfactsTest, ExtensionsForTheFormatsOfASpeechChannel) {
  I_ChipInfoService* service = Service();
  Item item(service->FindChipItem("K640H330"));
  I_ChipSynthFormats* formats = QueryServiceInterface4(item.p)->GetSynthFormats(nullptr);
  ASSERT_NE(formats, nullptr);
  C_CUStringList channel0;
  EXPECT_TRUE(GetResExtensionsForFormats("K640H330", RES_CLASS_AUDIO, &channel0, formats, 0));
  EXPECT_EQ(Texts(&channel0), (Strings{".WIO", ".WAX", ".WAV", ".WAX"}));
  // No type codes for channel 5: the source's own audio list.
  C_CUStringList other;
  // The expected list lacks the chip's .WIO, .LFM and .BMP, which shows that it does not come from
  // the chip information.
  EXPECT_TRUE(GetResExtensionsForFormats("K640H330", RES_CLASS_AUDIO | RES_CLASS_OTHER, &other,
                                         formats, 5));
  EXPECT_EQ(Texts(&other), (Strings{".WAV", ".SRC", ".WAX", ".INS"}));
}

TEST_F(PartfactsTest, SearchPathFindsAResourceWithTheChipsExtensions) {
  ASSERT_NE(Service(), nullptr);
  ScratchFolder folder;
  // Just the .KAR file exists, the second MIDI extension of this chip, so the search has to go on
  // after .MID finds nothing. The audio extensions do not hold .KAR, hence the failure with the
  // same base name. The last call selects by class code 2, whose list .MID, .KAR, .INS holds it
  // again.
  folder.Write("Song.KAR", "x");
  C_CUStringList folders;
  folders.Add(folder.Path().c_str());
  C_CUString path;
  EXPECT_TRUE(FindFileInSearchPath("K640H330", &folders, "Song", path, RES_CLASS_MIDI));
  EXPECT_EQ(path, folder.Path() + "Song.KAR");
  EXPECT_FALSE(FindFileInSearchPath("K640H330", &folders, "Song", path, RES_CLASS_AUDIO));
  EXPECT_TRUE(FindFileInSearchPathOfKind("K640H330", &folders, "Song", path, 0, 2));
}

// ---- The loader ------------------------------------------------------------------------------

TEST_F(PartfactsTest, LoadingTwiceFromOneFolderLoadsTheLibraryOnce) {
  // The counters run on for the whole process and earlier tests may have loaded the library too,
  // so differences are compared, not totals.
  int before = platform::GetLoadCounts("Partfacts.so").loads;
  C_PartfactsLoader first, second;
  EXPECT_EQ(first.LoadFrom(nullptr, va::test::BinDir()), 1);
  // The same folder in another spelling: no trailing separator.
  std::string bare = va::test::BinDir();
  bare.pop_back();
  EXPECT_EQ(second.LoadFrom(nullptr, bare.c_str()), 1);
  EXPECT_EQ(platform::GetLoadCounts("Partfacts.so").loads - before, 1);
  EXPECT_EQ(first.GetInstance(), second.GetInstance());
  EXPECT_EQ(first.LoadFrom(nullptr, nullptr), 0);
}

// A folder switch through one loader must not leave another loader holding
// the service of the library it freed.
TEST_F(PartfactsTest, FolderSwitchThroughOneLoaderReachesTheOther) {
  ScratchFolder other;
  CopyStandIn(va::test::BinDir(), other.Path());
  C_PartfactsLoader a, b;
  ASSERT_EQ(a.LoadFrom(nullptr, va::test::BinDir()), 1);
  // b has loaded nothing itself and still gets the service, which shows that loaders share it.
  I_ChipInfoService* before = b.GetInstance();
  ASSERT_NE(before, nullptr);

  platform::LoadCounts counts = platform::GetLoadCounts("Partfacts.so");
  ASSERT_EQ(a.LoadFrom(nullptr, other.Path().c_str()), 1);
  EXPECT_EQ(platform::GetLoadCounts("Partfacts.so").frees - counts.frees, 1);  // the first dropped
  I_ChipInfoService* after = b.GetInstance();
  // before now points into a freed library, so it may be compared but not called.
  EXPECT_NE(after, before);
  EXPECT_EQ(after, a.GetInstance());
  Item item(after->FindChipItem("R720D"));
  EXPECT_NE(item.p, nullptr);
}

TEST_F(PartfactsTest, LibraryWithOnlyCreateServiceInstanceIsUsedThroughIt) {
  std::string folder = VariantFolder("only-create");
  C_PartfactsLoader loader;
  ASSERT_EQ(loader.LoadFrom(nullptr, folder.c_str()), 1);
  I_ChipInfoService* service = loader.GetInstance();
  ASSERT_NE(service, nullptr);
  Item item(service->FindChipItem("K720LP322"));  // the table was handed to the instance
  ASSERT_NE(item.p, nullptr);
  EXPECT_EQ(item->GetChipId(), 0x17207322u);
  EXPECT_TRUE(boxes.empty());
}

TEST_F(PartfactsTest, LibraryWithoutEntriesFailsWithABoxAndIsFreed) {
  std::string folder = VariantFolder("no-entry");
  // The counters are taken before the load, so one load and one free afterwards mean that the
  // library was opened, gave no service and was let go again.
  platform::LoadCounts counts = platform::GetLoadCounts("Partfacts.so");
  C_PartfactsLoader loader;
  EXPECT_EQ(loader.LoadFrom(nullptr, folder.c_str()), 0);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "Partfacts Loader");
  EXPECT_NE(boxes[0].text.find("CreateServiceInstance"), std::string::npos);
  platform::LoadCounts now = platform::GetLoadCounts("Partfacts.so");
  EXPECT_EQ(now.loads - counts.loads, 1);
  EXPECT_EQ(now.frees - counts.frees, 1);  // a module that gave no service is freed
}

TEST_F(PartfactsTest, FolderWithoutTheLibraryFailsWithABox) {
  ScratchFolder empty;
  C_PartfactsLoader loader;
  EXPECT_EQ(loader.LoadFrom(nullptr, empty.Path().c_str()), 0);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "Partfacts Loader");
  EXPECT_EQ(boxes[0].text.rfind("Load '", 0), 0u);
}

TEST_F(PartfactsTest, BadChipTablesAreRefusedWithOneBox) {
  // A RomSize of 0x9000 is 36864 while one bank makes 32768. "12xy" is refused although it begins
  // with digits. A missing base is reported whether the chip names it or a section further along
  // the Base chain does. In the cycle @A and @B name each other in different case, so the chain
  // has no end and the limit of 16 sections stops it.
  struct Case {
    const char* name;
    const char* table;  // null: no Partfacts.cfg at all
    const char* fault;  // a text the box must hold
  } cases[] = {
      {"missing", nullptr, "cannot find the chip table"},
      {"empty", "; nothing\n", "holds no chip"},
      {"no id", "[X1]\nFamily = X\nRomSize = 0x8000\nBanks = 1\nPinCounts = 1 1 1\n"
                "BlockSizes = 4 4\nRamSize = 256\nVolumeLimits = 0 1\nIcePrefixes = A B C\n",
       "ChipId is missing"},
      {"sizes", "[X1]\nChipId = 1\nFamily = X\nRomSize = 0x9000\nBanks = 1\nPinCounts = 1 1 1\n"
                "BlockSizes = 4 4\nRamSize = 256\nVolumeLimits = 0 1\nIcePrefixes = A B C\n",
       "RomSize 36864 differs"},
      {"number", "[X1]\nChipId = 12xy\nFamily = X\nRomSize = 0x8000\nBanks = 1\n"
                 "PinCounts = 1 1 1\nBlockSizes = 4 4\nRamSize = 256\nVolumeLimits = 0 1\n"
                 "IcePrefixes = A B C\n",
       "'12xy' is not a number"},
      {"base", "[X1]\nBase = @Nowhere\nChipId = 1\n", "[@Nowhere] does not exist"},
      {"base of a base", "[X1]\nBase = @A\nChipId = 1\n[@A]\nBase = @Gone\n",
       "[@Gone] does not exist"},
      {"cycle", "[X1]\nBase = @A\nChipId = 1\n[@A]\nBase = @b\n[@B]\nBase = @a\n",
       "longer than 16 sections"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Unloading ahead of taking the counters keeps a free that belongs to the row before out of
    // this row's count.
    C_PartfactsLoader::Unload();
    boxes.clear();
    ScratchFolder folder;
    CopyStandIn(va::test::BinDir(), folder.Path());
    // The copy brought the shipped table along; without this removal the row with no table would
    // load successfully.
    std::filesystem::remove(folder / "Partfacts.cfg");
    if (c.table) folder.Write("Partfacts.cfg", c.table);
    platform::LoadCounts counts = platform::GetLoadCounts("Partfacts.so");
    C_PartfactsLoader loader;
    EXPECT_EQ(loader.LoadFrom(nullptr, folder.Path().c_str()), 0);
    EXPECT_EQ(loader.GetInstance(), nullptr);  // nor from this library's own folder
    // The library that refused its table is not kept loaded.
    platform::LoadCounts now = platform::GetLoadCounts("Partfacts.so");
    EXPECT_EQ(now.loads - counts.loads, 1);
    EXPECT_EQ(now.frees - counts.frees, 1);
    ASSERT_GE(boxes.size(), 1u);
    bool named = false;
    for (const auto& box : boxes) named = named || box.text.find(c.fault) != std::string::npos;
    EXPECT_TRUE(named) << boxes[0].text;
  }
}

// Sections are found without regard to case along the whole Base chain, and
// number lists may be split by tabs and runs of blanks, list items by commas
// with empty items between.
TEST_F(PartfactsTest, ValuesComeThroughBaseChainsWrittenInAnyCase) {
  ScratchFolder folder;
  CopyStandIn(va::test::BinDir(), folder.Path());
  // Keys are looked up from the chip outwards and the nearest value wins. For X2 the family Y is
  // its own, RomSize 0x8000 and Banks 1 come from @mid, and PinCounts from @Small at the end of
  // the chain. The SynthLibraries list ", lib ,, Two" has to shrink to lib and Two, which lead to
  // the sections [Synth.Lib] and [synth.two].
  folder.Write("Partfacts.cfg",
               "[@Small]\nFamily = X\nRomSize = 0x10000\nBanks = 2\n"
               "PinCounts = 1\t 2   3\nBlockSizes = 4\t4\nRamSize = 256\n"
               "VolumeLimits =  0 1 \nIcePrefixes = A\tB  C\n"
               "[@mid]\nBase = @SMALL\nRomSize = 0x8000\nBanks = 1\n"
               "[x1]\nBase = @small\nChipId = 0x11\n"
               "[X2]\nBase = @MID\nChipId = 0x12\nFamily = Y\n"
               "[x3]\nBase = @Mid\nChipId = 0x13\nSynthLibraries = , lib ,, Two\n"
               "[Synth.Lib]\nFileName = a.lib\n[synth.two]\nFileName = b.lib\n");
  C_PartfactsLoader loader;
  ASSERT_EQ(loader.LoadFrom(nullptr, folder.Path().c_str()), 1);
  for (const auto& box : boxes) ADD_FAILURE() << box.text;
  I_ChipInfoService* service = loader.GetInstance();
  ASSERT_NE(service, nullptr);
  struct Case {
    const char* chip;
    uint32_t id, romSize, banks;
    const char* family;
  } cases[] = {
      {"X1", 0x11, 0x10000, 2, "X"},  // one template, named in lower case
      {"x2", 0x12, 0x8000, 1, "Y"},   // two deep, own value over the template's
      {"X3", 0x13, 0x8000, 1, "X"},   // the family from the far end of the chain
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chip);
    Item item(service->FindChipItem(c.chip));
    ASSERT_NE(item.p, nullptr);
    EXPECT_EQ(item->GetChipId(), c.id);
    EXPECT_EQ(item->GetRomSize(), c.romSize);
    EXPECT_EQ(item->GetBankCount(), c.banks);
    char family[32] = {};
    EXPECT_GT(service->GetFamily(c.chip, family, sizeof family), 0u);
    EXPECT_STREQ(family, c.family);
  }
  EXPECT_EQ(service->FindChipItem("@mid"), nullptr);  // templates are no chips
}

}  // namespace

// ---- The chip-property service and its binding to Partfacts ----------------------------

namespace {

// The module whose code an object's virtual table lies in: the library that
// made the object.
platform::HMODULE MadeBy(const void* object) {
  // The object must have virtual methods and its table pointer in its first word, as the common
  // C++ ABIs lay it out. That word is read and the platform is asked which module holds the
  // address. The answer tells an object made inside Partfacts from one with the same interface
  // made here.
  return platform::ModuleFromAddress(*static_cast<void* const*>(object));
}

platform::HMODULE ThisExecutable() {
  return platform::ModuleFromAddress(reinterpret_cast<const void*>(&MadeBy));
}

// The binding lasts for the life of the process, so each binding check runs
// in a child process of its own; it prints what went wrong and exits 1.
void RunInChild(std::string (*check)()) {
  // A box counts as a failure: it ends the child at once with code 2, which the parent's check for
  // code 0 reports. The return after _Exit is not reached; it gives the lambda its result type.
  platform::SetMessageBoxAnswerer([](const platform::MessageBoxRequest& box) {
    std::fprintf(stderr, "unexpected box: %s\n", box.text.c_str());
    std::_Exit(2);
    return 0;
  });
  std::string fault = check();
  if (!fault.empty()) std::fprintf(stderr, "%s\n", fault.c_str());
  // _Exit ends the child without running static destructors or atexit handlers, so the exit code
  // depends on the fault text alone.
  std::_Exit(fault.empty() ? 0 : 1);
}

// Returns the first fault found as text, or empty text when the item is right; RunInChild turns
// that into the exit code. The checks cover a value inherited from a body section and one read
// from the include file. The null test stands before the comparison because building a std::string
// from null is not allowed.
std::string CheckOtpItem(I_ItemProperty* item) {
  if (!item) return "no item";
  if (item->IsA("BODY_K630LP320") != 1) return "not a BODY_K630LP320";
  const char* tool = item->GetValue("PrecodeTool");
  if (!tool || std::string(tool) != "K630LP") return "PrecodeTool not inherited";
  if (item->GetNumber("RomKB") != 1024) return "RomKB not read from the include file";
  return "";
}

}  // namespace

TEST(ChipPropertyBindingDeathTest, PartfactsAnswersItemsAndIniFiles) {
  // The threadsafe style starts the test program anew for the child, so no binding made by earlier
  // tests is inherited. The fast style forks the running process and would carry it over.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(RunInChild([]() -> std::string {
    C_ChipPropertyLoader& loader = C_ChipPropertyLoader::Instance();
    // This longer form has to lead to the same cached item as the plain name K630LP320, which is
    // asked for further down.
    I_ItemProperty* item = loader.GetChipItemProperty("K630LP-K630LP320", va::test::BinDir());
    if (std::string fault = CheckOtpItem(item); !fault.empty()) return fault;
    // The library is already loaded by the binding, so this load yields its handle and the free
    // takes back just the extra reference. The handle serves for comparison and is not called
    // through.
    platform::HMODULE partfacts = platform::LoadLibrary(va::test::BinDir("Partfacts.so"));
    platform::FreeLibrary(partfacts);
    if (MadeBy(item) != partfacts) return "the item was not made by Partfacts";
    if (loader.GetChipItemProperty("K630LP320", va::test::BinDir()) != item) return "item not cached";
    I_CUIniFile* ini = GetSharedIniFile(va::test::BinDir("ChipPropertyOTP.cfg"));
    if (!ini || MadeBy(ini) != partfacts) return "the ini file was not opened by Partfacts";
    if (GetSharedIniFile(va::test::BinDir("CHIPPROPERTYOTP.CFG")) != ini) return "ini not shared";
    return "";
  }), ::testing::ExitedWithCode(0), "");
}

TEST(ChipPropertyBindingDeathTest, LibraryThatDoesNotAnswerLeavesTheReadingHere) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(RunInChild([]() -> std::string {
    std::string folder = VariantFolder("no-properties");
    C_ChipPropertyLoader& loader = C_ChipPropertyLoader::Instance();
    // Binding succeeds because the library itself loads; what it lacks is an answer to the
    // property request. The item must then be read by this program's own code, and its virtual
    // table shows that.
    if (loader.Bind(folder.c_str()) != 1) return "the library was not bound";
    I_ItemProperty* item = loader.GetChipItemProperty("K720LP322", folder.c_str());
    if (std::string fault = CheckOtpItem(item); !fault.empty()) return fault;
    if (MadeBy(item) != ThisExecutable()) return "the item was not read here";
    return "";
  }), ::testing::ExitedWithCode(0), "");
}

TEST(ChipPropertyBindingDeathTest, FolderWithoutTheLibraryIsReadHere) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(RunInChild([]() -> std::string {
    // The folder object ends when the lambda returns, before RunInChild calls _Exit, so its
    // destructor still runs.
    ScratchFolder folder;
    for (const char* name : {"ChipProperty.cfg", "ChipPropertyOTP.cfg"}) {
      std::filesystem::copy_file(std::string(va::test::BinDir()) + name, folder / name);
    }
    C_ChipPropertyLoader& loader = C_ChipPropertyLoader::Instance();
    // Bind has to give 0 without raising a box, as a box would end the child with code 2. The
    // property files alone are enough for the item to be read.
    if (loader.Bind(folder.Path().c_str()) != 0) return "bound without a library";
    I_ItemProperty* item = loader.GetChipItemProperty("K630LP320", folder.Path().c_str());
    if (std::string fault = CheckOtpItem(item); !fault.empty()) return fault;
    if (MadeBy(item) != ThisExecutable()) return "the item was not read here";
    return "";
  }), ::testing::ExitedWithCode(0), "");
}

class ChipPropertyTest : public PartfactsTest {};

TEST_F(ChipPropertyTest, MissingSectionShowsOneBoxAndCachesTheEmptyItem) {
  ScratchFolder folder;
  std::string file = folder.Write("Props.cfg", "[K1]\nA = 1\n");
  C_ChipPropertyLoader& loader = C_ChipPropertyLoader::Instance();
  // K2 is not in the file. The loader answers with an item that is not null but has IsValid 0, so
  // callers test validity and not the pointer.
  I_ItemProperty* item = loader.LoadChipItem(file.c_str(), "K2");
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->IsValid(), 0);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "Error");
  EXPECT_EQ(boxes[0].text, "Fail to load chip item [K2] from file " + file);
  EXPECT_EQ(boxes[0].type & platform::MB_ICONMASK, platform::MB_ICONERROR);
  // Asked again, with the path in another spelling: the cached item, no box.
  std::string other = file;
  // Slashes become backslashes. The same pointer and an unchanged box count show that the empty
  // item was cached under its path without regard to the kind of separator.
  std::replace(other.begin(), other.end(), '/', '\\');
  EXPECT_EQ(loader.LoadChipItem(other.c_str(), "K2"), item);
  EXPECT_EQ(boxes.size(), 1u);
  EXPECT_EQ(loader.LoadChipItem(file.c_str(), "K1")->IsValid(), 1);
}

TEST_F(ChipPropertyTest, MissingFileShowsWhyAndGivesTheEmptyItem) {
  ScratchFolder folder;
  std::string file = folder / "None.cfg";
  I_ItemProperty* item = C_ChipPropertyLoader::Instance().LoadChipItem(file.c_str(), "K1");
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->IsValid(), 0);
  // Reading from the empty item gives null instead of failing, so a missing file needs no special
  // handling before GetValue.
  EXPECT_EQ(item->GetValue("A"), nullptr);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Cannot find ini file " + file);
}
