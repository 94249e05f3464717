/*
 * Runs the real system environment against the machine itself, comparing its answers with the
 * /proc link, a scratch folder and environment variables that the test sets and puts back.
 */
#include "precode/PrecodeSystemEnv.h"

#include "precode/ObjFixture.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <cstdlib>

TEST(PrecodeSystemEnv, KnowsItsProgramAndALocalFolder) {
  C_PrecodeSystemEnv env("Jan 02 2024", "03:04:05");
  char buf[PATH_MAX];
  // readlink adds no terminating null, so the string below is built from the returned length.
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  ASSERT_GT(n, 0);
  EXPECT_EQ(env.ProgramPath(), std::string(buf, static_cast<size_t>(n)));
  EXPECT_EQ(env.BuildDate(), "Jan 02 2024");
  objfixture::ScratchDir dir;
  EXPECT_FALSE(env.IsNetworkPath(dir.Path()));
  EXPECT_FALSE(IsNetworkFileSystem("/nonexistent/folder"));
}

TEST(PrecodeSystemEnv, UserNameFallsBackToUser) {
  const char* savedName = std::getenv("USERNAME");
  const char* savedUser = std::getenv("USER");
  // Copied first, because the changes below may invalidate the pointers from getenv; afterwards
  // these serve only to tell a variable that was unset from an empty one.
  std::string name = savedName ? savedName : "", user = savedUser ? savedUser : "";
  C_PrecodeSystemEnv env("", "");
  unsetenv("USERNAME");
  setenv("USER", "linuxuser", 1);
  EXPECT_EQ(env.UserName(), "linuxuser");
  setenv("USERNAME", "winuser", 1);
  EXPECT_EQ(env.UserName(), "winuser");
  if (savedName) setenv("USERNAME", name.c_str(), 1); else unsetenv("USERNAME");
  if (savedUser) setenv("USER", user.c_str(), 1); else unsetenv("USER");
}

TEST(PrecodeSystemEnv, TheVersionDownloadFailsWithItsReason) {
  C_PrecodeSystemEnv env("", "");
  std::string path, reason;
  EXPECT_FALSE(env.DownloadToCache("https://updates.precode.example/x.txt", &path, &reason));
  EXPECT_FALSE(reason.empty());
}
