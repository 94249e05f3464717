#include "host/VaEnvironment.h"

#include "platform/Profile.h"

#include "common/CUUtil.h"
#include "platform/File.h"
#include "platform/Path.h"
#include "common/PartfactsLoader.h"
#include "interfaces/outside/ChipInfo.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <strings.h>

namespace {

std::string KeyOf(const char* path) { return VaDependencyKey(path ? path : ""); }

// The fields of a list that the assembler library separates with commas or
// semicolons. The text belongs to the library, so it is copied here. The
// library hands paths in upper case: each is kept as the file system names
// it, so that its time can be read.
void CopyFields(const char* text, std::vector<std::string>& list) {
  list.clear();
  if (!text) return;
  std::string field;
  for (const char* p = text;; ++p) {
    if (*p == ',' || *p == ';' || *p == '\0') {
      C_CUString trimmed(field);
      trimmed.TrimLeft();
      trimmed.TrimRight();
      if (!trimmed.empty()) list.push_back(platform::ResolvePathCase(trimmed.GetText()));
      field.clear();
      if (*p == '\0') break;
    } else {
      field += *p;
    }
  }
}

int32_t WriteList(C_CUStringList* list, char* buffer, int32_t size) {
  return static_cast<int32_t>(StringListToMultiString(list, buffer, buffer && size > 0 ? size : 0));
}

int32_t WriteVector(const std::vector<std::string>* files, char* buffer, int32_t size) {
  C_CUStringList list;
  for (size_t i = 0; files && i < files->size(); ++i) list.Add((*files)[i].c_str());
  return WriteList(&list, buffer, size);
}

bool AnyNewer(const std::vector<std::string>& files, const char* output) {
  return std::any_of(files.begin(), files.end(),
                     [output](const std::string& file) { return IsFileNewer(file.c_str(), output); });
}

}  // namespace

C_VaMaskOptionProvider::C_VaMaskOptionProvider(const std::string& toolFolder)
    : m_config(toolFolder + "MaskOption.cfg"), m_library(toolFolder + "MaskOption.dll") {}

bool C_VaMaskOptionProvider::IsListed(const char* chipName) const {
  std::string name = chipName ? chipName : "";
  const size_t dash = name.find('-');
  if (dash != std::string::npos) name.resize(dash);
  return !name.empty() && FileExists(m_config.c_str()) &&
         platform::GetPrivateProfileInt(name.c_str(), "Size", 0, m_config.c_str()) > 0;
}

const char* C_VaMaskOptionProvider::GetLibraryPath(const char* chipName) {
  return IsListed(chipName) ? m_library.c_str() : nullptr;
}

C_VaEnvironment::C_VaEnvironment(C_CUIniFile& projectFile, const std::string& projectFolder,
                                 const std::string& toolFolder)
    : m_assemblerResolver(kChipToolAssembler, toolFolder),
      m_linkerResolver(kChipToolLinker, toolFolder),
      m_packResolver(kChipToolPack, toolFolder),
      m_maskProvider(toolFolder) {
  if (const char* chip = projectFile.GetString("Project", "ChipName", 0, 0)) m_chipName = chip;
  for (int32_t kind = 0; kind < kFolderKindCount; ++kind) {
    // Every folder but the template folder assembles through the chip's
    // assembler library; the build links through the internal source
    // folder's linker library.
    I_BuildToolResolver* resolver = kind == kFolderTemplate ? nullptr : &m_assemblerResolver;
    I_BuildToolResolver* linker = kind == kFolderInternalSource ? &m_linkerResolver : nullptr;
    m_folders[kind] =
        std::make_unique<C_VaFolder>(kind, projectFile, projectFolder, resolver, linker);
  }
  // A chip that the pre-code converter takes links into the chip object
  // image, which the converter turns into the ".bin".
  C_PartfactsLoader loader;
  char option[64] = {};
  if (!m_chipName.empty() && loader.LoadFrom(nullptr, toolFolder.c_str()) && loader.GetInstance() &&
      loader.GetInstance()->GetPrecodeOption(m_chipName.c_str(), option, sizeof option) > 0) {
    m_folders[kFolderInternalSource]->SetProgramKindText(".obj");
  }
}

C_VaFolder* C_VaEnvironment::FolderOfKind(int32_t kind) const {
  return (kind >= 0 && kind < kFolderKindCount) ? m_folders[kind].get() : nullptr;
}

C_VaFolder* C_VaEnvironment::FindFolderOfFile(const std::string& path, std::string* listed) const {
  for (const auto& folder : m_folders) {
    if (const char* text = folder->ListedPathOf(path)) {
      if (listed) *listed = text;
      return folder.get();
    }
  }
  return nullptr;
}

I_BuildFolder* C_VaEnvironment::FirstFolder() {
  m_walk = 0;
  return NextFolder();
}

I_BuildFolder* C_VaEnvironment::NextFolder() {
  if (m_walk >= kFolderKindCount) return nullptr;
  return m_folders[m_walk++].get();
}

int32_t C_VaEnvironment::GetOutputExtensions(char* buffer, int32_t bufferSize) {
  C_CUStringList list;
  list.Add(".bin");
  list.Add(".map");
  return WriteList(&list, buffer, bufferSize);
}

int32_t C_VaEnvironment::IsOutputOutOfDate(const char* source, const char* output) {
  if (!output || !FileExists(output)) return 1;
  if (source && IsFileNewer(source, output)) return 1;
  // Without a record nothing says which files the output was made from.
  auto found = m_asmResults.find(KeyOf(source));
  if (found == m_asmResults.end()) return 1;
  if (AnyNewer(found->second.includedFiles, output) || AnyNewer(found->second.usedFiles, output)) {
    return 1;
  }
  if (m_hubCheck) {
    const std::vector<std::string>& fed = found->second.statisticsFiles;
    if (std::any_of(fed.begin(), fed.end(), [this](const std::string& file) {
          return m_hubCheck->FindSrcFileInfo(file.c_str()) == nullptr;
        })) {
      return 1;
    }
  }
  return 0;
}

void C_VaEnvironment::NoteHubStatistics(I_ModuleStatInfoMgr& hub, bool exact) {
  for (auto& entry : m_asmResults) {
    S_VaSourceDependencies& dependencies = entry.second;
    std::vector<std::string> noted = exact ? std::vector<std::string>{} : dependencies.statisticsFiles;
    std::set<std::string> seen;
    for (const std::string& file : noted) seen.insert(KeyOf(file.c_str()));
    std::vector<std::string> files{dependencies.source};
    files.insert(files.end(), dependencies.includedFiles.begin(), dependencies.includedFiles.end());
    for (const std::string& file : files) {
      if (hub.FindSrcFileInfo(file.c_str()) && seen.insert(KeyOf(file.c_str())).second) {
        noted.push_back(file);
      }
    }
    if (noted != dependencies.statisticsFiles) {
      dependencies.statisticsFiles.swap(noted);
      m_recordChanged = true;
    }
  }
}

void C_VaEnvironment::TakeAsmResults(const char* source, const char* includeList,
                                     const char* usedFiles) {
  if (!source) return;
  const std::string key = KeyOf(source);
  S_VaSourceDependencies& results = m_asmResults[key];
  results.source = source;
  m_recordChanged = true;
  CopyFields(includeList, results.includedFiles);
  CopyFields(usedFiles, results.usedFiles);
}

int32_t C_VaEnvironment::GetIncludedFiles(const char* source, char* buffer, int32_t bufferSize) {
  auto found = m_asmResults.find(KeyOf(source));
  return WriteVector(found == m_asmResults.end() ? nullptr : &found->second.includedFiles, buffer,
                     bufferSize);
}

std::vector<std::string> C_VaEnvironment::GetRecordedIncludes() const {
  std::vector<std::string> includes;
  std::set<std::string> seen;
  for (const auto& entry : m_asmResults) {
    for (const std::string& include : entry.second.includedFiles) {
      if (seen.insert(KeyOf(include.c_str())).second) includes.push_back(include);
    }
  }
  return includes;
}

int32_t C_VaEnvironment::GetDataDependencies(const char* source, char* buffer,
                                             int32_t bufferSize) {
  auto found = m_asmResults.find(KeyOf(source));
  return WriteVector(found == m_asmResults.end() ? nullptr : &found->second.usedFiles, buffer,
                     bufferSize);
}

int32_t C_VaEnvironment::LoadDependencyRecord(const std::string& path, S_VaBuildMarks& marks) {
  marks = S_VaBuildMarks{};
  std::string bytes;
  if (!platform::FileExists(path) || !platform::ReadWholeFile(path, &bytes)) return 1;
  VaDependencyMap records;
  if (!ParseVaDependencyRecord(bytes, records, marks)) return 0;
  m_asmResults.swap(records);
  return 1;
}

int32_t C_VaEnvironment::SaveDependencyRecord(const std::string& path,
                                              const S_VaBuildMarks& marks, bool marksChanged) {
  if (!m_recordChanged && !marksChanged) return 1;
  if (!platform::WriteWholeFile(path,
                                FormatVaDependencyRecord(m_asmResults, marks))) {
    return 0;
  }
  m_recordChanged = false;
  return 1;
}

int32_t C_VaEnvironment::IndexOfOutput(const char* name) const {
  if (!name) return -1;
  for (int32_t i = 0; i < m_outputFiles.GetCount(); ++i) {
    if (strcasecmp(m_outputFiles.GetAt(i), name) == 0) return i;
  }
  return -1;
}

int32_t C_VaEnvironment::IsListed(const char* name, int32_t) {
  return IndexOfOutput(name) >= 0 ? 1 : 0;
}

int32_t C_VaEnvironment::WithdrawFile(const char* name, int32_t, int32_t) {
  const int32_t index = IndexOfOutput(name);
  if (index < 0) return 0;
  C_CUStringList kept;
  for (int32_t i = 0; i < m_outputFiles.GetCount(); ++i) {
    if (i != index) kept.Add(m_outputFiles.GetAt(i));
  }
  m_outputFiles = kept;
  return 1;
}

int32_t C_VaEnvironment::AddFile(const char* name, int32_t, int32_t) {
  if (!name || !*name || IndexOfOutput(name) >= 0) return 0;
  m_outputFiles.Add(name);
  return 1;
}
