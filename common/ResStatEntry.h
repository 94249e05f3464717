// Small accessors of the hub's resource and equation entries shared by the
// resource systematizer, its manipulators and the audio-equation checker.
// They call the entries only through their interfaces.
//
// The values that the systematizer keeps in an entry: state = Value1,
// second value = Value2, size = Value3, count value = Value4, fourth value
// = Value5, sixth value = Value6 (all of the main part), the tag text =
// the main part's text, the flag word = Value7 (bit 0 the fixed bit) and,
// for a resource, the type code = its index. An equation's source text is
// kept as its replace-from name.
#pragma once
#include "common/SrcFileLineList.h"
#include "interfaces/hub/ModuleStatInfoMgr.h"
#include "platform/Path.h"

#include <cstdint>
#include <type_traits>

// The two kinds of entry the systematizer keeps values in: a resource and
// an audio equation. Both answer the main part's QueryInterface and carry
// the flag word in Value7.
template <typename Entry>
concept ResStatEntry =
    std::is_same_v<Entry, I_PrjStatResInfo> || std::is_same_v<Entry, I_PrjStatAudioEquInfo>;

template <ResStatEntry Entry>
I_PrjStatResUIDInfo* MainPartOf(Entry* entry) {
  void* out = nullptr;
  if (!entry || !entry->QueryInterface(kPrjStatMainPartId, &out)) return nullptr;
  return static_cast<I_PrjStatResUIDInfo*>(out);
}

// True when the reference list holds the pair (file names without regard
// to case).
inline bool HoldsSourceRef(C_SrcFileLineList* refs, const char* file, int32_t line) {
  if (!refs || !file) return false;
  I_CUList<I_SrcFileLine>* list = refs;
  for (int32_t i = 0; i < list->GetCount(); ++i) {
    I_SrcFileLine* pair = list->GetAt(i);
    if (pair && pair->GetLineNo() == static_cast<uint32_t>(line) &&
        platform::CompareNoCase(pair->GetFileName(), file) == 0)
      return true;
  }
  return false;
}

// True when the hub's resource of that key already holds the pair.
inline bool ResourceHoldsRef(I_ModuleStatInfoMgr* hub, const char* key, const char* file,
                             int32_t line) {
  I_PrjStatResInfo* entry = hub && key ? hub->FindResInfo(key) : nullptr;
  return entry && HoldsSourceRef(entry->GetSourceRefs(), file, line);
}

constexpr int32_t kEntryFixedBit = 1;

template <ResStatEntry Entry>
bool IsFixed(Entry* entry) {
  return (entry->GetValue7() & kEntryFixedBit) != 0;
}
template <ResStatEntry Entry>
void SetFixed(Entry* entry, bool fixed) {
  int32_t flags = entry->GetValue7();
  entry->SetValue7(fixed ? (flags | kEntryFixedBit) : (flags & ~kEntryFixedBit));
}
