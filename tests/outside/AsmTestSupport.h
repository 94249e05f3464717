// Shared pieces of the assembler tests: assembling a text in a scratch
// folder, reading the object back with the object reader, and applying its
// relocations the way a linker does, with chosen section and external
// addresses.
#pragma once
#include "common/ScratchFolder.h"
#include "outside/Asm720x/AsmAssembler.h"
#include "outside/ObjReader/ObjReader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace asmtest {

using Bytes = std::vector<uint8_t>;

// "file(line): text" for each error, the file's folder left out.
inline std::vector<std::string> ErrorLines(const C_AsmAssembler& assembler) {
  std::vector<std::string> out;
  for (const AsmDiagnostic& e : assembler.Errors()) {
    const std::string file = e.file.substr(e.file.rfind('/') + 1);
    out.push_back(file + "(" + std::to_string(e.line) + "): " + e.text);
  }
  return out;
}

// Assembles `text` as "t.APP" in the folder and reads the object back.
struct Assembled {
  std::vector<std::string> errors;
  bool written = false;
  C_ObjReader object;
};

inline Assembled AssembleText(const ScratchFolder& folder, const std::string& text) {
  Assembled result;
  C_AsmAssembler assembler;
  const std::string source = folder.Write("t.APP", text);
  const bool ok = assembler.Assemble(source);
  result.errors = ErrorLines(assembler);
  if (ok && assembler.WriteObject(folder / "t.oc")) {
    result.written = true;
    EXPECT_TRUE(result.object.ReadFile(folder / "t.oc")) << result.object.Error();
  }
  return result;
}

inline Bytes BodyOf(const C_ObjReader& object, const std::string& section) {
  const int index = object.FindSection(section);
  if (index < 0) return {};
  const std::string_view body = object.Body(static_cast<uint32_t>(index));
  return Bytes(body.begin(), body.end());
}

// The code section's bytes with every relocation applied: each section
// symbol stands for its section's address in `bases` (0 when not named),
// each external for its value in `externals`.
inline Bytes LinkedBody(const C_ObjReader& object, const std::string& section,
                        const std::map<std::string, uint32_t>& bases,
                        const std::map<std::string, uint32_t>& externals = {}) {
  Bytes body = BodyOf(object, section);
  const int index = object.FindSection(section);
  auto symbolValue = [&](uint32_t n) -> uint32_t {
    const C_ObjReader::Symbol& s = object.Symbols().at(n);
    if (s.Type() == 3) {
      const auto found = bases.find(s.name);
      return found == bases.end() ? 0 : found->second;
    }
    if (s.sectionIndex == 0) {
      const auto found = externals.find(s.name);
      EXPECT_NE(found, externals.end()) << "no value for external " << s.name;
      return found == externals.end() ? 0 : found->second;
    }
    ADD_FAILURE() << "relocation through symbol " << s.name;
    return 0;
  };
  for (const C_ObjReader::Relocation& r : object.Relocations()) {
    if (static_cast<int>(r.target) != index) continue;
    std::vector<uint32_t> stack;
    for (uint32_t i = r.first; i <= r.last; ++i) {
      const C_ObjReader::Expression& e = object.Expressions()[i];
      if (e.operation == 12) stack.push_back(e.operand);
      if (e.operation == 13) stack.push_back(symbolValue(e.operand));
      if (e.operation == 1 || e.operation == 14) {
        const uint32_t top = stack.back();
        stack.pop_back();
        stack.back() = e.operation == 1 ? stack.back() + top : stack.back() >> top;
      }
    }
    EXPECT_EQ(stack.size(), 1u);
    for (uint32_t b = 0; b < r.FieldBytes(); ++b) {
      body.at(r.offset + b) = static_cast<uint8_t>(stack.back() >> (8 * b));
    }
  }
  return body;
}

// Whether ca65 and ld65 (Debian package cc65) are on the PATH.
inline bool Ca65Installed() {
  return std::system("command -v ca65 >/dev/null 2>&1 && command -v ld65 >/dev/null 2>&1") == 0;
}

}  // namespace asmtest
