// The NRPN table source: for each resource of kind 9 whose linked symbol is
// known, two tables of absolute addresses made from the filter files that
// the resource converter left beside the resource (NRPN 128-255 and
// 256-383). The whole table goes through a temporary file and a rename;
// the filter files are deleted only once the table is in place, so that a
// failed write can be repeated by the next build.
#include "engine/IDEBuildK640.h"
#include "common/OutputLine.h"
#include "interfaces/hub/ModuleStatInfoMgr.h"
#include "interfaces/hub/PrjStat.h"
#include "platform/File.h"

#include <cinttypes>
#include <cstdio>
#include <string>
#include <strings.h>
#include <vector>

namespace {

constexpr int32_t kNrpnResourceKind = 9;
constexpr int32_t kSymbolListFlag = 2;
constexpr const char kSemicolons[] = ";;;;;;;;;;;;;;;;;;;;;;;;;;;;;;\n";
constexpr const char kEndFlag[] = "\tDL FFFFFFFFH\t;End flag\n";

// The linked symbol of the resource's label among the placed blocks of its
// main part; null when the part has no symbol list or no such symbol.
I_PrjStatAddrRange* FindResourceSymbol(I_PrjStatResInfo* item, const std::string& label) {
  void* object = nullptr;
  if (!item->QueryInterface(3, &object) || !object) return nullptr;
  auto* main = static_cast<I_PrjStatResUIDInfo*>(object);
  if (!(main->GetFlagsWord() & kSymbolListFlag)) return nullptr;
  I_CUList<I_PrjStatAddrRange>* symbols = main->GetPlacedBlocks();
  if (!symbols) return nullptr;
  for (int32_t i = 0; i < symbols->GetCount(); ++i) {
    I_PrjStatAddrRange* symbol = symbols->GetAt(i);
    if (symbol && symbol->GetName() && strcasecmp(symbol->GetName(), label.c_str()) == 0) return symbol;
  }
  return nullptr;
}

}  // namespace

bool C_IDEBuildK640::WriteNrpnFilterTable(platform::AtomicFile& out, const char* filterPath,
                                          uint32_t base) {
  const C_CUFilePath filter(filterPath);
  std::string name = filter.GetFileName();
  name = name.substr(0, name.find("__filter__"));
  const char* table = filter.GetExt().CompareNoCase(".128") == 0 ? "1" : "2";
  out.Printf("T_NRPN%s_%s:\n", table, name.c_str());
  out.Printf("\tDL %08" PRIX32 "H\t;start address\n", base);
  // An unreadable filter file still ends its table: the firmware walks a
  // table up to its end flag.
  if (std::FILE* file = platform::PathFileExists(filterPath) ? platform::OpenInputStream(filterPath) : nullptr) {
    uint8_t bytes[4];
    while (std::fread(bytes, 1, sizeof(bytes), file) == sizeof(bytes)) {
      const uint32_t offset = uint32_t{bytes[0]} | (uint32_t{bytes[1]} << 8) |
                              (uint32_t{bytes[2]} << 16) | (uint32_t{bytes[3]} << 24);
      uint32_t address = offset + base;
      if ((address & 0xFFFF) < 0x8000) address += 0x8000;
      out.Printf("\tDL %08" PRIX32 "H\n", address);
    }
    std::fclose(file);
  }
  return out.Write(std::string(kEndFlag));
}

void C_IDEBuildK640::WriteNrpnTable() {
  C_CUString path;
  GetInternalOutputFolder(path);
  path += "NRPNTable.asm";
  platform::AtomicFile out;
  if (!out.Open(path.GetText())) return;
  out.Write(std::string(kSemicolons) + ";T_NRPN1_xxxx:NRPN128~NRPN255\n" +
            ";T_NRPN2_xxxx:NRPN256~NRPN383\n" + kSemicolons + "\n");
  std::vector<std::string> written;  // filter files whose tables are in the new file
  I_PrjStatResInfoList* items = m_projectData ? m_projectData->GetResInfoList() : nullptr;
  for (int32_t i = 0; items && i < items->GetCount(); ++i) {
    I_PrjStatResInfo* item = items->GetAt(i);
    if (!item || item->GetIndex() != kNrpnResourceKind || !item->GetKey()) continue;
    const C_CUFilePath resource(item->GetKey());
    const std::string label = "_" + resource.GetFileName() + "_RES_@1@_";
    I_PrjStatAddrRange* symbol = FindResourceSymbol(item, label);
    if (!symbol) continue;
    uint32_t high = 0, low = 0;
    symbol->GetStart(&high, &low);
    const uint32_t base = high * 65536 + low;
    C_CUString symbolName(symbol->GetName());
    symbolName.MakeUpper();
    out.Printf(";%s EQU %" PRIx32 "H\n", symbolName.GetText(), base);
    for (const char* extension : {".128", ".129"}) {
      const std::string filter = resource.GetPathWithoutExt() + "__filter__" + extension;
      WriteNrpnFilterTable(out, filter.c_str(), base);
      written.push_back(filter);
    }
  }
  if (!out.Commit()) return;
  for (const std::string& filter : written) {
    if (platform::FileExists(filter)) platform::DeleteFile(filter);
  }
}
