// Stand-in of the equation parser libraries ("Sndeqreader.so",
// "R630AudEquParser.so"): parses audio equations into result items and
// prints an item list back as equation text.
//
// Grammar (whitespace between tokens is insignificant):
//   equation  := "(" equation ")" | term { "+" term }
//   term      := [ count "*" ] ( sound | silence )
//   count     := decimal 0 .. 2147483647 (0 repeats endlessly)
//   silence   := "[" N "msec" "]" | "(" "[" N "msec" "]" ")"
//                N is 1 .. 4294967295, and N times the count must stay
//                within 4294967295 ms
//   sound     := name [ "<" fields ">" ]
//   fields    := positional { "," positional } { "," KEY "=" value }
//   positional: R630 chips  channel, left volume, right volume, sample rate
//               other chips channel, sample rate
//               (an empty positional field is not given)
//   KEY       := VOL | LVOL | RVOL | LPAN | RPAN | TEMPO | FORMAT | TRIG
//                (FORMAT takes "EVO", a format name such as "MDR", or a
//                type code)
// A name is every character up to one of + * < > [ ] ( ) , with the blanks
// around it removed; what is inside passes through as written, so that the
// checker's own name rules see it. The fields map onto the item as
// EquationParserApi.h describes.
//
// GetCompleteEquation prints the items as "N*name<ch,rate[,FORMAT=name]>"
// and "N*([Nmsec])".
//
// The same source builds test variants (compile definitions):
//   SNDEQREADER_NO_ENTRIES   exports neither CreateInstance nor
//                            GetCompleteEquation;
//   SNDEQREADER_NULL_CREATE  CreateInstance answers null;
//   SNDEQREADER_NO_RESULT    the result list slot answers null.
#include "common/ResFileTypes.h"
#include "interfaces/outside/EquationParserApi.h"
#include "platform/Export.h"
#include "platform/Path.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// ---- What tests read ---------------------------------------------------------------

S_EquationParserTestRecord g_record = {};

void CopyText(char* to, size_t size, const std::string& text) {
  // Cuts a text that is too long and still ends it with a NUL. Going through "%s" keeps percent
  // signs in an equation from being read as formats.
  std::snprintf(to, size, "%s", text.c_str());
}

// ---- Items and result lists ----------------------------------------------------------

class ParsedItem : public I_EquationItem {
 public:
  uint8_t GetKind() override { return kind; }
  int32_t GetRepeatCount() override { return repeat; }
  const char* GetChannel() override { return channel.c_str(); }
  // The index into `number` is the number in the slot's name, here and in the setters, not a
  // position among the used entries.
  int32_t GetNumber1() override { return number[1]; }
  int32_t GetNumber2() override { return number[2]; }
  int32_t GetSampleRate() override { return sampleRate; }
  uint32_t GetSilenceLength() override { return silence; }
  int32_t GetNumber5() override { return number[5]; }
  int32_t GetNumber6() override { return number[6]; }
  const char* GetFilePath() override { return path.c_str(); }
  const char* GetResourceName() override { return name.c_str(); }
  int32_t GetNumber7() override { return number[7]; }
  void SetRepeatCount(int32_t v) override { repeat = v; }
  // Null is stored as an empty string, here and in the other text setters, so the getters can
  // return c_str() without a check.
  void SetChannel(const char* v) override { channel = v ? v : ""; }
  void SetNumber1(int32_t v) override { number[1] = v; }
  void SetNumber2(int32_t v) override { number[2] = v; }
  void SetSampleRate(int32_t v) override { sampleRate = v; }
  void SetNumber5(int32_t v) override { number[5] = v; }
  void SetNumber6(int32_t v) override { number[6] = v; }
  void SetFilePath(const char* v) override { path = v ? v : ""; }
  void SetResourceName(const char* v) override { name = v ? v : ""; }
  int32_t GetTempo() override { return tempo; }
  void SetTempo(int32_t v) override { tempo = v; }
  // Changes the kind alone; a silence length set earlier stays in the item.
  void MarkAsSound() override { kind = 0; }
  int32_t GetFurther1() override { return further[0]; }
  void SetFurther1(int32_t v) override { further[0] = v; }
  int32_t GetFurther2() override { return further[1]; }
  void SetFurther2(int32_t v) override { further[1] = v; }
  int32_t GetFurther3() override { return further[2]; }
  void SetFurther3(int32_t v) override { further[2] = v; }

  // 0 is a sound, 1 a silence.
  uint8_t kind = 0;
  // An item written without a count plays once; 0 repeats endlessly.
  int32_t repeat = 1;
  std::string channel;
  // -1 stands for a field that was not given, so a written -1 cannot be told apart from it.
  int32_t number[8] = {-1, -1, -1, -1, -1, -1, -1, -1};  // 1, 2, 5, 6, 7 used
  int32_t sampleRate = 0;
  int32_t tempo = 0;
  uint32_t silence = 0;
  std::string name;
  std::string path;
  // In order: the format code, the trigger, and a value that the reader leaves as it is and only
  // SetFurther3 changes.
  int32_t further[3] = {kEquationFormatNone, kEquationNotGiven, kEquationNotGiven};
};

// Holds its own copy of the items, so it stays valid when the parser parses again or is released.
// It ends through Release alone, as the destructor is private, and that keeps the live count in
// the test record right.
class ResultList final : public I_EquationResultList {
 public:
  explicit ResultList(std::vector<ParsedItem> items) : m_items(std::move(items)) {
    ++g_record.liveResultLists;
  }
  void Release() override {
    --g_record.liveResultLists;
    delete this;
  }
  int32_t GetCount() override { return static_cast<int32_t>(m_items.size()); }
  I_EquationItem* GetItem(int32_t index) override {
    if (index < 0 || index >= GetCount()) return nullptr;
    // Points into the vector, which does not grow after construction, so item pointers stay good
    // until the list is released.
    return &m_items[static_cast<size_t>(index)];
  }

 private:
  ~ResultList() = default;
  std::vector<ParsedItem> m_items;
};

// ---- Format names ------------------------------------------------------------------------

constexpr int32_t kLastTypeCode = 255;

// The type code of a format name (the first code whose name it is), or -1.
int32_t FormatCodeOfName(const std::string& name) {
  // Tested before the table because this name has a code of its own.
  if (platform::CompareNoCase(name.c_str(), "EVO") == 0) return kEquationFormatEvo;
  // Counts upwards, so when two codes share a name the lower one wins; FormatNameOfCode depends on
  // that.
  for (int32_t code = 1; code <= kLastTypeCode; ++code) {
    C_CUString known;
    if (GetResFormatName(static_cast<uint32_t>(code), known) &&
        known.CompareNoCase(name.c_str()) == 0) {
      return code;
    }
  }
  return -1;
}

// The name that reads back as the same code, else the code in decimal.
std::string FormatNameOfCode(int32_t code) {
  if (code == kEquationFormatEvo) return "EVO";
  C_CUString name;
  // The name is used only if it reads back as this code. If codes 5 and 9 shared a name, 5 would
  // print the name and 9 would print "9", which StoreFormat reads as a plain code.
  if (code > 0 && GetResFormatName(static_cast<uint32_t>(code), name) &&
      FormatCodeOfName(name) == code) {
    return name;
  }
  return std::to_string(code);
}

// ---- The reader ------------------------------------------------------------------------------

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
// The NUL test is needed because strchr also finds the string's own terminator and would make NUL
// a delimiter.
bool IsDelimiter(char c) { return c != '\0' && std::strchr("+*<>[](),", c) != nullptr; }

std::string Trim(const std::string& text) {
  size_t first = 0, last = text.size();
  while (first < last && IsBlank(text[first])) ++first;
  while (last > first && IsBlank(text[last - 1])) --last;
  return text.substr(first, last - first);
}

// A decimal number within [low, high], optionally signed when low < 0.
bool ReadNumber(const std::string& text, int64_t low, int64_t high, int64_t* value) {
  size_t i = 0;
  bool negative = false;
  // The minus sign is read only where the range allows negative values; a plus sign is refused
  // everywhere.
  if (low < 0 && i < text.size() && text[i] == '-') {
    negative = true;
    ++i;
  }
  // Refuses an empty text as well as a lone "-".
  if (i == text.size()) return false;
  int64_t v = 0;
  for (; i < text.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
    v = v * 10 + (text[i] - '0');
    // The 1 of slack lets the smallest 32-bit number through: 2147483648 is one above INT32_MAX,
    // becomes -2147483648 below and then passes the range check. A positive 2147483648 also gets
    // past this line but fails that check. Stopping here keeps `v` far from the 64-bit limit
    // however many digits follow.
    if (v > high + 1) return false;  // far enough out to stop before overflow
  }
  if (negative) v = -v;
  if (v < low || v > high) return false;
  *value = v;
  return true;
}

// A hand-written descent parser over the part of the text from m_pos up to, but not including,
// m_end. Read trims the range and starts ReadSequence, which calls ReadTerm for each item; that in
// turn picks ReadSilence or ReadSound. On success a step leaves m_pos behind what it consumed. On
// failure it returns false with the reason in m_error, and the callers pass the false up at once.
class EquationReader {
 public:
  // Four positional fields stand for the R630 form and two for the other chips; ReadPositional
  // picks its table by this count.
  EquationReader(const std::string& text, bool r630Fields)
      : m_text(text), m_positionalCount(r630Fields ? 4 : 2) {}

  // The items of the whole text; false with the reason in `error`.
  bool Read(std::vector<ParsedItem>* items, std::string* error) {
    size_t begin = 0, end = m_text.size();
    StripBlanks(&begin, &end);
    if (begin == end) return Fail("the equation is empty", error);
    StripWholeParentheses(&begin, &end);
    // Only the range shrinks and the text itself is not cut, so reported columns still count from
    // the start of what the caller passed.
    m_pos = begin;
    m_end = end;
    // Items read before a failure are left in the vector; Parser::Parse clears them.
    if (!ReadSequence(items)) {
      *error = m_error;
      return false;
    }
    return true;
  }

 private:
  static bool Fail(const char* reason, std::string* error) {
    *error = reason;
    return false;
  }
  // Returns false so that a caller can report and leave in one statement. `at` counts from 0 and
  // the column shown from 1.
  bool Error(const std::string& reason, size_t at) {
    m_error = reason + " at column " + std::to_string(at + 1);
    return false;
  }

  void StripBlanks(size_t* begin, size_t* end) const {
    while (*begin < *end && IsBlank(m_text[*begin])) ++*begin;
    while (*end > *begin && IsBlank(m_text[*end - 1])) --*end;
  }
  // "( equation )" as a whole, as the keys of mode 3 and 4 equations are
  // written; any depth.
  void StripWholeParentheses(size_t* begin, size_t* end) const {
    // The first parenthesis must close at the very end. "(A+B)" loses its pair, but
    // "([10msec])+([20msec])" keeps both, since the first one closes at index 9. A lone
    // "([10msec])" becomes "[10msec]", which ReadTerm accepts as well.
    while (*end - *begin >= 2 && m_text[*begin] == '(' &&
           MatchingParenthesis(*begin, *end) == *end - 1) {
      ++*begin;
      --*end;
      StripBlanks(begin, end);
    }
  }
  // Gives npos when the parenthesis stays open up to `end`. `open` must be at a "(", or the depth
  // would start out wrong.
  size_t MatchingParenthesis(size_t open, size_t end) const {
    int depth = 0;
    for (size_t i = open; i < end; ++i) {
      if (m_text[i] == '(') ++depth;
      if (m_text[i] == ')' && --depth == 0) return i;
    }
    return std::string::npos;
  }

  // Gives NUL at the end of the range, so callers can compare the character without a bounds check
  // of their own.
  char Peek() const { return m_pos < m_end ? m_text[m_pos] : '\0'; }
  void SkipBlanks() {
    while (m_pos < m_end && IsBlank(m_text[m_pos])) ++m_pos;
  }
  bool Expect(char c, const char* reason) {
    SkipBlanks();
    if (Peek() != c) return Error(reason, m_pos);
    ++m_pos;
    return true;
  }

  bool ReadSequence(std::vector<ParsedItem>* items) {
    for (;;) {
      ParsedItem item;
      if (!ReadTerm(&item)) return false;
      items->push_back(item);
      SkipBlanks();
      if (m_pos == m_end) return true;
      if (Peek() == '+') {
        ++m_pos;
        // After a "+" another item is required, so "A+" fails in ReadTerm with "item missing".
        continue;
      }
      // A "*" left over here means that the text before it was not a number: "x*A" reads "x" as a
      // sound name and stops at the star.
      if (Peek() == '*') return Error("repeat count must be a number from 0 to 2147483647", m_pos);
      if (Peek() == ')' || Peek() == ']' || Peek() == '>') {
        return Error(std::string("unbalanced '") + Peek() + "'", m_pos);
      }
      return Error(std::string("'+' expected before '") + Peek() + "'", m_pos);
    }
  }

  bool ReadTerm(ParsedItem* item) {
    SkipBlanks();
    if (m_pos == m_end) return Error("item missing", m_pos);
    // The count must be read before the item, because ReadSilence multiplies by it.
    if (!ReadRepeatCount(item)) return false;
    SkipBlanks();
    switch (Peek()) {
      case '(':
        // Checked before going inside, so that a missing ")" is reported at the "(" that lacks it.
        if (MatchingParenthesis(m_pos, m_end) == std::string::npos) {
          return Error("unbalanced '('", m_pos);
        }
        ++m_pos;
        SkipBlanks();
        if (Peek() != '[') {
          return Error("'(' may enclose only a silence or the whole equation", m_pos);
        }
        if (!ReadSilence(item)) return false;
        // The check above proves that a ")" exists, not that it comes right after the silence;
        // "([5msec]A)" is refused here.
        return Expect(')', "unbalanced '(': ')' expected");
      case '[':
        return ReadSilence(item);
      default:
        return ReadSound(item);
    }
  }

  // "N*" before an item; digits not followed by '*' begin a name.
  bool ReadRepeatCount(ParsedItem* item) {
    size_t digitsEnd = m_pos;
    while (digitsEnd < m_end && std::isdigit(static_cast<unsigned char>(m_text[digitsEnd]))) {
      ++digitsEnd;
    }
    size_t star = digitsEnd;
    while (star < m_end && IsBlank(m_text[star])) ++star;
    // Without a star m_pos stays where it was and the digits become part of the name: "3*A" is A
    // three times, while "3A" is a sound named "3A". Blanks before the star are allowed, as in "12
    // * A".
    if (digitsEnd == m_pos || star == m_end || m_text[star] != '*') return true;
    int64_t count = 0;
    // Digits and a star were seen, so the only way to fail here is a number too large, such as
    // 2147483648.
    if (!ReadNumber(m_text.substr(m_pos, digitsEnd - m_pos), 0, INT32_MAX, &count)) {
      return Error("repeat count out of range (0 to 2147483647)", m_pos);
    }
    item->repeat = static_cast<int32_t>(count);
    m_pos = star + 1;
    return true;
  }

  bool ReadSilence(ParsedItem* item) {
    const size_t open = m_pos++;  // at '['
    size_t close = open + 1;
    while (close < m_end && !IsDelimiter(m_text[close])) ++close;
    // The scan stops at any delimiter, so "[5+" is reported as an open bracket instead of running
    // on to a later "]".
    if (close >= m_end || m_text[close] != ']') return Error("unbalanced '['", open);
    std::string inside = Trim(m_text.substr(open + 1, close - open - 1));
    // The unit is the last four characters. "100 msec" splits at index 4 into "100 " and "msec",
    // and the number is trimmed again below; npos marks a text too short to hold a unit.
    const size_t unit = inside.size() >= 4 ? inside.size() - 4 : std::string::npos;
    if (unit == std::string::npos ||
        platform::CompareNoCase(inside.substr(unit).c_str(), "msec") != 0) {
      return Error("silence must read \"[Nmsec]\"", open);
    }
    int64_t length = 0;
    // 0 is let through here so that it gets a message of its own below.
    if (!ReadNumber(Trim(inside.substr(0, unit)), 0, UINT32_MAX, &length)) {
      return Error("silence length must be a number from 1 to 4294967295", open + 1);
    }
    if (length == 0) return Error("a silence of 0 msec", open + 1);
    // The product is taken in 64 bits, where the largest length times the largest count still
    // fits. 3 times 2000000000 msec is 6000000000 and is refused; an endless silence, with count
    // 0, gives 0 and passes for every length.
    if (static_cast<uint64_t>(length) * static_cast<uint64_t>(item->repeat) > UINT32_MAX) {
      return Error("silence longer than 4294967295 msec in total", open);
    }
    item->kind = 1;
    item->silence = static_cast<uint32_t>(length);
    m_pos = close + 1;
    return true;
  }

  bool ReadSound(ParsedItem* item) {
    const size_t start = m_pos;
    while (m_pos < m_end && !IsDelimiter(m_text[m_pos])) ++m_pos;
    item->name = Trim(m_text.substr(start, m_pos - start));
    // An empty name means that a delimiter or the end stands where an item should begin; a closing
    // bracket gets its own wording because it has no partner.
    if (item->name.empty()) {
      const char c = Peek();
      if (c == ')' || c == ']' || c == '>')
        return Error(std::string("unbalanced '") + c + "'", m_pos);
      return Error("resource name missing", m_pos);
    }
    SkipBlanks();
    // Without "<" the item keeps its defaults: no channel, sample rate 0 and no format.
    if (Peek() != '<') return true;
    const size_t open = m_pos;
    // Looks for ">" and gives up at a character that cannot stand between the angle brackets, so
    // in "A<1,2+B<3>" the first "<" is reported as open. Commas pass, since they separate the
    // fields.
    size_t close = open + 1;
    while (close < m_end && m_text[close] != '>' && !std::strchr("<[]()+*", m_text[close])) ++close;
    if (close >= m_end || m_text[close] != '>') return Error("unbalanced '<'", open);
    // Moved past ">" at once; ReadFields works with positions of its own and does not touch m_pos.
    m_pos = close + 1;
    return ReadFields(item, open + 1, close);
  }

  // The fields between '<' and '>', split at commas.
  bool ReadFields(ParsedItem* item, size_t begin, size_t end) {
    // One bit for each Field value, set by Give when that field receives a value.
    uint32_t given = 0;
    int positional = 0;
    bool keyed = false;
    size_t at = begin;
    for (;;) {
      size_t comma = m_text.find(',', at);
      // The search runs over the whole text, so a comma behind the closing ">" is cut back to
      // `end`, which marks the last field.
      if (comma == std::string::npos || comma > end) comma = end;
      const std::string field = Trim(m_text.substr(at, comma - at));
      const size_t equals = field.find('=');
      // An "=" anywhere makes the field a keyed one. From there on positional fields are refused,
      // as their place would no longer be clear.
      if (equals != std::string::npos) {
        keyed = true;
        if (!ReadKeyedField(item, field, equals, at, &given)) return false;
      } else {
        if (keyed) return Error("positional field after a keyed field", at);
        // An empty field counts as well: for a two-field chip "A<1,16000,>" has a third, empty
        // field and is refused.
        if (positional == m_positionalCount) return Error("too many fields", at);
        if (!ReadPositional(item, positional++, field, at, &given)) return false;
      }
      if (comma == end) return true;
      at = comma + 1;
    }
  }

  // Field slots for the "given twice" check.
  enum Field {
    kChannel,
    kLeftVolume,
    kRightVolume,
    kRate,
    kVolume,
    kLeftPan,
    kRightPan,
    kTempo,
    kFormat,
    kTrigger
  };

  // Positional and keyed fields share these slots, so on an R630 chip "A<1,50,LVOL=60>" is refused
  // because 50 was already the left volume. The message names the later of the two.
  bool Give(Field field, uint32_t* given, const std::string& name, size_t at) {
    if (*given & (1u << field)) return Error("field " + name + " given twice", at);
    *given |= 1u << field;
    return true;
  }

  bool ReadPositional(ParsedItem* item, int index, const std::string& field, size_t at,
                      uint32_t* given) {
    static const Field kR630[] = {kChannel, kLeftVolume, kRightVolume, kRate};
    static const Field kOther[] = {kChannel, kRate};
    const Field which = m_positionalCount == 4 ? kR630[index] : kOther[index];
    // Leaves before Give, so the slot stays free for a key: "A<1,,LVOL=60>" is good on an R630
    // chip. Likewise "A<1,,5,16000>" sets the channel, right volume and rate and leaves the left
    // volume at -1.
    if (field.empty()) return true;  // not given
    if (!Give(which, given, "#" + std::to_string(index + 1), at)) return false;
    if (which == kChannel) {
      // The channel is kept as text and not checked here.
      item->channel = field;
      return true;
    }
    return StoreNumber(item, which, field, at);
  }

  bool ReadKeyedField(ParsedItem* item, const std::string& field, size_t equals, size_t at,
                      uint32_t* given) {
    // Channel and sample rate have no key, so they can be given by position only. A new key needs
    // an entry here, a Field value and a place in StoreNumber or StoreFormat.
    static const struct {
      const char* key;
      Field field;
    } kKeys[] = {{"VOL", kVolume},    {"LVOL", kLeftVolume}, {"RVOL", kRightVolume},
                 {"LPAN", kLeftPan},  {"RPAN", kRightPan},   {"TEMPO", kTempo},
                 {"FORMAT", kFormat}, {"TRIG", kTrigger}};
    const std::string key = Trim(field.substr(0, equals));
    // The first "=" splits the field, so "VOL=1=2" has the value "1=2" and fails as a number.
    const std::string value = Trim(field.substr(equals + 1));
    for (const auto& k : kKeys) {
      if (platform::CompareNoCase(key.c_str(), k.key) != 0) continue;
      if (!Give(k.field, given, k.key, at)) return false;
      if (value.empty()) return Error(std::string("value missing for ") + k.key, at);
      if (k.field == kFormat) return StoreFormat(item, value, at);
      return StoreNumber(item, k.field, value, at);
    }
    return Error("unknown field '" + key + "'", at);
  }

  bool StoreNumber(ParsedItem* item, Field field, const std::string& text, size_t at) {
    int64_t value = 0;
    if (!ReadNumber(text, INT32_MIN, INT32_MAX, &value)) {
      return Error("'" + text + "' is not a 32-bit number", at);
    }
    const int32_t v = static_cast<int32_t>(value);
    // The indices must agree with the getters of ParsedItem: VOL is read back through GetNumber5,
    // LPAN through GetNumber6 and RPAN through GetNumber7.
    switch (field) {
      case kLeftVolume:
        item->number[1] = v;
        break;
      case kRightVolume:
        item->number[2] = v;
        break;
      case kVolume:
        item->number[5] = v;
        break;
      case kLeftPan:
        item->number[6] = v;
        break;
      case kRightPan:
        item->number[7] = v;
        break;
      case kRate:
        item->sampleRate = v;
        break;
      case kTempo:
        item->tempo = v;
        break;
      case kTrigger:
        item->further[1] = v;
        break;
      // Channel and format do not come here; ReadPositional and ReadKeyedField store them by other
      // ways.
      default:
        break;
    }
    return true;
  }

  bool StoreFormat(ParsedItem* item, const std::string& text, size_t at) {
    int64_t code = 0;
    // A number is tried first and taken as the code without a look at the format table, so codes
    // without a name are accepted too. Only a text that is no number in this range is looked up as
    // a name.
    if (ReadNumber(text, 0, INT32_MAX, &code)) {
      item->further[0] = static_cast<int32_t>(code);
      return true;
    }
    const int32_t named = FormatCodeOfName(text);
    if (named < 0) return Error("unknown format '" + text + "'", at);
    item->further[0] = named;
    return true;
  }

  const std::string m_text;
  const int m_positionalCount;
  size_t m_pos = 0;
  size_t m_end = 0;
  std::string m_error;
};

// ---- The parser object
// ----------------------------------------------------------------------------

class Parser final : public I_EquationParser {
 public:
  // Starts the record's options and chip name afresh, so they describe the parser made last. The
  // last text and error are left from before, and createdParsers goes on counting while
  // liveParsers falls again in Release.
  Parser() {
    ++g_record.liveParsers;
    ++g_record.createdParsers;
    for (int32_t& option : g_record.options) option = -1;
    g_record.optionsSet = 0;
    g_record.chipName[0] = '\0';
  }
  void Release() override {
    --g_record.liveParsers;
    delete this;
  }
  bool Parse(const char* text) override {
    // Forgetting the old result first means that GetResultList gives null after a failed Parse,
    // not the items of an earlier equation.
    m_items.clear();
    m_parsed = false;
    CopyText(g_record.lastText, sizeof g_record.lastText, text ? text : "");
    std::string error;
    if (!text) error = "no text";
    // Decided anew at each call from the first four characters of the chip name, so SetChipName
    // must come before Parse. Without a name the two-field form applies.
    const bool r630 = platform::CompareNoCaseN(m_chipName.c_str(), "R630", 4) == 0;
    if (text && EquationReader(text, r630).Read(&m_items, &error)) m_parsed = true;
    // Drops the items that were read before the one that failed.
    if (!m_parsed) m_items.clear();
    CopyText(g_record.lastError, sizeof g_record.lastError, m_parsed ? "" : error);
    return m_parsed;
  }
  // The options are only noted for the tests and have no effect on parsing.
  int32_t SetOption2(int32_t value) override { return Record(2, value); }
  int32_t SetOption3(int32_t value) override { return Record(3, value); }
  int32_t SetOption5(int32_t value) override { return Record(5, value); }
  int32_t SetOption6(int32_t value) override { return Record(6, value); }
  I_EquationResultList* GetResultList() override {
#ifdef SNDEQREADER_NO_RESULT
    return nullptr;
#else
    // Each call makes a new list with a copy of the items, and the caller must Release each of
    // them.
    return m_parsed ? new ResultList(m_items) : nullptr;
#endif
  }
  int32_t SetChipName(const char* chipName) override {
    m_chipName = chipName ? chipName : "";
    CopyText(g_record.chipName, sizeof g_record.chipName, m_chipName);
    return 1;
  }

 private:
  ~Parser() = default;
  int32_t Record(int number, int32_t value) {
    g_record.options[number] = value;
    // The bit position is the option's number, so option 5 sets 0x20 and a test can tell an option
    // set to -1 from one not set.
    g_record.optionsSet |= 1u << number;
    return 1;
  }

  std::string m_chipName;
  std::vector<ParsedItem> m_items;
  bool m_parsed = false;
};

// ---- Printing
// ------------------------------------------------------------------------------------------

[[maybe_unused]] std::string PrintItem(I_EquationItem* item) {
  std::string text;
  // A count of 1 is left out, since the reader assumes it; 0 must be printed because it means
  // endless.
  if (item->GetRepeatCount() != 1) text = std::to_string(item->GetRepeatCount()) + "*";
  if (item->GetKind() != 0) {
    // Three times 500 msec prints as "3*([500msec])".
    return text + "([" + std::to_string(item->GetSilenceLength()) + "msec])";
  }
  // Channel and rate are printed even when empty or 0, giving for example "2*Bell<1,16000>".
  // Volumes, pans, tempo and trigger are not printed, so reading the text back does not restore
  // them.
  text += std::string(item->GetResourceName()) + "<" + item->GetChannel() + "," +
          std::to_string(item->GetSampleRate());
  if (item->GetFurther1() != kEquationFormatNone) {
    text += ",FORMAT=" + FormatNameOfCode(item->GetFurther1());
  }
  return text + ">";
}

}  // namespace

#ifndef SNDEQREADER_NO_ENTRIES
extern "C" PLATFORM_API I_EquationParser* CreateInstance() {
#ifdef SNDEQREADER_NULL_CREATE
  return nullptr;
#else
  // The caller owns the parser and ends it with Release.
  return new Parser;
#endif
}

extern "C" PLATFORM_API int32_t GetCompleteEquation(I_EquationItemList* list) {
  if (!list) return 0;
  std::string text;
  for (int32_t i = 0; i < list->GetCount(); ++i) {
    I_EquationItem* item = list->GetAt(i);
    // Leaves before the text is set, so a list with a null item keeps the equation text it had.
    if (!item) return 0;
    if (i > 0) text += "+";
    text += PrintItem(item);
  }
  // An empty list gets an empty text and still counts as success.
  list->SetEquationText(text.c_str());
  return 1;
}
#endif

// Stands outside the entry condition, so the variant without entries exports it as well. The
// caller receives a copy, which later parser calls do not change.
extern "C" PLATFORM_API int32_t EquationParserTestRecord(S_EquationParserTestRecord* out) {
  if (!out) return 0;
  *out = g_record;
  return 1;
}
