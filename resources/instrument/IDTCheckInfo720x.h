// The chip limits of the instrument-table check: which sample rates a
// chip's synthesizer plays for instruments and for drums, and how many
// semitones a sample of a given rate may be played below and above its
// unity note. The check picks one class by chip name.
//
//   C_IDTCheckInfo720x     fixed 720x key ranges and rate sets
//   C_IDTCheckInfo640x     fixed 640x key ranges and rate sets, 640x voice rule
//   C_IDTCheckInfo640Dx    key ranges from a table computed from the
//                          project's clock and divider mode (step limit
//                          8192); every rate allowed
//   C_IDTCheckInfo640Hx    the same with step limit 4096 (and divider mode
//                          5 treated as an unknown mode)
//   C_IDTCheckInfoQD41x    (128, 128) for every rate; every rate allowed
//
// All operations are pure queries.
#pragma once
#include <cstdint>

class C_IDTCheckInfo720x {
 public:
  C_IDTCheckInfo720x() = default;
  virtual ~C_IDTCheckInfo720x() = default;

  // The semitones below (down) and above (up) the unity note. A rate the
  // table does not list leaves both outputs as they were.
  virtual void GetKeyRange(uint32_t sampleRate, int32_t* down, int32_t* up);
  // The upper and lower key of a voice melody of partCount parts; true when
  // set. The 720x rule accepts every voice and sets nothing.
  virtual bool GetVoiceMelodyKeyRange(int32_t rootPitch, int32_t transpose, int32_t partCount,
                                      int32_t* upper, int32_t* lower);
  virtual bool IsValidSampleRate(uint32_t sampleRate);
  virtual bool IsValidDrumSampleRate(uint32_t sampleRate);
};

class C_IDTCheckInfo640x : public C_IDTCheckInfo720x {
 public:
  void GetKeyRange(uint32_t sampleRate, int32_t* down, int32_t* up) override;
  // rootPitch 55, 60, 72 or 79 and one or two parts; otherwise false and
  // nothing set.
  bool GetVoiceMelodyKeyRange(int32_t rootPitch, int32_t transpose, int32_t partCount,
                              int32_t* upper, int32_t* lower) override;
  bool IsValidSampleRate(uint32_t sampleRate) override;
  bool IsValidDrumSampleRate(uint32_t sampleRate) override;
};

class C_IDTCheckInfo640Dx : public C_IDTCheckInfo640x {
 public:
  static constexpr int kTableSize = 108;

  C_IDTCheckInfo640Dx(int32_t clockValue, int32_t dividerMode) { BuildTable(clockValue, dividerMode, 8192, true); }

  // Rates outside rateAt[0] ... rateAt[107] give (0, 0); otherwise down is
  // the first i with rateAt[i] >= rate, up 107 - i when the rate equals it,
  // else 108 - i.
  void GetKeyRange(uint32_t sampleRate, int32_t* down, int32_t* up) override;
  bool IsValidSampleRate(uint32_t) override { return true; }
  bool IsValidDrumSampleRate(uint32_t) override { return true; }

  float GetRateAt(int index) const { return m_rateAt[index]; }

 protected:
  // For the classes that compute their table themselves.
  C_IDTCheckInfo640Dx() = default;
  // rateAt[i] = min(int(2^(i/12) * 16 + 0.5), stepLimit) * base / 1024,
  // base = clock / the divider of the mode.
  void BuildTable(int32_t clockValue, int32_t dividerMode, int32_t stepLimit, bool mode5);

  float m_rateAt[kTableSize] = {};
};

class C_IDTCheckInfo640Hx : public C_IDTCheckInfo640Dx {
 public:
  C_IDTCheckInfo640Hx(int32_t clockValue, int32_t dividerMode) { BuildTable(clockValue, dividerMode, 4096, false); }
};

// Holds the table storage of its base, never filled or read.
class C_IDTCheckInfoQD41x : public C_IDTCheckInfo640Dx {
 public:
  C_IDTCheckInfoQD41x() = default;
  void GetKeyRange(uint32_t sampleRate, int32_t* down, int32_t* up) override;
};
