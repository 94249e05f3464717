// The one test source compiled with the build's folders (see TestPaths.h).
#include "support/TestPaths.h"

#include <mutex>
#include <set>
#include <string>

namespace va::test {
namespace {

// Joined paths are kept for the program's life: a set's nodes never move.
const char* Joined(const char* folder, const char* name) {
  if (*name == '\0') return folder;
  static std::mutex mutex;
  static std::set<std::string> kept;
  std::lock_guard<std::mutex> lock(mutex);
  return kept.insert(std::string(folder) + name).first->c_str();
}

}  // namespace

const char* BinDir(const char* name) { return Joined(VA_BIN_DIR, name); }
const char* TestDir(const char* name) { return Joined(VA_TEST_DIR, name); }
const char* SourceDir(const char* name) { return Joined(VA_SOURCE_DIR, name); }
const char* FixturesDir(const char* name) { return Joined(VA_SOURCE_DIR "tests/fixtures/", name); }
// The folders of the single tests' libraries come from the CMakeLists.txt
// that builds them.
const char* TestlibDir(const char* name) { return Joined(VA_TESTLIB_DIR, name); }
const char* BrokenlibsDir(const char* name) { return Joined(VA_BROKENLIBS_DIR, name); }
const char* BuildlibsDir(const char* name) { return Joined(VA_BUILDLIBS_DIR, name); }
const char* ConvlibsDir(const char* name) { return Joined(VA_CONVLIBS_DIR, name); }

}  // namespace va::test
