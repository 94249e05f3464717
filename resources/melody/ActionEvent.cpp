#include "resources/melody/ActionEvent.h"

namespace {

// value x factor / divisor in double precision, truncated toward zero. A
// divisor of 0 gives 0; a result that does not fit in 32 bits gives the
// largest 32-bit value rather than an undefined conversion.
uint32_t ScaleTruncated(uint32_t value, uint32_t factor, uint32_t divisor) {
  if (divisor == 0) return 0;
  double result = static_cast<double>(value) * static_cast<double>(factor) /
                  static_cast<double>(divisor);
  if (result >= 4294967295.0) return 0xFFFFFFFFu;
  return static_cast<uint32_t>(result);
}

}  // namespace

C_ActionEvent::C_ActionEvent(uint32_t type, const char* name, uint32_t param,
                             uint32_t sampleRate)
    : m_type(type), m_name(name), m_param(param), m_sampleRate(sampleRate) {}

C_ActionEvent::C_ActionEvent(const C_ActionEvent& other)
    : I_ActionEvent(),
      C_CUItem(),
      m_type(other.m_type),
      m_timeMs(other.m_timeMs),
      m_timeSamples(other.m_timeSamples),
      m_mode(other.m_mode),
      m_name(other.m_name),
      m_param(other.m_param),
      m_sampleRate(other.m_sampleRate),
      m_ownerId(other.m_ownerId) {}

uint32_t C_ActionEvent::GetTime() const {
  if (m_mode == kTimeInMs) return m_timeMs;
  return ScaleTruncated(m_timeSamples, 1000, m_sampleRate);
}

uint32_t C_ActionEvent::SetTime(uint32_t ms) {
  m_mode = kTimeInMs;
  return m_timeMs = ms;
}

const char* C_ActionEvent::SetName(const char* name) {
  m_name = name;  // null assigns empty text
  return name;
}

uint32_t C_ActionEvent::GetSamplePos() const {
  if (m_mode == kTimeInSamples) return m_timeSamples;
  return ScaleTruncated(m_timeMs, m_sampleRate, 1000);
}

uint32_t C_ActionEvent::SetSamplePos(uint32_t pos) {
  m_mode = kTimeInSamples;
  return m_timeSamples = pos;
}
