// The instrument-table check ("IDT Checker"): walks what the Idtscan reader
// holds and checks every instrument and drum against the target chip's
// limits (sample rates, key ranges, envelope and tuning ranges, sample and
// voice files). Each violation is a numbered error or warning at the IDT
// file's line, reported through an error sink: output lines bound to the
// IDT file when there is an owner window, message boxes otherwise.
//
// While checking, it completes the reader's entries (resolved paths,
// measured rates and loops, instrument types), registers each sample file
// as a project resource (kinds 10, 25, 26) and records each checked index
// in the project's instrument-index table (drums at index + 128).
//
// Chip groups (case-insensitive name prefixes; K720L is tested first):
//   640-type  R640D R640C R640J K640 K390 K720L K630
//   720-type  R720 K720 R830C K310 K370A090, except K720L
#pragma once
#include "common/CUErrHandler.h"
#include "common/CUString.h"
#include "common/CUStringList.h"
#include "interfaces/hub/ModuleStatInfoMgr.h"
#include "interfaces/tools/IdtscanApi.h"
#include "platform/Window.h"
#include "resources/instrument/IDTCheckInfo720x.h"

#include <cstdint>
#include <memory>

class C_InsInfoAgent;

// Operations in table order; no destructor entry (the owner destroys the
// object as a C_IDTCheck720x).
class I_IDTCheck720x {
 public:
  // Init, every instrument, then every drum of the chip's drum range, then
  // Reset. True when no error was reported.
  virtual bool Check(I_Idtscan* reader, const char* chipName, const char* searchFolders,
                     int32_t spare, platform::HWND window, I_ModuleStatInfoMgr* moduleInfo) = 0;
  // Binds reader, chip and project; searchFolders is a comma-separated
  // folder list (null keeps the list). False (with a message box) when the
  // check cannot run.
  virtual bool Init(I_Idtscan* reader, const char* chipName, const char* searchFolders,
                    platform::HWND window, I_ModuleStatInfoMgr* moduleInfo) = 0;
  // One index; registerResources 1 registers the sample files as project
  // resources. False when a rule failed that stops the index.
  virtual bool CheckInstrument(int32_t index, int32_t registerResources) = 0;
  virtual bool CheckDrum(int32_t index, int32_t registerResources) = 0;
  // The limits object's answers; (0, 0) and false without one.
  virtual void GetKeyRange(uint32_t sampleRate, int32_t* down, int32_t* up) = 0;
  virtual bool IsValidSampleRate(uint32_t sampleRate) = 0;
  virtual bool IsValidDrumSampleRate(uint32_t sampleRate) = 0;
  virtual bool CheckKeyRanges(I_IdtInstrument* instrument) = 0;
  // A missing envelope gets the default one (0, 0, 1.0, 0.5).
  virtual bool CheckEnvelope(I_IdtInstrument* entry) = 0;
  virtual bool CheckDrumEnvelope(I_IdtInstrument* drum) = 0;
  virtual bool CheckCent(I_IdtSample* sample) = 0;

 protected:
  ~I_IDTCheck720x() = default;
};

// The indexes of the check's message table.
enum E_IdtMessage : uint32_t {
  kIdtMsgSystem = 0,
  kIdtMsgIllegalStatement = 1,
  kIdtMsgIllegalParameter = 2,
  kIdtMsgMustBe = 3,          // "%s must be %s."
  kIdtMsgNotSupported = 4,    // "%s not supported."
  kIdtMsgNotExisted = 5,      // "%s not existed."
  kIdtMsgNotFormat = 6,       // "%s is not %s format."
  kIdtMsgDrumLoops = 7,       // warning: "%s has multiple loops in DefDrum."
  kIdtMsgCount = 8,
  kIdtMsgExternal = 9,
  kIdtMsgSize = 10,
  kIdtMsgUnityNote = 11,      // warning: "%s defined unity note pitch not the same as %s."
  kIdtMessageCount = 12,
};

// The check's message table: a line number goes into "%d", the arguments
// into the "%s" and other conversions.
extern const char* const kIdtMessages[kIdtMessageCount];

// What MeasureWaveFile finds in a sound file.
struct IdtWaveMeasure {
  int32_t sampleRate = 0;
  int32_t length = 0;     // sample count
  int32_t loopCount = 0;
  int32_t loopStart = 0;  // the first loop's start; length without a loop
  int32_t loopLength = 0;
  int32_t oneShot = 0;    // 1 without a loop, 0 with one, unchanged with more
};

class C_IDTCheck720x : public I_IDTCheck720x {
 public:
  C_IDTCheck720x();
  virtual ~C_IDTCheck720x();
  C_IDTCheck720x(const C_IDTCheck720x&) = delete;
  C_IDTCheck720x& operator=(const C_IDTCheck720x&) = delete;

  bool Check(I_Idtscan* reader, const char* chipName, const char* searchFolders, int32_t spare,
             platform::HWND window, I_ModuleStatInfoMgr* moduleInfo) override;
  bool Init(I_Idtscan* reader, const char* chipName, const char* searchFolders,
            platform::HWND window, I_ModuleStatInfoMgr* moduleInfo) override;
  bool CheckInstrument(int32_t index, int32_t registerResources) override;
  bool CheckDrum(int32_t index, int32_t registerResources) override;
  void GetKeyRange(uint32_t sampleRate, int32_t* down, int32_t* up) override;
  bool IsValidSampleRate(uint32_t sampleRate) override;
  bool IsValidDrumSampleRate(uint32_t sampleRate) override;
  bool CheckKeyRanges(I_IdtInstrument* instrument) override;
  bool CheckEnvelope(I_IdtInstrument* entry) override;
  bool CheckDrumEnvelope(I_IdtInstrument* drum) override;
  bool CheckCent(I_IdtSample* sample) override;

  // Sample and voice files (they report at the entry's line and return
  // false when a rule failed).
  bool CheckSampleFile(I_IdtSample* sample);
  bool CheckDrumSampleFile(I_IdtSample* sample);
  // Makes (or, checked again, rewrites) one sample entry for each part.
  bool CheckVoiceMelody(I_IdtVoiceFile* voiceFile, I_IdtInstrument* instrument);
  bool CheckDrumVoiceFile(I_IdtVoiceFile* voiceFile, I_IdtInstrument* drum);
  // Opens the sound through the audio service; false when it refuses it.
  bool MeasureWaveFile(const char* path, IdtWaveMeasure* measure);
  // The 720x rule on the 720-type chips, the 640x rule on every other.
  bool GetVoiceMelodyKeyRange(int32_t rootPitch, int32_t transpose, int32_t partCount,
                              int32_t* upper, int32_t* lower);

  // The project resource of a sample file: found (and updated with path
  // and line when its kind allows), or made with its kind (10 for a tone
  // melody, else 25, or 26 for HQ). Null without a project.
  I_PrjStatResInfo* RegisterSampleResource(const char* name, const char* path, int32_t line,
                                           int32_t hq, int32_t instrumentType);
  // "C-1" (0) ... "B8" (119); "Error" outside that range (the 640-type
  // chips move the note by the octave base first and clamp it).
  C_CUString NoteName(int32_t note);

  // The sink's counts (0 without a sink).
  int32_t GetErrorCount() const;
  int32_t GetWarningCount() const;
  // The limits object chosen by Init; null before.
  C_IDTCheckInfo720x* GetLimits() const { return m_limits.get(); }

  bool Is640Type() const;
  bool Is720Type() const;

 private:
  void Reset();
  // Formats the text (at most 511 characters) and reports it as the one
  // argument of message `index`: an error.
  void ReportText(uint32_t index, int32_t line, const char* format, ...)
      __attribute__((format(printf, 4, 5)));
  bool ChipStartsWith(const char* const* prefixes) const;
  void ReadClockSettings();
  void ChooseLimits();
  void RegisterIndex(uint32_t index, const char* text);
  // The space and search steps of the sound and voice files: the file of
  // that name of the first resource class, else of the second; false
  // (reported at the line) when the name holds a space or nothing is found.
  bool FindNamedFile(const char* name, int32_t line, uint32_t firstClass, uint32_t secondClass,
                     C_CUString* path);
  // The shared steps of the two sample-file checks.
  bool CheckSoundFile(I_IdtSample* sample, bool drum);
  // Space and search steps of the voice checks; the agent is opened. Null
  // (reported) when the file cannot be used.
  std::unique_ptr<C_InsInfoAgent> OpenVoiceFile(I_IdtVoiceFile* voiceFile,
                                                const char* kindText);
  // One part of a voice melody into a sample entry: the entry made by an
  // earlier check of the same instrument (same path, same position) is
  // rewritten, otherwise a new one is added.
  I_IdtSample* VoicePartEntry(I_IdtInstrument* instrument, const char* path, uint32_t part);

  C_CUString m_title;
  platform::HWND m_window = nullptr;
  I_Idtscan* m_reader = nullptr;
  C_CUString m_chipName;
  C_CUString m_idtFile;
  C_CUStringList m_searchFolders;
  std::unique_ptr<C_ErrBase> m_sink;
  int32_t m_spare = 0;
  I_ModuleStatInfoMgr* m_moduleInfo = nullptr;
  int32_t m_clockValue = 0;
  int32_t m_dividerMode = 0;
  std::unique_ptr<C_IDTCheckInfo720x> m_limits;
};
