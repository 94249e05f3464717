// The resource-manager service: the object that the outside library
// Stockroom makes through its export CreateVaResMgr. It keeps the project's
// sound-resource definition (the ".nres" files): the resources with their
// files, kinds, locations and sound properties, and the audio equations.
// The build object holds one for its whole life and releases it through
// slot 0 before it frees the library.
//
// Every interface lists its operations in slot order; reserved slots keep
// the later numbers in place. There are no destructor slots. Everything the
// service hands out (lists, entries, texts) stays the service's and lives
// until the next open, import or release; texts until the next call of the
// same operation.
#pragma once
#include "platform/Window.h"

#include <cstddef>
#include <cstdint>

class I_CUStringList;

// Resource kinds of the list (an entry's slot 0). 2 and 3 are sounds; kind
// 2 carries the NSC and VEL properties; kind 4 is left out of ROM sums.
constexpr int32_t kVaResKindOther = 1;
constexpr int32_t kVaResKindVoice = 2;
constexpr int32_t kVaResKindMelody = 3;
constexpr int32_t kVaResKindNoSum = 4;

// Sound properties of an entry (slots 13 and 14).
constexpr int32_t kVaResPropNscSwitch = 0;
constexpr int32_t kVaResPropNscLevel = 1;
constexpr int32_t kVaResPropVelLevel = 2;

// Commands of slot 43.
constexpr int32_t kVaResCmdImportSubFolder = 2;  // parameter: the old definition's path
constexpr int32_t kVaResCmdSearchFolders = 4;    // parameter: an I_CUStringList of folders

// The chip settings record (slot 41). The build writes words 0 to 5 after
// telling the chip; the service counts its own warning and error lines
// since slot 40 in the last two.
struct VaChipSettings {
  int32_t nscSupported;      // 0
  int32_t midiPolyphony;     // 1
  int32_t externalStorage;   // 2: the chip has external ROM
  uint32_t constant;         // 3: 0xFF0101
  const char* projectPath;   // 4: the project path text (the build's)
  int32_t velSupported;      // 5
  int32_t warningCount;      // 6
  int32_t errorCount;        // 7
};
static_assert(offsetof(VaChipSettings, projectPath) == 16);
static_assert(offsetof(VaChipSettings, velSupported) == 24);
static_assert(offsetof(VaChipSettings, warningCount) == 28);
static_assert(offsetof(VaChipSettings, errorCount) == 32);

// One resource of the definition.
class I_VaResEntry {
 public:
  virtual int32_t GetKind() = 0;                                    // 0
  virtual int32_t GetId() = 0;                                      // 1: unique in the list
  virtual const char* GetPath() = 0;                                // 2: the file's full path
  virtual void SetLocation(int32_t location) = 0;                   // 3
  virtual int32_t GetLocation() = 0;                                // 4: 0 internal, 1 external
  virtual int32_t GetStorageIndex() = 0;                            // 5: 0 or -1: none
  virtual void SetStorageIndex(int32_t index) = 0;                  // 6
  virtual int32_t TestState(int32_t bit) = 0;                       // 7: state bits 1 and 2
  virtual void SetState(int32_t bit, int32_t on) = 0;               // 8
  virtual int32_t GetFileKind() = 0;                                // 9
  virtual void SetFileKind(int32_t kind) = 0;                       // 10
  virtual void SetFileTime(int64_t modified) = 0;                   // 11: seconds since 1970
  virtual int64_t GetFileTime() = 0;                                // 12
  virtual int32_t GetProperty(int32_t which) = 0;                   // 13: kVaResProp...
  virtual void SetProperty(int32_t which, int32_t value) = 0;       // 14
  virtual int32_t IsUsed() = 0;                                     // 15: first usage flag
  virtual void SetSize(int32_t size) = 0;                           // 16
  virtual int32_t IsUsedBy(int32_t which) = 0;                      // 17: (1) second usage flag
  virtual void SetNewFlag(int32_t value) = 0;                       // 18
  virtual int32_t GetDetail() = 0;                                  // 19: the sample rate
  virtual int32_t Reserved20() { return 0; }                        // 20
  virtual int32_t GetSize() = 0;                                    // 21: converted size, bytes

 protected:
  ~I_VaResEntry() = default;
};

class I_VaResList {
 public:
  virtual int32_t GetCount() = 0;                                   // 0
  virtual I_VaResEntry* Find(const char* path) = 0;                 // 1: by path, any case
  // 2: a new entry for the file (kind from its extension); null when the
  // path is empty, already listed or of an unknown kind.
  virtual I_VaResEntry* Create(const char* path) = 0;
  virtual int32_t DeleteById(int32_t id) = 0;                       // 3: 1 when deleted
  // 4: the extensions (".wav", ...) that make a file of list 0 (voice),
  // 1 (melody) or 2 (other); replaces the defaults.
  virtual void SetExtensions(int32_t which, I_CUStringList* extensions) = 0;
  virtual int32_t Reserved5() { return 0; }                         // 5
  virtual int32_t Reserved6() { return 0; }                         // 6
  virtual I_VaResEntry* GetNext() = 0;                              // 7: null at the end
  virtual void ResetToHead() = 0;                                   // 8

 protected:
  ~I_VaResList() = default;
};

// One audio equation of the definition.
class I_VaEquEntry {
 public:
  virtual int32_t IsEnabled() = 0;                                  // 0
  virtual const char* GetName() = 0;                                // 1
  virtual int32_t GetLocation() = 0;                                // 2
  virtual void SetLocation(int32_t location) = 0;                   // 3
  virtual const char* GetText() = 0;                                // 4
  virtual int32_t GetFileId() = 0;                                  // 5: see I_VaResMgr slot 38
  // The equation's sound items in order (silences are not items): the id
  // of the resource each plays (0 when the list has none of that name) and
  // its channel (0, 1 or 2; -1 when not given). GetItem answers 0 for an
  // index out of range and leaves the outputs alone then.
  virtual int32_t GetItemCount() = 0;                               // 6
  virtual int32_t GetItem(int32_t index, int32_t* resourceId, int32_t* channel) = 0;  // 7

 protected:
  ~I_VaEquEntry() = default;
};

class I_VaEquList {
 public:
  virtual int32_t GetCount() = 0;                                   // 0
  virtual I_VaEquEntry* Find(const char* name) = 0;                 // 1
  virtual int32_t Reserved2() { return 0; }                         // 2
  virtual int32_t Reserved3() { return 0; }                         // 3
  virtual int32_t Reserved4() { return 0; }                         // 4
  virtual int32_t Reserved5() { return 0; }                         // 5
  virtual I_VaEquEntry* GetNext() = 0;                              // 6: null at the end
  virtual void ResetToHead() = 0;                                   // 7

 protected:
  ~I_VaEquList() = default;
};

class I_VaResMgr {
 public:
  virtual void Release() = 0;                                       // 0
  virtual int32_t Reserved1() { return 0; }                         // 1
  virtual int32_t Reserved2() { return 0; }                         // 2
  // 3: opens the definition of the path (a missing file is an empty
  // definition); 0 with an error line when the file is malformed.
  virtual int32_t Open(const char* path) = 0;
  // 4: writes the definition to the path, through a temporary file beside
  // it; 0 with an error line when it cannot be written.
  virtual int32_t Write(const char* path) = 0;
  virtual int32_t EndConversion() = 0;                              // 5
  virtual int32_t Reserved6() { return 0; }                         // 6
  virtual int32_t Reserved7() { return 0; }                         // 7
  virtual int32_t Reserved8() { return 0; }                         // 8
  virtual int32_t Reserved9() { return 0; }                         // 9
  virtual int32_t Reserved10() { return 0; }                        // 10
  virtual int32_t Reserved11() { return 0; }                        // 11
  virtual int32_t SetChip(const char* chipName) = 0;                // 12
  virtual int32_t Reserved13() { return 0; }                        // 13
  virtual int32_t Reserved14() { return 0; }                        // 14
  virtual int32_t Reserved15() { return 0; }                        // 15
  virtual int32_t Reserved16() { return 0; }                        // 16
  // 17, 18: the folders that hold the definition's sound files, each
  // ending in a separator.
  virtual int32_t GetSoundFolderCount() = 0;
  virtual const char* GetSoundFolder(int32_t index) = 0;
  virtual int32_t Reserved19() { return 0; }                        // 19
  virtual int32_t Reserved20() { return 0; }                        // 20
  virtual int32_t Reserved21() { return 0; }                        // 21
  virtual I_VaResList* GetResourceList() = 0;                       // 22
  virtual I_VaEquList* GetEquationList() = 0;                       // 23
  virtual int32_t Reserved24() { return 0; }                        // 24
  // 25: imports a definition of the older layout with a settings record.
  virtual int32_t Import(const char* oldPath, const void* settingsRecord) = 0;
  virtual int32_t Reserved26() { return 0; }                        // 26
  virtual int32_t Refresh() = 0;                                    // 27
  virtual void SetInternalRomShare(int32_t percent) = 0;            // 28
  virtual int32_t Reserved29() { return 0; }                        // 29
  virtual int32_t Reserved30() { return 0; }                        // 30
  // 31, 34: whether one definition folder takes the place of the sound
  // folders, and that folder.
  virtual int32_t UsesDefinitionFolder() = 0;
  virtual int32_t Reserved32() { return 0; }                        // 32
  virtual int32_t Reserved33() { return 0; }                        // 33
  virtual const char* GetDefinitionFolder() = 0;
  virtual int32_t Reserved35() { return 0; }                        // 35
  virtual void SetOwnerWindow(platform::HWND owner) = 0;            // 36
  virtual I_VaResList* GetResInfoContainer() = 0;                   // 37
  virtual const char* GetFileName(int32_t fileId) = 0;              // 38: empty when unknown
  virtual int32_t IsChanged() = 0;                                  // 39
  virtual void OnBuildDone(int32_t value) = 0;                      // 40
  virtual VaChipSettings* GetChipSettings() = 0;                    // 41
  virtual int32_t Reserved42() { return 0; }                        // 42
  virtual int32_t Command(int32_t code, const void* parameter, int32_t zero) = 0;  // 43

 protected:
  ~I_VaResMgr() = default;
};

// The library's export: *out receives the new object; 1, or 0 (and null)
// when it cannot be made.
using CreateVaResMgrFn = int32_t (*)(void** out);
