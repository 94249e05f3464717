/*
 * Brings the build library's template files into the project and keeps the host's folder lists in
 * step with what was copied. File names are looked up in C_LibFileGroups by library path and chip
 * name, while folders, project mode, the question box and the output line come from the context
 * given at construction. New-project templates pass through CopyTemplateFile, which asks before
 * replacing; in a CueWeave project (mode 2) the folder templates are overwritten without asking.
 * The kernel step is split into a decision, DecideKernelCopy, and its execution, so that the
 * pending query and the real copy cannot disagree.
 */
#include "engine/ProjectTemplates.h"

#include "engine/LibFileGroups.h"
#include "common/CUStringList.h"
#include "common/OutputLine.h"
#include "platform/File.h"
#include "platform/MessageBox.h"

#include <string>
#include <strings.h>

namespace {

// The caption of the template question.
constexpr const char kTemplateCaption[] = "BK640x.dll";

// Equality is wanted, not order: a template exchanged for one with an earlier time also counts as
// changed. If either time cannot be read the answer is false.
bool SameTime(const std::string& a, const std::string& b) {
  platform::FileTime first, second;
  return platform::GetFileTime(a, &first) && platform::GetFileTime(b, &second) &&
         first.seconds == second.seconds && first.nanoseconds == second.nanoseconds;
}

// Both files read, with the same bytes.
bool SameBytes(const std::string& a, const std::string& b) {
  // A file that cannot be read makes the answer false, so two unreadable files do not pass as
  // equal empty strings.
  std::string first, second;
  return platform::ReadWholeFile(a, &first) && platform::ReadWholeFile(b, &second) && first == second;
}

}  // namespace

void C_ProjectTemplates::Send(int kind, const char* text) const {
  if (m_context.sendLine) m_context.sendLine(kind, text);
}

// ---- Template copies ----------------------------------------------------------------

int32_t C_ProjectTemplates::CopyTemplateFile(const char* source, const char* destination) {
  if (!source || !destination) return 0;
  if (platform::PathFileExists(destination)) {
    C_CUString text;
    text.Format("File '%s' exists. Replace it with template file?", destination);
    // With no question box the answer is No, so an unattended run keeps the existing file.
    const int answer = m_context.ask
                           ? m_context.ask(kTemplateCaption, text.GetText(),
                                           platform::MB_YESNO | platform::MB_ICONQUESTION)
                           : platform::IDNO;
    // A refusal still returns 1 because the destination is there: the callers go on to list the
    // kept file in its folder.
    if (answer != platform::IDYES) return 1;
  }
  // This comes after the question, so even a Yes leaves the existing file untouched when the
  // template is missing.
  if (!platform::FileExists(source)) return 0;
  if (platform::FileExists(destination)) platform::SetReadOnly(destination, false);
  // A failed copy leaves the destination as it was; the caller does not
  // list a file that is not there.
  return platform::CopyFile(source, destination, false) ? 1 : 0;
}

void C_ProjectTemplates::CopyProjectTemplates() {
  const C_LibFileGroups groups(m_context.libraryPath.GetText(), m_context.chipName.GetText());
  C_CUStringList templates;
  groups.GetProjectTemplates(&templates);
  const C_CUString projectFolder = C_CUFilePath(m_context.projectPath.GetText()).GetFolder();
  I_BuildFolder* sources = Folder(kFolderInternalSource);
  for (int i = 0; i < templates.GetCount(); ++i) {
    const C_CUString destination =
        projectFolder + C_CUFilePath(templates.GetAt(i)).GetFileName();
    // The copy is evaluated first, so files reach the project folder even when there is no source
    // folder to list them in.
    if (CopyTemplateFile(templates.GetAt(i), destination.GetText()) && sources) {
      sources->AddFile(destination.GetText(), -1);
    }
  }
}

void C_ProjectTemplates::MakeOnlyFile(I_BuildFolder* folder, const char* destination) {
  C_CUStringList files;
  folder->GetFiles(&files);
  const bool holds = folder->ContainsFile(destination) != 0;
  // Nothing to do when the destination is already the sole entry. If it is one of several, the
  // whole list is emptied and the destination added again.
  if (holds && files.GetCount() <= 1) return;
  // The names were taken into a local list beforehand, so removals do not shift the entries this
  // loop walks.
  for (int i = 0; i < files.GetCount(); ++i) folder->RemoveFile(files.GetAt(i), -1);
  folder->AddFile(destination, -1);
}

void C_ProjectTemplates::AddFolderTemplate(I_BuildFolder* folder, const C_CUString& source,
                                           bool writableFirst) {
  if (!folder) return;
  const bool cueWeave = m_context.projectMode == 2;
  // Outside CueWeave a folder that holds any file keeps its own choice; the template only fills an
  // empty one.
  if (!cueWeave && folder->GetFileCount() > 0) return;
  // An empty template path, as when the chip has no locate template, ends here before a
  // destination is made up.
  if (C_CUFilePath(source.GetText()).GetFileName().empty()) return;
  const char* extension = folder->GetDefaultExtension();
  // The copy is named after the project, not the template: project /p/demo.x and default extension
  // ".idt" give /p/demo.idt. The extension is appended as it is, so it must bring its own dot.
  const C_CUString destination = C_CUFilePath(m_context.projectPath.GetText()).GetPathWithoutExt() +
                                 (extension ? extension : "");
  if (!cueWeave) {
    if (CopyTemplateFile(source.GetText(), destination.GetText())) {
      folder->AddFile(destination.GetText(), -1);
    }
    return;
  }
  // A CueWeave project's template always follows the library's.
  if (platform::FileExists(source)) {
    if (writableFirst && platform::FileExists(destination)) platform::SetReadOnly(destination, false);
    platform::CopyFile(source, destination, false);
  }
  MakeOnlyFile(folder, destination.GetText());
}

void C_ProjectTemplates::AddIdtTemplate() {
  const C_LibFileGroups groups(m_context.libraryPath.GetText(), m_context.chipName.GetText());
  const char* list = m_context.projectMode == 2 ? C_LibFileGroups::kCwfTemplateFiles
                                                : C_LibFileGroups::kTemplateFiles;
  C_CUString source;
  if (!groups.GetGroupFile(list, "IDTFile", source)) return;
  AddFolderTemplate(Folder(kFolderExternalSubProject), source, false);
}

void C_ProjectTemplates::AddLocateTemplate() {
  // The chip's own choice: a page-0 template for the chips whose programs
  // use page-0 user RAM, else the group's LocFile.
  AddFolderTemplate(Folder(kFolderTemplate), m_context.locateTemplate, true);
}

// ---- Sources refreshed before a build -------------------------------------------------------

C_ProjectTemplates::KernelCopy C_ProjectTemplates::DecideKernelCopy(
    int32_t disclosure, int32_t reload, C_CUString& source, C_CUString& destination) const {
  // Cleared first because kKeep has two meanings: an empty destination says that the group names
  // no kernel, a filled one that the project's copy stays. CopyCwfKernel tells them apart by this.
  destination.clear();
  const C_LibFileGroups groups(m_context.libraryPath.GetText(), m_context.chipName.GetText());
  if (!groups.GetCwfKernelFile(disclosure, source)) return KernelCopy::kKeep;
  destination = ProjectCopyOf(source);
  const bool kept = platform::PathFileExists(destination);
  if (!platform::FileExists(source)) {
    // Without the template only a kernel the user keeps (reload off) can be
    // assembled; a copy the options ask to reload is no longer the
    // template's, and linking its old object would hide that.
    return reload != 1 && kept ? KernelCopy::kKeep : KernelCopy::kTemplateMissing;
  }
  // A kernel the user keeps is replaced only when the options ask to
  // reload it and it is not the template's copy: the template's time
  // differs, or its bytes (a copy damaged with its time kept). The copy
  // keeps the template's time, so an unchanged template copies nothing.
  if (kept && (reload != 1 || (SameTime(source, destination) && SameBytes(source, destination)))) {
    return KernelCopy::kKeep;
  }
  // Reached when the project has no copy, whatever reload says, or when reload is 1 and the copy
  // differs. For example, equal times but one changed byte with reload 1 copies; the same pair
  // with reload 0 is kept.
  return KernelCopy::kCopy;
}

int32_t C_ProjectTemplates::CopyCwfKernel(int32_t disclosure, int32_t reload,
                                          C_CUString& destination) {
  C_CUString source;
  switch (DecideKernelCopy(disclosure, reload, source, destination)) {
    case KernelCopy::kKeep:
      return destination.empty() ? 0 : 1;
    case KernelCopy::kTemplateMissing: {
      C_CUString text;
      text.Format("The CueWeave kernel template %s does not exist.", source.GetText());
      Send(OUTPUT_ERROR, text.GetText());
      return 0;
    }
    case KernelCopy::kCopy:
      break;
  }
  if (!ReplaceWithSource("CueWeave kernel", source, destination)) return 0;
  // ReplaceWithSource cleared read-only on the old file, which the copy's rename has since
  // replaced, so the new file needs its own clearing.
  platform::SetReadOnly(destination, false);
  return 1;
}

int32_t C_ProjectTemplates::CwfKernelCopyPending(int32_t disclosure, int32_t reload,
                                                 C_CUString& destination) const {
  C_CUString source;
  // A missing template also counts as pending, so the caller does not take the project's kernel
  // for up to date.
  return DecideKernelCopy(disclosure, reload, source, destination) == KernelCopy::kKeep ? 0 : 1;
}

C_CUString C_ProjectTemplates::ProjectCopyOf(const C_CUString& templ) const {
  return C_CUFilePath(m_context.projectPath.GetText()).GetFolder() +
         C_CUFilePath(templ.GetText()).GetName() + ".asm";
}

int32_t C_ProjectTemplates::CopyCtSource(C_CUString& destination) {
  const C_LibFileGroups groups(m_context.libraryPath.GetText(), m_context.chipName.GetText());
  C_CUString source;
  // A group without a CT file gives 0 with no error line and leaves the destination as the caller
  // passed it.
  if (!groups.GetCtFile(source)) return 0;
  destination = ProjectCopyOf(source);
  // Unlike the kernel, an older project copy is no substitute: a missing template fails even if
  // that copy exists. The destination is already set by then.
  if (!platform::FileExists(source)) {
    C_CUString text;
    text.Format("The CT source template %s does not exist.", source.GetText());
    Send(OUTPUT_ERROR, text.GetText());
    return 0;
  }
  return ReplaceWithSource("CT source", source, destination);
}

int32_t C_ProjectTemplates::ReplaceWithSource(const char* what, const C_CUString& source,
                                              const C_CUString& destination) {
  // The copy replaces the old file in one rename: a failed copy keeps it.
  if (platform::FileExists(destination)) platform::SetReadOnly(destination, false);
  if (platform::CopyFile(source, destination, false)) return 1;
  C_CUString text;
  const std::string reason = platform::WriteFailureSuffix(destination.GetText());
  text.Format("Cannot copy the %s %s to %s%s.", what, source.GetText(), destination.GetText(),
              reason.c_str());
  Send(OUTPUT_ERROR, text.GetText());
  return 0;
}

// ---- Folders -------------------------------------------------------------------------------

void C_ProjectTemplates::SetUpFoldersForChip(const FolderSetupChoice& choice) {
  if (I_BuildFolder* subProject = Folder(kFolderExternalSubProject)) {
    if (!choice.externalSubProject) {
      subProject->Enable(0);
    } else if (!subProject->IsEnabled()) {
      // Only the change from disabled to enabled can bring in the IDT template. A folder that was
      // already enabled stays as it is, even when empty.
      subProject->Enable(1);
      if (subProject->GetFileCount() == 0) AddIdtTemplate();
    }
  }
  const int32_t rom = choice.externalRom ? 1 : 0;
  const auto enable = [this](int32_t kind, int32_t on) {
    if (I_BuildFolder* folder = Folder(kind)) folder->Enable(on);
  };
  // In a CueWeave project the template and companion folders are off whatever the ROM choice. In
  // other projects the companion follows the ROM and the template folder's state is not touched.
  if (m_context.projectMode == 2) {
    enable(kFolderTemplate, 0);
    enable(kFolderExternalCompanion, 0);
    enable(kFolderExternalSource, rom);
    enable(kFolderExternalDefinition, rom);
  } else {
    enable(kFolderExternalSource, rom);
    enable(kFolderExternalDefinition, rom);
    enable(kFolderExternalCompanion, rom);
  }
  I_BuildFolder* external = Folder(kFolderExternalSource);
  if (!rom && external) {
    // The count is read once and index 0 removed on each pass, as later sub-folders move down:
    // three sub-folders take passes n = 3, 2, 1. The message is formatted before the removal,
    // while the name is still valid.
    for (int32_t n = external->GetSubFolderCount(); n > 0; --n) {
      const char* name = external->GetSubFolderName(0);
      C_CUString text;
      text.Format("Remove sub-folder %s of external folders", name ? name : "");
      Send(OUTPUT_INFO, text.GetText());
      // The three external folders are treated as parallel lists, so the same index must go from
      // each or their sub-folders would no longer correspond.
      for (int32_t kind : {kFolderExternalSource, kFolderExternalDefinition, kFolderExternalCompanion}) {
        if (I_BuildFolder* folder = Folder(kind)) folder->RemoveSubFolder(0);
      }
    }
  }
  I_BuildFolder* definitions = Folder(kFolderExternalDefinition);
  // This has to follow the ROM step, which would otherwise enable the definition folder again. It
  // also follows the removal above, so only sub-folders that remain are mirrored.
  if (choice.resourceManager && definitions) {
    definitions->Enable(0);
    for (int32_t i = 0; external && i < external->GetSubFolderCount(); ++i) {
      if (const char* name = external->GetSubFolderName(i)) definitions->AddSubFolder(name);
    }
  }
}

int32_t C_ProjectTemplates::RemoveUnsupportedFiles(I_BuildFolder* folder, int32_t index) {
  if (!folder) return 0;
  C_CUStringList allowed;
  folder->GetSourceExtensions(&allowed);
  C_CUStringList files;
  // A negative index means the folder's own files. A sub-folder that yields no list leaves nothing
  // to check, and the result is 0.
  if (index < 0) {
    folder->GetFiles(&files);
  } else if (I_CUStringList* sub = folder->GetSubFolderFiles(index)) {
    files.AddList(sub);
  }
  // Offenders are collected first and removed afterwards, so the scan does not run over a changing
  // list.
  C_CUStringList unsupported;
  for (int i = 0; i < files.GetCount(); ++i) {
    const C_CUString extension = C_CUFilePath(files.GetAt(i)).GetExt();
    if (FindStringInList(extension.GetText(), &allowed) < 0) unsupported.Add(files.GetAt(i));
  }
  for (int i = 0; i < unsupported.GetCount(); ++i) {
    folder->RemoveFile(unsupported.GetAt(i), index);
    C_CUString text;
    text.Format("%s : not support extent name. Removed it and please rename it.",
                unsupported.GetAt(i));
    Send(OUTPUT_ERROR, text.GetText());
  }
  return unsupported.GetCount() > 0 ? 1 : 0;
}

void C_ProjectTemplates::SetFoldersLocked(int32_t locked) {
  // The external folders are left out and keep their lock state; a folder the host did not supply
  // is skipped.
  for (int32_t kind : {kFolderInternalSource, kFolderInternalResource, kFolderTemplate}) {
    if (I_BuildFolder* folder = Folder(kind)) folder->SetLocked(locked);
  }
}
