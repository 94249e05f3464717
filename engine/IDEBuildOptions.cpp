/*
 * Moves the linker and library options between the object's public fields and the sections
 * "Project", "UPLinker" and "SPLinker" of a settings store. Load and Save both answer 0 for a null
 * store, which a derived class can test before it goes on to keys of its own. Assignment replaces
 * the target's texts, switches and lists with those of the source. Destruction goes through
 * DeletingDestructor, since the destructor itself is protected.
 */
#include "engine/IDEBuildOptions.h"

#include "common/CUMsgHandler.h"
#include "common/CUString.h"

namespace {

constexpr const char* kProject = "Project";
constexpr const char* kUPLinker = "UPLinker";
constexpr const char* kSPLinker = "SPLinker";

// A missing key reads as empty; it is not an error, so nothing is shown.
C_CUString ReadText(I_BuildSettingsStore* store, const char* section, const char* key) {
  const char* text = store->GetString(section, key, 0, REPORT_SILENT);
  return C_CUString(text);
}

// Empties the list, then appends the numbered keys key1, key2, ...
void ReadList(I_BuildSettingsStore* store, const char* section, const char* key,
              C_CUStringList& list) {
  // Emptied before the read, so when the store has no list the result is an empty one and not the
  // names of an earlier Load.
  list.RemoveAll();
  if (I_CUStringList* read = store->GetStringList(section, key, 0, 1)) list.AddList(read);
}

void CopyList(C_CUStringList& target, const C_CUStringList& source) {
  // AddList appends, so without this the target would keep its old names in front of the copied
  // ones.
  target.RemoveAll();
  target.AddList(&source);
}

}  // namespace

C_IDEBuildOptions& C_IDEBuildOptions::operator=(const C_IDEBuildOptions& other) {
  // Without this test a self-assignment would reach CopyList with target and source the same, and
  // the list would be emptied before it is read.
  if (this == &other) return *this;
  m_upLinkedFileName = other.m_upLinkedFileName;
  m_upMapFile = other.m_upMapFile;
  m_upListFile = other.m_upListFile;
  CopyList(m_upLibraryNames, other.m_upLibraryNames);
  m_libraryVersion = other.m_libraryVersion;
  m_spLinkedFileName = other.m_spLinkedFileName;
  m_spMapFile = other.m_spMapFile;
  m_spListFile = other.m_spListFile;
  CopyList(m_spLibraryNames, other.m_spLibraryNames);
  m_melodyFileName = other.m_melodyFileName;
  return *this;
}

int32_t C_IDEBuildOptions::SetFileNames(const char* projectName) {
  const C_CUString name(projectName);
  m_melodyFileName = name;
  m_upLinkedFileName = name;
  m_spLinkedFileName = name;
  return 1;
}

int32_t C_IDEBuildOptions::Load(I_BuildSettingsStore* store) {
  if (!store) return 0;
  // Taken from the store's own file name; it is the fallback for an empty melody file name and the
  // linked name of version "1.0" projects.
  const C_CUString projectName = C_CUFilePath(store->GetFileName()).GetName();

  C_CUString version = ReadText(store, kProject, "Version");
  // A file without the key counts as "1.0" and so takes the project-name branch below.
  if (version.empty()) version = "1.0";

  m_melodyFileName = ReadText(store, kProject, "MelodyFileName");
  if (m_melodyFileName.empty()) m_melodyFileName = projectName;

  // Projects of the first version named their output after the project.
  m_upLinkedFileName = ReadText(store, kUPLinker, "LinkedFileName");
  // This overrides a stored name too. With any other version the stored text stands, even when it
  // is empty.
  if (version == "1.0") m_upLinkedFileName = projectName;
  m_upMapFile = store->GetInt(kUPLinker, "IsMapFile", 0);
  m_upListFile = 1;
  ReadList(store, kUPLinker, "LibraryName", m_upLibraryNames);

  m_spLinkedFileName = ReadText(store, kSPLinker, "LinkedFileName");
  m_spMapFile = store->GetInt(kSPLinker, "IsMapFile", 0);
  m_spListFile = 1;
  ReadList(store, kSPLinker, "LibraryName", m_spLibraryNames);

  m_libraryVersion = store->GetInt(kProject, "LibraryVersion", 0x10000);
  return 1;
}

int32_t C_IDEBuildOptions::Save(I_BuildSettingsStore* store) {
  // The && chain stops at the first refused write. Keys written before it stay written, and those
  // after it are not tried.
  if (!store) return 0;
  // "Version" is read but never written: it belongs to whoever made the file.
  return store->SetString(kProject, "MelodyFileName", m_melodyFileName.GetText(), 1, 0, 1) &&
         store->SetString(kUPLinker, "LinkedFileName", m_upLinkedFileName.GetText(), 1, 0, 1) &&
         store->SetInt(kUPLinker, "IsMapFile", m_upMapFile, 1) &&
         store->SetInt(kUPLinker, "IsListFile", m_upListFile, 1) &&
         store->SetStringList(kUPLinker, "LibraryName", &m_upLibraryNames, 1, 0, 1) &&
         store->SetString(kSPLinker, "LinkedFileName", m_spLinkedFileName.GetText(), 1, 0, 1) &&
         store->SetInt(kSPLinker, "IsMapFile", m_spMapFile, 1) &&
         store->SetInt(kSPLinker, "IsListFile", m_spListFile, 1) &&
         store->SetStringList(kSPLinker, "LibraryName", &m_spLibraryNames, 1, 0, 1) &&
         store->SetInt(kProject, "LibraryVersion", m_libraryVersion, 1);
}

// Bit 0 of flags decides who frees the memory. With 1, as Release passes, the object is deleted
// and null returned; with 0 only the destructor runs and the caller gets the storage back. The
// destructor is virtual, so a derived object is fully destroyed either way.
I_BuildOptions* C_IDEBuildOptions::DeletingDestructor(uint32_t flags) {
  if (flags & 1) {
    delete this;
    return nullptr;
  }
  this->~C_IDEBuildOptions();
  return this;
}
