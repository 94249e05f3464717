// The program-information report (slots 67 and 70, the refresh that the
// services call back, the end-of-build figures of pipeline step 27) and the
// resource usage estimate (slot 68).
//
// The figures: UsedROM and ExtUsedROM (m_usedRom), of which the resources
// take m_resourceTotals and the program m_restRom, and the stale mark. A
// record is sent only when the chip's program ROM size is above 0: every
// share is a division by it.
#include "engine/BuildObjectSteps.h"
#include "engine/BuildResourceMgr.h"
#include "engine/IDEBuildK640.h"
#include "engine/MapFileFigures.h"
#include "engine/ProgramInfo.h"
#include "common/CUUtil.h"
#include "common/OutputLine.h"
#include "interfaces/hub/FlexpinPinMapInfo.h"
#include "interfaces/hub/SynthLibConfig.h"
#include "interfaces/outside/ChipInfo.h"
#include "interfaces/outside/VaResMgr.h"
#include "platform/File.h"
#include "platform/Path.h"
#include "platform/Profile.h"
#include "project/PFPinMappingR720.h"
#include "resources/melody/ResSettingsRecord.h"

#include <cctype>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

struct InfoChipItemRelease {
  void operator()(I_ChipItem* item) const {
    if (item) item->Release();
  }
};
using InfoChipItemPtr = std::unique_ptr<I_ChipItem, InfoChipItemRelease>;

template <typename Face>
Face* InfoHubObject(I_ModuleStatInfoMgr* hub, int32_t id) {
  void* object = nullptr;
  if (!hub || !hub->QueryInterface(id, &object)) return nullptr;
  return static_cast<Face*>(object);
}

// The resource manager's entries by path (case ignored): one walk of its
// list, so that no name costs a walk of its own.
std::unordered_map<std::string, I_VaResEntry*> IndexEntries(I_VaResList* list) {
  std::unordered_map<std::string, I_VaResEntry*> index;
  if (!list) return index;
  list->ResetToHead();
  while (I_VaResEntry* entry = list->GetNext()) index.emplace(FoldCase(entry->GetPath()), entry);
  return index;
}

I_VaResEntry* FindEntry(const std::unordered_map<std::string, I_VaResEntry*>& index,
                        const char* path) {
  const auto found = index.find(FoldCase(path));
  return found == index.end() ? nullptr : found->second;
}

// A folder of its own in the temporary folder: beside a reserved unique
// file, whose name it takes with ".d" appended. Empty when none can be made.
std::string MakePrivateFolder(std::string* reserved) {
  *reserved = platform::GetTempFileName("", "vaest");
  if (reserved->empty()) return std::string();
  const std::string folder = *reserved + ".d";
  if (platform::IsDirectory(folder) || !platform::CreateDirectory(folder)) {
    platform::DeleteFile(*reserved);
    reserved->clear();
    return std::string();
  }
  return folder + "/";
}

// Removes a folder of the estimate's with its files and its group folders.
void RemoveFolderTree(const std::string& folder) {
  for (const std::string& name : platform::ListDirectory(folder, "*", platform::ListKind::Folders)) {
    RemoveFolderTree(folder + name + "/");
  }
  for (const std::string& name : platform::ListDirectory(folder, "*", platform::ListKind::Files)) {
    platform::DeleteFile(folder + name);
  }
  platform::RemoveDirectory(folder);
}

// How many names one conversion of the estimate takes. A file that does
// not exist yet is looked for without regard to case among its folder's
// files, so a folder of every binary would make each new one cost more
// than the one before; groups keep that cost flat.
constexpr int32_t kEstimateGroupSize = 128;

constexpr char kConvertingLine[] = "Resource converting...";

// The conversion's lines pass on to the owner, except that the groups'
// conversions open with "Resource converting..." only once and close with
// no empty line: the estimate closes them once, as one conversion would.
class C_GroupedConversionLines final : public platform::Window {
 public:
  explicit C_GroupedConversionLines(platform::HWND owner) : m_owner(owner) {}
  platform::LRESULT WindowProc(platform::UINT msg, platform::WPARAM wParam,
                               platform::LPARAM lParam) override {
    if (msg == WM_OUTPUT_LINE && wParam == 0 && lParam) {
      const auto* line = reinterpret_cast<const tagOutputLine*>(lParam);
      if (line->kind == OUTPUT_INFO && !line->file[0]) {
        if (!line->text[0]) return 0;
        if (std::strcmp(line->text, kConvertingLine) == 0) {
          if (m_opened) return 0;
          m_opened = true;
        }
      }
    }
    return m_owner ? platform::SendMessage(m_owner, msg, wParam, lParam) : 0;
  }
  bool Opened() const { return m_opened; }

 private:
  platform::HWND m_owner;
  bool m_opened = false;
};

}  // namespace

// ---- The figures ----------------------------------------------------------------

int32_t C_IDEBuildK640::GetProgramRomSize() {
  InfoChipItemPtr item(LookUpChipItem(ProjectChipName()));
  if (!item) return 0;
  uint32_t high = 0;
  uint32_t low = 0;
  item->GetProgramStart(&high, &low);
  return static_cast<int32_t>(item->GetRomSize() - (high * 65536u + low));
}

void C_IDEBuildK640::ReadMapFileFigures(const char* path) {
  MapFileFigures figures;
  if (!::ReadMapFileFigures(path, &figures)) return;
  if (figures.hasUsedRom) m_usedRom[0] = figures.usedRom;
  if (figures.hasExtUsedRom) m_usedRom[1] = figures.extUsedRom;
}

int32_t C_IDEBuildK640::GetFreeRam() {
  const char* chip = ProjectChipName();
  if (m_project && m_project->GetProjectType() == 2) {
    C_PFPinMappingR720 pinMapping;
    pinMapping.Load(chip, &m_infoHub);
    return pinMapping.GetFreeRamSize(-1, 1);
  }
  int32_t ram = static_cast<int32_t>(ChipRamSize());
  if (m_hubSynthLibConfig) {
    uint16_t before = 0;
    uint16_t after = 0;
    m_hubSynthLibConfig->GetLibUsedRAM(&before, &after);
    ram -= m_hubSynthLibConfig->GetStackUsedRAM() + before + after;
  }
  if (m_hubFlexpin) ram -= m_hubFlexpin->GetUsedRAMSize();
  return ram;
}

void C_IDEBuildK640::UpdateResourceFigures(I_PrjStatResInfoList* resources) {
  I_VaResList* list = m_resourceManager ? m_resourceManager->GetResourceList() : nullptr;
  if (!list) return;
  // Each record's converted size into the manager's entry of its name. A
  // resource the build placed that the manager does not list (a sound a
  // source names through the include folders) takes ROM all the same: its
  // converted size counts where the build placed it.
  int32_t sums[2] = {0, 0};
  const auto index = IndexEntries(list);
  for (int32_t i = 0; resources && i < resources->GetCount(); ++i) {
    I_PrjStatResInfo* resource = resources->GetAt(i);
    I_PrjStatResUIDInfo* part = MainPartOf(resource);
    if (!part) continue;
    if (I_VaResEntry* entry = FindEntry(index, resource->GetKey())) {
      entry->SetSize(part->GetConvertedSize());
    } else if (part->GetFlagsWord() & kResFlagAssemble) {
      const int32_t memory = part->GetMemory();
      if (memory == 0 || memory == 1) sums[memory] += part->GetConvertedSize();
    }
  }
  list->ResetToHead();
  while (I_VaResEntry* entry = list->GetNext()) {
    if (entry->GetKind() == kVaResKindNoSum || (!entry->IsUsed() && !entry->IsUsedBy(1))) continue;
    const int32_t location = entry->GetLocation();
    if (location == 0 || location == 1) sums[location] += entry->GetSize();
  }
  SetResourceTotals(sums[0], sums[1]);
  // The resources' share of the program ROM; none of a ROM of no size.
  const int32_t total = GetProgramRomSize();
  if (total > 0) {
    m_resourceManager->SetInternalRomShare(
        static_cast<int32_t>(static_cast<uint32_t>(sums[0]) * 100u / static_cast<uint32_t>(total)));
  }
}

// ---- The report -----------------------------------------------------------------

void C_IDEBuildK640::WriteProgramInfo() {
  ProgramInfoFigures figures;
  figures.freeRam = GetFreeRam();
  figures.total = GetProgramRomSize();
  // Figures that no build has given yet come from the project file.
  if ((m_usedRom[0] == 0 || m_usedRom[1] == 0) && !m_projectPath.empty()) {
    const char* file = m_projectPath.GetText();
    if (m_usedRom[0] == 0) {
      m_usedRom[0] = static_cast<int32_t>(platform::GetPrivateProfileInt("ProgramInfo", "UsedROM", 0, file));
    }
    if (m_usedRom[1] == 0) {
      m_usedRom[1] =
          static_cast<int32_t>(platform::GetPrivateProfileInt("ProgramInfo", "ExtUsedROM", 0, file));
    }
  }
  figures.usedRom = m_usedRom[0];
  figures.programUsed = m_restRom[0];
  figures.resourcesUsed = m_resourceTotals[0];
  figures.extUsedRom = m_usedRom[1];
  figures.stale = m_programInfoStale;
  auto* synthLib = InfoHubObject<I_SynthLibConfigInfoMgr>(m_projectData, kHubSynthLibConfig);
  figures.externalRow = synthLib && synthLib->GetSupportGPIO_SPI() == 1;
  if (!m_programInfo) m_programInfo = std::make_unique<tagProgramInfo>();
  // Without a program ROM size (an unknown chip) nothing can be shown.
  if (!FillProgramInfo(figures, m_programInfo.get())) return;
  if (m_hwndOwner) {
    platform::SendMessage(m_hwndOwner, WM_OUTPUT_LINE, kProgramInfoNotice,
                          reinterpret_cast<platform::LPARAM>(m_programInfo.get()));
  }
}

int32_t C_IDEBuildK640::RefreshProgramFigures() {
  // The services look at the settings again before the report is made;
  // the texts they write into the scratch buffers are not read.
  char scratch[1024] = "Synthesis";
  if (I_CueWeaveBuilder* cueWeave = m_cueWeaveService.Get()) {
    cueWeave->Forward(0, scratch, sizeof scratch);
  }
  // A CueWeave project's pin-map utility looks at them too, with the text
  // the first service left.
  if (I_FlexpinService* flexpin = m_flexpinService.Get(); flexpin && m_projectMode == 2) {
    char second[1024] = {};
    flexpin->Forward(0, second, scratch, sizeof second);
  }
  WriteProgramInfo();
  return 1;
}

void C_IDEBuildK640::RefreshProgramInfo() { RefreshProgramFigures(); }

void C_IDEBuildK640::RefreshProgramInfoNow(int32_t staleMark) {
  m_programInfoStale = staleMark;
  WriteProgramInfo();
}

int32_t C_IDEBuildK640::OnCueWeaveRefresh() {
  if (C_IDEBuildK640* build = GetCurrent()) build->RefreshProgramFigures();
  return 1;
}

void C_IDEBuildK640::FinishProgramInformation(int32_t failed) {
  m_programInfoStale = failed ? 1 : 0;
  C_BuildObjectPipelineSteps steps(*this);
  const std::string map = platform::PathRenameExtension(steps.GetInternalOutput(), ".map");
  ReadMapFileFigures(map.c_str());
  if (!failed && m_resourceManager) {
    UpdateResourceFigures(m_projectData ? m_projectData->GetResInfoList() : nullptr);
    SetRestRom(m_usedRom[0] - m_resourceTotals[0], m_usedRom[1] - m_resourceTotals[1]);
  }
  WriteProgramInfo();
}

// ---- The resource usage estimate ---------------------------------------------------

void C_IDEBuildK640::PrepareEstimatedResource(I_PrjStatResInfo* resource, I_VaResEntry* entry,
                                              const VaChipSettings* settings) {
  I_PrjStatResUIDInfo* part = MainPartOf(resource);
  if (part) part->SetFlagsWord(part->GetFlagsWord() | kResFlagAssemble);
  if (!entry || entry->GetKind() != kVaResKindVoice) return;
  // The sound properties the conversion takes, less what the chip lacks.
  ResSettingsRecord* record = resource->GetSettingsRecord();
  if (!record) return;
  record->NscSwitch = entry->GetProperty(kVaResPropNscSwitch);
  record->NscLevel = static_cast<uint16_t>(entry->GetProperty(kVaResPropNscLevel));
  record->VelLevel = static_cast<uint8_t>(entry->GetProperty(kVaResPropVelLevel));
  if (settings && !settings->nscSupported) {
    record->NscSwitch = 0;
    record->NscLevel = 0;
  }
  if (settings && !settings->velSupported) record->VelLevel = 0;
}

void C_IDEBuildK640::EstimateResourceUsage(I_CUStringList* names) {
  if (!m_resourceManager) return;
  I_PrjStatResInfoList* resources = m_infoHub.GetResInfoList();
  if (!resources) return;
  // The binaries go to a folder of the estimate's own: the output folder
  // holds the build's binaries and objects of the same names, which an
  // estimate must neither overwrite nor delete.
  std::string reserved;
  const std::string scratch = MakePrivateFolder(&reserved);
  if (scratch.empty()) {
    SendLine(OUTPUT_ERROR, "Cannot make a temporary folder for the resource usage estimate.");
    return;
  }
  std::vector<C_CUStringList> groups;
  for (int32_t i = 0; names && i < names->GetCount(); ++i) {
    const char* name = names->GetAt(i);
    if (!name) continue;
    if (groups.empty() || groups.back().GetCount() == kEstimateGroupSize) groups.emplace_back();
    groups.back().Add(name);
    resources->FindOrAdd(name, nullptr, 0);
  }
  const auto index = IndexEntries(m_resourceManager->GetResourceList());
  const VaChipSettings* settings = m_resourceManager->GetChipSettings();
  for (int32_t i = 0; i < resources->GetCount(); ++i) {
    I_PrjStatResInfo* resource = resources->GetAt(i);
    PrepareEstimatedResource(resource, FindEntry(index, resource->GetKey()), settings);
  }
  {
    std::unique_ptr<I_ResourceFileConverters> converters;
    if (m_converterFactory) converters = m_converterFactory();
    C_GroupedConversionLines lines(m_hwndOwner);
    C_BuildResourceMgr processor(&m_infoHub, m_project, &lines, m_chipInfoLoader.get(),
                                 m_currentOptions, std::move(converters));
    for (size_t g = 0; g < groups.size(); ++g) {
      const std::string folder = scratch + std::to_string(g) + "/";
      if (!platform::CreateDirectory(folder)) {
        SendLineF(OUTPUT_ERROR, "Cannot make the folder %s for the resource usage estimate.",
                  folder.c_str());
        break;
      }
      processor.ConvertRbfResources(folder.c_str(), &groups[g], nullptr, 1);
    }
    if (lines.Opened()) SendLine(OUTPUT_INFO, "");
  }
  // A resource that failed keeps the size it had.
  UpdateResourceFigures(resources);
  RemoveFolderTree(scratch);
  platform::DeleteFile(reserved);
  // Every temporary record goes, the earlier ones too; from the last, so
  // that no removal moves the rest of the list.
  for (int32_t i = resources->GetCount() - 1; i >= 0; --i) {
    resources->Remove(resources->GetAt(i)->GetKey());
  }
  m_programInfoStale = 1;
  m_usedRom[0] = m_restRom[0] + m_resourceTotals[0];
  m_usedRom[1] = m_restRom[1] + m_resourceTotals[1];
  WriteProgramInfo();
}

// ---- The pipeline's side ------------------------------------------------------------

int32_t C_BuildObjectPipelineSteps::WriteProgramInformation(int32_t failed) {
  m_build.FinishProgramInformation(failed);
  return kStepDone;
}
