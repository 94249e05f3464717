#include "resources/converter/ResConverterR720.h"

#include "common/CULoadDll.h"
#include "common/CUUtil.h"
#include "common/ResFileTypes.h"
#include "interfaces/tools/ResConverterApi.h"

namespace {

constexpr uint32_t kR720TypeNoHeader = 11;

}  // namespace

bool C_ResConverterR720::IsOutOfDate(const char* resourcePath, const char* outputPath,
                                     uint32_t kind) {
  if (kind == kR720TypeNoHeader) return !FileExists(outputPath);
  // A missing output has no header: its tag is that of no kind. The test
  // of its presence is the caller's own look at the output when that was
  // made within the caller's file-information scope (the conversions of a
  // build step look at each target first), so a missing output is not
  // sought in its folder a second time to open it.
  if (kind != 0 && !FileExists(outputPath)) return true;
  if (GetResTypeFromFileHeader(outputPath) != kind) return true;
  return IsFileNewer(resourcePath, outputPath);
}

void C_ResConverterR720::WarnNotFiltered(const char*) {}

void C_ResConverterR720::UpdateStatistics(const char* resourcePath, const char* outputPath,
                                          const char* text, uint32_t) {
  if (!m_hub || !FileExists(outputPath)) return;
  I_PrjStatResInfo* entry = m_hub->FindResInfo(resourcePath);
  if (!entry) entry = m_hub->AddResInfo(resourcePath, text, 0);
  void* out = nullptr;
  if (!entry || !entry->QueryInterface(kPrjStatMainPartId, &out) || !out) return;
  static_cast<I_PrjStatResUIDInfo*>(out)->SetPass0Size(
      static_cast<int32_t>(CUGetFileLength(outputPath)));
}

int C_ResConverterR720::ConvertToBinary(const char* resourcePath, const char* outputPath,
                                        I_PrjStatResInfo* entry, const char* exportName,
                                        int mode, void* extra) {
  void* pinMap = nullptr;
  if (mode == 3 && m_hub && m_hub->QueryInterface(kHubFlexpinPinMap, &pinMap) && pinMap) {
    platform::HMODULE module =
        LoadConverter(resourcePath, static_cast<uint32_t>(entry->GetIndex()), 1);
    if (!module) return 0;
    auto convert = CUGetDllProcAs<PFN_ConvertResourceByChipItemEx>(
        module, kConvertToBinaryFpnExport, nullptr, m_owner, 0);
    if (convert) {
      ResConverterParams params{};
      params.entry = entry;
      params.pinMapInfo = pinMap;
      params.extra = extra;
      const int result = convert(m_owner, m_chip.GetText(), resourcePath, outputPath, &params);
      platform::FreeLibrary(module);
      return result;
    }
    platform::FreeLibrary(module);
  }
  return C_ResConverter::ConvertToBinary(resourcePath, outputPath, entry, exportName, mode, extra);
}
