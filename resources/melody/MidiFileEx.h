// The MIDI file object: a reference-counted melody model for one file,
// reloaded when the file's last-write time changes, with its display event
// list and undo history.
#pragma once
#include "common/CUTime.h"
#include "platform/File.h"
#include "resources/melody/DisplayEvent.h"
#include "resources/melody/MelodyData.h"

#include <cstdint>
#include <string>

class I_MelodyFileInfo {
 public:
  virtual int32_t AddRef() = 0;
  // Destroys the object when the count reaches 0; the new count.
  virtual int32_t Release() = 0;
  virtual void SetFilePath(const char* path) = 0;
  virtual const char* GetFilePath() const = 0;
  // The file's last-write time at the last good load.
  virtual const C_CUTime* GetModifyTime() const = 0;
  virtual uint32_t GetFileSize() const = 0;
  virtual int32_t IsLoaded() const = 0;
  virtual C_MelodyData* GetMelodyData() = 0;
  // Writes the model to the stored path (WriteMidiFile).
  virtual int32_t Write(int32_t kind, int32_t, int32_t) = 0;

 protected:
  ~I_MelodyFileInfo() = default;
};

class C_MelodyFile : public I_MelodyFileInfo {
 public:
  explicit C_MelodyFile(const char* path);
  C_MelodyFile(const C_MelodyFile&) = delete;
  C_MelodyFile& operator=(const C_MelodyFile&) = delete;

  int32_t AddRef() override { return ++m_refCount; }
  int32_t Release() override;
  void SetFilePath(const char* path) override;
  const char* GetFilePath() const override { return m_path.c_str(); }
  const C_CUTime* GetModifyTime() const override { return &m_modifyTime; }
  uint32_t GetFileSize() const override { return m_fileSize; }
  int32_t IsLoaded() const override { return m_loaded ? 1 : 0; }
  C_MelodyData* GetMelodyData() override { return &m_data; }
  int32_t Write(int32_t kind, int32_t, int32_t) override;

  uint32_t GetTempo() const { return m_tempo; }
  uint16_t GetDivision() const { return m_division; }
  uint16_t GetNumerator() const { return m_numerator; }
  uint16_t GetDenominator() const { return m_denominator; }

 protected:
  virtual ~C_MelodyFile() = default;

  C_MelodyData m_data;
  C_CUTime m_modifyTime;
  int32_t m_refCount = 1;
  uint32_t m_fileSize = 0;
  bool m_loaded = false;
  std::string m_path;
  platform::FileTime m_fileTime;
  bool m_hasFileTime = false;
  uint32_t m_tempo = 500000;
  uint16_t m_division = 120;
  uint16_t m_numerator = 0;
  uint16_t m_denominator = 0;
};

class C_MidiFileEx final : public C_MelodyFile {
 public:
  explicit C_MidiFileEx(const char* path) : C_MelodyFile(path) {}

  // Reloads when the file's last-write time differs from the one of the
  // last good load (or cannot be read); otherwise 1 without reading.
  int32_t Refresh();
  // Reads the file into a fresh model; 1, or 0 with the object not loaded.
  int32_t Reload();
  // Flattens all tracks into the display list and resets the undo history;
  // 1, or 0 when there is no model.
  int32_t BuildDisplayEvents();

  const C_DisplayEventList* GetDisplayEvents() const { return &m_display; }
  // The text of a lyric record, owned by its melody event, and its length;
  // null and 0 for another record, or when its event is no longer there.
  const uint8_t* GetLyricText(const S_DisplayEvent& record, uint32_t* length);
  const C_UndoRedo* GetUndoRedo() const { return &m_undo; }

 private:
  ~C_MidiFileEx() override = default;

  C_DisplayEventList m_display;
  C_UndoRedo m_undo;
};
