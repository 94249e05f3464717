// The build base's part of the link block: what every build object of the
// family hands its linker library, before the family adds its own fields.
#include "engine/BuildBase.h"

#include "common/CUUtil.h"
#include "interfaces/tools/LinkParamBlock.h"

#include <algorithm>
#include <cstring>
#include <new>

char* C_BuildBase::NewMultiString(I_CUStringList* list) {
  const size_t size = StringListToMultiString(list, nullptr, 0);
  if (size == 0) return nullptr;
  char* text = new (std::nothrow) char[size]();
  if (text) StringListToMultiString(list, text, size);
  return text;
}

void C_BuildBase::GatherLinkFolders(I_CUStringList* extraFolders, C_CUStringList& list) const {
  list.Add(C_CUFilePath(m_projectPath.GetText()).GetFolder().GetText());
  if (extraFolders) list.AddList(extraFolders);
  AddToolLibraryFolders(list);
}

void C_BuildBase::FillLinkParams(LinkParamBlock* block, I_CUStringList* extraFolders,
                                 I_CUStringList* objectFiles, I_CUStringList* leadingObjects,
                                 const C_CUString& outputFile,
                                 const C_CUString& defaultObjectExt) {
  if (!block) return;
  block->hwndOwner = m_hwndOwner;
  // A bounded copy: the field keeps its NUL. (The link step refuses a
  // longer name before the fill, so that nothing links for a cut name.)
  const char* chip = ProjectChipName();
  const size_t chipLength = std::min(std::strlen(chip), kLinkChipNameMax);
  std::memcpy(block->chipName, chip, chipLength);
  block->chipName[chipLength] = '\0';

  // The leading objects keep their folders; the object files go by name,
  // found in the search folders, with the default extension when they
  // have none.
  C_CUStringList names;
  if (leadingObjects) names.AddList(leadingObjects);
  for (int32_t i = 0; objectFiles && i < objectFiles->GetCount(); ++i) {
    const C_CUFilePath file(objectFiles->GetAt(i));
    names.Add((file.GetExt().empty() ? file.GetName() + defaultObjectExt : file.GetFileName())
                  .GetText());
  }
  block->objectFiles = NewMultiString(&names);
  block->objectFileCount = static_cast<uint32_t>(names.GetCount());

  C_CUStringList outputs;
  outputs.Add(outputFile.GetText());
  block->outputNames = NewMultiString(&outputs);

  C_CUStringList folders;
  GatherLinkFolders(extraFolders, folders);
  block->libraryFolders = JoinNonEmptyItems(&folders);

  block->errorBudget = MaxErrors() - m_errorCount;
  block->warningBudget = MaxWarnings() - m_warningCount;
}
