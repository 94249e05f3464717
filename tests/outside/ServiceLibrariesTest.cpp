// What every firmware-library stand-in shares: its two entries, the kinds
// it refuses, and that closing it really unloads it (they are built without
// GNU-unique symbols), so that the next load starts with a fresh count.
#include "ServiceLibrary.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <string>

namespace {

template <typename T>
void ReleaseAs(void* service) {
  static_cast<T*>(service)->Release();
}

const struct {
  const char* name;
  void (*release)(void*);
} kLibraries[] = {
    {"ZSynK640x", ReleaseAs<I_ZSynService>},       {"Ramplan640D", ReleaseAs<I_RamplanService>},
    {"Ramplan640H", ReleaseAs<I_RamplanService>},  {"RamplanK720H", ReleaseAs<I_RamplanService>},
    {"Ramplan", ReleaseAs<I_RamplanService>},      {"FlexpinUtil", ReleaseAs<I_FlexpinService>},
    {"PFWizardK640x", ReleaseAs<I_CueWeaveBuilder>}, {"Bundlekit", ReleaseAs<I_BundlekitService>},
};

bool IsMapped(const std::string& name) {
  void* handle = dlopen((std::string(va::test::BinDir()) + name + ".so").c_str(), RTLD_LAZY | RTLD_NOLOAD);
  if (!handle) return false;
  dlclose(handle);
  return true;
}

TEST(ServiceLibrariesTest, EachMakesOnlyKindOneAndUnloadsWhenClosed) {
  for (const auto& [name, release] : kLibraries) {
    {
      ServiceLibrary library(name);
      ASSERT_TRUE(library.Loaded()) << name << ": " << dlerror();
      void* out = nullptr;
      EXPECT_EQ(library.Entry()(0, &out), 0) << name;
      EXPECT_EQ(library.Entry()(2, &out), 0) << name;
      EXPECT_EQ(out, nullptr) << name;
      EXPECT_EQ(library.Entry()(kServiceKindCreate, nullptr), 0) << name;
      EXPECT_EQ(library.Entry()(kServiceKindCreate, &out), 1) << name;
      ASSERT_NE(out, nullptr) << name;
      EXPECT_EQ(library.Live(), 1) << name;
      EXPECT_TRUE(IsMapped(name)) << name;
      release(out);
      EXPECT_EQ(library.Live(), 0) << name;
    }
    EXPECT_FALSE(IsMapped(name)) << name << " stayed loaded after its last close";
  }
}

}  // namespace
