// The LED flash-frequency check: collects, per LED output, the times at
// which the output switches, and fails when one output toggles too often
// within one window.
//
// Every resource statistic owns one check (a cloned statistic gets a new
// one, not a copy); the build makes one more for each play sequence.
//
// What is built so far: an object in the reset state, its destruction,
// Clear and the getters over the trigger tables. Collecting triggers, the
// check itself, reading another check's triggers and the cache are not
// built yet: those operations answer their failure values (0, or an empty
// text) and change nothing, so that no caller takes a check for passed.
#pragma once
#include "common/CUList.h"
#include "common/CUString.h"
#include "resources/melody/ActionEvent.h"

#include <cstdint>
#include <map>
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
  // 0: reads the project's LED settings through the hub. Not built yet: 0.
  virtual int32_t CollectTriggers(I_ModuleStatInfoMgr* hub, const char* cacheFolder,
                                  const char* cacheSection) = 0;
  // 1: appends another check's triggers to this timeline. Not built yet: 0.
  virtual int32_t ReadResourceTriggers(I_FlashFrequencyCheck* other, const char* name) = 0;
  // 2: advances the timeline by a silence. Not built yet: 0.
  virtual int32_t AddTimeOffset(int32_t ms) = 0;
  // 3, 4: triggers from sample data and from action events. Not built
  // yet: 0.
  virtual int32_t SetSampleTriggers(uint32_t channel, const int16_t* samples, uint32_t count,
                                    uint32_t sampleRate) = 0;
  virtual int32_t SetActionTriggers(I_CUList<I_ActionEvent>* events, uint32_t totalLength,
                                    uint32_t sampleRate) = 0;
  // 5: 1 when no output toggles too often. Not built yet: 0, with a line
  // in the message text that says so.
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
  // 13, 14: the trigger cache. Not built yet: 0.
  virtual int32_t SaveCache() = 0;
  virtual int32_t LoadCache() = 0;
  // 15: total length and sample rate 0, both trigger tables emptied; 1.
  virtual int32_t Clear() = 0;
  // 16: describes a timeline position into *out and returns out. Not built
  // yet: empty text.
  virtual C_CUString* DescribeTime(C_CUString* out, int32_t ms) = 0;

 protected:
  ~I_FlashFrequencyCheck() = default;
};

class C_FlashFrequencyCheck final : public I_FlashFrequencyCheck {
 public:
  // The reset state: empty tables, total length and sample rate 0, empty
  // message.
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

  static const uint16_t* CollectIds(const C_TriggerTable& table, std::vector<uint16_t>* ids,
                                    int32_t* count);
  static I_TimingStatList* ViewOf(C_TriggerTable& table, uint16_t outputId,
                                  C_TimingStatList* view);

  C_CUString m_message;
  uint32_t m_totalLength = 0;
  uint32_t m_sampleRate = 0;
  C_TriggerTable m_fpnTriggers;
  C_TriggerTable m_usrTriggers;
  std::vector<uint16_t> m_fpnIds;
  std::vector<uint16_t> m_usrIds;
  C_TimingStatList m_fpnView;
  C_TimingStatList m_usrView;
};
