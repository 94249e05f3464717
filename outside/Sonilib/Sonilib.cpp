// Stand-in of the audio service: a service that opens sound files with
// the wave reader (WaveReader.h) and hands out their description, markers
// and loops.
#include "interfaces/outside/AudioServiceApi.h"
#include "outside/Sonilib/WaveReader.h"
#include "platform/Export.h"
#include "platform/File.h"

#include <string>
#include <utility>
#include <vector>

namespace {

// Opens wave files and hands out what their chunks describe through reference-free objects.
// CreateAudioServiceInstance makes the service; its OpenSound reads a whole file, has ReadWave
// parse it and moves the result into a sound. Loops are reached from the sound through
// QueryInterface, as an object with its own copy. The objects share no state, so one may be
// released before another, and each deletes itself on Release.
class C_LoopInfo final : public I_AudioLoopInfo {
 public:
  explicit C_LoopInfo(std::vector<WaveLoop> loops) : m_loops(std::move(loops)) {}
  void Release() override { delete this; }
  uint32_t GetLoopCount() const override { return static_cast<uint32_t>(m_loops.size()); }
  // Positions are byte offsets with an inclusive end, since ReadWave has converted them: samples
  // 10 to 19 at 16 bits give 20 and 39.
  int GetLoop(uint32_t index, uint32_t* first, uint32_t* last) const override {
    if (index >= m_loops.size()) return 0;
    if (first) *first = m_loops[index].first;
    if (last) *last = m_loops[index].last;
    return 1;
  }

 private:
  ~C_LoopInfo() = default;
  std::vector<WaveLoop> m_loops;
};

class C_Sound final : public I_AudioSound {
 public:
  C_Sound(std::string path, WaveData data) : m_path(std::move(path)), m_data(std::move(data)) {
    // Set only after the move, so that it points into this object's own vector; a member-wise copy
    // of the sound would still point into the original.
    m_data.info.markers = m_data.markers.empty() ? nullptr : m_data.markers.data();
  }
  void Release() override { delete this; }
  int QueryInterface(uint32_t id, void** out) override {
    if (!out) return 0;
    *out = nullptr;
    // The test is for the chunk, not for loops: a "smpl" chunk with a count of 0 still yields an
    // object, with no loops.
    if (id != AUDIO_IID_LOOPS || !m_data.hasLoopChunk) return 0;
    *out = static_cast<I_AudioLoopInfo*>(new C_LoopInfo(m_data.loops));
    return 1;
  }
  uint32_t GetSampleRate() const override { return m_data.info.sampleRate; }
  uint16_t GetChannels() const override { return m_data.info.channels; }
  uint16_t GetBitsPerSample() const override { return m_data.info.bitsPerSample; }
  uint32_t GetSampleCount() const override { return m_data.info.sampleCount; }
  uint32_t GetDataSize() const override { return m_data.info.dataSize; }
  const AudioSoundInfo* GetInfo() const override { return &m_data.info; }
  const char* GetPath() const override { return m_path.c_str(); }

 private:
  ~C_Sound() = default;
  std::string m_path;
  WaveData m_data;
};

class C_Service final : public I_AudioService {
 public:
  void Release() override { delete this; }
  uint32_t GetVersion() const override { return 1; }
  // The pointer is into m_error, which the next OpenSound changes, so a caller must copy the text
  // to keep it.
  const char* GetLastError() const override { return m_error.c_str(); }
  I_AudioSound* OpenSound(const char* path, uint32_t access, void* reserved) override {
    m_error.clear();
    if (!path || !*path || access != 1 || reserved) {
      m_error = "bad arguments";
      return nullptr;
    }
    // Freed on return: the sound keeps sizes and positions, not samples.
    std::string bytes;
    if (!platform::ReadWholeFile(path, &bytes)) {
      m_error = std::string("cannot read '") + path + "'";
      return nullptr;
    }
    WaveData data;
    std::string reason;
    if (!ReadWave(bytes, &data, &reason)) {
      m_error = std::string("'") + path + "': " + reason;
      return nullptr;
    }
    return new C_Sound(path, std::move(data));
  }

 private:
  ~C_Service() = default;
  std::string m_error;
};

}  // namespace

extern "C" PLATFORM_API int CreateAudioServiceInstance(uint32_t version, uint32_t flags,
                                                       I_AudioService** service) {
  (void)flags;
  if (!service) return 0;
  *service = nullptr;
  if (version != 1) return 0;
  *service = new C_Service();
  return 1;
}
