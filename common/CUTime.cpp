/*
 * Fills a date-and-time record from C calendar or Unix times and keeps its display text in step.
 * SetFromTime64 goes through SetFromTm, and each successful change ends in BuildText.
 */
#include "common/CUTime.h"

C_CUTime::C_CUTime() : m_time{0, 0, 0, 0, 0, 0, 0, 0} { BuildText(); }

void C_CUTime::SetRaw(const platform::SystemTime& time) {
  m_time = time;
  BuildText();
}

bool C_CUTime::SetFromTm(const struct tm& time) {
  long year = static_cast<long>(time.tm_year) + 1900;
  // Tested before the first field is stored, so a refused year leaves record and text as they
  // were.
  if (year < 0 || year > 0xFFFF) return false;
  m_time.year = static_cast<uint16_t>(year);
  m_time.month = static_cast<uint16_t>(time.tm_mon + 1);
  m_time.dayOfWeek = static_cast<uint16_t>(time.tm_wday);
  m_time.day = static_cast<uint16_t>(time.tm_mday);
  m_time.hour = static_cast<uint16_t>(time.tm_hour);
  m_time.minute = static_cast<uint16_t>(time.tm_min);
  m_time.second = static_cast<uint16_t>(time.tm_sec);
  m_time.milliseconds = 0;
  BuildText();
  return true;
}

bool C_CUTime::SetFromTime64(int64_t seconds) {
  // A record of our own (not a process-wide one), so that the conversion is
  // re-entrant.
  struct tm utc;
  time_t value = static_cast<time_t>(seconds);
  if (!gmtime_r(&value, &utc)) return false;
  return SetFromTm(utc);
}

void C_CUTime::BuildText() {
  // Hour 15 shows as "PM 03", hour 0 as "AM 00" and hour 12 as "PM 12".
  int hour = m_time.hour > 12 ? m_time.hour - 12 : m_time.hour;
  m_text.Format("%04d/%02d/%02d %s %02d:%02d", m_time.year, m_time.month, m_time.day,
                m_time.hour < 12 ? "AM" : "PM", hour, m_time.minute);
}
