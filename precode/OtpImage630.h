// The 630 family's 1 MiB OTP image and its files. The image is streamed
// from the OBJ, the test code and the option row into every open output at
// once (never held whole); only the read-back of the .hex is kept in one
// buffer, which the side files and the verification use.
//
// Image layout (0x100000 bytes):
//   0-127          test code 0-127
//   128-159        OBJ body 128-159
//   160-175        option row 0-15; row bytes 0-8 and 13-15 are first taken
//                  from OBJ body bytes 160-168 and 169-171
//   176-191        test code 128-143
//   192..length-1  OBJ body
//   ..0xFF7FF      0xFF
//   0xFF800..      test code from byte 144 up to the last 7 bytes
//   last 7 bytes   option row 25-31 (0xFF for the IDE caller)
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class C_MaskOption630;
class C_ObjImage;
class C_OutputFile;
class C_PrecodeConsole;
class C_TestCode;

constexpr size_t kImageHeadSize = 192;
// Image byte that the .NoLock writes with bit 0 set (option word bit 16).
constexpr size_t kNoLockByte = 171;

class C_OtpImage630 {
 public:
  // Everything is borrowed. ideTail: the last 7 bytes are 0xFF.
  C_OtpImage630(C_ObjImage& obj, const C_TestCode& testCode, C_MaskOption630& option,
                bool ideTail, C_PrecodeConsole& console);

  // Names for the messages: the OBJ name, the test-code file, the speech IC.
  void SetNames(const std::string& objName, const std::string& testCodeFile,
                const std::string& speechIc);

  // Writes the image into bin and, when given and open, the .hex and the
  // .NoLock; replaces row bytes 0-8 and 13-15 with the OBJ's. True when the
  // whole image was made and every write so far went through.
  bool WriteImage630(C_OutputFile& bin, C_OutputFile* hex, C_OutputFile* noLock);
  // Closes the .hex and reads it back; true when exactly the image size
  // was read and every word is a hexadecimal byte (or an "x" word, 0xFF).
  bool ReadHexFile(C_OutputFile& hex);
  bool WriteSi8File(C_OutputFile& si8);
  bool WriteRowFile(C_OutputFile& row);
  // Compares the read-back bytes with the image built again from the OBJ.
  bool VerifyImage630();

  const std::vector<uint8_t>& ReadBack() const { return m_readBack; }

 private:
  bool ComposeHead(uint8_t* head);
  uint8_t TailByte(uint32_t index) const;
  bool Emit(const uint8_t* bytes, size_t count, uint32_t index, C_OutputFile& bin,
            C_OutputFile* hex, C_OutputFile* noLock);
  bool WriteFailed();
  bool SizeMismatch();

  C_ObjImage& m_obj;
  const C_TestCode& m_testCode;
  C_MaskOption630& m_option;
  bool m_ideTail;
  C_PrecodeConsole& m_console;
  std::string m_objName, m_testCodeFile, m_speechIc;
  std::vector<uint8_t> m_readBack;
  std::string m_text;  // hex text of one chunk
};

// Checksum file of path: mode 1 replaces the extension by ".chk", mode 2
// by "_" + the extension's letters + ".chk" (X.hex gives X_hex.chk).
std::string ChecksumFileName(const std::string& path, int mode);
// Sums every byte of the file (unsigned, 32 bits) and writes "0x%X" into
// its checksum file (modes 1 and 2), or prints it (mode 0). workFolder is
// named when the file cannot be read. False on any failure, printed.
bool WriteChecksumFile(const std::string& path, int mode, const std::string& workFolder,
                       C_PrecodeConsole& console);
// The same for a finished output whose bytes still lie at readPath (path
// names it); the checksum file is written into sumFile and left finished,
// for the caller to commit with the other outputs.
bool WriteChecksumFile(const std::string& path, const std::string& readPath, int mode,
                       const std::string& workFolder, C_PrecodeConsole& console, C_OutputFile& sumFile);
// Writes the CP test choice (0 or 1) into out, created for path and left
// finished for the caller to commit; any other choice writes nothing.
// False when the file cannot be created or written.
bool WriteCpTestFlag(int choice, const std::string& path, C_PrecodeConsole& console, C_OutputFile& out);
