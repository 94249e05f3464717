#include "resources/locator/ResourceLocatorR640.h"

#include "common/AudioServiceLoader.h"
#include "common/ResFileTypes.h"
#include "resources/locator/PlainSoundCopy.h"
#include "resources/locator/Released.h"

#include <cstring>

namespace {

constexpr int32_t kLocR640TypeInstrument = 10;
constexpr int32_t kLocR640TypeVoice = 25;
constexpr int32_t kLocR640TypeVoiceAlt = 26;

const char* Extension(const char* path) {
  const char* name = FileNamePart(path);
  const char* dot = std::strrchr(name, '.');
  return dot ? dot : "";
}

}  // namespace

I_PrjStatResInfo* ResourceOf(I_PrjStatResUIDInfo* part) {
  void* resource = nullptr;
  if (!part || !part->QueryInterface(kPrjStatResInfoId, &resource)) return nullptr;
  return static_cast<I_PrjStatResInfo*>(resource);
}

// --- C_ResourceLocatorR640 ---------------------------------------------------

void C_ResourceLocatorR640::GetLayoutParams(uint32_t* header, uint32_t* terminator,
                                            uint32_t* itemSize, uint32_t* formatExtra) {
  *header = 0;
  *terminator = 1;
  *itemSize = 8;
  *formatExtra = 0;
}

bool C_ResourceLocatorR640::PrepareLoopBanks(uint32_t, uint32_t, C_ResLocMemoryAgent*) {
  return true;
}

bool C_ResourceLocatorR640::IsSoundFile(const char* path) {
  const uint32_t fileType = GetResTypeByExtension(Extension(path));
  return fileType == 2 || fileType == 38;
}

uint32_t C_ResourceLocatorR640::GetSoundDataSize(I_PrjStatResUIDInfo*, const AudioSoundInfo* info) {
  return info->dataSize;
}

I_AudioSound* C_ResourceLocatorR640::OpenSound(const char* path, std::string* why) {
  C_AudioServiceLoader* loader = GetAudioServiceLoader();
  I_AudioSound* sound = loader ? loader->CreateAudioService(path) : nullptr;
  if (!sound) *why = loader ? loader->GetLastError() : "the audio service is not available";
  return sound;
}

int C_ResourceLocatorR640::LocateBank(I_PrjStatResUIDInfo* part, uint32_t size, bool maySplit,
                                      C_ResLocMemoryAgent* internal,
                                      C_ResLocMemoryAgent* external, const char* label) {
  I_PrjStatResInfo* resource = ResourceOf(part);
  const int32_t type = resource ? resource->GetIndex() : 0;
  if (type != kLocR640TypeInstrument && type != kLocR640TypeVoice)
    return C_ResourceLocatorR720::LocateBank(part, size, maySplit, internal, external, label);
  C_ResLocMemoryAgent* agent = IsExternalPart(part) ? external : internal;
  const char* path = resource->GetKey();
  if (IsSoundFile(path)) return PlaceVoiceFile(part, agent, label, path);
  return PlaceInstrumentFile(part, agent, label, path, static_cast<uint32_t>(type));
}

bool C_ResourceLocatorR640::MeasureVoice(I_PrjStatResUIDInfo* part, const char* path,
                                         VoiceShape* shape) {
  C_PlainSoundCopy plain;
  if (!plain.Open(path)) {
    SetErrorDetail(kLocErrorSoundFile, "Cannot read '%.900s': %s!!", path, plain.Error().c_str());
    return false;
  }
  std::string why;
  Released<I_AudioSound> sound{OpenSound(plain.Path().c_str(), &why)};
  plain.Remove();
  if (!sound.object) {
    SetErrorDetail(kLocErrorSoundFile, "Cannot open the sound file '%.900s': %s!!", path,
                   why.c_str());
    return false;
  }
  const AudioSoundInfo* info = sound.object->GetInfo();
  shape->head = GetSoundDataSize(part, info);
  void* loops = nullptr;
  if (sound.object->QueryInterface(AUDIO_IID_LOOPS, &loops) && loops) {
    Released<I_AudioLoopInfo> loopInfo{static_cast<I_AudioLoopInfo*>(loops)};
    const uint32_t count = loopInfo.object->GetLoopCount();
    if (count > 1) return SetError(6, path, 1) != 0;
    uint32_t first = 0, last = 0;
    if (count == 1 && loopInfo.object->GetLoop(0, &first, &last)) {
      if (last < first || last >= info->dataSize) {
        SetErrorDetail(kLocErrorSoundFile, "The loop of '%.900s' lies outside its data!!", path);
        return false;
      }
      shape->head = first;
      shape->loopSize = last + 1 - first;
      AdjustLoopSize(&shape->loopSize);
      shape->loops = 1;
    }
  }
  if (shape->loopSize > GetLoopPageSize())
    return SetError(7, path, static_cast<int32_t>(GetLoopPageSize())) != 0;
  return true;
}

// The room before the page boundary is the bank's free room (upward: what
// the head leaves of it, aligned down), less one page when it is more than
// one: the distance to the boundary in banks of at most two pages. A loop
// that does not fit makes the agent skip that room, at most twice.
//
// Downward, the skip reaches the page boundary below the cursor (or the top
// of the bank below), where the room is a whole page, so the second try
// fits; the skip fails only in bank 0, which is never filled to its first
// byte (an overflow error), and error 4 stands for a second try that still
// would not fit.
//
// Upward, one skip at most is made and the second try answers true whether
// or not the loop fits. A first room above a page makes the skip move the
// agent so that the head ends on the page boundary, where the loop starts;
// a first room of at most a page makes it move the agent so that the head
// ends at the bank end, and the loop starts in the next bank. A head larger
// than the bank's free room gives a room of 0: the skip takes nothing, and
// the loop follows the head into the next bank with no page rule applied
// there.
bool C_ResourceLocatorR640::FitLoopInPage(C_ResLocMemoryAgent* agent, const VoiceShape& shape) {
  const uint32_t align = 1u << GetLoopAlignBits();
  const uint32_t mask = ~(align - 1);
  const uint32_t page = GetLoopPageSize();
  const uint32_t rounded = (align - 1 + shape.loopSize) & mask;
  const bool upward = agent->GetDirection() == 1;
  for (int attempt = 0; attempt < 2; ++attempt) {
    uint32_t room = agent->GetFreeInBank();
    // A head that runs on into the next bank leaves a room of 0 here.
    if (upward) room = room >= shape.head ? (room - shape.head) & mask : 0;
    if (room > page) room -= page;
    if (rounded <= room) return true;
    if (upward && attempt == 1) return true;
    if (!agent->Take(room, nullptr)) {
      SetError(OverflowCode(agent));
      return false;
    }
  }
  return SetError(4) != 0;
}

int C_ResourceLocatorR640::PlaceVoiceFile(I_PrjStatResUIDInfo* part, C_ResLocMemoryAgent* agent,
                                          const char* label, const char* path) {
  VoiceShape shape;
  if (!MeasureVoice(part, path, &shape)) return 0;
  C_ResLocAddrRangeList list;
  const bool upward = agent->GetDirection() == 1;
  if (RecordsFreely(part)) part->ClearAddrRanges();
  const uint32_t align = 1u << GetLoopAlignBits();
  if (shape.loops == 1 && !IsPageFree() && !FitLoopInPage(agent, shape)) return 0;
  if (!upward) {
    uint32_t free = agent->GetFreeInBank();
    if (shape.loops == 1) {
      if (!PrepareLoopBanks(shape.head, shape.loopSize, agent)) {
        return SetErrorDetail(kLocErrorLoopBanks,
                              "The loop of '%.900s' cannot be kept within its bank group!!", path);
      }
      if (free < align) {
        agent->Take(free, nullptr);
        free = agent->GetFreeInBank();
      }
      const uint32_t pad = (free - shape.loopSize) % align;
      if (pad && !agent->Take(pad, nullptr)) return SetError(OverflowCode(agent));
      if (!AllocateAddressRanges(shape.loopSize, true, agent, &list)) return 0;
    }
    if (!AllocateAddressRanges(shape.head, true, agent, &list)) return 0;
  } else {
    uint32_t pad = (agent->GetFreeInBank() - shape.head) % align;
    if (pad && !agent->Take(pad, nullptr)) return SetError(OverflowCode(agent));
    if (!AllocateAddressRanges(shape.head, true, agent, &list)) return 0;
    if (shape.loops == 1) {
      pad = agent->GetFreeInBank() % align;
      if (pad && !agent->Take(pad, nullptr)) return SetError(OverflowCode(agent));
      if (!AllocateAddressRanges(shape.loopSize, true, agent, &list)) return 0;
    }
  }
  uint32_t counter = 0;
  if (!RecordAddressRanges(part, &list, label, &counter, !upward)) return 0;
  return SetError(0);
}

// Group rule: the loop's first and last bank must lie in one group of four
// banks; otherwise the agent moves to the top of the next lower group,
// keeping the free room's remainder modulo the unit.
bool C_ResourceLocatorR640::PrepareLoopBanksInGroups(uint32_t loopSize,
                                                     C_ResLocMemoryAgent* agent, uint32_t unit) {
  if (agent->GetDirection() == 1 || agent->GetFreeInBank() >= loopSize) return true;
  C_ResLocMemoryAgent::C_BackupBankAddrInfo* saved = agent->CreateBackup();
  if (!saved) return false;
  agent->SaveState(saved);
  const uint32_t firstBank = agent->GetCurrentBank();
  uint32_t rest = loopSize;
  bool fits = true;
  while (fits && agent->GetFreeInBank() < rest) {
    const uint32_t free = agent->GetFreeInBank();
    fits = free > 0 && agent->Take(free, nullptr);
    rest -= free;
  }
  const uint32_t lastBank = agent->GetCurrentBank();
  agent->RestoreState(saved);
  delete saved;
  if (!fits) return false;
  if (firstBank / 4 == lastBank / 4) return true;
  if (firstBank < 4) return false;  // no lower group
  const uint32_t r = agent->GetFreeInBank() % unit;
  const uint32_t target = firstBank / 4 * 4 - 1;
  while (agent->GetCurrentBank() > target) {
    const uint32_t free = agent->GetFreeInBank();
    if (free == 0 || !agent->Take(free, nullptr)) return false;
  }
  return agent->Take(unit - r, nullptr) != 0;
}

// --- C_ResourceLocatorR640D --------------------------------------------------

void C_ResourceLocatorR640D::GetLayoutParams(uint32_t* header, uint32_t* terminator,
                                             uint32_t* itemSize, uint32_t* formatExtra) {
  C_ResourceLocatorR640::GetLayoutParams(header, terminator, itemSize, formatExtra);
  *itemSize = EquationItemSize(*itemSize);
}

bool C_ResourceLocatorR640D::PrepareLoopBanks(uint32_t, uint32_t loopSize,
                                              C_ResLocMemoryAgent* agent) {
  return PrepareLoopBanksInGroups(loopSize, agent, 1u << GetLoopAlignBits());
}

uint32_t C_ResourceLocatorR640D::GetSoundDataSize(I_PrjStatResUIDInfo* part,
                                                  const AudioSoundInfo* info) {
  I_PrjStatResInfo* resource = ResourceOf(part);
  return resource && resource->GetIndex() == kLocR640TypeVoice ? info->dataSize16 : info->dataSize;
}

int C_ResourceLocatorR640D::LocateBank(I_PrjStatResUIDInfo* part, uint32_t size, bool maySplit,
                                       C_ResLocMemoryAgent* internal,
                                       C_ResLocMemoryAgent* external, const char* label) {
  I_PrjStatResInfo* resource = ResourceOf(part);
  if (!resource || resource->GetIndex() != kLocR640TypeVoiceAlt)
    return C_ResourceLocatorR640::LocateBank(part, size, maySplit, internal, external, label);
  const int32_t changed = resource->GetChanged();
  resource->SetIndex(kLocR640TypeVoice);
  const int result =
      C_ResourceLocatorR640::LocateBank(part, size, maySplit, internal, external, label);
  resource->SetIndex(kLocR640TypeVoiceAlt);
  resource->SetChanged(changed);
  return result;
}
