// C_ConvertToAsmFile: writes a resource as assembler source text for the
// chip family's assembler. Lines end with LF. The text goes to a temporary
// file beside the target, which Finish renames over it.
#pragma once

#include "platform/File.h"
#include "resources/object/ConvertToFile.h"

#include <memory>

class C_ConvertToAsmFile : public C_ConvertToFile {
 public:
  // Opens the output; when that fails every operation but DefineSymbol
  // answers 0.
  explicit C_ConvertToAsmFile(const char* path);
  ~C_ConvertToAsmFile() override;

  bool IsOpen() const { return m_file != nullptr; }

  int WriteHeader(const char* chip) override;
  int WritePublic(const char* label) override;
  int WriteSection(const char* name) override;
  int WriteLabel(const char* label) override;
  int WriteLine(const char* text) override;
  int WriteData(const uint8_t* bytes, uint32_t count, uint32_t size) override;
  int WriteExtern(const char* label) override;
  int WriteAddrByte(const char* baseLabel, const char* label, uint32_t part, uint32_t offset) override;
  int Finish() override;
  void Abandon() override;

 private:
  int Put(const char* format, const char* text);
  int PutText(const char* text, size_t size);

  std::unique_ptr<platform::AtomicFile> m_file;
};
