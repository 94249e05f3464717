/*
 * Turns the counts of a project's pins, events and free RAM into the XML text of an editor's
 * keyword lists. The work runs in three steps, each fed by the result of the one before:
 * ReadKeywordCounts brings the raw numbers into range, MakeKeywordLists spells out the names, and
 * MakeKeywordDocument wraps them in XML. No state is kept between the calls. Only the first step
 * checks the size of a count, so counts made by other means must be bounded before they reach the
 * second.
 */
#include "engine/KeywordDocument.h"

#include "common/OutputLine.h"
#include "interfaces/hub/CueWeaveInfoMgr.h"
#include "interfaces/outside/ChipInfo.h"

#include <tinyxml.h>

#include <cstdio>
#include <cstring>
#include <strings.h>

namespace {

// Appends each name of the patterns for i = first .. first + count - 1.
void AddNumbered(std::string& list, std::initializer_list<const char*> patterns, int32_t first,
                 int32_t count) {
  // The longest name within the count limit, @MODE65535_HIGH, has 15 characters.
  char name[64];
  // The number is the outer loop, so all forms of one number stand together: TG1R TG1F and so on
  // to TG1, then TG2R.
  for (int32_t i = first; i < first + count; ++i) {
    for (const char* pattern : patterns) {
      // The patterns are this file's own, each with one %d.
      std::snprintf(name, sizeof(name), pattern, i);
      if (!list.empty()) list += ' ';
      list += name;
    }
  }
}

void AddNames(std::string& list, std::initializer_list<const char*> names) {
  for (const char* name : names) {
    if (!list.empty()) list += ' ';
    list += name;
  }
}

// Only the start of the name is compared, so longer chip names with one of these beginnings match
// too.
bool HasDrumNames(const char* chip) {
  if (!chip) return false;
  return strncasecmp(chip, "R640", 4) == 0 || strncasecmp(chip, "K640", 4) == 0 ||
         strncasecmp(chip, "K630", 4) == 0 || strncasecmp(chip, "K720L", 5) == 0;
}

}  // namespace

// A count over the limit becomes 0 and not the limit, so a list is never cut short: 65535 is kept
// whole, 65536 gives the warning and no names.
int32_t TakeKeywordCount(const char* name, int64_t value, const KeywordLineSink& lines) {
  if (value < 0) return 0;
  if (value > kMaxKeywordCount) {
    lines(OUTPUT_WARNING, std::string("The keyword count ") + name + " (" + std::to_string(value) +
                              ") is above 65535; its names are left out.");
    return 0;
  }
  return static_cast<int32_t>(value);
}

KeywordCounts ReadKeywordCounts(I_CueWeaveInfoMgr* settings, int64_t freeRam,
                                I_ChipSynthLibInfo* synthLibrary, const KeywordLineSink& lines) {
  KeywordCounts counts;
  if (settings) {
    counts.tg = TakeKeywordCount("TG", settings->GetDirectTriggerNum(), lines);
    // Both factors are widened before the multiplication, because a product that overflowed 32
    // bits could slip past the range check. 8 inputs by 16 outputs give 128 keys; 256 by 256 give
    // 65536 and are left out.
    counts.key = TakeKeywordCount("KEY",
                                  int64_t{settings->GetKeyMatrixInputPinNum()} *
                                      int64_t{settings->GetKeyMatrixOutputPinNum()},
                                  lines);
    counts.out = TakeKeywordCount(
        "OUT", int64_t{settings->GetVolumeMeterPinNum()} + int64_t{settings->GetOutputPinNum()}, lines);
    counts.mode = TakeKeywordCount("MODE", settings->GetModePinNum(), lines);
    counts.cmd = TakeKeywordCount("CMD", settings->GetEventNum(), lines);
    counts.ins = TakeKeywordCount("INS", settings->GetInstrumentNum(), lines);
  }
  counts.r = TakeKeywordCount("R", freeRam, lines);
  if (synthLibrary) {
    counts.bz = TakeKeywordCount("BZ", synthLibrary->GetBzCount(), lines);
    counts.bzM = synthLibrary->GetBzMSwitch() ? 1 : 0;
  }
  return counts;
}

// CMD, INS, DRUM and R names are numbered from 0, the others from 1: a count of 2 gives OUT1 OUT2
// but R0 R1.
KeywordLists MakeKeywordLists(const KeywordCounts& n, bool externalRom, const char* chipName) {
  KeywordLists lists;
  AddNumbered(lists.a, {"TG%dR", "TG%dF", "TG%d_H", "TG%d_L", "TG%d_HIGH", "TG%d_LOW", "TG%d"}, 1, n.tg);
  AddNumbered(lists.a, {"KEY%dR", "KEY%dF", "KEY%d_H", "KEY%d_L", "KEY%d_HIGH", "KEY%d_LOW", "KEY%d"},
              1, n.key);
  AddNumbered(lists.a, {"MODE%d"}, 1, n.mode);
  AddNumbered(lists.a, {"BZ%d", "NONBZ%d"}, 1, n.bz);
  if (n.bzM) AddNames(lists.a, {"BZ_M", "NONBZ_M"});
  AddNumbered(lists.a, {"CMD%d"}, 0, n.cmd);
  if (!externalRom) {
    AddNumbered(lists.a, {"INS%d"}, 0, n.ins);
    if (HasDrumNames(chipName)) AddNumbered(lists.a, {"DRUM%02d"}, 0, 128);
  }
  AddNumbered(lists.b, {"@TG%d_H", "@TG%d_L", "@TG%d_HIGH", "@TG%d_LOW"}, 1, n.tg);
  AddNumbered(lists.b, {"@KEY%d_H", "@KEY%d_L", "@KEY%d_HIGH", "@KEY%d_LOW"}, 1, n.key);
  AddNumbered(lists.b, {"@MODE%d_H", "@MODE%d_L", "@MODE%d_HIGH", "@MODE%d_LOW"}, 1, n.mode);
  AddNumbered(lists.b, {"@BZ%d", "@NONBZ%d"}, 1, n.bz);
  if (n.bzM) AddNames(lists.b, {"@BZ_M", "@NONBZ_M"});
  AddNumbered(lists.c, {"OUT%d"}, 1, n.out);
  AddNumbered(lists.d, {"R%d"}, 0, n.r);
  return lists;
}

std::string MakeKeywordDocument(const KeywordLists& lists) {
  TiXmlDocument document;
  document.LinkEndChild(new TiXmlDeclaration("1.0", "", "yes"));
  // LinkEndChild hands a node over to its parent, which deletes it, so these raw pointers need no
  // delete.
  auto* language = new TiXmlElement("Language");
  language->SetAttribute("lang", "vaasm");
  document.LinkEndChild(language);
  auto* keywordList = new TiXmlElement("KeywordList");
  language->LinkEndChild(keywordList);
  // Pairs each list with its style number; the order here is the order of the Words elements, and
  // an empty list still gets its element.
  const struct {
    int style;
    const std::string* words;
  } words[] = {{9, &lists.a}, {12, &lists.b}, {10, &lists.c}, {8, &lists.d}};
  for (const auto& list : words) {
    auto* element = new TiXmlElement("Words");
    element->SetAttribute("StyleIndex", list.style);
    element->LinkEndChild(new TiXmlText(*list.words));
    keywordList->LinkEndChild(element);
  }
  TiXmlPrinter printer;
  document.Accept(&printer);
  // The returned string is a copy, made before the printer that owns the text is destroyed.
  return printer.Str();
}
