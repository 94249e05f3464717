/*
 * Answers questions about sound-resource files from constant tables and builds the extension lists
 * that steer a file search. A scan turns an extension, a type code or a four-byte header tag into
 * the first matching row, and the small lookups read one field of it. For a chip, a fixed list
 * chosen by name prefix comes first; otherwise the chip-information service or a given format
 * source supplies audio, MIDI and other lists, from which the selector picks. List builders append
 * and do not clear, while the search functions start from an empty local list and pass it to
 * LocateFile.
 */
#include "common/ResFileTypes.h"

#include "common/CUUtil.h"
#include "common/PartfactsLoader.h"
#include "interfaces/outside/ChipInfo.h"
#include "platform/File.h"
#include "platform/Path.h"

#include <cstdio>
#include <iterator>

namespace {

// Six characters hold the dot, up to four more characters and the closing zero, so ".N84P" just
// fits and a longer extension needs a wider field.
struct S_ResTypeRow {
  uint32_t typeCode;
  char extension[6];
  uint32_t classFlags;
  uint32_t group;
};

constexpr uint32_t A = RES_CLASS_AUDIO, M = RES_CLASS_MIDI, I = RES_CLASS_INSTRUMENT,
                   O = RES_CLASS_OTHER, R = RES_CLASS_RAW;

// The row order is part of the format: the first match wins.
const S_ResTypeRow kResTypes[] = {
    {1, ".SRC", A, 0x100},    {13, ".SRC", A, 0x100},   {2, ".WAV", A, 0x100},
    {2, ".WIO", A, 0x100},    {45, ".WIO", A, 0x100},   {3, ".WAM", A, 0x200},
    {4, ".WMD", A, 0x400},    {5, ".APM", A, 0x200},    {6, ".MPM", A, 0x400},
    {7, ".WM5", A, 0x400},    {8, ".PC8", A, 0},        {21, ".LP8", A, 0},
    {12, ".P10", A, 0x1000},  {14, ".AP6", A, 0x200},   {15, ".MDM", A, 0x400},
    {17, ".MD6", A, 0x400},   {22, ".CP1", A, 0},       {23, ".CP2", A, 0},
    {16, ".CP3", A, 0},       {9, ".MID", M, 0},        {9, ".KAR", M, 0},
    {10, ".INS", I, 0},       {18, ".EAM", A, 0x200},   {19, ".MD5", A, 0x400},
    {20, ".AD4", A, 0x200},   {24, ".PAM", A, 0x200},   {25, ".WAV", I, 0},
    {26, ".WAV", I, 0},       {27, ".MCP", A, 0},       {28, ".SBD", A, 0},
    {29, ".WLP", A, 0},       {30, ".P16", A, 0},       {31, ".MP3", A, 0},
    {32, ".IMF", M, 0},       {33, ".CMF", M, 0},       {34, ".MBN", M, 0},
    {35, ".CBN", M, 0},       {36, ".XMF", M, 0},       {37, ".ESB", A, 0},
    {2, ".WAX", A, 0x100},    {39, ".S08", A, 0},       {40, ".S16", A, 0},
    {41, ".SAM", A, 0x200},   {42, ".SMM", A, 0x400},   {43, ".84M", A, 0x400},
    {44, ".84P", A, 0},       {46, ".MVC", A, 0},       {47, ".MD4", A, 0x400},
    {48, ".MDR", A, 0x400},   {38, ".WAX", I, 0},       {49, ".84R", A, 0},
    {50, ".NM4", A, 0x400},   {51, ".M4S", A, 0x400},   {52, ".N4S", A, 0x400},
    {53, ".84D", A, 0x400},   {56, ".84N", A, 0x400},   {57, ".N84P", A, 0x400},
    {58, ".N84R", A, 0x400},  {129, ".LFM", O, 0},      {130, ".BMP", O, 0},
    {161, ".BIN", R, 0},
};
// Stops the build when a row is added or dropped without this count being changed as well; a stray
// row could change which match comes first.
static_assert(std::size(kResTypes) == 61);

// The text has room for four characters and the closing zero; four is also the length that
// GetResTypeFromFileHeader compares.
struct S_CodeText {
  uint32_t typeCode;
  char text[5];
};

// Type 2 has no row here, so a header does not yield it: a ".WIO" file that opens with "WEVO"
// gives 45, although its extension gives 2.
const S_CodeText kHeaderTags[] = {
    {45, "WEVO"}, {5, "WADM"},  {6, "WMPM"},  {8, "WPC8"},  {21, "WLP8"}, {12, "WP10"},
    {14, "WAP6"}, {15, "WMdM"}, {17, "WMD6"}, {22, "WCP1"}, {23, "WCP2"}, {16, "WCP3"},
    {18, "WEAM"}, {19, "WEMM"}, {20, "WE2A"}, {24, "WPAM"}, {27, "WMCP"}, {28, "OSBC"},
    {29, "WLPC"}, {30, "WP16"}, {39, "WS08"}, {40, "WS16"}, {41, "WSAM"}, {42, "WSMM"},
    {43, "W84M"}, {44, "W84P"}, {46, "WMVP"}, {47, "WMD4"}, {48, "NMDR"}, {49, "W84R"},
    {50, "WNM4"}, {51, "MD4S"}, {52, "NM4S"}, {53, "W84D"}, {56, "W84N"}, {57, "N84P"},
    {58, "N84R"},
};

// Types 51 and 52 take the names of their header tags, "MD4S" and "NM4S".
const S_CodeText kFormatNames[] = {
    {1, "SRC"},   {13, "SRC"},  {2, "WAV"},   {45, "WAV"},  {3, "WAM"},   {4, "WMD"},
    {5, "APM"},   {6, "MPM"},   {7, "WM5"},   {8, "PC8"},   {21, "LP8"},  {12, "P10"},
    {14, "AP6"},  {15, "MDM"},  {17, "MD6"},  {22, "CP1"},  {23, "CP2"},  {16, "CP3"},
    {9, "MID"},   {10, "INS"},  {18, "EAM"},  {19, "MD5"},  {20, "AD4"},  {24, "PAM"},
    {25, "WAV"},  {26, "WAV"},  {27, "MCP"},  {28, "SBD"},  {29, "WLP"},  {30, "P16"},
    {31, "MP3"},  {32, "IMF"},  {33, "CMF"},  {34, "MBN"},  {35, "CBN"},  {36, "XMF"},
    {37, "ESB"},  {2, "WAV"},   {39, "S08"},  {40, "S16"},  {41, "SAM"},  {42, "SMM"},
    {43, "MPM"},  {44, "PCM"},  {46, "MVC"},  {47, "MD4"},  {48, "MDR"},  {38, "WAV"},
    {49, "PCR"},  {50, "NM4"},  {51, "MD4S"}, {52, "NM4S"}, {53, "MPM"},  {56, "NM4"},
    {57, "PCM"},  {58, "PCR"},  {129, "LFM"}, {130, "BMP"}, {161, "BIN"},
};

// Several rows may share an extension and the topmost decides: ".WAV" gives type 2 and not 25 or
// 26, ".WIO" gives 2 and not 45. The dot takes part in the comparison, so "WAV" finds nothing.
const S_ResTypeRow* FindByExtension(const char* extension) {
  if (!extension) return nullptr;
  for (const S_ResTypeRow& row : kResTypes) {
    if (platform::CompareNoCase(row.extension, extension) == 0) return &row;
  }
  return nullptr;
}

// Here too the topmost row decides: code 2 gives ".WAV" and not ".WIO" or ".WAX", and code 9 gives
// ".MID" and not ".KAR".
const S_ResTypeRow* FindByCode(uint32_t typeCode) {
  for (const S_ResTypeRow& row : kResTypes) {
    if (row.typeCode == typeCode) return &row;
  }
  return nullptr;
}

// The length test keeps a name shorter than the token from matching, so "R63" does not count as
// "R630". Neither argument may be null; the public functions check the chip name before it gets
// here.
bool TypeStartsWith(const char* chipName, const char* token) {
  size_t n = std::char_traits<char>::length(token);
  return std::char_traits<char>::length(chipName) >= n &&
         platform::CompareNoCaseN(chipName, token, n) == 0;
}

// Appends every field of a comma text ("a,b,c").
void AddCommaText(const char* text, I_CUStringList* list) {
  C_CUStringList fields;
  SplitToStringList(text, &fields);
  list->AddList(&fields);
}

void AddAll(I_CUStringList* from, I_CUStringList* list) {
  if (from) list->AddList(from);
}

bool IsOneOf(uint32_t selector, std::initializer_list<uint32_t> codes) {
  for (uint32_t code : codes) {
    if (selector == code) return true;
  }
  return false;
}

// ---- The three fixed lists ------------------------------------------------

void FixedListR210(uint32_t selector, I_CUStringList* list) {
  // A listed type code gives just its own extension. RES_CLASS_AUDIO is compared as a whole value,
  // so 0x01000100 does not get the full list but falls through to the group bits and gives ".SRC"
  // and ".WAV". A code such as 5 reaches the bit tests, matches neither and adds nothing.
  if (IsOneOf(selector, {1, 2, 3})) {
    AddResTypeExtension(selector, list);
  } else if (selector == 0 || selector == RES_CLASS_AUDIO) {
    AddCommaText(".WAM,.SRC,.WAV", list);
  } else {
    if (selector & RES_GROUP_SPEECH) AddCommaText(".SRC,.WAV", list);
    if (selector & RES_GROUP_ADPCM) list->Add(".WAM");
  }
}

void FixedListR230(uint32_t selector, I_CUStringList* list) {
  // Built like FixedListR210, with type 4 and the melody group in place of type 3 and ADPCM.
  // Selector 0x500 gives ".SRC", ".WAV" and then ".WMD".
  if (IsOneOf(selector, {1, 2, 4})) {
    AddResTypeExtension(selector, list);
  } else if (selector == 0 || selector == RES_CLASS_AUDIO) {
    AddCommaText(".WMD,.SRC,.WAV", list);
  } else {
    if (selector & RES_GROUP_SPEECH) AddCommaText(".SRC,.WAV", list);
    if (selector & RES_GROUP_MELODY) list->Add(".WMD");
  }
}

void FixedListR630(uint32_t selector, I_CUStringList* list) {
  // Zero is the one selector of this family that yields the audio extensions and ".MID" together.
  if (selector == 0) {
    AddCommaText(".APM,.MPM,.PC8,.p10,.MID,.WAV,.SRC", list);
  } else if (IsOneOf(selector, {1, 2, 5, 6, 8, 9, 10, 12})) {
    AddResTypeExtension(selector, list);
  } else if (selector == RES_CLASS_AUDIO) {
    AddCommaText(".APM,.MPM,.PC8,.p10,.WAV,.SRC", list);
  } else if (selector == RES_CLASS_MIDI) {
    list->Add(".MID");
  } else {
    // The group bits are tested one by one and each adds its own ".WAV,.SRC", with no check for
    // repeats here: 0x300 adds ".PC8,.WAV,.SRC" and then ".APM,.WAV,.SRC".
    if (selector & RES_GROUP_SPEECH) AddCommaText(".PC8,.WAV,.SRC", list);
    if (selector & RES_GROUP_P10) AddCommaText(".P10,.WAV,.SRC", list);
    if (selector & RES_GROUP_ADPCM) AddCommaText(".APM,.WAV,.SRC", list);
    if (selector & RES_GROUP_MELODY) AddCommaText(".MPM,.WAV,.SRC", list);
  }
}

// Chooses a fixed list by the chip name; false for a chip that asks the
// chip-information service.
bool AddFixedList(const char* chipName, uint32_t selector, I_CUStringList* list) {
  if (TypeStartsWith(chipName, "R210") || TypeStartsWith(chipName, "R280")) {
    FixedListR210(selector, list);
  } else if (TypeStartsWith(chipName, "R830C")) {
    // R830C has to be tested before R830, because the shorter prefix matches it too. With the
    // tests swapped, an R830C chip would get the R230 list and the service would not be asked.
    return false;
  } else if (TypeStartsWith(chipName, "R230") || TypeStartsWith(chipName, "R830")) {
    FixedListR230(selector, list);
  } else if (TypeStartsWith(chipName, "R630")) {
    FixedListR630(selector, list);
  } else {
    return false;
  }
  // True means that the family has a fixed list, even when the selector added nothing from it, so
  // the callers do not go on to the service.
  return true;
}

// ---- Lists from the chip information -----------------------------------------

struct S_ChipLists {
  // These pointers are borrowed and nothing here frees them; AddBySelector passes over a null one.
  // The audio pointer may refer to a local list of AddChipInfoLists, so the struct must not
  // outlive that list.
  I_CUStringList* audio = nullptr;
  I_CUStringList* midi = nullptr;
  I_CUStringList* other = nullptr;
};

// Appends by the selector: everything for 0, else the classes it names,
// the extension of the type code in its low byte, and once more each audio
// extension whose format group shares a bit with it.
void AddBySelector(uint32_t selector, const S_ChipLists& lists, I_CUStringList* list) {
  if (selector == 0) {
    AddAll(lists.audio, list);
    AddAll(lists.midi, list);
    AddAll(lists.other, list);
    return;
  }
  // Class and group bits add up: 0x01000200 appends the whole audio list here and its ADPCM
  // extensions a second time in the loop below. RES_CLASS_INSTRUMENT and RES_CLASS_RAW add
  // nothing.
  if (selector & RES_CLASS_AUDIO) AddAll(lists.audio, list);
  if (selector & RES_CLASS_MIDI) AddAll(lists.midi, list);
  if (selector & RES_CLASS_OTHER) AddAll(lists.other, list);
  // The type code is looked up in the type table alone, so selector 2 adds ".WAV" whether or not
  // the chip's own lists hold it.
  uint32_t lowByte = selector & 0xFF;
  if (lowByte != 0) AddResTypeExtension(lowByte, list);
  // An extension that the table does not know, or one of group 0 such as ".PC8", shares no bit
  // with the selector and is passed over.
  if ((selector & RES_SELECTOR_GROUP_MASK) && lists.audio) {
    for (int32_t i = 0; i < lists.audio->GetCount(); ++i) {
      const char* extension = lists.audio->GetAt(i);
      if (GetResTypeGroupByExtension(extension) & selector) list->Add(extension);
    }
  }
}

// The audio list of a format index: each type code's extension, type 2
// preceded by ".WIO" and ".WAX". False when the index has no type codes.
bool FillAudioFromTypeCodes(I_ChipSynthFormats* source, int32_t formatIndex,
                            C_CUStringList* audio) {
  if (formatIndex < 0) return false;
  I_ChipTypeCodeList* codes = source->GetChannelTypeCodes(formatIndex);
  if (!codes || codes->GetCount() == 0) return false;
  for (int32_t i = 0; i < codes->GetCount(); ++i) {
    uint32_t code = 0;
    // An entry that cannot be read is skipped and is not a failure. The result is still true, even
    // if the audio list ends up empty, and the source's own list is then not used.
    if (!codes->GetAt(i, &code)) continue;
    // The code lookup gives only ".WAV" for type 2, so the type's other two extensions are added
    // by hand. Codes 2 and 5 together give ".WIO", ".WAX", ".WAV" and ".APM".
    if (code == 2) {
      audio->Add(".WIO");
      audio->Add(".WAX");
    }
    AddResTypeExtension(code, audio);
  }
  return true;
}

// Looks the chip up and appends its lists: from interface 4 (class code 0),
// from one of its resource classes, or from a format source.
bool AddChipInfoLists(const char* chipName, uint32_t selector, I_CUStringList* list,
                      uint32_t classCode, I_ChipSynthFormats* source, int32_t formatIndex) {
  // Declared first and so destroyed last, after the item from its service has been released.
  C_PartfactsLoader loader;
  I_ChipInfoService* service = loader.GetInstance();
  I_ChipItem* item = service ? service->FindChipItem(chipName) : nullptr;
  if (!item) return false;
  bool found = false;
  if (I_ChipInfo* info = QueryServiceInterface4(item)) {
    S_ChipLists lists;
    // Must live as long as the lists struct, which may point at it until AddBySelector has run.
    C_CUStringList audioFromCodes;
    // A given source decides alone and the class code is not looked at. Without one, class code 0
    // takes the chip's own lists, and another code takes those of its resource class, if there is
    // one.
    if (source) {
      lists.audio = FillAudioFromTypeCodes(source, formatIndex, &audioFromCodes)
                        ? &audioFromCodes
                        : source->GetAudioExtensions();
      lists.midi = source->GetMidiExtensions();
      lists.other = source->GetOtherExtensions();
      found = true;
    } else if (classCode == 0) {
      lists = {info->GetAudioExtensions(), info->GetMidiExtensions(), info->GetOtherExtensions()};
      found = true;
    } else if (I_ChipSynthFormats* resClass = info->GetResClass(classCode)) {
      lists = {resClass->GetAudioExtensions(), resClass->GetMidiExtensions(),
               resClass->GetOtherExtensions()};
      found = true;
    }
    if (found) AddBySelector(selector, lists, list);
  }
  // Each path that obtained an item ends here. A return added to the block above would skip this
  // release.
  item->Release();
  // The count covers the whole list, so entries that the caller had put in beforehand also make it
  // non-zero.
  return found && list->GetCount() > 0;
}

bool SearchWithExtensions(I_CUStringList* folders, const char* name, C_CUString& path,
                          I_CUStringList* extensions) {
  // With no extensions there is no search at all, even for a name that carries its own extension,
  // and the path stays as it was.
  if (extensions->GetCount() == 0) return false;
  return LocateFile(name, folders, extensions, path) != 0;
}

}  // namespace

uint32_t GetResTypeByExtension(const char* extension) {
  const S_ResTypeRow* row = FindByExtension(extension);
  return row ? row->typeCode : 0;
}

uint32_t GetResTypeFromFileHeader(const char* path) {
  if (!path) return 0;
  FILE* file = platform::OpenInputStream(path);
  if (!file) return 0;
  char tag[5] = {};
  size_t got = std::fread(tag, 1, 4, file);
  // Closed before the byte count is judged, so that the early return for a short file leaves no
  // stream open.
  std::fclose(file);
  if (got != 4) return 0;
  // An ordinary wave file opens with "RIFF", which no row holds, so it gives 0 and its type has to
  // come from the extension.
  for (const S_CodeText& row : kHeaderTags) {
    if (platform::CompareNoCaseN(row.text, tag, 4) == 0) return row.typeCode;
  }
  return 0;
}

uint32_t GetResTypeFlags(uint32_t typeCode) {
  const S_ResTypeRow* row = FindByCode(typeCode);
  return row ? row->classFlags : 0;
}

uint32_t GetResTypeFlagsByExtension(const char* extension) {
  const S_ResTypeRow* row = FindByExtension(extension);
  return row ? row->classFlags : 0;
}

uint32_t GetResTypeGroup(uint32_t typeCode) {
  const S_ResTypeRow* row = FindByCode(typeCode);
  return row ? row->group : 0;
}

uint32_t GetResTypeGroupByExtension(const char* extension) {
  const S_ResTypeRow* row = FindByExtension(extension);
  return row ? row->group : 0;
}

// An unknown code has group 0 and fails the test; the class tests below fail in the same way on
// flags of 0. Tests by code and by extension can differ for one kind of file: type 25 is an
// instrument, yet IsAudioExtension(".WAV") is true because that extension finds type 2.
bool IsSpeechGroupResType(uint32_t typeCode) { return GetResTypeGroup(typeCode) == RES_GROUP_SPEECH; }
bool IsAudioExtension(const char* extension) {
  return GetResTypeFlagsByExtension(extension) == RES_CLASS_AUDIO;
}
bool IsMidiExtension(const char* extension) {
  return GetResTypeFlagsByExtension(extension) == RES_CLASS_MIDI;
}
bool IsMidiResType(uint32_t typeCode) { return GetResTypeFlags(typeCode) == RES_CLASS_MIDI; }
bool IsInstrumentResType(uint32_t typeCode) {
  return GetResTypeFlags(typeCode) == RES_CLASS_INSTRUMENT;
}

bool GetResTypeExtension(uint32_t typeCode, C_CUString& extension) {
  const S_ResTypeRow* row = FindByCode(typeCode);
  if (!row) return false;
  extension = row->extension;
  return true;
}

void AddResTypeExtension(uint32_t typeCode, I_CUStringList* list) {
  const S_ResTypeRow* row = FindByCode(typeCode);
  if (row && list) list->Add(row->extension);
}

// The name is not always the extension without its dot: type 45 has ".WIO" but is named "WAV", and
// type 44 has ".84P" but is named "PCM".
bool GetResFormatName(uint32_t typeCode, C_CUString& name) {
  for (const S_CodeText& row : kFormatNames) {
    if (row.typeCode == typeCode) {
      name = row.text;
      return true;
    }
  }
  return false;
}

bool GetSupportedResExtensions(const char* chipName, uint32_t selector, I_CUStringList* list,
                               uint32_t classCode) {
  if (!chipName || !list) return false;
  // A fixed-list chip ends here whatever the selector added: R210 with type 5 and an empty list
  // gives false without asking the service.
  if (AddFixedList(chipName, selector, list)) return list->GetCount() > 0;
  return AddChipInfoLists(chipName, selector, list, classCode, nullptr, -1);
}

bool GetResExtensionsForFormats(const char* chipName, uint32_t selector, I_CUStringList* list,
                                I_ChipSynthFormats* source, int32_t formatIndex) {
  if (!chipName || !list) return false;
  // For a family with a fixed list, the source and the format index have no effect.
  if (AddFixedList(chipName, selector, list)) return list->GetCount() > 0;
  return AddChipInfoLists(chipName, selector, list, 0, source, formatIndex);
}

bool FindFileInSearchPath(const char* chipName, I_CUStringList* folders, const char* name,
                          C_CUString& path, uint32_t selector, uint32_t flags) {
  return FindFileInSearchPathOfKind(chipName, folders, name, path, selector, 0, flags);
}

bool FindFileInSearchPathOfKind(const char* chipName, I_CUStringList* folders, const char* name,
                                C_CUString& path, uint32_t selector, uint32_t classCode,
                                uint32_t /*flags*/) {
  C_CUStringList extensions;
  // The result can be ignored, because a failure, such as a null chip name, leaves this fresh list
  // empty and SearchWithExtensions then returns false.
  GetSupportedResExtensions(chipName, selector, &extensions, classCode);
  return SearchWithExtensions(folders, name, path, &extensions);
}

bool FindFileInSearchPathEx(const char* chipName, I_CUStringList* folders, const char* name,
                            C_CUString& path, uint32_t selector, I_ChipSynthFormats* source,
                            int32_t formatIndex, uint32_t /*flags*/) {
  C_CUStringList extensions;
  // Testing one bit means that the rest of the selector is dropped along with the chip name and
  // the source: 0x300 looks for these three extensions and for no ADPCM file. Their order matters,
  // since LocateFile gets the list as it stands.
  if (selector & RES_GROUP_SPEECH) {
    AddCommaText(".WIO,.WAV,.SRC", &extensions);
  } else {
    GetResExtensionsForFormats(chipName, selector, &extensions, source, formatIndex);
  }
  return SearchWithExtensions(folders, name, path, &extensions);
}
