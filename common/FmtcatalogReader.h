// Access to the resource-format catalogue Fmtcatalog, shared by the whole
// process and counted by its readers.
//
// The first GetInstance loads "Fmtcatalog.dll" from this library's folder
// (box caption "Fmtcatalog Reader") and creates the catalogue; every reader
// then shares that one instance. The last reader to go releases the
// instance and frees the library, as far as they were obtained. After a
// failed load the readers answer null without a new box until the count is
// back at 0, so that one build shows one box.
#pragma once
#include "interfaces/outside/FmtcatalogApi.h"
#include "platform/Module.h"
#include "platform/Window.h"

class C_FmtcatalogReader {
 public:
  C_FmtcatalogReader();
  virtual ~C_FmtcatalogReader();
  C_FmtcatalogReader(const C_FmtcatalogReader&) = delete;
  C_FmtcatalogReader& operator=(const C_FmtcatalogReader&) = delete;

  // The shared catalogue, or null when the library or its "CreateInstance"
  // entry is missing or the catalogue refuses. The instance belongs to the
  // readers: never release it.
  I_FmtCatalog* GetInstance(platform::HWND owner);

  // The number of live readers (for tests and diagnostics).
  static int GetReaderCount();
};
