// Tool-message handling of the build object (host slot 60): the host hands
// a line of tool output; the CueWeave builder and, in a CueWeave project,
// the Flexpin utility look at it first; a line that the CueWeave builder
// does not take gives the host the file reference in front of " Error:".
#pragma once
#include <cstddef>
#include <cstdint>

class I_CueWeaveBuilder;
class I_FlexpinService;

// The size of the caller's buffer of slot 60 (and of the services' texts).
constexpr uint32_t kToolMessageBufferSize = 1024;

// Finds what the pattern "(.+?) Error:.+" (ECMAScript, '.' not matching a
// line end) finds first in the line: the shortest non-empty text in front
// of " Error:" that starts where the earliest match starts, with at least
// one character after " Error:" on the same line. Linear in the line's
// length (a backtracking matcher overflows its stack on long lines). True
// with *start and *length of the text, false when nothing matches.
bool FindErrorReference(const char* line, size_t lineLength, size_t* start, size_t* length);

// What the handler calls back into the build.
class I_ToolMessageOwner {
 public:
  virtual void RefreshProjectInformation() = 0;  // codes 0 and 1
  virtual void WriteUsageReport() = 0;           // the ROM/RAM use report

 protected:
  ~I_ToolMessageOwner() = default;
};

// One call of slot 60. The services are borrowed and may be null.
struct ToolMessageServices {
  I_CueWeaveBuilder* cueWeave = nullptr;
  I_FlexpinService* flexpin = nullptr;
  int32_t projectMode = 0;  // 2: a CueWeave project
};

// The body of slot 60 after the code is stored: 0 when the line stops here
// (the CueWeave builder left it to the matcher, or the Flexpin utility
// answered 0), else 1 after the refresh and the report. A null buffer or
// line is refused with 0.
int32_t HandleToolMessage(const ToolMessageServices& services, I_ToolMessageOwner& owner,
                          int32_t code, char* buffer, const char* line);
