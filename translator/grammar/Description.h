// The description the table generator reads: tokens, scanner rules by
// list, nonterminals and productions, each remembering the line of the
// description that gave it so that every later complaint can name it.
#pragma once

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace tablegen {

// A fault in the description or in what it describes, at a line of it
// (0 when no single line is to blame).
class DescriptionError : public std::runtime_error {
 public:
  DescriptionError(int line, const std::string& what) : std::runtime_error(what), m_line(line) {}
  int Line() const { return m_line; }

 private:
  int m_line;
};

constexpr uint32_t kMaxCode = 0xFFFF;       // codes above it read as 0xFFFF
constexpr uint32_t kEofCode = 0xFFFFFFFF;   // the end of the input

struct CodeRange {
  uint32_t low;
  uint32_t high;
};

// One element of a scanner pattern: a set of codes (or the end of input),
// taken once, one or more times, or any number of times.
struct PatternElement {
  std::vector<CodeRange> codes;  // ascending, not overlapping
  char repeat = 0;               // 0, '+' or '*'
};

struct ScannerRule {
  int line;
  int32_t token;
  uint32_t flags;  // the record's flags, accept bit excluded
  uint32_t push;
  std::vector<PatternElement> pattern;
};

struct Production {
  int line;
  std::string lhs;
  std::vector<std::string> rhs;
};

struct Description {
  std::map<int32_t, std::string> tokenNames;      // by id
  std::map<std::string, int32_t> tokenIds;        // by name
  std::map<int, std::vector<ScannerRule>> lists;  // by list number
  std::map<std::string, uint32_t> nonterminals;   // name -> table id
  std::vector<Production> productions;            // in number order
};

// Reads the description; DescriptionError on any fault.
Description ReadDescription(const std::string& text);

}  // namespace tablegen
