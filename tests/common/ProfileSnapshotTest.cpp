// The kept ini file answers every key as the private-profile reader answers
// it from the same bytes, over a table of tricky files, and keeps answering
// from what it read once the file changes.
#include "common/ProfileSnapshot.h"

#include "platform/Profile.h"

#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// No expected values are written down: the profile reader is the reference, and a change in its
// parsing must be matched by the snapshot.
TEST(ProfileSnapshot, AnswersAsTheProfileReader) {
  const std::vector<std::string> files = {
      "[Main]\nName = Voice ; spoken\nRate=8000\n",
      "Loose=1\n[S]\r\nK = v\r\n[s]\nK=second\nb=2",
      "[ Opt ]\nPath\n=v\nk = a=b\n  ; K=comment\n[Opt]\nk=later\n",
      "[Q]\nA = \"quoted \"\nB='x'\nC=\"half\nD = ' '\nE=\"\"\n",
      "[Open\nK=1\n[]\nK=2\n[ x ] tail\nK=3\n[Empty]\n",
      "[Case]\nkey=1\nKEY=2\n\tTab\t=\tt\t\n[Last]\nNoEnd=9",
      "",
  };
  // Each key is asked of each file, 22 keys over 7 files, so most lookups are misses that must
  // agree as well. With "" as the default, a missing key and an empty value look the same.
  const std::vector<std::pair<std::string, std::string>> keys = {
      {"Main", "Name"},  {"main", "RATE"}, {"S", "K"},      {"s", "b"},       {"", "Loose"},
      {"Opt", "k"},      {" Opt ", "Path"}, {"Opt", ""},    {"Opt", "K"},     {"Q", "A"},
      {"Q", "B"},        {"Q", "C"},       {"Q", "D"},      {"Q", "E"},       {"Open", "K"},
      {"", "K"},         {"x", "K"},       {"Empty", "K"},  {"Case", "Key"},  {"Case", " Tab "},
      {"Last", "NoEnd"}, {"None", "K"},
  };
  ScratchFolder dir;
  for (size_t f = 0; f < files.size(); ++f) {
    const std::string path = dir.Write("p" + std::to_string(f) + ".ini", files[f]);
    const C_ProfileSnapshot snapshot(path.c_str());
    // Even the empty file counts as loaded; only a file that cannot be read does not.
    EXPECT_TRUE(snapshot.IsLoaded());
    for (const auto& [section, key] : keys) {
      EXPECT_EQ(snapshot.GetText(section.c_str(), key.c_str()),
                platform::GetProfileText(section, key, "", path))
          << "file " << f << " [" << section << "] " << key;
    }
  }
}

TEST(ProfileSnapshot, KeepsWhatItReadAndKnowsAMissingFile) {
  ScratchFolder dir;
  const std::string path = dir.Write("kept.ini", "[S]\nK=first\n");
  const C_ProfileSnapshot snapshot(path.c_str());
  // The rewrite comes after the constructor has read the file, so "second" below would mean the
  // snapshot went back to the disk.
  dir.Write("kept.ini", "[S]\nK=second\n");
  EXPECT_EQ(snapshot.GetText("S", "K"), "first");

  const C_ProfileSnapshot missing((dir / "none.ini").c_str());
  EXPECT_FALSE(missing.IsLoaded());
  EXPECT_EQ(missing.GetText("S", "K"), "");
  // A null path, like a null section, gives an empty text and does not fail.
  EXPECT_EQ(C_ProfileSnapshot(nullptr).GetText("S", "K"), "");
  EXPECT_EQ(snapshot.GetText(nullptr, "K"), "");
}

}  // namespace
