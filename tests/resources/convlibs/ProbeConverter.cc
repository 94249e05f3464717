// A converter library that tells which export ran: each conversion writes
// "<export> entry=<0|1> pins=<0|1> extra=<0|1>" (what it was given) as its
// output and answers PROBE_ANSWER (1 unless built otherwise); events and
// filters answer 1.
#include "interfaces/tools/ResConverterApi.h"

#include <cstdio>

#ifndef PROBE_ANSWER
// Can be set on the compiler's command line, which gives a library that writes its output and
// still answers something else.
#define PROBE_ANSWER 1
#endif

// C linkage keeps the names unmangled, so they can be looked up by their plain text, and default
// visibility exports them even in a build that hides symbols.
#define PROBE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// The three pointers are only compared with null, never followed. The file is truncated on
// opening, so it shows the last export that ran. A missing or unwritable output answers 0 whatever
// PROBE_ANSWER is.
int32_t Write(const char* output, const char* name, const void* entry, const void* pins,
              const void* extra) {
  FILE* file = output ? std::fopen(output, "wb") : nullptr;
  if (!file) return 0;
  std::fprintf(file, "%s entry=%d pins=%d extra=%d", name, entry != nullptr, pins != nullptr,
               extra != nullptr);
  std::fclose(file);
  return PROBE_ANSWER;
}

}  // namespace

PROBE_EXPORT int32_t ConvertResourceToBinaryByChipItem(platform::HWND, const char*, const char*,
                                                       const char* output,
                                                       I_PrjStatResInfo* entry) {
  // This interface has no way to pass pins or extra data, so both are always reported as 0.
  return Write(output, "plain", entry, nullptr, nullptr);
}

PROBE_EXPORT int32_t ConvertResourceToBinaryByChipItemEx(platform::HWND, const char*, const char*,
                                                         const char* output,
                                                         ResConverterParams* params) {
  // The params pointer itself is followed without a check, so the caller must pass a valid
  // structure; its members may be null.
  return Write(output, "ex", params->entry, params->pinMapInfo, params->extra);
}

PROBE_EXPORT int32_t ConvertResourceToBinaryByChipItemFPN(platform::HWND, const char*,
                                                          const char*, const char* output,
                                                          ResConverterParams* params) {
  return Write(output, "fpn", params->entry, params->pinMapInfo, params->extra);
}

PROBE_EXPORT int32_t ConvertResourceByChipItem(platform::HWND, const char*, const char*,
                                               const char* output, I_PrjStatResInfo* entry) {
  // Takes the same arguments as the plain binary export, so only the word text in the output tells
  // the two apart.
  return Write(output, "text", entry, nullptr, nullptr);
}

// Writes nothing, so a call leaves no trace beyond its answer.
PROBE_EXPORT int32_t GetResourceEventInfo(platform::HWND, const char*, I_PrjStatResInfo*) {
  return 1;
}

PROBE_EXPORT int32_t IsFiltered(platform::HWND, const char*) { return 1; }
