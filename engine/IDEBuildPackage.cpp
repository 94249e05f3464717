// The locked project's package: packing the project's files, unpacking
// them back to where the project lists them, the restore of one file with
// its replace question, the unlock (slot 42) and the CueWeave builder's
// refresh of the project's CueWeave text.
#include "engine/BuildObjectSteps.h"
#include "engine/IDEBuildK640.h"
#include "engine/IDEBuildOptionsK640.h"
#include "engine/LibFileGroups.h"
#include "common/CUStringList.h"
#include "common/OutputLine.h"
#include "interfaces/outside/ChipInfo.h"
#include "platform/File.h"
#include "platform/MessageBox.h"

#include <cstring>
#include <string>

namespace {

// An entry name that names a file in the package's folder and nowhere else.
bool IsPlainFileName(const char* name) {
  return name && *name && !std::strchr(name, '/') && !std::strchr(name, '\\') &&
         std::strcmp(name, ".") != 0 && std::strstr(name, "..") == nullptr;
}

// Closes a package on every path out of a scope.
class C_OpenPackage {
 public:
  explicit C_OpenPackage(I_BundlePackage* package) : m_package(package) {}
  ~C_OpenPackage() { Close(); }
  C_OpenPackage(const C_OpenPackage&) = delete;
  C_OpenPackage& operator=(const C_OpenPackage&) = delete;
  I_BundlePackage* operator->() const { return m_package; }
  explicit operator bool() const { return m_package != nullptr; }
  // 1 when the package was written (or read) and closed.
  int32_t Close() {
    if (!m_package) return 0;
    const int32_t closed = m_package->Close(0);
    m_package = nullptr;
    return closed;
  }

 private:
  I_BundlePackage* m_package;
};

}  // namespace

C_CUString C_IDEBuildK640::GetLockedPackagePath() const {
  return m_projectFolder + "ZipLocked/" + C_CUFilePath(m_projectPath.GetText()).GetName() + ".WZP";
}

// ---- Pack ------------------------------------------------------------------------------

int32_t C_IDEBuildK640::PackLockedProject(I_CUStringList* files, const char* packagePath) {
  if (!files || !packagePath || !LoadPackageService()) return 0;
  const std::string target = packagePath;
  const auto fail = [this, &target](const std::string& why) {
    SendLineF(OUTPUT_ERROR, "The package %s was not made: %s", target.c_str(), why.c_str());
    return 0;
  };
  if (files->GetCount() > kBundleMaxEntries) {
    return fail("a package holds at most 65535 files, the project has " +
                std::to_string(files->GetCount()) + ".");
  }
  const std::string folder = C_CUFilePath(packagePath).GetFolder().GetText();
  if (!platform::IsDirectory(folder) && !platform::CreateDirectories(folder)) {
    return fail("its folder " + folder + " cannot be made.");
  }
  // The package is made beside its place and put there only when whole, so
  // that a failed lock leaves the previous package as it was.
  const std::string made = target + ".new";
  platform::DeleteFile(made);
  C_OpenPackage package(m_packageService->NewPackage(1));
  if (!package || !package->Create(made.c_str())) return fail("it cannot be created.");
  for (int32_t i = 0; i < files->GetCount(); ++i) {
    const char* file = files->GetAt(i);
    // An empty entry (no synthesis library) and a missing file (reported by
    // the lock) have nothing to pack.
    if (!file || !*file || !platform::FileExists(file)) continue;
    if (!package->AddFile(file)) {
      package.Close();
      platform::DeleteFile(made);
      return fail(std::string("the file ") + file + " cannot be added.");
    }
  }
  if (!package.Close() || !platform::MoveFile(made, target)) {
    platform::DeleteFile(made);
    return fail("it cannot be written.");
  }
  return 1;
}

// ---- Unpack and restore ----------------------------------------------------------------------

int32_t C_IDEBuildK640::RestoreFile(const char* source, const char* destination,
                                    int32_t makeWritable) {
  if (!source || !destination) return 1;
  bool copy = true;
  if (platform::PathFileExists(destination)) {
    if (FilesSame(source, destination)) {
      copy = false;
    } else {
      C_CUString text;
      text.Format("File '%s' exists. Replace it with original file?", destination);
      copy = platform::MessageBox(m_hwndOwner, text.GetText(), "Builder",
                                  platform::MB_YESNO | platform::MB_ICONQUESTION) == platform::IDYES;
    }
  }
  if (copy) {
    if (platform::FileExists(destination)) platform::SetReadOnly(destination, false);
    // A restore that did not happen is said, so that an unlock never
    // reports a file restored that is not.
    if (!platform::CopyFile(source, destination, false)) {
      SendLineF(OUTPUT_ERROR, "The file %s could not be restored from %s.", destination, source);
    }
  }
  if (makeWritable && platform::FileExists(destination)) platform::SetReadOnly(destination, false);
  return 1;
}

int32_t C_IDEBuildK640::UnpackLockedProject(int32_t makeWritable) {
  if (!LoadPackageService()) return 0;
  const C_CUString packagePath = GetLockedPackagePath();
  const C_CUString folder = C_CUFilePath(packagePath.GetText()).GetFolder();
  C_OpenPackage package(m_packageService->NewPackage(1));
  if (!package || !package->Open(packagePath.GetText())) return 0;
  // Only files the project lists now are restored: a package entry cannot
  // name any other file.
  C_CUStringList listed;
  CollectProjectFiles(listed);
  const int32_t count = package->GetEntryCount();
  for (int32_t i = 0; i < count; ++i) {
    const uint16_t index = static_cast<uint16_t>(i);
    I_BundleEntry* entry = package->GetEntry(index);
    if (!entry) return 0;
    char name[kBundleTextSize] = {};
    char original[kBundleTextSize] = {};
    entry->GetFileName(name, sizeof name);
    entry->GetOriginalPath(original, sizeof original);
    if (!IsPlainFileName(name)) {
      SendLineF(OUTPUT_WARNING, "The package entry %s is not a plain file name; it is left out.", name);
      continue;
    }
    const C_CUString extracted = folder + name;
    if (platform::FileExists(extracted)) {
      platform::SetReadOnly(extracted, false);
      platform::DeleteFile(extracted);
    }
    if (!package->ExtractEntry(index, folder.GetText())) return 0;
    if (FindStringInList(original, &listed) < 0) {
      SendLineF(OUTPUT_WARNING, "The package entry %s names %s, which the project does not list; it is left out.",
                name, original);
      continue;
    }
    RestoreFile(extracted.GetText(), original, makeWritable);
  }
  return 1;
}

int32_t C_IDEBuildK640::UnlockProject() {
  m_locked = 0;
  UnpackLockedProject(1);
  for (int32_t kind : {kFolderInternalSource, kFolderInternalResource, kFolderTemplate}) {
    if (I_BuildFolder* folder = GetFolderOfKind(kind)) folder->SetLocked(0);
  }
  if (!m_currentOptions) return 0;
  const C_CUString name = C_CUFilePath(m_currentOptions->m_synthLibFile.GetText()).GetFileName();
  bool listed = false;
  I_ChipInfoService* service = GetChipInfoService();
  if (I_ChipItem* item = service ? service->FindChipItem(m_chipNameCopy.GetText()) : nullptr) {
    I_ChipInfo* info = QueryServiceInterface4(item);
    listed = info && info->FindSynthLibrary(name.GetText()) != nullptr;
    item->Release();
  }
  if (!listed) {
    C_CUString text;
    text.Format("%s not support now, Please check it", name.GetText());
    platform::MessageBox(m_hwndOwner, text.GetText(), "Builder", platform::MB_OK | platform::MB_ICONERROR);
    return 0;
  }
  C_CUString folder;
  C_LibFileGroups(m_libraryPath.GetText(), m_chipNameCopy.GetText()).GetLibraryFolder(folder);
  m_currentOptions->m_synthLibFile = folder + name;
  return 1;
}

// ---- The CueWeave builder's refresh ---------------------------------------------------------

int32_t C_IDEBuildK640::RefreshCueWeaveBuilder() {
  const C_LibFileGroups groups(m_libraryPath.GetText(), m_chipNameCopy.GetText());
  C_CUString source, destination;
  groups.GetCwfTextFile(m_projectPath.GetText(), source, destination);
  const C_CUString folder = C_CUFilePath(m_libraryPath.GetText()).GetFolder();
  C_LoadedService<I_CueWeaveBuilder> builder = LoadCueWeaveService(folder.GetText(), m_hwndOwner, 1);
  if (!builder || !builder->Open(m_hwndOwner, GetChipText().GetText())) return 0;
  return builder->MakeProjectFile(m_projectData, source.GetText(), destination.GetText(), 0) ? 1 : 0;
}
