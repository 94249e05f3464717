/*
 * Counts live readers in one process-wide state and obtains the catalogue on the first
 * GetInstance. Later calls return the stored instance, or null once an attempt has failed. The
 * last destructor undoes it all and resets the state.
 */
#include "common/FmtcatalogReader.h"

#include "common/CULoadDll.h"
#include "common/CUUtil.h"

namespace {

const char kCatalogCaption[] = "Fmtcatalog Reader";

// The process's catalogue state; only one thread enters.
struct CatalogState {
  int readers = 0;
  platform::HMODULE module = nullptr;
  I_FmtCatalog* instance = nullptr;
  bool failed = false;  // a load failed; no retry while readers live
};

CatalogState g_catalog;

}  // namespace

C_FmtcatalogReader::C_FmtcatalogReader() { ++g_catalog.readers; }

C_FmtcatalogReader::~C_FmtcatalogReader() {
  if (--g_catalog.readers > 0) return;
  // The instance goes before its library, because Release runs code that lives in the library.
  if (g_catalog.instance) g_catalog.instance->Release();
  if (g_catalog.module) platform::FreeLibrary(g_catalog.module);
  // The reset also clears the failed flag, so a later reader can try again.
  g_catalog = CatalogState();
}

I_FmtCatalog* C_FmtcatalogReader::GetInstance(platform::HWND owner) {
  if (g_catalog.instance || g_catalog.failed) return g_catalog.instance;
  if (!g_catalog.module) {
    C_CUString folder;
    GetModuleDirectory(folder, 1);
    g_catalog.module = CULoadDll((folder + "Fmtcatalog.dll").c_str(), kCatalogCaption, owner, 1);
  }
  auto create = CUGetDllProcAs<FmtcatalogCreateInstanceFn>(g_catalog.module, "CreateInstance",
                                                           kCatalogCaption, owner, 0);
  if (create) g_catalog.instance = create();
  g_catalog.failed = g_catalog.instance == nullptr;
  return g_catalog.instance;
}

int C_FmtcatalogReader::GetReaderCount() { return g_catalog.readers; }
