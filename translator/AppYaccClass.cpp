/*
 * Turns each reduction of the script grammar into calls on the owning translator. Reduce handles
 * the label, comment and error productions itself and hands the rest down a chain: ReduceStatement
 * looks the number up in three tables, ReduceDrawStatement takes the irregular statements, and
 * ReduceDirective takes the lines that are copied. Operands are read from the right-hand side by
 * 0-based position, with the keyword at element 0. The production numbers here must match the
 * grammar's numbering, so renumbering a production means changing these tables and cases too.
 */
#include "translator/AppYaccClass.h"

#include "translator/AppBase.h"
#include "translator/AppText.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>

namespace {

// The statement kind of each single-operand production: "keyword token"
// (operand := element 1) and the PLAY family (the writer trims).
struct OperandKind {
  uint32_t production;
  int kind;
};
// No production number occurs in more than one of the three tables, so the order in which
// ReduceStatement searches them does not matter. A number entered twice would silently take the
// first match.
constexpr OperandKind kOperandKinds[] = {
    {11, 4},  {12, 5},  {13, 9},  {14, 21}, {18, 42}, {19, 7},  {20, 8},  {21, 3},  {23, 2},  {24, 14},
    {25, 15}, {26, 16}, {27, 17}, {28, 18}, {29, 19}, {30, 20}, {31, 10}, {48, 32}, {49, 34}, {50, 33},
    {51, 35}, {53, 41}, {57, 38},
};

// "keyword token , token": operand := element 1, second := element 3.
constexpr OperandKind kPairKinds[] = {
    {15, 22}, {16, 23}, {17, 24}, {41, 25}, {42, 26}, {43, 30}, {44, 31},
    {45, 27}, {46, 28}, {47, 29}, {55, 36}, {59, 39},
};

// "keyword \" String \"" and DEFCST/DEFFRM: operand := the trimmed element.
struct TrimmedKind {
  uint32_t production;
  int kind;
  long element;
};
// Kinds 3, 35, 38 and 41 also occur in kOperandKinds: productions 21 and 22 both give kind 3, but
// 22 reads its operand from element 2, past the opening quote, and trims it.
constexpr TrimmedKind kTrimmedKinds[] = {
    {22, 3, 2}, {32, 11, 2}, {52, 35, 2}, {54, 41, 2}, {56, 37, 1}, {58, 38, 2}, {60, 40, 1},
};

template <typename Entry, size_t N>
const Entry* Find(const Entry (&table)[N], uint32_t production) {
  for (const Entry& entry : table) {
    if (entry.production == production) return &entry;
  }
  return nullptr;
}

// The decimal value of a line-number operand, held within 32 bits.
int32_t LineNumber(const std::string& text) {
  // Text without leading digits gives 0. The 64-bit parse leaves room for the clamp: "99999999999"
  // becomes 2147483647 instead of wrapping.
  const long long value = std::strtoll(text.c_str(), nullptr, 10);
  return static_cast<int32_t>(std::clamp<long long>(value, INT32_MIN, INT32_MAX));
}

}  // namespace

std::string C_AppYaccClass::Element(long index) {
  // Both the element and its lexeme may be missing. The text is copied by length, so it need not
  // be terminated.
  TbYaccStackElement* element = ElementFromProduction(index);
  const TbLexLexeme* lexeme = element ? element->Lexeme() : nullptr;
  return lexeme ? std::string(lexeme->Text(), lexeme->Length()) : std::string();
}

std::string C_AppYaccClass::TrimmedElement(long index) { return TrimBlanks(Element(index)); }

void C_AppYaccClass::Reduce(uint32_t production) {
  C_AppBase* owner = GetOwner();
  if (!owner) return;
  C_AppBase& app = *owner;
  switch (production) {
    case 2:
    case 7:
      app.SetKind(kKindCopy);
      // Later reductions on the same line may set another kind, but this flag stays set until
      // ResetLine.
      m_reducedError = true;
      break;
    case 3:
      app.AddLabelBit();
      break;
    case 4:
      app.SetKind(kKindLabelBit);
      app.AppendPendingText("\n");
      break;
    case 6:
      // Uses the comment stored by production 65, 66 or 67, so one of those has to be reduced
      // first.
      app.AppendPendingText(app.GetComment() + "\n");
      break;
    case 8:
    case 9:
    case 10:
      app.AppendPendingLabel(Element(0));
      app.SetSecondOperand(Element(0));
      break;
    case 65:
      app.SetComment(";" + Element(1));
      break;
    case 66:
      app.SetComment(";");
      break;
    case 67:
      app.SetComment(C_CUString());
      break;
    default:
      ReduceStatement(app, production);
      break;
  }
}

void C_AppYaccClass::ReduceStatement(C_AppBase& app, uint32_t production) {
  if (const auto* entry = Find(kOperandKinds, production)) {
    app.SetKind(entry->kind);
    app.SetOperand(Element(1));
  } else if (const auto* pair = Find(kPairKinds, production)) {
    app.SetKind(pair->kind);
    app.SetOperand(Element(1));
    app.SetSecondOperand(Element(3));
  } else if (const auto* trimmed = Find(kTrimmedKinds, production)) {
    app.SetKind(trimmed->kind);
    app.SetOperand(TrimmedElement(trimmed->element));
  } else {
    ReduceDrawStatement(app, production);
  }
}

void C_AppYaccClass::ReduceDrawStatement(C_AppBase& app, uint32_t production) {
  switch (production) {
    case 33:
      app.SetKind(6);
      break;
    case 34:
      app.SetKind(12);
      break;
    case 35:
      app.SetKind(13);
      break;
    case 61:
    case 62:
    case 63:  // written at once: the keyword alone, upper-cased
      // No kind is set here; the pending text alone carries the statement.
      app.AppendPendingText("\t" + UpperCase(Element(0)) + "\t\n");
      break;
    case 64:
      app.SetKind(43);
      // The operands stand at elements 3 and 5, which does not fit the 1 and 3 of kPairKinds,
      // hence the separate case.
      app.SetOperand(Element(3));
      app.SetSecondOperand(Element(5));
      break;
    default:
      ReduceDirective(app, production);
      break;
  }
}

// The directives the driver keeps for itself; their lines are copied.
void C_AppYaccClass::ReduceDirective(C_AppBase& app, uint32_t production) {
  switch (production) {
    case 36:
      app.SetKind(kKindCopy);
      app.SetMessageFileName(Element(1));
      break;
    case 37:
      app.SetKind(kKindCopy);
      app.SetMessageFileName(Element(2));
      break;
    case 38:
      app.SetKind(kKindCopy);
      app.FreezeLineNumber(LineNumber(Element(3)));
      break;
    case 39:
      app.SetKind(kKindCopy);
      app.ResumeLineNumber(LineNumber(Element(3)));
      break;
    case 40:
      app.SetKind(kKindCopy);
      app.BeginExtProgram();
      break;
    default:  // 0, 1, 5, 68, 69: nothing to record
      break;
  }
}
