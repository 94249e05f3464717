// C_AsmAssembler: the stand-in's assembler. It turns the translator's
// ".APP" text (65C02 instructions and the directives our generated sources
// use) into one object file of the format that resources/object writes.
//
// Lines end in LF or CRLF; a line with a CR before anything else is an
// error (common/LineEnds.h). The dialect, line by line (';' starts a
// comment):
//   [label[:]] [operation [operands]]
// A word at the start of a line is a label unless it is an operation; an
// indented word is one only when a colon follows it or when an operation
// follows it. Operations and the registers A, X, Y ignore case; so do
// symbols, which keep the spelling of their definition in the object.
//
// Directives: CHIP, LONGA, LONGI, LINEAR, SYMBOLS, DEBUG (no effect);
// "name: SECTION" selects (and first makes) a section, ENDS returns to the
// section before it; PUBLIC/.PUBLIC and EXTERN/.EXTERNAL take lists of
// names; "name EQU expression"; DB and DW take lists of expressions (one
// and two bytes), DL four bytes little-endian, DS a count of zero bytes;
// INCLUDE "path" assembles that file in place (a relative path from the
// including file's folder), INCLUDE name the first file of that name in
// the include folders, in their order.
//
// Expressions: decimal numbers, "$"-prefixed and H-suffixed hexadecimal
// numbers, symbols, + - * / and unary minus. A word that is declared as a
// symbol anywhere in the file (label, equate, external) is that symbol;
// only otherwise may a hexadecimal number begin with a letter ("FFH").
// .LOW., .HIGH., .HIGH8. and .SEGHIGH. may lead an expression and take
// bits 0-7, 8-15, 16-23 and 24-31 of all that follows.
//
// Addressing modes are chosen as the 6502 convention has it: a zero-page
// form when the operand's value is known to fit in a byte where it is met
// (a constant, or under a byte operator); otherwise the absolute form, so a
// forward or external operand takes the absolute mode. A value the file
// cannot know (a label's address, an external) becomes a relocation whose
// expression is the section symbol or the external plus a constant, shifted
// right under a byte operator.
//
// Conditionals: IFDEF name / IFNDEF name, ELSE, ENDIF (nested); a name is
// defined when it was given to Define or is a symbol declared on an earlier
// line. The lines of a branch not assembled are skipped unread.
//
// Macros: "name MACRO [param, ...]" up to "ENDM" defines one; a later line
// whose operation is the name takes the body's lines in its place, each
// parameter word replaced by its argument (a missing argument by nothing).
//
// Errors are collected, each with its file and line, and assembly goes on
// to the end; an assembler with errors writes no object.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct AsmDiagnostic {
  std::string file;
  int line = 0;  // 0: about the file as a whole
  std::string text;
};

class C_AsmAssembler {
 public:
  C_AsmAssembler();
  ~C_AsmAssembler();
  C_AsmAssembler(const C_AsmAssembler&) = delete;
  C_AsmAssembler& operator=(const C_AsmAssembler&) = delete;

  // Assembles the file and what it includes. False when any error was found
  // (Errors() lists them). One assembler assembles one file.
  bool Assemble(const std::string& sourcePath);
  // The same for text held in memory; `name` stands for its file in errors
  // and its folder is where relative includes are looked for.
  bool AssembleText(const std::string& name, std::string text);

  // A name that IFDEF takes as defined (any case). Before Assemble.
  void Define(const std::string& name);
  // A file assembled ahead of the source, as if the source included it
  // first (the chip's macros). Before Assemble.
  void Preinclude(const std::string& path);
  // A folder where an unquoted INCLUDE name is looked for, after those
  // added before it. Before Assemble.
  void AddIncludeFolder(const std::string& folder);

  // Writes the object file through a temporary file renamed over the
  // target, so that a failure leaves an earlier object as it was. Refused
  // (false) after errors; a failed write adds an error.
  bool WriteObject(const std::string& objectPath);

  const std::vector<AsmDiagnostic>& Errors() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> m_impl;
};
