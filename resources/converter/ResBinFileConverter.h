// C_ResBinFileConverter: writes a converted resource (its ".rbf" binary) as
// linkable output, range by range, in the address ranges that the resource
// locator recorded in the resource's statistics entry. Each range becomes a
// section; the start label stands before the first byte and the end label
// after the last. Output goes through a writer (C_ConvertToFile): assembler
// text (ToAsm) or an object file (ToObj).
//
// The binary is consumed strictly in range order: range k's bytes follow
// range k-1's. A binary shorter than its ranges is padded with 0xFF; a
// longer one's rest is ignored. An output is committed only when the whole
// resource was written; otherwise an older output stays as it was.
//
// Subclasses (the 640 and 630 families) override the resource writing; the
// operations are virtual in the order the family's classes rely on.
#pragma once
#include "common/CUString.h"
#include "interfaces/hub/ModuleStatInfoMgr.h"
#include "interfaces/hub/PrjStat.h"
#include "platform/Window.h"
#include "resources/object/ConvertToFile.h"

#include <cstdint>
#include <cstdio>

class C_ConvertToObjFile;
class I_ResBinInsAgent;

// The extra argument of the range copies: "align" asks for the 640 family's
// block rule, "done" switches it off again.
struct S_BlockRule {
  int32_t align = 0;
  int32_t done = 0;
};

class C_ResBinFileConverter {
 public:
  explicit C_ResBinFileConverter(platform::HWND owner);
  virtual ~C_ResBinFileConverter();
  C_ResBinFileConverter(const C_ResBinFileConverter&) = delete;
  C_ResBinFileConverter& operator=(const C_ResBinFileConverter&) = delete;

  // The binary as assembler text / an object file; 1 when the output was
  // written. A missing binary gives 0 before any output exists.
  virtual int ToAsm(I_PrjStatResInfo* res, const char* binaryPath, const char* asmPath,
                    const char* chip);
  // Converts when the binary is newer than the text; 1 when nothing needs
  // doing, 0 for a binary older than its resource.
  virtual int ToAsmIfNewer(I_PrjStatResInfo* res, const char* folder, const char* binaryExt,
                           const char* asmExt, const char* thirdExt, const char* chip);
  // Slot 2 for every resource of the hub; 0 at the first failure.
  virtual int ToAsmAll(I_ModuleStatInfoMgr* hub, const char* folder, const char* binaryExt,
                       const char* asmExt, const char* thirdExt, const char* chip);
  // An object already at the path that holds the bytes ToObj would write,
  // and is newer than the binary, is kept as it is (1), unless the caller
  // took the object as missing.
  virtual int ToObj(I_PrjStatResInfo* res, const char* binaryPath, const char* objectPath,
                    const char* chip);
  // The caller's own look found no file at the object's path: ToObj writes
  // it without seeking an object there to keep.
  void TakeObjectAsMissing(bool missing) { m_objectMissing = missing; }
  virtual int ToObjIfNewer(I_PrjStatResInfo* res, const char* folder, const char* binaryExt,
                           const char* objectExt, const char* chip);
  virtual int ToObjAll(I_ModuleStatInfoMgr* hub, const char* folder, const char* binaryExt,
                       const char* objectExt, const char* chip);
  // "_NAME.EXT" and "_END_NAME.EXT" from the file-name part of the name, in
  // its own case.
  virtual C_CUString GetStartLabel(const char* name);
  virtual C_CUString GetEndLabel(const char* name);
  // Writes every range of the resource; 1, or 0 at the first failure.
  virtual int WriteResource(I_PrjStatResInfo* res, FILE* stream, C_ConvertToFile* writer,
                            const char* chip);
  // One range's bytes with the label before them / after them (null: no
  // label). `rule` is used by the 640 family only.
  virtual int CopyRangeLabelFirst(FILE* stream, C_ConvertToFile* writer, I_PrjStatAddrRange* range,
                                  const char* label, S_BlockRule* rule);
  virtual int CopyRangeLabelLast(FILE* stream, C_ConvertToFile* writer, I_PrjStatAddrRange* range,
                                 const char* label, S_BlockRule* rule);
  // End address minus start address plus 1 (banks not used); 0 for a
  // range that ends before it starts or whose size does not fit 32 bits.
  virtual uint32_t GetRangeSize(I_PrjStatAddrRange* range);

  // Sets the start label, as it stands, as the label of the first range.
  void MarkStartLabel(I_PrjStatResInfo* res);

 protected:
  // Opens the instrument-information agent for an instrument file (the
  // caller deletes it); null when the library or the file cannot be read.
  virtual I_ResBinInsAgent* OpenInstrumentAgent(const char* path, uint32_t kind);

  // Reads up to `size` bytes unless end of file was met before; the
  // count, or -1 for a read error. A short read at end of file sets the
  // end-of-file flag.
  int64_t ReadSome(FILE* stream, uint8_t* buffer, uint32_t size);
  // Copies `size` bytes of the stream as data (0xFF past its end).
  int CopyBytes(FILE* stream, C_ConvertToFile* writer, uint32_t size);
  // The instrument file's public labels, then its equate lines.
  static int WriteInstrumentNames(I_ResBinInsAgent* agent, C_ConvertToFile* writer);
  // The section of the range (its name upper-cased).
  static int WriteRangeSection(C_ConvertToFile* writer, I_PrjStatAddrRange* range);
  static C_CUString Upper(const C_CUString& text);
  // The range list of the resource's main part, or null.
  static I_CUList<I_PrjStatAddrRange>* RangeList(I_PrjStatResInfo* res);

  platform::HWND m_owner;
  int m_eof = 0;

 private:
  int WriteRanges(I_PrjStatResInfo* res, FILE* stream, I_CUList<I_PrjStatAddrRange>* ranges,
                  C_ConvertToFile* writer, const char* chip);
  // Writes the resource through the writer and commits the writer only
  // when that worked; otherwise the writer is abandoned.
  int WriteAndCommit(I_PrjStatResInfo* res, FILE* stream, C_ConvertToFile* writer,
                     const char* chip);
  // CopyBytes into an object writer: the bytes are referred to where they
  // lie in the stream's file; -1 when the stream is no regular file.
  int ReferBytes(FILE* stream, C_ConvertToObjFile* writer, uint32_t size);

  bool m_objectMissing = false;
};

// True when the text begins with the prefix, compared without regard to
// case.
bool HasPrefixNoCase(const char* text, const char* prefix);
