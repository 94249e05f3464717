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

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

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

// What the checks of equations made of those they passed, for a caller
// that checks the same equations again and again within one build (every
// PLAY of thousands of sources checks its equation, of a few hundred).
// A check is kept only when it passed without a message and recorded
// nothing (every resource it met was known to the hub), together with
// every answer the hub gave it: the resources it looked up by file title,
// each with its key and type code or none. It is answered again, instead
// of parsing and checking the text once more, only
// - within the same file-information scope as it was made in
//   (platform::FileInfoScopeNumber): the scope takes the sound files as
//   unchanged, so their headers are not read again; a later scope, or one
//   that forgot the files, starts afresh. A sound this process rewrote
//   within the scope is not read again either: a build writes none of the
//   sounds its equations play, save the MIDI silences a check makes, and a
//   check that makes one records it and is not kept;
// - for the same hub, chip, system clock, synthesis library, search
//   folders and text;
// - while the hub still answers every one of those look-ups as it did. A
//   hub that counts the changes of its answers (I_ResLookupChanges) is
//   asked them all again only when its count moved since they last
//   answered as kept.
// A check that failed or spoke is made again, and reports again, each
// time. Thread-safe; past a bound on the items kept, it starts afresh.
class C_EquationCheckMemo {
 public:
  // One look-up of a resource by its file title, and what the hub gave.
  struct S_Lookup {
    std::string title;
    bool found = false;
    bool withMainPart = false;
    std::string key;
    int32_t typeCode = 0;
  };
  // The hub's change count at which the look-ups last all answered as
  // kept (0: not yet); a copy takes the value.
  struct S_AnsweredAt {
    S_AnsweredAt() = default;
    S_AnsweredAt(const S_AnsweredAt& other) : count(other.count.load()) {}
    S_AnsweredAt& operator=(const S_AnsweredAt& other) {
      count.store(other.count.load());
      return *this;
    }
    std::atomic<uint64_t> count{0};
  };
  struct S_Check {
    std::vector<C_EquationItem> items;  // as the check left them
    std::string defaultTexts[3];        // the list's
    std::vector<S_Lookup> lookups;
    mutable S_AnsweredAt answeredAt;
  };

  // The check kept under `key` in the scope numbered `scope`, or null; a
  // scope other than the kept checks' drops them all.
  std::shared_ptr<const S_Check> Recall(const std::string& key, uint64_t scope);
  void Keep(const std::string& key, uint64_t scope, S_Check check);
  size_t GetCount() const;

 private:
  void StartScope(uint64_t scope);  // with the lock held

  static constexpr size_t kMaxItems = 1u << 17;
  mutable std::mutex m_lock;
  uint64_t m_scope = 0;
  std::unordered_map<std::string, std::shared_ptr<const S_Check>> m_entries;
  size_t m_items = 0;
};

// The memo that the resource systematizer's checks of this library share.
C_EquationCheckMemo& SystematizedEquationChecks();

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
  // With a memo (not owned; null, the default, keeps nothing) CheckEquation
  // answers a check kept there and keeps the checks it makes. Only for a
  // caller whose manipulator's look-up changes nothing: a check answered
  // from memory makes none of its calls.
  void SetCheckMemo(C_EquationCheckMemo* memo) { m_checkMemo = memo; }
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
  // The memo key of a check of `text` along `folders`; false when no file
  // scope is open, so that nothing is kept or recalled.
  bool MakeCheckKey(const char* text, I_CUStringList* folders, uint64_t* scope,
                    std::string* key);
  // A new list of the chip's family holding the kept items, when the hub
  // still answers every kept look-up as it did; null otherwise.
  I_EquationItemList* ListFromKept(const C_EquationCheckMemo::S_Check& kept);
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
  // A non-zero sample rate that the project has recorded for the file
  // (its resource's events) replaces the rate the item took from the file.
  void ApplyRecordedSampleRate(const char* path, I_EquationItem* item);
  // That recorded rate of the file at `path`, 0 when there is none.
  uint32_t RecordedSampleRate(const char* path);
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
  C_EquationCheckMemo* m_checkMemo = nullptr;
  int32_t m_messages = 0;  // messages sent (or meant for a window) by this check
};
