/*
 * Pins down the resource record as seen through its interface: the slot order of its virtual
 * methods, its starting values, and setters that touch one field each. Most calls go through an
 * I_ResInfo reference, the way other libraries use the record, while creating and copying need the
 * concrete class.
 */
#include "common/ResInfo.h"

#include "VtableSlot.h"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>

namespace {

// The record is filled across library boundaries: its 14 slots keep their
// numbers, and there is no destructor slot.
TEST(ResInfo, SlotsKeepTheirNumbers) {
  // Getters have even slots and their setters the next odd one. Checking some of each pair is
  // enough to notice a method inserted or moved between them.
  struct Case {
    size_t slot, expected;
  } cases[] = {
      {VtableSlot(&I_ResInfo::GetName), 0},      {VtableSlot(&I_ResInfo::SetName), 1},
      {VtableSlot(&I_ResInfo::GetProperty1), 2}, {VtableSlot(&I_ResInfo::SetProperty2), 5},
      {VtableSlot(&I_ResInfo::GetProperty4), 8}, {VtableSlot(&I_ResInfo::SetProperty5), 11},
      {VtableSlot(&I_ResInfo::GetText), 12},     {VtableSlot(&I_ResInfo::SetText), 13},
  };
  for (const Case& c : cases) EXPECT_EQ(c.slot, c.expected);
  // A virtual destructor would add slots to the table. Without one, a record must not be deleted
  // through an I_ResInfo pointer.
  static_assert(!std::has_virtual_destructor_v<I_ResInfo>);
}

// -1 means not given for the first four properties, while the fifth starts at 0, so a reader
// cannot tell an unset fifth from one set to 0.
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

// The first round leaves properties 1, 3 and 5 unset, so a setter writing to a neighbour shows up.
// Values are stored without a range check: -5 comes back as -5.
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

// Both texts are filled first, so that the empty result comes from the null and not from the
// starting state.
TEST(ResInfo, NullTextsAssignEmptyTextAndSucceed) {
  C_ResInfo info;
  info.SetName("x");
  info.SetText("y");
  EXPECT_TRUE(info.SetName(nullptr));
  EXPECT_TRUE(info.SetText(nullptr));
  EXPECT_STREQ(info.GetName(), "");
  EXPECT_STREQ(info.GetText(), "");
}

// A copy holds its own texts and numbers, so changing it leaves the source as it was.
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
