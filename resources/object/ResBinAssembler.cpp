/*
 * Builds one object file in memory, then hands it to the writer. Reset makes fresh tables and
 * selects "CODE"; after it, labels and emitted bytes go to the current section, with m_offset
 * following the end of its body. References are kept as expression records whose symbol operand
 * stays 0 until WriteObjectFile numbers the symbols. Only then are the writer's symbol table made,
 * its records filled and the file written. m_state holds plain pointers into the unique_ptr
 * members, so they hold good only until the next Reset.
 */
#include "resources/object/ResBinAssembler.h"

#include <cstring>
#include <utility>

namespace {

constexpr uint32_t kCodeType = 1;
constexpr uint32_t kFlagsWritten = 2;
constexpr uint8_t kTypePlain = 0;
constexpr uint8_t kTypeSection = 3;

bool HasName(const char* name) { return name && *name; }

}  // namespace

C_AsmClass::~C_AsmClass() = default;

C_ResBinAssembler::C_ResBinAssembler() = default;
C_ResBinAssembler::~C_ResBinAssembler() = default;

int C_ResBinAssembler::Reset() {
  // The state and the operand list point into the old tables, so both are emptied before those
  // tables are replaced below.
  m_state = C_AsmClass();
  m_symbolOperands.clear();
  m_expressions = std::make_unique<C_ElfExpr>();
  m_writer = std::make_unique<C_ElfWriter>();
  m_sections = std::make_unique<C_UserSectionTable>();
  m_symbols = std::make_unique<C_SymbolTable>();
  m_state.symbols = m_symbols.get();
  m_state.sections = m_sections.get();
  m_state.writer = m_writer.get();
  m_state.expressions = m_expressions.get();
  m_offset = 0;
  // Its kind, 3, is below kGlobal, so NumberSymbols counts it as a local.
  m_symbols->AddSymbol(new C_Symbol(kFixedSymbol, C_Symbol::kFixed, 0, 0));
  // On the new writer these get code sections 0, 1 and 2, which are section indexes 4, 5 and 6 in
  // the file.
  for (const char* name : {"CODE", "DATA", "PAGE0"}) MakeSection(name);
  MakeCurrent(m_sections->FindSection("CODE"));
  return 1;
}

// A new section: its code section in the writer, its table entry and its
// own symbol. 0 when any of them cannot be made.
int C_ResBinAssembler::MakeSection(const char* name) {
  const int code = m_writer->AddCodeSection(name, 0, kCodeType, 0);
  if (code < 0) return 0;
  // The table takes the new section and deletes it when it refuses it, so nothing is left to free
  // here. The same holds for the symbol below.
  if (!m_sections->AddSection(new C_UserSection(name, code))) return 0;
  return m_symbols->AddSymbol(new C_Symbol(name, C_Symbol::kSection, 0, static_cast<uint32_t>(code)))
             ? 1
             : 0;
}

// Bytes added after a re-selection follow the ones already there, so the
// offset of the next label is the body's size, not 0.
void C_ResBinAssembler::MakeCurrent(C_UserSection* section) {
  m_state.currentSection = section;
  m_state.currentCode = m_writer->CodeSection(section->codeSection);
  m_state.currentRelocations = m_writer->Relocations(section->codeSection);
  m_offset = static_cast<uint32_t>(m_state.currentCode->BodySize());
}

int C_ResBinAssembler::SelectSection(const char* name) {
  if (!m_symbols || !HasName(name)) return 0;
  // MakeSection enters a symbol of the section's name, so a known name is either a section already
  // made or some other symbol; only an unknown one makes a section.
  if (!m_symbols->FindSymbol(name) && !MakeSection(name)) return 0;
  // A name that is a symbol but no section selects nothing: bytes would
  // otherwise land silently in the previous section.
  C_UserSection* section = m_sections->FindSection(name);
  if (!section) return 0;
  MakeCurrent(section);
  return 1;
}

int C_ResBinAssembler::MakeSymbol(const char* name, uint32_t kind, uint32_t value) {
  if (!m_symbols || !HasName(name)) return 0;
  // A second definition changes the symbol in place. m_symbolOperands may already point to it, and
  // those references must follow the new value.
  if (C_Symbol* existing = m_symbols->FindSymbol(name)) {
    if (existing->kind == C_Symbol::kFixed || existing->kind == C_Symbol::kSection) return 0;
    existing->kind = kind;
    existing->value = value;
    return 1;
  }
  const uint32_t section = static_cast<uint32_t>(m_state.currentSection->codeSection);
  return m_symbols->AddSymbol(new C_Symbol(name, kind, value, section)) ? 1 : 0;
}

int C_ResBinAssembler::DefineLabel(const char* name, int global) {
  return DefineLabelAt(name, m_offset, global);
}

int C_ResBinAssembler::DefineLabelAt(const char* name, uint32_t value, int global) {
  // A global label has kind 0x102: IsGlobal sees 0x100 or more, while WriteSymbol still finds role
  // 2 in the low byte.
  return MakeSymbol(name, global ? C_Symbol::kLabel | C_Symbol::kGlobal : C_Symbol::kLabel, value);
}

int C_ResBinAssembler::DeclareExternal(const char* name) {
  return MakeSymbol(name, C_Symbol::kExternal, 0);
}

int C_ResBinAssembler::DefineSymbol(const char* name, uint32_t value, int global) {
  // Going through the label path applies the refusal of section names and "DEREVORU"; only the
  // kind is then replaced. The lookup below cannot fail, as the name has just been stored.
  if (!DefineLabelAt(name, value, global)) return 0;
  C_Symbol* symbol = m_symbols->FindSymbol(name);
  symbol->kind = global ? C_Symbol::kAbsolute | C_Symbol::kGlobal : C_Symbol::kAbsolute;
  return 1;
}

int C_ResBinAssembler::EmitBytes(const uint8_t* bytes, uint32_t count) {
  // A null pointer is accepted with a count of 0; the call then gives 1 and leaves the body and
  // its flags alone.
  if (!m_state.currentCode || (count && !bytes)) return 0;
  if (count) {
    m_state.currentCode->Add(bytes, count);
    m_state.currentCode->AddFlags(kFlagsWritten);
  }
  m_offset += count;
  return 1;
}

int C_ResBinAssembler::EmitFileBytes(std::shared_ptr<const C_ElfFileBytes> file, uint64_t offset,
                                     uint32_t count) {
  if (!m_state.currentCode || (count && !file)) return 0;
  if (count) {
    m_state.currentCode->AddFileBytes(std::move(file), offset, count);
    m_state.currentCode->AddFlags(kFlagsWritten);
  }
  // The offset moves on at once, though the bytes are read later, so a label defined next lands
  // behind them.
  m_offset += count;
  return 1;
}

bool C_ResBinAssembler::IsKnown(const char* name) const {
  return m_symbols && HasName(name) && m_symbols->FindSymbol(name);
}

int C_ResBinAssembler::EmitSymbolRef(const char* name, const char* /*position*/, uint32_t target,
                                     uint32_t size, uint32_t shift) {
  if (!m_state.currentCode || !HasName(name)) return 0;
  const C_Symbol* symbol = m_symbols->FindSymbol(name);
  if (!symbol || size < 1 || size > 3) return 0;
  // The field must lie in bytes already emitted: in a body of 10 bytes, a 3-byte field starts at 7
  // at the latest. The sum is made in 64 bits, since a target near 0xFFFFFFFF would wrap round and
  // pass.
  if (uint64_t(target) + size > m_state.currentCode->BodySize()) return 0;
  // Every symbol gets its expression, an external or one of this object:
  // the linker resolves both, so no placeholder stays unpatched.
  C_ElfExpr& e = *m_expressions;
  // The records are in postfix order: push 0, push the symbol, add, and for a shift push 8 or 16
  // and shift right. With shift 16, a symbol value of 0x128040 yields 0x12. The relocation names
  // the first and last record of this run.
  const uint32_t first = e.AddRecord(C_ElfExpr::kNumber, 0);
  m_symbolOperands.emplace_back(e.AddRecord(C_ElfExpr::kSymbol, 0), symbol);
  uint32_t last = e.AddRecord(C_ElfExpr::kAdd, 0);
  if (shift == 8 || shift == 16) {
    e.AddRecord(C_ElfExpr::kNumber, shift);
    last = e.AddRecord(C_ElfExpr::kShiftRight, 0);
  }
  m_state.currentRelocations->AddRecord(target, static_cast<uint16_t>(size * 8 - 1), first, last);
  return 1;
}

uint32_t C_ResBinAssembler::NumberSymbols() {
  uint32_t locals = 0;
  // Two walks are needed, because the first global number depends on how many locals there are. A
  // walk that meets local, global, local counts 2 locals and gives out 1, 3, 2.
  for (C_Symbol* s = m_symbols->First(); s; s = m_symbols->Next()) {
    if (!s->IsGlobal()) ++locals;
  }
  // Reset always enters "DEREVORU", so there is at least one local.
  uint32_t nextLocal = 1;
  uint32_t nextGlobal = locals + 1;
  for (C_Symbol* s = m_symbols->First(); s; s = m_symbols->Next()) {
    s->number = s->IsGlobal() ? nextGlobal++ : nextLocal++;
  }
  // References could be recorded before their symbol had a number, so their operands are filled in
  // here.
  for (const auto& [record, symbol] : m_symbolOperands) m_expressions->SetOperand(record, symbol->number);
  return locals;
}

uint16_t C_ResBinAssembler::SectionIndexOf(const C_Symbol& symbol) const {
  // The highest code section, 0xFEFB, gives 0xFEFF, so the cast loses nothing.
  return static_cast<uint16_t>(C_ElfWriter::kFirstCodeIndex + symbol.section);
}

bool C_ResBinAssembler::WriteSymbol(const C_Symbol& s) {
  uint32_t value = 0;
  uint8_t type = kTypePlain;
  uint16_t index = C_ElfWriter::kAbsoluteIndex;
  // The low byte drops the global and external bits. An external, 0x200, leaves 0 and so reaches
  // the default case, where section index 0 marks it undefined.
  switch (s.kind & 0xFF) {
    case C_Symbol::kLabel:
      value = s.value - m_writer->CodeSection(static_cast<int>(s.section))->Address();
      index = SectionIndexOf(s);
      break;
    case C_Symbol::kAbsolute:
      value = s.value;
      break;
    case C_Symbol::kSection:
      type = kTypeSection;
      index = SectionIndexOf(s);
      break;
    case C_Symbol::kFixed:
      break;
    default:  // an external
      index = 0;
      break;
  }
  return m_writer->SetSymbol(s.number, s.Name(), value, type, index) == 0;
}

int C_ResBinAssembler::WriteObjectFile(const char* objectPath, const char* sourceName,
                                       uint32_t headerValue, const std::string& keepNewerThan) {
  if (!m_symbols || !objectPath) return 0;
  const uint32_t locals = NumberSymbols();
  const uint32_t globals = static_cast<uint32_t>(m_symbols->GetCount()) - locals;
  // The writer keeps one local record beyond its count, the place of
  // "DEREVORU".
  if (m_writer->Init(headerValue, objectPath, locals - 1, globals) != 0) return 0;
  m_writer->SetExpressions(m_expressions.get());
  for (C_Symbol* s = m_symbols->First(); s; s = m_symbols->Next()) {
    if (!WriteSymbol(*s)) return 0;
  }
  m_writer->AddSourceFile(sourceName);
  m_writer->KeepSameObjectNewerThan(keepNewerThan);
  return m_writer->Write(objectPath) == 0 ? 1 : 0;
}
