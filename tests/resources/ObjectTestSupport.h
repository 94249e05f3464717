// Helpers of the object-file tests: reading a written object back, the
// invariants every object the writer makes must keep, and running the
// system's binary tools.
#pragma once

#include "common/ScratchFolder.h"
#include "outside/ObjReader/ObjReader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace objtest {

// Reads the object; a refused file fails the test with the reader's error.
inline C_ObjReader Read(const std::string& path) {
  C_ObjReader reader;
  EXPECT_TRUE(reader.ReadFile(path)) << reader.Error();
  return reader;
}

// What holds for every file the writer makes: the header table ends the
// file, and a record's binding is global exactly from the table's info on.
inline void ExpectWriterInvariants(const C_ObjReader& r) {
  EXPECT_EQ(r.TableOffset() + 40 * r.Sections().size(), r.FileSize());
  for (size_t i = 1; i < r.Symbols().size(); ++i) {
    EXPECT_EQ(r.Symbols()[i].Binding(), i >= r.FirstGlobal() ? 1 : 0) << r.Symbols()[i].name;
  }
}

// The index of the symbol of that name, -1 when none.
inline int SymbolIndex(const C_ObjReader& r, const std::string& name) {
  for (size_t i = 1; i < r.Symbols().size(); ++i) {
    if (r.Symbols()[i].name == name) return static_cast<int>(i);
  }
  return -1;
}

// The names of the symbols in record order, from record 1.
inline std::vector<std::string> SymbolNames(const C_ObjReader& r) {
  std::vector<std::string> names;
  for (size_t i = 1; i < r.Symbols().size(); ++i) names.push_back(r.Symbols()[i].name);
  return names;
}

inline std::string SectionBody(const C_ObjReader& r, const std::string& name) {
  const int index = r.FindSection(name);
  return index < 0 ? std::string("<none>") : std::string(r.Body(static_cast<uint32_t>(index)));
}

// Standard output of a shell command; its exit status in `status`.
inline std::string Shell(const std::string& command, int* status = nullptr) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  const int rc = pclose(pipe);
  if (status) *status = rc;
  return out;
}

inline bool HaveTool(const std::string& tool) {
  int status = -1;
  Shell("command -v " + tool + " >/dev/null 2>&1", &status);
  return status == 0;
}

}  // namespace objtest
