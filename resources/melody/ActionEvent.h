// Action events and silence regions: points and stretches on a resource's
// time line.
//
// An action event has a type, a parameter, a name and a time that is held
// either in milliseconds or in samples (its time mode says which value is
// authoritative); the other value is computed from the event's sample
// rate. A silence region is a start, an end and one further value that the
// region only stores.
//
// Both live in the lists of an action-event manager (ActionEventMgr.h),
// which gives them their ids and destroys them.
#pragma once
#include "common/CUList.h"
#include "common/CUString.h"
#include "interfaces/hub/ActionEvents.h"

#include <cstdint>

class C_ActionEvent final : public I_ActionEvent, public C_CUItem {
 public:
  // Which of the two time values is authoritative.
  enum E_TimeMode : int32_t { kTimeInMs = 0, kTimeInSamples = 1 };

  C_ActionEvent(uint32_t type, const char* name, uint32_t param, uint32_t sampleRate);
  // Copies every field but the id, which is 0 until a list adds the copy.
  C_ActionEvent(const C_ActionEvent& other);
  C_ActionEvent& operator=(const C_ActionEvent&) = delete;
  ~C_ActionEvent() = default;

  uint32_t GetId() const override { return m_uniqueId; }
  uint32_t GetType() const override { return m_type; }
  uint32_t SetType(uint32_t type) override { return m_type = type; }
  uint32_t GetTime() const override;
  uint32_t SetTime(uint32_t ms) override;
  const char* GetName() const override { return m_name.GetText(); }
  const char* SetName(const char* name) override;
  uint32_t GetParam() const override { return m_param; }
  uint32_t SetParam(uint32_t param) override { return m_param = param; }
  uint32_t GetSamplePos() const override;
  uint32_t SetSamplePos(uint32_t pos) override;
  uint32_t GetSampleRate() const override { return m_sampleRate; }
  uint32_t SetSampleRate(uint32_t rate) override { return m_sampleRate = rate; }
  uint32_t GetOwnerId() const override { return m_ownerId; }
  uint32_t SetOwnerId(uint32_t id) override { return m_ownerId = id; }

  E_TimeMode GetTimeMode() const { return m_mode; }

 private:
  uint32_t m_type;
  uint32_t m_timeMs = 0;
  uint32_t m_timeSamples = 0;
  E_TimeMode m_mode = kTimeInMs;
  C_CUString m_name;
  uint32_t m_param;
  uint32_t m_sampleRate;
  uint32_t m_ownerId = 0;
};

class C_ActionSilenceRegion final : public I_ActionSilenceRegion, public C_CUItem {
 public:
  C_ActionSilenceRegion(uint32_t start, uint32_t end) : m_start(start), m_end(end) {}
  ~C_ActionSilenceRegion() = default;

  uint32_t GetId() const override { return m_uniqueId; }
  uint32_t SetStart(uint32_t start) override { return m_start = start; }
  uint32_t GetStart() const override { return m_start; }
  uint32_t SetEnd(uint32_t end) override { return m_end = end; }
  uint32_t GetEnd() const override { return m_end; }
  uint32_t SetExtra(uint32_t value) override { return m_extra = value; }
  uint32_t GetExtra() const override { return m_extra; }

 private:
  uint32_t m_start;
  uint32_t m_end;
  uint32_t m_extra = 0;
};
