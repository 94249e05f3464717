// The release target of the project follows its active definition file:
// "Code_Release" for the file of the project's own name, else
// "Code_Release\<name>". Activating a definition file moves the host's
// registration of the request form, report and map to that target; the
// options library writes the project's settings for the release tools.
//
// The release folder text keeps its '\' for the host and the lists; only
// the platform turns it into a path.
#include "engine/IDEBuildK640.h"

#include "common/CUIniFile.h"
#include "common/CUMsgHandler.h"
#include "common/CUUtil.h"
#include "common/OutputLine.h"
#include "interfaces/tools/PackParamBlock.h"
#include "platform/File.h"
#include "platform/Module.h"

#include <strings.h>

#include <cstring>
#include <vector>

namespace {

constexpr char kReleaseFolder[] = "Code_Release";
constexpr int32_t kOutputsChangedNotice = 16;

bool HasReleaseExtension(const char* name) {
  const C_CUString ext = C_CUFilePath(name).GetExt();
  return ext.CompareNoCase(".map") == 0 || ext.CompareNoCase(".rpt") == 0 ||
         ext.CompareNoCase(".frm") == 0;
}

bool StartsNoCase(const char* text, const char* prefix) {
  return text && strncasecmp(text, prefix, strlen(prefix)) == 0;
}

}  // namespace

C_CUString C_IDEBuildK640::ReleaseFolderText(const char* definitionFile, const char* projectPath) {
  if (!definitionFile || !*definitionFile) return kReleaseFolder;
  const C_CUString name = C_CUFilePath(definitionFile).GetName();
  if (name.CompareNoCase(C_CUFilePath(projectPath).GetName().GetText()) == 0) return kReleaseFolder;
  return C_CUString(kReleaseFolder) + "\\" + name;
}

void C_IDEBuildK640::WithdrawReleaseOutputs() {
  I_CUStringList* files = m_env ? m_env->GetOutputFiles() : nullptr;
  if (!files) return;
  // Collected first: withdrawing changes the list being walked.
  std::vector<std::string> names;
  for (int32_t i = 0; i < files->GetCount(); ++i) {
    if (HasReleaseExtension(files->GetAt(i))) names.emplace_back(files->GetAt(i));
  }
  for (const std::string& name : names) m_env->WithdrawFile(name.c_str(), -1, -1);
}

void C_IDEBuildK640::RegisterReleaseOutputs() {
  char output[kBuildPathBufferSize] = {};
  if (!m_env || !CheckFileName(output)) return;
  const C_CUString base = C_CUFilePath(output).GetPathWithoutExt();
  const char* chip = ProjectChipName();
  const auto add = [this](const C_CUString& name) {
    if (platform::FileExists(name.GetText())) m_env->AddFile(name.GetText(), -1, -1);
  };
  add(base + ".frm");
  if (!StartsNoCase(chip, "K720L")) add(StartsNoCase(chip, "R720") ? base + "_K640HP330.frm" : base + ".frm");
  add(base + ".rpt");
  if (m_currentOptions && m_currentOptions->m_upMapFile) add(base + ".map");
}

void C_IDEBuildK640::ActivateDefinitionFile(const char* path, int32_t notify) {
  const bool given = path && *path;
  if (!m_folders[kFolderInternalResource] || (!given && m_activeDefinitionFile.empty()) ||
      (given && !m_activeDefinitionFile.empty() && SameFilePath(path, m_activeDefinitionFile.GetText()))) {
    return;
  }
  WithdrawReleaseOutputs();
  m_activeDefinitionFile = given ? path : "";
  const C_CUString release = ReleaseFolderText(m_activeDefinitionFile.GetText(), m_projectPath.GetText());
  if (m_host) m_host->SetReleaseFolder(release.GetText());
  if (m_buildState) m_buildState->SetRebuildNeeded(1);
  const char* intermediate = m_project ? m_project->GetIntermediateFolder() : nullptr;
  if (intermediate && *intermediate) {
    // EnsureFolder reports a folder it cannot make; the activation goes on.
    const std::string folder = WithSeparator(intermediate) + release.GetText();
    EnsureFolder(folder.c_str());
  }
  RegisterReleaseOutputs();
  if (notify && m_mainWindow) {
    platform::SendMessage(m_mainWindow, WM_OUTPUT_LINE, kOutputsChangedNotice, 0);
  }
}

void C_IDEBuildK640::GetTargetTypes(I_CUStringList* list, I_BuildProjectFile* projectFile) {
  I_BuildFolder* folder = m_folders[kFolderInternalResource];
  const char* section = folder ? folder->GetName() : nullptr;
  const char* active = projectFile && section ? projectFile->GetString(section, "Active_File", 0, 0) : nullptr;
  if (active && *active) {
    // The active file's entry of the folder's list names where it lies.
    const C_CUString fileName = C_CUFilePath(GetDelimitedField(active, 1).GetText()).GetFileName();
    I_CUStringList* files = projectFile->GetStringList(section, "File", 0, 0);
    for (int32_t i = 0; files && i < files->GetCount(); ++i) {
      C_CUStringList fields;
      SplitToStringList(files->GetAt(i), &fields);
      if (fields.GetCount() < 2 ||
          C_CUFilePath(fields.GetAt(1)).GetFileName().CompareNoCase(fileName.GetText()) != 0) {
        continue;
      }
      C_CUString resolved = fields.GetAt(0);
      if (!ResolvePath(projectFile->GetFileName(), resolved, CHECK_FILE, REPORT_SILENT)) {
        resolved = fields.GetAt(1);
      }
      m_activeDefinitionFile = resolved;
      break;
    }
  }
  if (list) {
    list->Add(ReleaseFolderText(m_activeDefinitionFile.GetText(), m_projectPath.GetText()).GetText());
  }
}

int32_t C_IDEBuildK640::WriteOptionsToFile(const char* settingsPath) {
  C_ToolLibrary library;
  if (!LoadPackLibrary(library)) return 0;
  auto write = platform::GetProc<WriteOptionsToFileFn>(library.module, "WriteOptionsToFile");
  if (!write) {
    SendLineF(OUTPUT_ERROR, "The options library %s has no entry WriteOptionsToFile.",
              library.path.GetText());
    return 0;
  }
  // The mask option and the clock as the pack has them; at 0x0A the answer
  // of slot 90 (asked with four empty texts); the host's fields stay 0.
  char text[4][kBuildPathBufferSize] = {};
  PackOptionRecord record;
  FillPackOptions(record, nullptr, static_cast<uint32_t>(ReservedH(text[0], text[1], text[2], text[3])));
  if (!m_projectData) return 0;
  char output[kBuildPathBufferSize] = {};
  CheckFileName(output);
  const C_CUString form = C_CUFilePath(output).GetPathWithoutExt() + ".frm";
  return write(ProjectChipName(), settingsPath, m_projectData, 0, &record,
               m_project ? m_project->GetProjectType() : 0, form.GetText());
}
