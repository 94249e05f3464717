// The LED flash-frequency check: collects, per LED output, the times at
// which the output switches, and fails when one output toggles too often
// (7 times) within one window (one second).
//
// Outputs switch in two ways: a Flexpin output follows the amplitude of
// the sample data a resource plays (Flexpin triggers), and the project's
// LFFC event table switches outputs when an action event of a given type
// and parameter fires (user triggers). An output id is the port number in
// the high byte and the bit number in the low byte, shown as "BP1.2".
//
// Every resource statistic owns one check (a cloned statistic gets a new
// one, not a copy), whose triggers are cached in "LFFC.cache"; the build
// makes one more for each play sequence and reads the resources' triggers
// into it along the sequence's time line.
#pragma once
#include "common/CUList.h"
#include "common/CUString.h"
#include "resources/melody/ActionEvent.h"

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

class I_ModuleStatInfoMgr;

// One switching point of an output: a position (ms, or a sample index when
// the owning check has a sample rate above 0) and the state there (0 off,
// 1 on, 2 between the thresholds, meaning no change).
struct S_LFFC_TimingStat {
  int32_t position;
  int32_t state;
};
static_assert(sizeof(S_LFFC_TimingStat) == 8);

using I_TimingStatList = I_CUList<S_LFFC_TimingStat>;

// A view over a vector of switching points that it does not own. Its cursor
// stands on an entry or at the end: GetNext returns the entry at the cursor
// and advances; GetPrev returns the entry at the cursor and steps back (from
// the first entry to the end). ResetToTail puts the cursor on the last entry
// and returns the count. FindById finds nothing; AddRef and Release do
// nothing, as the view lives inside its check.
class C_TimingStatList final : public I_TimingStatList {
 public:
  explicit C_TimingStatList(std::vector<S_LFFC_TimingStat>* entries = nullptr)
      : m_entries(entries) {}
  // Points the view at another vector (null: empty) and resets the cursor.
  void SetEntries(std::vector<S_LFFC_TimingStat>* entries);

  int32_t GetCount() const override;
  void ResetToHead() override;
  int32_t ResetToTail() override;
  S_LFFC_TimingStat* GetNext() override;
  S_LFFC_TimingStat* GetPrev() override;
  S_LFFC_TimingStat* GetAt(int32_t index) const override;
  S_LFFC_TimingStat* FindById(uint32_t) const override { return nullptr; }
  int32_t AddRef() override { return 1; }
  int32_t Release() override { return 1; }

 private:
  std::vector<S_LFFC_TimingStat>* m_entries;
  int32_t m_cursor = 0;  // the count means "at the end"
};

// Operations in slot order. No destructor slot.
class I_FlashFrequencyCheck {
 public:
  // 0: resets the check, then reads the project's LED settings through the
  // hub (LFFC table, Flexpin pins) and keeps the cache folder and section;
  // 1. A null hub leaves the check disabled.
  virtual int32_t CollectTriggers(I_ModuleStatInfoMgr* hub, const char* cacheFolder,
                                  const char* cacheSection) = 0;
  // 1: appends the first and the last second of another check's triggers
  // to this time line at the current offset, which then moves on by the
  // other's length; the name describes that stretch. 0 for a null other.
  virtual int32_t ReadResourceTriggers(I_FlashFrequencyCheck* other, const char* name) = 0;
  // 2: advances the time line by a silence; 1.
  virtual int32_t AddTimeOffset(int32_t ms) = 0;
  // 3, 4: triggers from sample data (the outputs of a Flexpin channel) and
  // from action events (through the LFFC table; null events empty the user
  // triggers); 1. Nothing happens while the check is disabled.
  virtual int32_t SetSampleTriggers(uint32_t channel, const int16_t* samples, uint32_t count,
                                    uint32_t sampleRate) = 0;
  virtual int32_t SetActionTriggers(I_CUList<I_ActionEvent>* events, uint32_t totalLength,
                                    uint32_t sampleRate) = 0;
  // 5: 1 when no output toggles too often; 0 at the first output that
  // does, with its line appended to the message text.
  virtual int32_t Check() = 0;
  // 6: ms, or samples when the sample rate is above 0.
  virtual uint32_t GetTotalLength() const = 0;
  // 7, 8: the output ids of the Flexpin and the user trigger table in
  // ascending order, with their number in *count (when given); null when
  // the table is empty. The array lives in the check until the next call.
  virtual const uint16_t* GetFpnTriggerIds(int32_t* count) = 0;
  virtual const uint16_t* GetUsrTriggerIds(int32_t* count) = 0;
  // 9, 10: a view of one output's triggers, null when the output has none.
  // The view lives in the check until the next call.
  virtual I_TimingStatList* GetFpnTriggerList(uint16_t outputId) = 0;
  virtual I_TimingStatList* GetUsrTriggerList(uint16_t outputId) = 0;
  virtual uint32_t GetSampleRate() const = 0;              // 11
  // 12: the failure text; only ever appended to.
  virtual const char* GetMessage() const = 0;
  // 13, 14: the trigger cache, section of "LFFC.cache" in the cache
  // folder. Save: 0 without a section name, -1 when the file cannot be
  // written, else 1. Load: 1 when the
  // section was read; 0, tables unchanged, when the file, the section or
  // any value is missing or unreadable.
  virtual int32_t SaveCache() = 0;
  virtual int32_t LoadCache() = 0;
  // 15: total length and sample rate 0, both trigger tables emptied; 1.
  virtual int32_t Clear() = 0;
  // 16: "at N ms of NAME" for the resource stretch holding the time line
  // position, else empty text; into *out, which is returned.
  virtual C_CUString* DescribeTime(C_CUString* out, int32_t ms) = 0;

 protected:
  ~I_FlashFrequencyCheck() = default;
};

class C_FlashFrequencyCheck final : public I_FlashFrequencyCheck {
 public:
  // The reset state: disabled, empty tables, total length and sample rate
  // 0, empty message.
  C_FlashFrequencyCheck() = default;
  C_FlashFrequencyCheck(const C_FlashFrequencyCheck&) = delete;
  C_FlashFrequencyCheck& operator=(const C_FlashFrequencyCheck&) = delete;
  ~C_FlashFrequencyCheck() = default;

  int32_t CollectTriggers(I_ModuleStatInfoMgr* hub, const char* cacheFolder,
                          const char* cacheSection) override;
  int32_t ReadResourceTriggers(I_FlashFrequencyCheck* other, const char* name) override;
  int32_t AddTimeOffset(int32_t ms) override;
  int32_t SetSampleTriggers(uint32_t channel, const int16_t* samples, uint32_t count,
                            uint32_t sampleRate) override;
  int32_t SetActionTriggers(I_CUList<I_ActionEvent>* events, uint32_t totalLength,
                            uint32_t sampleRate) override;
  int32_t Check() override;
  uint32_t GetTotalLength() const override { return m_totalLength; }
  const uint16_t* GetFpnTriggerIds(int32_t* count) override;
  const uint16_t* GetUsrTriggerIds(int32_t* count) override;
  I_TimingStatList* GetFpnTriggerList(uint16_t outputId) override;
  I_TimingStatList* GetUsrTriggerList(uint16_t outputId) override;
  uint32_t GetSampleRate() const override { return m_sampleRate; }
  const char* GetMessage() const override { return m_message.GetText(); }
  int32_t SaveCache() override;
  int32_t LoadCache() override;
  int32_t Clear() override;
  C_CUString* DescribeTime(C_CUString* out, int32_t ms) override;

 private:
  using C_TriggerTable = std::map<uint16_t, std::vector<S_LFFC_TimingStat>>;
  struct S_EventOutput {
    uint16_t outputId;
    int32_t level;
  };
  struct S_Segment {
    std::string name;
    int64_t start;
    int64_t end;
  };

  void Reset();
  void ReadPins(I_ModuleStatInfoMgr* hub);
  static void AppendShifted(I_FlashFrequencyCheck* other, bool flexpin, int64_t length,
                            int64_t offset, C_TriggerTable* into);
  int32_t TestToggle(uint16_t outputId, const S_LFFC_TimingStat& entry);
  void Report(uint16_t outputId, const std::deque<S_LFFC_TimingStat>& history);
  std::string PositionText(int32_t position);
  std::string CachePath() const;

  static const uint16_t* CollectIds(const C_TriggerTable& table, std::vector<uint16_t>* ids,
                                    int32_t* count);
  static I_TimingStatList* ViewOf(C_TriggerTable& table, uint16_t outputId,
                                  C_TimingStatList* view);

  C_CUString m_message;
  bool m_enabled = false;
  int32_t m_offThreshold = 0;
  int32_t m_onThreshold = 255;
  int32_t m_window = 1000;
  uint32_t m_totalLength = 0;
  uint32_t m_sampleRate = 0;
  int32_t m_lastSample = -1;
  int64_t m_timeOffset = 0;
  std::string m_cacheFolder;
  std::string m_cacheSection;
  std::map<uint8_t, std::vector<uint16_t>> m_pinChannels;
  std::map<uint16_t, std::vector<S_EventOutput>> m_events;
  std::map<uint16_t, std::deque<S_LFFC_TimingStat>> m_toggles;
  std::vector<S_Segment> m_segments;
  C_TriggerTable m_fpnTriggers;
  C_TriggerTable m_usrTriggers;
  std::vector<uint16_t> m_fpnIds;
  std::vector<uint16_t> m_usrIds;
  C_TimingStatList m_fpnView;
  C_TimingStatList m_usrView;
};
