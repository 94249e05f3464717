// C_LocateFile: reads the LOCATE lines that fix where the linker puts a
// section. One line each:
//
//   LOCATE : NAME AT ADDR
//   LOCATE : NAME FROM ADDR To ADDR
//   LOCATE : NAME AFTER OTHER
//
// Keywords in any case, any run of blanks (spaces, tabs, CRs) between the parts,
// blanks around the ':' optional. ADDR is hexadecimal digits ended by 'H'
// (either case), as the build prints it with "%X%04XH" or "%xH": the bank
// in the bits above 16, the CPU address in the low 16 ("A8000H" is bank 0x0A,
// address 0x8000). Blank lines and lines starting with ';' are skipped, and
// a ';' ends a line's text. A CR before the LF is dropped.
//
// A malformed line is reported as `file(line)` and skipped; reading goes
// on, so that one pass names every bad line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct LocateRule {
  enum Kind { kAt, kRange, kAfter };
  std::string section;
  Kind kind = kAt;
  uint32_t first = 0;  // kAt: the address; kRange: the lowest address
  uint32_t last = 0;   // kRange: the highest address (included)
  std::string after;   // kAfter: the section it follows
  std::string file;
  int line = 0;
};

struct LocateError {
  std::string file;
  int line = 0;
  std::string text;
};

class C_LocateFile {
 public:
  // Reads every line of `text`; `file` names it in rules and errors. True
  // when no line was malformed.
  static bool Parse(std::string_view text, const std::string& file, std::vector<LocateRule>* rules,
                    std::vector<LocateError>* errors);
  // The line that reads back as `rule` ("LOCATE : NAME AT 18000H", ...).
  static std::string Format(const LocateRule& rule);
};
