/*
 * Assembles 6502 source text into a relocatable object file. Reading comes first: LoadFile,
 * SplitLines and ParseLine resolve conditionals, macros and includes while they flatten the text
 * into one list of lines, and they declare the names met there, so that an expression can tell a
 * later label from an undefined word. AssembleLines then walks that list once and emits bytes into
 * the current section; a field whose symbol has no value yet becomes a fixup. Finish settles the
 * waiting equates, then the fixups, then checks the publics. An object does a single run, so
 * predefined names, preincludes and folders must be given before it, and it writes only after a
 * run without errors.
 */
#include "outside/Asm720x/AsmAssembler.h"

#include "common/LineEnds.h"
#include "outside/Asm720x/AsmOpcodes.h"
#include "platform/File.h"
#include "resources/object/ElfWriter.h"

#include <algorithm>
#include <cctype>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace {

using std::string_view;

// The 6502's 16-bit address space, and the deepest INCLUDE nesting taken.
constexpr int64_t kMaxAddress = 0xFFFF;
// Macro calls share this limit: an include and an expansion both pass depth + 1, so a macro that
// calls itself ends in an error line instead of endless recursion.
constexpr int kMaxIncludeDepth = 16;
// A section larger than this is taken for a mistake rather than a 16-bit
// program's code or data.
constexpr int64_t kMaxSectionSize = 0x1000000;
// Values stay within 32 bits either way, so that no arithmetic overflows;
// unary operators nest at most this deep.
constexpr int64_t kValueLimit = 0x100000000ll;
// ParseUnary calls itself once per sign, so a run such as "-----5" costs one stack frame for each;
// the limit turns an extreme run into an error line.
constexpr int kMaxUnaryDepth = 64;

// Field kinds of relocation records: bits of the field minus one.
constexpr uint16_t kFieldByte = 7;
constexpr uint16_t kFieldWord = 15;

// Two spellings may share one kind. The ignored ones are accepted so that they are not reported as
// unknown operations; a label on such a line is still defined.
enum class Directive : uint8_t {
  Ignored,  // CHIP, LONGA, LONGI, LINEAR, SYMBOLS, DEBUG
  Section,
  Ends,
  Public,
  Extern,
  Equ,
  Db,
  Dw,
  Dl,
  Ds,
  Include,
};

// The keys are upper case, so a caller passes a word through Upper first. The table is built on
// the first call, and its keys are views of string literals, which live as long as the program.
const std::unordered_map<string_view, Directive>& Directives() {
  static const std::unordered_map<string_view, Directive> table = {
      {"CHIP", Directive::Ignored},    {"LONGA", Directive::Ignored},
      {"LONGI", Directive::Ignored},   {"LINEAR", Directive::Ignored},
      {"SYMBOLS", Directive::Ignored}, {"DEBUG", Directive::Ignored},
      {"SECTION", Directive::Section}, {"ENDS", Directive::Ends},
      {"PUBLIC", Directive::Public},   {".PUBLIC", Directive::Public},
      {"EXTERN", Directive::Extern},   {".EXTERNAL", Directive::Extern},
      {"EQU", Directive::Equ},         {"DB", Directive::Db},
      {"DW", Directive::Dw},           {"DL", Directive::Dl},           {"DS", Directive::Ds},
      {"INCLUDE", Directive::Include},
  };
  return table;
}

// The cast matters: isalpha is undefined for a negative char, which a byte above 7FH can be.
// Because '.' may begin a name, a byte operator such as ".LOW." looks like one at first; ParseExpr
// and ExpandMacro tell the two apart.
bool IsNameStart(char c) {
  return std::isalpha(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == '@' || c == '?';
}
// '$' is taken inside a name but not at its start, where it opens a hexadecimal number: "A$1" is a
// name, "$A1" is 161.
bool IsNameChar(char c) {
  return IsNameStart(c) || std::isdigit(static_cast<unsigned char>(c)) || c == '$';
}
bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsName(std::string_view text) {
  return !text.empty() && IsNameStart(text[0]) && std::all_of(text.begin(), text.end(), IsNameChar);
}

// A CR at the end goes too, because lines are split at LF alone and would otherwise keep the CR of
// a CR LF pair.
string_view Trim(string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && (IsBlank(text.back()) || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

// Calls `each` with every item of a comma-separated list, trimmed.
template <typename Fn>
void ForEachItem(string_view list, Fn each) {
  // An empty item between commas is passed on, but nothing follows a final comma: "a,,b" gives
  // "a", "" and "b", while "a," gives only "a". The callback must cope with the empty item.
  while (!list.empty()) {
    const size_t comma = list.find(',');
    each(Trim(list.substr(0, comma)));
    list = comma == string_view::npos ? string_view() : list.substr(comma + 1);
  }
}

bool EqualsNoCase(string_view a, string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
}

// "1FH", "FFH": hexadecimal digits and a final H. False for anything else
// or for a value past 32 bits.
bool ParseHexWithH(string_view word, int64_t* value) {
  if (word.size() < 2 || (word.back() != 'H' && word.back() != 'h')) return false;
  int64_t v = 0;
  for (size_t i = 0; i + 1 < word.size(); ++i) {
    const int d = HexDigit(word[i]);
    // The test comes before the multiplication: the largest v let through is 0xFFFFFFF, and one
    // more digit takes it to 0xFFFFFFFF at most.
    if (d < 0 || v > 0xFFFFFFFll) return false;
    v = v * 16 + d;
  }
  *value = v;
  return true;
}

// The byte operators and the shift each stands for.
bool ByteOperator(string_view upper, uint8_t* shift) {
  static const struct {
    string_view name;
    uint8_t shift;
  } kOperators[] = {{".LOW.", 0}, {".HIGH.", 8}, {".HIGH8.", 16}, {".SEGHIGH.", 24}};
  // `shift` is written only on a match, so ParseExpr can pass its output field directly and find
  // it unchanged otherwise.
  for (const auto& op : kOperators) {
    if (upper == op.name) {
      *shift = op.shift;
      return true;
    }
  }
  return false;
}

// A value: a number, or a number relative to a section's start or to an
// external symbol, possibly under a byte operator.
struct Value {
  // The constant itself, or the distance from the base when one of the next two fields is set. At
  // most one of them is: labels set the section, externals the symbol, and Combine refuses to add
  // two addresses.
  int64_t number = 0;
  int32_t section = -1;
  int32_t external = -1;
  uint8_t shift = 0;
  // Needed beside `shift`, because ".LOW." has shift 0 and would otherwise look like no operator.
  bool byteOp = false;
  bool Relocatable() const { return section >= 0 || external >= 0; }
  // The field value of a constant: the operator's byte, or the number.
  int64_t Constant() const { return byteOp ? (number >> shift) & 0xFF : number; }
};

// Declared means that the name was met while reading but has no meaning yet. A definition or
// EXTERN moves it on; if neither comes, ResolveFixups or CheckPublics reports it where a field or
// PUBLIC needs it.
enum class SymKind : uint8_t { Declared, Label, Equate, External };

struct Symbol {
  std::string name;
  SymKind kind = SymKind::Declared;
  Value value;            // labels and known equates
  bool isPublic = false;
  bool pending = false;   // an equate waiting for a later symbol
  bool used = false;      // externals: written only when a relocation uses them
  int line = -1;          // where it was defined (index into the lines)
  // Zero marks a symbol that gets no record.
  uint32_t index = 0;     // its record in the object's symbol table
};

// An expression in postfix order, with its leading byte operator apart.
struct Term {
  // "1+2*3" is stored as 1 2 3 Mul Add, so Evaluate needs a stack but no knowledge of precedence.
  enum Op : uint8_t { Number, Sym, Add, Sub, Mul, Div, Neg } op;
  int64_t value;  // the number, or the symbol's id
};
struct Expr {
  std::vector<Term> terms;
  uint8_t shift = 0;
  bool byteOp = false;
};

// The views point into the strings of Impl::texts and are valid only while those live. A macro
// call is stored with its label alone; the lines of its expansion follow it.
struct Line {
  int file;
  int number;
  string_view label;
  string_view op;
  string_view operand;
};

struct Section {
  std::string name;
  std::vector<uint8_t> bytes;
};

// A field whose value is not known where it is met.
struct Fixup {
  int section;
  uint32_t offset;
  uint8_t size;
  int8_t kind;        // FieldKind
  uint32_t pcAfter;   // branches: the offset after the instruction
  int line;
  // A copy, because Impl::expr is overwritten by the next operand.
  Expr expr;
};

// The operand's form, before the zero-page or absolute choice.
enum class Form { None, Accumulator, Immediate, Direct, DirectX, DirectY, Indirect, IndirectX,
                  IndirectY };

// InRange chooses the accepted constants by this kind, except for branches, which PutField checks
// by distance.
enum FieldKind : int8_t { kFieldData, kFieldZp, kFieldImmediate, kFieldAbs, kFieldBranch };

// An equate whose value waits for a later symbol.
struct PendingEquate {
  int symbol;
  int line;
  Expr expr;
};

// A macro: its parameters and the lines of its body, as written.
struct Macro {
  std::vector<std::string> params;  // upper case
  std::vector<std::string> body;
};

// An open IFDEF/IFNDEF block of the file being read.
struct Conditional {
  bool outerActive;  // the lines around the block are assembled
  bool active;       // the lines of the current branch are assembled
  bool seenElse;
};

// A field left for the linker: its bytes stay zero in the section, and `value` keeps the base, the
// distance and the byte operator that AddRelocations turns into expression records.
struct Relocation {
  int section;
  uint32_t offset;
  uint8_t size;
  Value value;
};

}  // namespace

// The state of one run. Lines, files, symbols and sections refer to each other by index, because
// the vectors grow while such references are held; an index survives that, a pointer would not.
struct C_AsmAssembler::Impl {
  // Each text is a heap object of its own, so growing this vector moves no characters, not even
  // those of a short string stored inside the string object. The views in `lines` depend on it.
  std::vector<std::unique_ptr<std::string>> texts;
  std::vector<std::string> files;
  std::vector<Line> lines;
  std::vector<AsmDiagnostic> errors;
  std::vector<size_t> errorOrder;  // the line index of each error, for sorting

  std::vector<Symbol> symbols;
  std::unordered_map<std::string, int> symbolIds;  // upper-case name -> id
  std::string key;                                 // reused upper-case buffer

  std::vector<Section> sections;
  // The sections to return to at ENDS, so that sections can be nested.
  std::vector<int> sectionStack;
  int current = 0;
  std::vector<Fixup> fixups;
  std::vector<Relocation> relocations;
  std::vector<PendingEquate> pendingEquates;
  std::unordered_map<std::string, Macro> macros;  // upper-case name -> macro
  // These names only answer IFDEF and IFNDEF; they carry no value for an expression.
  std::unordered_set<std::string> defines;        // upper-case predefined names
  std::vector<std::string> preincludes;
  std::vector<std::string> includeFolders;  // for unquoted INCLUDE names, in order
  // Error places its message here, so it is meant for the assembling phase; outside AssembleLines
  // the index is -1.
  int lineIndex = -1;  // the line being assembled
  Expr expr;           // reused for each operand
  bool assembled = false;

  // ---- reporting ----
  void ErrorAt(int index, std::string text) {
    AsmDiagnostic d;
    // A negative index gives a message without file and line, which SortErrors puts in front.
    if (index >= 0) {
      d.file = files[lines[index].file];
      d.line = lines[index].number;
    }
    d.text = std::move(text);
    errors.push_back(std::move(d));
    errorOrder.push_back(index < 0 ? 0 : static_cast<size_t>(index));
  }
  void Error(std::string text) { ErrorAt(lineIndex, std::move(text)); }
  // For places that have no entry in `lines`, such as an ENDIF line. The current line count sorts
  // the message behind the lines read so far.
  void FileError(const std::string& file, int line, std::string text) {
    errors.push_back({file, line, std::move(text)});
    errorOrder.push_back(lines.size());
  }

  // ---- symbols ----
  const std::string& Upper(string_view name) {
    // The shared buffer is overwritten by each call, so the returned reference is good only until
    // the next Upper, FindSymbol or DeclareSymbol. A caller that needs the key longer copies it or
    // finishes its lookups first.
    key.assign(name);
    for (char& c : key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return key;
  }
  int FindSymbol(string_view name) {
    const auto found = symbolIds.find(Upper(name));
    return found == symbolIds.end() ? -1 : found->second;
  }
  // Returns the id of the name and adds it as Declared when it is new. Adding can move `symbols`,
  // so a reference to a symbol must not be held across this call.
  int DeclareSymbol(string_view name) {
    const auto [it, added] = symbolIds.emplace(Upper(name), static_cast<int>(symbols.size()));
    if (added) {
      Symbol s;
      s.name.assign(name);
      symbols.push_back(std::move(s));
    }
    return it->second;
  }

  // ---- phase 1: reading lines ----
  bool LoadFile(const std::string& path, int depth, int fromLine);
  void SplitLines(int file, const std::string& text, int depth);
  // Inside Impl this method's name hides the struct of the same name, hence the word `struct`
  // where the type is meant.
  bool Conditional(int file, int number, string_view text, std::vector<struct Conditional>* open);
  bool RecordMacro(int file, int number, string_view text, Macro** recording);
  void ExpandMacro(int file, int number, const Line& line, const Macro& macro, int depth);
  bool LoadPreincludes();
  void ParseLine(int file, int number, string_view text, int depth);
  bool IsOperation(string_view word);
  void Include(int file, string_view operand, int depth);
  std::string FindInIncludeFolders(const std::string& name) const;
  void DeclareNames(const Line& line);

  // ---- phase 2: assembling ----
  void AssembleLines();
  void AssembleLine(const Line& line);
  Symbol* Definable(string_view name);
  void DefineLabel(string_view name);
  void DoDirective(Directive d, const Line& line);
  void DoSection(const Line& line);
  void DoNameList(string_view operand, bool isPublic);
  void DoEquate(const Line& line);
  void DoData(string_view operand, uint8_t size);
  void DoReserve(string_view operand);
  void DoInstruction(const AsmInstruction& ins, string_view operand);
  void DoBitBranch(const AsmInstruction& ins, string_view operand);
  AsmMode ChooseMode(const AsmInstruction& ins, Form form);

  // ---- expressions ----
  bool ParseExpr(string_view text, Expr* out);
  bool ParseBinary(string_view text, size_t* pos, Expr* out, int level);
  bool ParseUnary(string_view text, size_t* pos, Expr* out, int depth = 0);
  // False when a symbol is not known yet; `error` set when the value is
  // not one the format can carry.
  bool Evaluate(const Expr& e, Value* value, std::string* error);
  int FirstUnknown(const Expr& e) const;

  // ---- fields ----
  void Emit(uint8_t byte) { sections[current].bytes.push_back(byte); }
  uint32_t Offset() const { return static_cast<uint32_t>(sections[current].bytes.size()); }
  void Field(const Expr& e, uint8_t size, FieldKind kind, uint32_t pcAfter);
  bool PutField(int section, uint32_t offset, uint8_t size, FieldKind kind, uint32_t pcAfter,
                const Value& v, std::string* error);
  bool FitsByte(const Expr& e);

  // ---- the end ----
  void ResolveEquates();
  void ResolveFixups();
  void CheckPublics();
  void Finish();
  void NumberSymbols(uint32_t* locals, uint32_t* globals);
  void AddSections(C_ElfWriter& writer);
  void AddSymbols(C_ElfWriter& writer);
  void AddRelocations(C_ElfWriter& writer, C_ElfExpr& expressions);
  bool Write(const std::string& objectPath);
  void SortErrors();
};

// ---------------------------------------------------------------------------
// Phase 1: the lines of the file and its includes, and the declared names.

bool C_AsmAssembler::Impl::LoadFile(const std::string& path, int depth, int fromLine) {
  auto text = std::make_unique<std::string>();
  if (!platform::ReadWholeFile(path, text.get())) {
    // A missing include is reported at its INCLUDE line; the source and the preincludes have no
    // such line, pass -1 and are named themselves.
    if (fromLine >= 0) {
      ErrorAt(fromLine, "cannot open the include file " + path);
    } else {
      FileError(path, 0, "cannot open the file");
    }
    return false;
  }
  files.push_back(path);
  texts.push_back(std::move(text));
  // Nested includes add to `texts` and `files` during this call. The reference passed here stays
  // good because it leads to the heap string, not into the vector.
  SplitLines(static_cast<int>(files.size() - 1), *texts.back(), depth);
  return true;
}

// Passes each line through a fixed order of filters: conditionals, macro recording, then
// ParseLine. `open` and `recording` are local, so a conditional block or a macro body must end in
// the file that began it.
void C_AsmAssembler::Impl::SplitLines(int file, const std::string& text, int depth) {
  string_view rest(text);
  int number = 0;
  std::vector<struct Conditional> open;
  Macro* recording = nullptr;
  int recordingFrom = 0;
  while (!rest.empty()) {
    const size_t end = rest.find('\n');
    const string_view line = rest.substr(0, end);
    rest = end == string_view::npos ? string_view() : rest.substr(end + 1);
    ++number;
    // A lone CR would hide the lines it separates in the one before it.
    if (FindLoneCr(line) != string_view::npos) {
      FileError(files[file], number, kLoneCrReason);
      continue;
    }
    // Conditionals go first, so a skipped branch records no macro, and an IFDEF within a macro
    // body is decided once, when the body is recorded, not at each call.
    if (Conditional(file, number, line, &open)) continue;
    if (!recording && RecordMacro(file, number, line, &recording)) {
      recordingFrom = number;
      continue;
    }
    if (recording) {
      // While a body is recorded, RecordMacro claims nothing but ENDM; other lines, even one with
      // MACRO, are copied into the body.
      if (!RecordMacro(file, number, line, &recording)) recording->body.emplace_back(line);
      continue;
    }
    ParseLine(file, number, line, depth);
  }
  if (recording) FileError(files[file], recordingFrom, "MACRO without ENDM");
  if (!open.empty()) FileError(files[file], number, "IFDEF without ENDIF");
}

// The first word of a line and what follows it, trimmed.
static std::pair<string_view, string_view> FirstWord(string_view text) {
  text = Trim(text);
  size_t end = 0;
  while (end < text.size() && !IsBlank(text[end]) && text[end] != ';') ++end;
  // Ending the word at ';' as well lets "ENDIF;done" be recognised.
  return {text.substr(0, end), Trim(text.substr(end))};
}

// IFDEF/IFNDEF name, ELSE and ENDIF. True when the line belongs to the
// conditionals: either one of their own lines or a line of a branch that
// is not assembled, which is skipped without being looked at further (a
// false branch may hold anything, an unterminated string included).
bool C_AsmAssembler::Impl::Conditional(int file, int number, string_view text,
                                       std::vector<struct Conditional>* open) {
  // The innermost block is enough to look at: a block opened in a skipped branch is itself pushed
  // as inactive, so the state carries inward.
  const bool active = open->empty() || open->back().active;
  auto [word, rest] = FirstWord(text);
  if (EqualsNoCase(word, "IFDEF") || EqualsNoCase(word, "IFNDEF")) {
    const string_view name = FirstWord(rest).first;
    if (active && !IsName(name)) FileError(files[file], number, std::string(word) + " needs a name");
    const std::string& upper = Upper(name);
    // A symbol counts once a line above has declared it, so the answer depends on the reading
    // order; a label further down does not count yet.
    const bool defined = defines.count(upper) || symbolIds.count(upper);
    // One comparison serves both words: with X unknown, IFNDEF X gives false == false and its
    // branch is taken. A block in a skipped branch is pushed too, so that its ENDIF closes it and
    // not the block around it.
    open->push_back({active, active && (defined == EqualsNoCase(word, "IFDEF")), false});
    return true;
  }
  if (EqualsNoCase(word, "ELSE") || EqualsNoCase(word, "ENDIF")) {
    if (open->empty()) {
      FileError(files[file], number, std::string(word) + " without IFDEF");
      return true;
    }
    if (EqualsNoCase(word, "ENDIF")) {
      open->pop_back();
    } else if (open->back().seenElse) {
      // A repeated ELSE does not switch the branch again, and it is reported only where the
      // surrounding lines are assembled.
      if (open->back().outerActive) FileError(files[file], number, "a second ELSE");
    } else {
      open->back().seenElse = true;
      // Without outerActive, the ELSE of a nested block would bring lines of a skipped branch back
      // to life.
      open->back().active = open->back().outerActive && !open->back().active;
    }
    return true;
  }
  return !active;
}

// "name MACRO [params]" starts recording a macro's body; "ENDM" ends it.
// True for either line.
bool C_AsmAssembler::Impl::RecordMacro(int file, int number, string_view text, Macro** recording) {
  auto [word, rest] = FirstWord(text);
  if (*recording) {
    if (!EqualsNoCase(word, "ENDM")) return false;
    *recording = nullptr;
    return true;
  }
  // Both "name MACRO" and "name: MACRO" are accepted.
  if (!word.empty() && word.back() == ':') word.remove_suffix(1);
  auto [op, params] = FirstWord(rest);
  if (!EqualsNoCase(op, "MACRO")) return false;
  if (!IsName(word)) {
    FileError(files[file], number, "MACRO needs a name");
    // The body is still recorded, under this name, so that its lines up to ENDM are not assembled
    // as ordinary code.
    word = "?";
  }
  Macro& macro = macros[std::string(Upper(word))];
  // A second definition replaces the first for the calls that follow; calls already read have been
  // expanded.
  macro = Macro{};
  ForEachItem(params, [&](string_view param) {
    if (IsName(param)) {
      macro.params.push_back(Upper(param));
    } else {
      FileError(files[file], number, "a macro parameter must be a name");
    }
  });
  *recording = &macro;
  return true;
}

// The lines of the macro's body, each parameter word replaced by its
// argument, take the place of the call; a label of the call stays.
void C_AsmAssembler::Impl::ExpandMacro(int file, int number, const Line& line, const Macro& macro,
                                       int depth) {
  // ParseLine has just stored the call as the last line, so the messages below point at it.
  const int index = static_cast<int>(lines.size() - 1);
  if (depth >= kMaxIncludeDepth) {
    ErrorAt(index, "macros nest deeper than " + std::to_string(kMaxIncludeDepth) + " calls");
    return;
  }
  std::vector<std::string> args;
  ForEachItem(line.operand, [&](string_view arg) { args.emplace_back(arg); });
  // Fewer arguments than parameters are allowed; a parameter without an argument is replaced by
  // nothing.
  if (args.size() > macro.params.size()) {
    ErrorAt(index, "too many arguments for the macro " + std::string(line.op));
    return;
  }
  // With parameter P and argument Tab, the body line "LDA #.LOW.P" is read as the words LDA, LOW
  // and P with the other characters copied between them, and becomes "LDA #.LOW.Tab".
  for (const std::string& body : macro.body) {
    auto text = std::make_unique<std::string>();
    for (size_t i = 0; i < body.size();) {
      // '.' parts words here, so that ".LOW.param" takes its argument.
      if (!IsNameStart(body[i]) || body[i] == '.') {
        text->push_back(body[i++]);
        continue;
      }
      size_t end = i + 1;
      while (end < body.size() && IsNameChar(body[end]) && body[end] != '.') ++end;
      const string_view word(body.data() + i, end - i);
      const auto param = std::find(macro.params.begin(), macro.params.end(), Upper(word));
      if (param == macro.params.end()) {
        text->append(word);
      } else {
        const size_t at = static_cast<size_t>(param - macro.params.begin());
        if (at < args.size()) text->append(args[at]);
      }
      i = end;
    }
    // The text must join `texts` first, as ParseLine stores views of it. The new lines carry the
    // call's file and number, so an error within the body is shown at the call.
    texts.push_back(std::move(text));
    ParseLine(file, number, *texts.back(), depth + 1);
  }
}

bool C_AsmAssembler::Impl::LoadPreincludes() {
  // These files are read ahead of the source because ParseLine expands only macros it already
  // knows. The first one that cannot be read ends the run.
  for (const std::string& path : preincludes) {
    if (!LoadFile(path, 1, -1)) return false;
  }
  return true;
}

bool C_AsmAssembler::Impl::IsOperation(string_view word) {
  // The answer depends on the macros read so far: a word in the first column can be a label above
  // a macro's definition and a call below it.
  const std::string& upper = Upper(word);
  return Directives().count(upper) || FindInstruction(upper) || macros.count(upper);
}

// Splits a line into label, operation and operands. A ';' outside quotes
// ends the line.
void C_AsmAssembler::Impl::ParseLine(int file, int number, string_view text, int depth) {
  bool quoted = false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '"') quoted = !quoted;
    if (text[i] == ';' && !quoted) {
      text = text.substr(0, i);
      break;
    }
  }
  Line line{file, number, {}, {}, {}};
  // Noted before trimming, because the column decides: "Loop" alone in the first column is a
  // label, while an indented "Loop" is taken for an operation. A colon after the word makes it a
  // label in either place.
  const bool atStart = !text.empty() && !IsBlank(text[0]);
  text = Trim(text);
  if (text.empty()) return;
  size_t end = 0;
  while (end < text.size() && IsNameChar(text[end])) ++end;
  string_view first = text.substr(0, end);
  string_view rest = Trim(text.substr(end));
  const int index = static_cast<int>(lines.size());
  // Stored before it is parsed, so that ErrorAt finds its file and number; the parts are written
  // back below.
  lines.push_back(line);
  if (first.empty() || !IsNameStart(first[0])) {
    ErrorAt(index, "a line must begin with a label or an operation");
    return;
  }
  if (!rest.empty() && rest[0] == ':') {
    line.label = first;
    rest = Trim(rest.substr(1));
  } else if (atStart && !IsOperation(first)) {
    line.label = first;
  } else {
    // An operation, unless an operation follows it ("X EQU 5", "V DS 2").
    size_t next = 0;
    while (next < rest.size() && IsNameChar(rest[next])) ++next;
    // The second word decides here: an indented "V DS 2" has label V, because DS is an operation
    // and V is not. The EQU test that follows does not ask about the first word, so an equate may
    // even bear an instruction's name.
    if (next > 0 && (next == rest.size() || IsBlank(rest[next])) && IsOperation(rest.substr(0, next)) &&
        !IsOperation(first)) {
      line.label = first;
    } else if (next > 0 && EqualsNoCase(rest.substr(0, next), "EQU")) {
      line.label = first;
    }
  }
  if (!line.label.empty()) {
    size_t n = 0;
    while (n < rest.size() && IsNameChar(rest[n])) ++n;
    first = rest.substr(0, n);
    rest = Trim(rest.substr(n));
  }
  line.op = first;
  line.operand = rest;
  lines[index] = line;
  // Macros are looked up first, so a macro takes the place of a directive or instruction of the
  // same name.
  const auto macro = line.op.empty() ? macros.end() : macros.find(Upper(line.op));
  if (macro != macros.end()) {
    // With operation and operand cleared, assembling only defines the label, at the first byte of
    // the expansion. ExpandMacro gets the local copy, which keeps the operands and does not move
    // when `lines` grows.
    lines[index].op = {};
    lines[index].operand = {};
    DeclareNames(lines[index]);
    ExpandMacro(file, number, line, macro->second, depth);
  } else if (!line.op.empty() && EqualsNoCase(line.op, "INCLUDE")) {
    Include(file, rest, depth);
  } else {
    DeclareNames(line);
  }
}

// Runs while lines are read, so that labels, equates and the names of PUBLIC and EXTERN are known
// before the first expression is parsed. Without it ParseUnary would reject a forward reference as
// undefined.
void C_AsmAssembler::Impl::DeclareNames(const Line& line) {
  const std::string& upper = Upper(line.op);
  // This lookup must precede DeclareSymbol, which overwrites the buffer behind `upper`.
  const auto d = Directives().find(upper);
  const Directive directive = d == Directives().end() ? Directive::Ignored : d->second;
  const bool isDirective = d != Directives().end();
  // The label of SECTION names a section and does not become a symbol.
  if (!line.label.empty() && !(isDirective && directive == Directive::Section)) {
    DeclareSymbol(line.label);
  }
  if (isDirective && (directive == Directive::Extern || directive == Directive::Public)) {
    ForEachItem(line.operand, [this](string_view name) {
      if (IsName(name)) DeclareSymbol(name);
    });
  }
}

// The first include folder that holds the file; empty when none does.
std::string C_AsmAssembler::Impl::FindInIncludeFolders(const std::string& name) const {
  for (const std::string& folder : includeFolders) {
    std::string path = folder;
    if (!path.empty() && path.back() != '/' && path.back() != '\\') path += '/';
    path += name;
    if (platform::FileExists(path)) return path;
  }
  return {};
}

// INCLUDE "path": the file's lines take the place of the INCLUDE line. An
// unquoted name is looked for in the include folders, in their order.
void C_AsmAssembler::Impl::Include(int file, string_view operand, int depth) {
  const int index = static_cast<int>(lines.size() - 1);
  const bool quoted = operand.size() >= 2 && operand.front() == '"' && operand.back() == '"';
  std::string path(quoted ? operand.substr(1, operand.size() - 2) : operand);
  // A blank or stray quote in an unquoted name is refused rather than searched for; a quoted path
  // may hold blanks.
  if (path.empty() || (!quoted && (path.find_first_of(" \t\"") != std::string::npos))) {
    ErrorAt(index, "INCLUDE needs a quoted path or a file name");
    return;
  }
  if (depth >= kMaxIncludeDepth) {
    ErrorAt(index, "includes nest deeper than " + std::to_string(kMaxIncludeDepth) + " files");
    return;
  }
  if (!quoted) {
    const std::string found = FindInIncludeFolders(path);
    if (found.empty()) {
      ErrorAt(index, "the include file " + path + " is in none of the include folders");
      return;
    }
    path = found;
  } else if (path[0] != '/') {
    // A relative quoted path starts at the folder of the file that holds the INCLUDE: in
    // "a/b.inc", the path "c.inc" is read as "a/c.inc".
    const std::string& from = files[file];
    const size_t slash = from.rfind('/');
    if (slash != std::string::npos) path = from.substr(0, slash + 1) + path;
  }
  // Each file is assembled once, as the translator includes each once.
  if (std::find(files.begin(), files.end(), path) != files.end()) {
    // Paths are compared as text. This also stops a file that includes itself by the same path,
    // since LoadFile records a path before it reads the lines.
    ErrorAt(index, "the file " + path + " is included already");
    return;
  }
  LoadFile(path, depth + 1, index);
}

// ---------------------------------------------------------------------------
// Expressions.

bool C_AsmAssembler::Impl::ParseExpr(string_view text, Expr* out) {
  // The caller may pass an Expr used before, so what the last operand left is cleared first.
  out->terms.clear();
  out->byteOp = false;
  out->shift = 0;
  text = Trim(text);
  if (!text.empty() && text[0] == '.') {
    size_t n = 1;
    while (n < text.size() && text[n] != '.' && IsNameChar(text[n])) ++n;
    // Only a word closed by a second dot and known to ByteOperator is cut off; otherwise the text
    // stays whole, as a name may begin with a dot.
    if (n < text.size() && text[n] == '.' &&
        ByteOperator(Upper(text.substr(0, n + 1)), &out->shift)) {
      // The operator covers the whole expression: ".HIGH.Tab+1" is the high byte of Tab+1, not the
      // high byte of Tab plus one.
      out->byteOp = true;
      text = Trim(text.substr(n + 1));
    }
  }
  if (text.empty()) {
    Error("an expression is missing");
    return false;
  }
  size_t pos = 0;
  if (!ParseBinary(text, &pos, out, 0)) return false;
  while (pos < text.size() && IsBlank(text[pos])) ++pos;
  // ParseBinary stops at the first thing that is not an operator, so "1 2" leaves "2" over and is
  // refused here.
  if (pos != text.size()) {
    Error("unexpected '" + std::string(text.substr(pos)) + "' in an expression");
    return false;
  }
  return true;
}

// Level 0 is a sum of products, level 1 a product of unary terms; the
// operators of a level are left-associative.
bool C_AsmAssembler::Impl::ParseBinary(string_view text, size_t* pos, Expr* out, int level) {
  static const struct {
    char first, second;
    Term::Op firstOp, secondOp;
  } kLevels[] = {{'+', '-', Term::Add, Term::Sub}, {'*', '/', Term::Mul, Term::Div}};
  const auto& ops = kLevels[level];
  auto operand = [&] { return level == 0 ? ParseBinary(text, pos, out, 1) : ParseUnary(text, pos, out); };
  if (!operand()) return false;
  for (;;) {
    while (*pos < text.size() && IsBlank(text[*pos])) ++*pos;
    if (*pos >= text.size() || (text[*pos] != ops.first && text[*pos] != ops.second)) return true;
    const Term::Op op = text[*pos] == ops.first ? ops.firstOp : ops.secondOp;
    ++*pos;
    if (!operand()) return false;
    // The operator goes out right after its second operand, which groups from the left: "8-2-1"
    // becomes 8 2 Sub 1 Sub, giving 5 and not 7.
    out->terms.push_back({op, 0});
  }
}

bool C_AsmAssembler::Impl::ParseUnary(string_view text, size_t* pos, Expr* out, int depth) {
  while (*pos < text.size() && IsBlank(text[*pos])) ++*pos;
  if (depth > kMaxUnaryDepth) {
    Error("an expression nests too deep");
    return false;
  }
  if (*pos >= text.size()) {
    Error("an expression ends too early");
    return false;
  }
  const char c = text[*pos];
  if (c == '-' || c == '+') {
    ++*pos;
    if (!ParseUnary(text, pos, out, depth + 1)) return false;
    if (c == '-') out->terms.push_back({Term::Neg, 0});
    return true;
  }
  if (c == '$') {
    size_t end = *pos + 1;
    int64_t v = 0;
    while (end < text.size() && HexDigit(text[end]) >= 0) {
      if (v > 0xFFFFFFFll) {
        Error("the number " + std::string(text.substr(*pos, end + 1 - *pos)) + " is too large");
        return false;
      }
      v = v * 16 + HexDigit(text[end++]);
    }
    // "$" alone has no digits, and in "$1G" a name character follows them; neither is cut short to
    // a valid number.
    if (end == *pos + 1 || (end < text.size() && IsNameChar(text[end]))) {
      Error("bad hexadecimal number '" + std::string(text.substr(*pos)) + "'");
      return false;
    }
    out->terms.push_back({Term::Number, v});
    *pos = end;
    return true;
  }
  size_t end = *pos;
  while (end < text.size() && IsNameChar(text[end])) ++end;
  const string_view word = text.substr(*pos, end - *pos);
  if (word.empty()) {
    Error(std::string("unexpected '") + c + "' in an expression");
    return false;
  }
  *pos = end;
  int64_t v = 0;
  // A leading digit makes the word a number whatever symbols exist, so "0FFH" is 255 even where a
  // symbol FFH is declared.
  if (std::isdigit(static_cast<unsigned char>(word[0]))) {
    if (ParseHexWithH(word, &v)) {
      out->terms.push_back({Term::Number, v});
      return true;
    }
    for (char d : word) {
      // v is tested before each step, so v * 10 + 9 stays far within 64 bits; the test after the
      // loop catches what the last digit added. 4294967295 passes, 4294967296 does not.
      if (!std::isdigit(static_cast<unsigned char>(d)) || v > 0xFFFFFFFFll) {
        Error("bad number '" + std::string(word) + "'");
        return false;
      }
      v = v * 10 + (d - '0');
    }
    if (v > 0xFFFFFFFFll) {
      Error("bad number '" + std::string(word) + "'");
      return false;
    }
    out->terms.push_back({Term::Number, v});
    return true;
  }
  // A name declared anywhere in the file is that symbol; only otherwise is
  // a word like "FFH" a number.
  const int id = FindSymbol(word);
  if (id >= 0) {
    out->terms.push_back({Term::Sym, id});
    return true;
  }
  if (ParseHexWithH(word, &v)) {
    out->terms.push_back({Term::Number, v});
    return true;
  }
  Error("undefined symbol '" + std::string(word) + "'");
  return false;
}

namespace {

// A byte operator's result (from an equate) taking part in arithmetic: a
// constant becomes its byte; an address under an operator cannot go on.
bool Plain(Value* v, std::string* error) {
  if (!v->byteOp) return true;
  if (v->Relocatable()) {
    *error = "a byte of an address cannot take part in arithmetic";
    return false;
  }
  // With H EQU .HIGH.1234H, the expression H+1 uses 12H and gives 13H. Clearing the operator keeps
  // it from being applied a second time to the result.
  v->number = v->Constant();
  v->byteOp = false;
  v->shift = 0;
  return true;
}

// Leaves a op b in `a` and tracks the base as well: an address plus a constant stays an address,
// while the difference of two addresses with one base is a constant. Labels at 30H and 10H of a
// section differ by 20H wherever the linker puts that section.
bool Combine(Term::Op op, Value* a, const Value& b, std::string* error) {
  switch (op) {
    case Term::Add:
      if (a->Relocatable() && b.Relocatable()) {
        *error = "two addresses cannot be added";
        return false;
      }
      // An address on the right hands its base to the left, so "4+Tab" means the same as "Tab+4".
      if (b.Relocatable()) {
        a->section = b.section;
        a->external = b.external;
      }
      a->number += b.number;
      return true;
    case Term::Sub:
      if (b.Relocatable()) {
        // Comparing both fields also admits an external minus the same external.
        if (a->section != b.section || a->external != b.external) {
          *error = "only addresses of one section can be subtracted";
          return false;
        }
        a->section = a->external = -1;
      }
      a->number -= b.number;
      return true;
    case Term::Mul:
    case Term::Div:
      if (a->Relocatable() || b.Relocatable()) {
        *error = "an address cannot be multiplied or divided";
        return false;
      }
      if (op == Term::Div && b.number == 0) {
        *error = "division by zero";
        return false;
      }
      // The quotient is cut toward zero: -7/2 gives -3.
      a->number = op == Term::Mul ? a->number * b.number : a->number / b.number;
      return true;
    default:
      return false;
  }
}

// Combines and keeps the result within 32 bits (so the next operation
// cannot overflow either).
bool CombineInRange(Term::Op op, Value* a, const Value& b, std::string* error) {
  if (!Combine(op, a, b, error)) return false;
  if (a->number <= -kValueLimit || a->number >= kValueLimit) {
    *error = "a value goes past 32 bits";
    return false;
  }
  return true;
}

}  // namespace

bool C_AsmAssembler::Impl::Evaluate(const Expr& e, Value* value, std::string* error) {
  // A term pushes at most one value, so as many slots as there are terms are enough for the stack.
  Value stack[32];
  std::vector<Value> deep;
  Value* top = stack;
  // Expressions deeper than the small stack are rare: they use the heap.
  if (e.terms.size() > 32) {
    deep.resize(e.terms.size());
    top = deep.data();
  }
  Value* const base = top;
  for (const Term& t : e.terms) {
    switch (t.op) {
      case Term::Number:
        *top++ = Value{t.value};
        break;
      case Term::Sym: {
        const Symbol& s = symbols[static_cast<size_t>(t.value)];
        // An external contributes its id and number 0. A name only declared, or an equate still
        // waiting, ends the evaluation with `error` left empty, which Field and DoEquate take as
        // the sign to try again at the end.
        if (s.kind == SymKind::External) {
          Value v;
          v.external = static_cast<int32_t>(t.value);
          *top++ = v;
        } else if (s.kind == SymKind::Label || (s.kind == SymKind::Equate && !s.pending)) {
          *top++ = s.value;
        } else {
          return false;
        }
        break;
      }
      case Term::Neg:
        if (!Plain(top - 1, error)) return false;
        if (top[-1].Relocatable()) {
          *error = "an address cannot be negated";
          return false;
        }
        top[-1].number = -top[-1].number;
        break;
      default:
        // `top` points one past the last value: after this step it is the right operand, and top -
        // 1 is the left one, which takes the result.
        --top;
        if (!Plain(top - 1, error) || !Plain(top, error)) return false;
        if (!CombineInRange(t.op, top - 1, *top, error)) return false;
        break;
    }
  }
  *value = base[0];
  // The operator is applied last, to the finished value. A byteOp already present can only come
  // from a symbol standing alone, since arithmetic clears it in Plain.
  if (e.byteOp) {
    if (value->byteOp) {
      *error = "byte operators cannot be nested";
      return false;
    }
    value->byteOp = true;
    value->shift = e.shift;
  }
  return true;
}

int C_AsmAssembler::Impl::FirstUnknown(const Expr& e) const {
  // Tests for the same states that make Evaluate give up without an error. After such a failure a
  // symbol is always found, and the callers rely on that when they use the result as an index.
  for (const Term& t : e.terms) {
    if (t.op != Term::Sym) continue;
    const Symbol& s = symbols[static_cast<size_t>(t.value)];
    if (s.kind == SymKind::Declared || s.pending) return static_cast<int>(t.value);
  }
  return -1;
}

// ---------------------------------------------------------------------------
// Fields.

namespace {

// The range a constant field takes, by its kind and size.
bool InRange(FieldKind kind, uint8_t size, int64_t v) {
  switch (kind) {
    case kFieldZp:
      return v >= 0 && v <= 0xFF;
    case kFieldAbs:
      return v >= 0 && v <= kMaxAddress;
    // Data and immediates may be written signed or unsigned: in a byte, -1 and 255 are both stored
    // as FFH, while 256 and -129 are refused.
    default:
      if (size == 4) return v >= INT32_MIN && v <= UINT32_MAX;
      return size == 1 ? v >= -128 && v <= 0xFF : v >= -32768 && v <= 0xFFFF;
  }
}

}  // namespace

// Fills bytes that Field has already emitted, either at once or later for a fixup. It hands the
// reason back instead of reporting it, because only the caller knows which line the message
// belongs to.
bool C_AsmAssembler::Impl::PutField(int section, uint32_t offset, uint8_t size, FieldKind kind,
                                    uint32_t pcAfter, const Value& v, std::string* error) {
  uint8_t* at = sections[section].bytes.data() + offset;
  if (kind == kFieldBranch) {
    // A plain number has section -1 and is refused too: its distance is not known until the
    // section has its place.
    if (v.external >= 0 || v.section != section || v.byteOp) {
      *error = "a branch must go to a label of its own section";
      return false;
    }
    // The distance counts from the end of the instruction. A two-byte branch at offset 10H to
    // itself has pcAfter 12H, so the distance is -2 and the byte FEH.
    const int64_t distance = v.number - static_cast<int64_t>(pcAfter);
    if (distance < -128 || distance > 127) {
      *error = "the branch target is " + std::to_string(distance) + " bytes away (-128..127)";
      return false;
    }
    at[0] = static_cast<uint8_t>(distance);
    return true;
  }
  if (v.Relocatable() && size == 4) {
    // The object format relocates bytes and words only.
    *error = "DL takes a constant";
    return false;
  }
  if (v.Relocatable()) {
    relocations.push_back({section, offset, size, v});
    return true;
  }
  const int64_t c = v.Constant();
  if (!InRange(kind, size, c)) {
    *error = "the value " + std::to_string(c) + " does not fit the field";
    return false;
  }
  at[0] = static_cast<uint8_t>(c);
  // The low byte comes first: 1234H in a word is stored as 34H 12H.
  for (uint8_t i = 1; i < size; ++i) at[i] = static_cast<uint8_t>(c >> (8 * i));
  return true;
}

// Emits a field of `size` bytes for the expression: its value now, or a
// fixup for the end.
void C_AsmAssembler::Impl::Field(const Expr& e, uint8_t size, FieldKind kind, uint32_t pcAfter) {
  // The bytes are made before the value is known, since PutField writes in place and the offsets
  // of later labels depend on the size being settled now.
  const uint32_t offset = Offset();
  for (uint8_t i = 0; i < size; ++i) Emit(0);
  Value v;
  std::string error;
  if (Evaluate(e, &v, &error)) {
    if (!PutField(current, offset, size, kind, pcAfter, v, &error)) Error(error);
  } else if (!error.empty()) {
    Error(error);
  } else {
    // An empty error means a symbol without a value, so the field waits. The line index goes
    // along, as the loop over the lines is over when the fixup is resolved.
    fixups.push_back({current, offset, size, kind, pcAfter, lineIndex, e});
  }
}

// True when the operand's value is known here to fit in a byte: a constant
// up to 0xFF, or a byte operator's result.
bool C_AsmAssembler::Impl::FitsByte(const Expr& e) {
  // The answer fixes the instruction's length for good. A symbol not known yet, or an address
  // within a section, counts as not fitting; a forward reference that has an absolute form
  // therefore keeps it, even if the value proves to be small.
  if (e.byteOp) return true;
  Value v;
  std::string error;
  if (!Evaluate(e, &v, &error)) return false;
  return v.byteOp || (!v.Relocatable() && v.number >= 0 && v.number <= 0xFF);
}

// ---------------------------------------------------------------------------
// Phase 2: assembling.

void C_AsmAssembler::Impl::AssembleLines() {
  // These three exist from the start in this order, and bytes before the first SECTION line go to
  // CODE.
  sections = {{"CODE", {}}, {"DATA", {}}, {"PAGE0", {}}};
  current = 0;
  // The loop counter is the member itself, because Error reads it to place a message.
  for (lineIndex = 0; lineIndex < static_cast<int>(lines.size()); ++lineIndex) {
    AssembleLine(lines[static_cast<size_t>(lineIndex)]);
  }
  lineIndex = -1;
}

void C_AsmAssembler::Impl::AssembleLine(const Line& line) {
  if (line.op.empty()) {
    if (!line.label.empty()) DefineLabel(line.label);
    return;
  }
  const std::string& upper = Upper(line.op);
  const auto d = Directives().find(upper);
  if (d != Directives().end()) {
    // EQU gives its label a value of its own and SECTION takes it as a section name. For the other
    // directives it marks the current offset, so it is defined before DoDirective emits anything.
    if (!line.label.empty() && d->second != Directive::Equ && d->second != Directive::Section) {
      DefineLabel(line.label);
    }
    DoDirective(d->second, line);
    return;
  }
  // Looked up before DefineLabel runs, which overwrites the buffer behind `upper`.
  const AsmInstruction* ins = FindInstruction(upper);
  // The label is defined even when the operation is unknown, so that lines which use it do not add
  // errors of their own.
  if (!line.label.empty()) DefineLabel(line.label);
  if (!ins) {
    Error("unknown operation '" + std::string(line.op) + "'");
    return;
  }
  DoInstruction(*ins, line.operand);
}

// The symbol of that name, when it may be defined here; otherwise null,
// with the reason reported.
Symbol* C_AsmAssembler::Impl::Definable(string_view name) {
  Symbol& s = symbols[static_cast<size_t>(DeclareSymbol(name))];
  if (s.kind == SymKind::External) {
    Error("'" + s.name + "' is declared external and cannot be defined here");
    return nullptr;
  }
  if (s.kind != SymKind::Declared) {
    // Labels and equates get their line together with their kind, so the index is valid here.
    const Line& first = lines[static_cast<size_t>(s.line)];
    const std::string where = first.file == lines[static_cast<size_t>(lineIndex)].file
                                  ? "line " + std::to_string(first.number)
                                  : files[static_cast<size_t>(first.file)] + "(" +
                                        std::to_string(first.number) + ")";
    Error("'" + std::string(name) + "' is defined twice (first at " + where + ")");
    return nullptr;
  }
  return &s;
}

void C_AsmAssembler::Impl::DefineLabel(string_view name) {
  Symbol* s = Definable(name);
  if (!s) return;
  // The object carries the spelling of the definition, not that of an earlier PUBLIC or forward
  // mention.
  s->name.assign(name);
  s->kind = SymKind::Label;
  s->value = Value{};
  s->value.number = Offset();
  s->value.section = current;
  s->line = lineIndex;
}

void C_AsmAssembler::Impl::DoDirective(Directive d, const Line& line) {
  switch (d) {
    case Directive::Ignored:
    case Directive::Include:  // read in with the lines
      return;
    case Directive::Section:
      DoSection(line);
      return;
    case Directive::Ends:
      if (sectionStack.empty()) {
        Error("ENDS without a SECTION");
        return;
      }
      current = sectionStack.back();
      sectionStack.pop_back();
      return;
    case Directive::Public:
    case Directive::Extern:
      DoNameList(line.operand, d == Directive::Public);
      return;
    case Directive::Equ:
      DoEquate(line);
      return;
    case Directive::Db:
      DoData(line.operand, 1);
      return;
    case Directive::Dw:
      DoData(line.operand, 2);
      return;
    case Directive::Dl:
      DoData(line.operand, 4);
      return;
    case Directive::Ds:
      DoReserve(line.operand);
      return;
  }
}

void C_AsmAssembler::Impl::DoSection(const Line& line) {
  // Both "CODE: SECTION" and "SECTION CODE" are accepted.
  const string_view name = line.label.empty() ? line.operand : line.label;
  if (!IsName(name)) {
    Error("SECTION needs a name: 'name: SECTION'");
    return;
  }
  // Pushed before the search, so that the matching ENDS finds its entry even when no further
  // section can be made.
  sectionStack.push_back(current);
  for (size_t i = 0; i < sections.size(); ++i) {
    if (EqualsNoCase(sections[i].name, name)) {
      // A section opened again goes on where its bytes ended.
      current = static_cast<int>(i);
      return;
    }
  }
  if (sections.size() >= static_cast<size_t>(C_ElfWriter::kMaxCodeSections)) {
    Error("too many sections");
    return;
  }
  sections.push_back({std::string(name), {}});
  current = static_cast<int>(sections.size() - 1);
}

void C_AsmAssembler::Impl::DoNameList(string_view operand, bool isPublic) {
  if (Trim(operand).empty()) {
    Error(isPublic ? "PUBLIC needs a name" : "EXTERN needs a name");
    return;
  }
  ForEachItem(operand, [this, isPublic](string_view name) {
    if (!IsName(name)) {
      Error("'" + std::string(name) + "' is not a name");
      return;
    }
    Symbol& s = symbols[static_cast<size_t>(DeclareSymbol(name))];
    if (isPublic) {
      // PUBLIC may stand before or after the definition, so it only sets a flag and CheckPublics
      // judges at the end. The line is noted only where none is, which keeps the place of a
      // definition for later messages.
      s.isPublic = true;
      if (s.line < 0) s.line = lineIndex;
    } else if (s.kind == SymKind::Label || s.kind == SymKind::Equate) {
      Error("'" + s.name + "' is defined in this file and cannot be external");
    } else {
      s.kind = SymKind::External;
      s.name.assign(name);
      s.line = lineIndex;
    }
  });
}

void C_AsmAssembler::Impl::DoEquate(const Line& line) {
  if (line.label.empty()) {
    Error("EQU needs a name: 'name EQU value'");
    return;
  }
  // An included index file spells each name once as written and once in
  // upper case; names compare without regard to case, so the second
  // spelling defines the name again. With the same constant value that is
  // no conflict and the first definition stays.
  const int known = FindSymbol(line.label);
  if (known >= 0 && symbols[static_cast<size_t>(known)].kind == SymKind::Equate &&
      !symbols[static_cast<size_t>(known)].pending) {
    const Value first = symbols[static_cast<size_t>(known)].value;
    Expr again;
    if (!ParseExpr(line.operand, &again)) return;  // said why
    Value v;
    std::string ignored;
    // After "Tab EQU 5", a line "TAB EQU 5" ends here without effect, while "TAB EQU 6" goes on to
    // Definable, which reports the second definition.
    if (!first.Relocatable() && Evaluate(again, &v, &ignored) && !v.Relocatable() &&
        v.Constant() == first.Constant()) {
      return;
    }
  }
  Symbol* s = Definable(line.label);
  if (!s) return;
  Expr e;
  if (!ParseExpr(line.operand, &e)) return;
  s = &symbols[static_cast<size_t>(FindSymbol(line.label))];
  s->name.assign(line.label);
  s->kind = SymKind::Equate;
  s->line = lineIndex;
  std::string error;
  Value v;
  if (Evaluate(e, &v, &error)) {
    s->value = v;
  } else if (!error.empty()) {
    Error(error);
    // The name remains an equate, with value 0, so that its uses are not reported as undefined as
    // well.
    s->value = Value{};
  } else {
    s->pending = true;
    // The id is stored and not the pointer, because names added later can move `symbols`. While
    // `pending` is set, Evaluate treats the equate as unknown, so whatever depends on it waits
    // too.
    pendingEquates.push_back({static_cast<int>(s - symbols.data()), lineIndex, std::move(e)});
  }
}

void C_AsmAssembler::Impl::DoData(string_view operand, uint8_t size) {
  if (Trim(operand).empty()) {
    Error(size == 1 ? "DB needs a value" : size == 2 ? "DW needs a value" : "DL needs a value");
    return;
  }
  // Items split at commas outside quotes; a quoted item of DB gives its
  // characters, one byte each.
  while (!operand.empty()) {
    bool quoted = false;
    size_t comma = 0;
    // A comma between quotes belongs to the string: DB "a,b",0 gives four bytes, the three
    // characters and a zero.
    while (comma < operand.size() && (quoted || operand[comma] != ',')) {
      if (operand[comma] == '"') quoted = !quoted;
      ++comma;
    }
    const string_view item = Trim(operand.substr(0, comma));
    operand = comma < operand.size() ? operand.substr(comma + 1) : string_view();
    if (size == 1 && item.size() >= 2 && item.front() == '"' && item.back() == '"') {
      for (char c : item.substr(1, item.size() - 2)) Emit(static_cast<uint8_t>(c));
    } else if (!item.empty() && item.front() == '"') {
      Error(size == 1 ? "a string needs its closing quote" : "DW takes no strings");
    } else if (ParseExpr(item, &expr)) {
      Field(expr, size, kFieldData, 0);
    }
  }
}

void C_AsmAssembler::Impl::DoReserve(string_view operand) {
  if (!ParseExpr(operand, &expr)) return;
  Value v;
  std::string error;
  // The offsets of the labels that follow depend on the count, so it cannot wait for a fixup as a
  // field can.
  if (!Evaluate(expr, &v, &error) || v.Relocatable()) {
    Error(error.empty() ? "DS needs a count known where it stands" : error);
    return;
  }
  const int64_t count = v.Constant();
  // The count is tested against the room left in the section before any memory is taken for it.
  if (count < 0 || count > kMaxSectionSize - static_cast<int64_t>(Offset())) {
    Error("DS count " + std::to_string(count) + " is out of range");
    return;
  }
  sections[current].bytes.resize(sections[current].bytes.size() + static_cast<size_t>(count), 0);
}

namespace {

// Strips ",X" or ",Y" (any case, blanks allowed) from the end.
bool StripIndex(string_view* text, char reg) {
  string_view t = Trim(*text);
  // The letter alone is not enough, a comma must stand before it: "MAX" stays whole, "Tab , x"
  // gives "Tab". `text` is changed only when both are there.
  if (t.size() < 2 || std::toupper(static_cast<unsigned char>(t.back())) != reg) return false;
  t.remove_suffix(1);
  t = Trim(t);
  if (t.empty() || t.back() != ',') return false;
  t.remove_suffix(1);
  *text = t;
  return true;
}

// Judges the outer shape and leaves the text to be parsed in `expr`: "(P,X)", "(P),Y" and "(P)"
// all leave P. Anything else after the closing parenthesis makes the operand Direct with its whole
// text, which ParseUnary then refuses at the '('.
Form ClassifyOperand(string_view t, string_view* expr) {
  t = Trim(t);
  *expr = t;
  if (t.empty()) return Form::None;
  if (t.size() == 1 && (t[0] == 'A' || t[0] == 'a')) return Form::Accumulator;
  if (t[0] == '#') {
    *expr = t.substr(1);
    return Form::Immediate;
  }
  if (t[0] == '(') {
    const size_t close = t.rfind(')');
    if (close == string_view::npos) return Form::Direct;  // the expression parser reports it
    string_view inner = t.substr(1, close - 1);
    string_view after = t.substr(close + 1);
    if (Trim(after).empty()) {
      const bool x = StripIndex(&inner, 'X');
      *expr = inner;
      return x ? Form::IndirectX : Form::Indirect;
    }
    after = Trim(after);
    if (after.size() >= 2 && after[0] == ',' && EqualsNoCase(Trim(after.substr(1)), "Y")) {
      *expr = inner;
      return Form::IndirectY;
    }
    return Form::Direct;
  }
  if (StripIndex(&t, 'X')) {
    *expr = t;
    return Form::DirectX;
  }
  if (StripIndex(&t, 'Y')) {
    *expr = t;
    return Form::DirectY;
  }
  return Form::Direct;
}

}  // namespace

// BBRn/BBSn zp, target
void C_AsmAssembler::Impl::DoBitBranch(const AsmInstruction& ins, string_view operand) {
  const uint32_t start = Offset();
  const size_t comma = operand.find(',');
  if (comma == string_view::npos) {
    Error(std::string(ins.name) + " needs a zero-page address and a target");
    return;
  }
  // The target needs an Expr of its own, as `expr` holds the zero-page address. Both are parsed
  // before the opcode goes out, so a bad operand leaves no bytes behind.
  Expr target;
  if (!ParseExpr(operand.substr(0, comma), &expr) || !ParseExpr(operand.substr(comma + 1), &target)) {
    return;
  }
  Emit(static_cast<uint8_t>(ins.opcode[kModeZpRelative]));
  Field(expr, 1, kFieldZp, 0);
  // The instruction is three bytes long, opcode, address and distance, and the branch counts from
  // the byte after them.
  Field(target, 1, kFieldBranch, start + 3);
}

// The mode an operand of that form takes (the instruction may lack it). A
// direct operand takes the zero-page form when it is known to fit in a
// byte or when there is no absolute form; `expr` holds it.
AsmMode C_AsmAssembler::Impl::ChooseMode(const AsmInstruction& ins, Form form) {
  switch (form) {
    case Form::None:
      // Lets "ASL" without an operand stand for "ASL A".
      return ins.Has(kModeImplied) ? kModeImplied : kModeAccumulator;
    case Form::Accumulator:
      return kModeAccumulator;
    case Form::Immediate:
      return kModeImmediate;
    case Form::Indirect:
      // The parentheses look alike for a word address and a zero-page pointer, so the
      // instruction's own forms decide; DoInstruction reports an instruction that has neither.
      return ins.Has(kModeIndirect) ? kModeIndirect : kModeZpIndirect;
    case Form::IndirectX:
      return ins.Has(kModeAbsIndirectX) ? kModeAbsIndirectX : kModeIndirectX;
    case Form::IndirectY:
      return kModeIndirectY;
    default:
      break;
  }
  // For a branch a plain operand is its target, so the choice by size does not arise.
  if (ins.Has(kModeRelative) && form == Form::Direct) return kModeRelative;
  static const AsmMode kPairs[][2] = {{kModeZp, kModeAbs}, {kModeZpX, kModeAbsX}, {kModeZpY, kModeAbsY}};
  const int which = form == Form::DirectX ? 1 : form == Form::DirectY ? 2 : 0;
  const AsmMode zp = kPairs[which][0], abs = kPairs[which][1];
  // An instruction without an absolute form takes zero page untested; a constant that is too large
  // is then refused by PutField.
  return ins.Has(zp) && (!ins.Has(abs) || FitsByte(expr)) ? zp : abs;
}

void C_AsmAssembler::Impl::DoInstruction(const AsmInstruction& ins, string_view operand) {
  if (ins.Has(kModeZpRelative)) {
    DoBitBranch(ins, operand);
    return;
  }
  const uint32_t start = Offset();
  string_view text;
  Form form = ClassifyOperand(operand, &text);
  // "A" is a name where the instruction has no accumulator form.
  if (form == Form::Accumulator && !ins.Has(kModeAccumulator)) form = Form::Direct;
  // Must come before ChooseMode, which looks at `expr` to choose between zero page and absolute.
  if (form != Form::None && form != Form::Accumulator && !ParseExpr(text, &expr)) return;
  const AsmMode mode = ChooseMode(ins, form);
  if (!ins.Has(mode)) {
    Error(std::string(ins.name) + " does not take the operand '" + std::string(Trim(operand)) + "'");
    return;
  }
  Emit(static_cast<uint8_t>(ins.opcode[mode]));
  const int fieldSize = InstructionSize(mode) - 1;
  if (fieldSize == 2) {
    Field(expr, 2, kFieldAbs, 0);
  } else if (fieldSize == 1) {
    const FieldKind kind = mode == kModeRelative    ? kFieldBranch
                           : mode == kModeImmediate ? kFieldImmediate
                                                    : kFieldZp;
    // start + 2 is the end of a two-byte instruction; PutField uses it for branches only.
    Field(expr, 1, kind, start + 2);
  }
}

// ---------------------------------------------------------------------------
// The end: equates, fields and publics that waited for later lines.

// Each round settles the equates whose symbols became known, until a round
// settles none; what is left names an undefined symbol or a circle.
void C_AsmAssembler::Impl::ResolveEquates() {
  bool progress = true;
  // Take "A EQU B" and "B EQU C" with C defined below them: in the first round A still waits for
  // B, but B takes C's value; the second round settles A.
  while (progress && !pendingEquates.empty()) {
    progress = false;
    for (size_t i = 0; i < pendingEquates.size();) {
      PendingEquate& p = pendingEquates[i];
      Symbol& s = symbols[static_cast<size_t>(p.symbol)];
      Value v;
      std::string error;
      // An equate with an error is settled too, with value 0, so that those which depend on it do
      // not wait in vain.
      if (Evaluate(p.expr, &v, &error) || !error.empty()) {
        if (!error.empty()) ErrorAt(p.line, error);
        s.value = error.empty() ? v : Value{};
        s.pending = false;
        // The next entry moves to position i, so i is not advanced here.
        pendingEquates.erase(pendingEquates.begin() + static_cast<std::ptrdiff_t>(i));
        progress = true;
      } else {
        ++i;
      }
    }
  }
  for (PendingEquate& p : pendingEquates) {
    const int unknown = FirstUnknown(p.expr);
    const Symbol& u = symbols[static_cast<size_t>(unknown)];
    ErrorAt(p.line, u.kind == SymKind::Declared
                        ? "undefined symbol '" + u.name + "'"
                        : "'" + symbols[static_cast<size_t>(p.symbol)].name +
                              "' depends on itself");
  }
  // A loop of its own, because FirstUnknown above still needs the pending flags of the equates
  // that are left. Clearing them spares the fields that use these names a second message.
  for (PendingEquate& p : pendingEquates) {
    symbols[static_cast<size_t>(p.symbol)].pending = false;
    symbols[static_cast<size_t>(p.symbol)].value = Value{};
  }
  pendingEquates.clear();
}

void C_AsmAssembler::Impl::ResolveFixups() {
  // With the equates settled, a symbol still unknown here was declared but never defined. Fields
  // with addresses add their relocations now, so this must be done before the symbols are
  // numbered.
  for (const Fixup& f : fixups) {
    Value v;
    std::string error;
    if (Evaluate(f.expr, &v, &error)) {
      if (PutField(f.section, f.offset, f.size, static_cast<FieldKind>(f.kind), f.pcAfter, v, &error))
        continue;
    } else if (error.empty()) {
      const int unknown = FirstUnknown(f.expr);
      error = "undefined symbol '" + symbols[static_cast<size_t>(unknown)].name + "'";
    }
    ErrorAt(f.line, error);
  }
  fixups.clear();
}

void C_AsmAssembler::Impl::CheckPublics() {
  // Catches the public symbols that Writable would leave out of the object without a word. It
  // waits until the end because PUBLIC, EXTERN and the definition may come in different orders.
  for (const Symbol& s : symbols) {
    if (!s.isPublic) continue;
    if (s.kind == SymKind::External) {
      ErrorAt(s.line, "'" + s.name + "' cannot be both public and external");
    } else if (s.kind == SymKind::Declared) {
      ErrorAt(s.line, "public symbol '" + s.name + "' is never defined");
    } else if (s.value.external >= 0) {
      ErrorAt(s.line, "public symbol '" + s.name + "' stands for an external");
    } else if (s.value.byteOp && s.value.Relocatable()) {
      ErrorAt(s.line, "public symbol '" + s.name + "' stands for a byte of an address");
    }
  }
}

void C_AsmAssembler::Impl::SortErrors() {
  // Messages arrive by phase: reading, assembling, then the fields that waited. Sorting by line
  // index brings them into source order, and the stable sort keeps those of one line as they came.
  std::vector<size_t> order(errors.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [this](size_t a, size_t b) { return errorOrder[a] < errorOrder[b]; });
  std::vector<AsmDiagnostic> sorted;
  sorted.reserve(errors.size());
  for (size_t i : order) sorted.push_back(std::move(errors[i]));
  errors = std::move(sorted);
  for (size_t i = 0; i < order.size(); ++i) errorOrder[i] = errorOrder[order[i]];
  std::sort(errorOrder.begin(), errorOrder.end());
}

void C_AsmAssembler::Impl::Finish() {
  // The order counts: fields and publics both look at the values of equates, so those come first,
  // and sorting follows the last message.
  ResolveEquates();
  ResolveFixups();
  CheckPublics();
  SortErrors();
}

// ---------------------------------------------------------------------------
// The object file.

namespace {

// Symbols the object can carry: labels, and equates of a constant or of a
// place in a section (not of an external, nor a byte of an address).
bool Writable(const Symbol& s) {
  if (s.kind != SymKind::Label && s.kind != SymKind::Equate) return false;
  return s.value.external < 0 && !(s.value.byteOp && s.value.Relocatable());
}

}  // namespace

// Records: the section symbols, the local symbols, then the globals
// (public symbols, then the externals that relocations use).
void C_AsmAssembler::Impl::NumberSymbols(uint32_t* locals, uint32_t* globals) {
  for (const Relocation& r : relocations) {
    if (r.value.external >= 0) symbols[static_cast<size_t>(r.value.external)].used = true;
  }
  // Record 0 is left free, as index 0 means no record. With three sections, two local symbols and
  // one public one, the sections take 1 to 3, the locals 4 and 5 and the public 6, so `locals` is
  // 5, sections included, and `globals` is 1.
  uint32_t next = 1 + static_cast<uint32_t>(sections.size());
  for (Symbol& s : symbols) s.index = Writable(s) && !s.isPublic ? next++ : 0;
  *locals = next - 1;
  for (Symbol& s : symbols) {
    if (Writable(s) && s.isPublic) s.index = next++;
  }
  for (Symbol& s : symbols) {
    if (s.kind == SymKind::External && s.used) s.index = next++;
  }
  *globals = next - 1 - *locals;
}

void C_AsmAssembler::Impl::AddSections(C_ElfWriter& writer) {
  for (size_t n = 0; n < sections.size(); ++n) {
    const Section& section = sections[n];
    // Empty sections are added as well, because AddSymbols and AddRelocations compute indices from
    // a section's position in the vector.
    const int code = writer.AddCodeSection(section.name.c_str(), 0, kElfTypeCode, 0);
    if (!section.bytes.empty()) {
      writer.CodeSection(code)->Add(section.bytes.data(), section.bytes.size());
      writer.CodeSection(code)->AddFlags(2);
    }
    // Record 1 + n is the one NumberSymbols keeps free for section n and AddRelocations uses as
    // the anchor of its addresses.
    writer.SetSymbol(static_cast<uint32_t>(1 + n), section.name.c_str(), 0, 3,
                     static_cast<uint16_t>(C_ElfWriter::kFirstCodeIndex + code));
  }
}

void C_AsmAssembler::Impl::AddSymbols(C_ElfWriter& writer) {
  for (const Symbol& s : symbols) {
    if (s.index == 0) continue;
    uint16_t sectionIndex = 0;
    uint32_t value = 0;
    if (s.kind != SymKind::External) {
      const Value& v = s.value;
      sectionIndex = v.section >= 0 ? static_cast<uint16_t>(C_ElfWriter::kFirstCodeIndex + v.section)
                                    : C_ElfWriter::kAbsoluteIndex;
      // A label is written as its offset in the section, a constant equate as an absolute symbol
      // with its byte operator already applied.
      value = static_cast<uint32_t>(v.Relocatable() ? v.number : v.Constant());
    }
    writer.SetSymbol(s.index, s.name.c_str(), value, 0, sectionIndex);
  }
}

// Each relocation: the section symbol or the external, plus a constant,
// shifted right under a byte operator.
void C_AsmAssembler::Impl::AddRelocations(C_ElfWriter& writer, C_ElfExpr& expressions) {
  for (const Relocation& r : relocations) {
    const Value& v = r.value;
    const uint32_t anchor = v.external >= 0 ? symbols[static_cast<size_t>(v.external)].index
                                            : static_cast<uint32_t>(1 + v.section);
    // For ".HIGH.Tab+1" with Tab at 20H in CODE, the records are 21H, section symbol 1, add, 8,
    // shift right. ".LOW." needs no shift, as the field is a byte wide.
    const uint32_t first = expressions.AddRecord(C_ElfExpr::kNumber, static_cast<uint32_t>(v.number));
    expressions.AddRecord(C_ElfExpr::kSymbol, anchor);
    uint32_t last = expressions.AddRecord(C_ElfExpr::kAdd, 0);
    if (v.byteOp && v.shift != 0) {
      expressions.AddRecord(C_ElfExpr::kNumber, v.shift);
      last = expressions.AddRecord(C_ElfExpr::kShiftRight, 0);
    }
    writer.Relocations(r.section)->AddRecord(r.offset, r.size == 1 ? kFieldByte : kFieldWord, first,
                                             last);
  }
  writer.SetExpressions(&expressions);
}

bool C_AsmAssembler::Impl::Write(const std::string& objectPath) {
  uint32_t locals = 0, globals = 0;
  // Comes first because Init wants the counts, and the symbols and relocations are written by the
  // indices set here.
  NumberSymbols(&locals, &globals);
  C_ElfWriter writer;
  // The writer counts one local fewer than it holds (its own format keeps
  // one uncounted local record).
  if (writer.Init(0, objectPath.c_str(), locals - 1, globals) != 0) {
    FileError(objectPath, 0, "the object has too many symbols");
    return false;
  }
  AddSections(writer);
  AddSymbols(writer);
  // Handed to the writer by address, so it stays in scope until the file is written.
  C_ElfExpr expressions;
  AddRelocations(writer, expressions);
  writer.AddSourceFile(files.empty() ? "" : files[0].c_str());
  if (writer.Write(objectPath.c_str()) != 0) {
    FileError(objectPath, 0, "cannot write the object file" + platform::WriteFailureSuffix(objectPath));
    return false;
  }
  return true;
}

// ---------------------------------------------------------------------------

C_AsmAssembler::C_AsmAssembler() : m_impl(std::make_unique<Impl>()) {}
// Defined here and not in the class, because the unique_ptr can delete Impl only where that type
// is complete.
C_AsmAssembler::~C_AsmAssembler() = default;

bool C_AsmAssembler::Assemble(const std::string& sourcePath) {
  Impl& a = *m_impl;
  if (a.assembled) return false;
  // Set before any work is done, so a failed run cannot be repeated on the same object, whose
  // lines and symbols still hold what that run left.
  a.assembled = true;
  // A source or preinclude that cannot be read ends the run at once. A missing include is only
  // noted, and the remaining lines are still assembled to show their errors too.
  if (!a.LoadPreincludes() || !a.LoadFile(sourcePath, 0, -1)) return false;
  a.AssembleLines();
  a.Finish();
  return a.errors.empty();
}

bool C_AsmAssembler::AssembleText(const std::string& name, std::string text) {
  Impl& a = *m_impl;
  if (a.assembled) return false;
  a.assembled = true;
  if (!a.LoadPreincludes()) return false;
  // `name` serves in messages and also as the path from which relative quoted includes in the text
  // are resolved.
  a.files.push_back(name);
  a.texts.push_back(std::make_unique<std::string>(std::move(text)));
  a.SplitLines(static_cast<int>(a.files.size() - 1), *a.texts.back(), 0);
  a.AssembleLines();
  a.Finish();
  return a.errors.empty();
}

bool C_AsmAssembler::WriteObject(const std::string& objectPath) {
  Impl& a = *m_impl;
  // After a failed run no file is touched, so an object written earlier stays as it was.
  if (!a.assembled || !a.errors.empty()) return false;
  return a.Write(objectPath);
}

void C_AsmAssembler::Define(const std::string& name) {
  // Kept in upper case because Conditional looks names up in that form.
  m_impl->defines.insert(m_impl->Upper(name));
}

void C_AsmAssembler::Preinclude(const std::string& path) { m_impl->preincludes.push_back(path); }

void C_AsmAssembler::AddIncludeFolder(const std::string& folder) {
  // An empty entry would make the search try the bare name, which means the working directory.
  if (!folder.empty()) m_impl->includeFolders.push_back(folder);
}

const std::vector<AsmDiagnostic>& C_AsmAssembler::Errors() const { return m_impl->errors; }
