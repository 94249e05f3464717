// Whether a build is needed, which objects join the link, and cleaning.
//
// CheckUpToDate asks, in order, the host's marks, each folder's sources,
// each linked folder's objects, the external image and the resource
// manager; the first that needs a build answers. CheckDependencies adds the
// family's own objects (the template or locate file, the system-clock
// object, the resource and equation objects) to what the base finds for a
// folder. GetLibraryModules asks the synthesis service (and in a CueWeave
// project the CueWeave builder) which library modules the program takes.
// Clean removes every generated file while a locked project keeps what it
// could not make again.
#include "engine/IDEBuildK640.h"

#include "engine/BuildConfigFiles.h"
#include "engine/BuildStrings.h"
#include "engine/LibFileGroups.h"
#include "engine/OutputNames.h"
#include "engine/ReservedAddrRanges.h"
#include "common/CUUtil.h"
#include "common/OutputLine.h"
#include "interfaces/hub/SynthLibConfig.h"
#include "interfaces/outside/VaResMgr.h"
#include "platform/File.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

constexpr int kRemoveLineKind = 6;
constexpr int32_t kUpToDateListedMark = 2;   // a statistic taken into a name list
constexpr int32_t kUpToDateOutputMode = 5;   // the host's mode for a build's own outputs

// The main part (query id 3) of a statistic; null when it has none.
template <typename Stat>
I_PrjStatResUIDInfo* MainPartOf(Stat* stat) {
  void* object = nullptr;
  if (!stat || !stat->QueryInterface(3, &object)) return nullptr;
  return static_cast<I_PrjStatResUIDInfo*>(object);
}

// A link input that is not there would only fail the link: the family's
// own objects join the list once they exist.
bool UpToDateExists(const char* path) { return path && *path && platform::FileExists(path); }

bool IsListedNoCase(I_CUStringList* list, const char* text) {
  return list && text && IsStringInList(text, list);
}

// Adds the text at the front (when the list can take it there) or at the
// end.
void AddAt(I_CUStringList* list, const char* text, bool atFront) {
  auto* own = atFront ? dynamic_cast<C_CUStringList*>(list) : nullptr;
  if (own) {
    own->InsertAt(0, text);
  } else {
    list->Add(text);
  }
}

// Puts the texts in front of the list, the last of them first: the list
// as inserting each at the front in turn would leave it, without moving
// the entries behind once per text.
void PutInFront(C_CUStringList* list, const std::vector<std::string>& texts) {
  if (!list || texts.empty()) return;
  C_CUStringList joined;
  for (auto text = texts.rbegin(); text != texts.rend(); ++text) joined.Add(text->c_str());
  joined.AddList(list);
  *list = joined;
}

void AddOnce(I_CUStringList* list, const char* text, bool atFront) {
  if (!list || !text || !*text || IsListedNoCase(list, text)) return;
  AddAt(list, text, atFront);
}

// The multi-string of a list, never null (an empty list gives two NULs).
std::unique_ptr<char[]> MultiOf(C_CUStringList& list) {
  const size_t size = StringListToMultiString(&list, nullptr, 0) + 2;
  std::unique_ptr<char[]> text(new char[size]());
  StringListToMultiString(&list, text.get(), size);
  return text;
}

}  // namespace

// ---- Whether a build is needed --------------------------------------------------

int32_t C_IDEBuildK640::CheckUpToDate() {
  // The check asks for the same files many times and from several places
  // (each source's time against its object's, each object's against the
  // linked output's, the shared includes for every includer): each is
  // read from the disk once.
  platform::FileInfoScope fileInfoScope;
  // What an earlier build or check found is asked again.
  ForgetResolvedFiles();
  if (m_buildState && (m_buildState->HasChangedFiles() || m_buildState->HasChangedSettings())) {
    return 1;
  }
  m_buildRunning = 1;
  if (AnyFolderHasStaleSources() || InstrumentTableChanged() || LibrarySourcesStale()) return 1;

  C_CUString linked;
  GetInternalOutputName(linked, m_folders[kFolderInternalSource]);
  C_BuildObjectOutputFolders hostFolders(m_host);
  C_CUString externalLinked;
  MakeOutputNames(*this, hostFolders).GetExternalObjectName(linked.GetText(), externalLinked);
  C_CUStringList objects;
  if (CheckDependencies(0, m_folders[kFolderInternalSource], &objects, linked.GetText(), nullptr) ==
          1 ||
      CheckDependencies(0, m_folders[kFolderExternalSource], &objects, externalLinked.GetText(),
                        nullptr) == 1 ||
      CheckDependencies(0, m_folders[kFolderInternalResource], &objects, linked.GetText(),
                        nullptr) == 1) {
    return 1;
  }

  if (m_externalRom && (HasExternalCueWeaveRecords() || ActiveExternalSubProjectHasFiles())) {
    char object[kBuildObjectNameSize] = {};
    GetObjectFileName(object);
    // An external image older than its object needs a build; otherwise the
    // checks below still run, so that a changed definition or a packed
    // image older than its link is not taken for up to date.
    if (object[0] && platform::FileExists(object) &&
        IsFileNewer(externalLinked.GetText(), object)) {
      return 1;
    }
  }

  char packed[kBuildPathBufferSize] = {};
  CheckFileName(packed);
  if (!linked.empty() && packed[0] && IsFileNewer(linked.GetText(), packed)) return 1;
  // The times above compare what exists: an output removed by hand, or
  // never made by a build that failed after the link, says nothing there.
  if (AnyFinalOutputMissing(linked, packed)) return 1;
  if (DefinitionSoundsChanged(linked)) return 1;
  return m_resourceManager ? (m_resourceManager->IsChanged() ? 1 : 0) : 0;
}

int32_t C_IDEBuildK640::DefinitionSoundsChanged(const C_CUString& linked) {
  // The sounds of the definition's equations, which the host keeps as the
  // files the definition uses: the resource manager watches only the
  // files that its resource lines list.
  if (!m_env || !m_resourceManager || m_activeDefinitionFile.empty() || linked.empty()) return 0;
  char uid[kBuildPathBufferSize] = {};
  if (!GetResourceDefinitionPath(uid, sizeof uid)) return 0;
  return m_env->IsOutputOutOfDate(uid, linked.GetText()) != 0 ? 1 : 0;
}

int32_t C_IDEBuildK640::AnyFinalOutputMissing(const C_CUString& linked, const char* packed) {
  if (linked.empty()) return 0;
  std::vector<std::string> outputs{linked.GetText()};
  if (m_currentOptions && m_currentOptions->m_upMapFile) {
    outputs.push_back(platform::PathRenameExtension(linked.GetText(), ".map"));
  }
  const bool havePacked = packed && *packed;
  if (havePacked) {
    // The delivered image (another name than the link's when a definition
    // file of another name is active) and the report written beside it.
    outputs.emplace_back(packed);
    char report[kBuildPathBufferSize] = {};
    if (m_host && m_host->GetOutputPath(packed, ".rpt", report, nullptr) && report[0]) {
      outputs.emplace_back(report);
    }
    // The link of a chip with external ROM writes the external image beside
    // its output; the pack replaces it only when its own external output
    // has that name.
    C_BuildObjectOutputFolders hostFolders(m_host);
    C_CUString linkedExternal;
    MakeOutputNames(*this, hostFolders).GetExternalObjectName(linked.GetText(), linkedExternal);
    char object[kBuildObjectNameSize] = {};
    GetObjectFileName(object);
    if (m_externalRom && !linkedExternal.empty() && object[0] &&
        !SameFilePath(linkedExternal.GetText(), object)) {
      outputs.emplace_back(linkedExternal.GetText());
    }
  }
  // A packed program keeps the frozen copy of its internal code beside it.
  if (EnvironmentReportsOutputs() && m_currentOptions) {
    outputs.push_back(C_CUFilePath(linked.GetText()).GetFolder().GetText() +
                      std::string(C_CUFilePath(m_currentOptions->m_upLinkedFileName.GetText())
                                      .GetName()
                                      .GetText()) +
                      ".Fix");
    // A debug target packs its image only: no request form, no pre-code.
    if (havePacked && (!m_project || m_project->GetActiveSubProject() != 1)) {
      outputs.push_back(C_CUFilePath(packed).GetPathWithoutExt().GetText() + std::string(".frm"));
      const std::string converted = PrecodeOutputOf(packed);
      if (!converted.empty()) {
        outputs.push_back(converted);
        // The converter writes the checksum of its image beside it.
        outputs.push_back(C_CUFilePath(converted.c_str()).GetPathWithoutExt().GetText() +
                          std::string("_bin.chk"));
      }
    }
  }
  for (const std::string& output : outputs) {
    if (!platform::FileExists(output)) return 1;
  }
  return 0;
}

int32_t C_IDEBuildK640::AnyFolderHasStaleSources() {
  I_BuildFolder* folders[3] = {m_folders[kFolderInternalSource], m_folders[kFolderExternalSource],
                               nullptr};
  if (m_externalSubProject) {
    C_CUStringList files;
    CollectFolderFiles(m_folders[kFolderExternalSubProject], &files);
    if (files.GetCount() > 0) folders[2] = m_folders[kFolderExternalSubProject];
  }
  for (I_BuildFolder* folder : folders) {
    if (!folder) continue;
    C_CUStringList stale;
    if (IsFolderUpToDate(0, folder, &stale) == 1) return 1;
  }
  return 0;
}

int32_t C_IDEBuildK640::InstrumentTableChanged() {
  if (!m_externalSubProject || !m_env) return 0;
  I_BuildFolder* folder = m_folders[kFolderExternalSubProject];
  C_CUString table;
  if (!folder || !SingleFileOf(folder, table)) return 0;
  // The table's pass records the files it read beside the table; its
  // output, written only when the pass succeeds, is what they compare with.
  const C_CUString output = OutputOf(folder, table.GetText());
  return m_env->IsOutputOutOfDate(table.GetText(), output.GetText()) != 0 ? 1 : 0;
}

int32_t C_IDEBuildK640::LibrarySourcesStale() {
  // A locked project assembles neither: what it has is what it links.
  if (!m_currentOptions || m_locked) return 0;
  I_BuildFolder* internal = m_folders[kFolderInternalSource];
  const C_LibFileGroups groups(m_libraryPath.GetText(), ProjectChipName());
  // Each source the build assembles into the program, with its template.
  auto stale = [&](const C_CUString& templ, const C_CUString& source) {
    const C_CUString object = OutputOf(internal, templ.GetText());
    if (!platform::FileExists(object.GetText())) return true;
    // The user's edits of the copy are recorded as any source's are.
    return m_env && m_env->IsOutputOutOfDate(source.GetText(), object.GetText()) != 0;
  };
  if (m_projectMode == 2) {
    const int32_t disclosure = m_currentOptions->m_buildWithCWFKernelDisclosure;
    C_CUString templ, kernel;
    if (MakeBuildTemplates().CwfKernelCopyPending(
            disclosure, m_currentOptions->m_reloadCWFKernelFromTemplate, kernel)) {
      return 1;
    }
    if (!kernel.empty() && groups.GetCwfKernelFile(disclosure, templ) && stale(templ, kernel)) {
      return 1;
    }
  }
  C_CUString templ;
  if (UsesCtSource() && groups.GetCtFile(templ)) {
    // The CT source is copied from its template at every build.
    const C_CUString source = MakeBuildTemplates().ProjectCopyOf(templ);
    if (!platform::FileExists(templ.GetText()) || !platform::FileExists(source.GetText())) return 1;
    const C_CUString object = OutputOf(internal, templ.GetText());
    if (IsFileNewer(templ.GetText(), object.GetText()) || stale(templ, source)) return 1;
  }
  return 0;
}

int32_t C_IDEBuildK640::ActiveExternalSubProjectHasFiles() {
  C_CUStringList files;
  C_OutputNames::GetActiveSubProjectFiles(m_folders[kFolderExternalSource], &files);
  return files.GetCount() > 0 ? 1 : 0;
}

// ---- What joins the link --------------------------------------------------------

int32_t C_IDEBuildK640::CheckDependencies(int32_t force, I_BuildFolder* folder,
                                          I_CUStringList* out, const char* targetPath,
                                          I_CUStringList* libraries) {
  platform::FileInfoScope fileInfoScope;
  int32_t result = C_BuildBase::CheckDependencies(force, folder, out, targetPath, libraries);
  if (!folder) return result;
  const char* target = targetPath ? targetPath : "";
  if (folder == m_folders[kFolderInternalSource]) {
    if (AddInternalObjects(folder, out, target)) result = 1;
  } else if (folder == m_folders[kFolderExternalSource]) {
    // The external locate file leads the external link; it is written by
    // the build itself, so its time says nothing.
    C_CUString locate;
    GetExternalLocName(locate);
    if (UpToDateExists(locate.GetText())) AddOnce(out, locate.GetText(), true);
  } else if (folder == m_folders[kFolderInternalResource]) {
    if (AddResourceObjects(out, target)) result = 1;
  }
  return result;
}

int32_t C_IDEBuildK640::AddInternalObjects(I_BuildFolder* folder, I_CUStringList* out,
                                           const char* target) {
  int32_t newer = 0;
  if (!m_extraObjectName.empty()) {
    char object[kBuildPathBufferSize] = {};
    ForwardFolderMessage(folder, m_extraObjectName.GetText(), ".oc", object);
    if (UpToDateExists(object)) AddOnce(out, object, false);
  }
  C_CUString templateFile = FirstFileOf(m_folders[kFolderTemplate]);
  if (!templateFile.empty()) {
    // A CueWeave project links its generated internal locate file instead.
    if (m_projectMode == 2) GetInternalLocName(templateFile);
    if (IsFileNewer(templateFile.GetText(), target)) newer = 1;
    // Listed whether or not it is there: a locate template the folder
    // names but the disk lacks fails the link, naming it, instead of
    // placing the program without the user's locate lines.
    AddOnce(out, templateFile.GetText(), false);
  }
  if (m_currentOptions && C_OutputNames::UsesSynthesisLibrary(
                              m_currentOptions->m_useSynthLib,
                              m_currentOptions->m_synthLibFile.GetText())) {
    C_BuildObjectOutputFolders hostFolders(m_host);
    C_CUString clock;
    MakeOutputNames(*this, hostFolders).GetSysClkName(clock, 0);
    if (IsFileNewer(clock.GetText(), target)) newer = 1;
    if (UpToDateExists(clock.GetText())) AddOnce(out, clock.GetText(), false);
  }
  return newer;
}

int32_t C_IDEBuildK640::AddResourceObjects(I_CUStringList* out, const char* target) {
  int32_t newer = 0;
  I_BuildFolder* internal = m_folders[kFolderInternalSource];
  I_BuildFolder* external = m_folders[kFolderExternalSource];
  const char* internalExt = internal ? internal->GetObjectExtension() : ".oc";
  const char* externalExt = external ? external->GetObjectExtension() : ".oc";
  C_BuildObjectOutputFolders hostFolders(m_host);
  const C_OutputNames names = MakeOutputNames(*this, hostFolders);
  C_CUString internalFolder, externalFolder;
  names.GetInternalOutputFolder(internalFolder);
  names.GetExternalOutputFolder(externalFolder);
  // One object for each resource: what the list holds is looked up, not
  // walked for each. The objects that lead the list are gathered and put
  // in front of it at the end, in one pass, each ahead of the one found
  // before it, as if each had been inserted at the front in turn.
  C_CUStringListIndex listed(out);
  std::vector<std::string> leading;
  // The target's time is asked once for all the objects.
  const std::optional<CUFileTime> targetTime = CUGetLastWriteTime(target);
  auto compare = [&](const C_CUString& object, bool atFront) {
    if (IsFileNewerThan(object.GetText(), targetTime)) newer = 1;
    const char* text = object.GetText();
    if (out && *text && UpToDateExists(text) && !listed.Contains(text)) {
      if (atFront && dynamic_cast<C_CUStringList*>(out)) {
        leading.emplace_back(text);
      } else {
        AddAt(out, text, atFront);
      }
      listed.Note(text);
    }
  };

  I_PrjStatResInfoList* resources = m_projectData ? m_projectData->GetResInfoList() : nullptr;
  for (int32_t i = 0; resources && i < resources->GetCount(); ++i) {
    I_PrjStatResInfo* resource = resources->GetAt(i);
    I_PrjStatResUIDInfo* main = MainPartOf(resource);
    if (!main || !(main->GetFlagsWord() & kUpToDateListedMark) || !resource->GetKey()) continue;
    const C_CUString& folder = main->GetMemory() != 0 ? externalFolder : internalFolder;
    C_CUString object = folder;
    object += FilePathFileName(resource->GetKey());
    object += internalExt;
    compare(object, true);
  }
  PutInFront(dynamic_cast<C_CUStringList*>(out), leading);

  I_PrjStatAudioEquInfoList* equations =
      m_projectData ? m_projectData->GetAudioEquInfoList() : nullptr;
  if (equations && equations->GetCount() > 0) {
    int32_t flags[4];
    ScanResourcePlacement(flags);
    C_CUString base;
    if ((flags[0] && flags[2]) || m_projectMode == 2) {
      names.GetInternalEquationBase(base);
      compare(base + internalExt, false);
    }
    if ((flags[1] && flags[3]) || m_projectMode == 2) {
      names.GetExternalEquationBase(base);
      compare(base + externalExt, false);
    }
  }
  return newer;
}

// ---- The library modules ----------------------------------------------------------

int32_t C_IDEBuildK640::GetLibraryModules(int32_t valueA, int32_t valueB, char* buffer,
                                          int32_t bufferSize) {
  if (!buffer || bufferSize <= 0) {
    SendLine(OUTPUT_ERROR, "The library modules were asked for without a buffer.");
    return 0;
  }
  buffer[0] = '\0';
  // The project's libraries as one text for the services.
  C_CUString libraries;
  if (m_currentOptions) {
    C_CUStringList& names = m_currentOptions->m_upLibraryNames;
    for (int32_t i = 0; i < names.GetCount(); ++i) {
      if (!libraries.empty()) libraries += ",";
      libraries += names.GetAt(i);
    }
  }
  const int32_t cueWeave = m_projectMode == 2 ? 1 : 0;
  const C_CUString chipText = GetChipText();
  // Each service writes into a buffer of the caller's size; the names it
  // gives join the result only through the lists, so nothing is written
  // past the caller's buffer whatever the services answer.
  std::vector<char> scratch(static_cast<size_t>(bufferSize), '\0');
  C_CUStringList modules;
  auto take = [&](C_CUStringList& serviceList) {
    scratch.back() = '\0';
    SplitToStringList(scratch.data(), &serviceList);
    for (int32_t i = 0; i < serviceList.GetCount(); ++i) modules.Add(serviceList.GetAt(i));
  };

  int32_t result = OpenHeldSynthesisService(chipText.GetText());
  // The services call back when what they gave changes, so that the
  // program information is shown again.
  if (m_synthesisService) m_synthesisService->SetRefreshCallback(&OnCueWeaveRefresh);
  if (result) {
    BuildConfigContext context;
    context.libraryPath = m_libraryPath;
    context.chipName = ProjectChipName();
    context.projectPath = m_projectPath;
    context.projectMode = m_projectMode;
    context.synthConfig = static_cast<I_SynthLibConfigInfoMgr*>(GetSynthLibConfig());
    context.sendLine = [this](int kind, const char* text) { SendLine(kind, text); };
    C_CUString libraryIni, projectIni;
    result = C_BuildConfigFiles(context).ChooseChipConfigIni(libraryIni, projectIni);
    if (result) {
      result = m_synthesisService->GenerateModules(
          valueA, valueB, scratch.data(), static_cast<uint32_t>(bufferSize), libraries.GetText(),
          libraryIni.GetText(), m_project ? m_project->GetProjectType() : 0, GetSystemClock(),
          m_projectPath.GetText(), cueWeave);
      take(m_moduleListA);
    }
  }
  if (result && cueWeave) {
    std::fill(scratch.begin(), scratch.end(), '\0');
    result = OpenHeldServices(chipText.GetText());
    if (result) {
      result = m_cueWeaveService->GenerateModules(valueA, valueB, scratch.data(),
                                                  static_cast<uint32_t>(bufferSize),
                                                  libraries.GetText());
      take(m_moduleListB);
      HandCueWeaveTextToBuilder();
    }
  }
  // A mask option changed while the project information was published is
  // applied now.
  if (m_publishedValue) {
    const int32_t shown = ShowMaskOption(chipText.GetText());
    const int32_t applied = ApplyMaskOption(shown);
    m_publishedValue = 0;
    if (!applied) {
      // The update failed: the answer is 0 and the buffer holds what the
      // last service wrote, not the joined list.
      scratch.back() = '\0';
      std::memcpy(buffer, scratch.data(), scratch.size());
      return 0;
    }
  }

  C_CUString joined;
  for (int32_t i = 0; i < modules.GetCount(); ++i) {
    if (i > 0) joined += ",";
    joined += modules.GetAt(i);
  }
  if (joined.size() >= static_cast<size_t>(bufferSize)) {
    SendLineF(OUTPUT_ERROR, "The library modules need a buffer of %zu bytes; it holds %d.",
              joined.size() + 1, bufferSize);
    return 0;
  }
  std::memcpy(buffer, joined.GetText(), joined.size() + 1);
  return result;
}

void C_IDEBuildK640::HandCueWeaveTextToBuilder() {
  const C_LibFileGroups groups(m_libraryPath.GetText(), ProjectChipName());
  C_CUString source, text;
  groups.GetCwfTextFile(m_projectPath.GetText(), source, text);
  I_BuildFolder* internal = m_folders[kFolderInternalSource];
  m_cueWeaveService->SetRefreshCallback(&OnCueWeaveRefresh, text.GetText(),
                                        internal ? internal->GetName() : "");
}

// ---- Cleaning -------------------------------------------------------------------

int32_t C_IDEBuildK640::Clean(int32_t mode) {
  int32_t result = CleanFolders(mode);
  // The external sub-project's instrument-table source, which the build
  // generates.
  C_CUString idtObject;
  if (m_externalSubProject && GetIdtObjectPath(idtObject)) {
    const C_CUString source = IdtSourcePathOf(idtObject);
    if (platform::PathFileExists(source.GetText()) && platform::DeleteFile(source.GetText())) {
      OutputById(m_hwndOwner, kRemoveLineKind, IDS_BUILD_REMOVE_OLD_FILE, source.GetText());
    }
  }
  if (CleanExternalObject(mode) == -1) result = -1;
  if (CleanResourceOutputs(mode) == -1) result = -1;
  if (CleanObjectNames(mode) == -1) result = -1;
  if (!m_locked) {
    C_BuildObjectOutputFolders hostFolders(m_host);
    C_CUString clock;
    MakeOutputNames(*this, hostFolders).GetSysClkName(clock, 0);
    if (RemoveReportedFile(clock) == -1) result = -1;
  }
  // The stamps of the definition passes (the definition, the instrument
  // table, the external definitions), which no source folder's outputs
  // name; a locked project keeps those of its internal folders, which it
  // cannot make again.
  for (const int32_t kind :
       {kFolderInternalResource, kFolderExternalSubProject, kFolderExternalDefinition}) {
    I_BuildFolder* folder = m_folders[kind];
    C_CUStringList files;
    if (!folder || (m_locked && kind <= kFolderTemplate) || FolderFiles(folder, files) == 0) continue;
    for (int32_t i = 0; i < files.GetCount(); ++i) {
      const C_CUString stamp = OutputOf(folder, files.GetAt(i));
      if (!stamp.empty() && RemoveReportedFile(stamp) == -1) result = -1;
    }
  }
  // The reserved-range source, its translation and its object, which every
  // build makes again for the chip it builds for.
  if (const char* intermediate = m_project ? m_project->GetIntermediateFolder() : nullptr;
      intermediate && *intermediate) {
    const C_CUString folder = WithSeparator(intermediate).c_str();
    const C_CUString source = folder + kReservedAddrRangeSource;
    for (const C_CUString& file :
         {folder + kReservedAddrRangeObject, source, source + C_OutputNames::kTranslationSuffix}) {
      if (RemoveReportedFile(file) == -1) result = -1;
    }
  }
  if (m_projectMode == 2) {
    const C_LibFileGroups groups(m_libraryPath.GetText(), ProjectChipName());
    C_CUString folder, kernel;
    GetInternalOutputFolder(folder);
    I_BuildFolder* internal = m_folders[kFolderInternalSource];
    if (internal && groups.GetCwfKernelObject(
                        m_currentOptions ? m_currentOptions->m_buildWithCWFKernelDisclosure : 0,
                        folder.GetText(), internal->GetObjectExtension(), kernel)) {
      if (RemoveReportedFile(kernel) == -1) result = -1;
    }
  }
  return result;
}

int32_t C_IDEBuildK640::CleanFolders(int32_t mode) {
  // A locked project keeps the outputs of its internal folders whatever the
  // chip: it can never assemble them again.
  if (!m_externalRom && !m_locked) return C_BuildBase::Clean(mode);
  int32_t result = 1;
  for (int32_t kind = 0; kind < kFolderKindCount; ++kind) {
    if (m_locked && kind <= kFolderTemplate) continue;
    if (m_folders[kind] && CleanFolderOutputs(mode, m_folders[kind]) == -1) result = -1;
  }
  return result;
}

int32_t C_IDEBuildK640::CleanExternalObject(int32_t mode) {
  if (!m_env || !m_host || !m_env->HasToolInfo()) return 1;
  char object[kBuildObjectNameSize] = {};
  GetObjectFileName(object);
  if (!object[0]) return 1;
  const C_CUString base = C_CUFilePath(object).GetPathWithoutExt();
  const char* display = GetFolderDisplayName(m_folders[kFolderExternalSource]);
  C_CUStringList extensions;
  std::vector<char> text(static_cast<size_t>(m_env->GetOutputExtensions(nullptr, 0)) + 2, '\0');
  m_env->GetOutputExtensions(text.data(), static_cast<int32_t>(text.size()));
  MultiStringToStringList(text.data(), text.size(), &extensions);
  int32_t result = 1;
  if (m_host->RemoveOutputs(base.GetText(), MultiOf(extensions).get(), mode, display) == -1) {
    result = -1;
  }
  static const char kSubProjectOutputs[] = ".ocl\0.bin\0";
  if (m_host->RemoveOutputs(base.GetText(), kSubProjectOutputs, mode, display) == -1) result = -1;
  return result;
}

void C_IDEBuildK640::InternalOutputExtensions(C_CUStringList& list) {
  if (I_BuildFolder* internal = m_folders[kFolderInternalSource]) {
    ReadFolderExtensions(internal, list);
  }
  for (const char* ext : {".oc", ".lst", ".app"}) {
    if (!IsStringInList(ext, &list)) list.Add(ext);
  }
}

int32_t C_IDEBuildK640::CleanResourceOutputs(int32_t) {
  if (!m_host) return 1;
  // The resources a build of this session recorded, and those the
  // definition lists: a clean in a new session knows only the latter.
  struct Named {
    std::string name;
    bool external;
  };
  std::vector<Named> named;
  std::unordered_set<std::string> seen;
  const auto add = [&](const char* name, bool external) {
    if (!name || !*name) return;
    std::string key(name);
    for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (seen.insert(key).second) named.push_back({name, external});
  };
  if (I_PrjStatResInfoList* resources = m_projectData ? m_projectData->GetResInfoList() : nullptr) {
    for (int32_t i = 0; i < resources->GetCount(); ++i) {
      I_PrjStatResInfo* resource = resources->GetAt(i);
      I_PrjStatResUIDInfo* main = MainPartOf(resource);
      const bool external = m_externalRom && main && main->GetMemory() != 0;
      add(resource->GetKey(), external);
      add(resource->GetReplaceName(), external);
    }
  }
  if (I_VaResList* listed = m_resourceManager ? m_resourceManager->GetResourceList() : nullptr) {
    listed->ResetToHead();
    while (I_VaResEntry* entry = listed->GetNext()) {
      add(entry->GetPath(), m_externalRom && entry->GetLocation() != 0);
    }
  }
  // The instrument table's sound files, which its pass recorded as files it
  // read: their outputs are named as a resource's are. Only the file name is
  // kept, so that the outputs are looked for in the output folder alone.
  I_BuildFolder* tableFolder = m_folders[kFolderExternalSubProject];
  C_CUString table;
  if (m_externalSubProject && m_env && tableFolder && SingleFileOf(tableFolder, table)) {
    const int32_t size = m_env->GetDataDependencies(table.GetText(), nullptr, 0);
    if (size > 0) {
      std::vector<char> text(static_cast<size_t>(size) + 2, '\0');
      m_env->GetDataDependencies(table.GetText(), text.data(), static_cast<int32_t>(text.size()));
      C_CUStringList files;
      MultiStringToStringList(text.data(), text.size(), &files);
      for (int32_t i = 0; i < files.GetCount(); ++i) {
        add(FilePathFileName(files.GetAt(i)), false);
      }
    }
  }
  C_CUStringList extensions;
  InternalOutputExtensions(extensions);
  const std::unique_ptr<char[]> multi = MultiOf(extensions);
  static const char kResourceBinary[] = ".rbf\0";
  int32_t result = 1;
  for (const Named& resource : named) {
    if (m_locked && !resource.external) continue;
    const char* display =
        GetFolderDisplayName(m_folders[resource.external ? kFolderExternalSource : kFolderInternalSource]);
    // The host puts each extension of the list in place of the base name's
    // last one, and a resource's outputs keep the resource's own extension
    // before theirs ("Hello.wav.oc", "Hello.wav.rbf"): the base handed over
    // is the name of the resource's object.
    const std::string base = resource.name + ".oc";
    if (m_host->RemoveOutputs(base.c_str(), multi.get(), kUpToDateOutputMode, display) == -1) {
      result = -1;
    }
    if (m_host->RemoveOutputs(base.c_str(), kResourceBinary, kUpToDateOutputMode, nullptr) == -1) {
      result = -1;
    }
  }
  return result;
}

int32_t C_IDEBuildK640::CleanObjectNames(int32_t mode) {
  if (!m_host) return 1;
  C_CUStringList extensions;
  InternalOutputExtensions(extensions);
  const std::unique_ptr<char[]> multi = MultiOf(extensions);
  int32_t result = 1;
  char linked[kBuildPathBufferSize] = {};
  if (!m_locked && CheckFileName(linked) && linked[0]) {
    const C_CUString base = C_CUFilePath(linked).GetPathWithoutExt();
    if (m_host->RemoveOutputs(base.GetText(), multi.get(), mode,
                              GetFolderDisplayName(m_folders[kFolderInternalSource])) == -1) {
      result = -1;
    }
  }
  char object[kBuildObjectNameSize] = {};
  GetObjectFileName(object);
  if (object[0]) {
    const C_CUString base = C_CUFilePath(object).GetPathWithoutExt();
    m_host->RemoveOutputs(base.GetText(), multi.get(), mode,
                          GetFolderDisplayName(m_folders[kFolderExternalSource]));
  }
  return result;
}

int32_t C_IDEBuildK640::RemoveReportedFile(const C_CUString& path) {
  if (path.empty()) return 1;
  const C_CUString list = C_CUFilePath(path.GetText()).GetPathWithoutExt() + ".lst";
  int32_t result = 1;
  for (const C_CUString* file : {&path, &list}) {
    if (!platform::PathFileExists(file->GetText())) continue;
    if (platform::DeleteFile(file->GetText())) {
      OutputById(m_hwndOwner, kRemoveLineKind, IDS_BUILD_REMOVE_OLD_FILE, file->GetText());
    } else {
      SendFileLine(OUTPUT_ERROR, file->GetText(), "Cannot delete the file.");
      result = -1;
    }
  }
  return result;
}
