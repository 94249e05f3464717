// The date-and-time value of the common library: the eight 16-bit fields of
// a SYSTEMTIME-shaped record and a display text rebuilt by every setter,
// "%04d/%02d/%02d %s %02d:%02d" (year, month, day, AM/PM, hour on a
// twelve-hour dial where 0 stays 0 and 12 stays 12, minute).
#pragma once
#include "common/CUString.h"
#include "platform/System.h"

#include <cstdint>
#include <ctime>

// Operations in slot order; the destructor comes last so that it shifts no
// other slot.
class I_CUTime {
 public:
  virtual uint16_t GetYear() const = 0;
  virtual uint16_t GetMonth() const = 0;       // 1 to 12
  virtual uint16_t GetDayOfWeek() const = 0;   // 0 = Sunday
  virtual uint16_t GetDay() const = 0;         // day of the month
  virtual uint16_t GetHour() const = 0;        // 0 to 23
  virtual uint16_t GetMinute() const = 0;
  virtual uint16_t GetSecond() const = 0;
  virtual uint16_t GetMilliseconds() const = 0;
  // The display text; valid until the value next changes.
  virtual const C_CUString* GetText() const = 0;
  virtual ~I_CUTime() = default;
};

class C_CUTime : public I_CUTime {
 public:
  // All eight fields 0, and their text.
  C_CUTime();

  uint16_t GetYear() const override { return m_time.year; }
  uint16_t GetMonth() const override { return m_time.month; }
  uint16_t GetDayOfWeek() const override { return m_time.dayOfWeek; }
  uint16_t GetDay() const override { return m_time.day; }
  uint16_t GetHour() const override { return m_time.hour; }
  uint16_t GetMinute() const override { return m_time.minute; }
  uint16_t GetSecond() const override { return m_time.second; }
  uint16_t GetMilliseconds() const override { return m_time.milliseconds; }
  const C_CUString* GetText() const override { return &m_text; }

  // Copies all eight fields, then rebuilds the text.
  void SetRaw(const platform::SystemTime& time);
  // Year = tm_year + 1900, month = tm_mon + 1, day of the week, day, hour,
  // minute, second; millisecond 0. A year outside 0..65535 leaves the value
  // unchanged and returns false.
  bool SetFromTm(const struct tm& time);
  // Seconds since 1970, converted as UTC. A value that the conversion
  // cannot represent leaves the value unchanged and returns false.
  bool SetFromTime64(int64_t seconds);

 private:
  void BuildText();

  platform::SystemTime m_time;
  C_CUString m_text;
};
