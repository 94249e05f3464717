/*
 * Tests module handles, the resources kept per module, and the loading and freeing of shared
 * libraries. Handles are obtained from the address of a function or from a load, and both ways
 * must give the same value for the same library. The loading tests use small libraries placed
 * beside the executable and in a testlib folder, and check name matching, search order, error
 * codes and reference counts. Loaded libraries and load counts belong to the whole process, so
 * tests free what they load and compare counts with a value taken at the start.
 */
#include "platform/File.h"
#include "platform/Module.h"
#include "support/TestPaths.h"

#include <dlfcn.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using namespace platform;

// Gives an empty string when the path cannot be resolved, so a comparison with a real module name
// then fails instead of passing by chance. The link /proc/self/exe needs this step to become the
// executable's own path.
std::string RealPath(const std::string& path) {
  char buf[PATH_MAX];
  return realpath(path.c_str(), buf) ? std::string(buf) : std::string();
}

// Only its address matters to the tests: it lies in the test executable and so identifies that
// module.
int LocalFunction() { return 1; }

TEST(ModuleHandle, ComesFromTheAddressAndNamesItsFile) {
  HMODULE exe = ModuleFromAddress(reinterpret_cast<const void*>(&LocalFunction));
  ASSERT_NE(exe, nullptr);
  EXPECT_EQ(GetModuleFileName(exe), GetExecutablePath());
  EXPECT_EQ(GetModuleFileName(nullptr), RealPath("/proc/self/exe"));
  // RealPath drops a trailing slash, while a module folder ends in one, so it is added back here.
  EXPECT_EQ(GetModuleFolder(exe), RealPath(va::test::TestDir()) + "/");

  // This function is defined in the platform library, so its address must lead to a second module.
  // An address inside the executable would give the same handle as above.
  HMODULE lib = ModuleFromAddress(reinterpret_cast<const void*>(&platform::ModuleFromAddress));
  ASSERT_NE(lib, nullptr);
  EXPECT_NE(lib, exe);
  EXPECT_EQ(PathFileExists(GetModuleFileName(lib)), true);
  // The folder includes its final slash, so cutting off that many characters leaves the bare file
  // name.
  EXPECT_EQ(GetModuleFileName(lib).substr(GetModuleFolder(lib).size()), "libplatform.so");
  EXPECT_EQ(ModuleFromAddress(nullptr), nullptr);
}

// String tables and binary resources, kept per module. The test executable
// and the platform library serve as two modules.
class ModuleResourcesTest : public ::testing::Test {
protected:
  // Both modules stay loaded after the test, so their tables would otherwise still be registered
  // when the next test starts.
  void TearDown() override {
    UnregisterModuleResources(a);
    UnregisterModuleResources(b);
  }
  HMODULE a = ModuleFromAddress(reinterpret_cast<const void*>(&LocalFunction));
  HMODULE b = ModuleFromAddress(reinterpret_cast<const void*>(&platform::LoadString));
};

TEST_F(ModuleResourcesTest, LoadStringCopiesCutsAndReportsAbsence) {
  const StringResource table[] = {{10018, "Assembling %s ..."}, {1, "Warning: "}};
  RegisterStringTable(a, table, 2);
  const StringResource other[] = {{1, "other module"}};
  RegisterStringTable(b, other, 1);

  // The copied count leaves out the terminating zero. The first text has 17 characters; with size
  // 11 there is room for 10 and the zero, and with size 1 for the zero alone.
  struct Case {
    HMODULE module;
    UINT id;
    int size;
    int copied;
    const char* text;
  } cases[] = {
      {a, 10018, 64, 17, "Assembling %s ..."},
      {a, 10018, 11, 10, "Assembling"},  // cut to size - 1
      {a, 10018, 1, 0, ""},
      {a, 1, 64, 9, "Warning: "},
      {b, 1, 64, 12, "other module"},
      {a, 2, 64, 0, ""},           // unknown id
      {nullptr, 1, 64, 0, ""},     // no module yet
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "id " << c.id << " size " << c.size);
    char buf[64];
    // The filler shows whether LoadString ends the text itself, even for an unknown id, where it
    // must still write an empty string.
    std::memset(buf, 'x', sizeof buf);
    EXPECT_EQ(LoadString(c.module, c.id, buf, c.size), c.copied);
    EXPECT_STREQ(buf, c.text);
  }
  // With size 0 there is no room even for the terminating zero, so the buffer must not be written
  // at all.
  char untouched = 'x';
  EXPECT_EQ(LoadString(a, 1, &untouched, 0), 0);
  EXPECT_EQ(untouched, 'x');

  // Later registrations replace entries with the same id, and the texts
  // were copied.
  std::string text = "replaced";
  const StringResource again[] = {{1, text.c_str()}};
  RegisterStringTable(a, again, 1);
  // Had the table kept the pointer instead of a copy, the lookup below would no longer find
  // "replaced".
  text = "changed";
  std::string loaded;
  EXPECT_TRUE(LoadStringText(a, 1, &loaded));
  EXPECT_EQ(loaded, "replaced");

  UnregisterModuleResources(a);
  EXPECT_FALSE(LoadStringText(a, 10018, &loaded));
}

TEST_F(ModuleResourcesTest, BinaryResourcesByTypeAndNameWithoutCase) {
  static const unsigned char tables[] = {1, 2, 3};
  RegisterResource(a, "PARSER", "ActionTable", tables, sizeof tables);
  const void* data = nullptr;
  size_t size = 0;
  EXPECT_TRUE(FindResource(a, "parser", "ACTIONTABLE", &data, &size));
  // Unlike the string texts, the data is not copied: the lookup returns the very pointer that was
  // registered, so the bytes must live as long as the registration. That is why the array is
  // static.
  EXPECT_EQ(data, tables);
  EXPECT_EQ(size, 3u);
  EXPECT_FALSE(FindResource(a, "PARSER", "GotoTable", &data, &size));
  EXPECT_FALSE(FindResource(b, "PARSER", "ActionTable", &data, &size));
  UnregisterModuleResources(a);
  EXPECT_FALSE(FindResource(a, "PARSER", "ActionTable", &data, &size));
}

// ---- Loading ----

const std::string kLibDir = va::test::TestlibDir();
// Both folder strings end in a slash, as the tests append file names to them directly.
const std::string kExeDir = va::test::TestDir();

// Turns "/a/b" into "C:\a\b", a form the loader has to map back to the real path.
std::string WindowsForm(const std::string& path) {
  std::string text = "C:" + path;
  for (char& c : text)
    if (c == '/') c = '\\';
  return text;
}

// Libraries of the same file name in different folders answer with different texts, which shows
// which one was loaded. The fallback text turns a missing export into a failed comparison instead
// of a call through null.
std::string PeerWhere(HMODULE module) {
  auto where = GetProc<const char* (*)()>(module, "TestPeerWhere");
  return where ? where() : "(no TestPeerWhere)";
}

TEST(LoadLibrary, AnyFormOfTheNameGivesTheOneHandleOfTheLibrary) {
  HMODULE byPath = LoadLibrary((kLibDir + "TestLib.so").c_str());
  ASSERT_NE(byPath, nullptr) << GetLoadError();
  auto answer = GetProc<int (*)()>(byPath, "TestLibAnswer");
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(answer(), 42);
  EXPECT_EQ(ModuleFromAddress(reinterpret_cast<const void*>(answer)), byPath);
  EXPECT_EQ(GetModuleFileName(byPath), RealPath(kLibDir + "TestLib.so"));

  const std::string names[] = {
      kLibDir + "tESTlIB.DLL",          // mixed case, Windows extension
      kLibDir + "testlib",              // no extension
      WindowsForm(kLibDir) + "TestLib.dll",  // drive and backslashes
  };
  // byPath holds its reference during the whole loop, so each load here adds one reference and
  // each free takes only that one back.
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    HMODULE again = LoadLibrary(name.c_str());
    EXPECT_EQ(again, byPath) << GetLoadError();
    if (again) FreeLibrary(again);
  }
  FreeLibrary(byPath);
}

TEST(LoadLibrary, RelativePathWithAFolderResolvesAgainstTheCurrentFolder) {
  std::string saved = GetCurrentDirectory();
  ASSERT_EQ(chdir(kExeDir.c_str()), 0);
  // The folder is spelled in another case too, so matching without case has to cover the whole
  // relative path and not only the file name.
  HMODULE module = LoadLibrary("TESTLIB\\testlib.dll");
  // Copy the error and go back to the old folder before checking the handle: a failed ASSERT
  // leaves the test at once, and later tests would then run in the wrong folder.
  std::string error = GetLoadError();
  ASSERT_EQ(chdir(saved.c_str()), 0);
  ASSERT_NE(module, nullptr) << error;
  EXPECT_EQ(GetModuleFileName(module), RealPath(kLibDir + "TestLib.so"));
  FreeLibrary(module);
}

TEST(LoadLibrary, BareNameSearchesTheCallersFolderThenTheExecutables) {
  HMODULE lib = LoadLibrary((kLibDir + "TestLib.dll").c_str());
  ASSERT_NE(lib, nullptr) << GetLoadError();
  auto loadFromLib = GetProc<HMODULE (*)(const char*)>(lib, "TestLibLoad");
  ASSERT_NE(loadFromLib, nullptr);

  // A TestPeer library exists in both folders, so the answer reveals which folder was searched
  // first. TestExeOnly is found only by the second step, after the search beside TestLib fails.
  struct Case {
    const char* how;
    HMODULE module;
    const char* where;
  } cases[] = {
      {"from the test executable", LoadLibrary("testpeer.DLL"), "exe"},
      {"from inside TestLib", loadFromLib("TESTPEER.dll"), "testlib"},
      {"from inside TestLib, only beside the executable", loadFromLib("TestExeOnly"), "exe only"},
      {"for TestLib given explicitly", LoadLibraryFrom(lib, "TestPeer"), "testlib"},
      {"for no module (the executable)", LoadLibraryFrom(nullptr, "TestPeer.so"), "exe"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    ASSERT_NE(c.module, nullptr) << GetLoadError();
    EXPECT_EQ(PeerWhere(c.module), c.where);
    EXPECT_TRUE(FreeLibrary(c.module));
  }
  FreeLibrary(lib);
}

TEST(LoadLibrary, MissingFileGivesCode126WithThePathsTried) {
  EXPECT_EQ(LoadLibrary("NoSuchLib.dll"), nullptr);
  EXPECT_EQ(GetLoadErrorCode(), 126u);
  // The message shows the name after .dll was replaced by .so. Just one folder is named, because
  // the caller is the executable and both search steps would look in the same place.
  EXPECT_EQ(GetLoadError(), "cannot load '" + GetModuleFolder(nullptr) + "NoSuchLib.so': no such file");

  HMODULE lib = LoadLibrary((kLibDir + "TestLib.dll").c_str());
  ASSERT_NE(lib, nullptr);
  EXPECT_EQ(LoadLibraryFrom(lib, "NoSuchLib"), nullptr);
  EXPECT_EQ(GetLoadError(), "cannot load '" + GetModuleFolder(lib) + "NoSuchLib.so': no such file (nor in '" +
                                GetModuleFolder(nullptr) + "')");
  FreeLibrary(lib);

  EXPECT_EQ(LoadLibrary((kLibDir + "Missing.DLL").c_str()), nullptr);
  EXPECT_EQ(GetLoadErrorCode(), 126u);
  // A name with a folder is tried only there, so the message has no "nor in" part.
  EXPECT_EQ(GetLoadError(), "cannot load '" + kLibDir + "Missing.so': no such file");

  EXPECT_EQ(LoadLibrary(nullptr), nullptr);
  EXPECT_EQ(GetLoadErrorCode(), 126u);
}

TEST(LoadLibrary, FileThatWillNotLoadGivesCode193WithTheLoadersReason) {
  std::string folder = GetTempFileName("", "va-load-");
  ASSERT_FALSE(folder.empty());
  // Adding the extension to a unique temporary name gives a library path that does not clash with
  // other files. Both names are deleted at the end.
  std::string broken = folder + ".so";
  ASSERT_TRUE(WriteWholeFile(broken, std::string(200, 'x')));
  EXPECT_EQ(LoadLibrary(broken.c_str()), nullptr);
  EXPECT_EQ(GetLoadErrorCode(), 193u);
  std::string error = GetLoadError();
  // Searching backwards from position 0 can match only at the start, so this checks that the
  // message begins with the path.
  EXPECT_EQ(error.rfind("cannot load '" + broken + "': ", 0), 0u) << error;
  EXPECT_NE(error.find("invalid ELF header"), std::string::npos) << error;  // dlerror's reason
  DeleteFile(broken);
  DeleteFile(folder);
}

TEST(GetProcAddress, MissingOrForeignExportGivesCode127) {
  HMODULE lib = LoadLibrary((kLibDir + "TestLib.dll").c_str());
  ASSERT_NE(lib, nullptr) << GetLoadError();
  EXPECT_EQ(GetProcAddress(lib, "NoSuchFunction"), nullptr);
  EXPECT_EQ(GetLoadErrorCode(), 127u);
  EXPECT_EQ(GetLoadError(), "cannot find 'NoSuchFunction' in '" + GetModuleFileName(lib) + "'");
  // The library's dependency (the platform library) exports this, but the
  // test library itself does not.
  EXPECT_NE(dlsym(RTLD_DEFAULT, "_ZN8platform17ModuleFromAddressEPKv"), nullptr);
  // dlsym on a library handle also searches its dependencies, so a plain lookup would find this
  // symbol. The check above shows that it is visible in the process, so null here means the export
  // was refused for belonging to another library.
  EXPECT_EQ(GetProcAddress(lib, "_ZN8platform17ModuleFromAddressEPKv"), nullptr);
  EXPECT_EQ(GetProcAddress(nullptr, "TestLibAnswer"), nullptr);
  EXPECT_EQ(GetLoadErrorCode(), 127u);
  FreeLibrary(lib);
}

TEST(FreeLibrary, RunsTheLibrarysLoadAndUnloadHooks) {
  HMODULE lib = LoadLibrary((kLibDir + "TestLib.so").c_str());
  ASSERT_NE(lib, nullptr) << GetLoadError();
  std::string text;
  // The test registers nothing itself: the text is there because loading the library ran its hook,
  // and it must be gone once the library is freed.
  EXPECT_TRUE(LoadStringText(lib, 1, &text));
  EXPECT_EQ(text, "TestLib text");
  // The unload hook takes the loader's lock again; it must not be held.
  EXPECT_TRUE(FreeLibrary(lib));
  EXPECT_FALSE(LoadStringText(lib, 1, &text));
}

TEST(FreeLibrary, CountsReferencesAndUnloadsAfterTheLast) {
  const std::string path = kExeDir + "TestExeOnly.so";
  // Other tests in the same process may load this library too, so only differences count. The
  // counts are looked up without regard to case or extension: all the spellings used in this test
  // mean one entry.
  LoadCounts before = GetLoadCounts("testexeonly.DLL");
  HMODULE first = LoadLibrary(path.c_str());
  HMODULE second = LoadLibrary("TestExeOnly");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(second, first);
  EXPECT_EQ(GetLoadCounts("TestExeOnly.so").loads, before.loads + 2);

  EXPECT_TRUE(FreeLibrary(first));
  // RTLD_NOLOAD returns a handle only if the library is already mapped, but it still takes a
  // reference. Without the dlclose below, the last free would not unload the library.
  void* probe = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
  EXPECT_NE(probe, nullptr) << "still held once";
  if (probe) dlclose(probe);  // the probe's own reference
  EXPECT_TRUE(FreeLibrary(second));
  EXPECT_EQ(dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr) << "unloaded after the last free";
  EXPECT_FALSE(FreeLibrary(second));
  EXPECT_FALSE(FreeLibrary(nullptr));

  LoadCounts after = GetLoadCounts("TestExeOnly");
  EXPECT_EQ(after.loads, before.loads + 2);
  // The two refused calls to FreeLibrary above are not counted, so frees grows by 2 and matches
  // loads.
  EXPECT_EQ(after.frees, before.frees + 2);
}

TEST(LibraryKeepScope, KeepsAFreedLibraryMappedUntilTheLastScopeEnds) {
  const std::string path = kExeDir + "TestExeOnly.so";
  auto mapped = [&] {
    void* probe = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (probe) dlclose(probe);
    return probe != nullptr;
  };
  // The later checks mean something only if the library starts out unmapped, so every earlier test
  // must have freed its references.
  ASSERT_FALSE(mapped());
  LoadCounts before = GetLoadCounts("TestExeOnly");
  {
    LibraryKeepScope outer;
    HMODULE lib = nullptr;
    {
      LibraryKeepScope inner;
      // Each round brings the reference count back to zero while the scopes hold the mapping. The
      // next load must therefore return the same handle, although the previous one no longer works
      // for lookups or a second free.
      for (int i = 0; i < 3; ++i) {
        HMODULE again = LoadLibrary(path.c_str());
        ASSERT_NE(again, nullptr) << GetLoadError();
        if (lib) {
          EXPECT_EQ(again, lib) << "a kept library comes back at its place";
        }
        lib = again;
        EXPECT_NE(GetProcAddress(lib, "TestPeerWhere"), nullptr);
        EXPECT_TRUE(FreeLibrary(lib));
        EXPECT_TRUE(mapped()) << "load " << i;
        // Freed is freed, kept mapped or not.
        EXPECT_EQ(GetProcAddress(lib, "TestPeerWhere"), nullptr);
        EXPECT_EQ(GetLoadErrorCode(), 127u);
        EXPECT_FALSE(FreeLibrary(lib));
      }
    }
    EXPECT_TRUE(mapped()) << "an outer scope still keeps it";
  }
  EXPECT_FALSE(mapped()) << "unloaded when the last scope ends";
  LoadCounts after = GetLoadCounts("TestExeOnly");
  // The counts follow calls and not mappings: three loads and three frees are recorded, though the
  // library stayed mapped throughout.
  EXPECT_EQ(after.loads, before.loads + 3);
  EXPECT_EQ(after.frees, before.frees + 3);

  // Without a scope the last free unloads at once.
  HMODULE lib = LoadLibrary(path.c_str());
  ASSERT_NE(lib, nullptr);
  EXPECT_TRUE(FreeLibrary(lib));
  EXPECT_FALSE(mapped());
}

}  // namespace
