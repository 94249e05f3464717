// The instrument-information agent: the system's adapter to the outside
// instrument library CIns630x. It loads "CIns630x.dll" from the build
// library's folder, obtains the instrument-information interface of one
// instrument file through the export "GetInsInfo", keeps three of its
// answers (format, file kind, chip name) and forwards the other queries.
//
// Callers (the resource locators, the resource-binary writers, the
// instrument-table check) make one agent per instrument file, Open it,
// query it and destroy it. Every query answers 0 (a list stays as it was)
// while the agent holds no interface, so a file that did not open can be
// asked without harm. The library stays loaded for the agent's life; each
// Open replaces the interface.
#pragma once
#include "common/CUString.h"
#include "common/CUStringList.h"
#include "interfaces/outside/InsInfoApi.h"
#include "platform/Module.h"
#include "platform/Window.h"

#include <cstdint>

class C_InsInfoAgent {
 public:
  // Keeps the owner window (for error boxes) and the file's path; the
  // resource type is not kept.
  C_InsInfoAgent(platform::HWND owner, const char* path, uint32_t resourceType);
  // Releases the interface (slot 31) and frees the library.
  virtual ~C_InsInfoAgent();
  C_InsInfoAgent(const C_InsInfoAgent&) = delete;
  C_InsInfoAgent& operator=(const C_InsInfoAgent&) = delete;

  // Loads the library when needed (a box titled "Resource Locator" on
  // failure), releases an interface obtained earlier and asks "GetInsInfo"
  // for the file. 1 with format, file kind and chip name kept; 0 with no
  // interface.
  int Open();

  bool IsFileKind1() const { return m_fileKind == 1; }
  bool IsFileKind2() const { return m_fileKind == 2; }
  bool IsFileKind3() const { return m_fileKind == 3; }
  bool IsFormat2() const { return m_format == 2; }
  uint32_t GetFormat() const { return m_format; }
  uint32_t GetFileKind() const { return m_fileKind; }
  const char* GetChipName() const { return m_chipName.c_str(); }
  const char* GetPath() const { return m_path.c_str(); }

  // Slot 1: the item's first value (the bytes before its first loop), and
  // the sum of its three values.
  int32_t GetItemSize(int32_t item);
  int32_t GetItemTotal(int32_t item);
  // The sum of the item's loop sizes (slot 15 for every loop below slot
  // 16's count).
  int32_t GetItemsSum(int32_t item);
  // Name list A (publics, slots 29 (1, 1) and 30) and name list B
  // (equates, slots 29 (0, 1) and 3), each name added to the list.
  void GetNameListA(I_CUStringList* list);
  void GetNameListB(I_CUStringList* list);

  // Forwarded queries, answered unchanged.
  int32_t GetLoopSize(int32_t item, int32_t loop);  // 15
  int32_t GetLoopCount(int32_t item);               // 16
  int32_t GetItemDataSize(int32_t item);            // 20
  int32_t GetTranspose();                           // 32
  int32_t IsItemAbsent(int32_t item);               // 33
  int32_t GetItemPitch(int32_t item);               // 35
  int32_t GetItemSampleRate(int32_t item);          // 36

  // The interface itself for the slots the agent does not forward; null
  // while none is held. Owned by the agent: never released by the caller.
  I_InsInfo* GetInterface() const { return m_info; }

 private:
  void ReleaseInterface();

  platform::HWND m_owner;
  C_CUString m_path;
  platform::HMODULE m_library = nullptr;
  I_InsInfo* m_info = nullptr;
  C_CUString m_chipName;
  uint32_t m_format = 0;
  uint32_t m_fileKind = 0;
};
