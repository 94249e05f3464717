/*
 * Carries the common part of a build: it binds to the host's objects, assembles sources through a
 * tool library loaded for the chip, finds out what is out of date and removes outputs. Attach has
 * to come first, since chip, project path, window and host are read from members it fills. For
 * each file a path from the host and an AsmParamBlock go to the library, and m_runningLibrary
 * holds that library so that Stop can reach it. CountMessage keeps the counts and sets
 * m_limitReached, which with m_cancel ends a list of files early.
 */
#include "engine/BuildBase.h"

#include "engine/BuildStrings.h"
#include "common/CULoadDll.h"
#include "common/CUUtil.h"
#include "common/OutputLine.h"
#include "interfaces/tools/AsmParamBlock.h"
#include "project/ModuleStatInfoMgr.h"

#include "common/MsgBoxEx.h"
#include "platform/File.h"
#include "platform/Path.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <string>
#include <string_view>
#include <cstdarg>
#include <cstring>
#include <memory>
#include <new>
#include <sys/stat.h>
#include <unordered_set>
#include <utility>
#include <vector>

namespace {

constexpr const char* kBuilderCaption = "Builder";

// Copies a text that the caller has checked to fit; the field keeps its NUL.
void CopyField(char* field, size_t fieldSize, const char* text) {
  if (!text) text = "";
  // strncpy also fills the rest of the field with NULs, so nothing of an earlier, longer text
  // stays behind in a field that is used again.
  strncpy(field, text, fieldSize - 1);
  field[fieldSize - 1] = '\0';
}

// Reads a multi-string through the size-then-fill protocol. Callers
// allocate at least two bytes, so that an empty list (size 0, two NULs)
// still reads back as an empty text.
template <typename Reader>
void ReadMultiStringInto(std::vector<char>& buffer, Reader read) {
  // The first call asks for the size. The buffer then gets two bytes more than the reader is told
  // of, so that the text ends in two NULs even when the reader fills its whole share: a size of 10
  // makes a buffer of 12.
  int32_t size = read(nullptr, 0);
  if (size < 2) size = 2;
  buffer.assign(static_cast<size_t>(size) + 2, '\0');
  read(buffer.data(), size);
}

template <typename Reader>
std::vector<char> ReadMultiString(Reader read) {
  std::vector<char> buffer;
  ReadMultiStringInto(buffer, read);
  return buffer;
}

// Appends the texts of a multi-string read as ReadMultiString reads it.
template <typename Reader>
void AppendMultiString(C_CUStringList& list, Reader read) {
  std::vector<char> text = ReadMultiString(read);
  C_CUStringList items;
  MultiStringToStringList(text.data(), text.size(), &items);
  list.AddList(&items);
}

// The path as the file system finds it: each component in the case found
// on disk, "." and ".." steps and symbolic links resolved; a file that does
// not exist yet keeps its name after its resolved folder.
std::string CanonicalPath(const char* path) {
  std::string text = platform::ToNativePath(path ? path : "");
  if (text.empty()) return text;
  if (text[0] != '/') text = platform::GetCurrentDirectory() + text;
  text = platform::ResolvePathCase(text);
  char real[PATH_MAX];
  // realpath needs each component to exist, so it fails for an output still to be made. Then the
  // folder alone is resolved and the name put back: with /a a link to /b, the missing /a/new.o
  // gives /b/new.o.
  if (realpath(text.c_str(), real)) return real;
  text = platform::NormalizePath(text);
  const size_t slash = text.find_last_of('/');
  if (slash != std::string::npos && slash > 0 && realpath(text.substr(0, slash).c_str(), real)) {
    return std::string(real) + text.substr(slash);
  }
  return text;
}

}  // namespace

C_BuildBase::C_BuildBase(I_BuildEnv* environment) : m_env(environment) {}

C_BuildBase::~C_BuildBase() { FreeRunningLibrary(); }

// ---- Small helpers ----------------------------------------------------

const char* C_BuildBase::ProjectChipName() const {
  const char* chip = m_project ? m_project->GetChipName() : nullptr;
  return chip ? chip : "";
}

// The limit is 0 without a project. CountMessage raises its count before it compares, so a limit
// of 0 is not met there.
int32_t C_BuildBase::MaxErrors() const { return m_project ? m_project->GetMaxErrors() : 0; }

int32_t C_BuildBase::MaxWarnings() const { return m_project ? m_project->GetMaxWarnings() : 0; }

int32_t C_BuildBase::ProjectModeCode() const { return m_project ? m_project->GetModeCode() : 0; }

void C_BuildBase::SendLine(int kind, const char* text) const {
  SendOutputLine(m_hwndOwner, kind, text, nullptr, 0);
}

void C_BuildBase::SendLineF(int kind, const char* format, ...) const {
  va_list args;
  va_start(args, format);
  std::string text = FormatMessageTextV(format, args);
  va_end(args);
  SendLine(kind, text.c_str());
}

void C_BuildBase::SendFileLine(int kind, const char* file, const char* text) const {
  SendOutputLine(m_hwndOwner, kind, text, file, 0);
}

void C_BuildBase::SendEmptyLine() const { SendLine(OUTPUT_INFO, ""); }

void C_BuildBase::FreeRunningLibrary() {
  // The handle is forgotten only once the release succeeds, so a further call does nothing after a
  // success and tries again after a failure.
  if (m_runningLibrary && platform::FreeLibrary(m_runningLibrary)) m_runningLibrary = nullptr;
}

// A null text passes. The limit leaves out the closing NUL: with a limit of 10, ten characters
// pass and need a field of 11 bytes, which is why the fields are filled with a size of limit + 1.
int32_t C_BuildBase::CheckLength(const char* what, const char* text, size_t limit) const {
  if (!text || strlen(text) <= limit) return 1;
  // The reason first: a text that is too long would cut off what follows.
  SendLineF(OUTPUT_ERROR, "%s is longer than %zu characters: [%s]", what, limit, text);
  return 0;
}

int32_t C_BuildBase::CheckAsmTexts(const char* source, const char* output) {
  // The first text that is too long ends the chain, so one error line is sent and not one for
  // each.
  return CheckLength("Chip name", ProjectChipName(), kAsmChipMax) &&
         CheckLength("Project path", m_projectPath.GetText(), kAsmPathMax) &&
         CheckLength("Source path", source, kAsmPathMax) &&
         CheckLength("Output path", output, kAsmPathMax);
}

void C_BuildBase::GetSystemIncludeFolders(C_CUStringList& list) const {
  if (!m_paths) return;
  AppendMultiString(
      list, [this](char* buffer, int32_t size) { return m_paths->GetIncludeFolders(buffer, size); });
}

void C_BuildBase::AddToolLibraryFolders(C_CUStringList& list) const {
  if (!m_paths) return;
  AppendMultiString(
      list, [this](char* buffer, int32_t size) { return m_paths->GetLibraryFolders(buffer, size); });
}

void C_BuildBase::AddProjectLibraryFolders(C_CUStringList& list) const {
  if (m_project) m_project->AddLibraryFolders(&list);
}

void C_BuildBase::GetFolderOutputExtensions(I_BuildFolder* folder, C_CUStringList& list) {
  if (!folder) return;
  AppendMultiString(list, [folder](char* buffer, int32_t size) {
    return folder->GetOutputExtensions(buffer, size);
  });
}

void C_BuildBase::GetProjectIncludeFolders(C_CUStringList& list) const {
  if (!m_project) return;
  m_project->AddIncludeFolders(&list);
  m_project->AddMoreIncludeFolders(&list);
}

void C_BuildBase::ReadFolderExtensions(I_BuildFolder* folder, C_CUStringList& list) {
  std::vector<char> text = ReadMultiString([folder](char* buffer, int32_t size) {
    return folder->GetGeneratedExtensions(buffer, size);
  });
  MultiStringToStringList(text.data(), text.size(), &list);
}

// Takes the first folder whose name matches without regard to case. The environment itself keeps
// the place of the walk, so nothing inside the loop may start another one.
I_BuildFolder* C_BuildBase::FindFolderByName(const char* name) const {
  if (!m_env || !name) return nullptr;
  for (I_BuildFolder* folder = m_env->FirstFolder(); folder; folder = m_env->NextFolder()) {
    const char* folderName = folder->GetName();
    if (folderName && C_CUString(folderName).CompareNoCase(name) == 0) return folder;
  }
  return nullptr;
}

// ---- Lifetime and binding ---------------------------------------------

void C_BuildBase::Release() { DeletingDestructor(1); }

// With bit 0 the object is deleted and null comes back. Without it only the destructor runs, and
// the address returned is bare storage that the caller still has to free. Release passes 1, so the
// object must have come from new and is gone after that call.
I_Build3* C_BuildBase::DeletingDestructor(uint32_t flags) {
  if (flags & 1) {
    delete this;
    return nullptr;
  }
  this->~C_BuildBase();
  return this;
}

void C_BuildBase::TakeHostObjects(I_BuildHost* host, I_BuildProjectFile* projectFile) {
  // The pointers taken here are borrowed: nothing in this class deletes them, so they must stay
  // valid for as long as the build uses them.
  m_host = host;
  if (host) {
    m_hwndOwner = host->GetOwnerWindow();
    m_paths = host->GetPaths();
    m_project = host->GetProject();
    m_buildState = host->GetBuildState();
    m_projectData = host->GetProjectData();
  }
  m_projectPath = projectFile ? projectFile->GetFileName() : nullptr;
}

void C_BuildBase::BindMaskOption(const char* chipText) {
  I_BuildToolResolver* provider = GetMaskOptionProvider();
  if (!provider) return;
  m_maskOption.SetProvider(provider);
  m_maskOption.SetOwner(m_hwndOwner);
  m_maskOption.SetChip(chipText, 1);
}

void C_BuildBase::BindOptions() {
  m_options = GetOptions();
  if (m_options) m_options->SetFileNames(C_CUFilePath(m_projectPath.GetText()).GetName().GetText());
}

void C_BuildBase::Attach(I_BuildHost* host, I_BuildProjectFile* projectFile) {
  // This goes first: the chip name comes from m_project, the mask option needs m_hwndOwner, and
  // the options are named after m_projectPath.
  TakeHostObjects(host, projectFile);
  BindMaskOption(ProjectChipName());
  BindOptions();
}

I_BuildToolResolver* C_BuildBase::GetMaskOptionProvider() {
  return m_env ? m_env->GetMaskOptionProvider() : nullptr;
}

// The mask option is read before the options, and SaveProject writes in the same order. If the
// mask option fails, the options are not touched; a build without options succeeds with the mask
// option alone.
int32_t C_BuildBase::OpenProject(I_BuildSettingsStore* store) {
  if (!m_maskOption.Load(store)) return 0;
  return m_options ? m_options->Load(store) : 1;
}

int32_t C_BuildBase::SaveProject(I_BuildSettingsStore* store) {
  if (!m_maskOption.Save(store)) return 0;
  return m_options ? m_options->Save(store) : 1;
}

// ---- Counting and stopping --------------------------------------------

int32_t C_BuildBase::CountMessage(const tagOutputLine* line) {
  if (m_limitReached || !line) return 0;
  if (line->kind == OUTPUT_WARNING) {
    ++m_warningCount;
    if (m_warningCount == MaxWarnings()) {
      OutputById(m_hwndOwner, OUTPUT_INFO, IDS_BUILD_TOO_MANY_WARNINGS, m_warningCount);
      // Reaching the warning limit counts as an error as well. A library that then gives up with 0
      // has raised the error count, so AssembleFile does not take it for one that failed without a
      // message.
      ++m_errorCount;
      m_limitReached = 1;
      return 0;
    }
  } else if (line->kind == OUTPUT_ERROR) {
    ++m_errorCount;
    if (m_errorCount == MaxErrors()) {
      OutputById(m_hwndOwner, OUTPUT_INFO, IDS_BUILD_TOO_MANY_ERRORS, m_errorCount);
      m_limitReached = 1;
      return 0;
    }
  }
  return 1;
}

void C_BuildBase::Stop() {
  // Set before anything else, so that a stop between two files, when no library is loaded, still
  // ends the list and makes a compile answer 0.
  m_cancel = 1;
  if (!m_runningLibrary) return;
  // The library stays loaded: the operation that loaded it frees it.
  auto stop = platform::GetProc<AsmStopFn>(m_runningLibrary, "Stop");
  // The entry is optional. A library without it runs on to its end, and the cancel flag takes
  // effect after that.
  if (stop) stop(0);
}

// ---- Assembling -------------------------------------------------------

void C_BuildBase::FillAsmParams(AsmParamBlock* block, const C_CUString& source,
                                const C_CUString& output, int32_t errorBudget,
                                int32_t warningBudget) {
  if (!block) return;
  // Nothing of an earlier fill may reach the library.
  memset(block, 0, sizeof(*block));

  C_CUStringList folders;
  // The order of the folders is kept in the joined text: the source's own folder, the project's,
  // the project's include folders, then those of the tools. An empty source adds no folder.
  if (!source.empty()) folders.Add(C_CUFilePath(source.GetText()).GetFolder().GetText());
  folders.Add(C_CUFilePath(m_projectPath.GetText()).GetFolder().GetText());
  GetProjectIncludeFolders(folders);
  GetSystemIncludeFolders(folders);
  // The text comes from new[] and belongs to whoever had the block filled; AssembleFile deletes it
  // after the run. As the memset above wipes the former pointer, a block that still holds such a
  // text must be freed of it before it is filled again.
  block->searchFolders = JoinNonEmptyItems(&folders);

  block->hwndOwner = m_hwndOwner;
  // A text that does not fit is refused (an error line, the field left
  // empty), never cut into another name.
  if (CheckLength("Chip name", ProjectChipName(), kAsmChipMax)) {
    CopyField(block->chipName, kAsmChipMax + 1, ProjectChipName());
  }
  if (CheckLength("Project path", m_projectPath.GetText(), kAsmPathMax)) {
    CopyField(block->projectPath, kAsmPathMax + 1, m_projectPath.GetText());
  }
  block->warningBudget = warningBudget;
  block->errorBudget = errorBudget;
  if (CheckLength("Source path", source.GetText(), kAsmPathMax)) {
    CopyField(block->sourcePath, kAsmPathMax + 1, source.GetText());
  }
  if (CheckLength("Output path", output.GetText(), kAsmPathMax)) {
    CopyField(block->objectPath, kAsmPathMax + 1, output.GetText());
  }
  block->includeList = nullptr;
  block->dependencyList = nullptr;
  block->hostFlags = m_paths ? m_paths->GetAsmFlags() : 0;
  block->projectValue = m_project ? static_cast<uint32_t>(m_project->GetActiveSubProject()) : 0;
  // The context field is the derived build's: it points to its assembler
  // context, never to a record of another shape.
  block->asmContext = nullptr;
}

int32_t C_BuildBase::AssembleFile(I_BuildFolder* folder, AsmParamBlock* block,
                                  const C_CUString& source, const C_CUString& output,
                                  int32_t announce) {
  if (!folder || !block) return 0;
  // Checked before a library is loaded or an output removed, so a name that is too long leaves the
  // earlier outputs as they were.
  if (!CheckAsmTexts(source.GetText(), output.GetText())) return 0;
  I_BuildToolResolver* resolver = folder->GetToolResolver();
  const char* chip = ProjectChipName();
  const char* libraryPath = resolver ? resolver->GetLibraryPath(chip) : nullptr;
  if (!libraryPath || !*libraryPath) {
    SendLineF(OUTPUT_ERROR, "No assembler library for chip [%s] in folder [%s].", chip,
              folder->GetName() ? folder->GetName() : "");
    return 0;
  }
  C_CUStringList extensions;
  ReadFolderExtensions(folder, extensions);

  m_runningLibrary = CULoadDll(libraryPath, kBuilderCaption, m_hwndOwner, 1);
  if (!m_runningLibrary) return 0;
  // CollectResources sets m_resourceInfoOnly around a whole Build; the same steps then run with
  // the other entry of the library.
  const char* entryName = m_resourceInfoOnly ? "CollectResourceInfo" : "RunAsm";
  auto entry = CUGetDllProcAs<RunAsmFn>(m_runningLibrary, entryName, kBuilderCaption,
                                        m_hwndOwner, 1);
  if (!entry) {
    FreeRunningLibrary();
    return 0;
  }

  // The library gets what is left of each limit, not the limit itself: with a limit of 10 errors
  // and 3 counted so far, it is given 7.
  FillAsmParams(block, source, output, MaxErrors() - m_errorCount,
                MaxWarnings() - m_warningCount);
  // The counts run on over a list of files, so a file's own share is a difference: 4 errors before
  // the run and 6 after it put 2 in its closing line.
  const int32_t errorsBefore = m_errorCount;
  const int32_t warningsBefore = m_warningCount;
  const C_CUString fileName = C_CUFilePath(block->sourcePath).GetFileName();
  if (announce) SendLine(OUTPUT_INFO, fileName.GetText());

  // Earlier outputs of this source go first, so that a failed run leaves
  // none behind that a later step could take for current.
  if (extensions.GetCount() > 0 && m_host) {
    // A null buffer asks for the size, and the second call fills. The two zeroed bytes on top keep
    // the list closed by NULs.
    std::vector<char> multi(StringListToMultiString(&extensions, nullptr, 0) + 2, '\0');
    StringListToMultiString(&extensions, multi.data(), multi.size());
    m_host->RemoveOutputs(block->sourcePath, multi.data(), 5, GetFolderDisplayName(folder));
  } else if (extensions.GetCount() == 0) {
    DeleteFileIfExists(output.GetText());
  }
  BeforeAsmRun(block, output);

  const int32_t entryResult = entry(block);
  // The two lists point into the library: they are handed on before it is
  // released.
  HandAsmResults(block);
  // HandAsmResults, just before this, is also where the source loses its mark in
  // m_currentDataSources, so the next check of its data files reads the new list.
  int32_t done = OnAssembleDone(block);
  // A result of 0 with a new error needs no further message: the library has said why, and the
  // answer of OnAssembleDone stands.
  if (entryResult == 0 && m_errorCount == errorsBefore) {
    // A library that fails without saying why must not count as assembled.
    ReportSilentFailure(fileName.GetText());
    done = 0;
  }
  AfterAsmRun(block, done);

  if (announce) {
    OutputById(m_hwndOwner, OUTPUT_INFO, IDS_BUILD_FILE_COUNTS, fileName.GetText(),
               m_errorCount - errorsBefore, m_warningCount - warningsBefore);
  }
  SendEmptyLine();
  // Made by FillAsmParams and needed by the library until the run was over. The fixed fields of
  // the block stay filled, because CompileFile reads objectPath afterwards.
  delete[] block->searchFolders;
  block->searchFolders = nullptr;
  FreeRunningLibrary();
  // A file that was assembled still gives 0 when the user cancelled meanwhile or when the error
  // count has reached its limit.
  return (!m_cancel && done && m_errorCount < MaxErrors()) ? 1 : 0;
}

void C_BuildBase::BeforeAsmRun(AsmParamBlock*, const C_CUString& output) {
  if (m_projectData) m_projectData->RemoveSrcFile(output.GetText());
}

void C_BuildBase::HandAsmResults(AsmParamBlock* block) {
  HandDependencyLists(block->sourcePath, block->includeList, block->dependencyList);
}

void C_BuildBase::HandDependencyLists(const char* source, const char* includes, const char* used) {
  if (source) {
    // A new run may have given the source other data files, so the mark that an earlier check left
    // on it no longer holds.
    const auto known = m_currentDataSources.find(std::string_view(source));
    if (known != m_currentDataSources.end()) m_currentDataSources.erase(known);
  }
  if (m_env) m_env->TakeAsmResults(source, includes, used);
}

void C_BuildBase::ReportSilentFailure(const char* fileName) const {
  SendLineF(OUTPUT_ERROR, "%s was not assembled: the assembler library failed without a message.",
            fileName);
}

// Leaves out null and empty items, measures the text with a null buffer and then fills a zeroed
// block one byte larger than that. The caller owns the result and frees it with delete[]; null
// means that there was no text or no memory.
char* C_BuildBase::JoinNonEmptyItems(I_CUStringList* list) {
  C_CUStringList items;
  if (list) {
    for (int32_t i = 0; i < list->GetCount(); ++i) {
      const char* item = list->GetAt(i);
      if (item && *item) items.Add(item);
    }
  }
  const size_t size = StringListToCommaText(&items, nullptr, 0);
  if (size == 0) return nullptr;
  char* text = new (std::nothrow) char[size + 1]();
  if (text) StringListToCommaText(&items, text, size + 1);
  return text;
}

void C_BuildBase::ReportNoOutputPath(const char* source) const {
  SendFileLine(OUTPUT_ERROR, source, "The host gave no output path; the file is not assembled.");
}

// Each path text is resolved once and then answered from m_resolvedFiles. The path must not be
// null, as it is made a string_view at once; the caller passes over null and empty ones. The
// cheaper way through the folder is tried first, and CanonicalPath does the rest.
const std::string& C_BuildBase::ResolvedProjectFile(const char* path) const {
  const auto known = m_resolvedFiles.find(std::string_view(path));
  if (known != m_resolvedFiles.end()) return known->second;
  std::string resolved;
  if (!ResolvedInFolder(path, &resolved)) resolved = CanonicalPath(path);
  return m_resolvedFiles.emplace(path, std::move(resolved)).first->second;
}

// Spares a realpath for each file: when the file is there and is no link, resolving its folder is
// enough, and the folder is resolved once for the files in it. With /p/src a link to /q/src,
// /p/src/a.asm gives /q/src/a.asm. False leaves the path to the caller's slower way.
bool C_BuildBase::ResolvedInFolder(const char* path, std::string* resolved) const {
  const std::string native = platform::ToNativePath(path ? path : "");
  const size_t slash = native.find_last_of('/');
  // A bare name and a file right under the root have no folder text to look up.
  if (slash == std::string::npos || slash == 0) return false;
  const std::string_view name = std::string_view(native).substr(slash + 1);
  struct stat st;
  // lstat looks at the entry itself and not at what it points to. A link may lead to another
  // folder, so its name joined to this folder would be the wrong path.
  if (name.empty() || name == "." || name == ".." || lstat(native.c_str(), &st) != 0 ||
      S_ISLNK(st.st_mode)) {
    return false;
  }
  const std::string_view folderText = std::string_view(native).substr(0, slash);
  auto folder = m_resolvedFolders.find(folderText);
  if (folder == m_resolvedFolders.end()) {
    std::string text(folderText);
    if (text[0] != '/') text = platform::GetCurrentDirectory() + text;
    char real[PATH_MAX];
    const char* resolved = realpath(text.c_str(), real);
    // A folder that cannot be resolved is kept too, as an empty text, so that realpath is not
    // tried again for the next file in it.
    folder = m_resolvedFolders.emplace(folderText, resolved ? resolved : "").first;
  }
  if (folder->second.empty()) return false;
  *resolved = (folder->second == "/" ? std::string() : folder->second) + "/" + std::string(name);
  return true;
}

// Answers 0, with an error line, at the first output that would replace a file of the project.
// Both sides are resolved before they are compared, so that a link or another spelling of the path
// does not hide a match. The pairs hold pointers to the texts in outputs, which must stay
// unchanged during the check.
int32_t C_BuildBase::CheckOutputsSpareProjectFiles(const C_CUStringList& outputs) const {
  // Only an output that exists already can be a file of the project; the
  // project's files are resolved once for all of them.
  std::vector<std::pair<std::string, const char*>> existing;
  for (int32_t i = 0; i < outputs.GetCount(); ++i) {
    const char* output = outputs.GetAt(i);
    // An output that is not there as named (every output of a first build)
    // needs no resolving; only a ".." step can hide one that is there.
    if (!output || (!platform::PathFileExists(output) && !std::strstr(output, ".."))) continue;
    // An output there as named that is no link is resolved through its
    // folder, once a build for all the outputs there.
    std::string resolved;
    if (ResolvedInFolder(output, &resolved)) {
      existing.emplace_back(std::move(resolved), output);
      continue;
    }
    const std::string path = CanonicalPath(output);
    // The path is tested again in its resolved form, since what got here may be a link or a path
    // with ".." steps whose target does not exist.
    if (platform::PathFileExists(path)) existing.emplace_back(path, output);
  }
  // With no output on disk there is nothing to replace, and the project's files need not be
  // resolved.
  if (existing.empty()) return 1;
  C_CUStringList files;
  files.Add(m_projectPath.GetText());
  // Files of each sub-folder count here, selected or not, unlike in CollectFolderFiles. Without an
  // environment the project file alone is compared.
  for (int32_t kind = 0; m_env && kind < kFolderKindCount; ++kind) {
    I_BuildFolder* folder = m_env->GetFolder(kind);
    if (!folder) continue;
    folder->GetFiles(&files);
    for (int32_t sub = 0; sub < folder->GetSubFolderCount(); ++sub) {
      files.AddList(folder->GetSubFolderFiles(sub));
    }
  }
  for (int32_t i = 0; i < files.GetCount(); ++i) {
    if (!files.GetAt(i) || !*files.GetAt(i)) continue;
    const std::string& file = ResolvedProjectFile(files.GetAt(i));
    for (const auto& [path, output] : existing) {
      // Paths that differ only in letter case count as one file: an output /p/Main.asm is refused
      // beside a source /p/main.asm, also on a disk that tells the two apart.
      if (platform::CompareNoCase(path.c_str(), file.c_str()) == 0) {
        SendLineF(OUTPUT_ERROR,
                  "An output may not replace a file of the project: %s would replace %s.", output,
                  files.GetAt(i));
        return 0;
      }
    }
  }
  return 1;
}

// A file that fails does not end the list. The answer is 0 for a null folder, a chip that is not
// supported, a reached limit or a cancel, so 1 does not say that each file was assembled. An empty
// or null list is a success.
int32_t C_BuildBase::AssembleFileList(I_BuildFolder* folder, I_CUStringList* files,
                                      uint32_t bits) {
  if (!files || files->GetCount() == 0) return 1;
  if (!folder) return 0;
  const char* kindText = folder->GetObjectExtension();
  I_BuildToolResolver* resolver = folder->GetToolResolver();
  if (!resolver || !resolver->IsChipSupported(ProjectChipName())) {
    OutputById(m_hwndOwner, OUTPUT_ERROR, IDS_BUILD_CHIP_NOT_SUPPORTED, ProjectChipName());
    return 0;
  }
  // The folders' files stay as they are while the list is assembled.
  C_FolderFilesKept folderFiles(*this);
  files->ResetToHead();
  for (const char* file = files->GetNext(); file; file = files->GetNext()) {
    char outputPath[kBuildPathBufferSize] = {};
    ForwardFolderMessage(folder, file, kindText, outputPath);
    // Without an output path from the host the file is not assembled: any
    // stand-in path (the project file's, say) would be overwritten or
    // removed by the run.
    if (!outputPath[0]) {
      ReportNoOutputPath(file);
    } else {
      AsmParamBlock block{};
      // The caller's bits record that something of this kind was made, so one assembled file is
      // enough to set them; a run that only collects resource information leaves them alone.
      if (AssembleFile(folder, &block, C_CUString(file), C_CUString(outputPath), 1) &&
          !m_resourceInfoOnly) {
        m_stateFlags |= bits;
      }
    }
    if (m_limitReached || m_cancel) return 0;
  }
  return 1;
}

int32_t C_BuildBase::CompileFile(const char* folderName, const char* sourcePath) {
  // A compile starts afresh: the paths resolved for an earlier run and its counts must not reach
  // into this one.
  ForgetResolvedFiles();
  m_limitReached = 0;
  m_warningCount = 0;
  m_errorCount = 0;
  OutputById(m_hwndOwner, OUTPUT_INFO, IDS_BUILD_ASSEMBLING, folderName ? folderName : "");
  SendEmptyLine();

  I_BuildFolder* folder = FindFolderByName(folderName);
  if (!folder) {
    SendLineF(OUTPUT_ERROR, "Folder [%s] is not a folder of this project.",
              folderName ? folderName : "");
    return 0;
  }
  I_BuildToolResolver* resolver = folder->GetToolResolver();
  if (!resolver) {
    SendLineF(OUTPUT_ERROR, "Folder [%s] has no assembler tool.", folderName);
    return 0;
  }
  const char* kindText = folder->GetObjectExtension();
  // Declared out here because the summary reads objectPath after the run. It stays empty when
  // AssembleFile ends before the block is filled.
  AsmParamBlock block{};
  int32_t assembled = 0;
  C_CUString output;
  if (!resolver->IsChipSupported(ProjectChipName())) {
    OutputById(m_hwndOwner, OUTPUT_ERROR, IDS_BUILD_CHIP_NOT_SUPPORTED, ProjectChipName());
  } else {
    char outputPath[kBuildPathBufferSize] = {};
    ForwardFolderMessage(folder, sourcePath, kindText, outputPath);
    output = outputPath;
    if (output.empty()) {
      ReportNoOutputPath(sourcePath);
    } else {
      assembled = AssembleFile(folder, &block, C_CUString(sourcePath), output, 1);
    }
  }
  // Lets CountMessage answer 1 again for the closing lines after a limit was reached. The counts
  // themselves are kept, as the summary names them.
  m_limitReached = 0;
  BeforeCompileSummary(sourcePath);
  if (m_cancel) {
    SendLine(OUTPUT_ERROR, "Compile process canceled by user.");
    return 0;
  }
  SendEmptyLine();
  // The summary names the output only when this run made it; else the
  // source, so that no line names a file that is not there.
  const char* named = block.objectPath[0] ? block.objectPath : output.GetText();
  if (!assembled || !*named || !FileExists(named)) named = sourcePath ? sourcePath : "";
  OutputById(m_hwndOwner, OUTPUT_INFO, IDS_BUILD_FILE_COUNTS,
             C_CUFilePath(named).GetFileName().GetText(), m_errorCount, m_warningCount);
  // The summary is sent either way; the answer says whether the file was
  // assembled, so that a failed compile is never reported as success.
  return assembled;
}

// Follows the path of AssembleFile through resolver, library and block, but with the kHeadTail
// limits, without search folders and with the target in objectPath. A non-zero result of the tool
// becomes 1.
int32_t C_BuildBase::RunAddHeadTail(I_BuildToolResolver* resolver, const char* target) {
  const char* chip = ProjectChipName();
  if (!CheckLength("Chip name", chip, kHeadTailChipMax) ||
      !CheckLength("Project path", m_projectPath.GetText(), kHeadTailPathMax) ||
      !CheckLength("Output path", target, kHeadTailPathMax)) {
    return 0;
  }
  const char* libraryPath = resolver ? resolver->GetLibraryPath(chip) : nullptr;
  if (!libraryPath || !*libraryPath) {
    SendLineF(OUTPUT_ERROR, "No tool library for chip [%s].", chip);
    return 0;
  }
  m_runningLibrary = CULoadDll(libraryPath, kBuilderCaption, m_hwndOwner, 1);
  if (!m_runningLibrary) return 0;
  auto addHeadTail = platform::GetProc<RunAsmFn>(m_runningLibrary, "AddHeadTail");
  if (!addHeadTail) {
    FreeRunningLibrary();
    SendLineF(OUTPUT_ERROR, "The tool library [%s] has no AddHeadTail entry.", libraryPath);
    return 0;
  }
  AsmParamBlock block{};
  block.hwndOwner = m_hwndOwner;
  CopyField(block.chipName, kHeadTailChipMax + 1, chip);
  CopyField(block.projectPath, kHeadTailPathMax + 1, m_projectPath.GetText());
  CopyField(block.objectPath, kHeadTailPathMax + 1, target);
  block.errorBudget = MaxErrors() - m_errorCount;
  block.warningBudget = MaxWarnings() - m_warningCount;
  block.hostFlags = m_paths ? m_paths->GetAsmFlags() : 0;
  // The tool reads the mask-option buffer through the context field.
  if (m_project && m_project->IsMaskOptionInEffect()) {
    // The cast carries an address and nothing more: this is the mask option's buffer, which
    // m_maskOption still owns, and it must not be read as an AsmContext. The field stays null when
    // no mask option is in effect.
    block.asmContext = reinterpret_cast<AsmContext*>(m_maskOption.GetBuffer());
  }
  const int32_t result = addHeadTail(&block);
  FreeRunningLibrary();
  return result ? 1 : 0;
}

int32_t C_BuildBase::FillToolParams(ToolParamBlock* block, const char* pathA, const char* pathB,
                                    int32_t, uint32_t valueA, uint32_t valueB, int32_t) {
  if (!block) return 0;
  // The texts are checked before the first one is copied, so a refused call leaves the block and
  // the two kept paths unchanged.
  if (!CheckLength("Path", pathA, kToolPathTextMax) ||
      !CheckLength("Path", pathB, kToolPathTextMax) ||
      !CheckLength("Chip name", ProjectChipName(), sizeof(block->chipName) - 1) ||
      !CheckLength("Project path", m_projectPath.GetText(), sizeof(block->projectPath) - 1)) {
    return 0;
  }
  CopyField(m_toolPathA, sizeof(m_toolPathA), pathA);
  CopyField(m_toolPathB, sizeof(m_toolPathB), pathB);
  block->hwndOwner = m_hwndOwner;
  CopyField(block->chipName, sizeof(block->chipName), ProjectChipName());
  CopyField(block->projectPath, sizeof(block->projectPath), m_projectPath.GetText());
  // Both paths point into this object and not into the block. The next successful call overwrites
  // them, also for a block filled earlier, and they end with the object.
  block->pathA = m_toolPathA;
  block->pathB = m_toolPathB;
  block->valueA = valueA;
  block->valueB = valueB;
  block->zero = 0;
  return 1;
}

// ---- Folders and outputs ----------------------------------------------

int32_t C_BuildBase::ForwardFolderMessage(I_BuildFolder* folder, const char* sourcePath,
                                          const char* kindText, char* out) {
  if (out) out[0] = '\0';
  if (m_host) m_host->GetOutputPath(sourcePath, kindText, out, GetFolderDisplayName(folder));
  if (out) out[kBuildPathBufferSize - 1] = '\0';
  return 1;
}

const char* C_BuildBase::GetFolderDisplayName(I_BuildFolder* folder) {
  if (!folder || !folder->HasSubProjects()) return nullptr;
  return folder->GetSubFolderName(folder->GetSelectedSubFolder());
}

// For a folder with sub-projects, adds the files of the selected sub-folder and then the common
// ones, unless the folder leaves those out. With the second of three sub-folders selected, the
// files of the first and third do not appear.
void C_BuildBase::CollectFolderFiles(I_BuildFolder* folder, I_CUStringList* list) {
  if (!folder || !list) return;
  if (!folder->HasSubProjects()) {
    folder->GetFiles(list);
    return;
  }
  if (I_CUStringList* active = folder->GetSubFolderFiles(folder->GetSelectedSubFolder())) {
    list->AddList(active);
  }
  if (!folder->ExcludesCommonFiles()) {
    if (I_CUStringList* common = folder->GetCommonFiles()) list->AddList(common);
  }
}

bool C_BuildBase::FolderListsFile(I_BuildFolder* folder, const char* path) {
  if (!folder || !path || !*path) return false;
  // While m_folderFilesKept is not 0 the folder's files are taken as fixed, and one index for each
  // folder, built at the first question, answers the later ones. Otherwise the files are collected
  // anew for each question.
  if (m_folderFilesKept == 0) {
    C_CUStringList files;
    CollectFolderFiles(folder, &files);
    return IsStringInList(path, &files);
  }
  std::unique_ptr<C_CUStringListIndex>& index = m_folderFileIndexes[folder];
  if (!index) {
    C_CUStringList files;
    CollectFolderFiles(folder, &files);
    index = std::make_unique<C_CUStringListIndex>(&files);
  }
  return index->Contains(path);
}

// Answers 0 and leaves out alone when there is no single output to name. A 1 may still come with
// an empty text, when the host gave no path, so callers test the text as well.
int32_t C_BuildBase::GetOutputName(I_BuildFolder* folder, C_CUString& out,
                                   const char* sourcePath) {
  if (!folder) return 0;
  const char* kindText = folder->GetObjectExtension();
  char buffer[kBuildPathBufferSize] = {};
  if (!folder->HasLinkedOutput(ProjectChipName())) {
    C_CUStringList files;
    CollectFolderFiles(folder, &files);
    // Without a linked output the folder's result is that of its one file; with none or several
    // there is no single name to give.
    if (files.GetCount() != 1) return 0;
    const char* file = files.GetAt(0);
    // A file that already has the object extension is its own output and needs no path from the
    // host.
    if (C_CUFilePath(file).GetExt().CompareNoCase(kindText) == 0) {
      out = file;
    } else {
      ForwardFolderMessage(folder, file, kindText, buffer);
      out = buffer;
    }
    return 1;
  }
  const char* name = sourcePath ? sourcePath : m_projectPath.GetText();
  char kind[kBuildPathBufferSize] = {};
  // Modes 1 and 5 take the program's kind text, 2 and 3 the library's; any other mode, also the 0
  // of a missing project, has no linked output to name.
  switch (ProjectModeCode()) {
    case 1:
    case 5:
      folder->GetProgramKindText(kind, sizeof(kind));
      break;
    case 2:
    case 3:
      folder->GetLibraryKindText(kind, sizeof(kind));
      break;
    default:
      return 0;
  }
  kind[sizeof(kind) - 1] = '\0';
  ForwardFolderMessage(folder, name, kind, buffer);
  out = buffer;
  return 1;
}

void C_BuildBase::AddFile(const char* path, int32_t folderKind, int32_t, int32_t) {
  // Cleared before the early returns, because an index built from the former files is out of date
  // even when there are no outputs to remove.
  m_folderFileIndexes.clear();
  if (folderKind < 0 || !m_env || !m_host || !path) return;
  I_BuildFolder* folder = m_env->GetFolder(folderKind);
  if (!folder) return;
  C_CUStringList generated;
  ReadFolderExtensions(folder, generated);
  if (generated.GetCount() == 0) return;
  C_CUStringList sources;
  folder->GetSourceExtensions(&sources);
  // A file that is not a source of the folder is not assembled there, so the outputs beside its
  // name are left alone.
  if (!IsStringInList(C_CUFilePath(path).GetExt().GetText(), &sources)) return;
  std::vector<char> multi(StringListToMultiString(&generated, nullptr, 0) + 2, '\0');
  StringListToMultiString(&generated, multi.data(), multi.size());
  m_host->RemoveOutputs(path, multi.data(), 0, nullptr);
}

void C_BuildBase::OnFileChanged(const char* path, int32_t folderKind, int32_t valueA,
                                int32_t valueB) {
  // The qualified name keeps the call in this class, even if a derived build has an AddFile of its
  // own.
  C_BuildBase::AddFile(path, folderKind, valueA, valueB);
}

char* C_BuildBase::GetObjectFileName(char* buffer) {
  if (buffer) buffer[0] = '\0';
  return buffer;
}

// ---- Small slots --------------------------------------------------------

int32_t C_BuildBase::GetNameListText(char* buffer, int32_t bufferSize) {
  // A null buffer or a size of 0 or less becomes a capacity of 0, so that a caller can ask for the
  // size first and fetch the text with a second call.
  const size_t capacity = buffer && bufferSize > 0 ? static_cast<size_t>(bufferSize) : 0;
  return static_cast<int32_t>(StringListToMultiString(&m_nameList, buffer, capacity));
}

int32_t C_BuildBase::GetTargetKind(int32_t) { return static_cast<int32_t>(m_stateFlags); }

void C_BuildBase::FillCodeItems(I_BuildCodeItemList* items, uint32_t mask) {
  if (!items) return;
  // With bit 0 in the mask the tick follows bit 0 of the target kind, and without it the item is
  // ticked: mask 1 with state flags 2 gives 0, while mask 2 gives 1.
  const int32_t tick = (mask & 1) ? (GetTargetKind(0) & 1) : 1;
  items->AddItem("uC Code", tick);
}

uint32_t C_BuildBase::GetCodeItemMask(I_BuildCodeItemList* items) {
  // A list that does not hold exactly one item cannot be the one FillCodeItems made, and the
  // answer then has the three low bits set.
  if (!items || items->GetCount() != 1) return 7;
  items->ResetToHead();
  I_BuildCodeItem* item = items->GetNext();
  return (item && item->IsSelected()) ? 1 : 0;
}

int32_t C_BuildBase::NeedSetMask(const char* chipName) {
  const int32_t mode = ProjectModeCode();
  if (mode == 2 || mode == 3 || mode == 4) return 0;
  return m_maskOption.NeedSetMask(m_hwndOwner, chipName, m_projectPath.GetText());
}

// The answer runs the other way from NeedSetMask: 1 means that no mask needs to be set or that the
// project's mask option is in effect. A mask that is needed without a project gives 0.
int32_t C_BuildBase::NeedSetMaskForProject() {
  if (NeedSetMask(ProjectChipName()) == 0) return 1;
  return m_project ? m_project->IsMaskOptionInEffect() : 0;
}

int32_t C_BuildBase::ShowMaskOption(const char* chipName) {
  const int32_t show = m_project ? m_project->GetLockedState(1, 0) : 0;
  return m_maskOption.ShowOrSet(m_hwndOwner, chipName, show, 1, 0);
}

int32_t C_BuildBase::ApplyMaskOption(int32_t apply) {
  const int32_t result = m_maskOption.Apply(apply, ProjectChipName(), 1);
  // A call with apply 0 passes the result on and changes nothing in the project. Otherwise a
  // positive result marks the option as set, but only exactly 1 asks for a rebuild.
  if (apply) {
    if (m_project) m_project->SetMaskOptionSet(result > 0);
    if (result == 1 && m_buildState) m_buildState->SetRebuildNeeded(1);
  }
  return result;
}

int32_t C_BuildBase::GetTargetTypesText(char* buffer, int32_t bufferSize,
                                        I_BuildProjectFile* projectFile) {
  C_CUStringList types;
  GetTargetTypes(&types, projectFile);
  const size_t capacity = buffer && bufferSize > 0 ? static_cast<size_t>(bufferSize) : 0;
  return static_cast<int32_t>(StringListToCommaText(&types, buffer, capacity));
}

void C_BuildBase::GetTargetTypes(I_CUStringList* list, I_BuildProjectFile*) {
  if (!list) return;
  list->Add("Code_Release");
  list->Add("Debug");
}

int32_t C_BuildBase::CollectResources() {
  // While this is set, AssembleFile calls the CollectResourceInfo entry and AssembleFileList
  // leaves the state flags alone. It has to go back to 0 whatever Build answers, or the next real
  // build would assemble nothing.
  m_resourceInfoOnly = 1;
  const int32_t result = Build(0, nullptr);
  m_resourceInfoOnly = 0;
  return result;
}

int32_t C_BuildBase::QueryInterface(int32_t id, void** out) {
  if (!out) return 0;
  // Both ids give the same pointer. No reference is counted, so a Release through it deletes the
  // object at once.
  if (id == 1 || id == 2) {
    *out = static_cast<I_Build*>(this);
    return 1;
  }
  *out = nullptr;
  return 0;
}

int32_t C_BuildBase::WriteChipSpecInclude(I_CUStringList* out) {
  C_CUString error;
  if (m_chipSpec.Generate(out, m_projectPath.GetText(), ProjectChipName(), &error)) return 1;
  SendLine(OUTPUT_ERROR, error.GetText());
  return 0;
}

int32_t C_BuildBase::AddChipConfigDefines(I_CUStringList* defines) {
  C_CUString error;
  if (m_chipSpec.GetLines(defines, ProjectChipName(), &error)) return 1;
  SendLine(OUTPUT_ERROR, error.GetText());
  return 0;
}

void C_BuildBase::GetChipCfgMgr(I_ChipCfgMgr** out) {
  // Points to a member, so the manager lives only as long as this object.
  if (out) *out = &m_chipCfg;
}

int32_t C_BuildBase::QueryK720HChip(int32_t, int32_t, int32_t, int32_t) {
  // The base has nothing chip-specific to record; it answers whether a
  // project is bound at all. It does not run the project save of slot 4
  // with the first argument: that argument is an event number, and saving
  // would take it for the settings store's address.
  return m_project ? 1 : 0;
}

int32_t C_BuildBase::OnToolMessage(int32_t, char*, const char*) { return 1; }

uint32_t C_BuildBase::TakeChangeFlag(int32_t clear) {
  // The caller gets the value from before the clearing, so one call both reads and resets the
  // flag.
  const uint32_t value = m_changeFlag;
  if (clear) m_changeFlag = 0;
  return value;
}

uint32_t C_BuildBase::TakeNotifyFlag(int32_t clear) {
  const uint32_t value = m_notifyFlag;
  if (clear) m_notifyFlag = 0;
  return value;
}

// ---- Up-to-date checks ------------------------------------------------------

namespace {

platform::FileTime NowFileTime() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  const int64_t nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(since).count();
  platform::FileTime now;
  now.seconds = nanoseconds / 1000000000LL;
  now.nanoseconds = nanoseconds % 1000000000LL;
  return now;
}

// A file time as one comparable number of nanoseconds.
int64_t ToNanoseconds(const platform::FileTime& time) {
  // Counted from 1970, this fits 64 bits for times up to the year 2262.
  return time.seconds * 1000000000LL + time.nanoseconds;
}

// More than five seconds after the system's clock.
bool IsTimeInFuture(const platform::FileTime& written) {
  // The margin lets small clock differences pass: with the clock at 100 s, a file written at 105 s
  // is fine and one written a nanosecond later is in the future.
  const int64_t limit = ToNanoseconds(NowFileTime()) + 5 * 1000000000LL;
  return ToNanoseconds(written) > limit;
}

}  // namespace

bool C_BuildBase::IsFileTimeInFuture(const char* path) {
  platform::FileInfo info;
  // A null path or a file that cannot be read counts as not in the future, so a missing output is
  // not reported as one.
  return path && platform::GetFileInfo(path, &info) && IsTimeInFuture(info.lastWrite);
}

void C_BuildBase::TouchFileTime(const char* path) {
  if (path) platform::SetFileTime(path, NowFileTime());
}

// Answers 0 only for a path that is null, cannot be read or is no regular file; a time in the
// future gives 1 whatever the user chooses. current becomes true only when the time was right as
// found. A file that was touched or left as it is stays false, so CheckDependencyTimes looks at it
// again.
int32_t C_BuildBase::CheckSourceFileTime(const char* path, int kind, bool* current) {
  if (current) *current = false;
  platform::FileInfo info;
  if (!path || !platform::GetFileInfo(path, &info) || !info.isRegular) {
    OutputById(m_hwndOwner, kind, IDS_BUILD_FILE_MISSING, path ? path : "");
    return 0;
  }
  if (!IsTimeInFuture(info.lastWrite)) {
    if (current) *current = true;
    return 1;
  }
  // With the question switched off, the file gets the present time without asking.
  if (!m_futureTimeQuestion) {
    TouchFileTime(path);
    return 1;
  }
  const int answer = ShowMsgBoxExF(m_hwndOwner, IDS_BUILD_CAPTION, MBX_YES | MBX_NO | MBX_YESTOALL,
                                   0, IDS_BUILD_SOURCE_TIME_AHEAD, path);
  if (answer == platform::IDYES || answer == IDYESTOALL) TouchFileTime(path);
  // Turns the question off for the files that follow, which are then touched by the branch above.
  if (answer == IDYESTOALL) m_futureTimeQuestion = 0;
  return 1;
}

// Include files are checked at each call. Data files are remembered on three levels, so that a
// large project does not read the same times over and over: the source whose list was found
// current, the list itself, and each file.
void C_BuildBase::CheckDependencyTimes(const char* source, bool dataDependencies,
                                       int missingKind) {
  if (!m_env) return;
  if (dataDependencies && source && m_currentDataSources.count(std::string_view(source)) != 0) return;
  // The kept buffer is taken for the walk, so that a check that a message
  // box lets run meanwhile gets one of its own.
  std::vector<char> text = std::move(m_dependencyText);
  ReadMultiStringInto(text, [&](char* buffer, int32_t size) {
    return dataDependencies ? m_env->GetDataDependencies(source, buffer, size)
                            : m_env->GetIncludedFiles(source, buffer, size);
  });
  // The buffer ends in NULs past what the host may write, so the walk
  // stops within it. The list's text, to its closing empty item, names it:
  // sources that play one equation hand the same list.
  const char* end = text.data();
  while (*end) end += std::strlen(end) + 1;
  // The view takes in the NULs between the items: for the files a and b it covers the four bytes
  // a, NUL, b, NUL. Lists are thus equal only with the same files in the same order.
  const std::string_view list(text.data(), static_cast<size_t>(end - text.data()));
  if (dataDependencies && m_currentDataLists.count(list) != 0) {
    // Given back so that the next check can use its memory again. The list is known to be current,
    // so the source is marked too and its list need not be read next time.
    m_dependencyText = std::move(text);
    if (source) m_currentDataSources.emplace(source);
    return;
  }
  bool allCurrent = true;
  for (const char* file = text.data(); *file; file += std::strlen(file) + 1) {
    if (!dataDependencies) {
      CheckSourceFileTime(file, missingKind);
      continue;
    }
    if (IsGeneratedSilence(file) || m_currentDataFiles.count(std::string_view(file)) != 0) continue;
    bool current = false;
    CheckSourceFileTime(file, missingKind, &current);
    if (current) {
      m_currentDataFiles.emplace(file);
    } else {
      // One file that is missing or from the future keeps both the list and the source unmarked,
      // while the files found current keep their own marks.
      allCurrent = false;
    }
  }
  if (dataDependencies && allCurrent) {
    m_currentDataLists.emplace(list);
    if (source) m_currentDataSources.emplace(source);
  }
  m_dependencyText = std::move(text);
}

// Passes over files without one of the extensions and files that are missing, checks the times of
// the rest and adds the stale ones, or each of them when all is set. The answer says whether out
// holds anything, which includes what it held before the call.
int32_t C_BuildBase::CollectStaleFiles(int32_t all, I_BuildFolder* folder, I_CUStringList* files,
                                       I_CUStringList* extensions, I_CUStringList* out,
                                       int32_t addKind, int32_t missingKind,
                                       int32_t checkOutputTime) {
  if (!folder || !files || !out) return 0;
  // Each file's information is read once for the walk; the walk's own
  // touches and deletions go through the platform, which forgets it then.
  platform::FileInfoScope fileInfoScope;
  const char* kindText = folder->GetObjectExtension();
  for (int32_t i = 0; i < files->GetCount(); ++i) {
    const char* file = files->GetAt(i);
    if (!file || !IsStringInList(platform::PathExtensionOf(file), extensions)) continue;
    if (!CheckSourceFileTime(file, missingKind)) continue;
    // A missing include or data file is reported as the caller reports a
    // missing source (cleaning does not call it an error).
    CheckDependencyTimes(file, false, missingKind);
    CheckDependencyTimes(file, true, missingKind);
    char output[kBuildPathBufferSize] = {};
    ForwardFolderMessage(folder, file, kindText, output);
    // A source that is its own output (it carries the output extension, or
    // the output folder is its folder) is never deleted as an output.
    if (checkOutputTime && IsFileTimeInFuture(output) && !IsSameFile(output, file)) {
      // An output from the future would look up to date for ever.
      OutputById(m_hwndOwner, OUTPUT_INFO, IDS_BUILD_OUTPUT_TIME_AHEAD, output);
      DeleteFileIfExists(output);
    }
    // Without an environment nothing can vouch for an output, so the file counts as stale.
    if (!all && m_env && m_env->IsOutputOutOfDate(file, output) == 0) continue;
    // The form added depends on the caller: 0 gives the source's path without extension, as a base
    // for cleaning, 1 the source and any other value the output. For /p/a.asm the first two are
    // /p/a and /p/a.asm.
    if (addKind == 0) {
      out->Add(C_CUFilePath(file).GetPathWithoutExt().GetText());
    } else if (addKind == 1) {
      out->Add(file);
    } else {
      out->Add(output);
    }
  }
  return out->GetCount() > 0 ? 1 : 0;
}

// Answers 0 when the folder does not take part for this chip, 1 when out holds files to assemble
// and 2 when it is empty. Despite the name, 1 is therefore the case that is not up to date.
int32_t C_BuildBase::IsFolderUpToDate(int32_t all, I_BuildFolder* folder, I_CUStringList* out) {
  if (!folder || !out || !folder->IsEnabledForChip(ProjectChipName())) return 0;
  C_CUStringList files;
  CollectFolderFiles(folder, &files);
  C_CUStringList extensions;
  folder->GetSourceExtensions(&extensions);
  CollectStaleFiles(all, folder, &files, &extensions, out, 1, OUTPUT_ERROR, 1);
  if (!all && m_buildState) {
    // Changes of kind 1 or 2 force every source with their extensions.
    C_CUStringList forced;
    if (m_buildState->ForcesKind1()) folder->GetExtensionsOfKind(1, &forced);
    if (m_buildState->ForcesKind2()) folder->GetExtensionsOfKind(2, &forced);
    if (forced.GetCount() > 0) {
      // The forced sources go to a list of their own, because many may already stand in out as
      // stale; each is added only if it is not there yet, so that no file is assembled twice.
      C_CUStringList extra;
      CollectStaleFiles(1, folder, &files, &forced, &extra, 1, OUTPUT_ERROR, 1);
      for (int32_t i = 0; i < extra.GetCount(); ++i) {
        if (!IsStringInList(extra.GetAt(i), out)) out->Add(extra.GetAt(i));
      }
    }
  }
  return out->GetCount() > 0 ? 1 : 2;
}

bool C_BuildBase::IsSameFile(const char* pathA, const char* pathB) {
  if (!pathA || !pathB || !*pathA || !*pathB) return false;
  platform::FileInfo a, b;
  if (!platform::GetFileInfo(pathA, &a) || !platform::GetFileInfo(pathB, &b)) return false;
  // Device and inode together name a file, so links and different spellings of one path are seen
  // as the same. A path that cannot be read matches nothing, which is the case of an output not
  // made yet.
  return a.device == b.device && a.inode == b.inode;
}

namespace {

// The library's path: the name itself when it exists, else the first of
// the folders that holds it.
C_CUString FindInFolders(const char* name, const C_CUStringList& folders) {
  if (!name || !*name) return C_CUString();
  if (platform::FileExists(name)) return C_CUString(name);
  for (int32_t i = 0; i < folders.GetCount(); ++i) {
    // Only the file name of the library is looked for in the folders, so any folder part of its
    // own counts just for the first test.
    C_CUString path = C_CUString(folders.GetAt(i)) + C_CUFilePath(name).GetFileName();
    if (platform::FileExists(path.GetText())) return path;
  }
  return C_CUString();
}

}  // namespace

// Tells whether the target must be linked again: 1 when forced or when an object or a library is
// newer than it. A folder without linked output or without objects gives 0 even when force is set.
// The objects are added to out in each case where there are some.
int32_t C_BuildBase::CheckDependencies(int32_t force, I_BuildFolder* folder, I_CUStringList* out,
                                       const char* targetPath, I_CUStringList* libraries) {
  if (!folder || !folder->HasLinkedOutput(ProjectChipName())) return 0;
  platform::FileInfoScope fileInfoScope;  // the target is compared with every object
  C_CUStringList files;
  CollectFolderFiles(folder, &files);
  C_CUStringList extensions;
  folder->GetSourceExtensions(&extensions);
  C_CUStringList outputs;
  // Asks for each source's output, stale or not, as the target is compared with all the objects.
  // The last argument is 0, so no output is deleted for its time here.
  CollectStaleFiles(1, folder, &files, &extensions, &outputs, 2, OUTPUT_ERROR, 0);
  if (out) {
    // What the list holds, without regard to case, so that each object is
    // looked up once instead of walking the list for each. The set views
    // the texts of our own list, whose entries never move, and copies of
    // the caller's (its texts may move as it grows).
    std::vector<std::string> held;
    held.reserve(static_cast<size_t>(std::max(out->GetCount(), 0)));
    for (int32_t i = 0; i < out->GetCount(); ++i) {
      if (const char* text = out->GetAt(i)) held.emplace_back(text);
    }
    // held must be complete before the set views its texts; adding to it later could move them and
    // leave the views pointing at freed memory.
    std::unordered_set<std::string_view, platform::NoCaseHash, platform::NoCaseEqual> listed;
    listed.reserve(held.size() + static_cast<size_t>(std::max(outputs.GetCount(), 0)));
    listed.insert(held.begin(), held.end());
    for (int32_t i = 0; i < outputs.GetCount(); ++i) {
      const char* output = outputs.GetAt(i);
      // The insert fails for a text already seen, so objects that out held before and repeated
      // ones are not added again.
      if (output && listed.insert(output).second) out->Add(output);
    }
  }
  if (outputs.GetCount() == 0) return 0;
  if (force) return 1;
  const char* target = targetPath ? targetPath : "";
  if (IsAnyFileNewer(&outputs, target)) return 1;
  if (!libraries) return 0;
  C_CUStringList folders;
  AddProjectLibraryFolders(folders);
  for (int32_t i = 0; i < libraries->GetCount(); ++i) {
    const C_CUString library = FindInFolders(libraries->GetAt(i), folders);
    // A library that is found nowhere is passed over and does not by itself call for a link.
    if (!library.empty() && IsFileNewer(library.GetText(), target)) return 1;
  }
  return 0;
}

// ---- Cleaning ---------------------------------------------------------------

void C_BuildBase::CollectItemNames(const char* source, I_CUStringList* out) {
  if (!m_projectData || !source || !out) return;
  auto addNames = [&](const char* file) {
    I_PrjStatSrcFileInfo* info = m_projectData->FindSrcFileInfo(file);
    if (!info) return false;
    I_CUElementList<I_PrjStatResInfo*>* items = info->GetResInfoList();
    for (int32_t i = 0; items && i < items->GetCount(); ++i) {
      I_PrjStatResInfo* item = nullptr;
      if (!items->GetAt(i, &item) || !item) continue;
      const char* name = item->GetKey();
      if (name && *name && !IsStringInList(name, out)) out->Add(name);
    }
    return true;
  };
  // A source that the project data does not know ends the search, and its include files are not
  // read.
  if (!addNames(source) || !m_env) return;
  C_CUStringList includes;
  AppendMultiString(includes, [&](char* buffer, int32_t size) {
    return m_env->GetIncludedFiles(source, buffer, size);
  });
  for (int32_t i = 0; i < includes.GetCount(); ++i) addNames(includes.GetAt(i));
}

// Keeps a source from being removed as if it were an output. With the extensions o and s, a base
// whose s file is one of the sources gets a call of its own with o alone, while the other bases go
// together with both. A call that answers -1 makes the result -1 but does not stop the rest.
int32_t C_BuildBase::RemoveOutputsSparingSources(I_BuildFolder* folder, I_CUStringList* bases,
                                                 C_CUStringList& extensions, int32_t mode,
                                                 I_CUStringList* sources, bool asList) {
  if (!m_host || !bases || bases->GetCount() == 0 || extensions.GetCount() == 0) return 1;
  const char* display = GetFolderDisplayName(folder);
  // Each base whose outputs would name one of the folder's sources keeps
  // that extension: it gets a call of its own without it.
  C_CUStringList whole;
  int32_t result = 1;
  for (int32_t i = 0; i < bases->GetCount(); ++i) {
    const char* base = bases->GetAt(i);
    C_CUStringList kept;
    for (int32_t e = 0; e < extensions.GetCount(); ++e) {
      char output[kBuildPathBufferSize] = {};
      ForwardFolderMessage(folder, base, extensions.GetAt(e), output);
      bool isSource = false;
      for (int32_t f = 0; output[0] && sources && f < sources->GetCount() && !isSource; ++f) {
        // Compared as files and not as texts, so a source reached through a link is spared too.
        isSource = IsSameFile(output, sources->GetAt(f));
      }
      if (!isSource) kept.Add(extensions.GetAt(e));
    }
    if (kept.GetCount() == extensions.GetCount()) {
      whole.Add(base);
    } else if (kept.GetCount() > 0) {
      std::unique_ptr<char[]> multi(NewMultiString(&kept));
      if (m_host->RemoveOutputs(base, multi.get(), mode, display) == -1) result = -1;
    }
  }
  if (whole.GetCount() == 0) return result;
  std::unique_ptr<char[]> multi(NewMultiString(&extensions));
  // Without asList only the first base is handed over, so such a call must come with a single
  // base, as the one for the linked output does.
  const int32_t answer = asList
                             ? m_host->RemoveOutputsOfList(&whole, multi.get(), mode, display)
                             : m_host->RemoveOutputs(whole.GetAt(0), multi.get(), mode, display);
  return answer == -1 ? -1 : result;
}

// Works in two parts: the outputs of the single sources, then the linked output. A failure in the
// first is remembered as -1 and the second still runs.
int32_t C_BuildBase::CleanFolderOutputs(int32_t mode, I_BuildFolder* folder) {
  if (!folder) return 1;
  int32_t result = 1;
  C_CUStringList files;
  AppendMultiString(files, [folder](char* buffer, int32_t size) {
    return folder->GetFilesText(buffer, size);
  });
  if (files.GetCount() > 0) {
    C_CUStringList extensions;
    folder->GetSourceExtensions(&extensions);
    C_CUStringList bases;
    // Takes the sources whether stale or not, as paths without extension. The last argument lets
    // outputs from the future be deleted on the way.
    CollectStaleFiles(1, folder, &files, &extensions, &bases, 0, kCleanMessageKind, 1);
    for (int32_t i = 0; i < files.GetCount(); ++i) CollectItemNames(files.GetAt(i), &bases);
    C_CUStringList generated;
    ReadFolderExtensions(folder, generated);
    if (RemoveOutputsSparingSources(folder, &bases, generated, mode, &files, true) == -1) {
      result = -1;
    }
  }
  if (folder->HasLinkedOutput(ProjectChipName())) {
    C_CUStringList outputExtensions;
    GetFolderOutputExtensions(folder, outputExtensions);
    C_CUString linked;
    GetInternalOutputName(linked, folder);
    if (outputExtensions.GetCount() > 0 && !linked.empty()) {
      C_CUStringList one;
      one.Add(C_CUFilePath(linked.GetText()).GetPathWithoutExt().GetText());
      // The sources are passed here too, since the linked output's name with one of these
      // extensions may be a file of the folder.
      if (RemoveOutputsSparingSources(folder, &one, outputExtensions, mode, &files, false) == -1) {
        result = -1;
      }
    }
  }
  return result;
}

int32_t C_BuildBase::Clean(int32_t mode) {
  int32_t result = 1;
  if (m_env) {
    // The environment keeps the place of this walk, so the cleaning of a folder must not start one
    // of its own.
    for (I_BuildFolder* folder = m_env->FirstFolder(); folder; folder = m_env->NextFolder()) {
      if (CleanFolderOutputs(mode, folder) == -1) result = -1;
    }
  }
  // What follows removes the outputs of the project as a whole, which needs both the environment's
  // extensions and the host.
  if (!m_env || !m_host || !m_env->HasToolInfo()) return result;
  char linked[kBuildPathBufferSize] = {};
  CheckFileName(linked);
  linked[sizeof(linked) - 1] = '\0';
  // No name from CheckFileName means that there is no such output, and the result of the folders
  // stands.
  if (!linked[0]) return result;
  C_CUStringList extensions;
  AppendMultiString(extensions, [this](char* buffer, int32_t size) {
    return m_env->GetOutputExtensions(buffer, size);
  });
  std::unique_ptr<char[]> multi(NewMultiString(&extensions));
  const C_CUString base = C_CUFilePath(linked).GetPathWithoutExt();
  // Two NULs make an empty multi-string, which stands in when NewMultiString gives null.
  static const char kNoExtensions[2] = {'\0', '\0'};
  if (m_host->RemoveOutputs(base.GetText(), multi ? multi.get() : kNoExtensions, mode, nullptr) ==
      -1) {
    return -1;
  }
  return result;
}
