// The MIDI file reader: a Standard MIDI File into the melody model, one
// melody track per "MTrk" chunk and one melody event per MIDI event. NRPN
// and RPN select runs are folded with their data entry into one composite
// controller record (length 12): that is how action events travel in MIDI
// files.
//
// Errors go to the standard error stream as one line each; a failed read
// answers 0 and leaves the tracks and events delivered so far. The reader
// never reads outside the file image, whatever its bytes say.
#pragma once
#include "platform/File.h"
#include "resources/melody/MelodyData.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Loading and the header; the byte-level primitives of the track parse.
class C_MidiRead {
 public:
  virtual ~C_MidiRead() = default;

  // Reads the file and parses it into the melody data; 1 or 0.
  int32_t Read(const char* path, C_MelodyData* data);
  // Parses a file image held in memory; 1 or 0.
  int32_t ReadImage(const uint8_t* image, size_t size, C_MelodyData* data);

  const platform::FileTime& GetFileTime() const { return m_fileTime; }
  uint16_t GetFormat() const { return m_format; }
  uint16_t GetDivision() const { return m_division; }

  // The division snapped to the nearest supported one (0 becomes 120).
  static uint16_t SnapDivision(uint16_t division);

 protected:
  // Outcomes of reading a variable-length quantity.
  enum E_Vlq { kVlqOk, kVlqTrackEnd, kVlqFailed };

  // One track's reading state.
  struct S_TrackState {
    bool ended = false;
    uint64_t chunkLength = 0;
    size_t dataStart = 0;
    size_t position = 0;
    uint32_t tick = 0;
    uint8_t runningStatus = 0;
    // Where "MTrk" at a delta position ends the track: the declared chunk
    // end when it lies within the image, else the chunk's data start.
    size_t trackEndScanFrom = 0;
  };

  // Parses the tracks once the header is known; 1 or 0.
  virtual int32_t ReadTracks(C_MelodyData* data) = 0;

  // A variable-length quantity at the track's position (at most 4 bytes).
  // For a delta time, "MTrk" at the position, where the track may end,
  // gives kVlqTrackEnd without reading.
  E_Vlq ReadVlq(S_TrackState* track, uint32_t* value, bool isDelta) const;
  // True when the image holds count more bytes at the position.
  bool Has(const S_TrackState& track, uint64_t count) const {
    return track.position <= m_size && count <= m_size - track.position;
  }

  const uint8_t* m_image = nullptr;
  size_t m_size = 0;
  uint16_t m_format = 0;
  uint16_t m_trackCount = 0;
  uint16_t m_division = 120;
  std::vector<S_TrackState> m_tracks;

 private:
  bool ParseHeader();

  // The loaded file, read straight into a large block of its size.
  class C_FileImage {
   public:
    C_FileImage() = default;
    C_FileImage(const C_FileImage&) = delete;
    C_FileImage& operator=(const C_FileImage&) = delete;
    ~C_FileImage() { Free(); }
    enum E_Load { kLoaded, kOpenFailed, kReadFailed, kNoMemory };
    // Reads the whole file. A failed read leaves errno as the read set it.
    E_Load Load(const char* path);
    const uint8_t* Bytes() const { return m_bytes; }
    size_t Size() const { return m_size; }

   private:
    void Free();

    uint8_t* m_bytes = nullptr;
    size_t m_size = 0;
    size_t m_capacity = 0;
  };

  C_FileImage m_file;
  platform::FileTime m_fileTime;
};

// The event parse, the controller folding, the meta events acted on and
// the playing time.
class C_MidiReadEx final : public C_MidiRead {
 public:
  uint32_t GetTempo() const { return m_tempo; }
  uint16_t GetNumerator() const { return m_numerator; }
  uint16_t GetDenominator() const { return m_denominator; }

 protected:
  int32_t ReadTracks(C_MelodyData* data) override;

 private:
  // A select run collected on one channel: the values of the most and least
  // significant select controllers.
  struct S_Select {
    bool pending = false;
    uint8_t msb = 0;
    uint8_t lsb = 0;
  };
  struct S_Channel {
    S_Select nrpn;
    S_Select rpn;
    uint8_t lastKind = 0;  // 99 (NRPN), 101 (RPN) or 0
  };

  enum E_Parse { kParseOk, kParseFailed };

  // Locates the next "MTrk" chunk from a position; false when none.
  bool FindChunk(size_t from, S_TrackState* track) const;
  int32_t ReadTrack(S_TrackState* track, C_MelodyTrack* melodyTrack, C_MelodyData* data);
  // One event at the track's position into m_event, followed by the delta
  // to the next event.
  E_Parse ParseEvent(S_TrackState* track);
  E_Parse ParseSysEx(S_TrackState* track, uint8_t status);
  E_Parse ParseMeta(S_TrackState* track);
  E_Parse ReadNextDelta(S_TrackState* track);
  // Copies a meta or SysEx event's data; false, said, when there is no
  // memory for it.
  bool TakeEventData(size_t position, uint32_t length);
  // Folds select runs; false when the event is not delivered.
  bool FoldController(S_MidiEvent* event);
  void ActOnMeta(const S_MidiEvent& event, C_MelodyData* data);

  uint32_t m_tempo = 500000;
  uint16_t m_numerator = 4;
  uint16_t m_denominator = 4;
  S_MidiEvent m_event;
  std::vector<uint8_t> m_eventData;
  S_Channel m_channels[16];
  bool m_trackEndMet = false;  // the delta reader met the next "MTrk"
  bool m_nameSeen = false;
  bool m_timeSignatureSeen = false;
  bool m_keySeen = false;
  bool m_tempoSeen = false;
  int64_t m_elapsedMs = 0;
  uint32_t m_mark = 0;
  uint32_t m_lastTick = 0;
};
