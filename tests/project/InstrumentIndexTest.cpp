// The instrument index information: the index table, its section, and
// loads of shrunk or malformed sections.
#include "project/InstrumentIndexInfo.h"

#include "SectionTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using section_test::Fill;
using section_test::RecordingIni;
using section_test::Slot;

// Exercises the table that ties instrument indexes 0 to 255 to file entries, and its round trip
// through an ini section. The tests fill a C_InstrumentIndexInfo by calls or from an ini, then
// compare its used indexes as one string, so a stray or lost index shows up along with the
// expected ones. Saves and loads run against a real C_CUIniFile, while two RecordingIni subclasses
// force the failures: one gives no lists, the other refuses one list write.
constexpr const char* kInstrumentIndexSection = "Instrument Index Info";

// Every used index as "index=file", ascending.
std::string Table(C_InstrumentIndexInfo& info) {
  // Probes the whole index range and takes a null file as "unused". An empty file name is not
  // null, so it still prints, as in "0= ".
  std::string out;
  for (uint32_t index = 0; index < 256; ++index) {
    if (const char* file = info.GetFileAt(index, nullptr)) {
      out += std::to_string(index) + "=" + file + " ";
    }
  }
  return out;
}

std::vector<uint32_t> Values(const C_CUElementList<uint32_t>& list) {
  std::vector<uint32_t> out;
  for (int32_t i = 0; i < list.GetCount(); ++i) {
    uint32_t value = 0;
    list.GetAt(i, &value);
    out.push_back(value);
  }
  return out;
}

// Callers built against the interface reach its methods by virtual table position, so inserting or
// reordering a virtual method would send their calls to the wrong one.
TEST(InstrumentIndex, SlotsFollowTheInterface) {
  EXPECT_EQ(Slot(&I_InstrumentIndexInfo::AddFileIndexes), 0u);
  EXPECT_EQ(Slot(&I_InstrumentIndexInfo::SetIndex), 1u);
  EXPECT_EQ(Slot(&I_InstrumentIndexInfo::IsIndexUsed), 5u);
  EXPECT_EQ(Slot(&I_InstrumentIndexInfo::Destroy), 6u);
  EXPECT_EQ(Slot(&I_InstrumentIndexInfo::Save), 7u);
  EXPECT_EQ(Slot(&I_InstrumentIndexInfo::Load), 8u);
}

TEST(InstrumentIndex, IndexesPointAtTheirFilesEntry) {
  C_InstrumentIndexInfo info;
  // 256 is the first index past the end. It is refused before an entry is made, so the count stays
  // 0.
  EXPECT_EQ(info.SetIndex(256, "a.ins", 1), 0);
  EXPECT_EQ(info.GetEntryCount(), 0);
  EXPECT_EQ(info.SetIndex(255, "a.ins", 4), 1);
  C_CUElementList<uint32_t> indexes;
  for (uint32_t v : {3u, 300u, 1u, 256u}) indexes.Add(v);
  // File names match without regard to case, and the entry keeps its first spelling. The
  // out-of-range 300 and 256 are skipped without failing the call, and the value given here, 9,
  // replaces the earlier 4.
  EXPECT_EQ(info.AddFileIndexes(&indexes, "A.INS", 9), 1);  // the same entry
  EXPECT_EQ(info.SetIndex(1, "b.ins", 2), 1);              // index 1 moves to b
  EXPECT_EQ(info.GetEntryCount(), 2);
  EXPECT_EQ(Table(info), "1=b.ins 3=a.ins 255=a.ins ");

  int32_t value = 0;
  C_CUElementList<uint32_t> out;
  out.Add(77);  // not emptied first
  ASSERT_EQ(info.GetIndexes("a.Ins", &out, &value), 1);
  // Indexes are appended in ascending order, not in the order they were added. Index 1 is missing
  // because it now belongs to b.ins.
  EXPECT_EQ(Values(out), (std::vector<uint32_t>{77, 3, 255}));
  EXPECT_EQ(value, 9);
  EXPECT_EQ(info.GetIndexes("c.ins", &out, &value), 0);
  EXPECT_EQ(info.SetValue("c.ins", 1), 0);
  EXPECT_EQ(info.SetValue("b.ins", 12), 1);
  EXPECT_STREQ(info.GetFileAt(1, &value), "b.ins");
  EXPECT_EQ(value, 12);
  // Index 2 is in range but unused and 4000 is out of range; both give null.
  EXPECT_EQ(info.GetFileAt(2, &value), nullptr);
  EXPECT_EQ(info.GetFileAt(4000, &value), nullptr);
  EXPECT_EQ(info.IsIndexUsed(255), 1);
  EXPECT_EQ(info.IsIndexUsed(2), 0);
  // As a signed number this would be -1 and slip under an upper limit check, so the range test has
  // to be unsigned.
  EXPECT_EQ(info.IsIndexUsed(0xFFFFFFFFu), 0);
  EXPECT_EQ(info.SetIndex(0, nullptr, 0), 0);

  info.Clear();
  EXPECT_EQ(info.GetEntryCount(), 0);
  EXPECT_EQ(Table(info), "");
}

// Files are numbered from 1 in the order their entries were made, and each file's indexes ascend:
// 3 was set before 1, yet Index1 holds "1".
TEST(InstrumentIndex, SaveWritesNumberedListsAndLoadReadsThemBack) {
  C_InstrumentIndexInfo info;
  info.SetIndex(3, "a.ins", 5);
  info.SetIndex(1, "a.ins", 5);
  info.SetIndex(7, "drums\\kit.ins", 0);
  C_CUIniFile ini;
  ASSERT_EQ(info.Save(&ini), 1);
  EXPECT_STREQ(ini.GetString(kInstrumentIndexSection, "InstrumentFile1", 0, 0), "a.ins");
  EXPECT_STREQ(ini.GetString(kInstrumentIndexSection, "InstrumentFile1_Index1", 0, 0), "1");
  EXPECT_STREQ(ini.GetString(kInstrumentIndexSection, "InstrumentFile1_Index2", 0, 0), "3");
  EXPECT_STREQ(ini.GetString(kInstrumentIndexSection, "InstrumentFile2", 0, 0), "drums\\kit.ins");
  EXPECT_STREQ(ini.GetString(kInstrumentIndexSection, "InstrumentFile2_Index1", 0, 0), "7");

  C_InstrumentIndexInfo back;
  // An entry that is not in the ini, to show that a load replaces the table instead of adding to
  // it.
  back.SetIndex(200, "stale.ins", 1);
  ASSERT_EQ(back.Load(&ini), 1);
  EXPECT_EQ(Table(back), "1=a.ins 3=a.ins 7=drums\\kit.ins ");
  // Starts at -1 so that the 0 below must come from the call.
  int32_t value = -1;
  back.GetFileAt(1, &value);
  EXPECT_EQ(value, 0);  // values are not stored
}

// A bad index is skipped without ending the list: 4 is still read after 300, -1 and 12abc, and
// 12abc is not cut down to 12. Index 7 goes to a.ins first and then to b.ins.
TEST(InstrumentIndex, LoadIgnoresBadIndexesAndLetsTheLaterFileWin) {
  C_CUIniFile ini;
  Fill(ini, kInstrumentIndexSection,
       {{"InstrumentFile1", "a.ins"},
        {"InstrumentFile1_Index1", "7"},
        {"InstrumentFile1_Index2", "300"},
        {"InstrumentFile1_Index3", "-1"},
        {"InstrumentFile1_Index4", "12abc"},
        {"InstrumentFile1_Index5", "4"},
        {"InstrumentFile2", "b.ins"},
        {"InstrumentFile2_Index1", "7"},
        {"InstrumentFile3", "a.ins"}});
  C_InstrumentIndexInfo info;
  ASSERT_EQ(info.Load(&ini), 1);
  EXPECT_EQ(Table(info), "4=a.ins 7=b.ins ");
  EXPECT_EQ(info.GetEntryCount(), 3);  // a.ins listed twice gives two entries
}

// The second save leaves InstrumentFile1 as b.ins and InstrumentFile2 as c.ins. If the third file
// of the first save were still read, the load would give three entries and 9=c.ins.
TEST(InstrumentIndex, ASectionShrunkInTheSameIniLoadsAtItsNewLength) {
  C_CUIniFile ini;
  {
    C_InstrumentIndexInfo three;
    three.SetIndex(0, "a.ins", 0);
    three.SetIndex(5, "b.ins", 0);
    three.SetIndex(9, "c.ins", 0);
    ASSERT_EQ(three.Save(&ini), 1);
  }
  {
    C_InstrumentIndexInfo two;
    two.SetIndex(8, "b.ins", 0);
    two.SetIndex(2, "c.ins", 0);
    ASSERT_EQ(two.Save(&ini), 1);
  }
  C_InstrumentIndexInfo info;
  ASSERT_EQ(info.Load(&ini), 1);
  EXPECT_EQ(info.GetEntryCount(), 2);
  EXPECT_EQ(Table(info), "2=c.ins 8=b.ins ");
}

// An empty file name is an entry like any other: its indexes point at it,
// and a save writes the section back as it was read.
TEST(InstrumentIndex, AnEmptyFileNameIsAnEntry) {
  C_CUIniFile ini;
  Fill(ini, kInstrumentIndexSection,
       {{"InstrumentFile1", ""},
        {"InstrumentFile1_Index1", "0"},
        {"InstrumentFile2", "b.ins"},
        {"InstrumentFile2_Index1", "6"}});
  C_InstrumentIndexInfo info;
  ASSERT_EQ(info.Load(&ini), 1);
  EXPECT_EQ(Table(info), "0= 6=b.ins ");
  EXPECT_EQ(info.GetEntryCount(), 2);
  C_CUIniFile saved;
  ASSERT_EQ(info.Save(&saved), 1);
  EXPECT_STREQ(saved.GetString(kInstrumentIndexSection, "InstrumentFile1", 0, 0), "");
  EXPECT_STREQ(saved.GetString(kInstrumentIndexSection, "InstrumentFile1_Index1", 0, 0), "0");
  EXPECT_STREQ(saved.GetString(kInstrumentIndexSection, "InstrumentFile2", 0, 0), "b.ins");
  EXPECT_STREQ(saved.GetString(kInstrumentIndexSection, "InstrumentFile2_Index1", 0, 0), "6");
}

// An ini file that gives no list for the file names.
class NoListIni : public RecordingIni {
 public:
  I_CUStringList* GetStringList(const char*, const char*, int, int) override { return nullptr; }
};

// The old table is gone even though the load fails, so a caller cannot count on keeping its former
// contents.
TEST(InstrumentIndex, NoFileListFailsTheLoadAndLeavesItEmpty) {
  NoListIni ini;
  C_InstrumentIndexInfo info;
  info.SetIndex(4, "a.ins", 0);
  EXPECT_EQ(info.Load(&ini), 0);
  EXPECT_EQ(info.GetEntryCount(), 0);
  EXPECT_EQ(info.IsIndexUsed(4), 0);
}

// Unlike a missing list object, a missing section counts as success with no entries. Only the null
// ini fails here.
TEST(InstrumentIndex, AMissingSectionLoadsEmpty) {
  C_CUIniFile ini;
  C_InstrumentIndexInfo info;
  info.SetIndex(4, "a.ins", 0);
  EXPECT_EQ(info.Load(&ini), 1);
  EXPECT_EQ(info.GetEntryCount(), 0);
  EXPECT_EQ(info.IsIndexUsed(4), 0);
  EXPECT_EQ(info.Load(nullptr), 0);
}

// Refuses the list write under one prefix.
class FailingListIni : public RecordingIni {
 public:
  explicit FailingListIni(std::string prefix) : failPrefix_(std::move(prefix)) {}
  int SetStringList(const char* s, const char* p, I_CUStringList* l, int c, int r,
                    int f) override {
    // The whole prefix must match, so the index list of the first file still gets through. A null
    // prefix is compared as "", since a std::string must not be compared with a null pointer.
    if (failPrefix_ == (p ? p : "")) return 0;
    return RecordingIni::SetStringList(s, p, l, c, r, f);
  }

 private:
  std::string failPrefix_;
};

// Index lists are written before the file names, and the first failed write ends the save.
TEST(InstrumentIndex, AFailedWriteFailsTheSave) {
  C_InstrumentIndexInfo info;
  info.SetIndex(4, "a.ins", 0);
  info.SetIndex(5, "b.ins", 0);
  // The second entry's index list cannot be written, so the file names
  // are never written.
  FailingListIni ini("InstrumentFile2_Index");
  EXPECT_EQ(info.Save(&ini), 0);
  // Null means the key is absent; a stored empty name would come back as "".
  EXPECT_EQ(ini.Inner().GetString(kInstrumentIndexSection, "InstrumentFile1", 0, 0), nullptr);
  EXPECT_EQ(info.Save(nullptr), 0);
}

}  // namespace
