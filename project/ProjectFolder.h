// The folder settings writer: one folder object's file lists into the
// project's settings store. The host owns the folders and their
// descriptor (the standard sub-folder names of the folder's kind); the
// build and the host write the lists through this class.
//
// Store operations used (the settings store's slots 6 and 7): a string list
// under numbered keys (section, key, list, three flags) and an integer
// (section, key, value, flag); each answers non-zero on success. The first
// refused write ends the operation; nothing written before is undone.
#pragma once
#include "common/CUStringList.h"
#include "interfaces/host/HostObjects.h"

#include <string>
#include <vector>

// The standard sub-folders of a folder kind, in order; the folder's
// further sub-folders are its user sub-folders.
struct S_FolderDescriptor {
  std::vector<std::string> standardSubFolders;
};

class C_ProjectFolder {
 public:
  // Both are borrowed; a null descriptor writes nothing.
  C_ProjectFolder(I_BuildFolder* folder, const S_FolderDescriptor* descriptor)
      : m_folder(folder), m_descriptor(descriptor) {}

  // In order: the folder's files ("File"), its user sub-folder names
  // ("UserSubFolder"), with sub-projects the active sub-folder index
  // ("ActiveSubFolder", counted from 0), then each sub-folder's files under
  // the section "<folder> - <sub-folder>", standard sub-folders first; the
  // walk stops at the first sub-folder without a file list. True when every
  // write was taken.
  bool WriteSettings(I_BuildSettingsStore* store);
  // The folder's own files under the section ("File1", "File2", ...).
  bool WriteFileList(I_BuildSettingsStore* store, const char* section);

 private:
  bool WriteList(I_BuildSettingsStore* store, const std::string& section, I_CUStringList* files);

  I_BuildFolder* m_folder;
  const S_FolderDescriptor* m_descriptor;
};
