// The converter's chip tables: speech IC names, target OTP IC names and the
// chip records of the 630 family, and the test code that every OTP image
// carries (2192 bytes, from the vendor's test-code file or, for the IDE
// caller, all 0xFF).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class C_PrecodeConsole;

struct ChipRecord {
  uint32_t chipId;
  uint32_t imageLength;
  uint32_t optionBase;
  uint32_t targetChipId;
  uint32_t flags;       // not used by the conversion
  uint32_t familyCode;  // not used by the conversion
};

// Values of the chip family that a record selects.
constexpr size_t kTestCodeSize = 2192;
constexpr uint32_t kCodeEnd630 = 0xFF800;
constexpr uint32_t kImageTotal630 = 0x100000;
constexpr const char* kTestCodeFile630 = "K630LP320.TST";

// The record of a chip ID (all 32 bits compared); null when none.
const ChipRecord* FindChipRecord(uint32_t chipId);

// The speech IC name as typed (upper-cased here) to its chip ID and custom
// code. A refused name may print why (K640L040; an unknown name of the
// third group, with the OBJ name); the caller prints the common refusal.
bool SpeechIcNameToChipId(const std::string& typed, const std::string& objName,
                          C_PrecodeConsole& console, uint32_t* chipId, uint32_t* customCode);
// The target OTP IC name to its target ID; "Unknown OTP IC: %s.\n" for
// another name.
bool OtpIcNameToTargetId(const std::string& typed, C_PrecodeConsole& console,
                         uint32_t* targetId);
// Custom code of an OBJ's body name (a chip name with suffixes): that of
// its K630LP or K720LP group, else 0.
uint32_t CustomCodeOfBodyName(const std::string& bodyName);

class C_TestCode {
 public:
  C_TestCode() { Clear(); }

  // The IDE's inner test code: 2192 bytes of 0xFF.
  void UseInnerTestCode() { Clear(); }
  // Loads the test-code file at path: lines of an 8-character prefix and
  // 16 hexadecimal words; "x" words are placeholders that store nothing.
  // True when exactly 2192 bytes were stored. Every refusal is printed.
  bool LoadTestCode(const std::string& path, C_PrecodeConsole& console);

  const uint8_t* Bytes() const { return m_bytes; }

 private:
  void Clear();

  uint8_t m_bytes[kTestCodeSize];
};

// Where the test-code file is found: the working folder first, then the
// program's folder; empty when in neither. Folders end with '/'.
std::string FindTestCodeFile(const std::string& name, const std::string& workFolder,
                             const std::string& programFolder);
