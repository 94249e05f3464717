/*
 * Drives a project through creation, opening, saving and locking by calling the build object's
 * steps in a set order and making the decisions between them. Apart from the reference to those
 * steps it holds no state: project mode, lock flag, active definition path and ROM figures live in
 * the build object, and one operation leaves them there for the next. Opening sets mode, lock and
 * used ROM before the helpers that read them run. Saving writes back the ROM figures that the next
 * open reads. Locking changes options, file attributes and flags first, and takes them back if no
 * archive results.
 */
#include "engine/ProjectLifecycle.h"

#include "engine/IDEBuildOptionsK640.h"
#include "engine/LibFileGroups.h"
#include "engine/MaskOption.h"
#include "common/CUStringList.h"
#include "common/CUUtil.h"
#include "common/OutputLine.h"
#include "interfaces/outside/VaResMgr.h"
#include "platform/File.h"
#include "project/SDSVersion.h"

#include <sys/stat.h>

#include <cstring>
#include <string>
#include <strings.h>

namespace {

// The same file under two names (same device and inode): a copy onto it
// would read what it is writing.
bool IsSameFile(const std::string& a, const std::string& b) {
  struct stat first, second;
  // A target that does not exist yet makes stat fail, so the answer is false and the copy goes
  // ahead.
  if (stat(a.c_str(), &first) != 0 || stat(b.c_str(), &second) != 0) return false;
  return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

}  // namespace

// "K640" with variant "A" gives "K640-A"; "K640" with "k640", an empty or a null variant gives
// plain "K640". A null chip name counts as empty text.
C_CUString FormChipText(const char* chipName, const char* variant) {
  C_CUString text(chipName ? chipName : "");
  if (variant && *variant && text.CompareNoCase(variant) != 0) {
    text += "-";
    text += variant;
  }
  return text;
}

// ---- NewProject ---------------------------------------------------------------

int32_t C_ProjectLifecycle::NewProject() {
  I_ProjectLifecycleSteps& s = m_steps;
  I_BuildProject* project = s.GetProject();
  C_IDEBuildOptionsK640* options = s.GetCurrentOptions();
  // The result is 1 even here, so the error line is the only sign that nothing was prepared.
  if (!project || !options) {
    s.SendLine(OUTPUT_ERROR, "No project is attached to prepare.");
    return 1;
  }
  const char* chipName = project->GetChipName() ? project->GetChipName() : "";
  s.SetDefaultClock();
  if (I_BuildFolder* subProject = s.GetFolder(kFolderExternalSubProject)) subProject->Enable(0);
  // The chip's default library file from this library's file groups.
  C_CUString library;
  C_LibFileGroups(s.GetLibraryPath(), chipName)
      .GetDefaultSynthesisLibrary(project->GetModeCode(), library);
  s.HandLibraryFileToCueWeave(library.GetText());
  // Without a default library the option keeps the value it had, while the CueWeave settings have
  // already been handed the empty name.
  if (!library.empty()) options->m_synthLibFile = library;
  // The comparison ignores case, so "X.LIC" also brings in the library defaults; the length test
  // keeps names shorter than the extension out.
  if (library.size() >= 4 && library.Right(4).CompareNoCase(".lic") == 0) {
    s.ApplyLibraryDefaults();
  }
  // Any project type other than 2 becomes mode 0. The mode has to be set before the chip services
  // open and before the template and synthesis choices below, which depend on it.
  s.SetProjectMode(project->GetProjectType() == 2 ? 2 : 0);
  s.PublishProjectInfo(1);
  const C_CUString chipText = FormChipText(chipName, project->GetChipVariant());
  s.OpenChipServices(chipText.GetText());
  if (s.GetProjectMode() != 2) s.CopyNewProjectTemplates();
  s.SetSynthesisMode(s.GetProjectMode() == 2 ? 1 : 0);
  s.CopyCueWeaveTemplates();
  s.SetChipAddresses();
  s.RemakeResourceLocateProcessor();
  s.SetActiveSubProject(-1);
  s.SetupProjectFolders();
  s.WriteKeywordDocument();
  s.ReadUserConfiguration();
  // The project's own resource definition, named after the project.
  I_VaResMgr* manager = s.GetResourceManager();
  I_BuildFolder* resources = s.GetFolder(kFolderInternalResource);
  if (manager && resources) {
    // This is a reference to the build object's own path, so the assignment below also decides
    // where SaveProject later writes the definition.
    C_CUString& active = s.ActiveDefinitionFile();
    // The project folder already ends with its separator: "/p/" and "Demo" give "/p/Demo.nres".
    active = C_CUString(s.GetProjectFolder()) + s.GetProjectName() + ".nres";
    resources->AddFile(active.GetText(), -1);
    s.HandChipSettings();
    s.PostRefreshNotice();
    manager->Open(active.GetText());
    manager->SetInternalRomShare(0);
    if (I_BuildState* state = s.GetBuildState()) state->SetRebuildNeeded(1);
  }
  return 1;
}

// ---- OpenProject ------------------------------------------------------------

int32_t C_ProjectLifecycle::OpenProject(I_BuildSettingsStore* store) {
  I_ProjectLifecycleSteps& s = m_steps;
  I_BuildProject* project = s.GetProject();
  C_IDEBuildOptionsK640* options = s.GetCurrentOptions();
  s.SetDefaultClock();
  // The order of the tests matters: the base open is not tried without a project and options, and
  // the code below uses both pointers without testing them again.
  if (!project || !options || !s.BaseOpenProject(store)) {
    s.SendLine(OUTPUT_ERROR, "The project's build settings cannot be opened.");
    return 0;
  }
  const char* chipName = project->GetChipName() ? project->GetChipName() : "";
  s.SetChipNameCopy(chipName);
  s.BindChipConfiguration();
  // A locked project keeps its files as they are.
  s.SetLocked(project->GetLockedState(1, 0) != 0 ? 1 : 0);
  // For a locked project the && stops before the removal step, so no file is taken out. The build
  // state is tested last, so the removal runs even when there is none to notify.
  if (!s.IsLocked() && s.RemoveUnsupportedFiles() && s.GetBuildState()) {
    s.GetBuildState()->SetRebuildNeeded(1);
  }
  options->m_upLinkedFileName = project->GetOutputName() ? project->GetOutputName() : "";
  s.SetProjectMode(project->GetProjectType() == 2 ? 2 : 0);
  // The result is not tested: an adjustment that could not be saved does not fail the open.
  AdjustPreCodeMaskOption(chipName, store);
  s.ReadBuildConfiguration(store);
  // The chip's library files: without them nothing can be built.
  C_LibFileGroups groups(s.GetLibraryPath(), chipName);
  C_CUString group;
  if (!groups.FindFileGroup("Library Files", group)) {
    C_CUString text;
    text.Format("The chip %s has no \"Library Files\" group in %s.", chipName,
                groups.GetIniPath().GetText());
    s.SendLine(OUTPUT_ERROR, text.GetText());
    return 0;
  }
  // The group's folder ("FilePath", resolved against this library's folder).
  C_CUStringList paths;
  C_CUString folder;
  // When the group names no folder, the list is still handed over, but empty.
  if (groups.GetGroupFolder("Library Files", folder)) paths.Add(folder.GetText());
  s.SetLibraryFilePaths(&paths);
  s.SetChipAddresses();
  s.CopyCueWeaveTemplates();
  s.RemakeResourceLocateProcessor();
  if (I_BuildFolder* external = s.GetFolder(kFolderExternalSource)) {
    s.SetActiveSubProject(external->GetSelectedSubFolder());
  }
  // This is the last check that can fail the open. Mode, lock flag and library paths set above
  // stay as they are after a 0.
  if (!s.GetSynthLibConfig()) {
    s.SendLine(OUTPUT_ERROR, "The project data has no synthesis-library configuration.");
    return 0;
  }
  s.ApplySynthesisLibraryEntry();
  UpdateVersionDependents(store, chipName);
  // SumResourceSizes below subtracts from these figures, so they must be set before it runs. A
  // missing store or key gives 0.
  s.SetUsedRom(store ? store->GetInt("ProgramInfo", "UsedROM", 0) : 0,
               store ? store->GetInt("ProgramInfo", "ExtUsedROM", 0) : 0);
  s.SetupProjectFolders();
  s.WriteKeywordDocument();
  // The flag is passed on when it is 0 too, which clears the folders' lock when an unlocked
  // project is opened.
  SetFoldersLocked(s.IsLocked());
  if (s.HasExternalRom()) SelectExternalSubFolder();
  s.ReadUserConfiguration();
  s.SetupDefinitionFiles();
  s.HandChipSettings();
  s.PostRefreshNotice();
  SumResourceSizes();
  s.ApplyChipBodyFlag();
  return 1;
}

// The third number plays no part. 2.19 and anything below, including the 0.0.0 of an unreadable
// stamp, asks for the upgrade; 2.20 (0x20) does not.
bool C_ProjectLifecycle::NeedsCueWeaveUpgrade(const uint32_t project[3]) {
  // The stamp's hexadecimal digits are the version's digits: 2.19 is 0x19.
  return project[0] < 2 || (project[0] == 2 && project[1] <= 0x19);
}

// Brings the CueWeave parts into line when the project's stamp differs from the library's. On an
// R720 chip in mode 2, a 2.19 project under a 2.20 library gets the settings upgrade and then a
// new kernel; a 2.20 project under 2.21 gets only the kernel. Outside mode 2 neither happens. A
// locked project loads its packaged service instead and no stamps are compared.
void C_ProjectLifecycle::UpdateVersionDependents(I_BuildSettingsStore* store,
                                                 const char* chipName) {
  I_ProjectLifecycleSteps& s = m_steps;
  if (s.IsLocked()) {
    s.LoadLockedPackageService();
    return;
  }
  uint32_t project[3] = {0, 0, 0};
  uint32_t library[3] = {0, 0, 0};
  const char* path = store ? store->GetFileName() : nullptr;
  const bool projectRead =
      path && ReadSDSVersion(path, "Project", "SDSVersion", &project[0], &project[1], &project[2]);
  // An unreadable stamp counts as 0.0.0, never as the raw field values.
  if (!projectRead) project[0] = project[1] = project[2] = 0;
  const bool libraryRead = s.ReadLibraryVersion(library) == 1;
  // Both read flags are needed: two unreadable stamps could both stand at 0.0.0 and pass for a
  // match, which would skip the regeneration.
  if (projectRead && libraryRead && project[0] == library[0] && project[1] == library[1] &&
      project[2] == library[2]) {
    return;
  }
  const int32_t mode = s.GetProjectMode();
  if (StartsWithNoCase(chipName, "R720")) {
    if (mode != 2) return;
    if (NeedsCueWeaveUpgrade(project)) s.UpgradeCueWeaveSettings();
  }
  if (mode == 2) s.RegenerateCueWeaveKernel();
}

// Repairs a selection that contradicts the number of sub-folders: none left but 2 selected becomes
// -1, three present but -1 selected becomes 0. Other combinations are left alone. The source
// folder decides, and the companion and definition folders get the same index so that the three
// stay in step.
void C_ProjectLifecycle::SelectExternalSubFolder() {
  I_BuildFolder* external = m_steps.GetFolder(kFolderExternalSource);
  if (!external) return;
  const int32_t count = external->GetSubFolderCount();
  const int32_t selected = external->GetSelectedSubFolder();
  int32_t select = 0;
  if (count == 0 && selected >= 0) {
    select = -1;
  } else if (count > 0 && selected == -1) {
    select = 0;
  } else {
    return;
  }
  for (int32_t kind : {kFolderExternalSource, kFolderExternalCompanion, kFolderExternalDefinition}) {
    if (I_BuildFolder* folder = m_steps.GetFolder(kind)) folder->SelectSubFolder(select);
  }
}

// Adds up the resource sizes per ROM and derives the rest from the used-ROM figures, which must be
// set beforehand. Without a manager or list both totals are 0.
void C_ProjectLifecycle::SumResourceSizes() {
  I_ProjectLifecycleSteps& s = m_steps;
  int32_t internalTotal = 0;
  int32_t externalTotal = 0;
  I_VaResMgr* manager = s.GetResourceManager();
  I_VaResList* list = manager ? manager->GetResourceList() : nullptr;
  if (list) {
    list->ResetToHead();
    while (I_VaResEntry* entry = list->GetNext()) {
      // Entries of kind 4 are left out even when used; others count if either usage test holds.
      if (entry->GetKind() == 4 || (!entry->IsUsed() && !entry->IsUsedBy(1))) continue;
      // A location other than 0 or 1 goes into neither total.
      if (entry->GetLocation() == 0) internalTotal += entry->GetSize();
      if (entry->GetLocation() == 1) externalTotal += entry->GetSize();
    }
  }
  s.SetResourceTotals(internalTotal, externalTotal);
  int32_t internalUsed = 0;
  int32_t externalUsed = 0;
  // With 1000 used and resources of 300, the rest is 700.
  s.GetUsedRom(&internalUsed, &externalUsed);
  // An empty used-ROM figure gives no rest (never a negative one).
  s.SetRestRom(internalUsed ? internalUsed - internalTotal : 0,
               externalUsed ? externalUsed - externalTotal : 0);
}

// Covers only these three folder kinds; the external folders are not touched. A kind without a
// folder is skipped.
void C_ProjectLifecycle::SetFoldersLocked(int32_t locked) {
  for (int32_t kind : {kFolderInternalSource, kFolderInternalResource, kFolderTemplate}) {
    if (I_BuildFolder* folder = m_steps.GetFolder(kind)) folder->SetLocked(locked);
  }
}

// ---- The pre-code mask-option adjustment ------------------------------------

int32_t C_ProjectLifecycle::AdjustPreCodeMaskOption(const char* chipName,
                                                    I_BuildSettingsStore* store) {
  I_ProjectLifecycleSteps& s = m_steps;
  C_MaskOption& mask = s.GetMaskOption();
  uint8_t* buffer = mask.GetBuffer();
  // The library decides the buffer's size; fewer than four bytes is no
  // buffer at all for what is read here.
  if (!buffer || mask.GetCurrentSize() < 4 || (buffer[1] & 7) == 7) return 0;
  // The match is on the start of the name, so longer names beginning with K630LP are adjusted as
  // well.
  if (!StartsWithNoCase(chipName, "K630LP")) return 0;
  // Nothing needs adjusting while all three fields are low: byte 1 at 0x01, byte 0 without 0x10
  // and byte 3 at 0x01 return here, whereas 0x02 in byte 1 brings up the dialog.
  if ((buffer[1] & 7) <= 1 && !(buffer[0] & 0x10) && (buffer[3] & 3) <= 1) return 0;
  I_BuildProject* project = s.GetProject();
  const C_CUString chipText = FormChipText(chipName, project ? project->GetChipVariant() : nullptr);
  // Byte 2 holds 7 only while the dialog is shown; it goes back to 0 before the mask option is
  // applied and saved.
  buffer[2] = 7;
  s.ShowMaskOption(chipText.GetText());
  // The dialog may have replaced the buffer: take it again.
  buffer = mask.GetBuffer();
  if (buffer && mask.GetCurrentSize() >= 4) buffer[2] = 0;
  s.ApplyMaskOption(1);
  return s.BaseSaveProject(store);
}

// ---- SaveProject and ReopenProject -------------------------------------------

int32_t C_ProjectLifecycle::SaveProject(I_BuildSettingsStore* store) {
  I_ProjectLifecycleSteps& s = m_steps;
  const int32_t saved = s.BaseSaveProject(store);
  I_BuildFolder* resources = s.GetFolder(kFolderInternalResource);
  // After a failed base save, or without a resource folder or store, neither the definition nor
  // the ROM figures are written.
  if (!saved || !resources || !store) return saved;
  const char* section = resources->GetName();
  C_CUStringList files;
  resources->GetFiles(&files);
  C_CUString& active = s.ActiveDefinitionFile();
  if (files.GetCount() == 0) {
    // No file: no key, rather than an empty value.
    store->DeleteKey(section, "Active_File");
  } else {
    // An active file that is already set is kept; otherwise the folder's first file takes its
    // place and becomes the one written below.
    if (active.empty()) active = files.GetAt(0);
    // Only the file name is stored, without its folder: "/p/Demo.nres" is saved as "Demo.nres".
    store->SetString(section, "Active_File", C_CUFilePath(active.GetText()).GetFileName().GetText(),
                     1, 0, 1);
  }
  // The resource manager writes its definition to the active file. A
  // definition that was not written fails the save: the host must not take
  // the project as saved while its resources are not.
  int32_t result = saved;
  I_VaResMgr* manager = s.GetResourceManager();
  if (manager && !active.empty() && !manager->Write(active.GetText())) {
    C_CUString text;
    text.Format("The resource definition could not be saved: %s", active.GetText());
    s.SendLine(OUTPUT_ERROR, text.GetText());
    result = 0;
  }
  int32_t internalUsed = 0;
  int32_t externalUsed = 0;
  s.GetUsedRom(&internalUsed, &externalUsed);
  // Written even when the definition failed and the result is 0. OpenProject reads the same two
  // keys back.
  store->SetInt("ProgramInfo", "UsedROM", internalUsed, 1);
  store->SetInt("ProgramInfo", "ExtUsedROM", externalUsed, 1);
  return result;
}

// A failed open still gives 1 here; the caller learns of it only through OpenProject's error line.
int32_t C_ProjectLifecycle::ReopenProject(I_BuildSettingsStore* store) {
  if (I_BuildFolder* subProject = m_steps.GetFolder(kFolderExternalSubProject)) subProject->Enable(0);
  OpenProject(store);
  return 1;
}

// ---- LockProject --------------------------------------------------------------

C_CUString C_ProjectLifecycle::CopyLibraryInto(const char* libraryFile, const char* folder) {
  const std::string source = libraryFile ? libraryFile : "";
  // The folder and the file name are simply joined, so the folder must come with its trailing
  // separator.
  const std::string target =
      std::string(folder ? folder : "") + C_CUFilePath(source.c_str()).GetFileName().GetText();
  // A second lock finds the copy already there: nothing to copy.
  if (IsSameFile(source, target)) return C_CUString(target.c_str());
  // An older copy may still be read-only, for example from an earlier lock, and could then not be
  // overwritten.
  if (platform::FileExists(target)) platform::SetReadOnly(target, false);
  if (!source.empty() && platform::CopyFile(source, target, false)) return C_CUString(target.c_str());
  const std::string text =
      "Cannot copy the library file " + source + " into the project folder; the project keeps it.";
  m_steps.SendLine(OUTPUT_ERROR, text.c_str());
  // The empty result tells LockProject to leave the library option as it was; a failed copy does
  // not stop the lock.
  return C_CUString();
}

// Copies the library in, gathers the files of both sub-projects, makes them read-only and packs
// them. Success depends on the archive alone: a failed library copy or a missing file is reported
// and the lock goes on.
int32_t C_ProjectLifecycle::LockProject() {
  I_ProjectLifecycleSteps& s = m_steps;
  I_BuildProject* project = s.GetProject();
  C_IDEBuildOptionsK640* options = s.GetCurrentOptions();
  if (!project || !options) {
    s.SendLine(OUTPUT_ERROR, "No project is open to lock.");
    return 0;
  }
  s.SetLocked(1);
  // Kept so that a failed archive can put the option back to the library it named before the copy.
  const C_CUString originalLibrary = options->m_synthLibFile;
  if (!originalLibrary.empty()) {
    const C_CUString copy = CopyLibraryInto(originalLibrary.GetText(), s.GetProjectFolder());
    if (!copy.empty()) options->m_synthLibFile = copy;
  }
  // The files of both sub-projects, each once.
  const int32_t remembered = project->GetActiveSubProject();
  C_CUStringList files;
  C_CUStringList second;
  project->SelectSubProject(0);
  s.CollectSubProjectFiles(&files);
  project->SelectSubProject(1);
  s.CollectSubProjectFiles(&second);
  for (int i = 0; i < second.GetCount(); ++i) {
    if (FindStringInList(second.GetAt(i), &files) < 0) files.Add(second.GetAt(i));
  }
  project->SelectSubProject(remembered);
  // Records only the files that this call turned read-only, so that an undo does not make writable
  // a file that was read-only before.
  C_CUStringList madeReadOnly;
  for (int i = 0; i < files.GetCount(); ++i) {
    const char* path = files.GetAt(i);
    // A missing file stays in the list that is handed to the packing step.
    if (!platform::FileExists(path)) {
      C_CUString text;
      text.Format("%s file not exist for locking.", path);
      s.SendLine(OUTPUT_ERROR, text.GetText());
    } else if (!platform::IsReadOnly(path) && platform::SetReadOnly(path, true)) {
      madeReadOnly.Add(path);
    }
  }
  // For folder "/p/" and project "Demo" this is "/p/ZipLocked/Demo.WZP".
  const std::string archive = std::string(s.GetProjectFolder()) + "ZipLocked/" +
                              s.GetProjectName() + ".WZP";
  // A reported success is not enough; the archive must also be found on disk before the project
  // counts as locked.
  if (s.PackLockArchive(&files, archive.c_str()) != 1 || !platform::FileExists(archive)) {
    const std::string text = "The lock archive " + archive + " was not written; the project stays unlocked.";
    s.SendLine(OUTPUT_ERROR, text.c_str());
    options->m_synthLibFile = originalLibrary;
    UndoLock(&madeReadOnly);
    return 0;
  }
  project->SetArchivePath(archive.c_str());
  // The folders are locked only once the archive exists, which is why UndoLock has no folder flags
  // to take back.
  SetFoldersLocked(1);
  return 1;
}

// Expects the list of files made read-only by the failed lock, not the full project list. The
// library option is restored by the caller.
void C_ProjectLifecycle::UndoLock(I_CUStringList* files) {
  m_steps.SetLocked(0);
  for (int i = 0; i < files->GetCount(); ++i) platform::SetReadOnly(files->GetAt(i), false);
}
