/*
 * Each setter stores its value as given and returns true, so callers get neither a range check nor
 * a failure result, and the getters of the class hand back the same fields.
 */
#include "common/ResInfo.h"

bool C_ResInfo::SetName(const char* name) {
  m_name = name;  // null assigns the empty text
  return true;
}

bool C_ResInfo::SetProperty1(int32_t value) {
  m_property1 = value;
  return true;
}

bool C_ResInfo::SetProperty2(int32_t value) {
  m_property2 = value;
  return true;
}

bool C_ResInfo::SetProperty3(int32_t value) {
  m_property3 = value;
  return true;
}

bool C_ResInfo::SetProperty4(int32_t value) {
  m_property4 = value;
  return true;
}

bool C_ResInfo::SetProperty5(int32_t value) {
  m_property5 = value;
  return true;
}

bool C_ResInfo::SetText(const char* text) {
  m_text = text;  // null assigns the empty text
  return true;
}
