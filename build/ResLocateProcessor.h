// The build's resource-locate processor, in the form that the instrument
// table (IDT) step needs so far: the call of the outside IDT generator
// library, and the default instrument file that the instrument check is to
// read. The processor belongs to the build object, which creates it on
// first use and frees it with itself.
#pragma once
#include "common/CUString.h"
#include "platform/Window.h"

#include <cstdint>

class I_ModuleStatInfoMgr;
class I_BuildProject;

class C_ResLocateProcessor {
 public:
  // projectData, project, owner: borrowed from the build object (any may be
  // null). libraryFolder: where the outside libraries lie, with its
  // trailing separator.
  C_ResLocateProcessor(I_ModuleStatInfoMgr* projectData, I_BuildProject* project,
                       platform::HWND owner, const char* libraryFolder);
  C_ResLocateProcessor(const C_ResLocateProcessor&) = delete;
  C_ResLocateProcessor& operator=(const C_ResLocateProcessor&) = delete;

  // Loads the IDT generator library by its full path for this call and lets
  // it write the table source at sourcePath for the project's chip, the
  // clock, the two bytes and the user-configuration path; frees it again.
  // The export's result (non-zero: the source was written); 0 after a box
  // when the library or its export is missing.
  int32_t GenerateIDTableAsm(const char* sourcePath, int32_t systemClock, uint8_t divisorIndex,
                             uint8_t dividerCode, const char* userConfiguration);
  // Makes the file the instrument table that the instrument check reads: 1
  // when it names a readable file, else 0 and the earlier table stays.
  int32_t UseDefaultIdtFile(const char* path);
  // The instrument table file chosen last (empty: none).
  const char* GetInstrumentTableFile() const { return m_instrumentTableFile.GetText(); }

 private:
  I_ModuleStatInfoMgr* m_projectData;
  I_BuildProject* m_project;
  platform::HWND m_owner;
  C_CUString m_libraryFolder;
  void* m_instrumentSet = nullptr;  // the resource manager's; none before it is built
  C_CUString m_instrumentTableFile;
};
