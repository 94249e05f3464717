// The build report: a plain text file, written after a successful link,
// that lists what the build collected in the hub's statistics: the
// command-index definition, the events, instruments, drums and Flexpin pins
// of every audio file, the power-saving ratios, inverted index tables, the
// audio files and equations of each source file, and the ROM allocation of
// every resource, audio equation and section.
//
// The report reads the hub only; the one thing it writes back is the ROM
// size of every resource statistic (SetResType). The only message it sends
// is an error line for an undefined event index, and one when the report
// cannot be written.
//
// The whole text is built in memory and then written through a temporary
// file beside the report, which replaces the report only when every write
// and the close succeeded: a failed write keeps the previous report. Lines
// end with a line feed.
#pragma once
#include "common/CUList.h"
#include "common/CUString.h"
#include "common/CUStringList.h"
#include "platform/System.h"
#include "platform/Window.h"

#include <cstdint>
#include <string>

class I_ModuleStatInfoMgr;
class I_PrjStatResInfo;
class I_PrjStatAudioEquInfo;
class I_PrjStatResUIDInfo;
template <typename T>
class I_CUElementList;

// One row of an inverted index table: an index key and the names of the
// audio files that define it.
class C_IndexResFile final : public C_CUItem, public C_CUStringList {
 public:
  explicit C_IndexResFile(uint32_t key) : m_key(key) {}
  uint32_t GetKey() const { return m_key; }

 private:
  uint32_t m_key;
};

// Rows in ascending key order. The list deletes its rows itself.
class C_IndexResFileList final : public C_CUList<C_IndexResFile, C_IndexResFile, 0> {
 public:
  C_IndexResFileList() = default;
  ~C_IndexResFileList() { RemoveAll(); }

  // The row of the key, inserted at its ordered place when there is none.
  C_IndexResFile* FindOrInsert(uint32_t key);
  // Deletes every row and empties the list.
  void RemoveAll();
};

// Section flags of WriteReport.
constexpr uint32_t kReportResourceAllocation = 0x1;
constexpr uint32_t kReportSectionAllocation = 0x2;

class C_PrjStatInfoReport {
 public:
  // Where "Built time" comes from; tests give a fixed time.
  using ClockFn = platform::SystemTime (*)();

  // linearAddresses: non-zero prints address ranges as 32-bit linear
  // addresses, zero as bank:offset pairs (what the build uses).
  explicit C_PrjStatInfoReport(int32_t linearAddresses = 0) : m_linear(linearAddresses) {}
  virtual ~C_PrjStatInfoReport() = default;

  void SetClock(ClockFn clock) { m_clock = clock; }

  // Writes the report to reportPath. chip: the chip name, optionally
  // followed by "-" and a second chip name, which the title then shows.
  // sectionFlags: kReportResourceAllocation and kReportSectionAllocation
  // (the build passes 65535). Error lines go to `wnd`. 1 when the report
  // was written; 0 for a null path or hub, or when the report cannot be
  // written (the previous report is then kept).
  int32_t WriteReport(platform::HWND wnd, const char* chip, const char* projectPath,
                      const char* reportPath, I_ModuleStatInfoMgr* hub, uint32_t sectionFlags);

 protected:
  // A hook right after the header; this class writes nothing there.
  virtual void WriteHeaderExtra(std::string& out);
  virtual void WriteAudioFiles(I_CUElementList<I_PrjStatResInfo*>* list, std::string& out);
  virtual void WriteAudioEquations(const char* srcFile,
                                   I_CUElementList<I_PrjStatAudioEquInfo*>* list,
                                   std::string& out);
  virtual void WriteBySourceFile(I_ModuleStatInfoMgr* hub, std::string& out);
  virtual void WriteResourceAllocation(I_ModuleStatInfoMgr* hub, std::string& out);
  virtual void WriteSectionAllocation(I_ModuleStatInfoMgr* hub, std::string& out);
  virtual void WriteAllocationDetails(I_PrjStatResUIDInfo* info, const char* name,
                                      const char* replaceName, std::string& out);

 private:
  // The four inverted index tables of one report.
  struct S_IndexTables {
    C_IndexResFileList events, instruments, drums, flexpinPins;
  };

  void WriteHeader(const char* chip, const char* projectPath, std::string& out);
  void WriteCommandIndexes(I_ModuleStatInfoMgr* hub, std::string& out);
  void WriteAudioFileIndexes(platform::HWND wnd, I_ModuleStatInfoMgr* hub, bool flexpinChip,
                             S_IndexTables& tables, std::string& out);
  void WriteEvents(platform::HWND wnd, I_ModuleStatInfoMgr* hub, I_PrjStatResInfo* info,
                   const C_CUString& displayName, uint32_t highestEvent,
                   C_IndexResFileList& table, std::string& out);
  void WriteInstrumentsAndDrums(I_PrjStatResInfo* info, const C_CUString& displayName,
                                S_IndexTables& tables, std::string& out);
  void WriteFlexpinPins(I_PrjStatResInfo* info, const C_CUString& displayName,
                        C_IndexResFileList& table, std::string& out);
  void WritePowerSaving(I_ModuleStatInfoMgr* hub, std::string& out);
  void WriteIndexTable(const char* kind, C_IndexResFileList& table, bool eventKeys,
                       std::string& out);
  void WriteRomSizes(I_ModuleStatInfoMgr* hub, std::string& out);

  int32_t m_linear;
  ClockFn m_clock = platform::GetLocalTime;
};

// Helpers of the report, open for tests.
namespace build_report {
// The chip counts as a Flexpin chip (events 208 to 253 are Flexpin pins).
bool IsFlexpinChip(const char* chip);
// The silence duration shown for a silence's file name: the name without
// extension less its first and last character, grouped by thousands with
// "," ("S1500S.sil" gives "1,500"); empty for a name shorter than that.
C_CUString SilenceDurationText(const char* fileName);
}  // namespace build_report
