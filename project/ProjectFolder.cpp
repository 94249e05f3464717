/*
 * Turns one folder object into a group of sections in the settings store. WriteSettings writes the
 * folder's own section first, its files going through WriteFileList, and then one section per
 * sub-folder; all file lists end up in WriteList. Nothing is kept between calls, so each call
 * reads the folder and its descriptor afresh.
 */
#include "project/ProjectFolder.h"

#include "common/CUIniFile.h"

bool C_ProjectFolder::WriteList(I_BuildSettingsStore* store, const std::string& section,
                                I_CUStringList* files) {
  return store->SetStringList(section.c_str(), "File", files, 1, 1, 1) != 0;
}

bool C_ProjectFolder::WriteFileList(I_BuildSettingsStore* store, const char* section) {
  if (!store || !m_folder || !section) return false;
  C_CUStringList files;
  m_folder->GetFiles(&files);
  return WriteList(store, section, &files);
}

bool C_ProjectFolder::WriteSettings(I_BuildSettingsStore* store) {
  if (!store || !m_folder || !m_descriptor) return false;
  const std::string name = m_folder->GetName() ? m_folder->GetName() : "";
  if (!WriteFileList(store, name.c_str())) return false;

  const int32_t count = m_folder->GetSubFolderCount();
  const int32_t standard = static_cast<int32_t>(m_descriptor->standardSubFolders.size());
  C_CUStringList userNames;
  std::vector<std::string> subNames = m_descriptor->standardSubFolders;
  // With 2 standard names and a folder count of 5, indexes 2, 3 and 4 are user sub-folders.
  // subNames then holds 5 names, each at its sub-folder's index, which the last loop relies on.
  for (int32_t index = standard; index < count; ++index) {
    const char* sub = m_folder->GetSubFolderName(index);
    userNames.Add(sub ? sub : "");
    subNames.push_back(sub ? sub : "");
  }
  if (!store->SetStringList(name.c_str(), "UserSubFolder", &userNames, 1, 0, 1)) return false;
  if (m_folder->HasSubProjects() &&
      !store->SetInt(name.c_str(), "ActiveSubFolder", m_folder->GetSelectedSubFolder(), 1)) {
    return false;
  }
  for (size_t index = 0; index < subNames.size(); ++index) {
    I_CUStringList* files = m_folder->GetSubFolderFiles(static_cast<int32_t>(index));
    if (!files) break;
    if (!WriteList(store, name + " - " + subNames[index], files)) return false;
  }
  return true;
}
