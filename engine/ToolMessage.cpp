#include "engine/ToolMessage.h"

#include "interfaces/outside/FirmwareServices.h"

#include <cstring>

namespace {

constexpr char kErrorMark[] = " Error:";
constexpr size_t kErrorMarkLength = sizeof(kErrorMark) - 1;

bool IsLineEnd(char c) { return c == '\n' || c == '\r'; }

// The first match inside one line segment [begin, end) without line ends:
// the pattern's group starts at begin (the earliest start) and ends at the
// first mark that leaves the group non-empty and has a character after it.
bool FindInSegment(const char* line, size_t begin, size_t end, size_t* markAt) {
  for (size_t at = begin + 1; at + kErrorMarkLength < end; ++at) {
    if (std::memcmp(line + at, kErrorMark, kErrorMarkLength) == 0) {
      *markAt = at;
      return true;
    }
  }
  return false;
}

}  // namespace

bool FindErrorReference(const char* line, size_t lineLength, size_t* start, size_t* length) {
  if (!line) return false;
  // No start inside a segment can match when the segment's own start does
  // not, so the segments are tried in order, each once.
  size_t begin = 0;
  while (begin < lineLength) {
    size_t end = begin;
    while (end < lineLength && !IsLineEnd(line[end])) ++end;
    size_t markAt = 0;
    if (FindInSegment(line, begin, end, &markAt)) {
      *start = begin;
      *length = markAt - begin;
      return true;
    }
    begin = end + 1;
  }
  return false;
}

int32_t HandleToolMessage(const ToolMessageServices& services, I_ToolMessageOwner& owner,
                          int32_t code, char* buffer, const char* line) {
  if (!buffer || !line) return 0;
  if (services.cueWeave &&
      services.cueWeave->HandleToolMessage(buffer, line, kToolMessageBufferSize) == 0) {
    size_t start = 0;
    size_t length = 0;
    if (FindErrorReference(line, std::strlen(line), &start, &length)) {
      if (length > kToolMessageBufferSize - 1) length = kToolMessageBufferSize - 1;
      std::memcpy(buffer, line + start, length);
      buffer[length] = '\0';
    }
    return 0;
  }
  if (services.flexpin && services.projectMode == 2) {
    const int32_t answer = services.flexpin->HandleToolMessage(buffer, line, kToolMessageBufferSize);
    if (answer == 0) return 0;
    if (answer == 1) services.flexpin->EndToolMessage(0);
  }
  if (code == 0 || code == 1) owner.RefreshProjectInformation();
  owner.WriteUsageReport();
  return 1;
}
