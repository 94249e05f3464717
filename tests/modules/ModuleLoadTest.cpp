// The deliverables load through the platform loader by path and show their
// entries, and nothing of the static libraries linked into them.
#include "platform/Module.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace platform;

// The defined dynamic symbols of a shared object, as nm lists them.
std::vector<std::string> DynamicExports(const std::string& path) {
  std::vector<std::string> names;
  std::string command = "nm -D --defined-only '" + path + "'";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return names;
  char line[1024];
  while (std::fgets(line, sizeof line, pipe)) {
    std::string text(line);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    size_t space = text.rfind(' ');
    if (space != std::string::npos) names.push_back(text.substr(space + 1));
  }
  EXPECT_EQ(pclose(pipe), 0) << command;
  return names;
}

TEST(Deliverables, LoadByPathAndFindTheirEntries) {
  struct Case {
    const char* file;
    const char* entry;
  } cases[] = {
      {"B720x.so", "CreateBuildInstance"},
      {"P720X.so", "RunAsm"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    std::string path = std::string(va::test::BinDir()) + c.file;
    HMODULE module = LoadLibrary(path.c_str());
    ASSERT_NE(module, nullptr) << GetLoadError();
    FARPROC entry = GetProcAddress(module, c.entry);
    ASSERT_NE(entry, nullptr) << GetLoadError();
    EXPECT_EQ(ModuleFromAddress(entry), module);
    EXPECT_EQ(GetModuleFolder(module), GetModuleFolder(ModuleFromAddress(reinterpret_cast<void*>(&LoadLibrary))));
    EXPECT_TRUE(FreeLibrary(module));
  }
}

TEST(Deliverables, ExportOnlyTheirPlainEntries) {
  struct Case {
    const char* file;
    const char* entry;
  } cases[] = {
      {"B720x.so", "CreateBuildInstance"},
      {"P720X.so", "RunAsm"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    std::vector<std::string> exports = DynamicExports(std::string(va::test::BinDir()) + c.file);
    EXPECT_NE(std::find(exports.begin(), exports.end(), c.entry), exports.end());
    // Every class and function of the common library has a mangled name; a
    // leaked one would let the two libraries' copies bind to each other.
    for (const std::string& name : exports) EXPECT_NE(name.rfind("_Z", 0), 0u) << name;
  }
}

}  // namespace
