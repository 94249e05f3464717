/*
 * Answers which sample rates a chip accepts and how far a sample may be played from its unity
 * note. The 720x and 640x classes look for an exact rate in constant tables, and an unlisted rate
 * leaves the caller's outputs untouched. The 640Dx and 640Hx classes instead search a table that
 * BuildTable fills from clock and divider mode during construction, and they clear the outputs
 * first. After construction nothing here changes state, so the queries can come in any order.
 */
#include "resources/instrument/IDTCheckInfo720x.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {

// Offsets in semitones from the unity note, not absolute keys: at 8000 the 720x table allows 12
// down and 12 up.
struct KeyRangeRow {
  uint32_t rate;
  int32_t down, up;
};

// Down and up add up to 24 in each row except 22050, which neither 720x rate set below accepts.
const KeyRangeRow k720xRanges[] = {
    {8000, 12, 12}, {11025, 17, 7}, {12500, 20, 4}, {12544, 20, 4}, {16000, 24, 0}, {22050, 29, 0},
};

// Down and up add up to 45 in each row. The rates are the same as in k640xRates; a rate added only
// there would pass the rate check but leave the key range unset.
const KeyRangeRow k640xRanges[] = {
    {8000, 10, 35},  {11025, 15, 30}, {12000, 17, 28}, {12500, 18, 27}, {12544, 18, 27},
    {16000, 22, 23}, {16768, 23, 22}, {18000, 24, 21}, {22050, 27, 18}, {24000, 29, 16},
    {28000, 32, 13}, {32000, 34, 11}, {44100, 39, 6},
};

const uint32_t k720xRates[] = {8000, 11025, 12500, 12544, 16000};
const uint32_t k720xDrumRates[] = {7800,  8000,  9000,  10000, 11025, 12000,
                                   12500, 13000, 14000, 15000, 16000};
const uint32_t k640xRates[] = {8000,  11025, 12000, 12500, 12544, 16000, 16768,
                               18000, 22050, 24000, 28000, 32000, 44100};
// Not a superset of the instrument rates: 16768 is valid for instruments but not for drums.
const uint32_t k640xDrumRates[] = {4000,  6000,  8000,  10000, 11025, 12000,
                                   12500, 12544, 14000, 16000, 18000, 20000,
                                   22050, 24000, 28000, 32000, 44100};

// Only an exact rate matches, with no rounding to a neighbour. Callers should set both outputs
// beforehand, since a miss is not signalled.
template <size_t N>
void LookUpRange(const KeyRangeRow (&table)[N], uint32_t rate, int32_t* down, int32_t* up) {
  for (const KeyRangeRow& row : table) {
    if (row.rate == rate) {
      *down = row.down;
      *up = row.up;
      return;
    }
  }
}

template <size_t N>
bool Contains(const uint32_t (&set)[N], uint32_t rate) {
  return std::find(std::begin(set), std::end(set), rate) != std::end(set);
}

}  // namespace

// --- C_IDTCheckInfo720x ------------------------------------------------------

void C_IDTCheckInfo720x::GetKeyRange(uint32_t sampleRate, int32_t* down, int32_t* up) {
  LookUpRange(k720xRanges, sampleRate, down, up);
}

bool C_IDTCheckInfo720x::GetVoiceMelodyKeyRange(int32_t, int32_t, int32_t, int32_t*, int32_t*) {
  return true;
}

bool C_IDTCheckInfo720x::IsValidSampleRate(uint32_t sampleRate) {
  return Contains(k720xRates, sampleRate);
}

bool C_IDTCheckInfo720x::IsValidDrumSampleRate(uint32_t sampleRate) {
  return Contains(k720xDrumRates, sampleRate);
}

// --- C_IDTCheckInfo640x ------------------------------------------------------

void C_IDTCheckInfo640x::GetKeyRange(uint32_t sampleRate, int32_t* down, int32_t* up) {
  LookUpRange(k640xRanges, sampleRate, down, up);
}

// The row is chosen by the untransposed root pitch, and transpose then shifts both keys. Root
// pitch 60 with transpose 2 gives upper 84 and lower 39 for one part, and upper 68 and lower 39
// for two.
bool C_IDTCheckInfo640x::GetVoiceMelodyKeyRange(int32_t rootPitch, int32_t transpose,
                                                int32_t partCount, int32_t* upper,
                                                int32_t* lower) {
  // Per root pitch: upper and lower offsets for one part, then for two.
  struct Row {
    int32_t pitch, upper1, lower1, upper2, lower2;
  };
  static const Row kRows[] = {
      {55, 82, 37, 72, 37}, {60, 82, 37, 66, 37}, {72, 94, 49, 94, 38}, {79, 106, 61, 106, 38}};
  if (partCount != 1 && partCount != 2) return false;
  for (const Row& row : kRows) {
    if (row.pitch != rootPitch) continue;
    *upper = transpose + (partCount == 1 ? row.upper1 : row.upper2);
    *lower = transpose + (partCount == 1 ? row.lower1 : row.lower2);
    return true;
  }
  return false;
}

bool C_IDTCheckInfo640x::IsValidSampleRate(uint32_t sampleRate) {
  return Contains(k640xRates, sampleRate);
}

bool C_IDTCheckInfo640x::IsValidDrumSampleRate(uint32_t sampleRate) {
  return Contains(k640xDrumRates, sampleRate);
}

// --- C_IDTCheckInfo640Dx, C_IDTCheckInfo640Hx --------------------------------

void C_IDTCheckInfo640Dx::BuildTable(int32_t clockValue, int32_t dividerMode, int32_t stepLimit,
                                     bool mode5) {
  double base;
  // The factor in mode 2 is 1/256. The integer division for unknown modes drops the fraction: a
  // clock of 1000 gives 5, where mode 1 gives about 5.21.
  switch (dividerMode) {
    case 1: base = clockValue / 192.0; break;
    case 2: base = clockValue * 0.00390625; break;
    case 3: base = clockValue / 320.0; break;
    case 4: base = clockValue / 384.0; break;
    default:
      // Mode 5 divides by 448 where the class knows it; any other mode
      // divides by 192 in integer arithmetic.
      base = mode5 && dividerMode == 5 ? clockValue / 448.0 : static_cast<double>(clockValue / 192);
      break;
  }
  for (int i = 0; i < kTableSize; ++i) {
    // Steps double every 12 entries, from 16 at index 0 to 32 at index 12, rounded to whole
    // numbers. A limit of 4096 is reached at index 96, so entries 96 to 107 are equal; a limit of
    // 8192 is not reached, as the last step is 7732.
    const int32_t step = std::min(static_cast<int32_t>(std::pow(2.0, i / 12.0) * 16.0 + 0.5), stepLimit);
    m_rateAt[i] = static_cast<float>(step * base * 0.0009765625);
  }
}

void C_IDTCheckInfo640Dx::GetKeyRange(uint32_t sampleRate, int32_t* down, int32_t* up) {
  const float rate = static_cast<float>(sampleRate);
  *down = 0;
  *up = 0;
  // Also covers a clock of 0: the table is then all zeros and any nonzero rate gives (0, 0).
  if (rate < m_rateAt[0] || rate > m_rateAt[kTableSize - 1]) return;
  for (int i = 0; i < kTableSize; ++i) {
    // Relies on the table never falling, so the first entry not below the rate is the nearest from
    // above. With a base of 512000 the table starts 8000, 8500: rate 8500 gives down 1 and up 106,
    // while 8400 falls between two entries and gives down 1 and up 107.
    if (m_rateAt[i] < rate) continue;
    *down = i;
    *up = m_rateAt[i] == rate ? kTableSize - 1 - i : kTableSize - i;
    return;
  }
}

// --- C_IDTCheckInfoQD41x -----------------------------------------------------

void C_IDTCheckInfoQD41x::GetKeyRange(uint32_t, int32_t* down, int32_t* up) {
  *down = 128;
  *up = 128;
}
