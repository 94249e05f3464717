// The editor keyword document of a CueWeave project: the names that the
// chip's pins, keys, timers and resources give the program, in four word
// lists of an XML document that the host's source editor colours:
//
//   <?xml version="1.0" standalone="yes" ?>
//   <Language lang="vaasm">
//       <KeywordList>
//           <Words StyleIndex="9">TG1R TG1F ...</Words>    (list A)
//           <Words StyleIndex="12">@TG1_H ...</Words>      (list B)
//           <Words StyleIndex="10">OUT1 ...</Words>        (list C)
//           <Words StyleIndex="8">R0 ...</Words>           (list D)
//       </KeywordList>
//   </Language>
//
// The counts come from the project's CueWeave settings, the pin mapping's
// free RAM and the chip's synthesis-library entry.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

class I_CueWeaveInfoMgr;
class I_ChipSynthLibInfo;

// Counts that a document may take: larger ones would make a document of
// gigabytes from a bad project file.
constexpr int64_t kMaxKeywordCount = 65535;

struct KeywordCounts {
  int32_t tg = 0, key = 0, out = 0, mode = 0, cmd = 0, ins = 0, r = 0;
  int32_t bz = 1;
  int32_t bzM = 1;
};

// Lines of the count reading: an output-line kind and its text.
using KeywordLineSink = std::function<void(int kind, const std::string& text)>;

// A count as the document takes it: negative as 0; above kMaxKeywordCount
// left out (0) with the warning line "The keyword count NAME (N) is above
// 65535; its names are left out.".
int32_t TakeKeywordCount(const char* name, int64_t value, const KeywordLineSink& lines);

// The counts of the settings (null: all 0), the free RAM (negative: 0) and
// the synthesis-library entry (null: BZ 1 and BZ_M 1). KEY is the product
// of the key-matrix input and output pins, OUT the volume-meter pins and
// the output pins, both in 64 bits before they are taken.
KeywordCounts ReadKeywordCounts(I_CueWeaveInfoMgr* settings, int64_t freeRam,
                                I_ChipSynthLibInfo* synthLibrary, const KeywordLineSink& lines);

// The four lists' texts, entries joined by single blanks. externalRom:
// no INS and DRUM names; the DRUM00..DRUM127 names only for R640, K640,
// K630 and K720L chips.
struct KeywordLists {
  std::string a, b, c, d;
};
KeywordLists MakeKeywordLists(const KeywordCounts& counts, bool externalRom, const char* chipName);

// The document's text.
std::string MakeKeywordDocument(const KeywordLists& lists);
