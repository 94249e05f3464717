#include "resources/melody/MidiRead.h"

#include "platform/File.h"
#include "platform/Path.h"
#include "common/LargeBlock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>

namespace {

constexpr size_t kHeaderSize = 14;
constexpr uint16_t kDivisions[] = {48, 72, 96, 120, 144, 168, 192, 216,
                                   240, 360, 384, 480, 600, 720, 960};

uint32_t Big32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

uint16_t Big16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }

bool IsChunkTag(const uint8_t* p) { return std::memcmp(p, "MTrk", 4) == 0; }

void Complain(const char* text) { fputs(text, stderr); }

}  // namespace

uint16_t C_MidiRead::SnapDivision(uint16_t division) {
  if (division == 0) return 120;
  if (division <= kDivisions[0]) return kDivisions[0];
  for (size_t i = 1; i < std::size(kDivisions); ++i) {
    uint16_t upper = kDivisions[i];
    if (division > upper) continue;
    uint16_t lower = kDivisions[i - 1];
    return division - lower < upper - division ? lower : upper;
  }
  return kDivisions[std::size(kDivisions) - 1];
}

int32_t C_MidiRead::Read(const char* path, C_MelodyData* data) {
  const C_FileImage::E_Load loaded = path && data ? m_file.Load(path) : C_FileImage::kOpenFailed;
  if (loaded == C_FileImage::kOpenFailed) {
    Complain("Can't open the file");
    return 0;
  }
  if (loaded == C_FileImage::kReadFailed) {
    // A file read in part is not read: what follows the failure is unknown.
    std::perror("Read error");
    return 0;
  }
  if (loaded == C_FileImage::kNoMemory) {
    Complain("Out of memory during malloc call");
    return 0;
  }
  platform::GetFileTime(path, &m_fileTime);
  return ReadImage(m_file.Bytes(), m_file.Size(), data);
}

C_MidiRead::C_FileImage::E_Load C_MidiRead::C_FileImage::Load(const char* path) {
  Free();
  // Only a regular file is read (a FIFO or a device in the tune's place
  // is refused at once), and no more than it held when it was opened.
  uint64_t size = 0;
  int fd = platform::OpenInputFile(path, &size);
  if (fd < 0) return kOpenFailed;
  if (size >= SIZE_MAX) {
    close(fd);
    return kNoMemory;
  }
  m_capacity = size > 0 ? static_cast<size_t>(size) : 1;
  m_bytes = static_cast<uint8_t*>(AllocateLargeBlock(m_capacity));
  E_Load result = m_bytes ? kLoaded : kNoMemory;
  while (result == kLoaded && m_size < size) {
    ssize_t n = read(fd, m_bytes + m_size, static_cast<size_t>(size) - m_size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n < 0) result = kReadFailed;
      break;
    }
    m_size += static_cast<size_t>(n);
  }
  const int readErrno = errno;
  close(fd);
  if (result != kLoaded) Free();
  errno = readErrno;
  return result;
}

void C_MidiRead::C_FileImage::Free() {
  FreeLargeBlock(m_bytes, m_capacity);
  m_bytes = nullptr;
  m_size = 0;
  m_capacity = 0;
}

int32_t C_MidiRead::ReadImage(const uint8_t* image, size_t size, C_MelodyData* data) {
  m_image = image;
  m_size = image ? size : 0;
  // The size is tested before the header is looked at: a shorter image
  // cannot hold a header and a chunk tag.
  if (!data || m_size <= kHeaderSize || !ParseHeader()) {
    Complain("Error in MIDI data\n");
    return 0;
  }
  data->SetFormat(m_format);
  data->SetDivision(m_division);
  data->SetFileSize(static_cast<uint32_t>(std::min<size_t>(m_size, UINT32_MAX)));
  return ReadTracks(data);
}

bool C_MidiRead::ParseHeader() {
  if (std::memcmp(m_image, "MThd", 4) != 0 || Big32(m_image + 4) != 6) return false;
  m_format = Big16(m_image + 8);
  m_trackCount = Big16(m_image + 10);
  uint16_t division = Big16(m_image + 12);
  if (division & 0x8000) return false;  // SMPTE time is not supported
  m_division = SnapDivision(division);
  m_tracks.assign(m_trackCount, S_TrackState{});
  return true;
}

C_MidiRead::E_Vlq C_MidiRead::ReadVlq(S_TrackState* track, uint32_t* value, bool isDelta) const {
  if (isDelta && track->position >= track->trackEndScanFrom && Has(*track, 4) &&
      IsChunkTag(m_image + track->position)) {
    return kVlqTrackEnd;
  }
  uint32_t result = 0;
  for (int i = 0; i < 4; ++i) {
    if (!Has(*track, 1)) return kVlqFailed;
    uint8_t byte = m_image[track->position++];
    result = (result << 7) | (byte & 0x7F);
    if (!(byte & 0x80)) {
      *value = result;
      return kVlqOk;
    }
  }
  return kVlqFailed;  // longer than four bytes
}

bool C_MidiReadEx::FindChunk(size_t from, S_TrackState* track) const {
  for (size_t p = from; p + 8 <= m_size; ++p) {
    if (!IsChunkTag(m_image + p)) continue;
    track->chunkLength = Big32(m_image + p + 4);
    track->dataStart = p + 8;
    track->position = track->dataStart;
    // Inside a chunk whose declared end lies in the image, "MTrk" bytes are
    // data; only at or past that end do they start the next chunk. A chunk
    // length past the image end cannot be trusted, so there any "MTrk" at a
    // delta position ends the track.
    uint64_t end = track->dataStart + track->chunkLength;
    track->trackEndScanFrom = end <= m_size ? static_cast<size_t>(end) : track->dataStart;
    return true;
  }
  return false;
}

int32_t C_MidiReadEx::ReadTracks(C_MelodyData* data) {
  size_t position = kHeaderSize;
  // The tracks' lists of event pointers, reserved below from the chunk
  // sizes, take their room one after the other from one block, whose size
  // covers chunks that together fill the image (with alignment).
  auto tables = std::make_shared<C_SharedBlock>((m_size / 2 + 2 * size_t{m_trackCount}) * sizeof(void*));
  for (S_TrackState& track : m_tracks) {
    if (position >= m_size || !FindChunk(position, &track)) break;
    uint32_t delta = 0;
    E_Vlq first = track.position >= m_size ? kVlqTrackEnd : ReadVlq(&track, &delta, true);
    if (first == kVlqFailed) {
      Complain("Error in MIDI data\n");
      return 0;
    }
    for (S_Channel& channel : m_channels) channel = S_Channel{};
    C_MelodyTrack* melodyTrack = data->GetTrackList()->AddTrack();
    // Every event takes two bytes at least, and its kept bytes come from
    // the chunk: room for what the chunk can hold, taken at once. Memory a
    // short track leaves unused is never touched.
    const size_t chunk = static_cast<size_t>(
        std::min<uint64_t>(track.chunkLength, m_size - track.dataStart));
    melodyTrack->GetEventList()->Reserve(chunk / 2 + 1, chunk, tables);
    track.tick = delta;
    // An empty track: the next chunk starts where its first delta would.
    if (first == kVlqOk && !ReadTrack(&track, melodyTrack, data)) return 0;
    position = track.position;
    m_lastTick = std::max(m_lastTick, track.tick);
  }
  double perTick = static_cast<double>(m_tempo) / m_division;
  double ms = static_cast<double>(m_elapsedMs) +
              (static_cast<double>(m_lastTick) - m_mark) * perTick / 1000.0;
  ms = std::clamp(std::nearbyint(ms), 0.0, static_cast<double>(UINT32_MAX));
  data->SetPlayingTime(static_cast<uint32_t>(ms));
  data->SetTimeSignature(m_numerator, m_denominator);
  return 1;
}

int32_t C_MidiReadEx::ReadTrack(S_TrackState* track, C_MelodyTrack* melodyTrack,
                                C_MelodyData* data) {
  m_trackEndMet = false;
  while (!track->ended && track->position < m_size) {
    if (ParseEvent(track) != kParseOk) return 0;
    S_MidiEvent& event = m_event;  // folded in place: the next parse starts it afresh
    bool deliver = (event.status & 0xF0) != 0xB0 || FoldController(&event);
    if (deliver) melodyTrack->AddEvent(event);
    if (event.status == 0xFF) ActOnMeta(event, data);
    if (m_trackEndMet) break;
  }
  return 1;
}

C_MidiReadEx::E_Parse C_MidiReadEx::ParseEvent(S_TrackState* track) {
  m_event = S_MidiEvent{};
  m_event.tick = track->tick;
  uint8_t status = m_image[track->position];
  if (status >= 0x80) {
    ++track->position;
    E_Parse result = kParseOk;
    if (status == 0xF0 || status == 0xF7) {
      result = ParseSysEx(track, status);
    } else if (status == 0xFF) {
      result = ParseMeta(track);
    } else if (status > 0xF0) {
      Complain("Error in MIDI data\n");
      return kParseFailed;
    } else {
      track->runningStatus = status;
    }
    if (status >= 0xF0) return result == kParseOk ? ReadNextDelta(track) : result;
  } else if (track->runningStatus == 0) {
    Complain("Reference to missing running status.");
    return kParseFailed;
  } else {
    status = track->runningStatus;
  }
  uint8_t kind = status & 0xF0;
  uint32_t count = kind == 0xC0 || kind == 0xD0 ? 1 : 2;
  // A data byte with bit 7 set would read back as a status once written.
  if (!Has(*track, count) || m_image[track->position] >= 0x80 ||
      (count == 2 && m_image[track->position + 1] >= 0x80)) {
    Complain("Error in MIDI data\n");
    return kParseFailed;
  }
  m_event.status = status;
  m_event.data1 = m_image[track->position];
  if (count == 2) m_event.data2 = m_image[track->position + 1];
  m_event.length = count + 1;
  track->position += count;
  return ReadNextDelta(track);
}

bool C_MidiReadEx::TakeEventData(size_t position, uint32_t length) {
  try {
    m_eventData.assign(m_image + position, m_image + position + length);
  } catch (const std::bad_alloc&) {
    Complain("Out of memory during malloc call");
    return false;
  }
  return true;
}

C_MidiReadEx::E_Parse C_MidiReadEx::ParseSysEx(S_TrackState* track, uint8_t status) {
  uint32_t length = 0;
  if (ReadVlq(track, &length, false) != kVlqOk) {
    Complain("SysEx event truncated (length)");
    return kParseFailed;
  }
  if (!Has(*track, length)) {
    Complain("SysEx event truncated");
    return kParseFailed;
  }
  if (!TakeEventData(track->position, length)) return kParseFailed;
  track->position += length;
  m_event.status = status;
  m_event.length = length;
  m_event.data = length ? m_eventData.data() : nullptr;
  return kParseOk;
}

C_MidiReadEx::E_Parse C_MidiReadEx::ParseMeta(S_TrackState* track) {
  if (!Has(*track, 1)) {
    Complain("Meta event truncated");
    return kParseFailed;
  }
  uint8_t type = m_image[track->position++];
  uint32_t length = 0;
  if (ReadVlq(track, &length, false) != kVlqOk) {
    Complain("Meta event truncated (length)");
    return kParseFailed;
  }
  if (!Has(*track, length)) {
    Complain("Meta event truncated");
    return kParseFailed;
  }
  if (!TakeEventData(track->position, length)) return kParseFailed;
  track->position += length;
  m_event.status = 0xFF;
  m_event.data1 = type;
  m_event.length = length;
  m_event.data = length ? m_eventData.data() : nullptr;
  if (type == 0x2F) track->ended = true;
  return kParseOk;
}

C_MidiReadEx::E_Parse C_MidiReadEx::ReadNextDelta(S_TrackState* track) {
  // Nothing follows an end-of-track event, and a track may end with the
  // image: there the delta is 0. A quantity cut in the middle is an error.
  if (track->ended) return kParseOk;
  if (track->position >= m_size) {
    track->ended = true;
    return kParseOk;
  }
  uint32_t delta = 0;
  E_Vlq result = ReadVlq(track, &delta, true);
  if (result == kVlqTrackEnd) {
    m_trackEndMet = true;
    return kParseOk;
  }
  if (result == kVlqFailed || delta > UINT32_MAX - track->tick) {
    Complain("Error in MIDI data\n");
    return kParseFailed;
  }
  m_event.delta = delta;
  track->tick += delta;
  return kParseOk;
}

bool C_MidiReadEx::FoldController(S_MidiEvent* event) {
  S_Channel& channel = m_channels[event->status & 15];
  uint8_t controller = event->data1;
  uint8_t value = event->data2;
  switch (controller) {
    case 99: case 98: case 101: case 100: {
      bool nrpn = controller == 99 || controller == 98;
      S_Select& select = nrpn ? channel.nrpn : channel.rpn;
      select.pending = true;
      (controller & 1 ? select.msb : select.lsb) = value;
      channel.lastKind = nrpn ? 99 : 101;
      return false;
    }
    case 6: case 38: {
      if (channel.lastKind == 0) {
        // A data entry without a select: dropped, and it ends every
        // channel's select run.
        for (S_Channel& each : m_channels) each = S_Channel{};
        return false;
      }
      const S_Select& select = channel.lastKind == 99 ? channel.nrpn : channel.rpn;
      event->data1 = channel.lastKind;
      event->data2 = select.msb;
      event->data3 = select.lsb;
      event->length = kCompositeLength;
      channel = S_Channel{};
      return true;
    }
    default:
      return true;
  }
}

void C_MidiReadEx::ActOnMeta(const S_MidiEvent& event, C_MelodyData* data) {
  const uint8_t* bytes = event.data;
  uint32_t length = event.length;
  switch (event.data1) {
    case 0x02:
      if (length != 0) data->SetNotice(bytes, length);
      break;
    case 0x03:
      if (!m_nameSeen) data->SetName(bytes, length);
      m_nameSeen = true;
      break;
    case 0x51: {
      if (length < 3) break;
      uint32_t tempo = (uint32_t{bytes[0]} << 16) | (uint32_t{bytes[1]} << 8) | bytes[2];
      if (m_tempoSeen) {
        int64_t perTick = m_tempo / m_division;
        m_elapsedMs += perTick * (static_cast<int64_t>(event.tick) - m_mark) / 1000;
        m_mark = event.tick;
      }
      m_tempoSeen = true;
      m_tempo = tempo;
      break;
    }
    case 0x58:
      if (m_timeSignatureSeen || length < 2 || bytes[1] > 15) break;
      m_timeSignatureSeen = true;
      m_numerator = bytes[0];
      m_denominator = static_cast<uint16_t>(1u << bytes[1]);
      break;
    case 0x59:
      if (m_keySeen || length < 2) break;
      m_keySeen = true;
      data->SetKeySignature(static_cast<uint16_t>(static_cast<int8_t>(bytes[0])), bytes[1]);
      break;
    default:
      break;
  }
}
