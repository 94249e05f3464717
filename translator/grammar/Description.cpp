/*
 * Parses the line-based text from which the scanner and parser tables are generated. Each line is
 * split into words, and the first word picks the Reader method that checks the rest and adds it to
 * one Description. Scanner patterns go through a further step that turns quoted text and character
 * classes into sorted code ranges. State carries over between lines: rules join the list opened
 * last, and lists and productions must arrive in number order. The first fault throws a
 * DescriptionError with its line number, so a caller gets a complete description or none.
 */
#include "translator/grammar/Description.h"

#include <algorithm>
#include <cctype>
#include <sstream>

namespace tablegen {

namespace {

// Bits of ScannerRule::flags. Rule combines them with OR, so one rule may carry several, such as
// pop together with ignore.
constexpr uint32_t kFlagLineStart = 0x02;
constexpr uint32_t kFlagPop = 0x08;
constexpr uint32_t kFlagPush = 0x20;
constexpr uint32_t kFlagIgnore = 0x40;

// Splits a line into words; a quoted word ("..." or '...') keeps its
// quotes and may hold blanks and escaped quotes; '#' outside quotes starts
// a comment.
std::vector<std::string> Words(const std::string& line, int number) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < line.size()) {
    const char c = line[i];
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
      continue;
    }
    // Tested only where a word begins, so a#b stays one word while a #b ends after a.
    if (c == '#') break;
    const size_t start = i;
    if (c == '"' || c == '\'') {
      for (++i; i < line.size() && line[i] != c; ++i) {
        // Steps over the escaped character so that \" does not close the word. A backslash at the
        // end of the line runs past it and is reported as unterminated.
        if (line[i] == '\\') ++i;
      }
      if (i >= line.size()) throw DescriptionError(number, "unterminated quoted text");
      ++i;
    } else if (c == '[') {
      for (++i; i < line.size() && line[i] != ']'; ++i) {
        if (line[i] == '\\') ++i;
      }
      if (i >= line.size()) throw DescriptionError(number, "unterminated character class");
      ++i;
    } else {
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
    }
    // A repeat sign directly after the closing quote or bracket belongs to the word: "x"+ is one
    // word, while "x" + is two. Pattern later strips the sign off again.
    if (i < line.size() && (line[i] == '+' || line[i] == '*') && (c == '"' || c == '\'' || c == '[')) ++i;
    words.push_back(line.substr(start, i - start));
  }
  return words;
}

// Resolves the character after a backslash. Unknown escapes are refused, so a mistyped one cannot
// slip through as a plain letter.
char Unescape(char c, int number) {
  switch (c) {
    case 't': return '\t';
    case 'n': return '\n';
    case 'r': return '\r';
    case '"': case '\'': case '\\': case ']': case '-': case '^': return c;
    default: throw DescriptionError(number, std::string("unknown escape \\") + c);
  }
}

// The characters between the quotes of a quoted word, escapes resolved.
std::string QuotedText(const std::string& word, int number) {
  std::string text;
  for (size_t i = 1; i + 1 < word.size(); ++i) {
    // The increment moves past the backslash, so an escape takes two characters of the word and
    // gives one of the text.
    text += word[i] == '\\' ? Unescape(word[++i], number) : word[i];
  }
  return text;
}

// Sorts the ranges and joins those that overlap or touch, giving the ascending, disjoint form
// PatternElement asks for. For example 97-99, 100-102 and 98-98 become the single range 97-102.
std::vector<CodeRange> Normalised(std::vector<CodeRange> ranges) {
  std::sort(ranges.begin(), ranges.end(), [](const CodeRange& a, const CodeRange& b) { return a.low < b.low; });
  std::vector<CodeRange> merged;
  for (const CodeRange& r : ranges) {
    // The + 1 joins neighbours as well: 100 directly follows 99, so no gap is left between them.
    if (!merged.empty() && r.low <= merged.back().high + 1) {
      merged.back().high = std::max(merged.back().high, r.high);
    } else {
      merged.push_back(r);
    }
  }
  return merged;
}

// Turns a bracketed class into code ranges in two passes: first the characters with escapes
// resolved, then the ranges. [a-cx] gives 97-99 and 120-120. A '^' right after the bracket inverts
// the class over 0 to kMaxCode, so [^] matches every code but the end of input, and [] gives an
// empty result that Pattern refuses.
std::vector<CodeRange> ClassCodes(const std::string& word, int number) {
  std::vector<uint32_t> chars;  // the class's characters, escapes resolved
  // Needed because after unescaping, \- and - are the same character, but only the bare one may
  // form a range.
  std::vector<bool> literal;    // false for an unescaped '-'
  const size_t end = word.size() - 1;
  const bool negated = word.size() > 2 && word[1] == '^';
  for (size_t i = negated ? 2 : 1; i < end; ++i) {
    const bool escaped = word[i] == '\\';
    const char c = escaped ? Unescape(word[++i], number) : word[i];
    chars.push_back(static_cast<unsigned char>(c));
    literal.push_back(escaped || c != '-');
  }
  std::vector<CodeRange> ranges;
  for (size_t i = 0; i < chars.size(); ++i) {
    // A '-' makes a range only with a character on both sides; first or last in the class it
    // stands for itself.
    if (i + 2 < chars.size() && !literal[i + 1]) {
      if (chars[i] > chars[i + 2]) throw DescriptionError(number, "character range runs backwards");
      ranges.push_back(CodeRange{chars[i], chars[i + 2]});
      i += 2;
    } else {
      ranges.push_back(CodeRange{chars[i], chars[i]});
    }
  }
  ranges = Normalised(ranges);
  if (!negated) return ranges;
  std::vector<CodeRange> rest;
  uint32_t next = 0;
  // Walks the gaps between the sorted ranges, with next as the lowest code not yet dealt with.
  // [^b] gives 0-97 and 99-65535. This relies on Normalised having run, since overlapping ranges
  // would give wrong gaps.
  for (const CodeRange& r : ranges) {
    if (r.low > next) rest.push_back(CodeRange{next, r.low - 1});
    next = r.high + 1;
  }
  if (next <= kMaxCode) rest.push_back(CodeRange{next, kMaxCode});
  return rest;
}

// Appends one element per character. With anyCase a letter gets both its forms, so 'a' yields the
// ranges 65-65 and 97-97, sorted because the upper-case code may be the one added second.
void AddText(const std::string& text, bool anyCase, std::vector<PatternElement>* pattern) {
  for (const char c : text) {
    const auto code = static_cast<unsigned char>(c);
    PatternElement element;
    element.codes.push_back(CodeRange{code, code});
    if (anyCase && std::isalpha(code)) {
      const auto other = static_cast<uint32_t>(std::isupper(code) ? std::tolower(code) : std::toupper(code));
      element.codes.push_back(CodeRange{other, other});
      element.codes = Normalised(element.codes);
    }
    pattern->push_back(element);
  }
}

// Builds the pattern from the words after '='. Double quotes match exactly and single quotes match
// either case. The words follow each other in sequence, and a text of several characters
// contributes several elements.
std::vector<PatternElement> Pattern(const std::vector<std::string>& words, size_t first, int number) {
  std::vector<PatternElement> pattern;
  for (size_t i = first; i < words.size(); ++i) {
    std::string word = words[i];
    char repeat = 0;
    // Comparing with the first character keeps a bare word such as ++ whole, so it is reported as
    // unknown in full.
    if (word.size() > 1 && (word.back() == '+' || word.back() == '*') && word[0] != word.back()) {
      repeat = word.back();
      word.pop_back();
    }
    if (word == "eof") {
      pattern.push_back(PatternElement{{CodeRange{kEofCode, kEofCode}}, 0});
    } else if (word[0] == '[') {
      std::vector<CodeRange> codes = ClassCodes(word, number);
      if (codes.empty()) throw DescriptionError(number, "empty character class");
      pattern.push_back(PatternElement{codes, 0});
    } else if (word[0] == '"' || word[0] == '\'') {
      const std::string text = QuotedText(word, number);
      if (text.empty()) throw DescriptionError(number, "empty text in a pattern");
      if (repeat && text.size() != 1) throw DescriptionError(number, "only a single character may repeat");
      AddText(text, word[0] == '\'', &pattern);
    } else {
      throw DescriptionError(number, "unknown pattern element '" + word + "'");
    }
    // Reaches only the last element, which is enough because a repeated text was limited to one
    // character above.
    pattern.back().repeat = repeat;
  }
  if (pattern.empty()) throw DescriptionError(number, "rule without a pattern");
  return pattern;
}

// Base 0 lets the prefix choose the base: 0x10 is 16 and 010 is 8. The whole word must be used up,
// so 12x is refused, as is a value too large for long.
long Number(const std::string& word, int number) {
  size_t used = 0;
  long value = 0;
  try {
    value = std::stol(word, &used, 0);
  } catch (const std::exception&) {
    used = 0;
  }
  if (used != word.size() || word.empty()) throw DescriptionError(number, "'" + word + "' is not a number");
  return value;
}

// A symbol as a production names it: quoted token names lose their quotes.
std::string SymbolName(const std::string& word, int number) {
  return word[0] == '"' ? QuotedText(word, number) : word;
}

// Collects the description statement by statement; Read is the entry and returns the result once
// the text is used up.
class Reader {
 public:
  Description Read(const std::string& text) {
    std::istringstream in(text);
    std::string line;
    int number = 0;
    // Blank and comment-only lines give no words but still count, which keeps the reported numbers
    // in step with the text.
    while (std::getline(in, line)) {
      ++number;
      const std::vector<std::string> words = Words(line, number);
      if (!words.empty()) Statement(words, number);
    }
    return m_out;
  }

 private:
  void Statement(const std::vector<std::string>& words, int number) {
    const std::string& what = words[0];
    if (what == "token") return Token(words, number);
    if (what == "list") return List(words, number);
    if (what == "rule") return Rule(words, number);
    if (what == "nonterminal") return Nonterminal(words, number);
    if (what == "production") return ProductionLine(words, number);
    throw DescriptionError(number, "unknown statement '" + what + "'");
  }

  void Token(const std::vector<std::string>& words, int number) {
    if (words.size() != 3) throw DescriptionError(number, "token takes an id and a name");
    const auto id = static_cast<int32_t>(Number(words[1], number));
    const std::string name = SymbolName(words[2], number);
    // Negative ids are refused because the parser builder uses -1 and -2 for eof and %error.
    if (id < 0 || m_out.tokenNames.count(id)) throw DescriptionError(number, "token id given twice or negative");
    if (m_out.tokenIds.count(name)) throw DescriptionError(number, "token name '" + name + "' given twice");
    m_out.tokenNames[id] = name;
    m_out.tokenIds[name] = id;
  }

  void List(const std::vector<std::string>& words, int number) {
    if (words.size() != 2) throw DescriptionError(number, "list takes its number");
    m_list = static_cast<int>(Number(words[1], number));
    if (m_list != static_cast<int>(m_out.lists.size())) throw DescriptionError(number, "lists must be numbered 0, 1, ...");
    // Creates the entry even if no rule follows, since the size of the map is what the next list
    // number is checked against.
    m_out.lists[m_list];
  }

  void Rule(const std::vector<std::string>& words, int number) {
    if (m_list < 0) throw DescriptionError(number, "rule before the first list");
    if (words.size() < 4) throw DescriptionError(number, "rule takes a token id, '=' and a pattern");
    ScannerRule rule{number, static_cast<int32_t>(Number(words[1], number)), 0, 0, {}};
    size_t i = 2;
    // Reads flags up to '='. A push as the last word has no number after it and therefore ends up
    // as an unknown flag.
    for (; i < words.size() && words[i] != "="; ++i) {
      if (words[i] == "linestart") {
        rule.flags |= kFlagLineStart;
      } else if (words[i] == "ignore") {
        rule.flags |= kFlagIgnore;
      } else if (words[i] == "pop") {
        rule.flags |= kFlagPop;
      } else if (words[i] == "push" && i + 1 < words.size()) {
        rule.flags |= kFlagPush;
        rule.push = static_cast<uint32_t>(Number(words[++i], number));
      } else {
        throw DescriptionError(number, "unknown rule flag '" + words[i] + "'");
      }
    }
    if (i == words.size()) throw DescriptionError(number, "rule without '='");
    rule.pattern = Pattern(words, i + 1, number);
    m_out.lists[m_list].push_back(rule);
  }

  void Nonterminal(const std::vector<std::string>& words, int number) {
    if (words.size() != 3) throw DescriptionError(number, "nonterminal takes a name and an id");
    const auto id = static_cast<uint32_t>(Number(words[2], number));
    if (id <= 0x4000 || id > 0x7FFF) throw DescriptionError(number, "nonterminal ids lie in 0x4001-0x7FFF");
    if (m_out.nonterminals.count(words[1]) || m_out.tokenIds.count(words[1])) {
      throw DescriptionError(number, "symbol '" + words[1] + "' given twice");
    }
    m_out.nonterminals[words[1]] = id;
  }

  void ProductionLine(const std::vector<std::string>& words, int number) {
    // Four words are enough, so "production 3 x ->" is a production with an empty right side.
    if (words.size() < 4 || words[3] != "->") throw DescriptionError(number, "production takes N LHS -> RHS");
    if (Number(words[1], number) != static_cast<long>(m_out.productions.size())) {
      throw DescriptionError(number, "productions must be numbered 0, 1, ... in order");
    }
    Production production{number, words[2], {}};
    for (size_t i = 4; i < words.size(); ++i) production.rhs.push_back(SymbolName(words[i], number));
    m_out.productions.push_back(production);
  }

  // Description built so far; the duplicate and numbering checks look into it.
  Description m_out;
  // Number of the list that rules are added to, -1 until the first list statement.
  int m_list = -1;
};

}  // namespace

Description ReadDescription(const std::string& text) { return Reader().Read(text); }

}  // namespace tablegen
