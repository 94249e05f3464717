// The locators of the 640 family. Voice files (".wav", ".wax") of type 10
// or 25 are placed so that their one loop is aligned and stays within one
// page; instrument files go to the instrument placement; every other
// resource is placed as in the 720 family.
//
//   class                   loop align  page     loop size  loop banks
//   C_ResourceLocatorR640   64          16384    as is      no rule
//   C_ResourceLocatorR640D  8           131072   + 1        group rule, unit 8
//   C_ResourceLocatorK640H  64          16384    + 1        group rule, unit 64
#pragma once
#include "interfaces/outside/AudioServiceApi.h"
#include "resources/locator/ResLocInstrumentInfo.h"
#include "resources/locator/ResourceLocatorR720.h"

#include <string>

// Codes of ours, with texts naming the file and the cause.
constexpr uint32_t kLocErrorInstrumentFile = 11;
constexpr uint32_t kLocErrorSoundFile = 12;
constexpr uint32_t kLocErrorLoopBanks = 13;

class C_ResourceLocatorR640 : public C_ResourceLocatorR720 {
 public:
  explicit C_ResourceLocatorR640(uint32_t ownerWindow) : C_ResourceLocatorR720(ownerWindow) {}

  virtual void AdjustLoopSize(uint32_t* /*size*/) {}
  virtual uint32_t GetLoopAlignBits() { return 6; }
  virtual uint32_t GetLoopPageSize() { return 16384; }
  virtual bool IsPageFree() { return false; }
  // Moves a downward agent so that a loop that would span banks of two
  // groups of four starts in the lower group; false when it cannot.
  virtual bool PrepareLoopBanks(uint32_t head, uint32_t loopSize, C_ResLocMemoryAgent* agent);
  // The bytes of sound data that the part places.
  virtual uint32_t GetSoundDataSize(I_PrjStatResUIDInfo* part, const AudioSoundInfo* info);

 protected:
  void GetLayoutParams(uint32_t* header, uint32_t* terminator, uint32_t* itemSize,
                       uint32_t* formatExtra) override;
  int LocateBank(I_PrjStatResUIDInfo* part, uint32_t size, bool maySplit,
                 C_ResLocMemoryAgent* internal, C_ResLocMemoryAgent* external,
                 const char* label) override;

  // Opens a sound file through the audio service; null with *why set when
  // it cannot. The caller releases the sound.
  virtual I_AudioSound* OpenSound(const char* path, std::string* why);
  // Reads an instrument file through the instrument-information agent:
  // the answers for one file, owned by the caller, or null with the error
  // set when the agent cannot open the file.
  virtual I_ResLocInstrumentInfo* OpenInstrumentInfo(const char* path, uint32_t type);
  // Reads the instrument file and places it by its format.
  int PlaceInstrumentFile(I_PrjStatResUIDInfo* part, C_ResLocMemoryAgent* agent,
                          const char* label, const char* path, uint32_t type);
  // Paged placement (format 2, or type 25): section by section, each
  // sampled item with its loops kept within pages, then for type 10 the
  // loop table.
  int PlacePagedInstrument(I_PrjStatResUIDInfo* part, C_ResLocMemoryAgent* agent,
                           const char* label, const char* path, uint32_t type,
                           I_ResLocInstrumentInfo* info);
  // Placement by sections for the other formats: plain items whole, the
  // samples of kind-3 sections with their loop part aligned.
  int PlaceSectionedInstrument(I_PrjStatResUIDInfo* part, C_ResLocMemoryAgent* agent,
                               const char* label, I_ResLocInstrumentInfo* info);
  bool PlaceSampleSection(int32_t section, C_ResLocMemoryAgent* agent,
                          C_ResLocAddrRangeList* list, I_ResLocInstrumentInfo* info);
  // One sampled item; *loops gets its loop count. False with the error set.
  bool PlaceSampledItem(int32_t item, C_ResLocMemoryAgent* agent, C_ResLocAddrRangeList* list,
                        const char* path, I_ResLocInstrumentInfo* info, uint32_t* loops);

  // Whether the file is a sound file (".wav" or enciphered ".wax") by its
  // extension; any other instrument file is a voice file, which the
  // instrument information describes.
  static bool IsSoundFile(const char* path);

  // One loop of a voice file as the placement sees it: the head (bytes
  // before the loop) and the loop's size; loops is 0 or 1. False with the
  // error set when the file cannot be read or breaks a limit.
  struct VoiceShape {
    uint32_t head = 0, loopSize = 0, loops = 0;
  };
  bool MeasureVoice(I_PrjStatResUIDInfo* part, const char* path, VoiceShape* shape);
  int PlaceVoiceFile(I_PrjStatResUIDInfo* part, C_ResLocMemoryAgent* agent, const char* label,
                     const char* path);
  // For a chip with pages: moves the agent so that the loop, rounded up to
  // the loop alignment, fits the room before a page boundary (see the
  // definition for the two directions). False with the error set when a
  // skip fails, or downward when the second try does not fit either.
  bool FitLoopInPage(C_ResLocMemoryAgent* agent, const VoiceShape& shape);
  // The group rule of PrepareLoopBanks with pad unit `unit`.
  bool PrepareLoopBanksInGroups(uint32_t loopSize, C_ResLocMemoryAgent* agent, uint32_t unit);

  uint32_t m_loopEntrySize = 1;
};

class C_ResourceLocatorR640D : public C_ResourceLocatorR640 {
 public:
  explicit C_ResourceLocatorR640D(uint32_t ownerWindow) : C_ResourceLocatorR640(ownerWindow) {}

  void AdjustLoopSize(uint32_t* size) override { *size += 1; }
  uint32_t GetLoopAlignBits() override { return 3; }
  uint32_t GetLoopPageSize() override { return 131072; }
  bool IsPageFree() override { return true; }
  bool PrepareLoopBanks(uint32_t head, uint32_t loopSize, C_ResLocMemoryAgent* agent) override;
  // Type 25 places its data as 16-bit samples.
  uint32_t GetSoundDataSize(I_PrjStatResUIDInfo* part, const AudioSoundInfo* info) override;

 protected:
  void GetLayoutParams(uint32_t* header, uint32_t* terminator, uint32_t* itemSize,
                       uint32_t* formatExtra) override;
  // Type 26 is placed as type 25; the record keeps type 26 and its changed
  // flag.
  int LocateBank(I_PrjStatResUIDInfo* part, uint32_t size, bool maySplit,
                 C_ResLocMemoryAgent* internal, C_ResLocMemoryAgent* external,
                 const char* label) override;
};

// The resource record of a statistic's main part, or null.
I_PrjStatResInfo* ResourceOf(I_PrjStatResUIDInfo* part);
