// Two library modules held for the pin-feature agent of the build object,
// and a value its owner keeps with them. Each release frees one module and
// forgets it; the destructor releases the first, then the second.
#pragma once
#include "platform/Module.h"

#include <cstdint>

class C_BuildUtil {
 public:
  C_BuildUtil() = default;
  virtual ~C_BuildUtil();
  C_BuildUtil(const C_BuildUtil&) = delete;
  C_BuildUtil& operator=(const C_BuildUtil&) = delete;

  // The modules become the object's; a module set over another frees it.
  void SetFirstModule(platform::HMODULE module);
  void SetSecondModule(platform::HMODULE module);
  platform::HMODULE GetFirstModule() const { return m_first; }
  platform::HMODULE GetSecondModule() const { return m_second; }
  void ReleaseFirstModule();
  void ReleaseSecondModule();

  intptr_t m_value = 0;  // the owner's

 private:
  platform::HMODULE m_first = nullptr;
  platform::HMODULE m_second = nullptr;
};
