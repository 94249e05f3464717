/*
 * Turns a resource into assembler text or an object file for the 630 family by first letting the
 * base class's RunConversion write a binary, then passing that binary to
 * C_ResBinFileConverterR630. Convert leaves the binary beside the text, while ConvertSpecial
 * deletes it. The writer needs a statistics entry; where the caller's entry is missing or not
 * used, a scratch entry stands in, so a scratch factory must have been set.
 */
#include "resources/converter/ResConverterR630.h"

#include "common/CUUtil.h"
#include "interfaces/tools/ResConverterApi.h"
#include "platform/File.h"
#include "resources/converter/ResBinFileConverterR630.h"

#include <memory>

namespace {

constexpr uint32_t kR630TypeInstrument = 10;

// Folder of the base + the resource's file name + the extension.
C_CUString BesideBase(const char* outputBase, const char* resourcePath, const char* ext) {
  return C_CUFilePath(outputBase).GetFolder() + C_CUFilePath(resourcePath).GetFileName() + ext;
}

}  // namespace

const char* C_ResConverterR630::GetExportName() { return kConvertToTextExport; }

// The kind plays no part. The test looks at the object file, not at the output named: for
// "out/a.rbf" it compares the resource with "out/a.oc".
bool C_ResConverterR630::IsOutOfDate(const char* resourcePath, const char* outputPath, uint32_t) {
  const C_CUString object = C_CUFilePath(outputPath).GetPathWithoutExt() + ".oc";
  return IsFileNewer(resourcePath, object.GetText());
}

void C_ResConverterR630::SetResourceKind(I_PrjStatResInfo* entry, uint32_t kind,
                                         uint32_t typeCode) {
  // The folding of 1 and 2 into 6 comes after the fallback, so a type code of 2 with kind 0 also
  // ends as 6.
  uint32_t value = kind ? kind : typeCode;
  if (value == 1 || value == 2) value = 6;
  entry->SetIndex(static_cast<int32_t>(value));
}

bool C_ResConverterR630::Convert(const char* resourcePath, const char* outputBase,
                                 const char* text, uint32_t kind, I_PrjStatResInfo* entry) {
  if (kind == kR630TypeInstrument)
    return C_ResConverter::Convert(resourcePath, outputBase, text, kind, entry);
  const C_CUString binary = BesideBase(outputBase, resourcePath, ".rbf");
  m_outputMode = kBinaryOutput;
  if (!RunConversion(resourcePath, binary.GetText(), text, kind, kConvertToBinaryExport, 2,
                     nullptr, entry))
    return false;
  // No binary: the resource was up to date.
  if (!FileExists(binary.GetText())) return true;
  // Declared outside the block because target may point into it until ToAsm has returned.
  ScratchEntry temporary;
  I_PrjStatResInfo* target = entry;
  if (!target) {
    temporary = MakeScratchEntry(resourcePath);
    if (!temporary ||
        !C_ResBinFileConverterR630::AddWholeRange(temporary.get(), binary.GetText()))
      return false;
    target = temporary.get();
  }
  const C_CUString text630 = BesideBase(outputBase, resourcePath, ".app");
  C_ResBinFileConverterR630 writer(m_owner);
  return writer.ToAsm(target, binary.GetText(), text630.GetText(), "R630") == 1;
}

bool C_ResConverterR630::ConvertSpecial(const char* resourcePath, const char* objectPath,
                                        const char* text, uint32_t kind,
                                        I_PrjStatResInfo* entry) {
  const C_CUString binary = C_CUString(resourcePath) + ".rbf";
  m_outputMode = kBinaryOutput;
  bool ok = RunConversion(resourcePath, binary.GetText(), text, kind, kConvertToBinaryExport, 2,
                          nullptr, entry);
  if (ok) {
    // The writer always gets a fresh scratch entry here; the caller's entry serves only the
    // conversion above.
    ScratchEntry scratch = MakeScratchEntry(resourcePath);
    C_ResBinFileConverterR630 writer(m_owner);
    ok = scratch && writer.ToObjWhole(scratch.get(), binary.GetText(), objectPath) == 1;
  }
  // The binary is only a step towards the object file.
  platform::DeleteFile(binary.GetText());
  return ok;
}
