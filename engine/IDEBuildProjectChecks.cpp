// Checks of the project's files before a build writes anything from them:
// every file of the project's folders is one the build can read (step 4),
// and no source of the project is assembled into an object that the build
// generates from a source of its own (before step 16).
#include "engine/BuildObjectSteps.h"
#include "engine/IDEBuildK640.h"
#include "engine/IDEBuildOptionsK640.h"
#include "engine/LibFileGroups.h"
#include "engine/OutputNames.h"
#include "engine/ReservedAddrRanges.h"
#include "common/CUUtil.h"
#include "common/OutputLine.h"
#include "platform/File.h"

int32_t C_IDEBuildK640::CheckProjectFilesReadable() {
  // A FIFO, a device or a folder in the place of a project's file would be
  // taken for a missing file by every look that asks for a regular one, and
  // the build would go on without it: each is an error instead.
  int32_t result = 1;
  for (int32_t kind = 0; kind < kFolderKindCount; ++kind) {
    C_CUStringList files;
    FolderFiles(m_folders[kind], files);
    for (int32_t i = 0; i < files.GetCount(); ++i) {
      const char* file = files.GetAt(i);
      platform::FileInfo info;
      if (!file || !*file || !platform::GetFileInfo(file, &info) || info.isRegular) continue;
      SendFileLine(OUTPUT_ERROR, file,
                   (std::string("the file is ") + platform::FileKindText(info.mode) +
                    ", not a regular file; a project's files are read only as regular files.")
                       .c_str());
      result = 0;
    }
  }
  return result;
}

int32_t C_IDEBuildK640::CheckProjectPathCharacters() {
  // The tools take their file lists as one text whose paths are separated
  // by ',' and ';' (the used files, the search folders, the definition
  // passes' arguments), and the build's records hold one path a line: a
  // project's path with such a character would be cut into paths that do
  // not exist, or into lines that are not records. Said before anything
  // is read or written.
  const std::string path = m_projectPath.GetText();
  const size_t at = path.find_first_of(",;\n\r");
  if (at == std::string::npos) return 1;
  const char c = path[at];
  const std::string named = c == '\n' ? "a line end" : c == '\r' ? "a carriage return"
                                                                      : std::string("'") + c + "'";
  const std::string why = c == ',' || c == ';'
                              ? "the build hands its tools lists of files separated by ',' and ';'"
                              : "the build keeps its records of files one path a line";
  // The path goes in the line's file field: the text stays whole however
  // long the path is.
  const std::string text = "the project's path holds " + named + ": " + why +
                           ", so the project's files cannot be named with it; move the project "
                           "to a folder without it.";
  SendFileLine(OUTPUT_ERROR, path.c_str(), text.c_str());
  return 0;
}

std::vector<S_SourceObject> C_IDEBuildK640::GeneratedObjects() {
  std::vector<S_SourceObject> objects;
  auto add = [&objects](const C_CUString& source, const C_CUString& object) {
    if (!object.empty()) objects.push_back({source.GetText(), object.GetText()});
  };
  auto withExtension = [](const C_CUString& path, const char* extension) {
    return C_CUFilePath(path.GetText()).GetPathWithoutExt() + extension;
  };
  C_BuildObjectOutputFolders hostFolders(m_host);
  const C_OutputNames names = MakeOutputNames(*this, hostFolders);
  const char* intermediateText = m_project ? m_project->GetIntermediateFolder() : nullptr;
  const C_CUString intermediate(intermediateText ? intermediateText : "");
  const C_LibFileGroups groups(m_libraryPath.GetText(), m_chipNameCopy.GetText());
  const C_IDEBuildOptionsK640* options = m_currentOptions;
  const bool synthesis = options && C_OutputNames::UsesSynthesisLibrary(
                                        options->m_useSynthLib, options->m_synthLibFile.GetText());
  // The system clock (step 7), the play-by-index tables (step 8), the
  // reserved address ranges (step 13, linked wherever their object lies).
  if (synthesis) {
    C_CUString source, object;
    names.GetSysClkName(source, 1);
    names.GetSysClkName(object, 0);
    add(source, object);
  }
  for (const C_CUString& table : m_playByIndexFiles) {
    if (!table.empty()) add(withExtension(table, ".asm"), table);
  }
  if (!intermediate.empty()) {
    const C_CUString folder = WithSeparator(intermediate.GetText()).c_str();
    add(folder + kReservedAddrRangeSource, folder + kReservedAddrRangeObject);
  }
  // The library's CT source (step 14) and the CueWeave kernel (step 16.1),
  // copied into the project folder and assembled into the intermediate one.
  C_CUString source;
  const C_ProjectTemplates templates = MakeBuildTemplates();
  auto addCopied = [&](const C_CUString& templ) {
    add(templates.ProjectCopyOf(templ), intermediate + C_CUFilePath(templ.GetText()).GetName() + ".oc");
  };
  if (synthesis && groups.GetCtFile(source)) addCopied(source);
  if (m_projectMode == 2 && options &&
      groups.GetCwfKernelFile(options->m_buildWithCWFKernelDisclosure, source)) {
    addCopied(source);
  }
  // The definition files' objects (step 12), the equation tables (step 17)
  // and the instrument table (step 18).
  I_BuildFolder* resourceFolder = m_folders[kFolderInternalResource];
  char uid[kBuildPathBufferSize] = {};
  if (m_resourceManager && !m_activeDefinitionFile.empty()) {
    // The resource information's file stands for the definition file.
    if (resourceFolder && GetResourceDefinitionPath(uid, sizeof uid)) {
      add(m_activeDefinitionFile, OutputOf(resourceFolder, uid));
    }
  } else {
    C_CUString definition;
    if (SingleFileOf(resourceFolder, definition)) {
      add(definition, OutputOf(resourceFolder, definition.GetText()));
    }
  }
  // The instrument-table sub-project's pass writes a stamp of the table's
  // name, under the host's extension for that folder's outputs.
  C_CUString table;
  if (SingleFileOf(m_folders[kFolderExternalSubProject], table)) {
    add(table, OutputOf(m_folders[kFolderExternalSubProject], table.GetText()));
  }
  C_CUString external;
  if (m_folders[kFolderExternalDefinition] && names.GetExternalDefinitionFile(external)) {
    add(external, OutputOf(m_folders[kFolderExternalDefinition], external.GetText()));
  }
  // The equation tables' names are the build's whether or not the project
  // has equations now: asking which equations it has would mark them as
  // listed, and the marks steer where the locator places them.
  C_CUString base;
  names.GetInternalEquationBase(base);
  add(base + ".app", base + ".oc");
  if (m_externalRom) {
    names.GetExternalEquationBase(base);
    add(base + ".app", base + ".oc");
  }
  C_CUString idtObject;
  if (m_externalSubProject && GetIdtObjectPath(idtObject)) add(IdtSourcePathOf(idtObject), idtObject);
  return objects;
}

int32_t C_IDEBuildK640::CheckSourceObjects() {
  // A source whose object is one the build generates would replace it, or
  // be replaced by it, without a word: the link would lose the one or the
  // other's code. Refused before any source is assembled.
  const std::vector<S_ResourceOutputClash> clashes =
      FindGeneratedObjectClashes(GeneratedObjects(), SourceObjects());
  for (const S_ResourceOutputClash& clash : clashes) {
    SendLineF(OUTPUT_ERROR, "%s and %s would both write %s.", clash.first.c_str(),
              clash.second.c_str(), clash.output.c_str());
  }
  return clashes.empty() ? 1 : 0;
}
