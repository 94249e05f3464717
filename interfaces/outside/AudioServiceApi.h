// The interfaces of the audio service Sonilib, declared once for the
// library and for its callers.
//
// "CreateAudioServiceInstance"(1, 1, &service) gives a service; its slot 3
// opens one sound file and gives a sound object that outlives the service.
// Every object obtained is released through its slot 0.
#pragma once
#include <cstddef>
#include <cstdint>

// What the service knows of one sound file. The record and its marker array
// belong to the sound object and live as long as it does.
struct AudioSoundInfo {
  uint32_t sampleRate;      // samples per second
  uint16_t channels;
  uint16_t bitsPerSample;
  uint32_t sampleCount;     // sample frames
  uint32_t dataSize;        // bytes of sample data as stored
  uint32_t dataSize16;      // bytes of the data as 16-bit samples (frames x channels x 2)
  uint32_t length;          // bytes of sample data to play
  uint32_t markerCount;     // cue points
  const uint32_t* markers;  // their byte offsets in the sample data
};
static_assert(offsetof(AudioSoundInfo, sampleRate) == 0);
static_assert(offsetof(AudioSoundInfo, channels) == 4);
static_assert(offsetof(AudioSoundInfo, bitsPerSample) == 6);
static_assert(offsetof(AudioSoundInfo, sampleCount) == 8);
static_assert(offsetof(AudioSoundInfo, dataSize) == 12);
static_assert(offsetof(AudioSoundInfo, dataSize16) == 16);
static_assert(offsetof(AudioSoundInfo, length) == 20);
static_assert(offsetof(AudioSoundInfo, markerCount) == 24);
static_assert(offsetof(AudioSoundInfo, markers) == 32);
static_assert(sizeof(AudioSoundInfo) == 40);

// Interface id of the loop information of a sound.
constexpr uint32_t AUDIO_IID_LOOPS = 3;

// The loops of a sound, in slot order.
class I_AudioLoopInfo {
 public:
  virtual void Release() = 0;                     // 0
  virtual uint32_t GetLoopCount() const = 0;      // 1
  // 2: first and last byte offset of loop `index` in the sample data;
  // 0 for an index out of range.
  virtual int GetLoop(uint32_t index, uint32_t* first, uint32_t* last) const = 0;

 protected:
  ~I_AudioLoopInfo() = default;
};

// One opened sound, in slot order.
class I_AudioSound {
 public:
  virtual void Release() = 0;                                      // 0
  // 1: AUDIO_IID_LOOPS gives an I_AudioLoopInfo (released by the caller)
  // when the file holds loop information; 0 and null otherwise.
  virtual int QueryInterface(uint32_t id, void** out) = 0;
  virtual uint32_t GetSampleRate() const = 0;                      // 2
  virtual uint16_t GetChannels() const = 0;                        // 3
  virtual uint16_t GetBitsPerSample() const = 0;                   // 4
  virtual uint32_t GetSampleCount() const = 0;                     // 5
  virtual uint32_t GetDataSize() const = 0;                        // 6
  virtual const AudioSoundInfo* GetInfo() const = 0;               // 7
  virtual const char* GetPath() const = 0;                         // 8

 protected:
  ~I_AudioSound() = default;
};

// The service, in slot order.
class I_AudioService {
 public:
  virtual void Release() = 0;                       // 0
  virtual uint32_t GetVersion() const = 0;          // 1
  // 2: why the last OpenSound failed; empty after a success.
  virtual const char* GetLastError() const = 0;
  // 3: opens a sound file for reading (access 1; reserved null). Null when
  // the file is missing or not a sound the service reads.
  virtual I_AudioSound* OpenSound(const char* path, uint32_t access, void* reserved) = 0;

 protected:
  ~I_AudioService() = default;
};

extern "C" {
// "CreateAudioServiceInstance"(version 1, flags, out): non-zero and a
// service in *out, or 0 and null for another version or a null out place.
typedef int (*CreateAudioServiceInstanceFn)(uint32_t version, uint32_t flags,
                                            I_AudioService** service);
}
