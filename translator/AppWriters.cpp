// C_App's writers of numbers, timers, tables and the speaker output type.
#include "translator/App.h"

#include "interfaces/hub/CueWeaveInfoMgr.h"
#include "interfaces/hub/ModuleStatInfoMgr.h"
#include "interfaces/hub/SynthLibConfig.h"
#include "translator/AppText.h"

#include <cctype>
#include <strings.h>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Longest number text, in characters, that ParseNumber accepts.
constexpr size_t kNumberTextMax = 127;

// Digits of one base into a 32-bit value; false for no digits, a foreign
// character or overflow.
bool AccumulateDigits(const std::string& digits, uint32_t base, uint32_t* value) {
  // Letters must already be upper case, and *value is left untouched on failure.
  if (digits.empty()) return false;
  uint64_t total = 0;
  for (const char c : digits) {
    uint32_t digit = 0;
    if (c >= '0' && c <= '9') {
      digit = static_cast<uint32_t>(c - '0');
    } else if (c >= 'A' && c <= 'F') {
      digit = static_cast<uint32_t>(c - 'A' + 10);
    } else {
      return false;
    }
    if (digit >= base) return false;
    total = total * base + digit;
    // Checking after every digit keeps total within 32 bits before the next step, so the 64-bit
    // product cannot overflow.
    if (total > UINT32_MAX) return false;
  }
  *value = static_cast<uint32_t>(total);
  return true;
}

}  // namespace

// Accepts decimal, 0x or H for hexadecimal, B for binary and O for octal, in either case: "1FH"
// gives 31, "101B" gives 5 and "17O" gives 15. Null, empty or overlong text and values above 32
// bits return false.
bool C_App::ParseNumber(const char* text, uint32_t* value) {
  if (!text || std::strlen(text) > kNumberTextMax) return false;
  std::string upper = text;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (upper.empty()) return false;
  const char last = upper.back();
  // Tested before the suffixes, since X is no digit; a closing H is tolerated here as well, so
  // "0x1FH" is also 31.
  if (upper.rfind("0X", 0) == 0) {
    std::string digits = upper.substr(2);
    if (!digits.empty() && digits.back() == 'H') digits.pop_back();
    return AccumulateDigits(digits, 16, value);
  }
  // H comes before the B and O tests, so "0BH" is read as hexadecimal 11.
  if (last == 'H') return AccumulateDigits(upper.substr(0, upper.size() - 1), 16, value);
  // A suffix letter is not a decimal digit, so suffixed text fails here and goes on to the binary
  // and octal tests.
  if (AccumulateDigits(upper, 10, value)) return true;
  if (last == 'B') return AccumulateDigits(upper.substr(0, upper.size() - 1), 2, value);
  if (last == 'O') return AccumulateDigits(upper.substr(0, upper.size() - 1), 8, value);
  return false;
}

void C_App::SplitFixedPoint(float x, uint8_t* integer, uint8_t* fraction) {
  uint8_t whole = 0;
  while (x >= 1.0f && whole < 255) {
    x -= 1.0f;
    ++whole;
  }
  uint8_t bits = 0;
  // Each doubling moves the next binary place above the point, highest bit first.
  for (uint8_t bit = 0x80; bit != 0; bit >>= 1) {
    x = x * 2.0f;
    if (x >= 1.0f) {
      bits |= bit;
      x -= 1.0f;
    }
  }
  if (x >= 0.5f) ++bits;
  *integer = whole;
  *fraction = bits;
}

bool C_App::WriteSetTempo(const C_CUString& operand) {
  C_CUString line;
  // Outside this group the operand goes out as written, with no range check.
  if (!InGroup(Group::kNumericTempo)) {
    line.Format("\tSET_TEMPO\t%s\n", operand.c_str());
    WriteText(line);
    return true;
  }
  uint32_t value = 0;
  // The digits-only test shuts out the hexadecimal, binary and octal forms that ParseNumber would
  // accept.
  const bool number = operand.size() <= kNumberTextMax && !operand.empty() &&
                      operand.find_first_not_of("0123456789") == std::string::npos &&
                      ParseNumber(operand.c_str(), &value);
  // The tempo as a fraction of the clock; it must fit the fraction byte
  // (x < 255.5/256, so that rounding does not wrap to 0) and be finite (a
  // clock of 0 makes it infinite).
  const float x = static_cast<float>(value) * 1048576.0f / (static_cast<float>(m_systemClock) * 240.0f);
  if (!number || value < 40 || value > 240 || !std::isfinite(x) || x >= 255.5f / 256.0f) {
    // A rejected tempo is still written, as the parsed number where there is one, and then
    // reported.
    if (number) {
      line.Format("\tSET_TEMPO\t%u\n", value);
    } else {
      line.Format("\tSET_TEMPO\t%s\n", operand.c_str());
    }
    WriteText(line);
    ReportMessage(kLevelLibrary, "out of tempo range!");
    return false;
  }
  uint8_t integer = 0;
  uint8_t fraction = 0;
  SplitFixedPoint(x, &integer, &fraction);
  // The check above keeps x below 1, so the whole part is 0 and only the fraction is written.
  // Tempo 120 at a clock of 4096000 gives x = 0.128, or 32.768/256, which is written as 21H.
  line.Format("\tSET_TEMPO\t%2xH\n", fraction);
  WriteText(line);
  return true;
}

// The timer indexes kKeywords and must be 0 to 2. A bad parameter is reported and no line is
// written, yet the result is still true.
bool C_App::WritePwmTimer(int timer, const C_CUString& dutyText, const C_CUString& divisionText) {
  static const char* const kKeywords[] = {"EN_PORT_PWM_TM0 ", "EN_PORT_PWM_TM1 ", "EN_PORT_PWM_TMG "};
  uint32_t duty = 0;
  uint32_t division = 0;
  if (!ParseNumber(TrimBlanks(dutyText).c_str(), &duty) || duty > 15) {
    ReportMessage(kLevelLibrary, "Invalid Value for Duty Parameter");
  } else if (!ParseNumber(TrimBlanks(divisionText).c_str(), &division) || division > 2) {
    ReportMessage(kLevelLibrary, "Invalid Value for Division Parameter");
  } else {
    C_CUString line;
    // Duty 0 to 15 maps to 15 to 255 in steps of 16, and division 0 to 2 maps to 33, 35 or 37;
    // duty 8 with division 1 writes "143,35".
    line.Format("\t%s%u,%u\n", kKeywords[timer], duty * 16 + 15, division * 2 + 33);
    WriteText(line);
  }
  return true;
}

bool C_App::WriteNoiseShaping(const C_CUString& operand) {
  uint32_t value = 0;
  // The limit itself, 65536, is accepted.
  if (!ParseNumber(TrimBlanks(operand).c_str(), &value) || value > 0x10000) {
    ReportMessage(kLevelLibrary, "Invalid Value for Sample Rate");
    return true;
  }
  C_CUString line;
  line.Format("\tNOISE_SHAPING_ON %u\n", value);
  WriteText(line);
  // The statement is already written, so the table check below can only add a warning.
  if (!InGroup(Group::kClockTable) || m_clockTable.empty()) return true;
  auto* cueWeave = HubObject<I_CueWeaveInfoMgr2>(kHubCueWeaveInfo);
  const int64_t clock = cueWeave ? cueWeave->GetSystemClockFrequency() : 0;
  const ClockEntry* nearest = &m_clockTable.front();
  for (const ClockEntry& entry : m_clockTable) {  // ties keep the earlier entry
    if (std::llabs(entry.clock - clock) < std::llabs(nearest->clock - clock)) nearest = &entry;
  }
  // Only the rates of the nearest clock count; a match ends the check silently.
  for (const int32_t rate : nearest->sampleRates) {
    if (static_cast<uint32_t>(rate) == value) return true;
  }
  C_CUString warning;
  warning.Format("Sample Rate %ldHz is not in Sample Rate Table of system clock %ldHz. ", static_cast<long>(value),
                 static_cast<long>(nearest->clock));
  ReportMessage(kLevelWarning, warning);
  return true;
}

// The table's DW/DB lines follow its head; the first other line ends it
// and is read again by the main loop.
bool C_App::WriteDataTable(int type) {
  // Indexed by type, which must be 0 to 2.
  static const char* const kHeads[] = {"COMMAND_ADDR_TABLE:\n", "INSTRUMENT_LIST_TABLE:\n",
                                       "INSTRUMENT_LIST_TABLE_LOW:\n"};
  WriteText(kHeads[type]);
  while (ReadFollowingLine()) {
    const C_CUString& line = GetLine();
    const size_t first = line.find_first_not_of(" \t");
    // A blank line fails this test too and so ends the table.
    const bool entry = first != std::string::npos && line.size() >= first + 2 &&
                       (strncasecmp(line.c_str() + first, "DW", 2) == 0 ||
                        strncasecmp(line.c_str() + first, "DB", 2) == 0);
    if (!entry) {
      UnreadLine();
      break;
    }
    CountTableEntries(type, line);
    WriteText(line);
  }
  return true;
}

// Adds the line's entries (its commas + 1) to the build's running total of
// its kind of table, and records the line.
void C_App::CountTableEntries(int type, const C_CUString& line) {
  // Without a build record nothing is counted; the caller writes the line regardless.
  TableCountRecord* counts = m_block && m_block->asmContext ? m_block->asmContext->tableCounts : nullptr;
  if (!counts) return;
  // Types 1 and 2 share the instrument total.
  AsmDefinitionPlace& place = type == 0 ? counts->userCmd : counts->instrument;
  // "DW 1,2,3" has two commas and adds 3.
  int32_t entries = 1;
  for (const char c : line) entries += c == ',' ? 1 : 0;
  place.entryCount += entries;
  // Overwritten for each entry line, so it ends as the last one counted.
  place.line = GetLineNumber();
}

// The line is copied unchanged; the project learns the output type:
// 3 "DAC_5mA", 2 "DAC_3mA", 1 "EPWM" or "PWM", 0 anything else.
bool C_App::WriteSpeakerOutputType(const C_CUString& operand) {
  // Trimming and case folding serve the comparison only.
  const std::string type = TrimBlanks(operand);
  int32_t code = 0;
  if (strcasecmp(type.c_str(), "DAC_5mA") == 0) {
    code = 3;
  } else if (strcasecmp(type.c_str(), "DAC_3mA") == 0) {
    code = 2;
  } else if (strcasecmp(type.c_str(), "EPWM") == 0 || strcasecmp(type.c_str(), "PWM") == 0) {
    code = 1;
  }
  CopyLineThrough();
  // Without the hub object the type is not stored, but the line has been copied and the result is
  // still true.
  if (auto* synth = HubObject<I_SynthLibConfigInfoMgr>(kHubSynthLibConfig)) synth->SetExtraValue2(code);
  return true;
}
