/*
 * Keeps two option buffers, the one in effect and the one being edited, and has the chip's library
 * fill, show, load and save them. ShowOrSet gets the size, lets PrepareEdit fill the edit buffer
 * and hands it to the library; an accepted answer marks the chip as pending. Apply then moves that
 * buffer into effect or drops it. Load and Save work on the buffer in effect, so they do nothing
 * until SetChip with init or a committed edit has made one.
 */
#include "engine/MaskOption.h"

#include "common/CULoadDll.h"
#include "common/OutputLine.h"
#include "interfaces/tools/AsmParamBlock.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

namespace {

constexpr const char* kCaption = "Mask Option";

// Frees the library when the operation that loaded it returns.
class LibraryHold {
 public:
  // Takes over the single reference that LoadFor returned; null is accepted and leaves the
  // destructor nothing to free.
  explicit LibraryHold(platform::HMODULE module) : m_module(module) {}
  ~LibraryHold() {
    if (m_module) platform::FreeLibrary(m_module);
  }
  // A copy would free the same reference twice.
  LibraryHold(const LibraryHold&) = delete;
  LibraryHold& operator=(const LibraryHold&) = delete;
  platform::HMODULE get() const { return m_module; }

 private:
  platform::HMODULE m_module;
};

// The caller must pair the export name with its own function type, since the compiler cannot check
// one against the other.
template <typename Fn>
Fn Export(platform::HMODULE module, const char* name) {
  return CUGetDllProcAs<Fn>(module, name, kCaption, nullptr, 0);
}

bool SameChip(const C_CUString& a, const char* b) { return a.CompareNoCase(b) == 0; }

// The two families whose new edits start from the options in effect.
bool KeepsCurrentOptions(const char* chip) {
  // Four characters decide, case ignored, so "r8401" matches.
  return chip && (strncasecmp(chip, "R840", 4) == 0 || strncasecmp(chip, "K840", 4) == 0);
}

}  // namespace

C_MaskOption::~C_MaskOption() {
  if (m_kept) platform::FreeLibrary(m_kept);
}

platform::HMODULE C_MaskOption::LoadFor(const char* chip, bool silent) {
  if (!m_provider || !chip) return nullptr;
  const char* path = m_provider->GetLibraryPath(chip);
  if (!path || !*path) return nullptr;
  platform::HMODULE module =
      silent ? platform::LoadLibrary(path) : CULoadDll(path, kCaption, nullptr, 1);
  // Compares paths, so chips that share a library also share the kept reference.
  if (module && (!m_kept || m_keptPath != path)) {
    // A second reference keeps the library mapped once the operation frees
    // its own.
    if (platform::HMODULE kept = platform::LoadLibrary(path)) {
      // The old reference goes only once the new one is held; a failed load keeps the old one.
      if (m_kept) platform::FreeLibrary(m_kept);
      m_kept = kept;
      m_keptPath = path;
    }
  }
  return module;
}

uint32_t C_MaskOption::GetBufferSize(const char* chip) {
  LibraryHold lib(LoadFor(chip, false));
  auto getSize = Export<MaskGetOptionBufferSizeFn>(lib.get(), "GetOptionBufferSize");
  if (!getSize) return 0;
  uint32_t size = 0;
  if (!getSize(chip, &size)) return 0;
  // The size comes from the library and is allocated by the callers, so it is bounded here: 65536
  // passes, 65537 yields 0.
  if (size > kMaxBufferSize) {
    ReportError("The mask option of %s is larger than 64 KiB; it is not used.", chip);
    return 0;
  }
  return size;
}

void C_MaskOption::ReportError(const char* format, const char* chip) const {
  char text[256];
  snprintf(text, sizeof text, format, chip ? chip : "");
  SendOutputLine(m_owner, OUTPUT_ERROR, text, nullptr, 0);
}

int32_t C_MaskOption::InitOption(const char* chip, uint8_t* buffer) {
  if (!m_provider) return 1;
  LibraryHold lib(LoadFor(chip, false));
  auto init = Export<MaskInitOptionFn>(lib.get(), "InitOption");
  if (!init) return 0;
  return init(chip, buffer);
}

void C_MaskOption::InitBuffer() {
  if (!m_provider || m_chip.empty()) return;
  uint32_t size = GetBufferSize(m_chip.GetText());
  if (size == 0) return;
  // The trailing () zeroes the bytes before the library sees them, and nothrow turns a failed
  // allocation into null.
  m_current.reset(new (std::nothrow) uint8_t[size]());
  m_currentSize = m_current ? size : 0;
  if (m_current && !InitOption(m_chip.GetText(), m_current.get())) {
    m_current.reset();
    m_currentSize = 0;
  }
}

void C_MaskOption::SetChip(const char* chip, int32_t init) {
  // The name is set first because InitBuffer reads it from m_chip.
  m_chip = chip;
  if (init) InitBuffer();
}

int32_t C_MaskOption::Load(I_BuildSettingsStore* store) {
  if (!m_current || !m_provider || m_chip.empty()) return 1;
  LibraryHold lib(LoadFor(m_chip.GetText(), false));
  auto load = Export<MaskLoadOptionExFn>(lib.get(), "LoadOptionEx");
  if (!load) return 1;
  return load(store, m_chip.GetText(), m_current.get());
}

int32_t C_MaskOption::Save(I_BuildSettingsStore* store) {
  if (!m_current || !m_provider || m_chip.empty()) return 1;
  LibraryHold lib(LoadFor(m_chip.GetText(), false));
  auto save = Export<MaskSaveOptionExFn>(lib.get(), "SaveOptionEx");
  // A missing export counts as saved; only a refusal is reported.
  if (save && !save(store, m_chip.GetText(), m_current.get())) {
    ReportError("The mask option of %s could not be saved.", m_chip.GetText());
    return 0;
  }
  return 1;
}

int32_t C_MaskOption::NeedSetMask(platform::HWND owner, const char* chip,
                                  const char* projectPath) {
  LibraryHold lib(LoadFor(chip, true));
  auto need = Export<MaskNeedSetMaskFn>(lib.get(), "NeedSetMask");
  if (!need) return 0;
  // Zeroed first and copied one byte short, so an overlong name is cut but still ends in a NUL.
  AsmParamBlock request{};
  request.hwndOwner = owner;
  strncpy(request.chipName, chip ? chip : "", sizeof(request.chipName) - 1);
  strncpy(request.projectPath, projectPath ? projectPath : "", sizeof(request.projectPath) - 1);
  return need(&request);
}

void C_MaskOption::CopyCurrentInto(const char* chip, uint8_t* buffer, uint32_t size) {
  // Options in effect of another size (another chip's) fill what they can;
  // the bytes beyond them are the chip's defaults, not zeros.
  if (!m_current || m_currentSize < size) InitOption(chip, buffer);
  // With 4 bytes in effect and a size of 6, bytes 4 and 5 keep the defaults; with 8 in effect,
  // only the first 6 are copied.
  if (m_current) memcpy(buffer, m_current.get(), size < m_currentSize ? size : m_currentSize);
}

bool C_MaskOption::PrepareEdit(const char* chip, uint32_t size, int32_t copy) {
  const bool nothingPending = m_pendingChip.empty();
  // An edit that was never accepted leaves no pending chip, so its bytes are replaced here by the
  // options in effect.
  if (nothingPending && SameChip(m_chip, chip)) {
    // A fresh edit of the options in effect.
    m_edit.reset(new (std::nothrow) uint8_t[size]());
    if (!m_edit) return false;
    m_editSize = size;
    CopyCurrentInto(chip, m_edit.get(), size);
    return true;
  }
  // A pending edit sized for another buffer starts again.
  if (m_edit && m_editSize != size) {
    m_edit.reset();
    m_editSize = 0;
  }
  // For a chip that is not pending, copy starts a new buffer, while without copy an edit buffer of
  // the right size is kept.
  if (!SameChip(m_pendingChip, chip) || !m_edit) {
    if (copy) {
      m_edit.reset(new (std::nothrow) uint8_t[size]());
      if (!m_edit) return false;
      m_editSize = size;
      if (KeepsCurrentOptions(chip) && m_current) {
        CopyCurrentInto(chip, m_edit.get(), size);
      } else if (!InitOption(chip, m_edit.get())) {
        m_edit.reset();
        m_editSize = 0;
        return false;
      }
    } else if (!m_edit) {
      m_edit.reset(new (std::nothrow) uint8_t[size]());
      if (!m_edit) return false;
      m_editSize = size;
      CopyCurrentInto(chip, m_edit.get(), size);
    }
  }
  // Otherwise an edit of this chip is pending already: it goes on.
  return true;
}

int32_t C_MaskOption::ShowOrSet(platform::HWND owner, const char* chip, int32_t show,
                                int32_t copy, int32_t extra) {
  if (!m_provider || m_chip.empty() || !chip) return 0;
  uint32_t size = GetBufferSize(chip);
  if (size == 0) return 0;
  if (!PrepareEdit(chip, size, copy)) return 0;
  LibraryHold lib(LoadFor(chip, false));
  // Both exports share one signature, so one function type serves.
  auto run = Export<MaskShowOptionFn>(lib.get(), show ? "ShowOption" : "SetOption");
  if (!run) return 0;
  int32_t result = run(owner, chip, m_edit.get(), extra);
  // Apply commits only under this name, so a refused answer does not make its chip pending.
  if (result) m_pendingChip = chip;
  return result;
}

int32_t C_MaskOption::Apply(int32_t apply, const char* chip, int32_t init) {
  if (!m_provider) return 2;
  if (!apply) {
    m_edit.reset();
    m_editSize = 0;
    m_pendingChip.Empty();
    return 0;
  }
  if (!m_pendingChip.empty() && SameChip(m_pendingChip, chip)) {
    // Frees the old current buffer, so pointers obtained earlier from GetBuffer become invalid.
    m_current = std::move(m_edit);
    m_currentSize = m_editSize;
    m_editSize = 0;
    m_chip = m_pendingChip;
    m_pendingChip.Empty();
    return 1;
  }
  if (SameChip(m_chip, chip)) return m_current ? 2 : 0;
  // Nothing is pending for this chip and it is not the one in effect, so it becomes the current
  // chip, with default options if init is set.
  SetChip(chip, init);
  m_pendingChip.Empty();
  return 0;
}
