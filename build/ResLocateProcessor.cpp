/*
 * Writes a project's instrument table source through an outside generator library and remembers
 * which instrument file is to be read by default. GenerateIDTableAsm loads the library, calls its
 * export and frees it within the one call, so no handle outlives it, and a missing library or
 * export shows a box and gives 0. The two methods share no state: the file chosen in
 * UseDefaultIdtFile is not passed to the generator.
 */
#include "build/ResLocateProcessor.h"

#include "interfaces/host/HostObjects.h"
#include "interfaces/outside/IdtforgeApi.h"
#include "platform/File.h"
#include "platform/Module.h"
#include "platform/MessageBox.h"

C_ResLocateProcessor::C_ResLocateProcessor(I_ModuleStatInfoMgr* projectData,
                                           I_BuildProject* project, platform::HWND owner,
                                           const char* libraryFolder)
    : m_projectData(projectData), m_project(project), m_owner(owner), m_libraryFolder(libraryFolder) {}

int32_t C_ResLocateProcessor::GenerateIDTableAsm(const char* sourcePath, int32_t systemClock,
                                                 uint8_t divisorIndex, uint8_t dividerCode,
                                                 const char* userConfiguration) {
  const C_CUString path = m_libraryFolder + kIdtforgeLibrary;
  platform::HMODULE library = platform::LoadLibrary(path.GetText());
  if (!library) {
    C_CUString text;
    text.Format("Load '%s' failed !!", path.GetText());
    platform::MessageBox(m_owner, text.GetText(), "Assembler Wrapper", platform::MB_OK);
    return 0;
  }
  auto entry = platform::GetProc<GenerateIDTableAsmFileFn>(library, kIdtforgeEntry);
  if (!entry) {
    platform::FreeLibrary(library);
    platform::MessageBox(m_owner, "Get process address of 'GenerateIDTable' failed !!", "Idtforge",
                         platform::MB_OK);
    return 0;
  }
  // The export gets an empty string in place of a null chip name or configuration path, and the
  // project itself may be null.
  const char* chip = m_project && m_project->GetChipName() ? m_project->GetChipName() : "";
  const int32_t result = entry(chip, systemClock, sourcePath, m_projectData, m_instrumentSet,
                               divisorIndex, dividerCode, userConfiguration ? userConfiguration : "");
  platform::FreeLibrary(library);
  return result;
}

int32_t C_ResLocateProcessor::UseDefaultIdtFile(const char* path) {
  if (!path || !*path || !platform::FileExists(path)) return 0;
  m_instrumentTableFile = path;
  return 1;
}
