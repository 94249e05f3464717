// The file-resource operations of the resource systematizer: single
// resource files and frame files named by a source.
#include "common/CULoadDll.h"
#include "common/ModuleHandle.h"
#include "common/OutputLine.h"
#include "common/ResFileTypes.h"
#include "common/ResStatEntry.h"
#include "common/ResSystematizer.h"
#include "interfaces/outside/SlabscanApi.h"
#include "platform/File.h"

namespace {

constexpr int32_t kFrameFileType = 129;
constexpr int32_t kFrameType = 130;
constexpr int32_t kInstrumentType = 10;
constexpr int32_t kSilenceFileType = 11;
constexpr const char* kSystematizerCaption = "ResSystematizer";

// A name with a drive part is a path of its own; on this system a leading
// separator makes one too.
bool HasDrivePart(const char* name) {
  // Null and empty names are ruled out first, so name[0] below can be read.
  if (!name || !*name) return false;
  if (name[0] == '/' || name[0] == '\\') return true;
  return !C_CUFilePath(name).GetDrive().empty();
}

bool IsFixedInStateOne(I_PrjStatResInfo* entry) {
  // An entry with no main part counts as not fixed, which lets the frame walk pass on whatever
  // FindResource gives.
  I_PrjStatResUIDInfo* main = MainPartOf(entry);
  return main && IsFixed(entry) && main->GetValue1() == 1;
}

// Slabscan for one frame file: loaded, a reader made and the file opened;
// everything released when it goes.
class C_FrameFileReader {
 public:
  ~C_FrameFileReader() {
    // The reader goes before the library: its Release runs code inside the loaded module, so
    // unloading first would leave nothing to call. Either member may still be null when Open
    // stopped early.
    if (m_reader) m_reader->Release();
    if (m_module) platform::FreeLibrary(m_module);
  }
  // The frame list of the file; null after reporting why.
  I_SlabscanFrameList* Open(platform::HWND owner, const char* path) {
    // The library is named by a full path in this module's own folder, not left to the system's
    // search order.
    std::string library =
        platform::PathAppend(platform::GetModuleFolder(CUGetModuleHandle()), kSlabscanLibraryName);
    m_module = CULoadDll(library.c_str(), kSystematizerCaption, owner, 1);
    if (!m_module) {
      SendOutputLine(owner, OUTPUT_ERROR, "Slabscan.Dll not found !!", nullptr, 0);
      return nullptr;
    }
    auto create = CUGetDllProcAs<PFN_CreateSlabscan>(m_module, kCreateSlabscanName, kSystematizerCaption,
                                                     owner, 1);
    if (!create) {
      SendOutputLine(owner, OUTPUT_ERROR, "API CreateSlabscan of Slabscan.Dll not found !!",
                     nullptr, 0);
      return nullptr;
    }
    // A reader that was made but could not open the path stays in m_reader, so the destructor
    // still releases it.
    if (!create(&m_reader) || !m_reader || !m_reader->Open(path)) return nullptr;
    return m_reader->GetFrameList();
  }

 private:
  platform::HMODULE m_module = nullptr;
  I_SlabscanReader* m_reader = nullptr;
};

// The name and extension a frame gives; empty when it gives none.
C_CUString FrameName(I_SlabscanFrame* frame) {
  const char* name = nullptr;
  // GetName reports success with 0. Only the file name is kept, so a frame named "art/door.x" is
  // looked for as "door.x" in the search folders.
  if (!frame || frame->GetName(&name) != 0 || !name) return C_CUString();
  return C_CUFilePath(name).GetFileName();
}

}  // namespace

// Turns a name into a path by one of two routes: a name with a drive part is taken as it stands,
// any other is looked up in the search folders. A failure is reported here against file and line,
// so callers just return. mustExist matters only on the first route; a searched name has to be
// found either way.
bool C_ResSystematizer::ResolveName(const char* name, int32_t typeCode, I_CUStringList* folders,
                                    const char* file, int32_t line, bool mustExist,
                                    C_CUString& path) {
  if (!name || !*name) {
    Error(file, line, "Error! %s not found, or format error", name ? name : "");
    return false;
  }
  if (HasDrivePart(name)) {
    // The case-resolved path serves the existence test alone; the caller gets the name as it was
    // written.
    if (mustExist && !platform::FileExists(platform::ResolvePathCase(name))) {
      Error(file, line, "Error! %s not found.", name);
      return false;
    }
    path = name;
    return true;
  }
  // Codes from 0 to 255 are moved up by 0x100 for the search: 10 becomes 266 and 129 becomes 385.
  // A code outside that range, such as 300, goes through unchanged.
  const uint32_t selector =
      typeCode >= 0 && typeCode < 256 ? static_cast<uint32_t>(typeCode) + 0x100
                                      : static_cast<uint32_t>(typeCode);
  if (!FindFileInSearchPath(m_chipName.GetText(), folders, name, path, selector)) {
    Error(file, line, "Error! %s not found, or format error", name);
    return false;
  }
  return true;
}

// Writes the entry's state back into info. Property 1 is an input to FileResourceKind earlier in
// the callers, so this must come after the kind has been worked out.
void C_ResSystematizer::FillInfo(C_ResInfo* info, I_PrjStatResInfo* entry) {
  I_PrjStatResUIDInfo* main = MainPartOf(entry);
  if (!info || !main) return;
  info->SetProperty1(main->GetValue1());
  info->SetProperty4(main->GetValue5());
  info->SetText(entry->GetKey());
}

static void SetTag(I_PrjStatResInfo* entry, const char* tag) {
  I_PrjStatResUIDInfo* main = MainPartOf(entry);
  // A null tag leaves the present text alone, while an empty one is written.
  if (main && tag) main->SetText(tag);
}

I_PrjStatResInfo* C_ResSystematizer::AddFileResource(const char* fileName, const char* file,
                                                     int32_t line, C_ResInfo* info,
                                                     int32_t mode, I_CUStringList* folders,
                                                     const char* tag) {
  if (!fileName || !info) return nullptr;
  const int32_t typeCode = info->GetProperty5();
  if (typeCode == kFrameFileType)
    return AddFrameFileResource(fileName, file, line, info, mode, folders, tag);

  // A known resource of another type is a different file.
  I_PrjStatResInfo* entry = FindResource(fileName);
  if (entry && entry->GetIndex() != typeCode) entry = nullptr;
  C_CUString path;
  if (entry)
    path = entry->GetKey();
  else if (!ResolveName(fileName, typeCode, folders, file, line, true, path))
    return nullptr;
  // Mode 2 only looks up: it returns the known entry, or null for a name that resolved but has no
  // entry, and leaves info and the tag untouched.
  if (mode == 2) return entry;

  const int32_t kind = FileResourceKind(mode, info->GetProperty1());
  // Kind 0 ends the call before any resource is added or updated.
  if (kind == 0) return nullptr;
  entry = AddOrUpdateResource(path.GetText(), file, line, kind, typeCode);
  I_PrjStatResUIDInfo* main = MainPartOf(entry);
  if (!main) return nullptr;
  // An instrument whose value is already 0 keeps it in both modes. Otherwise mode 3 writes 0 and
  // mode 4 writes 1, before FillInfo so that info shows the new value.
  if (typeCode == kInstrumentType && main->GetValue1() != 0) {
    if (mode == 3) main->SetValue1(0);
    if (mode == 4) main->SetValue1(1);
  }
  FillInfo(info, entry);
  SetTag(entry, tag);
  return entry;
}

// Null means that the resource name is unknown. When only the file cannot be resolved, the error
// is reported, the old source text stays and the entry is still returned.
I_PrjStatResInfo* C_ResSystematizer::ResolveResourceSource(const char* name,
                                                           const char* fileName,
                                                           const char* file, int32_t line,
                                                           C_ResInfo* info,
                                                           I_CUStringList* folders) {
  I_PrjStatResInfo* entry = FindResource(name);
  if (!entry) return nullptr;
  C_CUString path;
  if (ResolveName(fileName, info ? info->GetProperty5() : 0, folders, file, line, true, path))
    entry->SetSourceText(path.GetText());
  return entry;
}

// Records the new resource before dropping the reference to the old one, so a name that does not
// resolve, a kind of 0 or a failed add leaves the old reference in place.
I_PrjStatResInfo* C_ResSystematizer::ReplaceFileResource(const char* oldName,
                                                         const char* newName, const char* file,
                                                         int32_t line, C_ResInfo* info,
                                                         int32_t mode, I_CUStringList* folders,
                                                         const char* tag) {
  if (!info) return nullptr;
  I_PrjStatResInfo* old = FindResource(oldName);
  if (!old) {
    Error(file, line, "Error! %s not found, or format error", oldName ? oldName : "");
    return nullptr;
  }
  const int32_t typeCode = info->GetProperty5();
  C_CUString path;
  // A silence is named by an absolute name that has no file behind it.
  if (!ResolveName(newName, typeCode, folders, file, line, typeCode != kSilenceFileType, path))
    return nullptr;
  const int32_t kind = FileResourceKind(mode, info->GetProperty1());
  if (kind == 0) return nullptr;
  // The key is taken while the old entry is sure to exist, for use after the add.
  const C_CUString oldKey = old->GetKey();
  I_PrjStatResInfo* entry = AddOrUpdateResource(path.GetText(), file, line, kind, typeCode);
  if (!entry) return nullptr;
  // When the new name is the old resource, its use stays: removing the
  // reference could destroy the entry that is returned.
  if (entry != old) m_hub->RemoveResInfoSourceRef(oldKey.GetText(), file, line);
  FillInfo(info, entry);
  SetTag(entry, tag);
  return entry;
}

// A result of 1 means the name was known and the reference for this file and line was passed on
// for removal. It does not say that the entry is gone, as other references may remain.
int32_t C_ResSystematizer::DeleteFileResource(const char* name, const char* file, int32_t line) {
  I_PrjStatResInfo* entry = FindResource(name);
  if (!entry) {
    Error(file, line, "Error! %s not found, or format error", name ? name : "");
    return 0;
  }
  // The key is held in a local string because removing the reference could destroy the entry it
  // came from.
  const C_CUString key = entry->GetKey();
  m_hub->RemoveResInfoSourceRef(key.GetText(), file, line);
  return 1;
}

I_PrjStatResInfo* C_ResSystematizer::AddFrameFileResource(const char* fileName,
                                                          const char* file, int32_t line,
                                                          C_ResInfo* info, int32_t mode,
                                                          I_CUStringList* folders,
                                                          const char* tag) {
  if (!fileName || !info) return nullptr;
  const int32_t typeCode = info->GetProperty5();
  // 1. The frame file's own entry, or its path.
  I_PrjStatResInfo* entry = FindResource(fileName);
  // A source text is followed for one step only. If it names no known resource, entry becomes null
  // and fileName itself is resolved below.
  if (entry && *entry->GetSourceText()) entry = FindResource(entry->GetSourceText());
  if (entry && entry->GetIndex() != typeCode) entry = nullptr;
  C_CUString path;
  if (entry) {
    // A known frame file gets its reference here, in mode 2 as well, and keeps it even if a later
    // step returns null.
    if (file) entry->AddSourceRef(file, static_cast<uint32_t>(line));
    path = entry->GetKey();
  } else if (!ResolveName(fileName, typeCode, folders, file, line, true, path)) {
    return nullptr;
  }
  // 2. Kinds.
  if (mode == 2) return entry;
  const int32_t fileKind = FileResourceKind(mode, info->GetProperty1());
  bool forced = false;
  // If forced is already set after this call, the search for a fixed frame below is skipped.
  const int32_t equationKind = EquationKind(mode, info->GetProperty1(), &forced);
  if (fileKind == 0) return nullptr;

  // 3. The frame list.
  C_FrameFileReader reader;
  I_SlabscanFrameList* frames = reader.Open(m_owner, path.GetText());
  if (!frames) {
    Error(file, line, "Error! %s not found, or format error", path.GetText());
    return nullptr;
  }
  const C_CUString frameFileName = C_CUFilePath(path.GetText()).GetFileName();
  // 4. A fixed frame in state 1 forces the others.
  for (int32_t i = 0; !forced && i < frames->GetCount(); ++i) {
    // This pass is separate because each frame is later recorded with the same forced flag, which
    // must be settled before the first one is added. It stops at the first match: with three
    // frames and the middle one fixed in state 1, the third is checked only by the next loop.
    I_SlabscanFrame* frame = frames->GetItem(i);
    C_CUString name = FrameName(frame), found;
    if (name.empty() || !FindFileInSearchPath(m_chipName.GetText(), folders, name.GetText(),
                                              found, kFrameType + 0x100)) {
      Error(file, line, "Error! %s defined in %s not found in search path", name.GetText(),
            frameFileName.GetText());
      return nullptr;
    }
    // The path is handed over before the state test, so the frame that ends the loop has received
    // its path too.
    frame->TakeResolvedPath(found.GetText());
    if (IsFixedInStateOne(FindResource(found.GetText()))) forced = true;
  }
  // 5, 6. Every frame's file gets this use; a missing one ends the walk,
  // keeping the frames recorded before it.
  for (int32_t i = 0; i < frames->GetCount(); ++i) {
    // Names are resolved again here, since the first pass may have stopped early or not run at
    // all.
    C_CUString name = FrameName(frames->GetItem(i)), found;
    if (name.empty() || !FindFileInSearchPath(m_chipName.GetText(), folders, name.GetText(),
                                              found, kFrameType + 0x100)) {
      Error(file, line, "Error! %s not found in %s", name.GetText(), frameFileName.GetText());
      return nullptr;
    }
    AddOrUpdateEquationResource(found.GetText(), file, line, equationKind, kFrameType,
                                forced ? 1 : 0);
  }
  // 7. A new frame file's own entry.
  if (!entry) {
    // A new frame file is entered only after all its frames were found, so a failed walk leaves no
    // entry for it. Value 3 is set from info just for such a new entry; a known one keeps its own.
    entry = AddOrUpdateResource(path.GetText(), file, line, fileKind, typeCode);
    I_PrjStatResUIDInfo* main = MainPartOf(entry);
    if (!main) return nullptr;
    main->SetValue3(info->GetProperty3());
  }
  // 8. The equation-kind rule on the frame file, and the result.
  ApplyEquationKind(entry, equationKind, forced);
  // Filled after the equation-kind rule, so info carries whatever state that rule left.
  FillInfo(info, entry);
  SetTag(entry, tag);
  return entry;
}
