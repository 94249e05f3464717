// The chip limits of the instrument-table check: fixed key-range tables
// and rate sets, the table computed from clock and divider mode, and the
// voice rule.
#include "resources/instrument/IDTCheckInfo720x.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>

namespace {

// Starts both outputs at 0, because GetKeyRange may leave them untouched. A result of {0, 0} in
// the tables below therefore stands for a rate without a range.
std::pair<int32_t, int32_t> Range(C_IDTCheckInfo720x& limits, uint32_t rate) {
  int32_t down = 0, up = 0;
  limits.GetKeyRange(rate, &down, &up);
  return {down, up};
}

// Key range, instrument rates and drum rates are three separate sets, and a rate may be in one
// without the others: on the 720x, 22050 has a range but is valid for neither use, while 12000 is
// valid for drums and has no range. The QD41x takes even 1234.
TEST(IDTCheckInfo, FixedTables) {
  C_IDTCheckInfo720x r720;
  C_IDTCheckInfo640x r640;
  C_IDTCheckInfoQD41x qd41;
  struct Case {
    C_IDTCheckInfo720x* limits;
    uint32_t rate;
    std::pair<int32_t, int32_t> range;
    bool instrument, drum;
  } cases[] = {
      {&r720, 22050, {29, 0}, false, false},  // a range, but no instrument rate
      {&r720, 8000, {12, 12}, true, true},
      {&r720, 16000, {24, 0}, true, true},
      {&r720, 12000, {0, 0}, false, true},
      {&r720, 7800, {0, 0}, false, true},
      {&r640, 9000, {0, 0}, false, false},
      {&r640, 8000, {10, 35}, true, true},
      {&r640, 44100, {39, 6}, true, true},
      {&r640, 4000, {0, 0}, false, true},
      {&r640, 16768, {23, 22}, true, false},
      {&qd41, 1234, {128, 128}, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "rate " << c.rate);
    EXPECT_EQ(Range(*c.limits, c.rate), c.range);
    EXPECT_EQ(c.limits->IsValidSampleRate(c.rate), c.instrument);
    EXPECT_EQ(c.limits->IsValidDrumSampleRate(c.rate), c.drum);
  }
}

// An unlisted rate leaves the caller's values as they were.
TEST(IDTCheckInfo, UnlistedRateLeavesTheOutputs) {
  C_IDTCheckInfo640x limits;
  int32_t down = 7, up = 9;
  limits.GetKeyRange(9000, &down, &up);
  EXPECT_EQ(down, 7);
  EXPECT_EQ(up, 9);
}

// The first number is the index of the lowest table entry not below the rate; the second is 107
// less the index of the highest entry not above it. Rate 8000 hits entry 36, giving 36 and 107 -
// 36 = 71. Rate 8001 falls between entries 36 and 37, giving 37 and 71; 7999 gives 36 and 107 - 35
// = 72.
TEST(IDTCheckInfo, ComputedTable) {
  struct Case {
    bool hx;
    int32_t clock, divider;
    uint32_t rate;
    std::pair<int32_t, int32_t> range;
  } cases[] = {
      {false, 12288000, 1, 8000, {36, 71}},  // equal to rateAt[36]
      {false, 12288000, 1, 8001, {37, 71}},
      {false, 12288000, 1, 7999, {36, 72}},
      {true, 12288000, 1, 8000, {36, 71}},
      {true, 12288000, 1, 8001, {37, 71}},
      {true, 12288000, 1, 7999, {36, 72}},
      {false, 12288000, 5, 8000, {51, 57}},  // divides by 448
      {true, 12288000, 5, 8000, {36, 71}},   // divides by 192
      {false, 12288000, 2, 16000, {53, 55}},
      {false, 0, 1, 8000, {0, 0}},
      {true, 0, 3, 1, {0, 0}},
      {false, 12288000, 1, 100, {0, 0}},  // below rateAt[0]
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.hx ? "640Hx" : "640Dx") << " clock " << c.clock
                                    << " divider " << c.divider << " rate " << c.rate);
    std::unique_ptr<C_IDTCheckInfo720x> limits;
    if (c.hx)
      limits = std::make_unique<C_IDTCheckInfo640Hx>(c.clock, c.divider);
    else
      limits = std::make_unique<C_IDTCheckInfo640Dx>(c.clock, c.divider);
    // With a clock of 12288000 and a divisor of 192 the base is 64000, and entry 0 lies at 64000 *
    // 16 / 1024 = 1000. A rate of 100 is below that and gets no range, as does any rate with a
    // clock of 0.
    EXPECT_EQ(Range(*limits, c.rate), c.range);
    // On these chips validity does not depend on the table: even the rows without a range count as
    // valid, so callers need both answers.
    EXPECT_TRUE(limits->IsValidSampleRate(c.rate));
    EXPECT_TRUE(limits->IsValidDrumSampleRate(c.rate));
  }
}

// The steps stop at 4096 on the 640Hx: the top of its table is flat. The
// 640Dx's limit of 8192 lies above its last step (7732).
TEST(IDTCheckInfo, StepLimits) {
  C_IDTCheckInfo640Dx dx(1024 * 192, 1);  // base 1024: rateAt = step
  C_IDTCheckInfo640Hx hx(1024 * 192, 1);
  EXPECT_FLOAT_EQ(dx.GetRateAt(0), 16.0f);
  EXPECT_FLOAT_EQ(dx.GetRateAt(107), 7732.0f);
  EXPECT_FLOAT_EQ(hx.GetRateAt(96), 4096.0f);
  EXPECT_FLOAT_EQ(hx.GetRateAt(107), 4096.0f);
  // Entries 96 to 107 of the 640Hx all hold 4096, and the first of them counts: 107 - 96 = 11,
  // where the last would give 0. Rate 4097 lies above the whole table and gets no range, while the
  // 640Dx still has entry 97 to offer.
  EXPECT_EQ(Range(hx, 4096), std::make_pair(96, 11));
  EXPECT_EQ(Range(dx, 4096), std::make_pair(96, 11));
  EXPECT_EQ(Range(hx, 4097), std::make_pair(0, 0));
  EXPECT_EQ(Range(dx, 4097), std::make_pair(97, 11));
}

// The rule knows certain root pitches and one or two parts. Transpose moves both keys: pitch 60
// with one part gives 82 and 37, and with transpose 2 it gives 84 and 39. An unknown pitch such as
// 61, or 0 or 3 parts, is refused.
TEST(IDTCheckInfo, VoiceRule) {
  struct Case {
    int32_t pitch, transpose, parts;
    bool ok;
    int32_t upper, lower;
  } cases[] = {
      {55, 0, 1, true, 82, 37},  {55, 0, 2, true, 72, 37},  {60, 2, 1, true, 84, 39},
      {60, 0, 2, true, 66, 37},  {72, 0, 1, true, 94, 49},  {72, -1, 2, true, 93, 37},
      {79, 0, 1, true, 106, 61}, {79, 0, 2, true, 106, 38}, {61, 0, 1, false, -5, -5},
      {60, 0, 3, false, -5, -5}, {60, 0, 0, false, -5, -5},
  };
  C_IDTCheckInfo640x r640;
  C_IDTCheckInfo640Hx hx(12288000, 1);
  C_IDTCheckInfo720x r720;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "pitch " << c.pitch << " parts " << c.parts);
    // Both chip types must give the same answers, so each row runs on both through the common base
    // type.
    for (C_IDTCheckInfo720x* limits : {static_cast<C_IDTCheckInfo720x*>(&r640),
                                       static_cast<C_IDTCheckInfo720x*>(&hx)}) {
      // -5 is no key that the rule yields, so a refused voice shows that its outputs were left
      // untouched.
      int32_t upper = -5, lower = -5;
      EXPECT_EQ(limits->GetVoiceMelodyKeyRange(c.pitch, c.transpose, c.parts, &upper, &lower),
                c.ok);
      EXPECT_EQ(upper, c.upper);
      EXPECT_EQ(lower, c.lower);
    }
    // The 720x rule takes every voice and sets nothing.
    int32_t upper = -5, lower = -5;
    // Even pitch 61 and 0 parts pass here. The unchanged outputs mean that a caller must supply
    // keys of its own.
    EXPECT_TRUE(r720.GetVoiceMelodyKeyRange(c.pitch, c.transpose, c.parts, &upper, &lower));
    EXPECT_EQ(upper, -5);
    EXPECT_EQ(lower, -5);
  }
}

}  // namespace
