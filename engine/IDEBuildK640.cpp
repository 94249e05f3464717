#include "engine/IDEBuildK640.h"

#include "engine/BuildObjectSteps.h"
#include "engine/BuildStrings.h"
#include "engine/OutputNames.h"
#include "common/CULoadDll.h"
#include "common/CUUtil.h"
#include "common/ModuleHandle.h"
#include "common/OutputLine.h"
#include "interfaces/outside/ExtObjConverter.h"
#include "interfaces/outside/VaResMgr.h"
#include "interfaces/tools/LinkParamBlock.h"
#include "platform/File.h"
#include "platform/FileFacts.h"
#include "platform/Module.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <strings.h>

namespace {

// The build object of this process, for the callbacks of outside services.
C_IDEBuildK640* g_currentBuild = nullptr;

bool K640StartsWithNoCase(const char* text, const char* prefix) {
  return text && strncasecmp(text, prefix, strlen(prefix)) == 0;
}

}  // namespace

C_IDEBuildK640* C_IDEBuildK640::GetCurrent() { return g_currentBuild; }

// ---- Construction and destruction ---------------------------------------

C_IDEBuildK640::C_IDEBuildK640(I_BuildEnv* environment) : C_BuildBase(environment) {
  // The folders, asked once by kind; the environment keeps them.
  for (int32_t kind = 0; kind < kFolderKindCount; ++kind) {
    m_folders[kind] = m_env ? m_env->GetFolder(kind) : nullptr;
  }
  // This library's file: configuration files and outside libraries lie
  // beside it.
  m_libraryPath = platform::GetModuleFileName(CUGetModuleHandle());

  m_chipInfoLoader = std::make_unique<C_PartfactsLoader>();
  m_chipInfoLoader->Load(m_hwndOwner);

  // The build's own hub hands out its section managers once.
  void* object = nullptr;
  m_infoHub.QueryInterface(kHubSynthLibConfig, &object);
  m_hubSynthLibConfig = static_cast<I_SynthLibConfigInfoMgr*>(object);
  object = nullptr;
  m_infoHub.QueryInterface(kHubCueWeaveInfo, &object);
  m_hubCueWeave = static_cast<I_CueWeaveInfoMgr2*>(object);
  object = nullptr;
  m_infoHub.QueryInterface(kHubCueWeaveInfo2, &object);
  m_hubCueWeave2 = static_cast<I_CueWeaveInfoMgr2*>(object);
  object = nullptr;
  m_infoHub.QueryInterface(kHubFlexpinPinMap, &object);
  m_hubFlexpin = static_cast<I_FlexpinPinMapInfoMgr*>(object);

  // The application's main window, when the host registered one.
  m_mainWindow = platform::GetMainWindow();
  m_asmContext.tableCounts = &m_buildStatistics;
  LoadResourceManager();
}

C_IDEBuildK640::~C_IDEBuildK640() {
  RemoveTempSettings();
  ReleaseOptionPages();
  m_chipInfoLoader.reset();
  m_mainWindow = nullptr;
  ReleaseOptions();
  ReleaseResourceManager();
  ReleaseObjectConverter();
  // A service callback after this point must not reach freed memory.
  if (g_currentBuild == this) g_currentBuild = nullptr;
}

void C_IDEBuildK640::LoadResourceManager() {
  C_CUString folder;
  GetModuleDirectory(folder, 1);
  m_resourceManagerModule = platform::LoadLibrary((folder + "Stockroom.dll").GetText());
  if (!m_resourceManagerModule) return;
  auto create = platform::GetProc<CreateVaResMgrFn>(m_resourceManagerModule, "CreateVaResMgr");
  void* object = nullptr;
  if (create) create(&object);
  m_resourceManager = static_cast<I_VaResMgr*>(object);
}

I_ExtObjConverter* C_IDEBuildK640::GetObjectConverter() {
  if (!m_objectConverterTried) {
    m_objectConverterTried = true;
    LoadObjectConverter();
  }
  return m_objectConverter;
}

void C_IDEBuildK640::LoadObjectConverter() {
  C_CUString folder;
  GetModuleDirectory(folder, 1);
  m_objectConverterModule = platform::LoadLibrary((folder + "Objmorph.dll").GetText());
  if (!m_objectConverterModule) return;
  auto create =
      platform::GetProc<CreateExtObjInstanceFn>(m_objectConverterModule, "CreateExtObjInstance");
  void* object = nullptr;
  if (!create || !create(0, &object) || !object) {
    // No converter: the library is freed at once and its handle forgotten,
    // so that the destructor does not free it a second time.
    if (object) static_cast<I_ExtObjConverter*>(object)->Release();
    platform::FreeLibrary(m_objectConverterModule);
    m_objectConverterModule = nullptr;
    return;
  }
  m_objectConverter = static_cast<I_ExtObjConverter*>(object);
}

void C_IDEBuildK640::ReleaseResourceManager() {
  if (m_resourceManager) m_resourceManager->Release();
  m_resourceManager = nullptr;
  if (m_resourceManagerModule) platform::FreeLibrary(m_resourceManagerModule);
  m_resourceManagerModule = nullptr;
}

void C_IDEBuildK640::ReleaseObjectConverter() {
  if (m_objectConverter) m_objectConverter->Release();
  m_objectConverter = nullptr;
  if (m_objectConverterModule) platform::FreeLibrary(m_objectConverterModule);
  m_objectConverterModule = nullptr;
}

void C_IDEBuildK640::ReleaseOptions() {
  if (m_currentOptions) m_currentOptions->DeletingDestructor(1);
  m_currentOptions = nullptr;
  if (m_editedOptions) m_editedOptions->DeletingDestructor(1);
  m_editedOptions = nullptr;
  m_options = nullptr;
}

void C_IDEBuildK640::CreateOptions() {
  // The options objects are made here (not at construction), so that they
  // exist only for an attached project; a second Attach starts afresh.
  // Without memory for them the build goes on without options: every
  // reader tests them for null.
  ReleaseOptions();
  m_currentOptions = new (std::nothrow) C_IDEBuildOptionsK640;
  m_editedOptions = new (std::nothrow) C_IDEBuildOptionsK640;
}

// ---- Binding to the host ------------------------------------------------

C_CUString C_IDEBuildK640::GetChipText() const {
  C_CUString text = ProjectChipName();
  const char* variant = m_project ? m_project->GetChipVariant() : nullptr;
  if (variant && *variant && text.CompareNoCase(variant) != 0) text += C_CUString("-") + variant;
  return text;
}

void C_IDEBuildK640::ProbeMemoryCheckLibrary() {
  platform::HMODULE memguard = platform::LoadLibraryFrom(CUGetModuleHandle(), kMemoryCheckLibrary);
  if (memguard) platform::FreeLibrary(memguard);
  if (m_project) m_project->SetLibraryPresent(1, memguard ? 1 : 0);
}

void C_IDEBuildK640::Attach(I_BuildHost* host, I_BuildProjectFile* projectFile) {
  TakeHostObjects(host, projectFile);
  m_projectFile = projectFile;
  BindMaskOption(GetChipText().GetText());
  ProbeMemoryCheckLibrary();
  CreateOptions();
  m_projectFolder = C_CUFilePath(m_projectPath.GetText()).GetFolder();
  BindOptions();
  // The resource manager's own lines go to the host's window too.
  if (m_resourceManager) m_resourceManager->SetOwnerWindow(m_hwndOwner);
  g_currentBuild = this;
}

// ---- The build --------------------------------------------------------------

int32_t C_IDEBuildK640::RunBuildPipeline(int32_t rebuildAll, PackOptionRecord** packOptions) {
  if (!CheckProjectPathCharacters()) return 0;
  // What the sound checks made of each sound (its sample rate, a tune's
  // ticks and tempo) is kept beside the intermediate files, so that the
  // next build reads only the sounds that changed since. The facts hold
  // while the tool libraries that made them are the same files.
  const std::string facts = SoundFactsPath();
  const std::string stamp = facts.empty() ? std::string() : ToolLibrariesStamp();
  if (!stamp.empty()) platform::LoadFileFacts(facts, stamp);
  C_BuildObjectPipelineSteps steps(*this);
  const int32_t result = C_BuildPipeline(steps).Run(rebuildAll, packOptions);
  // A record that cannot be written costs the next build the reads.
  if (!stamp.empty()) platform::SaveFileFacts(facts, stamp);
  return result;
}

std::string C_IDEBuildK640::SoundFactsPath() {
  I_BuildProject* project = GetBuildProject();
  const char* folder = project ? project->GetIntermediateFolder() : nullptr;
  if (!folder || !*folder || m_projectPath.empty()) return std::string();
  std::string path = folder;
  if (path.back() != '/' && path.back() != '\\') path += '/';
  return path + C_CUFilePath(m_projectPath.GetText()).GetName().GetText() + ".facts";
}

std::string C_IDEBuildK640::ToolLibrariesStamp() {
  // Each library beside this one by its name, size, last-write time and
  // identity; "" when this library's folder is unknown.
  const std::string module = platform::GetModuleFileName(
      platform::ModuleFromAddress(reinterpret_cast<const void*>(&K640StartsWithNoCase)));
  const size_t slash = module.find_last_of('/');
  if (slash == std::string::npos) return std::string();
  const std::string folder = module.substr(0, slash + 1);
  std::string stamp;
  char numbers[128];
  for (const std::string& name : platform::ListDirectory(folder, "*.so", platform::ListKind::Files)) {
    platform::FileInfo info;
    if (!platform::GetFileInfo(folder + name, &info)) continue;
    snprintf(numbers, sizeof numbers, " %llu %lld %lld %llu %llu;", static_cast<unsigned long long>(info.size),
             static_cast<long long>(info.lastWrite.seconds), static_cast<long long>(info.lastWrite.nanoseconds),
             static_cast<unsigned long long>(info.device), static_cast<unsigned long long>(info.inode));
    stamp += name;
    stamp += numbers;
  }
  return stamp.empty() ? std::string() : folder + ' ' + stamp;
}

int32_t C_IDEBuildK640::Build(int32_t rebuildAll, PackOptionRecord** packOptions) {
  // The pipeline resets the counts once the preparation is done; a build
  // that ends before that starts from clean ones too.
  m_cancel = 0;
  m_limitReached = 0;
  m_errorCount = 0;
  m_warningCount = 0;
  m_buildRunning = 1;
  ForgetResolvedFiles();
  ClearEquationListedMarks();
  m_convertAll = rebuildAll ? 1 : 0;
  const int32_t result = RunBuildPipeline(rebuildAll, packOptions);
  m_convertAll = 0;
  return result;
}

// ---- The project lifecycle ------------------------------------------------

int32_t C_IDEBuildK640::NewProject(I_BuildProjectFile*) {
  C_BuildObjectLifecycleSteps steps(*this);
  return C_ProjectLifecycle(steps).NewProject();
}

int32_t C_IDEBuildK640::OpenProject(I_BuildSettingsStore* store) {
  C_BuildObjectLifecycleSteps steps(*this);
  return C_ProjectLifecycle(steps).OpenProject(store);
}

int32_t C_IDEBuildK640::SaveProject(I_BuildSettingsStore* store) {
  C_BuildObjectLifecycleSteps steps(*this);
  return C_ProjectLifecycle(steps).SaveProject(store);
}

int32_t C_IDEBuildK640::ReopenProject(I_BuildSettingsStore* store) {
  C_BuildObjectLifecycleSteps steps(*this);
  return C_ProjectLifecycle(steps).ReopenProject(store);
}

int32_t C_IDEBuildK640::LockProject() {
  C_BuildObjectLifecycleSteps steps(*this);
  return C_ProjectLifecycle(steps).LockProject();
}

int32_t C_IDEBuildK640::CheckFileName(char* buffer) {
  if (!buffer) return 0;
  buffer[0] = '\0';
  // The linked output as the host names it.
  C_CUString output;
  GetInternalOutputName(output, m_folders[kFolderInternalSource]);
  if (output.empty()) return 0;
  if (output.size() >= static_cast<size_t>(kBuildPathBufferSize)) {
    SendLineF(OUTPUT_ERROR, "The output name %s is longer than %d characters.",
              output.GetText(), kBuildPathBufferSize - 1);
    return 0;
  }
  std::memcpy(buffer, output.GetText(), output.size() + 1);
  // With a definition file its name is joined to the output's name.
  if (!m_resourceManager || m_activeDefinitionFile.empty()) return 1;
  C_CUString joined;
  if (!C_OutputNames::JoinDefinitionName(buffer, m_activeDefinitionFile.GetText(), nullptr,
                                         kBuildPathBufferSize, joined)) {
    SendLineF(OUTPUT_ERROR,
              "The output name %s with the name of %s is longer than %d characters.",
              buffer, m_activeDefinitionFile.GetText(), kBuildPathBufferSize - 1);
    return 0;
  }
  std::memcpy(buffer, joined.GetText(), joined.size() + 1);
  return 1;
}

char* C_IDEBuildK640::GetObjectFileName(char* buffer) {
  if (!buffer) return buffer;
  buffer[0] = '\0';
  char linked[kBuildPathBufferSize] = {};
  CheckFileName(linked);
  if (!linked[0]) return buffer;
  C_BuildObjectOutputFolders hostFolders(m_host);
  C_CUString name;
  MakeOutputNames(*this, hostFolders).GetExternalObjectName(linked, name);
  // A cut path would name another file: a name that does not fit is none.
  if (name.size() >= static_cast<size_t>(kBuildObjectNameSize)) {
    SendLineF(OUTPUT_ERROR, "The object file name %s is longer than %d characters.",
              name.GetText(), kBuildObjectNameSize - 1);
    return buffer;
  }
  std::memcpy(buffer, name.GetText(), name.size() + 1);
  return buffer;
}

// 47: engine/IDEBuildUpToDate.cpp. 67, 68, 70: engine/IDEBuildProgramInfo.cpp. 76: engine/IDEBuildRelease.cpp.

// ---- Own slots with their whole body here --------------------------------

int32_t C_IDEBuildK640::GetTargetKind(int32_t) { return -1; }

int32_t C_IDEBuildK640::GetChipFamilyCode() {
  const char* chip = ProjectChipName();
  return (K640StartsWithNoCase(chip, "K640") || K640StartsWithNoCase(chip, "K720") ||
          K640StartsWithNoCase(chip, "K630"))
             ? 4
             : 5;
}

void C_IDEBuildK640::FillCodeItems(I_BuildCodeItemList* items, uint32_t) {
  if (!items) return;
  items->AddItem("Internal uC Code", 1);
  items->AddItem("External uC Code", 1);
}

uint32_t C_IDEBuildK640::GetCodeItemMask(I_BuildCodeItemList* items) {
  if (!items || items->GetCount() != 2) return 7;
  items->ResetToHead();
  I_BuildCodeItem* first = items->GetNext();
  I_BuildCodeItem* second = items->GetNext();
  uint32_t mask = 0;
  if (first && first->IsSelected()) mask |= 1;
  if (second && second->IsSelected()) mask |= 2;
  return mask;
}

int32_t C_IDEBuildK640::DetachProjectInfo() {
  m_publishedInfo = nullptr;
  m_publishedValue = 0;
  return 1;
}

int32_t C_IDEBuildK640::IsExternalFile(const char* fileName, const char* folderName) {
  I_BuildFolder* folder = m_folders[kFolderInternalResource];
  if (!folder || !fileName || !folderName || m_activeDefinitionFile.empty()) return 0;
  C_CUStringList files;
  folder->GetFiles(&files);
  if (files.GetCount() == 0) return 0;
  const char* name = folder->GetName();
  if (!name || C_CUString(name).CompareNoCase(folderName) != 0) return 0;
  return m_activeDefinitionFile.CompareNoCase(fileName) == 0 ? 1 : 0;
}

int32_t C_IDEBuildK640::TakeRebuildFlag(int32_t clear) {
  const int32_t value = m_rebuildFlag;
  if (clear) m_rebuildFlag = 0;
  return value;
}

C_CUString& C_IDEBuildK640::GetInternalOutputName(C_CUString& result, I_BuildFolder* folder) {
  result.Empty();
  if (!folder || folder != m_folders[kFolderInternalSource]) return result;
  // The output base name of the current options names the linked output.
  GetOutputName(folder, result,
                m_currentOptions ? m_currentOptions->m_upLinkedFileName.GetText() : nullptr);
  return result;
}

const char* C_IDEBuildK640::GetFolderDisplayName(I_BuildFolder* folder) {
  if (!folder) return nullptr;
  if (folder->HasSubProjects()) {
    if (const char* name = folder->GetSubFolderName(folder->GetSelectedSubFolder())) return name;
  }
  if (folder == m_folders[kFolderExternalSource] || folder == m_folders[kFolderInternalResource] ||
      folder == m_folders[kFolderExternalDefinition]) {
    return "External";
  }
  return nullptr;
}

I_BuildFolder* C_IDEBuildK640::GetFolderOfKind(int32_t kind) const {
  return (kind >= 0 && kind < kFolderKindCount) ? m_folders[kind] : nullptr;
}
