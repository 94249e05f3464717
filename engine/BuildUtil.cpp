/*
 * Holds two library handles, each freed and nulled on release.
 */
#include "engine/BuildUtil.h"

C_BuildUtil::~C_BuildUtil() {
  ReleaseFirstModule();
  ReleaseSecondModule();
}

void C_BuildUtil::SetFirstModule(platform::HMODULE module) {
  // Setting the handle already held skips the release; otherwise the member would keep a module
  // just freed.
  if (module != m_first) ReleaseFirstModule();
  m_first = module;
}

void C_BuildUtil::SetSecondModule(platform::HMODULE module) {
  if (module != m_second) ReleaseSecondModule();
  m_second = module;
}

void C_BuildUtil::ReleaseFirstModule() {
  if (m_first) platform::FreeLibrary(m_first);
  m_first = nullptr;
}

void C_BuildUtil::ReleaseSecondModule() {
  if (m_second) platform::FreeLibrary(m_second);
  m_second = nullptr;
}
