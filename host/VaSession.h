// One run of VaCmd on one project: load the project file, load the build
// library from the tool folder, create the build object, attach it, open
// the project, run one command, save when asked, release. Each step prints
// what went wrong through the output window and answers an exit code:
// 0 success, 1 failure, 2 bad usage.
#pragma once
#include "common/CUIniFile.h"
#include "host/VaCmdLine.h"
#include "host/VaEnvironment.h"
#include "host/VaHost.h"
#include "host/VaProject.h"
#include "interfaces/host/BuildInterface.h"
#include "platform/File.h"
#include "platform/Module.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

constexpr int kVaExitOk = 0;
constexpr int kVaExitFailed = 1;
constexpr int kVaExitUsage = 2;

class C_VaSession {
 public:
  // toolFolder: where B720x.so and the outside libraries lie (VaCmd's own
  // folder), ending in a separator.
  C_VaSession(const S_VaCmdLine& options, std::string toolFolder, FILE* out, FILE* err);
  ~C_VaSession();
  C_VaSession(const C_VaSession&) = delete;
  C_VaSession& operator=(const C_VaSession&) = delete;

  // Reads the project file, creates and attaches the build object and opens
  // the project (slots 1 and 3). An exit code: 0 when the project is open.
  int Open();
  // Runs the command of the options; its exit code.
  int RunCommand();
  // The build's settings into the project file (slot 4), then the file to
  // disk (through a temporary file). 0, or 1 with an error line.
  int Save();
  // Releases the build object (slot 0) and frees the library.
  void Close();

  I_Build3* GetBuild() const { return m_build; }
  C_CUIniFile& GetProjectFile() { return m_projectFile; }
  C_VaOutputWindow& GetWindow() { return m_window; }
  C_VaEnvironment* GetEnvironment() const { return m_environment.get(); }
  C_VaProject& GetProject() { return m_project; }
  // The project-information hub handed to the build (after Open).
  C_ModuleStatInfoMgr& GetHub() { return m_host->GetHub(); }

 private:
  int LoadProjectFile();
  int CreateBuildObject();
  int RunCompile();
  // `build`: the build runs only when the build object asks for it (or its
  // check sent an error line); otherwise "<project>: up to date.".
  int RunBuildIfNeeded();
  // Build (slot 8); the build state's marks are cleared only by a good one.
  // While it runs, the record on disk carries the relink mark: a build
  // that fails, is stopped or is killed leaves it, so that the next
  // process builds again instead of taking its outputs for current.
  int32_t RunBuild(int32_t rebuildAll);
  // "<project name><extension>" in the project's intermediate folder.
  std::string IntermediateFileOfProject(const char* extension);
  // The dependency record of the project: "<name>.dep" in the intermediate
  // folder.
  std::string DependencyRecordPath();
  // The folders that a translation looks for an include in, after the
  // source's own folder, in the build's order.
  std::vector<std::string> IncludeSearchFolders();
  // After a build: the record keeps the inputs' identities when it
  // succeeded; the marks of changed inputs end either way.
  void KeepOrForgetInputs(int32_t built);
  // After an opening that saved the project file (a converted older
  // layout), writes the folders' changed file lists into the saved file.
  int KeepFileListsOfASavedOpening(const std::string& projectPath,
                                   const platform::FileTime* before);
  // Writes the changed folders' file lists into the project file and saves it.
  int SaveWithFileLists(C_CUIniFile& projectFile);
  // After a command that opened the project for the build and ran it
  // without --save: the files that the opening or the build added to (or
  // removed from) the project's folders, such as a template it copied, are
  // written into the project file as the IDE's save of the project would
  // keep them; nothing else of the file changes. True when the file was
  // saved; a project file whose permissions keep it from writing keeps its
  // lists, with a warning. False with an error line when the save failed
  // (`failed`).
  bool KeepFolderLists(bool& failed);
  // After a command that built, cleaned or compiled: KeepFolderLists (not
  // with --save, which saves the whole project), then the dependency
  // record. False when the lists' save failed.
  bool KeepFolderListsAndRecord();
  // Writes the record when it changed (always: in any case); a warning
  // line when it cannot be written.
  void SaveDependencyRecord(bool always = false);
  // The translations ("<include>.APP", beside it) of the includes that the
  // record names inside the project's folder: no folder lists an include,
  // so the build's clean does not know them. -1 when one was not deleted.
  int32_t RemoveIncludeTranslations();
  // The includes that the record names whose folders lie, resolved, in the
  // project's folder.
  std::vector<std::string> RecordedIncludesInProject();
  // Removes the temporaries that the atomic writes of a run that was killed
  // left in the folders a build writes: the project folder, the
  // intermediate folder and its folders' output folders, and the folders of
  // the sources and includes (their translations lie beside them). A
  // temporary of a target that is not written again would stay for good.
  void RemoveStaleTemporaries();
  // The options and mask-option commands (host/VaOptions.cpp).
  int RunOptions();
  int RunMaskOption();
  // Hands the window's posted messages to it after each call into the build.
  void AfterCall();
  void Error(const std::string& text);

  S_VaCmdLine m_options;
  std::string m_toolFolder;
  C_VaOutputWindow m_window;
  C_CUIniFile m_projectFile;
  C_VaProject m_project;
  std::unique_ptr<C_VaEnvironment> m_environment;
  std::unique_ptr<C_VaHost> m_host;
  platform::HMODULE m_library = nullptr;
  I_Build3* m_build = nullptr;
  // The record on disk carries marks that the state's do not: it is
  // written again whatever changed.
  bool m_recordMarkedAhead = false;
  // From the opening of a project to build to the end of the build (or of
  // the check that finds none needed), each file's information is read
  // from the disk once: the opening looks at every sound, and the check and
  // the build at them again.
  std::unique_ptr<platform::FileInfoScope> m_openingLooks;
};

// Whether the command writes into the project (builds, cleans, compiles or
// saves): it then holds the project's lock (VaProjectLock.h) while it runs.
bool VaCommandWritesIntoProject(const S_VaCmdLine& options);

// The whole run of a parsed command line (not help or version): open, run,
// save when asked, close. The exit code. `processEnds`: the caller ends the
// process next, so the closed session's memory is left to that end rather
// than freed.
int RunVaCmd(const S_VaCmdLine& options, const std::string& toolFolder, FILE* out, FILE* err,
             bool processEnds = false);
