// The folder settings writer over a recording store: what it writes, in
// which order, and that the first refused write ends it.
#include "FakeBuildHost.h"

#include "project/ProjectFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace buildtest;

namespace {

// Records each list and integer write; refuses the write numbered `refuse`
// (from 1; 0 refuses none).
class RecordingStore : public C_CUIniFile {
 public:
  // A null list is written like an empty one, and the three flags are joined as digits without
  // separators. For section "External", prefix "File", one file and flags 1, 1, 1 the text is
  // "External/File: /p/a.asm (111)".
  int SetStringList(const char* section, const char* prefix, I_CUStringList* list, int create,
                    int relative, int flag) override {
    std::string text = std::string(section) + "/" + prefix + ":";
    for (int i = 0; list && i < list->GetCount(); ++i) text += std::string(" ") + list->GetAt(i);
    text += " (" + std::to_string(create) + std::to_string(relative) + std::to_string(flag) + ")";
    return Record(text);
  }
  int SetInt(const char* section, const char* key, int32_t value, int) override {
    return Record(std::string(section) + "/" + key + "=" + std::to_string(value));
  }
  // The text is stored before the verdict, so a refused write is still in `writes` and the list's
  // size is that write's number. The size is at least 1 here, which is why a `refuse` of 0 matches
  // nothing.
  int Record(const std::string& text) {
    writes.push_back(text);
    return static_cast<int>(writes.size()) == refuse ? 0 : 1;
  }
  std::vector<std::string> writes;
  int refuse = 0;
};

class ProjectFolderTest : public ::testing::Test {
 protected:
  // "Std" is also named in the descriptor and "Mine" is not. That difference alone puts "Mine",
  // and not "Std", in the UserSubFolder entry.
  void SetUp() override {
    folder.files = {"/p/a.asm"};
    folder.subFolders.push_back({"Std", {"/p/s.asm"}, {}});
    folder.subFolders.push_back({"Mine", {"/p/m1.asm", "/p/m2.asm"}, {}});
    folder.selected = 1;
    descriptor.standardSubFolders = {"Std"};
  }
  Folder folder{"External"};
  S_FolderDescriptor descriptor;
};

// The folder's own three entries come first, then one section for each subfolder, standard or not,
// named from the folder and the subfolder as in "External - Std".
TEST_F(ProjectFolderTest, WritesInItsOrder) {
  RecordingStore store;
  EXPECT_TRUE(C_ProjectFolder(&folder, &descriptor).WriteSettings(&store));
  EXPECT_EQ(store.writes, (std::vector<std::string>{
                              "External/File: /p/a.asm (111)",
                              "External/UserSubFolder: Mine (101)",
                              "External/ActiveSubFolder=1",
                              "External - Std/File: /p/s.asm (111)",
                              "External - Mine/File: /p/m1.asm /p/m2.asm (111)",
                          }));
}

TEST_F(ProjectFolderTest, TheFirstRefusedWriteEndsIt) {
  // The full run makes five writes, so refusing 1 to 5 stops the writer at each of them once. A
  // count above `refuse` would mean it went on after a failure.
  for (int refuse = 1; refuse <= 5; ++refuse) {
    SCOPED_TRACE(refuse);
    RecordingStore store;
    store.refuse = refuse;
    EXPECT_FALSE(C_ProjectFolder(&folder, &descriptor).WriteSettings(&store));
    EXPECT_EQ(static_cast<int>(store.writes.size()), refuse);
  }
}

TEST_F(ProjectFolderTest, NoDescriptorOrNoSubProjects) {
  RecordingStore store;
  EXPECT_FALSE(C_ProjectFolder(&folder, nullptr).WriteSettings(&store));
  EXPECT_TRUE(store.writes.empty());
  // `selected` stays 1 here, yet no ActiveSubFolder entry is expected once the subfolders are
  // gone. The user subfolder list is still written, though it is empty.
  folder.subFolders.clear();
  descriptor.standardSubFolders.clear();
  EXPECT_TRUE(C_ProjectFolder(&folder, &descriptor).WriteSettings(&store));
  EXPECT_EQ(store.writes, (std::vector<std::string>{"External/File: /p/a.asm (111)",
                                                   "External/UserSubFolder: (101)"}));
}

}  // namespace
