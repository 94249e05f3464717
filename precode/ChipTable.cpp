#include "precode/ChipTable.h"

#include "precode/LineReader.h"
#include "precode/ObjImage.h"
#include "precode/PrecodeConsole.h"
#include "platform/File.h"

#include <sys/stat.h>

#include <cctype>
#include <cstring>
#include <strings.h>

namespace {

constexpr uint32_t kCustomCodeK630LP = 0xC3E27166;
constexpr uint32_t kCustomCodeK720LP = 0xC3E27188;

constexpr ChipRecord kChipRecords[] = {
    {0x6307320, 0xFF800, 0xFF304320, 0x6307320, 0, 0},
    {0x6307280, 0xE0000, 0xFF304280, 0x6307280, 0, 0},
    {0x6307240, 0xC0000, 0xFF304240, 0x6307240, 0, 0},
    {0x6307200, 0x9F800, 0xFF304200, 0x6307200, 0, 0},
    {0x6307160, 0x84000, 0xFF304160, 0x6307160, 0, 0},
    {0x6307120, 0x68000, 0xFF304120, 0x6307120, 0, 0},
    {0x17207322, 0xFF800, 0xFF204322, 0x17207322, 0, 0},
    {0x17207282, 0xE0000, 0xFF204282, 0x17207282, 0, 0},
    {0x17207242, 0xC0000, 0xFF204242, 0x17207242, 0, 0},
    {0x17207202, 0x9F800, 0xFF204202, 0x17207202, 0, 0},
    {0x17207162, 0x84000, 0xFF204162, 0x17207162, 0, 0},
    {0x17207122, 0x68000, 0xFF204122, 0x17207122, 0, 0},
};

struct NamedId {
  const char* name;
  uint32_t id;
};

// "K630LP" group: a name matches when it begins with these 9 characters.
constexpr NamedId kK630LPNames[] = {
    {"K630LP320", 0x6307320}, {"K630LP280", 0x6307280}, {"K630LP240", 0x6307240},
    {"K630LP200", 0x6307200}, {"K630LP160", 0x6307160}, {"K630LP120", 0x6307120},
};
// "K720LP" group: equal names only.
constexpr NamedId kK720LPNames[] = {
    {"K720LP322", 0x17207322}, {"K720LP332", 0x17207322}, {"K720LP282", 0x17207282},
    {"K720LP242", 0x17207242}, {"K720LP202", 0x17207202}, {"K720LP162", 0x17207162},
    {"K720LP122", 0x17207122},
};
// Third group, equal names. K640L040 is refused with its own message.
constexpr NamedId kOtherNames[] = {
    {"K640L080", 0x6407080}, {"K720L080", 0x6407080}, {"K640L120", 0x6407120},
    {"K720L120", 0x6407120}, {"K640L160", 0x6407160}, {"K720L160", 0x6407160},
    {"K640L200", 0x6407200}, {"K720L200", 0x6407200}, {"K640L201", 0x6407201},
    {"K640L240", 0x6407240}, {"K720L240", 0x6407240}, {"K640L280", 0x6407280},
    {"K720L280", 0x6407280}, {"K640L330", 0x6407330}, {"K720L330", 0x6407330},
    {"K720L040", 0x6407040},
};
// Target OTP ICs compared for equality...
constexpr NamedId kTargetsEqual[] = {
    {"K640LP330", 0x6407330}, {"K720LP330", 0x6407330}, {"K720LP200", 0x6407200},
    {"K720LP080", 0x6407080},
};
// ...and by their first 9 characters.
constexpr NamedId kTargetsPrefix[] = {
    {"K630LP320", 0x6307320}, {"K720LP322", 0x6307320}, {"K720LP332", 0x6307320},
    {"K630LP280", 0x6307280}, {"K720LP282", 0x6307280}, {"K630LP240", 0x6307240},
    {"K720LP242", 0x6307240}, {"K630LP200", 0x6307200}, {"K720LP202", 0x6307200},
    {"K630LP160", 0x6307160}, {"K720LP162", 0x6307160}, {"K630LP120", 0x6307120},
    {"K720LP122", 0x6307120},
};

bool StartsWithNoCase(const std::string& text, const char* prefix) {
  return strncasecmp(text.c_str(), prefix, std::strlen(prefix)) == 0;
}

template <size_t N>
const NamedId* FindEqual(const NamedId (&table)[N], const std::string& name) {
  for (const NamedId& e : table)
    if (strcasecmp(e.name, name.c_str()) == 0) return &e;
  return nullptr;
}

template <size_t N>
const NamedId* FindPrefix(const NamedId (&table)[N], const std::string& name) {
  for (const NamedId& e : table)
    if (StartsWithNoCase(name, e.name)) return &e;
  return nullptr;
}

std::string UpperCase(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

bool IsRegularFile(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Reads the rest of a line whose first piece (the line's longest readable
// part) came without its line end; true when nothing but blanks follow.
// *hitEnd: the end of the file came before the line end.
bool RestOfLineIsBlank(C_LineReader& reader, std::string_view piece, bool* hitEnd) {
  bool blank = true;
  while (!*hitEnd && piece.back() != '\n') {
    if (!reader.Next(&piece, hitEnd)) {
      *hitEnd = true;
      break;
    }
    if (piece.find_first_not_of(" \t\r\n") != std::string_view::npos) blank = false;
  }
  return blank;
}

}  // namespace

const ChipRecord* FindChipRecord(uint32_t chipId) {
  for (const ChipRecord& r : kChipRecords)
    if (r.chipId == chipId) return &r;
  return nullptr;
}

bool SpeechIcNameToChipId(const std::string& typed, const std::string& objName,
                          C_PrecodeConsole& console, uint32_t* chipId, uint32_t* customCode) {
  const std::string name = UpperCase(typed);
  const NamedId* hit = nullptr;
  uint32_t code = 0;
  if (StartsWithNoCase(name, "K630LP")) {
    hit = FindPrefix(kK630LPNames, name);
    code = kCustomCodeK630LP;
  } else if (StartsWithNoCase(name, "K720LP")) {
    // K720LP330 (deprecated for K720L330) is not in this group's list, so it
    // is refused here like every other unknown K720LP name.
    hit = FindEqual(kK720LPNames, name);
    code = kCustomCodeK720LP;
  } else if (name == "K640L040") {
    console.OutColor(kAttrError, "ERROR: There is no 'K640L040' so far.\n");
    return false;
  } else {
    hit = FindEqual(kOtherNames, name);
    if (!hit) console.Out("\n\nPlease input Part No. of .OBJ file (%s) in .frm file.\n", objName.c_str());
  }
  if (!hit) return false;
  *chipId = hit->id;
  *customCode = code;
  return true;
}

bool OtpIcNameToTargetId(const std::string& typed, C_PrecodeConsole& console, uint32_t* targetId) {
  const std::string name = UpperCase(typed);
  const NamedId* hit = FindEqual(kTargetsEqual, name);
  if (!hit) hit = FindPrefix(kTargetsPrefix, name);
  if (!hit) {
    console.Err("Unknown OTP IC: %s.\n", name.c_str());
    return false;
  }
  *targetId = hit->id;
  return true;
}

uint32_t CustomCodeOfBodyName(const std::string& bodyName) {
  if (StartsWithNoCase(bodyName, "K630LP")) return kCustomCodeK630LP;
  if (StartsWithNoCase(bodyName, "K720LP")) return kCustomCodeK720LP;
  return 0;
}

std::string FindTestCodeFile(const std::string& name, const std::string& workFolder,
                             const std::string& programFolder) {
  if (IsRegularFile(workFolder + name)) return workFolder + name;
  if (IsRegularFile(programFolder + name)) return programFolder + name;
  return std::string();
}

void C_TestCode::Clear() { std::memset(m_bytes, 0xFF, sizeof m_bytes); }

bool C_TestCode::LoadTestCode(const std::string& path, C_PrecodeConsole& console) {
  Clear();
  FILE* file = platform::OpenInputStream(path);
  if (!file) {
    console.Err("File %s cannot be opened.\n", path.c_str());
    console.Err("Cannot Open File.\n  -> %s\n", path.c_str());
    return false;
  }
  constexpr size_t kPrefix = 8, kWordsPerLine = 16, kLineMax = 259;
  C_LineReader reader(file, kLineMax);
  std::string_view piece;
  std::string line;
  bool hitEnd = false, ok = true;
  size_t stored = 0;
  int lineNo = 0;
  while (ok && reader.Next(&piece, &hitEnd)) {
    ++lineNo;
    // Lines are read whole. Words past the line's first 259 characters
    // would otherwise be read as a line of their own and shift every later
    // byte; blanks there are harmless.
    line.assign(piece);
    const bool tailBlank = RestOfLineIsBlank(reader, line, &hitEnd);
    piece = line;
    // A last line without its line break is not taken: the end of the file
    // is seen as that line is read.
    if (hitEnd) break;
    if (!tailBlank) {
      console.Err("%s(%d): the line goes on past its %zuth character.\n", path.c_str(), lineNo, kLineMax);
      ok = false;
      break;
    }
    if (piece[0] == '\n' || piece[0] == '\r') continue;
    if (stored == kTestCodeSize) {
      console.Err("%s(%d): more test code than %zu bytes.\n", path.c_str(), lineNo, kTestCodeSize);
      ok = false;
      break;
    }
    // A line too short for its prefix holds no words.
    size_t pos = kPrefix, words = 0;
    while (pos < piece.size() && words < kWordsPerLine) {
      size_t end = piece.find_first_of(" \r\n", pos);
      if (end == std::string_view::npos) end = piece.size();
      std::string_view word = piece.substr(pos, end - pos);
      pos = end + 1;
      if (word.empty()) continue;
      ++words;
      if (word[0] == 'x' || word[0] == 'X') continue;
      // A word that is not a byte in hexadecimal would store a wrong byte
      // that the verification (built from the same buffer) cannot catch.
      uint8_t byte = 0;
      if (!ParseHexByte(word, &byte)) {
        console.Err("%s(%d): \"%.*s\" is not a hexadecimal byte.\n", path.c_str(), lineNo,
                    static_cast<int>(word.size()), word.data());
        ok = false;
        break;
      }
      if (stored == kTestCodeSize) {
        console.Err("overflow\n");
        continue;
      }
      m_bytes[stored++] = byte;
    }
  }
  if (reader.Failed()) ok = false;
  std::fclose(file);
  return ok && stored == kTestCodeSize;
}
