// The resource service Assetvault ("Assetvault.Dll" beside the build
// library): it keeps, for the build, a resource set per definition or
// source file and one instrument set. Both sides include this one header.
//
//   int CreateAssetvaultInstance(I_Assetvault** out, I_ModuleStatInfoMgr* projectData,
//                                const char* chipName, platform::HWND owner)
//
// gives 1 and a service (released through slot 11), or 0 and null. Errors
// go as error output lines to the owner window (standard error without
// one). The sets live as long as the service that made them: the build
// never frees them and forgets them when it releases the service.
#pragma once
#include "platform/Window.h"

#include <cstdint>

class I_ModuleStatInfoMgr;
class I_IdtInstrument;

// A resource set: the file it was made for and the resources that file
// uses, as the project data knew them when the set was filled.
class I_AssetvaultResourceSet {
 public:
  virtual const char* GetName() = 0;               // 0: the file of the set
  virtual int32_t GetCount() = 0;                  // 1
  virtual const char* GetResourceName(int32_t index) = 0;  // 2: null beyond the end
  virtual int32_t GetUpdateCount() = 0;            // 3: updates since it was filled

 protected:
  ~I_AssetvaultResourceSet() = default;
};

// The instrument set: the instruments and drums (indexes 0-127 each) that
// the build took from the instrument table. Entries are copied in, so the
// set does not depend on the reader that gave them.
class I_AssetvaultInstrumentSet {
 public:
  virtual const char* GetName() = 0;               // 0: the file of the set
  virtual int32_t GetInstrumentCount() = 0;        // 1
  virtual int32_t GetDrumCount() = 0;              // 2
  // 3: the sample paths of an instrument (drum: index + 128) joined with
  // ','; null when the set does not hold it.
  virtual const char* GetSamplePaths(int32_t index) = 0;
  virtual int32_t HasInstrument(int32_t index) = 0;  // 4: nonzero when held
  virtual int32_t HasDrum(int32_t index) = 0;        // 5
  // 6, 7: take an entry of the reader in; 1, or 0 for a null entry or an
  // index outside 0-127.
  virtual int32_t AddInstrument(I_IdtInstrument* entry) = 0;
  virtual int32_t AddDrum(I_IdtInstrument* entry) = 0;

 protected:
  ~I_AssetvaultInstrumentSet() = default;
};

// The service, in slot order. Operations 0-3 need the chip chosen by
// operation 9 first; without it (or for another chip than the one the
// service was made for) they answer 0 with an error line.
class I_Assetvault {
 public:
  // 0: makes (or remakes) the resource set of the file `name` and stores it
  // at *set; values a-d are the caller's. Nonzero on success; 0 when the
  // file cannot be read.
  virtual int32_t FillResourceSet(I_AssetvaultResourceSet** set, const char* name,
                                  const char* chipName, int32_t a, int32_t b, int32_t c,
                                  int32_t d) = 0;
  // 1: refreshes the set's resources from the project data.
  virtual int32_t UpdateResourceSet(I_AssetvaultResourceSet** set, const char* name,
                                    const char* chipName, int32_t a, int32_t b, int32_t c) = 0;
  // 2: the set made for `name` before, stored at *set; 0 when there is none.
  virtual int32_t OpenResourceSet(I_AssetvaultResourceSet** set, const char* name) = 0;
  // 3: makes the instrument set (empty) for `name` unless it exists.
  virtual int32_t FillInstrumentSet(I_AssetvaultInstrumentSet** set, const char* name,
                                    const char* chipName, int32_t a, int32_t b, int32_t c) = 0;
  virtual int32_t Reserved4() = 0;                 // 4
  // 5-7: notifications of the build; each answers the number received so
  // far of its kind.
  virtual int32_t Notify5(int32_t value) = 0;
  virtual int32_t Notify6(int32_t value) = 0;
  virtual int32_t Notify7(int32_t value) = 0;
  virtual int32_t Reserved8() = 0;                 // 8
  // 9: chooses the chip; 1, or 0 for an empty name.
  virtual int32_t SelectChip(const char* chipName) = 0;
  virtual int32_t Reserved10() = 0;                // 10
  virtual void Release() = 0;                      // 11: the sets go with it

 protected:
  ~I_Assetvault() = default;
};

constexpr const char kAssetvaultLibrary[] = "Assetvault.Dll";
constexpr const char kAssetvaultEntry[] = "CreateAssetvaultInstance";

using CreateAssetvaultInstanceFn = int (*)(I_Assetvault** out, I_ModuleStatInfoMgr* projectData,
                                           const char* chipName, platform::HWND owner);
