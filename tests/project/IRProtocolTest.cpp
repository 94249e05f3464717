// The IR protocols: reading protocol files, choosing them by customer,
// checking and completing an IR options record, and the shipped set.
#include "project/IRProtocols.h"

#include "SectionTestSupport.h"
#include "common/ScratchFolder.h"
#include "platform/File.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using section_test::Slot;

// A protocol file with the three required keys and whatever else is given.
std::string Protocol(const std::string& name, const std::string& more,
                     const std::string& sds = "1") {
  // The extra text follows the name line directly, so it has to consist of whole lines with their
  // own line ends. The SDS number is passed as text to let a test write something that is no
  // number. The implementation is fixed at 0.
  return "[IRProtocol]\nProtocol_SDS=" + sds + "\nProtocol_Implementation=0\nName=" + name +
         "\n" + more;
}

// A library folder with an "IR" folder of protocol files.
class IRFolder {
 public:
  // The manager is given the library folder and looks for protocols in its IR subfolder, so that
  // subfolder must exist before Add writes into it.
  IRFolder() { platform::CreateDirectory(dir_ / "IR"); }
  const std::string& Path() const { return dir_.Path(); }
  // Returns the path of the file written, which tests pass straight to Load when they need no
  // manager.
  std::string Add(const std::string& file, const std::string& text) {
    return dir_.Write("IR/" + file, text);
  }

 private:
  ScratchFolder dir_;
};

std::vector<std::string> Names(C_IRProtocolInfoMgr& mgr) {
  std::vector<std::string> out;
  for (int32_t i = 0; i < mgr.GetCount(); ++i) out.push_back(mgr.GetAt(static_cast<uint16_t>(i))->GetName());
  return out;
}

// The six governed fields as text.
std::string Governed(const S_VaIROptionsEx& o) {
  // The order is carrier frequency, timer, modulation, data bits, parity, carrier timer. The
  // fixture's start record therefore reads "38000 1 0 8 -1 0".
  return std::to_string(o.CarrierFreq) + " " + std::to_string(o.TimerSelection) + " " +
         std::to_string(o.Modulation) + " " + std::to_string(o.DataBit) + " " +
         std::to_string(o.ParityMethod) + " " + std::to_string(o.CarrierTimerSelection);
}

TEST(IRProtocol, SlotsFollowTheInterfaces) {
  EXPECT_EQ(Slot(&I_IRProtocol::Release), 0u);
  EXPECT_EQ(Slot(&I_IRProtocol::Load), 1u);
  EXPECT_EQ(Slot(&I_IRProtocol::ApplyTo), 2u);
  EXPECT_EQ(Slot(&I_IRProtocol::GetValue), 8u);
  EXPECT_EQ(Slot(&I_IRProtocol::HasCustomerID), 11u);
  EXPECT_EQ(Slot(&I_IRProtocolInfoMgr::Release), 0u);
  EXPECT_EQ(Slot(&I_IRProtocolInfoMgr::LoadAll), 1u);
  EXPECT_EQ(Slot(&I_IRProtocolInfoMgr::GetAt), 4u);
  EXPECT_EQ(Slot(&I_IRProtocolInfoMgr::FindByName), 6u);
}

TEST(IRProtocol, TheShippedSetIsChosenByCustomer) {
  C_IRProtocolInfoMgr mgr;
  mgr.SetLibraryFolder(va::test::BinDir());
  ASSERT_EQ(mgr.LoadAll(5), 1);
  EXPECT_EQ(mgr.GetCustomerID(), 5u);
  EXPECT_EQ(Names(mgr), (std::vector<std::string>{"Standard Remote", "Toy Link"}));

  I_IRProtocol* link = mgr.Find(2, 1);
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(mgr.FindByName("TOY LINK"), link);
  EXPECT_EQ(link->GetFilePath(), std::string(va::test::BinDir()) + "IR/ToyLink.ir");
  C_CUString name;
  // The second argument is a position counted from 0, so this is the second data bit entry. Its
  // number is written with a hexadecimal suffix, and 10h is 16.
  EXPECT_EQ(link->GetValue(IR_OPTION_DATA_BIT, 1, &name), 16u);  // "10h"
  EXPECT_EQ(name, "16 bits");
  EXPECT_EQ(link->GetValue(IR_OPTION_TIMER_SELECTION, 1, &name), uint32_t(IR_TIMER_FXF10));
  EXPECT_EQ(link->GetDefaultIndex(IR_OPTION_TIMER_SELECTION), 1);
  int32_t carry = -1, noCarry = -1;
  link->GetBitFormat(IR_BIT_FORMAT_TAILER, &carry, &noCarry);
  EXPECT_EQ(carry, 600000);
  EXPECT_EQ(noCarry, 12000000);

  // Loading again replaces the set and does not add to it: Toy Link is gone for customer 1. The
  // pointer got above belongs to the earlier set and is not used from here on.
  ASSERT_EQ(mgr.LoadAll(1), 1);
  EXPECT_EQ(Names(mgr), (std::vector<std::string>{"Standard Remote"}));
  EXPECT_EQ(mgr.Find(2, 1), nullptr);
}

TEST(IRProtocol, OnlyProtocolsReleasedForTheCustomerAreKept) {
  IRFolder folder;
  folder.Add("a.ir", Protocol("A", "CustomerID1=5\n"));
  folder.Add("b.ir", Protocol("B", "CustomerID1=3\nCustomerID2=0\n"));
  folder.Add("c.ir", Protocol("C", "CustomerID1=3\n"));
  folder.Add("d.ir", Protocol("D", ""));  // no customer: never kept
  // A customer id that is no number must not read as 0 (everyone).
  folder.Add("e.ir", Protocol("E", "CustomerID1=five\nCustomerID2=0x07\n"));
  C_IRProtocolInfoMgr mgr;
  mgr.SetLibraryFolder(folder.Path().c_str());
  ASSERT_EQ(mgr.LoadAll(5), 1);
  // A lists 5 itself and B is open to everyone through its 0. E stays out because "five" is
  // ignored and its other id is 7; had the word been read as 0, E would be in this list.
  EXPECT_EQ(Names(mgr), (std::vector<std::string>{"A", "B"}));
  ASSERT_EQ(mgr.LoadAll(7), 1);
  // B is kept through its 0 again, and E now matches because 0x07 is read as hexadecimal.
  EXPECT_EQ(Names(mgr), (std::vector<std::string>{"B", "E"}));
}

TEST(IRProtocol, ProtocolsThatFailToLoadAreDropped) {
  IRFolder folder;
  // Released for everyone, but each lacks or spoils a required key: such a
  // protocol would apply zero times over the project's bit formats.
  folder.Add("noname.ir",
             "[IRProtocol]\nProtocol_SDS=1\nProtocol_Implementation=0\nCustomerID1=0\n"
             "BitFormatHead=9000000,4500000\n");
  folder.Add("badsds.ir", Protocol("Bad SDS", "CustomerID1=0\n", "one"));
  folder.Add("noimpl.ir", "[IRProtocol]\nProtocol_SDS=1\nCustomerID1=0\nName=X\n");
  folder.Add("good.ir", Protocol("Good", "CustomerID1=0\n"));
  C_IRProtocolInfoMgr mgr;
  mgr.SetLibraryFolder(folder.Path().c_str());
  // One file that loads is enough for an answer of 1; the three spoiled ones are dropped without
  // failing the call.
  ASSERT_EQ(mgr.LoadAll(0), 1);
  EXPECT_EQ(Names(mgr), (std::vector<std::string>{"Good"}));

  C_IRProtocol protocol;
  // A failed load does not reset the object, so its getters may return a half-read protocol.
  // Callers have to go by the answer, as the manager does when it drops such files.
  EXPECT_EQ(protocol.Load((folder.Path() + "IR/noname.ir").c_str()), 0);
  EXPECT_EQ(protocol.GetProtocolSDS(), 1u);  // what was read stays
  EXPECT_EQ(protocol.Load((folder.Path() + "IR/missing.ir").c_str()), 0);
  EXPECT_EQ(protocol.Load(nullptr), 0);
}

TEST(IRProtocol, OptionEntriesAreReadAndUnknownNamesSkipped) {
  IRFolder folder;
  const std::string path = folder.Add(
      "p.ir", Protocol("P",
                       "TimerSelection1=Timer 0, etimer_tm0\n"
                       "TimerSelection2=Timer 5, eTIMER_TM5\n"
                       "TimerSelection3=Timer G1, eTIMER_TMG1\n"
                       "CarrierFreq1=38k, 38000\nCarrierFreq2=bad, 38 kHz\nCarrierFreq3=40k,0x9C40\n"
                       "ParityMethod1=Reserved, eIR_PARITY_DATARESERVED\n"
                       "Modulation1=Low, eIR_MODULATION_LOW\n"
                       "BitFormatHead=100, 200\nBitFormatData0=1, x\nBitFormatData1=101b, 1Fh\n"
                       "DefaultTimerSelection=65537\n"));
  C_IRProtocol p;
  ASSERT_EQ(p.Load(path.c_str()), 1);
  C_CUString name;
  // Three entries are given, but eTIMER_TM5 is no known timer name and is skipped. The later entry
  // moves up, so TimerSelection3 is found at position 1: positions do not follow the numbers in
  // the keys.
  ASSERT_EQ(p.GetValueCount(IR_OPTION_TIMER_SELECTION), 2);
  EXPECT_EQ(p.GetValue(IR_OPTION_TIMER_SELECTION, 0, &name), 0u);
  EXPECT_EQ(name, "Timer 0");
  EXPECT_EQ(p.GetValue(IR_OPTION_TIMER_SELECTION, 1, &name), uint32_t(IR_TIMER_TMG1));
  EXPECT_EQ(name, "Timer G1");
  EXPECT_EQ(p.GetValueCount(IR_OPTION_CARRIER_FREQ), 2);
  // "38 kHz" is not a plain number, so that entry is dropped too and 0x9C40, which is 40000, takes
  // position 1.
  EXPECT_EQ(p.GetValue(IR_OPTION_CARRIER_FREQ, 1, &name), 40000u);
  EXPECT_EQ(p.GetValueCount(IR_OPTION_PARITY_METHOD), 1);
  EXPECT_EQ(p.GetValueCount(IR_OPTION_DATA_BIT), 0);
  EXPECT_EQ(p.GetValueCount(6), 0);
  EXPECT_EQ(p.GetValueCount(-1), 0);
  // The default index keeps its low 16 bits.
  EXPECT_EQ(p.GetDefaultIndex(IR_OPTION_TIMER_SELECTION), 1);
  EXPECT_EQ(p.GetDefaultIndex(7), 0);

  // The two kinds of miss differ: a position past the end of a known option sets the name to
  // "#ERROR#", while an unknown option leaves the caller's name as it was. Both return 0.
  EXPECT_EQ(p.GetValue(IR_OPTION_TIMER_SELECTION, 7, &name), 0u);
  EXPECT_EQ(name, "#ERROR#");
  name = "kept";
  EXPECT_EQ(p.GetValue(6, 0, &name), 0u);
  EXPECT_EQ(name, "kept");

  struct S_Pair {
    int32_t which, carry, noCarry;
  };
  // The second pair comes from "1, x": one bad number discards the whole pair, so the result is 0
  // and 0 and not 1 and 0. In the third, 101b is 5 and 1Fh is 31. The tailer is absent from the
  // file and 4 is no bit format; both still write zeros over the -1 values.
  for (const S_Pair& expected : {S_Pair{0, 100, 200}, S_Pair{1, 0, 0}, S_Pair{2, 5, 31},
                                 S_Pair{3, 0, 0}, S_Pair{4, 0, 0}}) {
    int32_t carry = -1, noCarry = -1;
    p.GetBitFormat(expected.which, &carry, &noCarry);
    EXPECT_EQ(carry, expected.carry) << expected.which;
    EXPECT_EQ(noCarry, expected.noCarry) << expected.which;
  }
}

class ApplyToTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string path = folder_.Add(
        "p.ir", Protocol("P",
                         "CarrierFreq1=38k, 38000\nCarrierFreq2=40k, 40000\n"
                         "TimerSelection1=TM1, eTIMER_TM1\n"
                         "DataBit1=8, 8\nDataBit2=16, 16\n"
                         "BitFormatHead=1,2\nBitFormatData0=3,4\nBitFormatData1=5,6\n"
                         "BitFormatTailer=7,8\n"
                         "DefaultCarrierFreq=1\nDefaultDataBit=5\n"));
    // The file sets up the cases on purpose: carrier default 1 is a valid position, data bit
    // default 5 lies past a list of two, and modulation, parity and carrier timer have no list, so
    // their values are accepted as they are.
    ASSERT_EQ(protocol_.Load(path.c_str()), 1);
    record_ = S_VaIROptionsEx{};
    record_.CarrierFreq = 38000;
    record_.TimerSelection = IR_TIMER_TM1;
    record_.DataBit = 8;
    record_.ParityMethod = -1;  // no parity list: anything goes
    record_.IRTransceiver = 3;
    record_.ProtocolSDS = 9;
    record_.ProtocolImplementation = -1;
  }

  IRFolder folder_;
  C_IRProtocol protocol_;
  S_VaIROptionsEx record_{};
};

TEST_F(ApplyToTest, AnAllowedRecordGetsTheBitFormats) {
  EXPECT_EQ(protocol_.ApplyTo(&record_, 0), 1);
  EXPECT_EQ(Governed(record_), "38000 1 0 8 -1 0");
  EXPECT_EQ(record_.HeadCarry, 1);
  EXPECT_EQ(record_.TailerNonCarry, 8);
  EXPECT_EQ(record_.IRTransceiver, 3);
  // The protocol file says 1 and 0 for these two fields, but the record keeps 9 and -1. Applying a
  // protocol fills in the bit formats without marking the record as belonging to it.
  EXPECT_EQ(record_.ProtocolSDS, 9);
  EXPECT_EQ(record_.ProtocolImplementation, -1);
}

TEST_F(ApplyToTest, ForcingReplacesRefusedFieldsByTheirDefaults) {
  record_.CarrierFreq = 36000;
  // 36000 is in neither entry, so the default at position 1, 40000, takes its place. The answer is
  // 0 although the record was completed: with force it tells that a field was refused, not that
  // nothing was done.
  EXPECT_EQ(protocol_.ApplyTo(&record_, 1), 0);
  EXPECT_EQ(Governed(record_), "40000 1 0 8 -1 0");
  EXPECT_EQ(record_.Data1Carry, 5);
}

TEST_F(ApplyToTest, ADefaultPastItsListLeavesTheField) {
  record_.DataBit = 12;  // default index 5 of a two-entry list
  // With no entry at position 5 there is nothing to put in, so the refused 12 stays. The bit
  // formats are written all the same, and a caller that forces cannot assume that each field is
  // now allowed.
  EXPECT_EQ(protocol_.ApplyTo(&record_, 1), 0);
  EXPECT_EQ(record_.DataBit, 12);
  EXPECT_EQ(record_.HeadNonCarry, 2);
}

TEST_F(ApplyToTest, WithoutForceTheFirstRefusalChangesNothing) {
  record_.CarrierFreq = 36000;
  const S_VaIROptionsEx before = record_;
  // Without force the check comes before any writing: the head format is still 0 afterwards, so a
  // refused record is never left half filled.
  EXPECT_EQ(protocol_.ApplyTo(&record_, 0), 0);
  EXPECT_EQ(Governed(record_), Governed(before));
  EXPECT_EQ(record_.HeadCarry, 0);
  EXPECT_EQ(protocol_.ApplyTo(nullptr, 1), 0);
}

TEST(IRProtocol, AFolderWithoutProtocolsKeepsTheCurrentSet) {
  IRFolder folder;
  folder.Add("Upper.IR", Protocol("Upper", "CustomerID1=0\n"));
  platform::CreateDirectory(folder.Path() + "IR/folder.ir");
  C_IRProtocolInfoMgr mgr;
  // Two things are settled by the one name found: the extension is matched without regard to case,
  // and a folder whose name ends in .ir is not taken for a protocol.
  mgr.SetLibraryFolder(folder.Path().c_str());
  EXPECT_EQ(Names(mgr), (std::vector<std::string>{"Upper"}));  // queries load the set

  ScratchFolder empty;
  mgr.SetLibraryFolder(empty.Path().c_str());
  // Finding no protocol files gives 0 and leaves the loaded set in place, but the customer id has
  // already changed to 3. The id and the set can therefore belong to different loads.
  EXPECT_EQ(mgr.LoadAll(3), 0);
  EXPECT_EQ(mgr.GetCustomerID(), 3u);
  EXPECT_EQ(Names(mgr), (std::vector<std::string>{"Upper"}));

  C_IRProtocolInfoMgr none;
  none.SetLibraryFolder(empty.Path().c_str());
  // Each query here meets a manager that has never had a set. They answer with 0 or null, so
  // callers have to check the pointers they get.
  EXPECT_EQ(none.GetCount(), 0);
  EXPECT_EQ(none.GetAt(0), nullptr);
  EXPECT_EQ(none.Find(0, 0), nullptr);
  EXPECT_EQ(none.FindByName("Upper"), nullptr);
}

TEST(IRProtocol, TheFirstOfTwoEqualNamesInNameOrderIsFound) {
  IRFolder folder;
  folder.Add("b.ir", Protocol("Same", "CustomerID1=0\n", "2"));
  // Written second but first in name order, with case ignored: A.ir comes before b.ir, although
  // the order of creation is the reverse. The SDS numbers 1 and 2 tell which of the two was found.
  folder.Add("A.ir", Protocol("same", "CustomerID1=0\n", "1"));
  C_IRProtocolInfoMgr mgr;
  mgr.SetLibraryFolder(folder.Path().c_str());
  I_IRProtocol* found = mgr.FindByName("SAME");
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->GetProtocolSDS(), 1u);
  EXPECT_EQ(mgr.GetAt(1)->GetProtocolSDS(), 2u);
  EXPECT_EQ(mgr.GetAt(2), nullptr);
}

TEST(IRProtocol, ProtocolsAreMadeAndReleasedOnTheHeap) {
  IRFolder folder;
  const std::string path = folder.Add("p.ir", Protocol("P", "CustomerID1=4\n"));
  I_IRProtocol* protocol = new C_IRProtocol;
  ASSERT_EQ(protocol->Load(path.c_str()), 1);
  EXPECT_EQ(protocol->HasCustomerID(4), 1);
  // The protocol lists only customer 4, so asking for 0 gives 0. Zero counts as an id like the
  // others here and is present only if the file names it.
  EXPECT_EQ(protocol->HasCustomerID(0), 0);
  // Release ends the life of an object made with new, so the pointer must not be used afterwards.
  // Protocols on the stack in the other tests are not released this way.
  protocol->Release();

  I_IRProtocolInfoMgr* mgr = new C_IRProtocolInfoMgr;
  // The folder is set through the concrete class, hence the cast, and it has to be set before
  // LoadAll, which searches it.
  static_cast<C_IRProtocolInfoMgr*>(mgr)->SetLibraryFolder(folder.Path().c_str());
  EXPECT_EQ(mgr->LoadAll(4), 1);
  EXPECT_EQ(mgr->GetCount(), 1);
  mgr->Release();  // releases its protocols too (checked by the sanitizer build)
}

}  // namespace
