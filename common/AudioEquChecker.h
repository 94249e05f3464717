// The audio-equation checker: parses one audio equation for a chip, checks
// every sound file and silence in it against the chip family and the
// project's synthesis library (sample rate against the system clock,
// volume and pan ranges, speech and MIDI channels, compressed formats, the
// MIDI tick resolution), completes the items from the files (sample rate,
// tempo, channel, format), turns silences into silence resources (a ".sil"
// placeholder after speech, a generated MIDI file after a melody) and
// reports each resource to a resource-info manipulator.
//
// Messages go straight to the owner window as output lines whose text is
// "(" + line + ")" + message, without a kind prefix (none without a
// window). Limit, name and format-conflict messages do not stop a check:
// the build's error count stops the build.
//
// The MIDI-information library (the converter library that the format
// catalogue names for "MID", beside this library) is loaded on first use
// and freed by the destructor. The hub is not owned.
#pragma once
#include "common/CUString.h"
#include "common/CUStringList.h"
#include "common/EquationItem.h"
#include "interfaces/hub/ResInfoManipulator.h"
#include "interfaces/outside/MidiInfoApi.h"
#include "platform/Module.h"
#include "platform/Window.h"

#include <cstdint>
#include <string>

class I_ModuleStatInfoMgr;
class I_ChipSynthFormats;
class C_AudioServiceLoader;
class C_PartfactsLoader;
class C_EquationMgr;

// The caller's parser settings for CheckSynthesis, in slot order.
class I_EquationParserOptions {
 public:
  virtual const char* GetDefaultText1() = 0;  // 0 (null: empty)
  virtual const char* GetDefaultText2() = 0;  // 1
  // 2-7: values for the manager's value options 1, 2, 3, 6, 5 and 4;
  // -1 leaves an option unset.
  virtual int32_t GetValue1() = 0;
  virtual int32_t GetValue2() = 0;
  virtual int32_t GetValue3() = 0;
  virtual int32_t GetValue6() = 0;
  virtual int32_t GetValue5() = 0;
  virtual int32_t GetValue4() = 0;

 protected:
  ~I_EquationParserOptions() = default;
};

// Where CheckSynthesis hands its item list, in slot order.
class I_EquationResultReceiver {
 public:
  virtual int32_t Reserved0() { return 0; }  // 0
  virtual int32_t Reserved1() { return 0; }  // 1
  virtual int32_t Reserved2() { return 0; }  // 2
  // 3: takes over the list (the receiver releases it).
  virtual void TakeItemList(I_EquationItemList* list) = 0;

 protected:
  ~I_EquationResultReceiver() = default;
};

// Writes the MIDI silence of `lengthMs` milliseconds to `path` from the
// template (a header chunk and one track whose first event has a 2-byte
// delta time): the delta becomes lengthMs x 240 / 1000 ticks as a MIDI
// variable-length number and the track length follows. The template must
// hold at least 31 bytes with "MThd" at 0 and "MTrk" at 14; ticks above
// 0x0FFFFFFF are refused. The file is written beside the target and
// renamed over it, so a failure leaves what was there. True with the
// file's length in *size.
bool WriteSilenceMidiFile(const std::string& templatePath, const std::string& path,
                          uint32_t lengthMs, uint32_t* size);

class C_AudioEquChecker {
 public:
  explicit C_AudioEquChecker(I_ModuleStatInfoMgr* hub);
  // Slot 0: frees the MIDI-information library and the chip-information
  // loader.
  virtual ~C_AudioEquChecker();
  C_AudioEquChecker(const C_AudioEquChecker&) = delete;
  C_AudioEquChecker& operator=(const C_AudioEquChecker&) = delete;

  // Slot 1: parses and checks the equation; with a manipulator every sound
  // item and silence is looked up and, when new, recorded through it. The
  // item list is handed out through `out` whenever one was parsed (also on
  // failure); the caller releases it. 1, or 0 after reporting why.
  virtual int32_t CheckEquation(platform::HWND owner, const char* chipName, const char* text,
                                const char* sourceFile, int32_t line, I_CUStringList* folders,
                                I_ResInfoManipulator* manipulator, I_EquationItemList** out);
  // Slot 2: parses the equation (or the source text of the hub's equation
  // of that name) with the caller's parser settings and checks each sound
  // item's file and channel, recording nothing. The list goes to the
  // receiver on success. 1, or 0.
  virtual int32_t CheckSynthesis(platform::HWND owner, const char* chipName, const char* name,
                                 const char* sourceFile, int32_t line, I_CUStringList* folders,
                                 I_EquationParserOptions* options,
                                 I_EquationResultReceiver* receiver);

  // What the last set-up for a chip gave (before a successful one: counts
  // 0, lists empty, volume limits 0 to 0xFFFFFFFF, option value -1).
  uint32_t GetLowerVolume() const { return m_lowerVolume; }
  uint32_t GetUpperVolume() const { return m_upperVolume; }
  uint32_t GetSpeechChannelCount() const { return m_speechCount; }
  uint32_t GetMidiChannelCount() const { return m_midiCount; }
  int32_t GetOptionValue() const { return m_optionValue; }
  // A channel text resolved to the chip's channel name (empty when it
  // names none): empty text gives the default channel, digits d the d-th
  // name, any other text (leading "a"/"A" dropped) a name of the list.
  C_CUString ResolveChannel(const char* text, bool midi) const;

 private:
  struct S_ReadResult;

  bool SetUpForChip();
  void Send(int kind, const char* format, ...) __attribute__((format(printf, 3, 4)));
  I_EquationItemList* ParseWith(C_EquationMgr& manager, const char* text,
                                I_CUStringList* folders);
  int32_t WalkItems(I_EquationItemList* list, I_CUStringList* folders,
                    I_ResInfoManipulator* manipulator);
  bool CheckSound(I_EquationItem* item, const char* name, I_ResInfoManipulator* manipulator);
  bool CheckSpeechSilence(I_EquationItem* item, const C_CUString& previousChannel,
                          I_ResInfoManipulator* manipulator);
  bool CheckMidiSilence(I_EquationItem* item, const C_CUString& previousChannel,
                        I_CUStringList* folders, I_ResInfoManipulator* manipulator);
  // Checking one resource: false with the message in `error`.
  bool CheckResource(const char* path, I_EquationItem* item, const char* name,
                     I_ResInfo* record, bool known, C_CUString& error);
  bool ReadSpeech(const char* path, uint32_t* rate, C_CUString& error);
  bool ReadMidi(const char* path, MidiInfo* info, C_CUString& error);
  PFN_GetMidiInfo MidiEntry();
  int32_t ChannelIndex(const char* text, bool midi) const;
  uint32_t DetermineFormat(const char* path, I_EquationItem* item);
  void CheckLimits(I_EquationItem* item, const char* name, bool speech, uint32_t format);
  void CheckVolume(int32_t value, const char* format);

  platform::HWND m_owner = nullptr;
  C_AudioServiceLoader* m_audio;
  C_CUString m_midiLibraryPath;
  platform::HMODULE m_midiModule = nullptr;
  PFN_GetMidiInfo m_getMidiInfo = nullptr;
  bool m_midiLoadTried = false;
  I_ModuleStatInfoMgr* m_hub;
  C_CUString m_sourceFile;
  int32_t m_line = 0;
  C_CUString m_chipName;
  C_PartfactsLoader* m_partfacts;
  uint32_t m_lowerVolume = 0;
  uint32_t m_upperVolume = 0xFFFFFFFF;
  uint32_t m_midiCount = 0;
  uint32_t m_speechCount = 0;
  int32_t m_optionValue = -1;
  C_CUString m_defaultSpeechChannel;
  C_CUString m_defaultMidiChannel;
  C_CUStringList m_speechChannels;
  C_CUStringList m_midiChannels;
  I_ChipSynthFormats* m_synthFormats = nullptr;  // the chip service's; not owned
};
