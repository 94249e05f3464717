/*
 * Reaches an instrument file's data through an interface made by a library loaded at run time.
 * Open loads the library once, fetches the interface and copies its chip name, format and file
 * kind into members. The query methods then go through m_info, the one piece of state they share,
 * and answer 0 or leave the list alone while it is null, so a useful answer needs a successful
 * Open first.
 */
#include "resources/instrument/InsInfoAgent.h"

#include "common/CULoadDll.h"
#include "common/CUUtil.h"

namespace {

constexpr const char* kCaption = "Resource Locator";
constexpr const char* kLibraryName = "CIns630x.dll";

}  // namespace

C_InsInfoAgent::C_InsInfoAgent(platform::HWND owner, const char* path, uint32_t)
    : m_owner(owner), m_path(path ? path : "") {}

C_InsInfoAgent::~C_InsInfoAgent() {
  // The interface goes before the library, because the code behind its Release lives in that
  // library and is unmapped by FreeLibrary.
  ReleaseInterface();
  if (m_library) platform::FreeLibrary(m_library);
}

void C_InsInfoAgent::ReleaseInterface() {
  if (m_info) m_info->Release();
  m_info = nullptr;
}

int C_InsInfoAgent::Open() {
  // A library loaded by an earlier call is used again, so repeated calls do not add load counts
  // that the single FreeLibrary would leave behind.
  if (!m_library) {
    C_CUString folder;
    GetModuleDirectory(folder, 1);
    const C_CUString libraryPath = folder + kLibraryName;
    m_library = CULoadDll(libraryPath.c_str(), kCaption, m_owner, 1);
    if (!m_library) return 0;
  }
  const auto getInsInfo = CUGetDllProcAs<GetInsInfoFn>(m_library, "GetInsInfo", kCaption, m_owner, 1);
  if (!getInsInfo) return 0;
  ReleaseInterface();
  I_InsInfo* info = nullptr;
  const uint16_t result = getInsInfo(m_path.c_str(), &info);
  // Success needs both a nonzero result and a pointer; an interface handed over with result 0 is
  // released here, or it would leak.
  if (result == 0 || !info) {
    if (info) info->Release();
    return 0;
  }
  m_info = info;
  char chip[256] = {};
  m_info->GetChipName(chip);
  // The forced terminator bounds the copy into m_chipName even when the library fills all 256
  // bytes.
  chip[sizeof chip - 1] = '\0';
  m_chipName = chip;
  m_format = static_cast<uint32_t>(m_info->GetFormat());
  m_fileKind = static_cast<uint32_t>(m_info->GetFileKind());
  return 1;
}

int32_t C_InsInfoAgent::GetItemSize(int32_t item) {
  int32_t head = 0, b = 0, c = 0;
  if (m_info) m_info->GetItemSizes(item, &head, &b, &c);
  return head;
}

int32_t C_InsInfoAgent::GetItemTotal(int32_t item) {
  // The zeros stand as the answer when no interface is held.
  int32_t head = 0, b = 0, c = 0;
  if (m_info) m_info->GetItemSizes(item, &head, &b, &c);
  return head + b + c;
}

int32_t C_InsInfoAgent::GetItemsSum(int32_t item) {
  if (!m_info) return 0;
  int32_t sum = 0;
  const int32_t loops = m_info->GetLoopCount(item);
  // Loops of 100 and 50 bytes give 150; the head of the item is not counted.
  for (int32_t i = 0; i < loops; ++i) sum += m_info->GetLoopSize(item, i);
  return sum;
}

void C_InsInfoAgent::GetNameListA(I_CUStringList* list) {
  if (!m_info || !list) return;
  const int32_t count = m_info->GetNameCount(1, 1);
  for (int32_t i = 0; i < count; ++i) {
    char name[256] = {};
    m_info->GetNameA(i, name, 1, 1);
    name[sizeof name - 1] = '\0';
    list->Add(name);
  }
}

void C_InsInfoAgent::GetNameListB(I_CUStringList* list) {
  if (!m_info || !list) return;
  const int32_t count = m_info->GetNameCount(0, 1);
  for (int32_t i = 0; i < count; ++i) {
    char name[256] = {};
    // Here the buffer comes last and the flags are 0, 1 as in the count above, unlike list A.
    m_info->GetNameB(i, 0, 1, name);
    name[sizeof name - 1] = '\0';
    list->Add(name);
  }
}

int32_t C_InsInfoAgent::GetLoopSize(int32_t item, int32_t loop) {
  return m_info ? m_info->GetLoopSize(item, loop) : 0;
}

int32_t C_InsInfoAgent::GetLoopCount(int32_t item) {
  return m_info ? m_info->GetLoopCount(item) : 0;
}

int32_t C_InsInfoAgent::GetItemDataSize(int32_t item) {
  return m_info ? m_info->GetItemDataSize(item) : 0;
}

int32_t C_InsInfoAgent::GetTranspose() { return m_info ? m_info->GetTranspose() : 0; }

int32_t C_InsInfoAgent::IsItemAbsent(int32_t item) {
  return m_info ? m_info->IsItemAbsent(item) : 0;
}

int32_t C_InsInfoAgent::GetItemPitch(int32_t item) {
  return m_info ? m_info->GetItemPitch(item) : 0;
}

int32_t C_InsInfoAgent::GetItemSampleRate(int32_t item) {
  return m_info ? m_info->GetItemSampleRate(item) : 0;
}
