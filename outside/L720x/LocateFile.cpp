/*
 * Turns the text of a locate file into LocateRule records, and a rule back into a line of text.
 * Parse cuts the text into lines and drops comments, ParseLine checks the LOCATE prefix and takes
 * the section name, and ReadClause fills in the kind and its operands. A malformed line becomes an
 * error entry and reading goes on, so one pass reports all of them.
 */
#include "outside/L720x/LocateFile.h"

#include <cctype>
#include <cstdio>

namespace {

// '\r' counts as blank because Parse cuts lines at '\n' alone; without it, the last word of a CRLF
// line would keep the '\r'.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

bool SameWord(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

std::vector<std::string_view> SplitBlanks(std::string_view text) {
  std::vector<std::string_view> words;
  size_t at = 0;
  while (at < text.size()) {
    while (at < text.size() && IsBlank(text[at])) ++at;
    const size_t start = at;
    while (at < text.size() && !IsBlank(text[at])) ++at;
    // Trailing blanks leave at equal to start, so no empty word is added.
    if (at > start) words.push_back(text.substr(start, at - start));
  }
  return words;
}

// Hex digits ended by 'H'; at most eight digits.
bool ParseAddress(std::string_view word, uint32_t* value) {
  // Eight digits fill 32 bits exactly, so the shifts below lose nothing. 18000H gives 0x18000,
  // which is bank 1, offset 0x8000.
  if (word.size() < 2 || word.size() > 9 || std::toupper(static_cast<unsigned char>(word.back())) != 'H') {
    return false;
  }
  uint32_t v = 0;
  for (char c : word.substr(0, word.size() - 1)) {
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    const int d = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                                                              : std::toupper(static_cast<unsigned char>(c)) - 'A' + 10;
    v = (v << 4) | static_cast<uint32_t>(d);
  }
  *value = v;
  return true;
}

// The clause after the section name; empty text when it reads well, else
// what is wrong.
std::string ReadClause(const std::vector<std::string_view>& w, LocateRule* rule) {
  // A line with a section name alone leaves kw empty, which matches no keyword and ends in the
  // last message.
  const std::string_view kw = w.size() > 1 ? w[1] : std::string_view();
  if (SameWord(kw, "AT")) {
    if (w.size() != 3) return "AT takes one address";
    rule->kind = LocateRule::kAt;
    if (!ParseAddress(w[2], &rule->first)) return "\"" + std::string(w[2]) + "\" is not an address like 18000H";
    return {};
  }
  if (SameWord(kw, "FROM")) {
    if (w.size() != 5 || !SameWord(w[3], "TO")) return "FROM takes an address, To and an address";
    rule->kind = LocateRule::kRange;
    for (int i : {2, 4}) {
      if (!ParseAddress(w[i], i == 2 ? &rule->first : &rule->last)) {
        return "\"" + std::string(w[i]) + "\" is not an address like 18000H";
      }
    }
    // Equal addresses pass. The comparison takes bank and offset as one number, so the two ends
    // may lie in different banks.
    if (rule->first > rule->last) return "the FROM address lies above the To address";
    return {};
  }
  if (SameWord(kw, "AFTER")) {
    if (w.size() != 3) return "AFTER takes one section name";
    rule->kind = LocateRule::kAfter;
    rule->after = std::string(w[2]);
    return {};
  }
  return "expected AT, FROM or AFTER after the section name";
}

// One line without its comment; false with `why` when it is malformed.
bool ParseLine(std::string_view text, LocateRule* rule, std::string* why) {
  std::vector<std::string_view> w;
  size_t at = 0;
  while (at < text.size() && IsBlank(text[at])) ++at;
  if (text.size() - at < 6 || !SameWord(text.substr(at, 6), "LOCATE")) {
    *why = "a line must begin with LOCATE";
    return false;
  }
  at += 6;
  while (at < text.size() && IsBlank(text[at])) ++at;
  if (at >= text.size() || text[at] != ':') {
    *why = "expected ':' after LOCATE";
    return false;
  }
  // Blanks around the colon are optional: "LOCATE:CODE AT 18000H" gives the words CODE, AT and
  // 18000H.
  w = SplitBlanks(text.substr(at + 1));
  if (w.empty()) {
    *why = "no section name after ':'";
    return false;
  }
  rule->section = std::string(w[0]);
  *why = ReadClause(w, rule);
  return why->empty();
}

}  // namespace

// Appends to both lists and clears neither. Rules from good lines stay in the list even when the
// result is false.
bool C_LocateFile::Parse(std::string_view text, const std::string& file, std::vector<LocateRule>* rules,
                         std::vector<LocateError>* errors) {
  bool good = true;
  int number = 0;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    // Counted before blank and comment lines are skipped, so that reported numbers match the file.
    ++number;
    const size_t comment = line.find(';');
    if (comment != std::string_view::npos) line = line.substr(0, comment);
    if (line.find_first_not_of(" \t\r") == std::string_view::npos) continue;
    LocateRule rule;
    std::string why;
    if (ParseLine(line, &rule, &why)) {
      rule.file = file;
      rule.line = number;
      rules->push_back(std::move(rule));
    } else {
      errors->push_back({file, number, why});
      good = false;
    }
  }
  return good;
}

// Parse reads the result back as the same clause, since keywords compare without regard to case.
std::string C_LocateFile::Format(const LocateRule& rule) {
  char text[64];
  switch (rule.kind) {
    case LocateRule::kAt:
      std::snprintf(text, sizeof text, "   AT   %XH", rule.first);
      break;
    case LocateRule::kRange:
      std::snprintf(text, sizeof text, "   FROM %XH To %XH", rule.first, rule.last);
      break;
    case LocateRule::kAfter:
      // Returns directly because a section name has no length limit; only addresses, at most 30
      // characters with their keywords, go through the fixed buffer.
      return "LOCATE  :  " + rule.section + "   AFTER   " + rule.after;
  }
  return "LOCATE  :  " + rule.section + text;
}
