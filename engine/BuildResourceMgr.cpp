#include "engine/BuildResourceMgr.h"

#include "engine/ObjectInputsRecord.h"

#include "engine/ProjectResourceConverters.h"
#include "common/CUUtil.h"
#include "common/OutputLine.h"
#include "common/PartfactsLoader.h"
#include "interfaces/host/HostObjects.h"
#include "interfaces/outside/ChipInfo.h"
#include "platform/File.h"
#include "platform/Module.h"
#include "platform/Path.h"
#include "resources/instrument/IDTCheck720x.h"
#include "resources/locator/ResourceLocatorK640H.h"
#include "resources/locator/ResourceLocatorR640.h"
#include "resources/locator/ResourceLocatorR720.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <map>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

constexpr uint32_t kBankSize = 0x8000;
constexpr uint32_t kWindowStart = 0x8000;
constexpr uint32_t kWindowEnd = 0xFFFF;
constexpr uint32_t kFirstExternalBank = 0x80;

struct Placement {
  uint32_t filter;
  uint32_t withEquations;
  const char* heading;
};
constexpr Placement kPlacements[] = {
    {0x93000000u, 1, "[Audio resource ROM allocation]"},
    {0x0Bu, 0, "[Silence data ROM allocation]"},
    {0x04000000u, 0, "[Instrument resource ROM allocation]"},
};

// A position moved by an offset: whole banks first, then the rest; an
// address pushed past the window's end goes on in the next bank.
void MoveOn(uint32_t* bank, uint32_t* address, uint32_t offset) {
  if (offset == 0) return;
  *bank += offset / kBankSize;
  *address += offset % kBankSize;
  while (*address > kWindowEnd) {
    *address -= kBankSize;
    ++*bank;
  }
}

bool IsEmptyRange(uint32_t startBank, uint32_t startAddress, uint32_t endBank, uint32_t endAddress) {
  return startBank == endBank && endAddress + 1 == startAddress;
}

// The next placement's limits: the internal top one byte below the located
// internal start, the external start one byte above the located external end.
void StepBelow(uint32_t* bank, uint32_t* address) {
  if (*address == kWindowStart) {
    --*bank;
    *address = kWindowEnd;
  } else {
    --*address;
  }
}

void StepAbove(uint32_t* bank, uint32_t* address) {
  if (*address == kWindowEnd) {
    ++*bank;
    *address = kWindowStart;
  } else {
    ++*address;
  }
}

// The next placement starts below what the last one took of internal ROM
// (in: start bank and address) and above what it took of external ROM
// (ex: end bank and address at 2 and 3).
void MoveLimitsPast(const uint32_t in[4], const uint32_t ex[4], uint32_t* internalBank,
                    uint32_t* internalTop, uint32_t* externalBank, uint32_t* externalStart) {
  *internalBank = in[0];
  *internalTop = in[1];
  StepBelow(internalBank, internalTop);
  *externalBank = ex[2];
  *externalStart = ex[3];
  StepAbove(externalBank, externalStart);
}

// The address ranges recorded in every resource and equation, kept while a
// measuring placement rewrites them and put back afterwards.
class C_RecordedRanges {
 public:
  explicit C_RecordedRanges(I_ModuleStatInfoMgr* hub) {
    if (!hub) return;
    if (I_PrjStatResInfoList* list = hub->GetResInfoList()) {
      for (int32_t i = 0; i < list->GetCount(); ++i) Keep(MainPartOf(list->GetAt(i)));
    }
    if (I_PrjStatAudioEquInfoList* list = hub->GetAudioEquInfoList()) {
      for (int32_t i = 0; i < list->GetCount(); ++i) Keep(MainPartOf(list->GetAt(i)));
    }
  }
  ~C_RecordedRanges() {
    for (Part& part : m_parts) {
      part.part->ClearAddrRanges();
      for (const Range& r : part.ranges) {
        part.part->CreateAddrRange(r.name.c_str(), r.startBank, r.startAddress, r.endBank,
                                   r.endAddress);
        I_CUList<I_PrjStatAddrRange>* now = part.part->GetAddrRangeList();
        if (now && now->GetCount() > 0) {
          now->GetAt(now->GetCount() - 1)->SetSectionName(r.section.c_str());
        }
      }
    }
  }

 private:
  struct Range {
    std::string name, section;
    uint32_t startBank = 0, startAddress = 0, endBank = 0, endAddress = 0;
  };
  struct Part {
    I_PrjStatResUIDInfo* part;
    std::vector<Range> ranges;
  };
  void Keep(I_PrjStatResUIDInfo* part) {
    if (!part) return;
    Part kept{part, {}};
    if (I_CUList<I_PrjStatAddrRange>* list = part->GetAddrRangeList()) {
      for (int32_t i = 0; i < list->GetCount(); ++i) {
        I_PrjStatAddrRange* range = list->GetAt(i);
        Range r;
        r.name = range->GetName() ? range->GetName() : "";
        r.section = range->GetSectionName() ? range->GetSectionName() : "";
        range->GetStart(&r.startBank, &r.startAddress);
        range->GetEnd(&r.endBank, &r.endAddress);
        kept.ranges.push_back(r);
      }
    }
    m_parts.push_back(std::move(kept));
  }
  std::vector<Part> m_parts;
};

// The record's size is the size of both placement passes: the locator
// reads a part's size for the pass it is placed in.
void StoreSize(I_PrjStatResUIDInfo* part, int32_t size) {
  part->SetConvertedSize(size);
  part->SetPass1Size(size);
}

// Copies through a temporary file beside the target, so that a failed copy
// leaves the old target in place.
bool CopyOver(const std::string& source, const std::string& target) {
  std::string bytes;
  return platform::ReadWholeFile(source, &bytes) && platform::WriteWholeFile(target, bytes);
}

}  // namespace

I_PrjStatResUIDInfo* MainPartOf(I_PrjStatResInfo* resource) {
  void* out = nullptr;
  if (!resource || !resource->QueryInterface(kPrjStatMainPartId, &out)) return nullptr;
  return static_cast<I_PrjStatResUIDInfo*>(out);
}

I_PrjStatResUIDInfo* MainPartOf(I_PrjStatAudioEquInfo* equation) {
  void* out = nullptr;
  if (!equation || !equation->QueryInterface(kPrjStatMainPartId, &out)) return nullptr;
  return static_cast<I_PrjStatResUIDInfo*>(out);
}

// ---- The companion ----------------------------------------------------------------------

C_BuildResourceMgr::C_BuildResourceMgr(I_ModuleStatInfoMgr* projectData, I_BuildProject* project,
                                       platform::HWND owner, C_PartfactsLoader* chipInfoLoader,
                                       void* options,
                                       std::unique_ptr<I_ResourceFileConverters> converters,
                                       const char* libraryFolder)
    : m_owner(owner),
      m_projectData(projectData),
      m_project(project),
      m_chipInfoLoader(chipInfoLoader),
      m_options(options),
      m_converters(converters ? std::move(converters)
                              : std::make_unique<C_ProjectResourceConverters>()),
      m_libraryFolder(libraryFolder ? libraryFolder : "") {
  LoadAssetvault();
}

C_BuildResourceMgr::~C_BuildResourceMgr() {
  ReleaseAssetvault();
  m_readerTable.reset();
  m_idtChecker.reset();
  if (m_defaultReader) m_defaultReader->Release();
  m_defaultReader = nullptr;
  if (m_idtscan) m_idtscan->Release();
  m_idtscan = nullptr;
  if (m_idtscanModule) platform::FreeLibrary(m_idtscanModule);
}

C_CUString C_BuildResourceMgr::LibraryPath(const char* name) const {
  C_CUString folder = m_libraryFolder;
  if (folder.empty()) GetModuleDirectory(folder, 1);
  return folder + name;
}

int32_t C_BuildResourceMgr::LoadIdtscan() {
  const C_CUString path = LibraryPath("Idtscan.Dll");
  m_idtscanModule = platform::LoadLibrary(path.GetText());
  auto create = m_idtscanModule
                    ? platform::GetProc<CreateIdtscanInstanceFn>(m_idtscanModule, "CreateIdtscanInstance")
                    : nullptr;
  m_idtscan = nullptr;
  if (create) create(&m_idtscan, m_owner);
  if (m_idtscan) return 1;
  // A library that makes no service is as missing as one that is not there.
  if (m_idtscanModule) platform::FreeLibrary(m_idtscanModule);
  m_idtscanModule = nullptr;
  ShowMessageBoxF(m_owner, path.GetText(), "%s",
                  0x10, "ZIZ Ovozod not found !! Please specify ZIZ Ovozod location!");
  return 0;
}

int32_t C_BuildResourceMgr::CheckIdtFile(const char* idtPath) {
  if (!m_idtscan && !LoadIdtscan()) return 0;
  m_idtscan->SetIndexRange(0, 127);
  if (!idtPath || !m_idtscan->ReadFile(idtPath)) return 0;
  if (!m_idtChecker) m_idtChecker = std::make_unique<C_IDTCheck720x>();
  // The table's sample and voice files are looked for beside it.
  const C_CUString folder = C_CUFilePath(idtPath).GetFolder();
  return m_idtChecker->Init(m_idtscan, GetChipName().GetText(), folder.GetText(), m_owner,
                            m_projectData)
             ? 1
             : 0;
}

C_CUString C_BuildResourceMgr::GetChipName() const {
  const char* name = m_project ? m_project->GetChipName() : nullptr;
  return C_CUString(name ? name : "");
}

std::unique_ptr<C_ResourceLocator> C_BuildResourceMgr::CreateLocator() const {
  const C_CUString chip = GetChipName();
  std::unique_ptr<C_ResourceLocatorR720> locator;
  if (StartsWithNoCase(chip.GetText(), "R640")) {
    locator = std::make_unique<C_ResourceLocatorR640D>(0);
  } else if (StartsWithNoCase(chip.GetText(), "K640") || StartsWithNoCase(chip.GetText(), "K720L") ||
             StartsWithNoCase(chip.GetText(), "K630")) {
    locator = std::make_unique<C_ResourceLocatorK640H>(0);
  } else {
    locator = std::make_unique<C_ResourceLocatorR720>(0);
  }
  // Only what MarkForAssembly marked is placed.
  locator->SetAllowedOnly(1);
  return locator;
}

void C_BuildResourceMgr::SendLine(int kind, const char* text) const {
  SendOutputLine(m_owner, kind, text, nullptr, 0);
}

void C_BuildResourceMgr::SendLineF(int kind, const char* format, ...) const {
  va_list args;
  va_start(args, format);
  const std::string text = FormatMessageTextV(format, args);
  va_end(args);
  SendLine(kind, text.c_str());
}

int32_t C_BuildResourceMgr::LocateResources(RomRanges ranges, uint32_t offset) {
  SendLine(OUTPUT_INFO, "Resource locate processing ....");
  std::unique_ptr<C_ResourceLocator> locator = CreateLocator();
  uint32_t internalBank = ranges.internalEndBank;
  uint32_t internalTop = ranges.internalEndAddress;
  uint32_t externalBank = ranges.externalStartBank;
  uint32_t externalStart = ranges.externalStartAddress;
  MoveOn(&externalBank, &externalStart, m_externalOffset);
  MoveOn(&externalBank, &externalStart, offset);

  for (const Placement& placement : kPlacements) {
    if (!locator->Locate(m_projectData, internalBank, internalTop, externalBank, externalStart,
                         ranges.externalEndBank, ranges.externalEndAddress, placement.filter,
                         placement.withEquations)) {
      // The kind's prefix says "Error: " once.
      SendLineF(OUTPUT_ERROR, "Resource Locator failed! %s", locator->GetErrorText());
      SendLine(OUTPUT_INFO, "");
      SendLine(OUTPUT_INFO, "");
      return 0;
    }
    uint32_t in[4] = {}, ex[4] = {};
    locator->GetInternalRange(&in[0], &in[1], &in[2], &in[3]);
    locator->GetExternalRange(&ex[0], &ex[1], &ex[2], &ex[3]);
    SendLine(OUTPUT_INFO, placement.heading);
    const char* names[2] = {"Internal", "External"};
    const uint32_t* located[2] = {in, ex};
    for (int k = 0; k < 2; ++k) {
      const uint32_t* r = located[k];
      if (IsEmptyRange(r[0], r[1], r[2], r[3])) {
        SendLineF(OUTPUT_INFO, "%s ROM resource location: None", names[k]);
      } else {
        SendLineF(OUTPUT_INFO, "%s ROM resource location: [0x%02X:0x%04X]-[0x%02X:0x%04X]",
                  names[k], r[0], r[1], r[2], r[3]);
      }
    }
    MoveLimitsPast(in, ex, &internalBank, &internalTop, &externalBank, &externalStart);
  }
  SendLine(OUTPUT_INFO, "");
  return 1;
}

int32_t C_BuildResourceMgr::QueryResourceRomUse(RomRanges ranges, uint32_t offset,
                                                uint32_t* internalFigure,
                                                uint32_t* externalFigure) {
  if (internalFigure) *internalFigure = 0;
  if (externalFigure) *externalFigure = 0;
  std::unique_ptr<C_ResourceLocator> locator = CreateLocator();
  I_ChipInfoService* service = m_chipInfoLoader ? m_chipInfoLoader->GetInstance() : nullptr;
  const C_CUString chip = GetChipName();
  I_ChipItem* item = (service && !chip.empty()) ? service->FindChipItem(chip.GetText()) : nullptr;
  if (!item) {
    SendLine(OUTPUT_ERROR, "Get IC chip address");
    return 0;
  }
  // The size of an internal bank as the chip describes it (bank 0 may be
  // smaller than the others).
  auto bankSize = [item](uint32_t bank) -> uint32_t {
    uint32_t first = 0, last = 0;
    if (!item->GetBankFirstAddress(bank, &first) || !item->GetBankLastAddress(bank, &last) ||
        last < first) {
      return 0;
    }
    return last - first + 1;
  };
  // Bytes from the lowest position to the end of its bank, then whole
  // banks up to `lastBank`. A bank ends where the chip says: for a bank in
  // the window 0x8000-0xFFFF at 0x10000, for a bank 0 below the window at
  // 0x8000 (counting to 0x10000 there would add 32 KB that do not exist).
  auto countFrom = [item, &bankSize](uint32_t bank, uint32_t address,
                                     uint32_t lastBank) -> uint32_t {
    uint32_t last = kWindowEnd;
    if (!item->GetBankLastAddress(bank, &last)) last = kWindowEnd;
    uint32_t figure = address <= last ? last + 1 - address : 0;
    for (uint32_t b = bank + 1; b <= lastBank; ++b) figure += bankSize(b);
    return figure;
  };

  const C_RecordedRanges keep(m_projectData);
  uint32_t internalBank = 0x7F, internalTop = kWindowEnd;
  uint32_t externalBank = ranges.externalStartBank;
  uint32_t externalStart = ranges.externalStartAddress;
  MoveOn(&externalBank, &externalStart, offset);
  uint32_t lowestBank = 0x7F, lowestAddress = kWindowEnd;
  uint32_t lastBank = ranges.externalStartBank, lastAddress = ranges.externalStartAddress;
  uint32_t figure = 0;
  int index = 0;
  int32_t result = 1;
  for (const Placement& placement : kPlacements) {
    if (!locator->Locate(m_projectData, internalBank, internalTop, externalBank, externalStart,
                         0x800, kWindowEnd, placement.filter, placement.withEquations)) {
      result = 0;
      break;
    }
    uint32_t in[4] = {}, ex[4] = {};
    locator->GetInternalRange(&in[0], &in[1], &in[2], &in[3]);
    locator->GetExternalRange(&ex[0], &ex[1], &ex[2], &ex[3]);
    if (!IsEmptyRange(in[0], in[1], in[2], in[3])) {
      lowestBank = in[0];
      lowestAddress = in[1];
    }
    if (!IsEmptyRange(ex[0], ex[1], ex[2], ex[3])) {
      lastBank = ex[2];
      lastAddress = ex[3];
    }
    if (index == 1) figure = countFrom(lowestBank, lowestAddress, 0x7F);
    if (index == 2) figure += countFrom(lowestBank, lowestAddress, 0x1F);
    MoveLimitsPast(in, ex, &internalBank, &internalTop, &externalBank, &externalStart);
    ++index;
  }
  if (result) {
    uint32_t external = lastAddress - ranges.externalStartAddress;
    if (lastBank > kFirstExternalBank) external += (lastBank - kFirstExternalBank) * kBankSize;
    if (internalFigure) *internalFigure = figure;
    if (externalFigure) *externalFigure = external;
  }
  item->Release();
  return result;
}

void C_BuildResourceMgr::CheckReservedSize(I_PrjStatResUIDInfo* part, const char* source,
                                           int32_t* errors) {
  if (!part || (part->GetFlagsWord() & kResFlagReserveChecked) == 0) return;
  const int32_t size = part->GetConvertedSize();
  const int32_t reserved = part->GetReservedSize();
  if (reserved == -1 || reserved == 0) {
    if (m_autoReserve) {
      part->SetReservedSize(size);
      SendLineF(OUTPUT_WARNING, "%s auto reserve size %d bytes.", source, size);
    } else {
      SendLineF(OUTPUT_ERROR, "%s reserved size not defined in UID file!!", source);
      ++*errors;
    }
  } else if (reserved > 0 && size > reserved) {
    if (m_autoReserve) {
      SendLineF(OUTPUT_ERROR, "%s size (%d bytes) over reserved size (%d bytes)!!", source, size,
                reserved);
    } else {
      SendLineF(OUTPUT_ERROR, "%s size over reserved size in UID file!!", source);
    }
    ++*errors;
  }
}

std::vector<S_ResourceOutputClash> FindResourceOutputClashes(
    const std::vector<S_ResourceFiles>& resources) {
  std::vector<S_ResourceOutputClash> clashes;
  auto sourceOf = [](const S_ResourceFiles& r) -> const std::string& {
    return r.source.empty() ? r.key : r.source;
  };
  // Two entries are one resource when their keys or their sources name one
  // path, or their sources are one file reached by two paths.
  auto sameResource = [&](const S_ResourceFiles& a, const S_ResourceFiles& b) {
    if (C_CUString(a.key.c_str()).CompareNoCase(b.key.c_str()) == 0 ||
        C_CUString(sourceOf(a).c_str()).CompareNoCase(sourceOf(b).c_str()) == 0) {
      return true;
    }
    platform::FileInfo one, other;
    return platform::GetFileInfo(sourceOf(a), &one) && platform::GetFileInfo(sourceOf(b), &other) &&
           one.isRegular && other.isRegular && one.device == other.device && one.inode == other.inode;
  };
  // The first resource to claim each output name, case-folded.
  std::unordered_map<std::string, size_t> claimed;
  for (size_t i = 0; i < resources.size(); ++i) {
    const std::string outputs[] = {
        std::string(FilePathFileName(sourceOf(resources[i]).c_str())) + ".rbf",
        std::string(FilePathFileName(resources[i].key.c_str())) + ".oc"};
    std::vector<size_t> reported;
    for (const std::string& output : outputs) {
      auto [at, inserted] = claimed.emplace(FoldCase(output.c_str()), i);
      const size_t earlier = at->second;
      if (inserted || earlier == i || sameResource(resources[earlier], resources[i])) continue;
      // One line for a pair, however many outputs it shares.
      if (std::find(reported.begin(), reported.end(), earlier) != reported.end()) continue;
      reported.push_back(earlier);
      clashes.push_back({sourceOf(resources[earlier]), sourceOf(resources[i]), output});
    }
  }
  return clashes;
}

std::vector<S_ResourceOutputClash> FindSourceObjectClashes(
    const std::vector<S_ResourceFiles>& resources, const std::vector<S_SourceObject>& sources,
    const std::string& outputFolder) {
  std::unordered_map<std::string, const S_ResourceFiles*> objects;
  for (const S_ResourceFiles& resource : resources) {
    const std::string object =
        outputFolder + FilePathFileName(resource.key.c_str()) + ".oc";
    objects.emplace(FoldCase(object.c_str()), &resource);
  }
  std::vector<S_ResourceOutputClash> clashes;
  for (const S_SourceObject& source : sources) {
    if (source.object.empty()) continue;
    const auto at = objects.find(FoldCase(source.object.c_str()));
    if (at == objects.end()) continue;
    const S_ResourceFiles& resource = *at->second;
    clashes.push_back({source.source, resource.source.empty() ? resource.key : resource.source,
                       source.object});
  }
  return clashes;
}

std::vector<S_ResourceOutputClash> FindGeneratedObjectClashes(
    const std::vector<S_SourceObject>& generated, const std::vector<S_SourceObject>& sources) {
  auto plain = [](const std::string& path) {
    std::string native = platform::ToNativePath(path);
    if (!platform::PathIsAbsolute(native)) native = platform::GetCurrentDirectory() + native;
    return FoldCase(platform::NormalizePath(native).c_str());
  };
  auto identity = [](const std::string& path, std::pair<uint64_t, uint64_t>* id) {
    platform::FileInfo info;
    if (!platform::GetFileInfo(path, &info) || !info.isRegular) return false;
    *id = {info.device, info.inode};
    return true;
  };
  // Each generated object by its plain path and, when it is there, by the
  // file itself (a path through a linked folder names the same file).
  std::unordered_map<std::string, const S_SourceObject*> byPath;
  std::map<std::pair<uint64_t, uint64_t>, const S_SourceObject*> byFile;
  for (const S_SourceObject& made : generated) {
    if (made.object.empty()) continue;
    byPath.emplace(plain(made.object), &made);
    std::pair<uint64_t, uint64_t> id;
    if (identity(made.object, &id)) byFile.emplace(id, &made);
  }
  std::vector<S_ResourceOutputClash> clashes;
  for (const S_SourceObject& source : sources) {
    if (source.object.empty()) continue;
    const auto at = byPath.find(plain(source.object));
    const S_SourceObject* made = at == byPath.end() ? nullptr : at->second;
    std::pair<uint64_t, uint64_t> id;
    if (!made && !byFile.empty() && identity(source.object, &id)) {
      const auto file = byFile.find(id);
      if (file != byFile.end()) made = file->second;
    }
    if (!made) continue;
    // A project that lists the generated source itself assembles it again
    // into its own object: no other code is lost.
    std::pair<uint64_t, uint64_t> madeId, sourceId;
    if (plain(made->source) == plain(source.source) ||
        (identity(made->source, &madeId) && identity(source.source, &sourceId) && madeId == sourceId)) {
      continue;
    }
    clashes.push_back({source.source, made->source, source.object});
  }
  return clashes;
}

int32_t C_BuildResourceMgr::CheckOutputClashes(const char* outputFolder,
                                               const std::vector<S_SourceObject>& sourceObjects) {
  I_PrjStatResInfoList* list = GetProjectResources();
  if (!list) return 1;
  std::vector<S_ResourceFiles> resources;
  for (int32_t i = 0; i < list->GetCount(); ++i) {
    I_PrjStatResInfo* resource = list->GetAt(i);
    if (!resource || !resource->GetKey() || !*resource->GetKey()) continue;
    const char* source = resource->GetSourceText();
    resources.push_back({resource->GetKey(), source ? source : ""});
  }
  const std::string folder = outputFolder ? outputFolder : "";
  const std::vector<S_ResourceOutputClash> clashes = FindResourceOutputClashes(resources);
  for (const S_ResourceOutputClash& clash : clashes) {
    SendLineF(OUTPUT_ERROR, "%s and %s would both be converted to %s.", clash.first.c_str(),
              clash.second.c_str(), (folder + clash.output).c_str());
  }
  // A source's object that a resource's object would replace: the source's
  // code would be missing from the link.
  const std::vector<S_ResourceOutputClash> objectClashes =
      FindSourceObjectClashes(resources, sourceObjects, folder);
  for (const S_ResourceOutputClash& clash : objectClashes) {
    SendLineF(OUTPUT_ERROR, "%s and %s would both write %s.", clash.first.c_str(),
              clash.second.c_str(), clash.output.c_str());
  }
  return clashes.empty() && objectClashes.empty() ? 1 : 0;
}

int32_t C_BuildResourceMgr::ConvertRbfResources(const char* outputFolder, I_CUStringList* names,
                                                int32_t* changed, int32_t force) {
  m_producedFiles.RemoveAll();
  if (!names || !m_projectData) return 1;
  const std::string folder = outputFolder ? outputFolder : "";
  int32_t errors = 0;
  int32_t count = 0;
  // Each ".rbf" takes only its source's file name: two sources of one name
  // in different folders would write the same target. The targets share
  // the folder: their file names, case-folded, tell them apart.
  std::unordered_map<std::string, std::string> targets;
  targets.reserve(static_cast<size_t>(names->GetCount()));
  // A target's time and size come from one query. Every write below goes
  // through the platform (the rename of a converted file, the copy of a
  // binary), which forgets what was read, so no answer is stale.
  platform::FileInfoScope oneQueryPerFile;
  // The conversions of this step share one converter.
  struct ConversionRun {
    I_ResourceFileConverters* converters;
    explicit ConversionRun(I_ResourceFileConverters* c) : converters(c) {
      if (converters) converters->BeginConversions();
    }
    ~ConversionRun() {
      if (converters) converters->EndConversions();
    }
  } run(m_converters.get());
  for (int32_t n = 0; n < names->GetCount(); ++n) {
    I_PrjStatResInfo* resource = m_projectData->FindResInfo(names->GetAt(n));
    I_PrjStatResUIDInfo* part = MainPartOf(resource);
    if (!part) continue;
    const char* sourceText = resource->GetSourceText();
    const std::string source = (sourceText && *sourceText) ? sourceText : resource->GetKey();
    const char* fileName = FilePathFileName(source.c_str());
    const std::string target = folder + fileName + ".rbf";
    auto [at, inserted] = targets.emplace(FoldCase(fileName), source);
    if (!inserted && C_CUString(at->second.c_str()).CompareNoCase(source.c_str()) != 0) {
      SendLineF(OUTPUT_ERROR, "%s and %s would both be converted to %s.", at->second.c_str(),
                source.c_str(), target.c_str());
      ++errors;
      continue;
    }
    const int32_t type = resource->GetIndex();
    if (type == kResTypeMidi) {
      I_CUElementList<uint32_t>* ids = resource->GetIDList();
      if (!ids || ids->GetCount() == 0) force = 1;
    }
    // One query per file: an up-to-date pass over many resources is bound
    // by these. A silence has no file: its converter makes it from its name.
    CUFileTime sourceTime = 0, targetTime = 0;
    if (type != kResTypeSilence &&
        !CUGetFileTimes(source.c_str(), nullptr, nullptr, &sourceTime)) {
      SendLineF(OUTPUT_ERROR, "%s resource converting failed!! The file does not exist.",
                source.c_str());
      ++errors;
      continue;
    }
    bool convert = force != 0;
    if (!convert) {
      const bool targetThere = CUGetFileTimes(target.c_str(), nullptr, nullptr, &targetTime) != 0;
      convert = type == kResTypeSilence ? !targetThere : !targetThere || sourceTime > targetTime;
      if (!convert) convert = resource->GetChanged() != 0;
    }
    if (!convert) {
      uint64_t targetLength = 0;
      const int64_t length =
          platform::GetFileSize(target, &targetLength) ? static_cast<int64_t>(targetLength) : -1;
      const int32_t size = part->GetConvertedSize();
      if (size == -1 || size == 0 || size != length || part->GetValue4() != length) {
        StoreSize(part, static_cast<int32_t>(length));
        if (changed) *changed = 1;
      }
      if (type != kResTypeBinary) CheckReservedSize(part, source.c_str(), &errors);
      continue;
    }
    if (changed) *changed = 1;
    if (count == 0) SendLine(OUTPUT_INFO, "Resource converting...");
    // A binary is the resource itself and is copied; any other resource is
    // converted. Either writes through a temporary file beside the target,
    // so that a failure keeps the old target and stores no size.
    const bool written = type == kResTypeBinary
                             ? CopyOver(source, target)
                             : ConvertResource(nullptr, source.c_str(), target.c_str(), type) &&
                                   platform::FileExists(target);
    uint64_t length = 0;
    if (written && type != kResTypeBinary) resource->SetChanged(0);
    if (!written || !platform::GetFileSize(target, &length)) {
      SendLineF(OUTPUT_ERROR, "%s resource converting failed!!", source.c_str());
      ++errors;
      continue;
    }
    StoreSize(part, static_cast<int32_t>(length));
    m_producedFiles.Add(target.c_str());
    ++count;
    if (type == kResTypeBinary) continue;
    CheckReservedSize(part, source.c_str(), &errors);
  }
  if (count) SendLine(OUTPUT_INFO, "");
  return errors == 0 ? 1 : 0;
}

bool C_BuildResourceMgr::ConvertResource(const char*, const char* source, const char* target,
                                         int32_t typeCode) {
  return m_converters->ConvertFile(GetChipName().GetText(), m_owner, m_projectData, source, target,
                                   typeCode);
}

namespace {

// The object files found in a step's output folders by one look at each
// folder, for a step that writes many objects: in a folder of thousands of
// files every look at a missing name costs a search of the folder, and an
// object that is not there is sought again when it is written. The first
// few objects of a step are looked at one by one (a step that makes few
// objects does not read a whole folder); from the next on, each folder is
// read once, and an object whose name (in any case) it did not hold is
// taken as missing. The objects the step writes join what was found.
class C_FoundObjects {
 public:
  static constexpr int kLookedAtAlone = 16;

  // Whether no object of the path can be there as far as the step knows.
  bool IsMissing(const std::string& folder, const std::string& name) {
    if (++m_asked <= kLookedAtAlone) return false;
    auto known = m_folders.find(folder);
    if (known == m_folders.end()) known = m_folders.emplace(folder, Read(folder)).first;
    return known->second.listed && known->second.names.count(name) == 0;
  }
  // After the step wrote (or kept) the object.
  void Note(const std::string& folder, const std::string& name) {
    auto known = m_folders.find(folder);
    if (known != m_folders.end()) known->second.names.insert(name);
  }

 private:
  struct S_Folder {
    bool listed = false;
    std::unordered_set<std::string, platform::NoCaseHash, platform::NoCaseEqual> names;
  };
  static S_Folder Read(const std::string& folder) {
    S_Folder read;
    std::vector<std::string> names = platform::ListDirectory(folder, "*.oc");
    // An empty listing is an answer only for a folder that is there.
    read.listed = !names.empty() || platform::IsDirectory(folder);
    for (std::string& name : names) read.names.insert(std::move(name));
    return read;
  }

  int m_asked = 0;
  std::unordered_map<std::string, S_Folder> m_folders;
};

}  // namespace

int32_t C_BuildResourceMgr::AssembleRbf(const char* rbfFolder, const char* objectFolder,
                                        const char*, int32_t mode) {
  m_assembledFiles.RemoveAll();
  m_keptObjects.RemoveAll();
  I_PrjStatResInfoList* list = GetProjectResources();
  if (!list) return 1;
  const std::string rbf = rbfFolder ? rbfFolder : "";
  const std::string object = objectFolder ? objectFolder : "";
  const C_CUString chip = GetChipName();
  C_ObjectInputsRecord record;
  record.Load(m_objectRecordPath);
  C_FoundObjects found;
  int32_t result = 1;
  for (int32_t i = 0; i < list->GetCount(); ++i) {
    I_PrjStatResInfo* resource = list->GetAt(i);
    I_PrjStatResUIDInfo* part = MainPartOf(resource);
    if (!part || (part->GetFlagsWord() & kResFlagAssemble) == 0) continue;
    const int32_t memory = part->GetMemory();
    if ((mode == 1 && memory == 0) || (mode == 0 && memory == 1)) continue;
    const std::string& destination = memory == 0 && mode != 1 ? rbf : object;
    const char* sourceText = resource->GetSourceText();
    const char* source = (sourceText && *sourceText) ? sourceText : resource->GetKey();
    const std::string input = rbf + FilePathFileName(source) + ".rbf";
    const std::string objectName = std::string(FilePathFileName(resource->GetKey())) + ".oc";
    const std::string output = destination + objectName;
    // An object made from this very binary and statistic, and still as it
    // was left, stays: making it again would give the same bytes.
    C_ObjectInputsRecord::S_Digest inputs;
    const bool recordable =
        !m_objectRecordPath.empty() &&
        m_converters->MakesObjectFromBinaryAlone(chip.GetText(), resource) &&
        C_ObjectInputsRecord::DigestInputs(chip.GetText(), resource, input, output, &inputs);
    if (recordable && record.KeepIfCurrent(output, inputs, resource)) {
      m_keptObjects.Add(output.c_str());
    } else if ((errno = 0, !m_converters->AssembleBinary(chip.GetText(), m_owner, resource,
                                                          input.c_str(), output.c_str(),
                                                          found.IsMissing(destination, objectName)))) {
      // Said with the reason when the object could not be written: a
      // folder in its place, a full disk.
      const std::string reason = platform::WriteOnlyFailureReason(output, errno);
      record.Forget(output);
      SendLineF(OUTPUT_ERROR, "Assemble %s failed!!%s", input.c_str(),
                reason.empty() ? "" : (" " + output + ": " + reason + ".").c_str());
      result = 0;
      continue;
    } else if (recordable) {
      record.Note(output, inputs, resource);
    } else {
      record.Forget(output);
    }
    found.Note(destination, objectName);
    m_assembledFiles.Add(input.c_str());
    m_assembledFiles.Add(output.c_str());
  }
  // A record that cannot be written costs the next build the making of
  // the objects it does not name.
  if (!record.Save()) {
    SendLineF(OUTPUT_WARNING, "Cannot write %s%s.", m_objectRecordPath.c_str(),
              platform::WriteFailureSuffix(m_objectRecordPath).c_str());
  }
  return result;
}

void C_BuildResourceMgr::RecordLocateOutputs(const C_CUStringList& files) {
  m_locateOutputs = files;
  m_locateOutputsKept = true;
}

void C_BuildResourceMgr::ForgetLocateOutputs() {
  m_locateOutputs.RemoveAll();
  m_locateOutputsKept = false;
}

bool C_BuildResourceMgr::LocateOutputsPresent() const {
  if (!m_locateOutputsKept) return false;
  for (int32_t i = 0; i < m_locateOutputs.GetCount(); ++i) {
    if (!platform::FileExists(m_locateOutputs.GetAt(i))) return false;
  }
  return true;
}

void C_BuildResourceMgr::MarkForAssembly(C_CUStringList names) {
  if (!m_projectData) return;
  for (int32_t i = 0; i < names.GetCount(); ++i) {
    I_PrjStatResUIDInfo* part = MainPartOf(m_projectData->FindResInfo(names.GetAt(i)));
    if (part) part->SetFlagsWord(part->GetFlagsWord() | kResFlagAssemble);
  }
}

int32_t C_BuildResourceMgr::CopyRelatedNames(I_CUStringList* list) {
  if (!list) return 0;
  for (int32_t i = 0; i < m_relatedSources.GetCount(); ++i) list->Add(m_relatedSources.GetAt(i));
  return m_relatedSources.GetCount();
}

I_PrjStatResInfoList* C_BuildResourceMgr::GetProjectResources() {
  return m_projectData ? m_projectData->GetResInfoList() : nullptr;
}

I_PrjStatAudioEquInfoList* C_BuildResourceMgr::GetAudioEquations() {
  return m_projectData ? m_projectData->GetAudioEquInfoList() : nullptr;
}

I_CUElementList<I_PrjStatResInfo*>* C_BuildResourceMgr::GetSourceResources(const char* sourceFile) {
  I_PrjStatSrcFileInfo* file = m_projectData ? m_projectData->FindSrcFileInfo(sourceFile) : nullptr;
  return file ? file->GetResInfoList() : nullptr;
}

I_CUElementList<I_PrjStatAudioEquInfo*>* C_BuildResourceMgr::GetSourceEquations(
    const char* sourceFile) {
  I_PrjStatSrcFileInfo* file = m_projectData ? m_projectData->FindSrcFileInfo(sourceFile) : nullptr;
  return file ? file->GetAudioEquInfoList() : nullptr;
}

void C_BuildResourceMgr::AddFileList(int index, I_CUStringList* list) {
  if (!list) return;
  C_CUStringList& own = GetFileList(index);
  for (int32_t i = 0; i < list->GetCount(); ++i) {
    if (!IsStringInList(list->GetAt(i), &own)) own.Add(list->GetAt(i));
  }
}

void C_BuildResourceMgr::ClearFileLists() {
  m_fileLists[0].RemoveAll();
  m_fileLists[1].RemoveAll();
}
