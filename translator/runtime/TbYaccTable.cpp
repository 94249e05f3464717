/*
 * Checks a parser table image once, then answers lookups by offset arithmetic into it. Both
 * LoadResource and LoadFile end in Load, whose Relocate checks header, productions and states in
 * that order, each step reading only what earlier ones have bounded. The array of state pointers
 * doubles as the loaded flag, and a failed load leaves it empty. The accessors check no index, so
 * callers must stay below the counts.
 */
#include "translator/runtime/TbYaccTable.h"

#include "platform/File.h"
#include "platform/Path.h"
#include "translator/runtime/TableBytes.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr size_t kYaccHeaderSize = 20;
constexpr size_t kYaccStateHeader = 12;
constexpr size_t kYaccPairSize = 8;
constexpr uint32_t kYaccMagicOld = 1;
constexpr uint32_t kFirstNonterminal = 0x4001;
constexpr uint32_t kLastNonterminal = 0x7FFF;

}  // namespace

bool TbYaccTable::Fail(const char* reason) {
  m_states.clear();
  Raise(111, "TbYacc0111e: Error reading table, %s", reason);
  return false;
}

bool TbYaccTable::LoadResource(platform::HMODULE module, const char* name, const char* type) {
  const void* data = nullptr;
  size_t size = 0;
  if (!platform::FindResource(module, type, name, &data, &size)) {
    m_states.clear();
    Raise(115, "TbYacc0115e: Resource not found, %s", name);
    return false;
  }
  return Load(data, size);
}

bool TbYaccTable::LoadFile(const char* path) {
  // Emptied first because the pointers may lead into the file bytes replaced below.
  m_states.clear();
  std::FILE* file = platform::OpenInputStream(platform::ToNativePath(path));
  if (!file) {
    Raise(101, "TbYacc0101e: Open file failed, %s", path);
    return false;
  }
  long length = -1;
  if (std::fseek(file, 0, SEEK_END) == 0) length = std::ftell(file);
  if (length > kMaxFileSize) {
    std::fclose(file);
    Raise(112, "TbYacc0112e: Table too big");
    return false;
  }
  std::vector<uint8_t> bytes(length > 0 ? static_cast<size_t>(length) : 0);
  // An empty file passes this check, with zero bytes wanted and read, and Relocate then rejects
  // its header.
  const bool read = length >= 0 && std::fseek(file, 0, SEEK_SET) == 0 &&
                    std::fread(bytes.data(), 1, bytes.size(), file) == bytes.size();
  std::fclose(file);
  if (!read) {
    Raise(111, "TbYacc0111e: Error reading table, %s", path);
    return false;
  }
  // The member must own the bytes before Load, because Relocate keeps pointers into them.
  m_fileImage = std::move(bytes);
  return Load(m_fileImage.data(), m_fileImage.size());
}

bool TbYaccTable::Load(const void* image, size_t size) {
  m_image = static_cast<const uint8_t*>(image);
  m_size = image ? size : 0;
  return Relocate();
}

bool TbYaccTable::Relocate() {
  m_states.clear();
  if (m_size < kYaccHeaderSize) return Fail("header cut short");
  const uint32_t magic = TableU32(m_image);
  if (magic != kMagic && magic != kYaccMagicOld) return Fail("bad magic");
  if (TableU16(m_image + 6) != 0) return Fail("embedded scanner lists are not supported");
  m_productionCount = TableU16(m_image + 4);
  const uint32_t stateCount = TableU32(m_image + 8);
  m_productionOffset = TableU32(m_image + 16);
  if (stateCount == 0) return Fail("no states");
  // Three states need 20 + 3 * 4 = 32 bytes. The sum is 64-bit because 0x40000000 * 4 would wrap
  // to 0 in 32 bits.
  if (kYaccHeaderSize + uint64_t{stateCount} * 4 > m_size) return Fail("state offsets beyond the image");
  if (uint64_t{m_productionOffset} + uint64_t{m_productionCount} * kYaccPairSize > m_size) {
    return Fail("productions beyond the image");
  }
  const char* reason = nullptr;
  if (!ValidProductions(&reason)) return Fail(reason);

  std::vector<const uint8_t*> states(stateCount);
  for (uint32_t s = 0; s < stateCount; ++s) {
    const uint64_t at = TableU32(m_image + kYaccHeaderSize + s * 4);
    // Bounds only the fixed 12 bytes, which ValidState needs to read the pair counts.
    if (at + kYaccStateHeader > m_size) return Fail("state beyond the image");
    states[s] = m_image + at;
  }
  // ValidState reads through m_states, so the pointers go in before they are proved good; Fail
  // empties the array again.
  m_states = std::move(states);
  for (uint32_t s = 0; s < stateCount; ++s) {
    if (!ValidState(s, stateCount, &reason)) return Fail(reason);
  }
  return true;
}

bool TbYaccTable::ValidProductions(const char** reason) const {
  for (uint32_t p = 0; p < m_productionCount; ++p) {
    const uint32_t lhs = ProductionLhs(p);
    // A left side of 0 is also let through.
    if (lhs != 0 && (lhs < kFirstNonterminal || lhs > kLastNonterminal)) {
      *reason = "production left side out of range";
      return false;
    }
  }
  return true;
}

bool TbYaccTable::ValidState(uint32_t state, uint32_t stateCount, const char** reason) const {
  const uint8_t* at = m_states[state];
  const uint64_t pairs = uint64_t{GotoCount(state)} + ActionCount(state);
  // The pairs must fit before the loops read them: a state at offset 32 with 2 actions and 1 goto
  // ends at 32 + 12 + 3 * 8 = 68.
  if (static_cast<uint64_t>(at - m_image) + kYaccStateHeader + pairs * kYaccPairSize > m_size) {
    *reason = "state pairs beyond the image";
    return false;
  }
  for (uint32_t i = 0; i < ActionCount(state); ++i) {
    const uint32_t value = Action(state, i).value;
    const uint32_t target = value & kTargetMask;
    // Shift is tested first, so a value with both bits counts as a shift. For 0x40000005 the mask
    // leaves state 5. With neither bit set, the target is not checked.
    if ((value & kShift) && target >= stateCount) {
      *reason = "shift beyond the states";
      return false;
    }
    if (!(value & kShift) && (value & kReduce) && target >= m_productionCount) {
      *reason = "reduce by a production that does not exist";
      return false;
    }
  }
  for (uint32_t i = 0; i < GotoCount(state); ++i) {
    // A goto value is a bare state number without kind bits, so it is compared unmasked.
    if (Goto(state, i).value >= stateCount) {
      *reason = "goto beyond the states";
      return false;
    }
  }
  return true;
}

uint32_t TbYaccTable::ProductionLength(uint32_t production) const {
  return TableU32(m_image + m_productionOffset + production * kYaccPairSize);
}

uint32_t TbYaccTable::ProductionLhs(uint32_t production) const {
  return TableU32(m_image + m_productionOffset + production * kYaccPairSize + 4);
}

uint32_t TbYaccTable::StateFlags(uint32_t state) const { return TableU32(m_states[state]); }
uint32_t TbYaccTable::GotoCount(uint32_t state) const { return TableU32(m_states[state] + 4); }
uint32_t TbYaccTable::ActionCount(uint32_t state) const { return TableU32(m_states[state] + 8); }

TbYaccTable::Pair TbYaccTable::Action(uint32_t state, uint32_t index) const {
  const uint8_t* pair = m_states[state] + kYaccStateHeader + index * kYaccPairSize;
  // The signed cast turns a stored 0xFFFFFFFF into -1, the parser's eof token.
  return Pair{TableU32(pair), static_cast<int32_t>(TableU32(pair + 4))};
}

TbYaccTable::Pair TbYaccTable::Goto(uint32_t state, uint32_t index) const {
  // Gotos lie behind the actions: after 2 actions the first starts 12 + 16 = 28 bytes into the
  // state.
  const uint8_t* pair = m_states[state] + kYaccStateHeader + (ActionCount(state) + index) * kYaccPairSize;
  return Pair{TableU32(pair), static_cast<int32_t>(TableU32(pair + 4))};
}
