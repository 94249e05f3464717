// The melody model: a MIDI file in memory as tracks of timed events, with
// the file's header values and texts, and its writer (a Standard MIDI File).
#pragma once
#include "resources/melody/MelodyTrack.h"

#include <cstdint>
#include <string>

class I_MelodyData {
 public:
  virtual uint32_t GetPlayingTime() const = 0;  // ms
  virtual uint32_t GetFileSize() const = 0;
  virtual int32_t GetTrackCount() const = 0;
  virtual uint16_t GetDivision() const = 0;
  virtual void SetDivision(uint16_t division) = 0;
  virtual uint16_t GetFormat() const = 0;
  // The texts; null when not set. The reader fills the notice and the
  // name; the second and third texts are kept for their callers.
  virtual const char* GetNotice() const = 0;
  virtual const char* GetSecondText() const = 0;
  virtual const char* GetThirdText() const = 0;
  virtual const char* GetName() const = 0;
  // Keeps a copy of length bytes plus a terminating zero; a null text or
  // length 0 leaves none.
  virtual void SetNotice(const uint8_t* text, uint32_t length) = 0;
  virtual void SetSecondText(const uint8_t* text, uint32_t length) = 0;
  virtual void SetThirdText(const uint8_t* text, uint32_t length) = 0;
  virtual void SetName(const uint8_t* text, uint32_t length) = 0;
  virtual void GetTimeSignature(uint16_t* numerator, uint16_t* denominator) const = 0;
  virtual void GetKeySignature(uint16_t* key, uint16_t* mode) const = 0;
  virtual C_MelodyTrackList* GetTrackList() = 0;
  // Writes the model as a Standard MIDI File (kind 1 only; other kinds 0).
  // The file is replaced only by a complete write: on failure a line on
  // the standard error stream, 0, and any old file stays as it was.
  virtual int32_t WriteMidiFile(int32_t kind, const char* path) = 0;

 protected:
  ~I_MelodyData() = default;
};

class C_MelodyData final : public I_MelodyData {
 public:
  C_MelodyData() = default;
  C_MelodyData(const C_MelodyData&) = delete;
  C_MelodyData& operator=(const C_MelodyData&) = delete;

  uint32_t GetPlayingTime() const override { return m_playingTime; }
  uint32_t GetFileSize() const override { return m_fileSize; }
  int32_t GetTrackCount() const override { return m_tracks.GetCount(); }
  uint16_t GetDivision() const override { return m_division; }
  void SetDivision(uint16_t division) override { m_division = division; }
  uint16_t GetFormat() const override { return m_format; }
  const char* GetNotice() const override { return TextOf(m_notice); }
  const char* GetSecondText() const override { return TextOf(m_second); }
  const char* GetThirdText() const override { return TextOf(m_third); }
  const char* GetName() const override { return TextOf(m_name); }
  void SetNotice(const uint8_t* text, uint32_t length) override { Keep(&m_notice, text, length); }
  void SetSecondText(const uint8_t* text, uint32_t length) override { Keep(&m_second, text, length); }
  void SetThirdText(const uint8_t* text, uint32_t length) override { Keep(&m_third, text, length); }
  void SetName(const uint8_t* text, uint32_t length) override { Keep(&m_name, text, length); }
  void GetTimeSignature(uint16_t* numerator, uint16_t* denominator) const override;
  void GetKeySignature(uint16_t* key, uint16_t* mode) const override;
  C_MelodyTrackList* GetTrackList() override { return &m_tracks; }
  int32_t WriteMidiFile(int32_t kind, const char* path) override;

  // Destroys all tracks with their events.
  void RemoveAllTracks() { m_tracks.RemoveAll(); }

  // Fields the reader writes directly.
  void SetFormat(uint16_t format) { m_format = format; }
  void SetFileSize(uint32_t size) { m_fileSize = size; }
  void SetPlayingTime(uint32_t ms) { m_playingTime = ms; }
  void SetTimeSignature(uint16_t numerator, uint16_t denominator) {
    m_numerator = numerator;
    m_denominator = denominator;
  }
  void SetKeySignature(uint16_t key, uint16_t mode) {
    m_key = key;
    m_mode = mode;
  }

 private:
  struct S_Text {
    bool set = false;
    std::string bytes;
  };
  static const char* TextOf(const S_Text& text) { return text.set ? text.bytes.c_str() : nullptr; }
  static void Keep(S_Text* text, const uint8_t* bytes, uint32_t length);

  C_MelodyTrackList m_tracks;
  uint32_t m_playingTime = 0;
  uint32_t m_fileSize = 0;
  uint16_t m_division = 120;
  uint16_t m_format = 0;
  S_Text m_notice;
  S_Text m_second;
  S_Text m_third;
  S_Text m_name;
  uint16_t m_numerator = 0;
  uint16_t m_denominator = 0;
  uint16_t m_key = 0;
  uint16_t m_mode = 0;
};
