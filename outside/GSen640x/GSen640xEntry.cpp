// Stand-in of the sentence-list generator: writes, for each named sentence
// source, a table of the audio equations of its side -- a count byte under
// a public label, then each equation's public label (its name, which the
// sources call) with an end mark, its text as a comment.
// Bad input (no block, no file list, a setting or mode out of range, a
// count over 255) gives an error line and 0; each source is written through
// the platform's atomic write, so a failed write keeps the old source.
#include "common/CUStringList.h"
#include "common/OutputLine.h"
#include "interfaces/hub/PrjStat.h"
#include "interfaces/tools/GSen640xApi.h"
#include "platform/Export.h"
#include "platform/File.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

void Error(platform::HWND owner, const std::string& text) {
  const std::string line = "GSen640x: " + text;
  if (owner) {
    SendOutputLine(owner, OUTPUT_ERROR, line.c_str(), nullptr, 0);
  } else {
    std::fprintf(stderr, "%s\n", line.c_str());
  }
}

bool IsExternal(I_PrjStatAudioEquInfo* equation) {
  void* out = nullptr;
  if (!equation->QueryInterface(kPrjStatMainPartId, &out) || !out) return false;
  return static_cast<I_PrjStatResUIDInfo*>(out)->GetMemory() == 1;
}

// An equation's name is the label the sources call it by: letters,
// digits, '_' and '$'.
bool IsLabel(const char* name) {
  if (!name || !*name || (*name >= '0' && *name <= '9')) return false;
  for (const char* p = name; *p; ++p) {
    const char c = *p;
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                       c == '_' || c == '$';
    if (!plain) return false;
  }
  return true;
}

// The text of an equation: its key is the text for an equation that a
// source recorded, but the definition file for one that a resource
// definition holds; that one carries its text as its replacement name.
const char* EquationText(I_PrjStatAudioEquInfo* equation) {
  const char* replaced = equation->GetReplaceName();
  return replaced && *replaced ? replaced : equation->GetKey();
}

// The comment text of an equation: one line.
std::string OneLine(const char* text) {
  std::string out = text ? text : "";
  for (char& c : out) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  return out;
}

}  // namespace

extern "C" PLATFORM_API int32_t GenerateSentenceList(I_PrjStatAudioEquInfoList* equations,
                                                     const AsmParamBlock* block,
                                                     int32_t projectMode, I_CUStringList* files,
                                                     int32_t setting) {
  if (!block) {
    std::fprintf(stderr, "GSen640x: no parameter block.\n");
    return 0;
  }
  const platform::HWND owner = block->hwndOwner;
  if (!files || files->GetCount() < 1 || files->GetCount() > 2) {
    Error(owner, "the list of sentence sources must name one or two files.");
    return 0;
  }
  if (setting < 0 || setting > 255 || projectMode < 0 || projectMode > 4) {
    Error(owner, "the mode " + std::to_string(projectMode) + " or the setting " +
                     std::to_string(setting) + " is out of range.");
    return 0;
  }
  static const char* const kSides[2] = {"INTERNAL", "EXTERNAL"};
  for (int32_t side = 0; side < files->GetCount(); ++side) {
    const char* path = files->GetAt(side);
    if (!path || !*path) continue;
    std::vector<I_PrjStatAudioEquInfo*> chosen;
    for (int32_t i = 0; equations && i < equations->GetCount(); ++i) {
      I_PrjStatAudioEquInfo* equation = equations->GetAt(i);
      if (equation && IsExternal(equation) == (side == 1)) chosen.push_back(equation);
    }
    if (chosen.size() > 255) {
      Error(owner, std::string(path) + ": more than 255 sentences.");
      return 0;
    }
    std::string text = "; Sentence list of " + std::string(block->chipName) + " (mode " +
                       std::to_string(projectMode) + ", setting " + std::to_string(setting) +
                       ")\n\tPUBLIC\t_SENTENCE_" + kSides[side] + "\n_SENTENCE_" + kSides[side] +
                       ":\tDB\t" + std::to_string(chosen.size()) + "\n";
    for (I_PrjStatAudioEquInfo* equation : chosen) {
      const char* name = equation->GetName();
      if (!IsLabel(name)) {
        Error(owner, std::string("the sentence name \"") + (name ? name : "") +
                         "\" is not a label.");
        return 0;
      }
      // Each sentence: its label, then an end mark; its text as a comment.
      text += std::string("\tPUBLIC\t") + name + "\n" + name + ":\tDB\t0FFH\t; " +
              OneLine(EquationText(equation)) + "\n";
    }
    if (!platform::WriteWholeFile(path, text)) {
      Error(owner, std::string(path) + ": the sentence source cannot be written" +
                       platform::WriteFailureSuffix(path) + ".");
      return 0;
    }
  }
  return 1;
}
