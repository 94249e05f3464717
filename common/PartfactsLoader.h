// Access to the outside chip-information service (Partfacts).
//
// C_PartfactsLoader loads the Partfacts library once for each folder it is
// loaded from and hands out the service it gives (ChipInfo.h). The loaded
// state is one for the whole process: the folder last loaded from, the
// module and service of GetServiceInstance (request 8), and the module and
// instance of CreateServiceInstance. Every loader object reads that state;
// none keeps a copy of the service, so that a folder switch made through one
// loader never leaves another holding a service whose module was freed.
//
// Not locked: the system enters it from one thread.
#pragma once
#include "interfaces/outside/ChipInfo.h"
#include "platform/Module.h"
#include "platform/Window.h"

#include <cstdint>

class C_PartfactsLoader {
 public:
  C_PartfactsLoader() = default;
  virtual ~C_PartfactsLoader() = default;

  // Makes the service of the library in `folder` available (messages owned
  // by `owner`, caption "Partfacts Loader"). A folder other than the one
  // loaded from last (compared without regard to case) first drops the
  // services held. Loading twice from one folder loads the library once.
  // 1 when a service is available; 0 when the folder is null, the library
  // or both entries are missing, or the library refuses. A module that gave
  // no service is freed again.
  int LoadFrom(platform::HWND owner, const char* folder);
  // LoadFrom the folder of this library itself.
  int Load(platform::HWND owner);
  // The service; loads it (Load without owner) when none is held. Null
  // when loading fails. The service stays owned by the loaded state: never
  // release it.
  I_ChipInfoService* GetInstance();

  // Replace the kept service of either kind, dropping the old one: the
  // request-8 service by freeing its module only (the library owns that
  // service), the created instance by its release slot and then its module.
  static void SetModule(platform::HMODULE module, I_ChipInfoService* service);
  static void SetInstance(platform::HMODULE module, I_ChipInfoService* instance);
  // Drops both kept services and forgets the folder; tests call it to
  // start from nothing. Without it, the created instance is released when
  // the process ends and the modules stay with the process's loader.
  static void Unload();
};

// The chip item's interface of that id, or null when its query refuses
// (or the item is null).
void* QueryServiceInterface(I_ChipItem* item, int32_t id);
I_ChipInfo* QueryServiceInterface4(I_ChipItem* item);
I_ChipInfo2* QueryServiceInterface7(I_ChipItem* item);
I_ChipPinInfo* QueryServiceInterface3(I_ChipItem* item);
