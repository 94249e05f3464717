#include "engine/BuildObjectSteps.h"

#include "engine/BuildStrings.h"
#include "engine/IDEBuildK640.h"
#include "common/CUStringList.h"
#include "common/OutputLine.h"
#include "interfaces/outside/VaResMgr.h"
#include "platform/File.h"
#include "platform/MessageBox.h"
#include "platform/Module.h"
#include "project/SDSVersion.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// The memory-check library's exports: the linked output and the project's
// memory-check values (a record of kMemoryCheckValuesSize bytes); 0 refuses
// the output.
using MemguardFn = int32_t (*)(const char* output, const uint8_t* values);
using CheckSpecialRegisterFn = int32_t (*)(const char* output);
constexpr size_t kMemoryCheckValuesSize = 256;

bool HasExtensionNoCase(const char* path, const char* extension) {
  return C_CUFilePath(path).GetExt().CompareNoCase(extension) == 0;
}

std::vector<std::string> ToVector(C_CUStringList& list) {
  std::vector<std::string> out;
  for (int i = 0; i < list.GetCount(); ++i) out.emplace_back(list.GetAt(i));
  return out;
}

// Makes a folder when it is missing; false when it still is not there.
bool EnsureFolder(const C_CUString& folder) {
  return !folder.empty() &&
         (platform::IsDirectory(folder.GetText()) || platform::CreateDirectories(folder.GetText()));
}

}  // namespace

// ---- Output folders -----------------------------------------------------------

int32_t C_BuildObjectOutputFolders::GetOutputFolder(char* buffer, const char* subFolderName) {
  if (!m_host || !buffer) return 0;
  // The host answers the main output folder (flag 0); a sub-folder's
  // output folder is that folder followed by the sub-folder's name.
  buffer[0] = '\0';
  if (!m_host->GetSubProjectFolder(buffer, 0)) return 0;
  if (!subFolderName) return 1;
  const size_t used = strlen(buffer);
  const size_t room = kOutputFolderBufferSize - used;
  if (strlen(subFolderName) + 2 > room) return 0;
  std::strcat(buffer, subFolderName);
  std::strcat(buffer, "/");
  return 1;
}

C_OutputNames MakeOutputNames(C_IDEBuildK640& build, C_BuildObjectOutputFolders& folders) {
  return C_OutputNames(&folders, build.GetProject(), build.GetProjectPath(),
                       build.GetFolderOfKind(kFolderInternalSource),
                       build.GetFolderOfKind(kFolderExternalSource),
                       build.GetFolderOfKind(kFolderExternalDefinition));
}

// ---- The pipeline's side --------------------------------------------------------

C_BuildObjectPipelineSteps::C_BuildObjectPipelineSteps(I_PipelineBuildObject& build,
                                                       const char* memoryCheckLibrary)
    : m_build(build), m_memoryCheckLibrary(memoryCheckLibrary ? memoryCheckLibrary : "") {
  I_BuildProject* project = build.GetBuildProject();
  const char* intermediate = project ? project->GetIntermediateFolder() : nullptr;
  m_intermediateFolder = intermediate ? intermediate : "";
}

int32_t C_BuildObjectPipelineSteps::GetProjectMode() { return m_build.GetProjectMode(); }
int32_t C_BuildObjectPipelineSteps::GetProjectType() {
  I_BuildProject* project = m_build.GetBuildProject();
  return project ? project->GetProjectType() : 0;
}
int32_t C_BuildObjectPipelineSteps::IsProjectLocked() { return m_build.IsProjectLocked(); }
int32_t C_BuildObjectPipelineSteps::IsResourceInfoOnly() { return m_build.IsResourceInfoOnly(); }
int32_t C_BuildObjectPipelineSteps::IsCancelled() { return m_build.IsBuildCancelled(); }
int32_t C_BuildObjectPipelineSteps::GetErrorCount() { return m_build.GetBuildErrorCount(); }
int32_t C_BuildObjectPipelineSteps::GetWarningCount() { return m_build.GetBuildWarningCount(); }
int32_t C_BuildObjectPipelineSteps::GetWarningLimit() { return m_build.GetBuildWarningLimit(); }
void C_BuildObjectPipelineSteps::ResetCounters() { m_build.ResetBuildCounters(); }
void C_BuildObjectPipelineSteps::ClearLimitReached() { m_build.ClearLimitReached(); }
uint32_t C_BuildObjectPipelineSteps::GetStateFlags() { return m_build.GetStateFlags(); }
void C_BuildObjectPipelineSteps::SetStateFlags(uint32_t flags) { m_build.SetStateFlags(flags); }
int32_t C_BuildObjectPipelineSteps::EnvironmentReportsOutputs() {
  return m_build.EnvironmentReportsOutputs();
}
const char* C_BuildObjectPipelineSteps::GetProjectFolder() { return m_build.GetProjectFolder(); }
const char* C_BuildObjectPipelineSteps::GetIntermediateFolder() {
  return m_intermediateFolder.GetText();
}
const char* C_BuildObjectPipelineSteps::GetLinkedOutput() { return m_build.GetLinkedOutput(); }
const char* C_BuildObjectPipelineSteps::GetObjectOutput() { return m_build.GetObjectOutput(); }

const char* C_BuildObjectPipelineSteps::GetInternalOutput() {
  m_build.GetInternalOutputName(m_internalOutput, m_build.GetFolderOfKind(kFolderInternalSource));
  return m_internalOutput.GetText();
}

const char* C_BuildObjectPipelineSteps::GetInternalCodeImage() {
  return m_build.GetInternalCodeImage();
}

const char* C_BuildObjectPipelineSteps::GetFixedCodeCopy() {
  // The frozen copy of the internal ROM code: the output base name with ".Fix".
  const C_IDEBuildOptionsK640* options = m_build.GetCurrentOptions();
  const char* base = options ? options->m_upLinkedFileName.GetText() : "";
  m_fixedCodeCopy = C_CUFilePath(GetInternalOutput()).GetFolder();
  m_fixedCodeCopy += C_CUFilePath(base).GetName();
  m_fixedCodeCopy += ".Fix";
  return m_fixedCodeCopy.GetText();
}

void C_BuildObjectPipelineSteps::SendLine(int kind, const char* text) {
  m_build.SendOutputLine(kind, text);
}

int C_BuildObjectPipelineSteps::ShowBox(const char* caption, const char* text, uint32_t style) {
  return platform::MessageBox(m_build.GetOutputWindow(), text, caption, style);
}

int32_t C_BuildObjectPipelineSteps::CheckCueWeaveSource() {
  // A CueWeave project is built from exactly one ".cwf" source of the
  // internal source folder; without that folder there is none.
  I_BuildFolder* folder = m_build.GetFolderOfKind(kFolderInternalSource);
  if (!folder) return kStepFailed;
  C_CUStringList files;
  folder->GetFiles(&files);
  int count = 0;
  for (int i = 0; i < files.GetCount(); ++i) {
    if (HasExtensionNoCase(files.GetAt(i), ".cwf")) ++count;
  }
  return count == 1 ? kStepDone : kStepFailed;
}

int32_t C_BuildObjectPipelineSteps::ScanSystemIncludes(int32_t* conflict) {
  C_CUStringList systemFolders;
  C_CUStringList includeFolders;
  m_build.ListSystemIncludeFolders(systemFolders);
  m_build.ListProjectIncludeFolders(includeFolders);
  const bool found = ScanSystemIncludeConflicts(
      ToVector(systemFolders), m_build.GetProjectFolder(), ToVector(includeFolders),
      [this](const std::string& warning) { SendLine(OUTPUT_WARNING, warning.c_str()); });
  if (conflict) *conflict = found ? 1 : 0;
  return kStepDone;
}

int32_t C_BuildObjectPipelineSteps::PrepareOutputFolders() {
  // The intermediate folder and the output folder must both be there.
  C_CUString output;
  m_build.GetInternalOutputFolder(output);
  for (const C_CUString* folder : {&m_intermediateFolder, &output}) {
    if (!EnsureFolder(*folder)) {
      C_CUString text;
      text.Format("Cannot create the folder '%s'.", folder->GetText());
      SendLine(OUTPUT_ERROR, text.GetText());
      return kStepFailed;
    }
  }
  m_build.StartBuildStatistics();
  return kStepDone;
}

int32_t C_BuildObjectPipelineSteps::RunInternalErrorPass() {
  // A locked project's definitions are never compiled again.
  if (m_build.IsProjectLocked() || !m_build.GetFolderOfKind(kFolderInternalResource)) {
    return kStepDone;
  }
  int32_t ran = 0;
  const int32_t ok = m_build.RunDefinitionPass(0, &ran);
  NoteChange(ran);
  return ok ? kStepDone : kStepFailed;
}

int32_t C_BuildObjectPipelineSteps::RunExternalErrorPass() {
  if (!m_build.GetFolderOfKind(kFolderExternalDefinition)) return kStepDone;
  int32_t ran = 0;
  const int32_t ok = m_build.RunExternalDefinitionPass(0, &ran);
  NoteChange(ran);
  return ok ? kStepDone : kStepFailed;
}

int32_t C_BuildObjectPipelineSteps::RunSubProjectPass() {
  if (!m_build.HasExternalSubProject() || !m_build.GetFolderOfKind(kFolderExternalSubProject)) {
    return kStepDone;
  }
  // The pass is forced while the resource-locate processor's state flag is
  // clear, and always for the R640, K640 and K630 families. The processor
  // comes with the resource steps; until then its flag is always clear.
  int32_t ran = 0;
  const int32_t ok = m_build.RunSubProjectDefinitionPass(1, &ran);
  NoteChange(ran);
  return ok ? kStepDone : kStepFailed;
}

int32_t C_BuildObjectPipelineSteps::AssembleSourceFolder(int32_t kind, int32_t rebuildAll,
                                                         uint32_t bits) {
  I_BuildFolder* folder = m_build.GetFolderOfKind(kind);
  if (!folder || !folder->IsToBeBuilt()) return kStepDone;
  // Without an output name there is nothing to build from this folder.
  C_CUString output;
  const C_IDEBuildOptionsK640* options = m_build.GetCurrentOptions();
  const char* base = options ? options->m_upLinkedFileName.GetText() : nullptr;
  if (!m_build.GetFolderOutputName(folder, output, base) || output.empty()) {
    OutputById(m_build.GetOutputWindow(), OUTPUT_INFO, IDS_BUILD_NO_FILES_IN_FOLDER,
               folder->GetName());
    return kStepNoFiles;
  }
  if (m_build.IsProjectLocked()) return kStepDone;
  // The folder reports whether it had files to assemble: a change.
  int32_t hadFiles = 0;
  const int32_t ok = m_build.AssembleFolder(rebuildAll, &hadFiles, folder, 0, bits, 0);
  NoteChange(hadFiles);
  return ok ? kStepDone : kStepFailed;
}

int32_t C_BuildObjectPipelineSteps::AssembleInternalSources(int32_t rebuildAll) {
  // The internal and the external sources' objects are checked at once,
  // before either folder writes one.
  if (!m_build.CheckSourceObjects()) return kStepFailed;
  return AssembleSourceFolder(kFolderInternalSource, rebuildAll, I_PipelineBuildObject::kStateInternal);
}

int32_t C_BuildObjectPipelineSteps::AssembleExternalSources(int32_t rebuildAll) {
  return AssembleSourceFolder(kFolderExternalSource, rebuildAll, I_PipelineBuildObject::kStateExternal);
}

int32_t C_BuildObjectPipelineSteps::TakeOutputNames() {
  // A name that does not fit has been reported; the next stop check ends
  // the build.
  m_build.TakeOutputTexts();
  return kStepDone;
}

int32_t C_BuildObjectPipelineSteps::HandModuleNames() {
  m_build.HandModuleNames();
  return kStepDone;
}

int32_t C_BuildObjectPipelineSteps::Link(int32_t rebuildAll, int32_t* newImage) {
  // The link writes the internal output, which the internal code check and
  // the pack take on from here. The options' library modules go by name,
  // found in the link's search folders.
  C_CUStringList fileList;
  if (const C_IDEBuildOptionsK640* options = m_build.GetCurrentOptions()) {
    fileList = options->m_upLibraryNames;
  }
  const int32_t linked = m_build.LinkProject(rebuildAll, C_CUString(GetInternalOutput()), newImage,
                                             0, &fileList, nullptr);
  return linked ? kStepDone : kStepFailed;
}

int32_t C_BuildObjectPipelineSteps::WriteBuildReport() {
  if (I_BuildState* state = m_build.GetHostBuildState()) state->OnBuildDone(0);
  I_BuildHost* host = m_build.GetBuildHost();
  const char* linked = m_build.GetLinkedOutput();
  char report[kBuildPathBufferSize] = {};
  // Without a name for the report there is nothing to write; the host has
  // said why.
  if (!host || !linked || !*linked || !host->GetOutputPath(linked, ".rpt", report, nullptr) ||
      !report[0]) {
    return kStepDone;
  }
  // A report that cannot be written sends its own error line, which fails
  // the build through the error count.
  m_build.WriteBuildReport(report);
  I_BuildEnv* env = m_build.GetBuildEnvironment();
  if (env && !env->IsListed(report, 0)) env->AddFile(report, -1, -1);
  return kStepDone;
}

int32_t C_BuildObjectPipelineSteps::ChooseInternalCode(InternalCodeChoice* choice) {
  const std::string internal = GetInternalOutput();
  const std::string fixed = GetFixedCodeCopy();
  const std::string image = GetInternalCodeImage();
  const bool imageAndFixed = platform::FileExists(image) && platform::FileExists(fixed);
  const bool equal = C_IDEBuildK640::FilesEqual(internal.c_str(), fixed.c_str()) == 1;
  *choice = InternalCodeChoice::NewCode;
  if (imageAndFixed && !equal) {
    // The user decides whether the changed code replaces the frozen one.
    const int answer = ShowBox("Builder", "The internal ROM code has been changed.\nDo you want to change it ?",
                               platform::MB_YESNOCANCEL);
    if (answer != platform::IDYES) *choice = InternalCodeChoice::FixedCode;
  } else if (equal && m_build.IsProjectLocked() && imageAndFixed) {
    // A locked project delivers the frozen bytes themselves; a failed copy
    // has been reported and the equal new code stays.
    C_BuildPipeline::ReplaceFile(*this, fixed, internal);
    *choice = InternalCodeChoice::FixedCode;
  }
  return kStepDone;
}

int32_t C_BuildObjectPipelineSteps::Pack(const char* internalOutput, const char* codeImage,
                                         const char* packedOutput, const char* objectOutput,
                                         PackOptionRecord** packOptions) {
  // The packing step takes the place of the host's pointer as Build
  // received it.
  return m_build.RunPackDll(internalOutput, codeImage, packedOutput, objectOutput, packOptions)
             ? kStepDone
             : kStepFailed;
}

int32_t C_BuildObjectPipelineSteps::HandOutputTextsToHost() {
  // A failed build leaves no outputs of an earlier build behind: the host
  // removes both output texts with the linked output's extensions.
  I_BuildHost* host = m_build.GetBuildHost();
  I_BuildEnv* env = m_build.GetBuildEnvironment();
  if (!host || !env) return kStepDone;
  const int32_t size = env->GetOutputExtensions(nullptr, 0);
  std::vector<char> extensions(static_cast<size_t>(size > 2 ? size : 2) + 2, '\0');
  env->GetOutputExtensions(extensions.data(), size > 2 ? size : 2);
  C_CUStringList listed;
  MultiStringToStringList(extensions.data(), &listed);
  for (const char* text : {m_build.GetLinkedOutput(), m_build.GetObjectOutput()}) {
    host->RemoveOutputs(text, extensions.data(), 5, nullptr);
    // The host keeps the file it is given by name; the output of the
    // failed build goes too (an image the link wrote and the pack did not
    // finish is no program), so that a failed build leaves the old output
    // or none.
    if (!text || !*text || !IsStringInList(C_CUFilePath(text).GetExt().GetText(), &listed)) continue;
    if (platform::FileExists(text)) {
      platform::SetReadOnly(text, false);
      platform::DeleteFile(text);
    }
  }
  return kStepDone;
}

int32_t C_BuildObjectPipelineSteps::RunMemoryCheck(const char* output) {
  // The check runs for programs (mode code 1) when the project asks for it.
  I_BuildProject* project = m_build.GetBuildProject();
  if (!project || project->GetModeCode() != 1 || project->GetMemoryCheckSwitch(1) != 1) {
    return kStepDone;
  }
  platform::HMODULE library = platform::LoadLibrary(m_memoryCheckLibrary.GetText());
  if (!library) {
    // The check is an optional service: the project was told at opening
    // whether its library loads, and a library without its export goes on
    // as checked. So a missing library is a warning; the output stays, as
    // it was not refused, only not checked.
    C_CUString text;
    text.Format("The memory access check cannot run, the output is not checked: %s",
                platform::GetLoadError().c_str());
    SendLine(OUTPUT_WARNING, text.GetText());
    return kStepDone;
  }
  uint8_t values[kMemoryCheckValuesSize] = {};
  project->GetMemoryCheckValues(1, values, static_cast<int32_t>(sizeof values));
  int32_t result = kStepDone;
  auto guard = platform::GetProc<MemguardFn>(library, "Memguard");
  if (guard && guard(output, values) == 0) {
    result = kStepFailed;  // the pipeline removes the refused output
  } else if (m_build.GetProjectMode() == 0) {
    auto check = platform::GetProc<CheckSpecialRegisterFn>(library, "CheckSpecialRegisterAccessViolation");
    if (check) check(output);
  }
  platform::FreeLibrary(library);
  return result;
}

// ---- The lifecycle's side ---------------------------------------------------------

C_BuildObjectLifecycleSteps::C_BuildObjectLifecycleSteps(I_LifecycleBuildObject& build)
    : m_build(build), m_projectName(C_CUFilePath(build.GetProjectFilePath()).GetName()) {}

I_BuildProject* C_BuildObjectLifecycleSteps::GetProject() { return m_build.GetBuildProject(); }
I_BuildFolder* C_BuildObjectLifecycleSteps::GetFolder(int32_t kind) {
  return m_build.GetFolderOfKind(kind);
}
C_IDEBuildOptionsK640* C_BuildObjectLifecycleSteps::GetCurrentOptions() {
  return m_build.GetCurrentOptions();
}
C_MaskOption& C_BuildObjectLifecycleSteps::GetMaskOption() {
  return m_build.GetProjectMaskOption();
}
I_VaResMgr* C_BuildObjectLifecycleSteps::GetResourceManager() { return m_build.GetResourceList(); }
I_BuildState* C_BuildObjectLifecycleSteps::GetBuildState() { return m_build.GetHostBuildState(); }
void* C_BuildObjectLifecycleSteps::GetSynthLibConfig() { return m_build.GetSynthLibConfig(); }
const char* C_BuildObjectLifecycleSteps::GetProjectFolder() { return m_build.GetProjectFolder(); }
const char* C_BuildObjectLifecycleSteps::GetProjectName() { return m_projectName.GetText(); }
const char* C_BuildObjectLifecycleSteps::GetLibraryPath() { return m_build.GetLibraryPath(); }
int32_t C_BuildObjectLifecycleSteps::HasExternalRom() { return m_build.HasExternalRom(); }
void C_BuildObjectLifecycleSteps::SetProjectMode(int32_t mode) { m_build.SetProjectMode(mode); }
int32_t C_BuildObjectLifecycleSteps::GetProjectMode() { return m_build.GetProjectMode(); }
void C_BuildObjectLifecycleSteps::SetLocked(int32_t locked) { m_build.SetProjectLocked(locked); }
int32_t C_BuildObjectLifecycleSteps::IsLocked() { return m_build.IsProjectLocked(); }
void C_BuildObjectLifecycleSteps::SetChipNameCopy(const char* chipName) {
  m_build.SetChipNameCopy(chipName);
}
void C_BuildObjectLifecycleSteps::SetActiveSubProject(int32_t index) {
  m_build.SetActiveSubProjectIndex(index);
}
C_CUString& C_BuildObjectLifecycleSteps::ActiveDefinitionFile() {
  return m_build.ActiveDefinitionFile();
}
void C_BuildObjectLifecycleSteps::SetUsedRom(int32_t internalUsed, int32_t externalUsed) {
  m_build.SetUsedRom(internalUsed, externalUsed);
}
void C_BuildObjectLifecycleSteps::GetUsedRom(int32_t* internalUsed, int32_t* externalUsed) {
  m_build.GetUsedRom(internalUsed, externalUsed);
}
void C_BuildObjectLifecycleSteps::SetResourceTotals(int32_t internalTotal, int32_t externalTotal) {
  m_build.SetResourceTotals(internalTotal, externalTotal);
}
void C_BuildObjectLifecycleSteps::SetRestRom(int32_t internalRest, int32_t externalRest) {
  m_build.SetRestRom(internalRest, externalRest);
}
int32_t C_BuildObjectLifecycleSteps::BaseOpenProject(I_BuildSettingsStore* store) {
  return m_build.BaseOpenProject(store);
}
int32_t C_BuildObjectLifecycleSteps::BaseSaveProject(I_BuildSettingsStore* store) {
  return m_build.BaseSaveProject(store);
}
int32_t C_BuildObjectLifecycleSteps::ShowMaskOption(const char* chipText) {
  return m_build.BaseShowMaskOption(chipText);
}
int32_t C_BuildObjectLifecycleSteps::ApplyMaskOption(int32_t apply) {
  return m_build.BaseApplyMaskOption(apply);
}
void C_BuildObjectLifecycleSteps::BindChipConfiguration() { m_build.BindChipConfiguration(); }
void C_BuildObjectLifecycleSteps::SendLine(int kind, const char* text) {
  m_build.SendOutputLine(kind, text);
}

int32_t C_BuildObjectLifecycleSteps::ReadLibraryVersion(uint32_t version[3]) {
  // The IDE's stamp lies in "Loom.cfg" beside this library.
  const C_CUString path = C_CUFilePath(m_build.GetLibraryPath()).GetFolder() + "Loom.cfg";
  return ReadSDSVersion(path.GetText(), "IDESystem", "SDSVersion", &version[0], &version[1],
                        &version[2])
             ? 1
             : 0;
}

int32_t C_BuildObjectLifecycleSteps::SetChipAddresses() {
  return m_build.SetDefaultTableAddresses();
}
