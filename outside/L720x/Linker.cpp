/*
 * Joins the code sections of the input objects by name, gives the joined sections addresses in the
 * chip's ROM or RAM, patches their address fields, and produces two ROM images and a link map.
 * AddObject reads and joins, AddRules gathers placement rules, and Link runs the remaining steps
 * in a fixed order: placement needs final sizes, patching needs addresses, and the images copy
 * patched bytes. Objects find their own entries in the shared tables m_pieces, m_symbols and
 * m_expressions through start indices kept in Input. A failure sets m_failed, which stops Link
 * before its next step. MapText reads the results, so it follows a successful Link.
 */
#include "outside/L720x/Linker.h"

#include "platform/Path.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <set>

namespace {

// Added to the m_occupied entries of RAM places. Bit 40 lies above any 32-bit address, so equal
// RAM and ROM addresses stay different places, and RAM places sort behind the ROM ones.
constexpr uint64_t kRamKey = uint64_t(1) << 40;
// Larger joined sections cannot fit any bank; the limit keeps sizes in 32 bits.
constexpr uint64_t kMaxSectionSize = 0x1000000;

// The process keeps the "C" locale, where only a-z have upper cases.
char UpperChar(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

std::string Upper(std::string text) {
  for (char& c : text) c = UpperChar(c);
  return text;
}

// An address as "%X%04XH" prints it: the bank in hex, the offset in four
// hex digits, then "H"; written at the end of `text`.
std::string_view HexText(uint32_t address, char (&text)[16]) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  char* p = text + sizeof text;
  *--p = 'H';
  uint32_t offset = address & 0xFFFF;
  for (int i = 0; i < 4; ++i, offset >>= 4) *--p = kDigits[offset & 15];
  uint32_t bank = address >> 16;
  // Runs at least once, so bank 0 still prints a digit: 0x0200 gives "00200H" and 0x18034 gives
  // "18034H". The longest text, with a four-digit bank, takes 9 of the 16 characters.
  do {
    *--p = kDigits[bank & 15];
    bank >>= 4;
  } while (bank);
  return std::string_view(p, static_cast<size_t>(text + sizeof text - p));
}

std::string Hex(uint32_t address) {
  char text[16];
  return std::string(HexText(address, text));
}

// A line of the map laid out as printf's "%-Ns" and "%-Nu" fields lay it
// out, and cut to 255 bytes as a 256-byte line buffer would cut it.
class MapLine {
 public:
  MapLine& Text(std::string_view text) {
    m_line += text;
    return *this;
  }
  MapLine& Field(std::string_view text, size_t width) {
    m_line += text;
    if (text.size() < width) m_line.append(width - text.size(), ' ');
    return *this;
  }
  MapLine& HexField(uint32_t address, size_t width) {
    char text[16];
    return Field(HexText(address, text), width);
  }
  MapLine& NumberField(uint32_t value, size_t width) {
    char text[16];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    return Field(std::string_view(text, static_cast<size_t>(end - text)), width);
  }
  void AppendTo(std::string& map) {
    m_line += '\n';
    map.append(m_line, 0, std::min<size_t>(m_line.size(), 255));
    m_line.clear();
  }

 private:
  std::string m_line;
};

uint32_t Bank(uint32_t address) { return address >> 16; }
uint32_t Offset(uint32_t address) { return address & 0xFFFF; }
uint32_t Address(uint32_t bank, uint32_t offset) { return (bank << 16) | (offset & 0xFFFF); }

}  // namespace

// Folds case exactly as NoCaseEqual does. Names that compare equal must hash alike, or a hashed
// lookup would miss them, so the two have to change together.
size_t C_Linker::NoCaseHash::operator()(std::string_view text) const {
  size_t hash = 14695981039346656037ull;
  for (char c : text) hash = (hash ^ static_cast<unsigned char>(UpperChar(c))) * 1099511628211ull;
  return hash;
}

bool C_Linker::NoCaseEqual::operator()(std::string_view a, std::string_view b) const {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (UpperChar(a[i]) != UpperChar(b[i])) return false;
  }
  return true;
}

// Copies the text into storage that does not move: growing m_blocks moves the pointers, not the
// arrays, so views handed out earlier stay valid as long as the pool keeps its blocks. The copy
// has no closing NUL.
std::string_view C_Linker::TextPool::Keep(std::string_view text) {
  constexpr size_t kBlock = 16384;
  if (text.empty()) return {};
  char* at = nullptr;
  if (text.size() > kBlock / 4) {
    // A long text gets a block of its own; the open block stays open.
    m_blocks.push_back(std::make_unique<char[]>(text.size()));
    at = m_blocks.back().get();
  } else {
    // What is left of the old block is given up, at most 4095 bytes, since texts above 4096 took
    // the other branch.
    if (text.size() > m_room) {
      m_blocks.push_back(std::make_unique<char[]>(kBlock));
      m_free = m_blocks.back().get();
      m_room = kBlock;
    }
    at = m_free;
    m_free += text.size();
    m_room -= text.size();
  }
  std::memcpy(at, text.data(), text.size());
  return std::string_view(at, text.size());
}

// Returns 0 for a bare name, which callers also use to tell a bare name from one with a path:
// "x.obj" gives 0, "a/x.obj" gives 2, and "C:x.obj" gives 2 because the drive prefix counts as a
// path.
size_t C_Linker::FileNameStart(std::string_view path) {
  const size_t start = path.size() >= 2 && path[1] == ':' ? 2 : 0;
  for (size_t i = path.size(); i > start; --i) {
    if (platform::IsSeparator(path[i - 1])) return i;
  }
  return start;
}

C_Linker::C_Linker(const LinkChip& chip, I_LinkSink& sink) : m_chip(chip), m_sink(sink) {}
C_Linker::~C_Linker() = default;

// The flag outlasts the call, so a failure in AddObject also makes a later Link return false
// without placing anything.
void C_Linker::Fail(const std::string& file, int line, const std::string& text) {
  m_failed = true;
  m_sink.Error(file, line, text);
}

std::string C_Linker::Where(const OutSection& s) const {
  return "section " + s.name + " at " + Hex(s.address) + " (" + std::to_string(s.size) + " bytes)";
}

bool C_Linker::AddObject(const std::string& name, const std::string& bytes) {
  if (!m_reader.ReadBuffer(bytes.data(), bytes.size(), name)) {
    Fail(name, 0, m_reader.Error());
    return false;
  }
  const auto& sections = m_reader.Sections();
  const auto& symbols = m_reader.Symbols();
  Input in{name, static_cast<uint32_t>(m_pieces.size()), static_cast<uint32_t>(m_symbols.size()),
           static_cast<uint32_t>(symbols.size()), static_cast<uint32_t>(m_expressions.size())};
  // Every section gets a piece, code or not, so that firstPiece plus a section index of the object
  // finds its piece. The ones without code keep out at -1 and an empty name.
  for (const C_ObjReader::Section& s : sections) {
    const bool code = s.type == C_ObjReader::kTypeCode;
    m_pieces.push_back(Piece{-1, 0, code ? m_text.Keep(s.name) : std::string_view()});
  }
  // Names are copied to the pool because m_reader is reused for the next object.
  for (const C_ObjReader::Symbol& sym : symbols) {
    m_symbols.push_back(Symbol{m_text.Keep(sym.name), sym.value, sym.sectionIndex, sym.info, false});
  }
  m_expressions.insert(m_expressions.end(), m_reader.Expressions().begin(), m_reader.Expressions().end());
  // m_inputs.size() is the index this input gets when it is pushed below, so the push must come
  // after this line.
  for (const C_ObjReader::Relocation& r : m_reader.Relocations()) m_relocations.push_back(Relocation{m_inputs.size(), r});
  // After one section has grown too large, joining stops, but later objects are still read so that
  // their own errors are reported. Link reports the stored failure.
  if (m_joinFailText.empty()) Join(in);
  m_inputs.push_back(std::move(in));
  return true;
}

// The order of the calls counts, since AttachRules lets the first rule of a section hold.
// OutSection::rule points into m_rules, so no rule may be added once Link has attached them.
void C_Linker::AddRules(std::vector<LocateRule> rules) {
  if (m_rules.empty()) {
    m_rules = std::move(rules);
    return;
  }
  m_rules.reserve(m_rules.size() + rules.size());
  for (LocateRule& r : rules) m_rules.push_back(std::move(r));
}

// A step may report several errors before it ends; only the next step is held back. Meant to run
// once: placements stay set and m_internalUsed keeps adding up.
bool C_Linker::Link() {
  if (!m_joinFailText.empty()) Fail(m_joinFailFile, 0, m_joinFailText);
  if (!m_failed) AttachRules();
  if (!m_failed) PlaceSections();
  if (!m_failed) CheckPlacement();
  if (!m_failed) CollectGlobals();
  if (!m_failed) Patch();
  if (!m_failed) BuildImages();
  return !m_failed;
}

// ---- Joining ----------------------------------------------------------------

void C_Linker::Join(Input& in) {
  const auto& sections = m_reader.Sections();
  // Entry 0 of an ELF section table is the null section. Sections of the same name are laid end to
  // end without padding, in the order the objects were added: with CODE of 0x30 bytes in one
  // object and 0x20 in the next, the second piece gets offset 0x30 and the joined section has 0x50
  // bytes.
  for (uint32_t i = 1; i < sections.size(); ++i) {
    if (sections[i].type != C_ObjReader::kTypeCode) continue;
    Piece& piece = m_pieces[in.firstPiece + i];
    auto it = m_sectionByName.find(piece.name);
    if (it == m_sectionByName.end()) {
      it = m_sectionByName.emplace(piece.name, m_sections.size()).first;
      m_sections.push_back(OutSection{sections[i].name, 0, false, false, 0, nullptr, {}, {}});
    }
    // Taken only after the push_back above, which may move the elements.
    OutSection& out = m_sections[it->second];
    if (uint64_t(out.size) + sections[i].size > kMaxSectionSize) {
      m_joinFailFile = in.name;
      m_joinFailText = "section " + out.name + " grows past " + std::to_string(kMaxSectionSize) + " bytes";
      return;
    }
    // The offset is the size before this piece is added, so it must be read before the next line
    // raises it.
    piece.offset = out.size;
    out.size += sections[i].size;
    out.bytes += m_reader.Body(i);
    piece.out = static_cast<int32_t>(it->second);
  }
}

// ---- Placement --------------------------------------------------------------

void C_Linker::AttachRules() {
  // Ties each section to at most one rule. This also puts a section into at most one followers
  // list, which GroupSize and PlaceAt rely on.
  for (const LocateRule& rule : m_rules) {
    const auto it = m_sectionByName.find(rule.section);
    if (it == m_sectionByName.end()) continue;  // an optional table that this program lacks
    OutSection& s = m_sections[it->second];
    if (s.rule) {
      m_sink.Warning(rule.file, rule.line, "second LOCATE of section " + s.name + " ignored; the one of " +
                                               s.rule->file + "(" + std::to_string(s.rule->line) + ") holds");
      continue;
    }
    if (rule.kind == LocateRule::kAfter) {
      const auto target = m_sectionByName.find(rule.after);
      if (target == m_sectionByName.end()) {
        Fail(rule.file, rule.line, "section " + s.name + " is to follow " + rule.after + ", which no input holds");
        continue;
      }
      m_sections[target->second].followers.push_back(it->second);
    }
    s.rule = &rule;
  }
}

// The size of the section with everything that follows it, directly or through other followers.
// The recursion ends because it starts from sections without an AFTER rule: each follower has one
// leader, so a ring of AFTER rules cannot be reached from there. Too large a sum stays at
// 0xFFFFFFFF instead of wrapping to a small size that would seem to fit.
uint32_t C_Linker::GroupSize(size_t s) const {
  uint64_t size = m_sections[s].size;
  for (size_t f : m_sections[s].followers) size += GroupSize(f);
  return static_cast<uint32_t>(std::min<uint64_t>(size, 0xFFFFFFFFu));
}

// RAM is the part of bank 0 below its first ROM address. With bank 0 starting at 0x8000, 0x0200 is
// RAM, while 0x8000 and 0x10200 are not.
bool C_Linker::IsRamAddress(uint32_t address) const {
  return Bank(address) == 0 && !m_chip.banks.empty() && Offset(address) < m_chip.banks[0].first;
}

// Places the section and, right behind it, the sections that follow it.
void C_Linker::PlaceAt(size_t index, uint32_t address, bool ram) {
  OutSection& s = m_sections[index];
  s.placed = true;
  s.address = address;
  s.ram = ram;
  // Entries map the first address to the last, both included. An empty section takes no place, and
  // its last address would lie before its first.
  if (s.size) m_occupied[(s.ram ? kRamKey : 0) | address] = (s.ram ? kRamKey : 0) | (uint64_t(address) + s.size - 1);
  uint32_t next = address, previous = s.size;
  // A follower's own followers come before the next one in the list: if B and C follow A, and D
  // follows B, the order is A, B, D, C. That is why the step past a follower is its whole group
  // size.
  for (size_t f : s.followers) {
    if (m_sections[f].placed) continue;
    next = NextAddress(next, previous, ram);
    PlaceAt(f, next, ram);
    previous = GroupSize(f);
  }
}

// The address behind `size` bytes at `address`: a block that ends on its
// bank's last address is followed by the next bank's first address.
uint32_t C_Linker::NextAddress(uint32_t address, uint32_t size, bool ram) const {
  const LinkChip::Bank* bank = ram ? nullptr : BankInfo(Bank(address));
  // With banks of 0x8000 to 0xFFFF, 0x8000 bytes at 0x8000 are followed by 0x18000, not by
  // 0x10000, which is outside bank 1. RAM, an unknown bank and a block ending earlier take the
  // plain sum below.
  if (bank && size && Offset(address) + uint64_t(size) - 1 == bank->last) {
    const LinkChip::Bank* following = BankInfo(Bank(address) + 1);
    if (following) return Address(Bank(address) + 1, following->first);
  }
  return address + size;
}

// Internal banks count from 0 and external ones from extFirstBank; a number in neither group gives
// null. The >= test comes first so that the subtraction cannot wrap.
const LinkChip::Bank* C_Linker::BankInfo(uint32_t b) const {
  if (b < m_chip.banks.size()) return &m_chip.banks[b];
  if (b >= m_chip.extFirstBank && b - m_chip.extFirstBank < m_chip.extBanks.size()) {
    return &m_chip.extBanks[b - m_chip.extFirstBank];
  }
  return nullptr;
}

// The place taken by another section that meets [at, at + size), or none.
bool C_Linker::Fits(uint32_t at, uint32_t size, bool ram) const {
  if (size == 0) return true;
  const uint64_t key = (ram ? kRamKey : 0) | at;
  const uint64_t end = key + size - 1;
  // Places that do not overlap are ordered by their ends as well as their starts, so only the last
  // one starting at or before `end` can be in the way. With 0x8100 to 0x81FF taken, 0x100 bytes at
  // 0x8000 fit, but 0x101 bytes reach 0x8100 and do not.
  auto it = m_occupied.upper_bound(end);
  if (it == m_occupied.begin()) return true;
  --it;
  return it->second < key;
}

// First fit of the section and its followers from `from` up to `to`,
// never straddling a bank (or a RAM range); false when there is no room.
bool C_Linker::PlaceInRange(size_t index, uint32_t from, uint32_t to, bool ram) {
  const uint32_t size = GroupSize(index);
  uint32_t at = from;
  // `at` only moves forward: into the next bank when the group does not fit in the rest of this
  // one, or behind a place already taken.
  while (at <= to) {
    uint32_t first = from, last = to;
    if (!ram) {
      const uint32_t b = Bank(at);
      const LinkChip::Bank* bank = BankInfo(b);
      if (!bank) return false;
      first = Address(b, bank->first);
      last = std::min(to, Address(b, bank->last));
    }
    if (at < first) at = first;
    // Compares the group's last byte with the end of the window. In a bank ending at 0xFFFF,
    // 0x3000 bytes at 0xE000 would reach 0x10FFF, so the search goes on at 0x10000, which the line
    // above lifts to the first address of bank 1. An empty group has no last byte, hence the 0.
    if (uint64_t(at) + size - (size ? 1 : 0) > last) {
      if (ram || Bank(at) >= Bank(to)) return false;
      at = Address(Bank(at) + 1, 0);
      continue;
    }
    if (Fits(at, size, ram)) {
      PlaceAt(index, at, ram);
      return true;
    }
    // Move behind the place in the way.
    const uint64_t key = (ram ? kRamKey : 0) | at;
    // Fits has just failed, so size is not 0 and some entry starts at or before the group's last
    // byte. Stepping back from upper_bound is therefore valid and lands on that entry, whose end
    // is not below `at`, so the loop advances.
    auto it = m_occupied.upper_bound(key + size - 1);
    --it;
    at = static_cast<uint32_t>((it->second & ~kRamKey) + 1);
  }
  return false;
}

void C_Linker::PlaceSections() {
  if (m_chip.banks.empty()) {
    Fail("", 0, "chip " + m_chip.name + " has no internal ROM bank");
    return;
  }
  // Fixed addresses go first so that the searches below see their space as taken. Nothing is
  // checked here; CheckPlacement reports sections that overlap or leave their bank.
  for (size_t i = 0; i < m_sections.size(); ++i) {
    const LocateRule* r = m_sections[i].rule;
    if (r && r->kind == LocateRule::kAt) PlaceAt(i, r->first, IsRamAddress(r->first));
  }
  // Ranges come before sections without a rule, which have more places to go and could otherwise
  // fill the range.
  for (size_t i = 0; i < m_sections.size(); ++i) {
    const LocateRule* r = m_sections[i].rule;
    if (!r || r->kind != LocateRule::kRange || m_sections[i].placed) continue;
    if (!PlaceInRange(i, r->first, r->last, IsRamAddress(r->first))) {
      Fail(r->file, r->line, "section " + m_sections[i].name + " (" + std::to_string(GroupSize(i)) +
                                 " bytes) finds no room from " + Hex(r->first) + " to " + Hex(r->last));
    }
  }
  // The program start as an address: the ROM offset walked through the banks.
  uint32_t start = Address(0, m_chip.banks[0].first), rest = m_chip.programStart;
  // With banks of 0x8000 to 0xFFFF, a program start of 0xA000 passes bank 0 (0x8000 bytes) and
  // leaves 0x2000, giving address 0x1A000.
  for (uint32_t b = 0; b < m_chip.banks.size(); ++b) {
    const uint32_t length = m_chip.banks[b].last - m_chip.banks[b].first + 1;
    if (rest < length) {
      start = Address(b, m_chip.banks[b].first + rest);
      break;
    }
    rest -= length;
  }
  const uint32_t end = Address(static_cast<uint32_t>(m_chip.banks.size() - 1), m_chip.banks.back().last);
  // Sections without a rule go to the RAM range that bears their name, else to the internal ROM
  // from the program start on; external ROM is reached only through a rule. AFTER sections are
  // left out here, as PlaceAt places them with their leader.
  for (size_t i = 0; i < m_sections.size(); ++i) {
    OutSection& s = m_sections[i];
    if (s.placed || s.rule) continue;
    const auto range = std::find_if(m_chip.ram.begin(), m_chip.ram.end(),
                                    [&](const LinkChip::RamRange& r) { return NoCaseEqual()(r.name, s.name); });
    const bool ram = range != m_chip.ram.end();
    if (!(ram ? PlaceInRange(i, range->first, range->last, true) : PlaceInRange(i, start, end, false))) {
      Fail("", 0, "section " + s.name + " (" + std::to_string(GroupSize(i)) + " bytes) does not fit in the " +
                      (ram ? "RAM range " + range->name : std::string("internal ROM")));
    }
  }
  // Still unplaced are AFTER sections whose chain leads to no placed section, such as A after B
  // with B after A. One is reported, and none if an earlier failure may be the cause.
  for (const OutSection& s : m_sections) {
    if (!s.placed && s.rule && !m_failed) {
      Fail(s.rule->file, s.rule->line, "section " + s.name + " cannot be placed after " + s.rule->after);
    }
  }
}

// The section must lie wholly inside one range, even if two ranges adjoin. Needs a size above 0,
// as CheckRom does, because of the size - 1; CheckPlacement leaves empty sections out.
bool C_Linker::CheckRam(const OutSection& s) {
  for (const LinkChip::RamRange& r : m_chip.ram) {
    if (s.address >= r.first && uint64_t(s.address) + s.size - 1 <= r.last) return true;
  }
  Fail("", 0, Where(s) + " lies outside the RAM of chip " + m_chip.name);
  return false;
}

// Needed because AT rules and their followers are placed without a look at the bank limits, unlike
// the sections placed by PlaceInRange.
bool C_Linker::CheckRom(const OutSection& s) {
  const uint32_t b = Bank(s.address);
  const LinkChip::Bank* bank = BankInfo(b);
  if (!bank || Offset(s.address) < bank->first) {
    Fail("", 0, Where(s) + " lies in no ROM bank of chip " + m_chip.name);
    return false;
  }
  if (uint64_t(Offset(s.address)) + s.size - 1 > bank->last) {
    char last[8];
    std::snprintf(last, sizeof last, "%04XH", bank->last);
    Fail("", 0, Where(s) + " passes the end of bank " + std::to_string(b) + " (" + last + ")");
    return false;
  }
  return true;
}

void C_Linker::CheckPlacement() {
  std::vector<const OutSection*> used;
  for (const OutSection& s : m_sections) {
    if (!s.size) continue;
    if (s.ram ? CheckRam(s) : CheckRom(s)) used.push_back(&s);
  }
  const auto key = [](const OutSection* s) { return (s->ram ? kRamKey : 0) | s->address; };
  std::sort(used.begin(), used.end(), [&](const OutSection* a, const OutSection* b) { return key(a) < key(b); });
  // Comparing neighbours is enough to detect trouble: if two sections overlap, the first of them
  // also overlaps the one sorted right behind it.
  for (size_t i = 1; i < used.size(); ++i) {
    const OutSection& a = *used[i - 1];
    const OutSection& b = *used[i];
    // The ram test matters where the sorted list passes from ROM to RAM: ROM at 0x18000 would
    // otherwise seem to run over RAM at 0x0200.
    if (a.ram == b.ram && uint64_t(a.address) + a.size > b.address) {
      Fail("", 0, "sections " + a.name + " and " + b.name + " overlap at " + Hex(b.address));
    }
  }
}

// ---- Symbols and patching ---------------------------------------------------

void C_Linker::CollectGlobals() {
  for (size_t n = 0; n < m_inputs.size(); ++n) {
    const Input& in = m_inputs[n];
    // Symbol 0 of an ELF symbol table is the null symbol.
    for (uint32_t i = 1; i < in.symbolCount; ++i) {
      Symbol& sym = m_symbols[in.firstSymbol + i];
      // Local symbols are checked too, because SymbolValue uses the piece's `out` as an index
      // without a test of its own.
      if (sym.sectionIndex != 0 && sym.sectionIndex != C_ObjReader::kAbsoluteIndex &&
          m_pieces[in.firstPiece + sym.sectionIndex].out < 0) {
        Fail(in.name, 0, "symbol " + std::string(sym.name) + " names section " + std::to_string(sym.sectionIndex) +
                             ", which holds no code");
        continue;
      }
      if (sym.Binding() != 1 || sym.sectionIndex == 0 || sym.name.empty()) continue;
      // The first definition stays in the table and is the one marked as entered, which MapText
      // uses to list a global once.
      const auto [it, made] = m_globals.emplace(sym.name, Global{n, i});
      sym.entered = made;
      if (!made) {
        Fail(in.name, 0, "global " + std::string(sym.name) + " is defined twice: in " +
                             m_inputs[it->second.input].name + " and in " + in.name);
      }
    }
  }
}

bool C_Linker::SymbolValue(size_t input, uint32_t record, uint32_t* value) const {
  const Input& in = m_inputs[input];
  const Symbol& sym = m_symbols[in.firstSymbol + record];
  if (sym.sectionIndex == C_ObjReader::kAbsoluteIndex) {
    *value = sym.value;
    return true;
  }
  // An undefined symbol takes the value of the global of that name. The recursion goes one level
  // deep, since CollectGlobals enters no undefined symbol. Record 0 has no name to look up and
  // fails.
  if (sym.sectionIndex == 0) {
    const auto it = record ? m_globals.find(sym.name) : m_globals.end();
    if (it == m_globals.end()) return false;
    return SymbolValue(it->second.input, it->second.record, value);
  }
  // With the section at 0x18000, the object's piece at offset 0x30 and a symbol value of 4, the
  // result is 0x18034.
  const Piece& piece = m_pieces[in.firstPiece + sym.sectionIndex];
  *value = m_sections[static_cast<size_t>(piece.out)].address + piece.offset + sym.value;
  return true;
}

void C_Linker::Evaluate(const Relocation& relocation) {
  const size_t input = relocation.input;
  const C_ObjReader::Relocation& r = relocation.record;
  const Input& in = m_inputs[input];
  const Piece& target = m_pieces[in.firstPiece + r.target];
  const auto where = [&] {
    return "field at offset " + std::to_string(r.offset) + " of section " + std::string(target.name);
  };
  std::vector<uint32_t>& stack = m_stack;
  stack.clear();
  // The records r.first to r.last, both included, form a postfix expression: 12 pushes its
  // operand, 13 the value of the symbol it names, 1 adds the two top values, and any other
  // operation shifts the second value right by the top one. A symbol at 0x18034, then 12 with
  // operand 16, then a shift leaves 1, the bank.
  for (uint32_t k = r.first; k <= r.last; ++k) {
    const C_ObjReader::Expression& e = m_expressions[in.firstExpression + k];
    uint32_t v = e.operand;
    if (e.operation == 13 && !SymbolValue(input, e.operand, &v)) {
      const std::string name(m_symbols[in.firstSymbol + e.operand].name);
      // One line per name and input, however many fields use the name; Upper makes spellings that
      // differ in case count as one.
      if (m_unresolved.emplace(input, Upper(name)).second) {
        Fail(in.name, 0, "unresolved external " + name + " (" + where() + ")");
      }
      m_failed = true;
      return;
    }
    if (e.operation == 12 || e.operation == 13) {
      stack.push_back(v);
      continue;
    }
    if (stack.size() < 2) break;
    const uint32_t top = stack.back();
    stack.pop_back();
    // C++ leaves a shift of a 32-bit value by 32 or more undefined, hence the explicit 0.
    stack.back() = e.operation == 1 ? stack.back() + top : top >= 32 ? 0 : stack.back() >> top;
  }
  if (stack.size() != 1) {
    Fail(in.name, 0, "the expression of the " + where() + " is malformed");
    return;
  }
  OutSection& out = m_sections[static_cast<size_t>(target.out)];
  // r.offset counts from the start of the object's own section, so the piece's offset is added to
  // reach the joined bytes.
  const size_t at = size_t(target.offset) + r.offset;
  // Stored low byte first, and only as many bytes as the field has: 0x18034 in a two-byte field
  // becomes 34 80, without the bank.
  for (uint32_t b = 0; b < r.FieldBytes(); ++b) out.bytes[at + b] = static_cast<char>((stack[0] >> (8 * b)) & 0xFF);
}

void C_Linker::Patch() {
  for (const Relocation& r : m_relocations) Evaluate(r);
}

// ---- Images -----------------------------------------------------------------

int64_t C_Linker::InternalOffset(uint32_t address) const {
  // The image holds the banks end to end without the unused addresses between them. With banks of
  // 0x8000 to 0xFFFF, address 0x18010 lies at 0x8000 + 0x10 = 0x8010.
  int64_t base = 0;
  for (uint32_t b = 0; b < m_chip.banks.size(); ++b) {
    if (b == Bank(address)) return base + Offset(address) - m_chip.banks[b].first;
    base += m_chip.banks[b].last - m_chip.banks[b].first + 1;
  }
  return -1;
}

int64_t C_Linker::ExternalOffset(uint32_t address) const {
  int64_t base = 0;
  for (uint32_t i = 0; i < m_chip.extBanks.size(); ++i) {
    if (m_chip.extFirstBank + i == Bank(address)) return base + Offset(address) - m_chip.extBanks[i].first;
    base += m_chip.extBanks[i].last - m_chip.extBanks[i].first + 1;
  }
  return -1;
}

// The external address at an image offset; one past the last bank gives the
// first address of the bank after it.
uint32_t C_Linker::ExternalAddress(uint64_t offset) const {
  for (uint32_t i = 0; i < m_chip.extBanks.size(); ++i) {
    const uint32_t length = m_chip.extBanks[i].last - m_chip.extBanks[i].first + 1;
    if (offset < length) return Address(m_chip.extFirstBank + i, m_chip.extBanks[i].first + static_cast<uint32_t>(offset));
    offset -= length;
  }
  // With extFirstBank 2 and a single bank of 0x8000 to 0xFFFF, offset 0x8000 is one past the end
  // and gives 0x38000. Without external banks the chip's first external address is used.
  const uint32_t n = static_cast<uint32_t>(m_chip.extBanks.size());
  return Address(m_chip.extFirstBank + n, n ? m_chip.extBanks.back().first : m_chip.extFirstOffset);
}

void C_Linker::BuildImages() {
  // The first pass finds how far each image reaches, so an image ends with its last used byte and
  // not at the end of the ROM. RAM sections add nothing to either. m_internalUsed sums section
  // sizes only, so gaps are not counted.
  uint64_t internalEnd = 0, externalEnd = 0;
  for (const OutSection& s : m_sections) {
    if (s.ram || !s.size) continue;
    if (IsInternal(s.address)) {
      internalEnd = std::max<uint64_t>(internalEnd, InternalOffset(s.address) + s.size);
      m_internalUsed += s.size;
    } else {
      externalEnd = std::max<uint64_t>(externalEnd, ExternalOffset(s.address) + s.size);
    }
  }
  if (internalEnd > m_chip.romSize) {
    Fail("", 0, "the internal image of " + std::to_string(internalEnd) + " bytes is larger than the internal ROM (" +
                    std::to_string(m_chip.romSize) + " bytes)");
    return;
  }
  // Gaps between sections keep the value 0xFF.
  m_internal.assign(internalEnd, '\xFF');
  m_external.assign(externalEnd, '\xFF');
  for (const OutSection& s : m_sections) {
    if (s.ram || !s.size) continue;
    std::string& image = IsInternal(s.address) ? m_internal : m_external;
    const int64_t at = IsInternal(s.address) ? InternalOffset(s.address) : ExternalOffset(s.address);
    image.replace(static_cast<size_t>(at), s.size, s.bytes);
  }
}

// ---- Map --------------------------------------------------------------------

// Sections, symbols when asked for, then the ROM figures that the build
// reads back: one "External ROM unused space" line per gap of the external
// image, its "External End Address" (the first free address, or the
// external start when nothing lies there) and the internal ROM's "Total
// size of used memory". One blank follows each "(" and "=": the reader
// removes exactly that character.
std::string C_Linker::MapText(const std::string& output, bool withSymbols) const {
  std::string map = "Link map of " + output + "\nChip " + m_chip.name + "\n\nSections\n";
  // Room for a line of about 80 bytes per section and per listed symbol,
  // so that a large map is not copied as it grows.
  size_t lines = m_sections.size() + 8;
  if (withSymbols) lines += m_globals.size();
  map.reserve(map.size() + 84 * lines);
  char line[256];
  std::snprintf(line, sizeof line, "  %-32s %-10s %-10s %-10s %s\n", "Name", "Start", "End", "Size", "Memory");
  map += line;
  std::vector<const OutSection*> external;
  MapLine entry;
  for (const OutSection& s : m_sections) {
    // An empty section has no last byte, so its end is shown as its start.
    const uint32_t last = s.size ? s.address + s.size - 1 : s.address;
    const char* memory = s.ram ? "RAM" : IsInternal(s.address) ? "internal ROM" : "external ROM";
    entry.Text("  ").Field(s.name, 32).Text(" ").HexField(s.address, 10).Text(" ").HexField(last, 10).Text(" ");
    entry.NumberField(s.size, 10).Text(" ").Text(memory).AppendTo(map);
    if (!s.ram && s.size && !IsInternal(s.address)) external.push_back(&s);
  }
  if (withSymbols) {
    map += "\nSymbols\n";
    for (size_t n = 0; n < m_inputs.size(); ++n) {
      const Input& in = m_inputs[n];
      std::string file;
      for (uint32_t i = 1; i < in.symbolCount; ++i) {
        const Symbol& sym = m_symbols[in.firstSymbol + i];
        // Leaves out local, undefined and repeated symbols. The remaining ones are defined, so the
        // result of SymbolValue below needs no check.
        if (!sym.entered) continue;
        if (file.empty()) file = in.name.substr(FileNameStart(in.name));
        uint32_t value = 0;
        SymbolValue(n, i, &value);
        entry.Text("  ").Field(sym.name, 32).Text(" ").HexField(value, 10).Text(" ").Text(file).AppendTo(map);
      }
    }
  }
  map += "\n";
  std::sort(external.begin(), external.end(),
            [&](const OutSection* a, const OutSection* b) { return a->address < b->address; });
  // The end of what is covered so far, as an image offset; starting at 0 makes a gap before the
  // first section count as well. With sections at offsets 0 to 0xFF and from 0x200 on, the gap
  // runs from 0x100 to 0x1FF and has 256 bytes.
  uint64_t free = 0;
  for (const OutSection* s : external) {
    const uint64_t at = static_cast<uint64_t>(ExternalOffset(s->address));
    if (at > free) {
      std::snprintf(line, sizeof line, "External ROM unused space from %s to %s ( %llu bytes)\n",
                    Hex(ExternalAddress(free)).c_str(), Hex(ExternalAddress(at - 1)).c_str(),
                    static_cast<unsigned long long>(at - free));
      map += line;
    }
    free = std::max<uint64_t>(free, at + s->size);
  }
  // If no section lies in external ROM, `free` is still 0 and this is the external start.
  const uint32_t end = ExternalAddress(free);
  std::snprintf(line, sizeof line, "External End Address = %X%04XH\n", Bank(end), Offset(end));
  map += line;
  std::snprintf(line, sizeof line, "Total size of used memory in internal ROM ( %u bytes)\n", m_internalUsed);
  map += line;
  return map;
}
