// The host objects of VaCmd around one project: the output window that
// prints every line and hands it back to the build's counter, the build
// state, the paths object, and the host itself (Attach's argument) with its
// project-information hub.
#pragma once
#include "common/OutputLine.h"
#include "host/VaEnvironment.h"
#include "host/VaProject.h"
#include "interfaces/host/BuildInterface.h"
#include "interfaces/host/ProgramInfo.h"
#include "platform/Window.h"
#include "project/ModuleStatInfoMgr.h"

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

// Set by the SIGINT handler; read on the host's thread only.
extern volatile std::sig_atomic_t g_vaStopRequested;

// Prints each output line as "file(line): text" (errors and warnings to the
// error stream) and hands it at once to the build's message counter. After
// Ctrl-C it asks the build to stop at the next line, so that a long build
// sees the request without any call from the signal handler.
class C_VaOutputWindow final : public platform::Window {
 public:
  C_VaOutputWindow(FILE* out, FILE* err, bool quiet) : m_out(out), m_err(err), m_quiet(quiet) {}

  void SetBuild(I_Build* build) { m_build = build; }
  FILE* Out() const { return m_out; }
  // Asks the build to stop when Ctrl-C was pressed and it has not been told.
  void PassStopRequest();
  int32_t GetErrorLines() const { return m_errorLines; }
  int32_t GetWarningLines() const { return m_warningLines; }
  void ResetCounts() { m_errorLines = m_warningLines = 0; }
  // Every error line printed since the window was made; ResetCounts leaves
  // it.
  int32_t GetErrorLinesInAll() const { return m_errorLinesInAll; }
  // How many "project files changed" notices the build sent.
  int32_t GetFilesChangedNotices() const { return m_filesChangedNotices; }

  // Prints a line of VaCmd itself, in the same form.
  void Print(int kind, const std::string& text);
  // The last program-information record the build sent since the last
  // TakeProgramInfo (copied: the build reuses its buffer); null when none
  // came. Taking it forgets it.
  std::unique_ptr<tagProgramInfo> TakeProgramInfo() { return std::move(m_programInfo); }

  platform::LRESULT WindowProc(platform::UINT msg, platform::WPARAM wParam,
                               platform::LPARAM lParam) override;

 private:
  FILE* m_out;
  FILE* m_err;
  bool m_quiet;
  I_Build* m_build = nullptr;
  bool m_stopPassed = false;
  int32_t m_errorLines = 0;
  int32_t m_errorLinesInAll = 0;
  int32_t m_warningLines = 0;
  int32_t m_filesChangedNotices = 0;
  std::unique_ptr<tagProgramInfo> m_programInfo;
};

// The record's cells as text lines, row by row: the headline first
// ("Program information: <text>"), then each row with its cells' texts at
// their columns (a usage bar's text in brackets, a colour swatch as "#").
// Only cells 0 .. count - 1 are read; texts are read up to their field's
// end even without a terminator.
std::vector<std::string> VaFormatProgramInfo(const tagProgramInfo& record);

// The build state's marks: operation 1 or 2 with a non-zero value marks
// every source for reassembly or the program for a new link. The mark
// queries (13, 17) and the forcing queries (23, 24) answer them. VaCmd
// keeps them in the dependency record, so that a later process sees them.
class C_VaBuildState final : public I_BuildState {
 public:
  void SetBuildNeeded(int32_t needed) override { m_buildNeeded = needed; }      // 0
  void SetRebuildNeeded(int32_t needed) override { Set(m_marks.reassemble, needed); }  // 1
  void SetRelinkNeeded(int32_t needed) override { Set(m_marks.relink, needed); }  // 2
  void OnBuildDone(int32_t) override { ++m_buildsDone; }                        // 5
  int32_t HasChangedFiles() override { return m_marks.reassemble ? 1 : 0; }     // 13
  int32_t HasChangedSettings() override { return m_marks.relink ? 1 : 0; }      // 17
  int32_t ForcesKind1() override { return m_marks.reassemble ? 1 : 0; }         // 23
  int32_t ForcesKind2() override { return m_marks.relink ? 1 : 0; }             // 24

  const S_VaBuildMarks& GetMarks() const { return m_marks; }
  // Replaces the marks (those of the record); `changed` tells whether they
  // differ from what the record holds.
  void SetMarks(const S_VaBuildMarks& marks, bool changed) {
    m_marks = marks;
    m_marksChanged = changed;
  }
  bool MarksChanged() const { return m_marksChanged; }

  int32_t m_buildNeeded = 0;
  int32_t m_buildsDone = 0;

 private:
  void Set(bool& mark, int32_t value) {
    if (mark != (value != 0)) m_marksChanged = true;
    mark = value != 0;
  }
  S_VaBuildMarks m_marks;
  bool m_marksChanged = false;
};

// System include and library folders: VaCmd's "include" and "lib" folders
// beside it, when they exist.
class C_VaPaths final : public I_BuildPaths {
 public:
  explicit C_VaPaths(const std::string& toolFolder);
  int32_t GetIncludeFolders(char* buffer, int32_t bufferSize) override;  // 0
  int32_t GetLibraryFolders(char* buffer, int32_t bufferSize) override;  // 1
  uint32_t GetAsmFlags() override { return 0; }                          // 2

 private:
  C_CUStringList m_includeFolders;
  C_CUStringList m_libraryFolders;
};

class C_VaHost final : public I_BuildHost {
 public:
  C_VaHost(C_VaProject& project, C_VaEnvironment& environment, C_VaOutputWindow& window,
           const std::string& toolFolder);

  platform::HWND GetOwnerWindow() override { return &m_window; }              // 0
  I_BuildProject* GetProject() override { return &m_project; }                // 1
  I_BuildPaths* GetPaths() override { return &m_paths; }                      // 2
  I_BuildState* GetBuildState() override { return &m_state; }                 // 3
  int32_t GetSubProjectFolder(char* buffer, int32_t flag) override;           // 4
  int32_t GetOutputPath(const char* source, const char* extension, char* buffer,
                        const char* folderDisplayName) override;              // 5
  int32_t RemoveOutputsOfList(I_CUStringList* baseNames, const char* extensions, int32_t mode,
                              const char* folderDisplayName) override;        // 7
  int32_t RemoveOutputs(const char* baseName, const char* extensions, int32_t mode,
                        const char* folderDisplayName) override;              // 8
  int32_t RegisterOutput(const char* path, const char* extension, int32_t mode,
                         const char* folderDisplayName) override;             // 12
  I_ModuleStatInfoMgr* GetProjectData() override { return &m_hub; }           // 13
  // 14: kept as the build gives it ("Code_Release" or "Code_Release\\<name>").
  void SetReleaseFolder(const char* text) override { m_releaseFolder = text ? text : ""; }

  C_ModuleStatInfoMgr& GetHub() { return m_hub; }
  // The release folder text of the active definition file; empty until
  // the build names one.
  const std::string& GetReleaseFolder() const { return m_releaseFolder; }
  C_VaBuildState& GetState() { return m_state; }

 private:
  // The output folder of a folder's files: the intermediate folder, then
  // the display name's folder when one is given.
  std::string OutputFolder(const char* folderDisplayName) const;
  // The project file or the source of the project that the path names
  // (VaSamePath), or "" when it names neither; `canonical` is the path's
  // VaCanonicalPath, resolved once by the caller for every folder asked.
  std::string ProjectFileAt(const std::string& canonical) const;
  // The project file's canonical path, resolved once for the project
  // path it was resolved from.
  mutable std::string m_projectCanonical;
  mutable std::string m_projectCanonicalOf;
  // The folders of the outputs and sources that RemoveOutputs resolved:
  // the build's output folders and its sources' folders, which the build
  // itself never moves or replaces.
  VaFolderPaths m_outputFolders;

  C_VaProject& m_project;
  C_VaEnvironment& m_environment;
  C_VaOutputWindow& m_window;
  C_VaPaths m_paths;
  C_VaBuildState m_state;
  C_ModuleStatInfoMgr m_hub;
  std::string m_releaseFolder;
};
