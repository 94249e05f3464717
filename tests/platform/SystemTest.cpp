/*
 * Checks that the system version comes from the running Linux kernel and that registry reads and
 * downloads report failure.
 */
#include "platform/System.h"

#include <gtest/gtest.h>

TEST(System, VersionTextComesFromTheKernel) {
  std::string text = platform::GetSystemVersionText();
  EXPECT_EQ(text.rfind("Linux ", 0), 0u) << text;
  int major = -1, minor = -1, build = -1;
  ASSERT_TRUE(platform::GetSystemVersion(&major, &minor, &build));
  EXPECT_GT(major, 0);
}

TEST(System, OfflineServicesAnswerAbsent) {
  // Starts non-empty, so the check below proves that the failed read clears it.
  std::string out = "x", reason;
  EXPECT_FALSE(platform::RegistryReadString("HKLM\\X", "Y", &out));
  EXPECT_TRUE(out.empty());
  EXPECT_FALSE(platform::DownloadUrlToFile("http://example.invalid/v.txt", "/tmp/v.txt", &reason));
  EXPECT_NE(reason.find("no network"), std::string::npos);
}
