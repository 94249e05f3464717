#include "host/VaSession.h"

#include "host/VaProjectLock.h"
#include "interfaces/hub/CueWeaveInfoMgr.h"

#include "common/CUUtil.h"
#include "common/OutputLine.h"
#include "common/PartfactsLoader.h"
#include "platform/File.h"
#include "platform/Path.h"

#include <climits>
#include <cstdlib>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

C_VaSession::C_VaSession(const S_VaCmdLine& options, std::string toolFolder, FILE* out,
                         FILE* err)
    : m_options(options), m_toolFolder(VaWithSeparator(std::move(toolFolder))),
      m_window(out, err, options.quiet) {}

C_VaSession::~C_VaSession() { Close(); }

void C_VaSession::Error(const std::string& text) { m_window.Print(OUTPUT_ERROR, "Error: " + text); }

void C_VaSession::AfterCall() {
  m_window.PassStopRequest();
  m_window.PumpMessages();
}

int C_VaSession::LoadProjectFile() {
  // The project is named as given; the build sees its absolute path.
  std::string path = m_options.project;
  if (!path.empty() && path[0] != '/') {
    char* absolute = realpath(path.c_str(), nullptr);
    if (absolute) {
      path = absolute;
      free(absolute);
    }
  }
  if (!FileExists(path.c_str())) {
    Error("Project file " + m_options.project + " does not exist.");
    return kVaExitFailed;
  }
  if (path.size() > kVaMaxPath) {
    Error("Project path is longer than 259 characters: " + path);
    return kVaExitFailed;
  }
  m_projectFile.SetFileName(path.c_str());
  if (!m_projectFile.Load()) {
    Error("Cannot read project file " + path + ".");
    return kVaExitFailed;
  }
  std::string reason;
  if (!m_project.Load(m_projectFile, m_options.maxErrors, m_options.maxWarnings, reason)) {
    // Every fault here is the project file's, a refused limit too: exit 2
    // stays for a command line that VaCmd cannot use.
    Error(reason);
    return kVaExitFailed;
  }
  m_environment =
      std::make_unique<C_VaEnvironment>(m_projectFile, m_project.GetProjectFolder(), m_toolFolder);
  m_host = std::make_unique<C_VaHost>(m_project, *m_environment, m_window, m_toolFolder);
  m_environment->SetIncludeSearchFolders(IncludeSearchFolders());
  m_environment->SetProjectFiles(m_project.GetProjectPath(), m_project.GetIntermediateFolder(),
                                 DependencyRecordPath());
  // The project data reads its sections from the project file, as the
  // IDE's does when it opens a project: the CueWeave settings, and with
  // them the synthesis-library configuration.
  void* settings = nullptr;
  m_host->GetHub().QueryInterface(kHubCueWeaveInfo, &settings);
  if (settings) static_cast<I_CueWeaveInfoMgr2*>(settings)->Load(&m_projectFile);
  return kVaExitOk;
}

std::vector<std::string> C_VaSession::IncludeSearchFolders() {
  // The order in which the build hands the folders to a translation.
  C_CUStringList list;
  list.Add(VaWithSeparator(m_project.GetProjectFolder()).c_str());
  m_project.AddIncludeFolders(&list);
  m_project.AddMoreIncludeFolders(&list);
  I_BuildPaths* paths = m_host->GetPaths();
  const int32_t size = paths->GetIncludeFolders(nullptr, 0);
  if (size > 0) {
    std::vector<char> text(static_cast<size_t>(size) + 2, '\0');
    paths->GetIncludeFolders(text.data(), static_cast<int32_t>(text.size()));
    MultiStringToStringList(text.data(), text.size(), &list);
  }
  std::vector<std::string> folders;
  for (int32_t i = 0; i < list.GetCount(); ++i) folders.emplace_back(list.GetAt(i));
  return folders;
}

int C_VaSession::CreateBuildObject() {
  const std::string libraryPath = m_toolFolder + "B720x.so";
  m_library = platform::LoadLibrary(libraryPath.c_str());
  if (!m_library) {
    Error("Cannot load the build library: " + platform::GetLoadError());
    return kVaExitFailed;
  }
  auto create = platform::GetProc<CreateBuildInstanceFn>(m_library, kCreateBuildInstanceName);
  if (!create) {
    Error(libraryPath + " does not export " + kCreateBuildInstanceName + ".");
    return kVaExitFailed;
  }
  // The session's window is the application's main window: the build
  // object takes it at construction for its notices.
  platform::SetMainWindow(&m_window);
  // The factory always answers 1: only the object tells whether it worked.
  I_Build* build = nullptr;
  create(m_environment.get(), &build);
  if (!build) {
    Error("The build library made no build object.");
    return kVaExitFailed;
  }
  m_build = static_cast<I_Build3*>(build);
  m_window.SetBuild(m_build);
  return kVaExitOk;
}

int C_VaSession::Open() {
  if (m_options.command == E_VaCommand::kBuild) m_openingLooks = std::make_unique<platform::FileInfoScope>();
  int code = LoadProjectFile();
  if (code != kVaExitOk) return code;
  code = CreateBuildObject();
  if (code != kVaExitOk) return code;
  m_build->Attach(m_host.get(), &m_projectFile);
  AfterCall();
  const std::string projectPath = m_project.GetProjectPath();
  platform::FileTime before{};
  const bool hadTime = platform::GetFileTime(projectPath, &before);
  const int32_t opened = m_build->OpenProject(&m_projectFile);
  AfterCall();
  if (!opened) {
    Error("Cannot open project " + std::string(m_projectFile.GetFileName()) + ".");
    return kVaExitFailed;
  }
  code = KeepFileListsOfASavedOpening(projectPath, hadTime ? &before : nullptr);
  if (code != kVaExitOk) return code;
  // The project's information is published, as the IDE does once a
  // project is open: the build's copies of the settings then hold the
  // project's, and the build keeps its record of the opened files.
  if (!m_build->PublishProjectInfo(0)) {
    m_window.Print(OUTPUT_WARNING, "Warning: The project's settings could not be handed to the build.");
  }
  AfterCall();
  S_VaBuildMarks marks;
  if (!m_environment->LoadDependencyRecord(DependencyRecordPath(), marks)) {
    m_window.Print(OUTPUT_WARNING, "Warning: The dependency record " + DependencyRecordPath() +
                                       " is damaged; every source counts as out of date.");
  }
  // Marks set while the project was opened join those of the record.
  C_VaBuildState& state = m_host->GetState();
  const S_VaBuildMarks whileOpening = state.GetMarks();
  S_VaBuildMarks joined = marks;
  // A project file written after the record (not by VaCmd, which writes
  // the record again after it), or put back from a copy whatever its time,
  // may change the defines: every source is assembled again.
  joined.reassemble = joined.reassemble || whileOpening.reassemble ||
                      (platform::FileExists(DependencyRecordPath()) &&
                       IsFileNewer(m_project.GetProjectPath().c_str(), DependencyRecordPath().c_str())) ||
                      m_environment->InputChanged(m_project.GetProjectPath());
  joined.relink = joined.relink || whileOpening.relink;
  state.SetMarks(joined, joined.reassemble != marks.reassemble || joined.relink != marks.relink);
  return kVaExitOk;
}

int C_VaSession::KeepFileListsOfASavedOpening(const std::string& projectPath,
                                              const platform::FileTime* before) {
  // Opening a project of the older layout converts its definitions and
  // saves the project at once in the current layout. The folders' file
  // lists are the host's part of that layout: the new definition files the
  // build added to them must reach the saved file too, or the next opening
  // finds a converted project that lists no definition.
  platform::FileTime after{};
  const bool saved = platform::GetFileTime(projectPath, &after) &&
                     (!before || after.seconds != before->seconds ||
                      after.nanoseconds != before->nanoseconds);
  if (!saved) return kVaExitOk;
  bool changed = false;
  for (int32_t kind = 0; kind < kFolderKindCount; ++kind) {
    C_VaFolder* folder = m_environment->FolderOfKind(kind);
    changed = changed || (folder && folder->IsChanged());
  }
  if (!changed) return kVaExitOk;
  C_CUIniFile onDisk(projectPath.c_str());
  if (!onDisk.Load()) {
    Error("Cannot read the saved project " + projectPath + ": " + onDisk.GetErrorText());
    return kVaExitFailed;
  }
  return SaveWithFileLists(onDisk);
}

int C_VaSession::SaveWithFileLists(C_CUIniFile& projectFile) {
  for (int32_t kind = 0; kind < kFolderKindCount; ++kind) {
    C_VaFolder* folder = m_environment->FolderOfKind(kind);
    if (folder && folder->IsChanged() && !folder->WriteFileList(projectFile)) {
      Error(std::string("Cannot write the file list of ") + folder->GetName() + ".");
      return kVaExitFailed;
    }
  }
  if (!projectFile.Save(platform::WriteKind::kUserFile)) {
    // A project file that its permissions keep from writing is not
    // replaced: the user made it read-only.
    const std::string path = projectFile.GetFileName();
    Error("Cannot save " + path + ": " +
          (platform::IsKeptFromWriting(path) ? std::string("the file is read-only; it stays as it is.")
                                             : std::string(projectFile.GetErrorText())));
    return kVaExitFailed;
  }
  return kVaExitOk;
}

bool C_VaSession::KeepFolderLists(bool& failed) {
  failed = false;
  std::vector<C_VaFolder*> changed;
  for (int32_t kind = 0; kind < kFolderKindCount; ++kind) {
    C_VaFolder* folder = m_environment->FolderOfKind(kind);
    if (folder && folder->IsChanged() && folder->FileListChanged()) changed.push_back(folder);
  }
  if (changed.empty()) return false;
  // The file as it is on disk, with only the lists put in: the build's
  // settings are saved only when the user asks (--save).
  const std::string path = m_project.GetProjectPath();
  C_CUIniFile onDisk(path.c_str());
  if (!onDisk.Load()) return false;
  bool differs = false;
  for (C_VaFolder* folder : changed) {
    C_CUStringList before, after;
    onDisk.GetValueList(folder->GetName(), "File", before, 0, 0);
    if (!folder->WriteFileList(onDisk)) return false;
    onDisk.GetValueList(folder->GetName(), "File", after, 0, 0);
    differs = differs || before.GetCount() != after.GetCount();
    for (int32_t i = 0; !differs && i < before.GetCount(); ++i) {
      differs = std::string_view(before.GetAt(i)) != after.GetAt(i);
    }
  }
  if (!differs) return false;
  if (platform::IsKeptFromWriting(path)) {
    m_window.Print(OUTPUT_WARNING, "Warning: The project file " + path +
                                       " is read-only: the files the build added to its folders "
                                       "are not kept in it.");
    return false;
  }
  if (!onDisk.Save(platform::WriteKind::kUserFile)) {
    Error("Cannot save " + path + ": " + onDisk.GetErrorText());
    failed = true;
    return false;
  }
  // VaCmd's own write is no edit of the user's.
  m_environment->KeepProjectFileIdentity();
  return true;
}

std::string C_VaSession::IntermediateFileOfProject(const char* extension) {
  const C_CUFilePath project(m_project.GetProjectPath().c_str());
  return std::string(m_project.GetIntermediateFolder()) + project.GetName().GetText() + extension;
}

std::string C_VaSession::DependencyRecordPath() { return IntermediateFileOfProject(".dep"); }

void C_VaSession::SaveDependencyRecord(bool always) {
  // What this process assembled is kept for the next one; a record that
  // cannot be written only costs a rebuild later.
  const std::string path = DependencyRecordPath();
  platform::CreateDirectories(C_CUFilePath(path.c_str()).GetFolder().GetText());
  const C_VaBuildState& state = m_host->GetState();
  if (!m_environment->SaveDependencyRecord(path, state.GetMarks(),
                                           always || m_recordMarkedAhead || state.MarksChanged())) {
    m_window.Print(OUTPUT_WARNING, "Warning: Cannot write the dependency record " + path + ".");
    return;
  }
  m_recordMarkedAhead = false;
}

int C_VaSession::RunBuildIfNeeded() {
  m_window.ResetCounts();
  const int32_t needed = m_build->CheckUpToDate();
  AfterCall();
  if (needed != 1 && m_window.GetErrorLines() == 0) {
    m_openingLooks.reset();
    // Nothing that was made depends on a changed input.
    m_environment->KeepInputIdentities(false);
    // The check wrote nothing: the outputs are as the record keeps them
    // (a record without them, of an earlier form, gets them now).
    if (!m_environment->KnowsOutputs()) m_environment->KeepOutputIdentities(true);
    m_window.Print(OUTPUT_INFO,
                   std::string(C_CUFilePath(m_project.GetProjectPath().c_str()).GetName().GetText()) +
                       ": up to date.");
    return kVaExitOk;
  }
  // The build goes on with what the opening and the check read: every
  // sound's time, for one, is asked again by the resource manager's
  // refresh. The files this process writes are forgotten as they are
  // written; the next command reads everything again.
  const int32_t built = RunBuild(0);
  m_openingLooks.reset();
  KeepOrForgetInputs(built);
  return built == 1 ? kVaExitOk : kVaExitFailed;
}

int32_t C_VaSession::RunBuild(int32_t rebuildAll) {
  C_VaBuildState& state = m_host->GetState();
  const S_VaBuildMarks before = state.GetMarks();
  // Until the build has succeeded the record says that a link is due: a
  // build that fails, is stopped or is killed half-way leaves outputs whose
  // times say nothing.
  if (!before.relink) {
    S_VaBuildMarks ahead = before;
    ahead.relink = true;
    const std::string path = DependencyRecordPath();
    platform::CreateDirectories(C_CUFilePath(path.c_str()).GetFolder().GetText());
    if (m_environment->SaveDependencyRecord(path, ahead, true)) {
      m_recordMarkedAhead = true;
    } else {
      m_window.Print(OUTPUT_WARNING, "Warning: Cannot write the dependency record " + path + ".");
    }
  }
  m_window.TakeProgramInfo();  // only this build's record is printed
  // The hub of this process starts empty: the build translates again every
  // source whose statistics it lacks; afterwards the record notes which
  // sources fed it.
  m_environment->SetHubCheck(&m_host->GetHub());
  const int32_t errorsBefore = m_window.GetErrorLines();
  // The command line sets no packing options: the place of the options'
  // pointer holds none, and the packing step takes a zeroed record.
  PackOptionRecord* packOptions = nullptr;
  int32_t result = m_build->Build(rebuildAll, &packOptions);
  m_window.PumpMessages();
  // An error line of the build, or of this host while it answered the
  // build (an output path it refused), fails the build whatever it answered.
  if (result == 1 && m_window.GetErrorLines() > errorsBefore) result = 0;
  m_environment->SetHubCheck(nullptr);
  m_environment->NoteHubStatistics(m_host->GetHub(), result == 1);
  if (const std::unique_ptr<tagProgramInfo> record = m_window.TakeProgramInfo()) {
    for (const std::string& line : VaFormatProgramInfo(*record)) m_window.Print(OUTPUT_INFO, line);
  }
  // Only a good build has made what the marks asked for; a failed or
  // cancelled one keeps them, and asks for a link, for the next build.
  if (result == 1) {
    state.SetRebuildNeeded(0);
    state.SetRelinkNeeded(0);
  } else {
    if (before.reassemble) state.SetRebuildNeeded(1);
    state.SetRelinkNeeded(1);
  }
  return result;
}

void C_VaSession::KeepOrForgetInputs(int32_t built) {
  // What the opening looked at is no answer for what the build wrote.
  m_openingLooks.reset();
  // Only a good build made everything from the inputs as they are now; a
  // failed one leaves the changed inputs changed for the next build.
  if (built == 1) {
    m_environment->KeepInputIdentities();
  } else {
    m_environment->ForgetChangedInputs();
  }
  m_environment->KeepOutputIdentities(built == 1);
}

std::vector<std::string> C_VaSession::RecordedIncludesInProject() {
  // The record is outside input: an include it names never widens what a
  // clean deletes or sweeps. Each folder is resolved, once, and compared
  // by whole components with the project's resolved folder.
  const std::string project = VaCanonicalPath(VaWithSeparator(m_project.GetProjectFolder()));
  std::unordered_map<std::string, bool> inside;
  std::vector<std::string> includes;
  for (std::string& include : m_environment->GetRecordedIncludes()) {
    const std::string folder = VaFolderOf(include);
    auto at = inside.find(folder);
    if (at == inside.end()) {
      at = inside.emplace(folder, VaIsUnderFolder(VaCanonicalPath(folder), project)).first;
    }
    if (at->second) includes.push_back(std::move(include));
  }
  return includes;
}

int32_t C_VaSession::RemoveIncludeTranslations() {
  const std::vector<std::string> includes = RecordedIncludesInProject();
  int32_t result = 1;
  for (const std::string& include : includes) {
    // The host keeps the project's own files and reports a failed deletion.
    const std::string extension =
        std::string(C_CUFilePath(include.c_str()).GetExt().GetText()) + kVaTranslationSuffix;
    const std::string extensions = extension + '\0';
    if (m_host->RemoveOutputs(include.c_str(), extensions.c_str(), 0, nullptr) == -1) result = -1;
  }
  return result;
}

int C_VaSession::RunCompile() {
  // The file as given from the current folder, else from the project's.
  // The folders compare it with their files by canonical path, so "..",
  // case and links do not matter; the build gets the folder's own text.
  std::string path = m_options.source;
  if (!FileExists(path.c_str())) path = VaResolvePath(m_project.GetProjectFolder(), path);
  std::string listed;
  C_VaFolder* folder = m_environment->FindFolderOfFile(path, &listed);
  if (!folder) {
    Error(m_options.source + " is not a file of the project's folders.");
    return kVaExitFailed;
  }
  m_window.ResetCounts();
  const int32_t result = m_build->CompileFile(folder->GetName(), listed.c_str());
  AfterCall();
  return (result == 1 && m_window.GetErrorLines() == 0) ? kVaExitOk : kVaExitFailed;
}

void C_VaSession::RemoveStaleTemporaries() {
  std::vector<std::string> folders = {m_project.GetProjectFolder(),
                                      m_project.GetIntermediateFolder()};
  const std::string intermediate = VaWithSeparator(m_project.GetIntermediateFolder());
  auto addFoldersOf = [&folders](I_CUStringList* files) {
    for (int32_t i = 0; files && i < files->GetCount(); ++i) {
      folders.push_back(VaFolderOf(files->GetAt(i)));
    }
  };
  for (int32_t kind = 0; kind < kFolderKindCount; ++kind) {
    C_VaFolder* folder = m_environment->FolderOfKind(kind);
    if (!folder) continue;
    // A folder's outputs go to "<intermediate>/<folder or sub-folder name>/".
    folders.push_back(intermediate + folder->GetName());
    const bool sources = kind == kFolderInternalSource || kind == kFolderExternalSource;
    if (sources) {
      C_CUStringList files;
      folder->GetFiles(&files);
      addFoldersOf(&files);
    }
    for (int32_t sub = 0; sub < folder->GetSubFolderCount(); ++sub) {
      const char* name = folder->GetSubFolderName(sub);
      if (name && *name) folders.push_back(intermediate + name);
      if (sources) addFoldersOf(folder->GetSubFolderFiles(sub));
    }
  }
  for (const std::string& include : RecordedIncludesInProject()) {
    folders.push_back(VaFolderOf(include));
  }
  // The output sub-folders that exist, from one reading of the intermediate
  // folder: most folder kinds have none, and asking for each missing one
  // would index every name of a folder of thousands of outputs to learn
  // that it is not there in another case either.
  std::unordered_set<std::string_view, platform::NoCaseHash, platform::NoCaseEqual> outputFolders;
  const std::vector<std::string> present =
      platform::ListDirectory(intermediate, "*", platform::ListKind::Folders);
  for (const std::string& name : present) outputFolders.insert(name);
  const auto exists = [&](const std::string& folder) {
    if (folder.size() > intermediate.size() && folder.compare(0, intermediate.size(), intermediate) == 0 &&
        folder.find_first_of("/\\", intermediate.size()) == std::string::npos) {
      return outputFolders.count(std::string_view(folder).substr(intermediate.size())) != 0;
    }
    return platform::IsDirectory(folder);
  };
  // Many sources share a folder: each text is looked at once.
  std::unordered_set<std::string> seen, swept;
  for (const std::string& folder : folders) {
    if (folder.empty() || !seen.insert(folder).second || !exists(folder)) continue;
    if (swept.insert(VaCanonicalPath(folder)).second) platform::RemoveStaleTemporaries(folder);
  }
}

int C_VaSession::RunCommand() {
  if (!m_build) return kVaExitFailed;
  int32_t result = 0;
  switch (m_options.command) {
    case E_VaCommand::kBuild:
    case E_VaCommand::kRebuild:
    case E_VaCommand::kClean:
    case E_VaCommand::kCompile:
      RemoveStaleTemporaries();
      break;
    default:
      break;
  }
  switch (m_options.command) {
    case E_VaCommand::kBuild: {
      // An output that someone else changed, or outputs made for the
      // project at another place, say nothing of what they were made
      // from: everything is built again, as a fresh copy would be. (Looked
      // at before the inputs are marked: a generated source is both, and
      // a changed input reads as newer than it is.)
      const std::string changed = m_environment->FindChangedOutputs();
      const bool moved = m_environment->KeptForAnotherProject();
      // Every input that differs from what the last good build read is
      // taken for changed, whatever its time says: the IDE would have
      // told the build of each file the user changed or saved.
      m_environment->MarkChangedInputs();
      // An input that no check of a source covers (a configuration file
      // of the firmware library or of the tools, a definition file or a
      // locate template that is gone) changed: everything is built again.
      const std::string wholeBuild = m_environment->WholeBuildChange();
      if (changed.empty() && !moved && wholeBuild.empty()) {
        result = RunBuildIfNeeded() == kVaExitOk ? 1 : 0;
        break;
      }
      m_window.Print(OUTPUT_INFO, moved ? std::string("The outputs were made for the project at another "
                                                      "place: everything is built again.")
                                        : (changed.empty() ? wholeBuild : changed) +
                                              " changed since the last build: everything is "
                                              "built again.");
      result = RunBuild(1);
      KeepOrForgetInputs(result);
      break;
    }
    case E_VaCommand::kRebuild:
      m_environment->FindChangedOutputs();
      m_environment->MarkChangedInputs();
      result = RunBuild(1);
      KeepOrForgetInputs(result);
      break;
    case E_VaCommand::kClean:
      // A failed clean answers -1, a refused one 0.
      result = m_build->Clean(0);
      if (RemoveIncludeTranslations() == -1 && result == 1) result = -1;
      break;
    case E_VaCommand::kCompile: {
      m_environment->FindChangedOutputs();
      int code = RunCompile();
      m_environment->NoteHubStatistics(m_host->GetHub(), false);
      m_environment->KeepOutputIdentities(false);
      if (!KeepFolderListsAndRecord()) code = kVaExitFailed;
      return code;
    }
    case E_VaCommand::kOptions:
      return RunOptions();
    case E_VaCommand::kMaskOption:
      return RunMaskOption();
    default:
      return kVaExitUsage;
  }
  AfterCall();
  if (!KeepFolderListsAndRecord()) result = 0;
  return result == 1 ? kVaExitOk : kVaExitFailed;
}

bool C_VaSession::KeepFolderListsAndRecord() {
  bool listsFailed = false;
  const bool listsKept = !m_options.save && KeepFolderLists(listsFailed);
  // The record follows a save of the project file, so that the save is not
  // taken for a hand edit by the next process.
  SaveDependencyRecord(listsKept && platform::FileExists(DependencyRecordPath()));
  return !listsFailed;
}

int C_VaSession::Save() {
  if (!m_build) return kVaExitFailed;
  const int32_t saved = m_build->SaveProject(&m_projectFile);
  AfterCall();
  if (!saved) {
    Error("The build library refused to save the project's settings.");
    return kVaExitFailed;
  }
  const int code = SaveWithFileLists(m_projectFile);
  if (code != kVaExitOk) return code;
  // The record follows VaCmd's own save, so that the save is not taken
  // for a hand edit by the next process.
  m_environment->KeepProjectFileIdentity();
  if (platform::FileExists(DependencyRecordPath())) SaveDependencyRecord(true);
  return kVaExitOk;
}

void C_VaSession::Close() {
  if (m_build) {
    // Lines sent while the object is destroyed must not reach its counter.
    m_window.SetBuild(nullptr);
    m_build->Release();
    m_build = nullptr;
    m_window.PumpMessages();
  }
  if (m_library) {
    platform::FreeLibrary(m_library);
    m_library = nullptr;
  }
  if (platform::GetMainWindow() == &m_window) platform::SetMainWindow(nullptr);
}

namespace {

// The last session of a process that ends after it, held where a leak
// check finds it (volatile: nothing reads it, and the store must stay).
C_VaSession* volatile g_sessionLeftToProcessEnd = nullptr;

}  // namespace

bool VaCommandWritesIntoProject(const S_VaCmdLine& options) {
  switch (options.command) {
    case E_VaCommand::kBuild:
    case E_VaCommand::kRebuild:
    case E_VaCommand::kClean:
    case E_VaCommand::kCompile:
      return true;
    default:
      return options.save || !options.settings.empty() || !options.maskHex.empty();
  }
}

int RunVaCmd(const S_VaCmdLine& options, const std::string& toolFolder, FILE* out, FILE* err,
             bool processEnds) {
  int code = kVaExitOk;
  // Held until the session is closed: one command writes into a project at
  // a time. A command that only reads takes none.
  C_VaProjectLock lock;
  if (VaCommandWritesIntoProject(options) && FileExists(options.project.c_str())) {
    std::string error;
    if (!lock.Acquire(options.project, err, error)) {
      std::fprintf(err, "Error: %s\n", error.c_str());
      return kVaExitFailed;
    }
  }
  {
    auto session = std::make_unique<C_VaSession>(options, toolFolder, out, err);
    code = session->Open();
    if (code == kVaExitOk) {
      code = session->RunCommand();
      // The settings are saved after a failed build too: they are the
      // user's, not the build's result.
      if (options.save) {
        const int saved = session->Save();
        if (code == kVaExitOk) code = saved;
      }
    }
    session->Close();
    // Whatever a step answered, a command that printed an error line
    // failed.
    if (code == kVaExitOk && session->GetWindow().GetErrorLinesInAll() > 0) code = kVaExitFailed;
    if (processEnds) {
      // The build object is released and its library freed; what is left
      // is memory (the hub's statistics, the record, the file lists), which
      // the process's end gives back at once instead of block by block.
      g_sessionLeftToProcessEnd = session.release();
    }
  }
  // The tool resolvers' chip-information service goes with the session.
  C_PartfactsLoader::Unload();
  return code;
}
