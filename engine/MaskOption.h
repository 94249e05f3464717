// The mask option of the build: the chip options of a mask-ROM part, held
// as an opaque buffer whose size, defaults, dialog and file storage belong
// to the chip's mask-option library. C_MaskOption keeps the options in
// effect (the current buffer) and the options being edited (the edit
// buffer) for one chip, and calls the library's seven exports. It never
// interprets the bytes.
//
// The provider (the environment's slot 8) maps a chip name to the path of
// its mask-option library; without a provider there is no mask option at
// all. Every operation loads the library anew and frees it before it
// returns; the object keeps one more reference to the last library that
// loaded, so that the library is mapped once and not again for each
// operation.
#pragma once
#include "common/CUString.h"
#include "interfaces/host/HostObjects.h"
#include "platform/Module.h"
#include "platform/Window.h"

#include <cstdint>
#include <memory>

struct AsmParamBlock;

// The exports of a mask-option library; results are non-zero for success.
using MaskGetOptionBufferSizeFn = int32_t (*)(const char* chip, uint32_t* size);
using MaskInitOptionFn = int32_t (*)(const char* chip, uint8_t* buffer);
using MaskLoadOptionExFn = int32_t (*)(I_BuildSettingsStore* store, const char* chip,
                                       uint8_t* buffer);
using MaskSaveOptionExFn = int32_t (*)(I_BuildSettingsStore* store, const char* chip,
                                       uint8_t* buffer);
// The request carries the host window, the chip name and the project path
// (the caller-text field) of an assembler block; nothing else.
using MaskNeedSetMaskFn = int32_t (*)(AsmParamBlock* request);
using MaskShowOptionFn = int32_t (*)(platform::HWND owner, const char* chip, uint8_t* buffer,
                                     int32_t extra);
using MaskSetOptionFn = MaskShowOptionFn;

class C_MaskOption {
 public:
  C_MaskOption() = default;
  virtual ~C_MaskOption();
  C_MaskOption(const C_MaskOption&) = delete;
  C_MaskOption& operator=(const C_MaskOption&) = delete;

  // The provider is borrowed from the host; null means no mask option.
  void SetProvider(I_BuildToolResolver* provider) { m_provider = provider; }
  // The window that receives the error lines (borrowed; may be null).
  void SetOwner(platform::HWND owner) { m_owner = owner; }

  // The largest option buffer that is taken from a library.
  static constexpr uint32_t kMaxBufferSize = 64 * 1024;
  I_BuildToolResolver* GetProvider() const { return m_provider; }

  // The size that the chip's library reports; 0 without a provider, when
  // the library or the export is missing, or when the export fails; 0 with
  // an error line when it is above kMaxBufferSize.
  uint32_t GetBufferSize(const char* chip);
  // Fills the buffer with the chip's defaults. 1 without a provider; 0 when
  // the library or export is missing; else the export's result.
  int32_t InitOption(const char* chip, uint8_t* buffer);
  // Makes a new current buffer with the defaults of the chip name; a
  // failing fill leaves no current buffer.
  void InitBuffer();
  // The chip of the current buffer; with init set, InitBuffer.
  void SetChip(const char* chip, int32_t init);
  // Loads the current buffer from the store: 1 when there is nothing to
  // load (no buffer, provider or chip, or no library or export), else the
  // export's result.
  int32_t Load(I_BuildSettingsStore* store);
  // Saves it under the same conditions: 1, or 0 with an error line when the
  // library's "SaveOptionEx" refuses (the options would be lost).
  int32_t Save(I_BuildSettingsStore* store);
  // Asks the chip's library whether the chip needs a mask option set; 0
  // without a provider or when the library or export is missing (silent).
  int32_t NeedSetMask(platform::HWND owner, const char* chip, const char* projectPath);
  // Shows the dialog (show set) or sets the options without asking, on the
  // edit buffer; a non-zero answer makes the chip the pending chip.
  int32_t ShowOrSet(platform::HWND owner, const char* chip, int32_t show, int32_t copy,
                    int32_t extra);
  // Commits (apply set) or drops the pending edit: 1 committed, 2 nothing
  // to commit but options are in effect (or no provider), 0 otherwise.
  int32_t Apply(int32_t apply, const char* chip, int32_t init);

  // The options in effect (owned here), or null; their size.
  const uint8_t* GetBuffer() const { return m_current.get(); }
  uint8_t* GetBuffer() { return m_current.get(); }
  uint32_t GetCurrentSize() const { return m_currentSize; }
  const char* GetChipName() const { return m_chip.GetText(); }
  const char* GetPendingChipName() const { return m_pendingChip.GetText(); }
  bool HasEdit() const { return m_edit != nullptr; }

 private:
  // The chip's library, or null (a box under "Mask Option" unless silent).
  platform::HMODULE LoadFor(const char* chip, bool silent);
  // Fills the edit buffer for ShowOrSet; false when it cannot be made.
  bool PrepareEdit(const char* chip, uint32_t size, int32_t copy);
  // Starts an edit buffer of `size` bytes from the options in effect: the
  // bytes they have, the rest from the chip's defaults.
  void CopyCurrentInto(const char* chip, uint8_t* buffer, uint32_t size);
  void ReportError(const char* format, const char* chip) const;

  I_BuildToolResolver* m_provider = nullptr;
  platform::HWND m_owner = nullptr;
  C_CUString m_chip;
  C_CUString m_pendingChip;
  std::unique_ptr<uint8_t[]> m_current;
  uint32_t m_currentSize = 0;
  std::unique_ptr<uint8_t[]> m_edit;
  uint32_t m_editSize = 0;
  // The reference kept to the last library that loaded, and its path.
  platform::HMODULE m_kept = nullptr;
  C_CUString m_keptPath;
};
