#include "host/VaHost.h"

#include "common/CUUtil.h"
#include "platform/File.h"
#include "platform/Path.h"

#include <algorithm>
#include <cstring>
#include <string_view>

volatile std::sig_atomic_t g_vaStopRequested = 0;

namespace {

int32_t WriteFolderList(C_CUStringList* list, char* buffer, int32_t size) {
  return static_cast<int32_t>(StringListToMultiString(list, buffer, buffer && size > 0 ? size : 0));
}

// The file name of a path without its folder and extension.
// The file name without its extension (a name that starts with its only
// dot keeps it), as a view into the path.
std::string_view BaseNameViewOf(const char* path) {
  std::string_view name = path ? path : "";
  const size_t slash = name.find_last_of("/\\");
  if (slash != std::string_view::npos) name.remove_prefix(slash + 1);
  const size_t dot = name.find_last_of('.');
  if (dot != std::string_view::npos && dot > 0) name = name.substr(0, dot);
  return name;
}

std::string BaseNameOf(const char* path) { return std::string(BaseNameViewOf(path)); }

}  // namespace

// ---- Output window ----------------------------------------------------------

void C_VaOutputWindow::PassStopRequest() {
  if (!g_vaStopRequested || m_stopPassed || !m_build) return;
  m_stopPassed = true;
  Print(OUTPUT_ERROR, "Error: Stop requested (Ctrl-C).");
  m_build->Stop();
}

void C_VaOutputWindow::Print(int kind, const std::string& text) {
  if (kind == OUTPUT_ERROR) {
    ++m_errorLines;
    ++m_errorLinesInAll;
  }
  if (kind == OUTPUT_WARNING) ++m_warningLines;
  const bool problem = kind == OUTPUT_ERROR || kind == OUTPUT_WARNING;
  if (!problem && m_quiet) return;
  FILE* stream = problem ? m_err : m_out;
  std::fprintf(stream, "%s\n", text.c_str());
  std::fflush(stream);
}

platform::LRESULT C_VaOutputWindow::WindowProc(platform::UINT msg, platform::WPARAM wParam,
                                               platform::LPARAM lParam) {
  if (msg == platform::WM_PROJECT_FILES_CHANGED && wParam == platform::kProjectFilesChangedNotice) {
    ++m_filesChangedNotices;
    return 0;
  }
  if (msg == WM_OUTPUT_LINE && wParam == kProgramInfoNotice && lParam != 0) {
    if (!m_programInfo) m_programInfo = std::make_unique<tagProgramInfo>();
    *m_programInfo = *reinterpret_cast<const tagProgramInfo*>(lParam);
    return 0;
  }
  if (msg != WM_OUTPUT_LINE || lParam == 0) return 0;
  const auto* line = reinterpret_cast<const tagOutputLine*>(lParam);
  std::string text;
  // "file(line): " names the place; a line of 0 names the file alone.
  if (line->file[0] != '\0') {
    text = std::string(line->file);
    if (line->line > 0) text += "(" + std::to_string(line->line) + ")";
    text += ": ";
  }
  // Some senders leave the kind's prefix to the window (the audio-equation
  // checker's lines): an error or warning line always shows its kind.
  const char* prefix = line->kind == OUTPUT_ERROR ? "Error: " : line->kind == OUTPUT_WARNING ? "Warning: " : "";
  if (std::strncmp(line->text, prefix, std::strlen(prefix)) != 0) text += prefix;
  text += line->text;
  Print(line->kind, text);
  // The build counts its own lines through the host, as in the IDE.
  if (m_build) m_build->CountMessage(line);
  PassStopRequest();
  return 0;
}

// ---- Program information ----------------------------------------------------

namespace {

std::string CellText(const tagProgramInfoCell& cell) {
  const std::string text(cell.text, strnlen(cell.text, sizeof cell.text));
  switch (cell.kind) {
    case kInfoCellSwatch: return "#";
    case kInfoCellBar: return "[" + text + "]";
    case kInfoCellText: return text;
    default: return std::string();
  }
}

}  // namespace

std::vector<std::string> VaFormatProgramInfo(const tagProgramInfo& record) {
  const int32_t count = std::clamp(record.cellCount, 0, kProgramInfoCellCount);
  std::vector<std::string> lines;
  if (count > 0 && record.cells[0].kind == kInfoCellHeadline) {
    lines.push_back("Program information: " + std::string(record.cells[0].text,
                                                         strnlen(record.cells[0].text, kProgramInfoTextSize)));
  }
  const int32_t rows = std::clamp(record.rowCount, 0, kProgramInfoCellCount);
  for (int32_t row = 0; row < rows; ++row) {
    // The row's cells by column; a cell that would start inside the text
    // before it follows after one blank.
    std::vector<const tagProgramInfoCell*> cells;
    for (int32_t n = 1; n < count; ++n) {
      const tagProgramInfoCell& cell = record.cells[n];
      if (cell.row == row && cell.kind != kInfoCellEmpty && cell.kind != kInfoCellHeadline) cells.push_back(&cell);
    }
    std::stable_sort(cells.begin(), cells.end(),
                     [](const tagProgramInfoCell* a, const tagProgramInfoCell* b) { return a->column < b->column; });
    std::string line;
    for (const tagProgramInfoCell* cell : cells) {
      const size_t column = static_cast<size_t>(std::clamp(cell->column, 0, 200));
      if (!line.empty() && line.size() >= column) line += ' ';
      if (line.size() < column) line.append(column - line.size(), ' ');
      line += CellText(*cell);
    }
    if (!cells.empty()) lines.push_back("  " + line);
  }
  return lines;
}

// ---- Paths ------------------------------------------------------------------

C_VaPaths::C_VaPaths(const std::string& toolFolder) {
  const std::string include = toolFolder + "include/";
  const std::string library = toolFolder + "lib/";
  if (DirectoryExists(include.c_str())) m_includeFolders.Add(include.c_str());
  if (DirectoryExists(library.c_str())) m_libraryFolders.Add(library.c_str());
}

int32_t C_VaPaths::GetIncludeFolders(char* buffer, int32_t bufferSize) {
  return WriteFolderList(&m_includeFolders, buffer, bufferSize);
}

int32_t C_VaPaths::GetLibraryFolders(char* buffer, int32_t bufferSize) {
  return WriteFolderList(&m_libraryFolders, buffer, bufferSize);
}

// ---- Host -------------------------------------------------------------------

C_VaHost::C_VaHost(C_VaProject& project, C_VaEnvironment& environment, C_VaOutputWindow& window,
                   const std::string& toolFolder)
    : m_project(project), m_environment(environment), m_window(window), m_paths(toolFolder) {}

std::string C_VaHost::OutputFolder(const char* folderDisplayName) const {
  std::string folder = m_project.GetIntermediateFolder();
  if (folderDisplayName && *folderDisplayName) folder += std::string(folderDisplayName) + "/";
  return folder;
}

std::string C_VaHost::ProjectFileAt(const std::string& canonical) const {
  if (m_projectCanonicalOf != m_project.GetProjectPath() || m_projectCanonical.empty()) {
    m_projectCanonicalOf = m_project.GetProjectPath();
    m_projectCanonical = VaCanonicalPath(m_projectCanonicalOf);
  }
  if (platform::CompareNoCase(canonical.c_str(), m_projectCanonical.c_str()) == 0) {
    return m_project.GetProjectPath();
  }
  // The folders in the environment's order, as FindFolderOfFile asks them.
  for (int32_t kind = 0; kind < kFolderKindCount; ++kind) {
    const C_VaFolder* folder = m_environment.FolderOfKind(kind);
    if (const char* listed = folder ? folder->ListedPathOfCanonical(canonical) : nullptr) return listed;
  }
  return std::string();
}

int32_t C_VaHost::GetSubProjectFolder(char* buffer, int32_t flag) {
  if (!buffer) return 0;
  buffer[0] = '\0';
  // Flag 0: the main output folder; otherwise the active sub-project's.
  const char* name = nullptr;
  if (flag != 0) {
    C_VaFolder* external = m_environment.FolderOfKind(kFolderExternalSource);
    name = external ? external->GetSubFolderName(external->GetSelectedSubFolder()) : nullptr;
  }
  const std::string folder = OutputFolder(name);
  // The build's buffer holds 256 bytes.
  if (folder.size() > 255) {
    m_window.Print(OUTPUT_ERROR, "Error: Output folder is longer than 255 characters: " + folder);
    return 0;
  }
  memcpy(buffer, folder.c_str(), folder.size() + 1);
  return 1;
}

int32_t C_VaHost::GetOutputPath(const char* source, const char* extension, char* buffer,
                                const char* folderDisplayName) {
  if (!buffer) return 0;
  buffer[0] = '\0';
  if (!source || !*source) return 0;
  // Asked for every source of every check: written straight into the
  // buffer.
  const std::string_view folder = folderDisplayName ? folderDisplayName : "";
  const std::string_view parts[] = {m_project.GetIntermediateFolder(), folder,
                                    folder.empty() ? "" : "/", BaseNameViewOf(source),
                                    extension ? extension : ""};
  size_t size = 0;
  for (std::string_view part : parts) size += part.size();
  // A longer path would not fit the build's 260-byte buffers: refused, not
  // cut, so that no tool writes to another file.
  if (size > kVaMaxPath) {
    std::string path;
    for (std::string_view part : parts) path.append(part);
    m_window.Print(OUTPUT_ERROR, "Error: Output path is longer than 259 characters: " + path);
    return 0;
  }
  char* at = buffer;
  for (std::string_view part : parts) {
    memcpy(at, part.data(), part.size());
    at += part.size();
  }
  *at = '\0';
  return 1;
}

int32_t C_VaHost::RemoveOutputs(const char* baseName, const char* extensions, int32_t,
                                const char* folderDisplayName) {
  if (!baseName || !*baseName) return 1;
  C_CUStringList list;
  MultiStringToStringList(extensions, &list);
  const std::string stem = OutputFolder(folderDisplayName) + BaseNameOf(baseName);
  // A translation (the source's path with ".APP") lies beside its source.
  const std::string name(baseName);
  const size_t slash = name.find_last_of("/\\");
  const std::string besideSource =
      slash == std::string::npos ? std::string() : name.substr(0, slash + 1) + BaseNameOf(baseName);
  // The source's own canonical path, resolved at the first output found.
  std::string sourceCanonical;
  int32_t result = 1;
  for (int32_t i = 0; i < list.GetCount(); ++i) {
    const std::string ext = list.GetAt(i);
    const bool translation = ext.size() > strlen(kVaTranslationSuffix) &&
                             ext.compare(ext.size() - strlen(kVaTranslationSuffix),
                                         std::string::npos, kVaTranslationSuffix) == 0;
    if (translation && besideSource.empty()) continue;
    const std::string path = (translation ? besideSource : stem) + ext;
    // No file there: nothing to delete and nothing to keep, so its path is
    // not resolved either.
    if (!FileExists(path.c_str())) continue;
    // A generated source may carry an output's extension itself (the
    // clock source "SysClk.asm.app"): the file whose outputs go is not one
    // of them (VaSamePath, each path resolved once).
    if (path == name) continue;
    const std::string canonical = VaCanonicalPath(path, m_outputFolders);
    if (sourceCanonical.empty()) sourceCanonical = VaCanonicalPath(name, m_outputFolders);
    if (platform::CompareNoCase(canonical.c_str(), sourceCanonical.c_str()) == 0) continue;
    // An output name that happens to name the project file or a source is
    // never deleted.
    const std::string kept = ProjectFileAt(canonical);
    if (!kept.empty()) {
      m_window.Print(OUTPUT_ERROR, "Error: A file of the project is not deleted as an output: " +
                                       path + " is " + kept + ".");
      result = -1;
    } else if (!platform::DeleteFile(path) && FileExists(path.c_str())) {
      // The output was found above, so it is deleted without looking
      // again; only a deletion that failed looks whether it is still there.
      m_window.Print(OUTPUT_ERROR, "Error: Cannot delete " + path);
      result = -1;
    }
  }
  return result;
}

int32_t C_VaHost::RemoveOutputsOfList(I_CUStringList* baseNames, const char* extensions,
                                      int32_t mode, const char* folderDisplayName) {
  if (!baseNames) return 1;
  int32_t result = 1;
  for (int32_t i = 0; i < baseNames->GetCount(); ++i) {
    if (RemoveOutputs(baseNames->GetAt(i), extensions, mode, folderDisplayName) < 0) result = -1;
  }
  return result;
}

int32_t C_VaHost::RegisterOutput(const char* path, const char* extension, int32_t,
                                 const char* folderDisplayName) {
  char output[kVaMaxPath + 1] = {};
  if (!GetOutputPath(path, extension, output, folderDisplayName)) return 0;
  return m_environment.AddFile(output, -1, -1) >= 0 ? 1 : 0;
}
