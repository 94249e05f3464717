#include "common/ResInfo.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ResInfo, NewRecordReadsNotGivenAndEmptyTexts) {
  C_ResInfo info;
  I_ResInfo& face = info;
  EXPECT_EQ(face.GetProperty1(), -1);
  EXPECT_EQ(face.GetProperty2(), -1);
  EXPECT_EQ(face.GetProperty3(), -1);
  EXPECT_EQ(face.GetProperty4(), -1);
  EXPECT_EQ(face.GetProperty5(), 0);
  EXPECT_STREQ(face.GetName(), "");
  EXPECT_STREQ(face.GetText(), "");
}

TEST(ResInfo, EachSetterChangesOnlyItsOwnField) {
  C_ResInfo info;
  I_ResInfo& face = info;
  EXPECT_TRUE(face.SetName("Voice1"));
  EXPECT_TRUE(face.SetProperty2(1));
  EXPECT_TRUE(face.SetProperty4(7));
  EXPECT_TRUE(face.SetText("@Voice1"));
  EXPECT_STREQ(face.GetName(), "Voice1");
  EXPECT_EQ(face.GetProperty1(), -1);
  EXPECT_EQ(face.GetProperty2(), 1);
  EXPECT_EQ(face.GetProperty3(), -1);
  EXPECT_EQ(face.GetProperty4(), 7);
  EXPECT_EQ(face.GetProperty5(), 0);
  EXPECT_STREQ(face.GetText(), "@Voice1");

  EXPECT_TRUE(face.SetProperty1(3));
  EXPECT_TRUE(face.SetProperty3(-5));
  EXPECT_TRUE(face.SetProperty5(1));
  EXPECT_EQ(face.GetProperty1(), 3);
  EXPECT_EQ(face.GetProperty3(), -5);
  EXPECT_EQ(face.GetProperty5(), 1);
}

TEST(ResInfo, NullTextsAssignEmptyTextAndSucceed) {
  C_ResInfo info;
  info.SetName("x");
  info.SetText("y");
  EXPECT_TRUE(info.SetName(nullptr));
  EXPECT_TRUE(info.SetText(nullptr));
  EXPECT_STREQ(info.GetName(), "");
  EXPECT_STREQ(info.GetText(), "");
}

TEST(ResInfo, CopiesAreIndependent) {
  C_ResInfo a;
  a.SetName("first");
  a.SetProperty1(2);
  C_ResInfo b = a;
  b.SetName("second");
  b.SetProperty1(9);
  EXPECT_STREQ(a.GetName(), "first");
  EXPECT_EQ(a.GetProperty1(), 2);
  EXPECT_STREQ(b.GetName(), "second");
}

}  // namespace
