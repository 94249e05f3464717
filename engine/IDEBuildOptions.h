// The linker and library options of a project: the output base name, the
// map and list file switches and the library names of the program (UP) and
// of the sub-program (SP) link, the library version and the melody file
// name, kept in the project file's sections "Project", "UPLinker" and
// "SPLinker". The family's build options (C_IDEBuildOptionsK640) extend it.
//
// The fields are public: the build's steps read and set them directly, the
// option pages edit a copy of them.
#pragma once
#include "common/CUString.h"
#include "common/CUStringList.h"
#include "interfaces/host/BuildInterface.h"

#include <cstdint>

class C_IDEBuildOptions : public I_BuildOptions {
 public:
  C_IDEBuildOptions() = default;
  C_IDEBuildOptions(const C_IDEBuildOptions&) = delete;

  // Copies every field (used for the edited copy of the option pages).
  C_IDEBuildOptions& operator=(const C_IDEBuildOptions& other);

  // The project name into the melody file name and both linked file names.
  int32_t SetFileNames(const char* projectName) override;
  // Reads "Project", "UPLinker" and "SPLinker"; missing keys take their
  // defaults. Always 1.
  int32_t Load(I_BuildSettingsStore* store) override;
  // Writes them back; 0 at the first write that the store refuses.
  int32_t Save(I_BuildSettingsStore* store) override;
  I_BuildOptions* DeletingDestructor(uint32_t flags) override;
  void Release() override { DeletingDestructor(1); }

  C_CUString m_upLinkedFileName;      // the output base name
  int32_t m_upMapFile = 0;
  int32_t m_upListFile = 1;
  C_CUStringList m_upLibraryNames;
  int32_t m_libraryVersion = 0x10000;
  C_CUString m_spLinkedFileName;
  int32_t m_spMapFile = 0;
  int32_t m_spListFile = 0;
  C_CUStringList m_spLibraryNames;
  C_CUString m_melodyFileName;

 protected:
  // Reached through DeletingDestructor (or Release) only.
  virtual ~C_IDEBuildOptions() = default;
};
