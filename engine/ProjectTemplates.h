// Templates and project folders: the template files that a new project
// starts from (with the replace question for a file already there), the
// IDT and locate templates of the external sub-project and template
// folders, the CueWeave kernel and CT sources refreshed before a build, the
// folders a chip shows, the extension check of a folder's files and the
// locking of folders. File names come from the library's file groups.
//
// C_ProjectTemplates borrows the host's folders of its context; any may be
// null, and a step that needs a missing folder does nothing. Copies go
// through the platform's copy, which writes a temporary file and renames
// it, so that a failed copy never leaves half a file.
#pragma once
#include "common/CUString.h"
#include "interfaces/host/HostObjects.h"

#include <cstdint>
#include <functional>

struct ProjectTemplateContext {
  C_CUString libraryPath;   // the build library's file
  C_CUString chipName;
  C_CUString projectPath;   // the project file
  int32_t projectMode = 0;  // 2: a CueWeave project
  I_BuildFolder* folders[kFolderKindCount] = {};  // borrowed, by kind
  // The locate template of the project's chip (empty: none).
  C_CUString locateTemplate;
  // A question box (caption, text, style); answers the button's id.
  std::function<int(const char*, const char*, uint32_t)> ask;
  std::function<void(int, const char*)> sendLine;
};

// What the chip and the options decide for SetUpFoldersForChip.
struct FolderSetupChoice {
  int32_t externalRom = 0;         // the chip has external ROM
  int32_t externalSubProject = 0;  // the synthesis library needs the IDT sub-project
  int32_t resourceManager = 0;     // the resource-manager service exists
};

class C_ProjectTemplates {
 public:
  explicit C_ProjectTemplates(ProjectTemplateContext context) : m_context(std::move(context)) {}

  // Copies a template over the destination; an existing destination is
  // kept when the user answers No (1, nothing copied). 0 when the source is
  // missing or the copy fails.
  int32_t CopyTemplateFile(const char* source, const char* destination);
  // The "Template Files" group's numbered File keys into the project
  // folder, each added to the internal source folder when not refused.
  void CopyProjectTemplates();
  // The IDT template into the external sub-project folder and the locate
  // template into the template folder.
  void AddIdtTemplate();
  void AddLocateTemplate();
  // The CueWeave kernel source into the project (destination out, empty
  // when the chip's group names no kernel); 1 when the project holds the
  // kernel to assemble. A kernel already there is replaced only when
  // reload is set and it is not the template's copy. A missing template is
  // an error line and 0, unless reload is off and the project keeps a
  // kernel of its own.
  int32_t CopyCwfKernel(int32_t disclosure, int32_t reload, C_CUString& destination);
  // What CopyCwfKernel would do, without doing it: 1 when it would copy the
  // template or report it missing, so that the project's kernel is not the
  // one its last build assembled. The destination as CopyCwfKernel gives it.
  int32_t CwfKernelCopyPending(int32_t disclosure, int32_t reload, C_CUString& destination) const;
  // Where a library source template (the CueWeave kernel, the CT source)
  // is copied: the project folder, the template's name with ".asm".
  C_CUString ProjectCopyOf(const C_CUString& templ) const;
  // The CT source of the library, replaced at every build; 1 when copied.
  // A missing CT template is an error line and 0.
  int32_t CopyCtSource(C_CUString& destination);
  // Shows and hides the folders for the chip (external ROM, the external
  // sub-project) and removes external sub-folders a chip without external
  // ROM cannot have.
  void SetUpFoldersForChip(const FolderSetupChoice& choice);
  // Removes (with an error line each) the files of the folder, or of its
  // sub-folder index, whose extension the folder does not accept. 1 when
  // any file was removed.
  int32_t RemoveUnsupportedFiles(I_BuildFolder* folder, int32_t index);
  // Locks or unlocks the folders of kinds 0, 1 and 3.
  void SetFoldersLocked(int32_t locked);

 private:
  I_BuildFolder* Folder(int32_t kind) const {
    return kind >= 0 && kind < kFolderKindCount ? m_context.folders[kind] : nullptr;
  }
  void Send(int kind, const char* text) const;
  // What the kernel step does with the template's copy in the project.
  enum class KernelCopy { kKeep, kCopy, kTemplateMissing };
  KernelCopy DecideKernelCopy(int32_t disclosure, int32_t reload, C_CUString& source,
                              C_CUString& destination) const;
  // The IDT or locate template into its folder, as the two rules share it.
  void AddFolderTemplate(I_BuildFolder* folder, const C_CUString& source, bool writableFirst);
  // Copies a library source over the project's copy (made writable
  // first); 1, or 0 with an error line naming `what`.
  int32_t ReplaceWithSource(const char* what, const C_CUString& source, const C_CUString& destination);
  // Makes the destination the folder's only file.
  static void MakeOnlyFile(I_BuildFolder* folder, const char* destination);

  ProjectTemplateContext m_context;
};
