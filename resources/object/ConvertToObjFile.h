// C_ConvertToObjFile: writes a resource straight into an object file through
// the resource assembler, skipping the text. Every label it defines is
// global. The object records "<path without extension>.app" as its source
// file name.
#pragma once

#include "common/CUString.h"
#include "resources/object/ConvertToFile.h"
#include "resources/object/ResBinAssembler.h"

#include <memory>
#include <string>

class C_ConvertToObjFile : public C_ConvertToFile {
 public:
  // headerFlag goes into the object's header (the pipeline gives 0).
  C_ConvertToObjFile(const char* path, uint32_t headerFlag);
  ~C_ConvertToObjFile() override;

  int WriteHeader(const char* chip) override;
  int WritePublic(const char* label) override;
  int WriteSection(const char* name) override;
  int WriteLabel(const char* label) override;
  // Accepts only an equate line "NAME EQU VALUE".
  int WriteLine(const char* text) override;
  int WriteData(const uint8_t* bytes, uint32_t count, uint32_t size) override;
  // As WriteData, with the `count` bytes at `offset` of the file that `fd`
  // has open: they are read only when the object is written (Finish), so
  // a large resource is never held in memory. The file must then still
  // hold them, or Finish fails.
  int WriteFileData(int fd, uint64_t offset, uint32_t count, uint32_t size);
  int WriteExtern(const char* label) override;
  int WriteAddrByte(const char* baseLabel, const char* label, uint32_t part, uint32_t offset) override;
  int DefineSymbol(const char* name, uint32_t value) override;
  int Finish() override;
  void Abandon() override;
  // Finish then leaves an object already at the path that holds the same
  // bytes and is newer than `input` (the binary it is made from) as it is.
  void KeepSameObjectNewerThan(const char* input) { m_keepNewerThan = input ? input : ""; }

 private:
  C_CUString m_path;
  uint32_t m_headerFlag;
  // The 0xFF bytes that fill a field past its data.
  int WriteFill(uint32_t size);

  C_ResBinAssembler m_assembler;
  bool m_ended = false;
  std::string m_keepNewerThan;
  std::shared_ptr<const C_ElfFileBytes> m_file;  // the file last referred to
};
