// The instrument-table reader Idtscan: its export and the objects it hands
// out, declared once for the library and for the build.
//
//   int CreateIdtscanInstance(I_Idtscan** out, platform::HWND owner)
//
// gives 1 and a reader (released through slot 0), or 0 and null. A reader
// reads one instrument table (IDT) file at a time. Its errors go as error
// output lines "file(line): text" to the owner window, or to standard
// error when there is none.
//
// The IDT file is text of our own, one statement a line; blanks separate
// the words, a word holding blanks is written in double quotes, and text
// from ';' or '#' to the end of the line is a comment:
//
//   OctaveBase 4              the octave of note 60 (4 unless given)
//   Instrument 0              an instrument, index 0 ... 127; the statements
//                             below belong to it up to the next Instrument
//                             or Drum
//   Drum 36                   a drum, index 0 ... 127
//   Sample FILE RATE UNITY LOWER UPPER CENT HQ
//                             a sample: its sound file, sample rate (Hz),
//                             unity note, lower and upper key (notes
//                             0 ... 119), cent (a decimal number) and HQ
//                             flag (0 or 1); a drum has at most one
//   Envelope ATTACK DECAY SUSTAIN RELEASE
//                             the envelope (decimal numbers, seconds and a
//                             level); a default one when missing
//   VoiceFile FILE            the voice file of a voice-melody instrument
//                             or drum
//
// Reading fails for an unknown keyword, a missing or surplus word, a
// number that is not one (also "nan" and "inf"), a sample, envelope or
// voice file outside an instrument or drum, an index out of range, a
// duplicate index, a second drum sample, a second voice file, an entry
// with both samples and a voice file, and an instrument or drum with
// neither a sample nor a voice file. Numbers are read in their full range
// and then stored in the entry's field (a cent of 1e39 becomes +inf as a
// 32-bit float); whether a value is allowed is for the check to say.
// Every entry keeps the line that defined it.
#pragma once
#include "platform/Window.h"

#include <cstddef>
#include <cstdint>

// The envelope of an instrument or drum. Owned by its entry.
struct IdtEnvelope {
  float attack;
  float decay;
  float sustain;
  float release;
  int32_t line;  // the IDT line of the envelope; the entry's line for a default one
};
static_assert(offsetof(IdtEnvelope, attack) == 0);
static_assert(offsetof(IdtEnvelope, decay) == 4);
static_assert(offsetof(IdtEnvelope, sustain) == 8);
static_assert(offsetof(IdtEnvelope, release) == 12);
static_assert(offsetof(IdtEnvelope, line) == 16);
static_assert(sizeof(IdtEnvelope) == 20);

// One sample of an instrument or drum, in slot order. Texts live in the
// entry. Owned by the reader.
class I_IdtSample {
 public:
  virtual const char* GetFileName() = 0;           // 0: as written in the table
  virtual void SetFileName(const char* name) = 0;  // 1
  virtual const char* GetPath() = 0;               // 2: what SetPath stored (empty first)
  virtual void SetPath(const char* path) = 0;      // 3
  virtual uint32_t GetSampleRate() = 0;            // 4
  virtual void SetSampleRate(uint32_t rate) = 0;   // 5
  virtual int32_t GetLoopStart() = 0;              // 6
  virtual void SetLoopStart(int32_t start) = 0;    // 7
  virtual int32_t GetLine() = 0;                   // 8
  virtual void SetLine(int32_t line) = 0;          // 9
  virtual int32_t GetUnityNote() = 0;              // 10
  virtual void SetUnityNote(int32_t note) = 0;     // 11
  virtual float GetCent() = 0;                     // 12
  virtual void SetCent(float cent) = 0;            // 13
  virtual int32_t GetUpperKey() = 0;               // 14
  virtual void SetUpperKey(int32_t key) = 0;       // 15
  virtual int32_t GetLowerKey() = 0;               // 16
  virtual void SetLowerKey(int32_t key) = 0;       // 17
  virtual int32_t GetLoopLength() = 0;             // 18
  virtual void SetLoopLength(int32_t length) = 0;  // 19
  virtual uint8_t IsHQ() = 0;                      // 20
  virtual void SetOneShot(int32_t oneShot) = 0;    // 21: 1 when the sample has no loop
  virtual int32_t GetOneShot() = 0;                // 22

 protected:
  ~I_IdtSample() = default;
};

// The voice file of a voice-melody instrument or drum. Owned by its entry.
class I_IdtVoiceFile {
 public:
  virtual const char* GetFileName() = 0;           // 0
  virtual void SetFileName(const char* name) = 0;  // 1
  virtual const char* GetPath() = 0;               // 2
  virtual void SetPath(const char* path) = 0;      // 3
  virtual int32_t GetLine() = 0;                   // 4

 protected:
  ~I_IdtVoiceFile() = default;
};

// An instrument or drum entry, in slot order. Samples and envelopes made
// by the New operations belong to the entry.
class I_IdtInstrument {
 public:
  virtual int32_t GetIndex() = 0;                              // 0
  virtual int32_t GetLine() = 0;                               // 1
  // 2, 3: 0 as read; 1 tone melody, 2 plain samples or voice melody, 3 HQ
  // samples.
  virtual int32_t GetType() = 0;                               // 2
  virtual void SetType(int32_t type) = 0;                      // 3
  virtual int32_t Reserved4() = 0;                             // 4
  virtual int32_t Reserved5() = 0;                             // 5
  virtual IdtEnvelope* GetEnvelope() = 0;                      // 6: null when none
  virtual void SetEnvelope(IdtEnvelope* envelope) = 0;         // 7: one of NewEnvelope's
  virtual IdtEnvelope* NewEnvelope() = 0;                      // 8: zeros, the entry's line
  virtual bool IsVoiceMelody() = 0;                            // 9
  virtual int32_t Reserved10() = 0;                            // 10
  virtual int32_t Reserved11() = 0;                            // 11
  virtual I_IdtVoiceFile* GetVoiceFile() = 0;                  // 12: null when none
  virtual int32_t Reserved13() = 0;                            // 13
  virtual int32_t Reserved14() = 0;                            // 14
  virtual int32_t Reserved15() = 0;                            // 15
  virtual I_IdtSample* GetDrumSample() = 0;                    // 16: null when none
  virtual void SetDrumSample(I_IdtSample* sample) = 0;         // 17: one of NewDrumSample's
  virtual I_IdtSample* NewDrumSample() = 0;                    // 18
  virtual uint32_t GetSampleCount() = 0;                       // 19
  virtual I_IdtSample* GetSample(uint32_t index) = 0;          // 20: null beyond the end
  virtual I_IdtSample* NewSample() = 0;                        // 21: not yet in the list
  virtual void AddSample(I_IdtSample* sample) = 0;             // 22: one of NewSample's
  // 23: how often the build took the entry into its instrument set
  // (reader slots 8 and 9).
  virtual int32_t GetTakenCount() = 0;

 protected:
  ~I_IdtInstrument() = default;
};

// The reader, in slot order.
class I_Idtscan {
 public:
  virtual void Release() = 0;                                  // 0
  // 1: replaces every entry with those of the file; false (entries gone,
  // an error line sent) when the file cannot be read or is malformed.
  virtual bool ReadFile(const char* path) = 0;
  virtual int32_t Reserved2() = 0;                             // 2
  virtual const char* GetFileName() = 0;                       // 3: the path read last
  virtual I_IdtInstrument* GetInstrument(int32_t index) = 0;   // 4: null when none
  virtual I_IdtInstrument* GetDrum(int32_t index) = 0;         // 5: null when none
  virtual int32_t Reserved6() = 0;                             // 6
  virtual int32_t Reserved7() = 0;                             // 7
  // 8, 9: the build took the entry into its instrument set; 0 when there
  // is no such entry.
  virtual int32_t InstrumentTaken(int32_t index) = 0;
  virtual int32_t DrumTaken(int32_t index) = 0;
  virtual int32_t Reserved10() = 0;                            // 10
  virtual int32_t GetOctaveBase() = 0;                         // 11
  virtual int32_t Reserved12() = 0;                            // 12
  virtual int32_t Reserved13() = 0;                            // 13
  // 14: the instrument indexes that reading accepts (low ... high, within
  // 0 ... 127); 0 for a range outside that.
  virtual int32_t SetIndexRange(int32_t low, int32_t high) = 0;

 protected:
  ~I_Idtscan() = default;
};

using CreateIdtscanInstanceFn = int (*)(I_Idtscan** out, platform::HWND owner);
