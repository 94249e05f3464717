// The build object's resource steps at project opening: the resource
// companion, the project's definition files and the chip settings that the
// resource manager works with.
#include "engine/IDEBuildK640.h"

#include "engine/ChipFamily.h"
#include "common/CUIniFile.h"
#include "common/CUUtil.h"
#include "common/PartfactsLoader.h"
#include "common/OutputLine.h"
#include "interfaces/hub/SynthLibConfig.h"
#include "interfaces/outside/ChipInfo.h"
#include "interfaces/outside/VaResMgr.h"
#include "platform/File.h"
#include "project/SDSVersion.h"

#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// The first field of a list value ("a, b, ..."), trimmed.
C_CUString FirstField(const char* value) {
  std::string text = value ? value : "";
  const size_t comma = text.find(',');
  if (comma != std::string::npos) text.resize(comma);
  const size_t begin = text.find_first_not_of(" \t");
  const size_t end = text.find_last_not_of(" \t");
  return begin == std::string::npos ? C_CUString("")
                                    : C_CUString(text.substr(begin, end - begin + 1).c_str());
}

std::string SafeText(const char* text) { return text ? text : ""; }

struct ResChipItemRelease {
  void operator()(I_ChipItem* item) const {
    if (item) item->Release();
  }
};
using ResChipItemPtr = std::unique_ptr<I_ChipItem, ResChipItemRelease>;

// The settings an older definition is imported with: 290 bytes, zero but
// for these fields (32-bit little-endian each, but the byte at 44).
struct DefinitionImportRecord {
  int32_t synthesisEntry;       // 0: the configuration's first entry (50 without one)
  int32_t nine;                 // 4
  int32_t soundValueA;          // 8: the chip sound service's first value
  int32_t pairFirst;            // 12: its pair query
  int32_t pairSecond;           // 16
  int32_t synthesisValue;       // 20: the configuration's 16-bit value (1 without one)
  int32_t externalRom;          // 24
  int32_t one[3];               // 28, 32, 36
  int32_t nscSupported;         // 40
  uint8_t flag;                 // 44: 1
  uint8_t zero[3];              // 45
  int32_t soundValueB;          // 48: the chip sound service's second value
  int32_t velSupported;         // 52
  uint8_t rest[290 - 56];
};
static_assert(sizeof(DefinitionImportRecord) == 290 || sizeof(DefinitionImportRecord) == 292);
static_assert(offsetof(DefinitionImportRecord, synthesisValue) == 20);
static_assert(offsetof(DefinitionImportRecord, externalRom) == 24);
static_assert(offsetof(DefinitionImportRecord, nscSupported) == 40);
static_assert(offsetof(DefinitionImportRecord, flag) == 44);
static_assert(offsetof(DefinitionImportRecord, soundValueB) == 48);
static_assert(offsetof(DefinitionImportRecord, velSupported) == 52);
constexpr size_t kImportRecordSize = 290;

// The path with its extension (if any) replaced.
std::string WithExtension(const std::string& path, const char* extension) {
  const size_t slash = path.find_last_of("/\\");
  const size_t dot = path.find_last_of('.');
  const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  return (hasExtension ? path.substr(0, dot) : path) + extension;
}

}  // namespace

void C_IDEBuildK640::RemakeResourceCompanion() {
  m_resourceCompanion.reset();
  std::unique_ptr<I_ResourceFileConverters> converters;
  if (m_converterFactory) converters = m_converterFactory();
  const C_CUString folder = C_CUFilePath(m_libraryPath.GetText()).GetFolder();
  m_resourceCompanion = std::make_unique<C_BuildResourceMgr>(
      m_projectData, m_project, m_hwndOwner, m_chipInfoLoader.get(), m_currentOptions,
      std::move(converters), folder.GetText());
}

bool C_IDEBuildK640::HasCurrentProjectLayout() {
  return IsProjectVersionSupported(m_projectPath.GetText(), ProjectChipName());
}

void C_IDEBuildK640::OpenProjectDefinitionFiles() {
  I_BuildFolder* folder = m_folders[kFolderInternalResource];
  if (!folder) return;
  if (!HasCurrentProjectLayout()) {
    if (m_resourceManager) ConvertOlderDefinitions();
  } else {
    C_CUIniFile projectFile(m_projectPath.GetText());
    projectFile.Load();
    const char* section = folder->GetName();
    const C_CUString active =
        C_CUFilePath(FirstField(section ? projectFile.GetString(section, "Active_File", 0, 0)
                                        : nullptr)
                         .GetText())
            .GetFileName();
    C_CUStringList files;
    folder->GetFiles(&files);
    if (active.empty()) {
      if (files.GetCount() > 0) ActivateDefinitionFile(files.GetAt(0), 1);
    } else if (files.GetCount() == 0) {
      ActivateDefinitionFile(nullptr, 0);
    } else {
      int32_t named = -1;
      for (int32_t i = 0; i < files.GetCount() && named < 0; ++i) {
        if (C_CUFilePath(files.GetAt(i)).GetFileName().CompareNoCase(active.GetText()) == 0) named = i;
      }
      // The file the project names is the definition as it stands; any
      // other choice is a new activation, with its release folder.
      if (named >= 0) {
        m_activeDefinitionFile = files.GetAt(named);
      } else {
        ActivateDefinitionFile(files.GetAt(0), 1);
      }
    }
  }
  if (!m_activeDefinitionFile.empty() && m_resourceManager) {
    m_resourceManager->Open(m_activeDefinitionFile.GetText());
  }
}

void C_IDEBuildK640::HandChipSettingsToResourceManager() {
  if (!m_resourceManager) return;
  const char* chip = ProjectChipName();
  m_resourceManager->SetChip(chip ? chip : "");
  FillChipSettings(m_resourceManager->GetChipSettings(), chip,
                   static_cast<I_SynthLibConfigInfoMgr*>(GetSynthLibConfig()), m_externalRom,
                   m_projectPath.GetText());
}

// ---- The older project layout ------------------------------------------------------

// Resolves a "File1" value: its first field against the project file's
// folder, else its second field as it is; empty when neither names a file.
std::string C_IDEBuildK640::ResolveOlderDefinition(const char* value) {
  const std::string text = value ? value : "";
  const size_t comma = text.find(',');
  C_CUString first = FirstField(text.c_str());
  if (!first.empty() && ResolvePath(m_projectPath.GetText(), first, CHECK_FILE, 0)) {
    return first.GetText();
  }
  if (comma == std::string::npos) return "";
  const C_CUString second = FirstField(text.substr(comma + 1).c_str());
  return platform::FileExists(second.GetText()) ? second.GetText() : "";
}

int32_t C_IDEBuildK640::WriteDefinitionSafely(const std::string& target) {
  // The definition goes to a temporary file first: a failure leaves the
  // file of that name as it was.
  const std::string temporary = target + ".new";
  if (m_resourceManager->Write(temporary.c_str()) &&
      platform::RenameReplace(temporary, target, platform::WriteKind::kUserFile)) {
    return 1;
  }
  const std::string reason = platform::WriteFailureSuffix(target);
  platform::DeleteFile(temporary);
  SendLineF(OUTPUT_ERROR, "The definition file %s could not be written%s; the old file is kept.",
            target.c_str(), reason.c_str());
  return 0;
}

void C_IDEBuildK640::FillImportRecord(void* buffer) {
  DefinitionImportRecord record{};
  record.synthesisEntry = 50;
  record.nine = 9;
  record.synthesisValue = 1;
  void* object = nullptr;
  if (m_projectData && m_projectData->QueryInterface(kHubSynthLibConfig, &object) && object) {
    auto* synth = static_cast<I_SynthLibConfigInfoMgr*>(object);
    I_CUElementList<E_ResType>* formats = synth->GetSpeechFormatList(0);
    E_ResType first{};
    if (formats && formats->GetAt(0, &first)) record.synthesisEntry = static_cast<int32_t>(first);
    record.synthesisValue = synth->GetChannelNum();
  }
  ResChipItemPtr item(LookUpChipItem(ProjectChipName()));
  if (I_ChipInfo* info = QueryServiceInterface4(item.get())) {
    record.soundValueA = info->GetEquationOption();
    info->GetVolumeLimits(&record.pairFirst, &record.pairSecond);
    record.soundValueB = static_cast<int32_t>(info->GetRamSize());
  }
  record.externalRom = m_externalRom ? 1 : 0;
  record.one[0] = record.one[1] = record.one[2] = 1;
  if (VaChipSettings* settings = m_resourceManager->GetChipSettings()) {
    record.nscSupported = settings->nscSupported;
    record.velSupported = settings->velSupported;
  }
  record.flag = 1;
  std::memcpy(buffer, &record, kImportRecordSize);
}

void C_IDEBuildK640::ConvertOlderDefinitions() {
  I_BuildFolder* folder = m_folders[kFolderInternalResource];
  C_CUIniFile projectFile(m_projectPath.GetText());
  projectFile.Load();
  const std::string file1 = SafeText(projectFile.GetString("Internal - Definition File", "File1", 0, 0));
  const C_CUString named = FirstField(file1.c_str());
  if (named.empty()) return;  // nothing to convert
  const std::string oldDefinition = ResolveOlderDefinition(file1.c_str());
  if (oldDefinition.empty()) {
    // Named but not there: nothing is converted, every ".nres" stays.
    SendLineF(OUTPUT_ERROR, "The older definition file %s does not exist: nothing is converted.",
              named.GetText());
    return;
  }
  const std::string definition = WithExtension(oldDefinition, ".nres");
  m_resourceManager->Open(definition.c_str());
  HandChipSettingsToResourceManager();
  if (folder) folder->AddFile(definition.c_str(), -1);

  ResChipItemPtr item(LookUpChipItem(ProjectChipName()));
  if (!item) {
    // Nothing can be imported without the chip's sound service; the
    // conversion still ends and the project goes on in the current layout.
    SendLineF(OUTPUT_ERROR, "The chip %s is not known: %s is not converted.", ProjectChipName(),
              oldDefinition.c_str());
  } else if (item->GetExtRomSize() != 0) {
    m_externalRom = 1;
  }
  uint8_t record[kImportRecordSize];
  bool imported = false;
  if (I_ChipInfo* info = item ? QueryServiceInterface4(item.get()) : nullptr) {
    if (I_VaResList* resources = m_resourceManager->GetResourceList()) {
      C_CUStringList audio(info->GetAudioExtensions());
      if (audio.GetCount() == 0) audio.Add(".wav");
      resources->SetExtensions(0, &audio);
      resources->SetExtensions(1, info->GetMidiExtensions());
      resources->SetExtensions(2, info->GetOtherExtensions());
    }
    C_CUStringList folders;
    folders.Add(C_CUFilePath(oldDefinition.c_str()).GetFolder().GetText());
    folders.Add(C_CUFilePath(m_projectPath.GetText()).GetFolder().GetText());
    GetProjectIncludeFolders(folders);
    m_resourceManager->Command(kVaResCmdSearchFolders, &folders, 0);
    FillImportRecord(record);
    imported = m_resourceManager->Import(oldDefinition.c_str(), record) &&
               WriteDefinitionSafely(definition);
    if (!imported) {
      SendLineF(OUTPUT_ERROR, "The definition %s could not be converted.", oldDefinition.c_str());
    }
  }

  // The user sub-folders of the external definition, each a file of its own.
  std::string active;
  if (imported) {
    const std::string base = definition.substr(0, definition.size() - 5);
    const int32_t activeIndex = projectFile.GetInt("External - Definition File", "ActiveSubFolder", 0) + 1;
    for (int32_t index = 1;; ++index) {
      const std::string key = "UserSubFolder" + std::to_string(index);
      const char* value = projectFile.GetString("External - Definition File", key.c_str(), 0, 0);
      if (!value || !*value) break;
      const std::string name = value;  // the next reading replaces the text
      const std::string section = std::string("External - Definition File - ") + name;
      const std::string file = ResolveOlderDefinition(projectFile.GetString(section.c_str(), "File1", 0, 0));
      if (file.empty()) continue;
      const std::string target = base + "_" + name + ".nres";
      if (!m_resourceManager->Command(kVaResCmdImportSubFolder, file.c_str(), 0) ||
          !WriteDefinitionSafely(target)) {
        continue;
      }
      if (folder) folder->AddFile(target.c_str(), -1);
      if (index == activeIndex) active = target;
    }
  }
  m_resourceManager->EndConversion();
  m_activeDefinitionFile = "";
  ActivateDefinitionFile(active.empty() ? definition.c_str() : active.c_str(), 0);
  if (folder) LoadSubFolders(folder, projectFile);
  // A definition that could not be imported keeps the older layout, so that
  // the next opening tries again; an unknown chip has nothing to import.
  if (imported || !item) {
    // The project is saved at once in the current layout, stamped with the
    // IDE configuration's version: without the stamp the next opening would
    // convert the older definitions again, over ".nres" files edited since.
    C_CUIniFile store(m_projectPath.GetText());
    store.Load();
    const C_CUString loom = C_CUFilePath(m_libraryPath.GetText()).GetFolder() + "Loom.cfg";
    const C_CUString stamp = ReadSDSVersionText(loom.GetText(), "IDESystem", "SDSVersion");
    if (!stamp.empty()) store.SetString("Project", "SDSVersion", stamp.GetText(), 1, 0, 1);
    if (SaveProject(&store) && !store.Save(platform::WriteKind::kUserFile)) {
      SendLineF(OUTPUT_ERROR, "The project file %s could not be saved.", m_projectPath.GetText());
    }
  }
  if (m_hwndOwner) platform::PostMessage(m_hwndOwner, WM_OUTPUT_LINE, 4, 0);
}

void C_IDEBuildK640::LoadSubFolders(I_BuildFolder* folder, C_CUIniFile& projectFile) {
  // The folder's user sub-folders as the project file lists them
  // ("UserSubFolder1", ...) and the active one.
  const char* section = folder->GetName();
  if (!section || !*section) return;
  const std::string name = section;  // the next reading may replace the text
  for (int32_t index = 1;; ++index) {
    const std::string key = "UserSubFolder" + std::to_string(index);
    const char* sub = projectFile.GetString(name.c_str(), key.c_str(), 0, 0);
    if (!sub || !*sub) break;
    folder->AddSubFolder(sub);
  }
  const int32_t active = projectFile.GetInt(name.c_str(), "ActiveSubFolder", -1);
  if (active >= 0 && active < folder->GetSubFolderCount()) folder->SelectSubFolder(active);
}

// ---- The lifecycle's side ------------------------------------------------------------

int32_t C_BuildObjectLifecycleSteps::RemakeResourceLocateProcessor() {
  m_build.RemakeResourceCompanion();
  return 1;
}

int32_t C_BuildObjectLifecycleSteps::SetupDefinitionFiles() {
  m_build.OpenProjectDefinitionFiles();
  return 1;
}

int32_t C_BuildObjectLifecycleSteps::HandChipSettings() {
  m_build.HandChipSettingsToResourceManager();
  return 1;
}
