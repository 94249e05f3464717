// The 630 family's option word: the OBJ's mask option turned into the
// 32-bit word the OTP part takes, the 32-byte option row that carries it
// into the image, and the human-readable listing (the .p file).
#pragma once

#include <cstdint>
#include <string>

class C_OutputFile;
class C_PrecodeConsole;

constexpr size_t kOptionRowSize = 32;

class C_MaskOption630 {
 public:
  // Builds the option word and row from the mask option. forIde: the
  // IDE caller's word (bit 16 set). optionBase goes to row bytes 25-28.
  void BuildMaskOption630(uint32_t maskOption, bool forIde, uint32_t optionBase,
                          const std::string& objName, C_PrecodeConsole& console);
  // Writes the listing of word to the .p file; false for a word that is
  // not a valid option word, when the battery or booster setting differs
  // from the one built, or when the file cannot be written.
  bool PrintMaskOption630(uint32_t word, C_OutputFile& listing, C_PrecodeConsole& console) const;

  uint32_t Word() const { return m_word; }
  uint8_t* Row() { return m_row; }
  const uint8_t* Row() const { return m_row; }

 private:
  uint32_t m_word = 0;
  uint8_t m_row[kOptionRowSize] = {};
  int m_expectedBatteries = 2;
  bool m_expectedBooster33 = false;
};
