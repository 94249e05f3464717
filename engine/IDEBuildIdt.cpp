// The instrument table (IDT table) of a program in external ROM: the
// object's path, the generation of its source through the resource-locate
// processor and its assembling, and the default instrument file that the
// instrument check falls back on.
#include "engine/IDEBuildK640.h"
#include "common/CUUtil.h"
#include "common/OutputLine.h"
#include "interfaces/hub/ModuleStatInfoMgr.h"
#include "interfaces/hub/SynthLibConfig.h"
#include "platform/File.h"

#include <cerrno>

namespace {

// Both table names hang on this marker: the object ends in it, and the source name is derived from
// the object's path, so a change here moves both files.
constexpr const char kIdtObjectName[] = "_%IDT%.oc";
constexpr const char kIdtSourceSuffix[] = "_xxx.asm";

// The default instrument files by the size class of the synthesis
// configuration (1 small, 2 middle, 3 large).
const char* DefaultIdtFile(int32_t sizeClass) {
  switch (sizeClass) {
    case 1: return "DefaultIDTFiles/Small/Varnelo_Small.idt";
    case 2: return "DefaultIDTFiles/Middle/Varnelo_Middle.idt";
    case 3: return "DefaultIDTFiles/Large/Varnelo_Large.idt";
    default: return nullptr;
  }
}

}  // namespace

// Creates the companion on first use and sets its library folder on every call, so one that was
// remade in between has it too. CheckIDT reads m_resourceCompanion directly instead, so that
// merely looking for a table creates nothing.
C_BuildResourceMgr& C_IDEBuildK640::ResourceCompanion() {
  if (!m_resourceCompanion) RemakeResourceCompanion();
  // The generators are looked for beside this library.
  m_resourceCompanion->SetLibraryFolder(C_CUFilePath(m_libraryPath.GetText()).GetFolder().GetText());
  return *m_resourceCompanion;
}

// Returns 0 with an empty path when the project has no external ROM. With a current sub-project
// entry, the name is built in that entry's folder and passed through the folder, which fills the
// buffer; otherwise the project's path decides, so /p/demo.prj gives /p/demo_%IDT%.oc.
int32_t C_IDEBuildK640::GetIdtObjectPath(C_CUString& path) {
  path.Empty();
  if (!m_externalRom) return 0;
  I_BuildFolder* subProject = m_folders[kFolderExternalSubProject];
  if (subProject && subProject->HasCurrentEntry() == 1) {
    const char* entry = subProject->GetCurrentEntry(-1, 0);
    const C_CUString name = C_CUFilePath(entry ? entry : "").GetFolder() + kIdtObjectName;
    char buffer[kBuildPathBufferSize] = {};
    ForwardFolderMessage(subProject, name.GetText(), ".oc", buffer);
    path = buffer;
  } else {
    path = C_CUFilePath(m_projectPath.GetText()).GetPathWithoutExt() + "_%IDT%" + ".oc";
  }
  return 1;
}

// Swaps the object's extension for the source suffix: demo_%IDT%.oc becomes demo_%IDT%_xxx.asm.
C_CUString C_IDEBuildK640::IdtSourcePathOf(const C_CUString& objectPath) {
  return C_CUFilePath(objectPath.GetText()).GetPathWithoutExt() + kIdtSourceSuffix;
}

// The companion writes the assembler source, which is then assembled into the object. A project
// without external ROM returns 0 before the statistics are reset.
int32_t C_IDEBuildK640::GenerateIdtTable() {
  C_CUString objectPath;
  if (!GetIdtObjectPath(objectPath)) return 0;
  ResetBuildStatistics();
  const C_CUString sourcePath = IdtSourcePathOf(objectPath);
  // Cleared so that the reason shown after a failure cannot come from an earlier call.
  errno = 0;
  if (!ResourceCompanion().GenerateIDTableAsm(sourcePath.GetText(), GetSystemClock(),
                                                  m_playbackDivisor,
                                                  static_cast<uint8_t>(m_clockDividerCode),
                                                  m_userConfigurationPath.GetText())) {
    const std::string reason = platform::WriteOnlyFailureReason(sourcePath.GetText(), errno);
    SendLineF(OUTPUT_ERROR, "Can't generate IDTable %s file%s", sourcePath.GetText(),
              reason.empty() ? "" : (": " + reason).c_str());
    return 0;
  }
  AsmParamBlock block = {};
  return AssembleFile(m_folders[kFolderInternalSource], &block, sourcePath, objectPath, 1) == 1 ? 1 : 0;
}

// An installed chooser decides alone and its answer is passed on. Otherwise the synthesis
// configuration's size class picks a file under this library's folder; a missing configuration or
// a class outside 1 to 3 gives 0.
int32_t C_IDEBuildK640::UseDefaultIdtFile() {
  if (m_defaultIdtChooser) return m_defaultIdtChooser();
  void* object = nullptr;
  if (!m_projectData || !m_projectData->QueryInterface(kHubSynthLibConfig, &object) || !object) return 0;
  const char* file = DefaultIdtFile(static_cast<I_SynthLibConfigInfoMgr*>(object)->GetDefaultWaveTable());
  if (!file) return 0;
  const C_CUString path = C_CUFilePath(m_libraryPath.GetText()).GetFolder() + file;
  return ResourceCompanion().UseDefaultIdtFile(path.GetText());
}
