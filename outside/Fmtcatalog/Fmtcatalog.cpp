// Stand-in of the resource-format catalogue. The table of formats lies in
// "Fmtcatalog.cfg" beside the library (see that file for its line format);
// a missing or malformed file refuses the catalogue with a message box that
// names the file and line.
#include "interfaces/outside/FmtcatalogApi.h"
#include "platform/Export.h"
#include "platform/File.h"
#include "platform/MessageBox.h"
#include "platform/Module.h"
#include "platform/Path.h"

#include <string>
#include <vector>

namespace {

// Loads a table of formats from a text file beside the library and answers lookups on it by name,
// extension or type code. CreateInstance finds the file, ReadTable cuts it into lines and
// ParseLine turns each line that is neither blank nor a ';' comment into a C_Format. The first bad
// line stops the load, so a catalogue exists only when the whole table was accepted. C_Catalog
// then owns the formats until Release.
const char kTableName[] = "Fmtcatalog.cfg";

// Strips blanks and tabs only, not '\r'. For "  ab " begin is 2 and end is 3, so two characters
// are kept; a text of nothing but blanks gives an empty string.
std::string Trim(const std::string& text) {
  size_t begin = text.find_first_not_of(" \t");
  if (begin == std::string::npos) return std::string();
  size_t end = text.find_last_not_of(" \t");
  return text.substr(begin, end - begin + 1);
}

// Keeps empty pieces: "a,,b" gives "a", "" and "b", and an empty text gives one empty piece.
// ParseLine's field count and ReadTable's line numbers both rely on this.
std::vector<std::string> Split(const std::string& text, const char* separators) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    size_t pos = text.find_first_of(separators, start);
    parts.push_back(text.substr(start, pos == std::string::npos ? std::string::npos : pos - start));
    if (pos == std::string::npos) return parts;
    start = pos + 1;
  }
}

bool ParseTypeCode(const std::string& text, uint32_t* code) {
  // Nine digits reach at most 999999999, which fits in 32 bits, so the loop below needs no
  // overflow check.
  if (text.empty() || text.size() > 9) return false;
  uint32_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<uint32_t>(c - '0');
  }
  // Zero is refused, so FindByTypeCode(0) finds no format.
  if (value == 0) return false;
  *code = value;
  return true;
}

class C_Format : public I_FmtFormat {
 public:
  std::string name, description, library;
  std::vector<std::string> extensions;
  uint32_t typeCode = 0;

  const char* GetName() const override { return name.c_str(); }
  const char* GetDescription() const override { return description.c_str(); }
  int32_t GetExtensionCount() const override { return static_cast<int32_t>(extensions.size()); }
  // The returned text belongs to this format; an index outside the list gives null.
  const char* GetExtension(int32_t index) const override {
    return index >= 0 && index < GetExtensionCount() ? extensions[index].c_str() : nullptr;
  }
  uint32_t GetTypeCode() const override { return typeCode; }
  const char* GetLibraryName() const override { return library.c_str(); }
};

// Lookups return pointers into m_formats, which does not change after construction, so they hold
// until Release. The private destructor leaves Release as the way to end the object, which must
// therefore come from new.
class C_Catalog final : public I_FmtCatalog {
 public:
  explicit C_Catalog(std::vector<C_Format> formats) : m_formats(std::move(formats)) {}

  void Release() override { delete this; }
  int32_t GetFormatCount() const override { return static_cast<int32_t>(m_formats.size()); }
  // The first match in table order wins, ignoring case. Duplicate names are not refused when the
  // table is read, so a later one is hidden by the earlier.
  I_FmtFormat* FindByName(const char* name) override {
    for (C_Format& f : m_formats)
      if (name && platform::CompareNoCase(f.name.c_str(), name) == 0) return &f;
    return nullptr;
  }
  // The stored extensions include their leading dot, so ext must have it too.
  I_FmtFormat* FindByExtension(const char* ext) override {
    for (C_Format& f : m_formats)
      for (const std::string& e : f.extensions)
        if (ext && platform::CompareNoCase(e.c_str(), ext) == 0) return &f;
    return nullptr;
  }
  I_FmtFormat* FindByTypeCode(uint32_t typeCode) override {
    for (C_Format& f : m_formats)
      if (f.typeCode == typeCode) return &f;
    return nullptr;
  }

 private:
  ~C_Catalog() = default;
  std::vector<C_Format> m_formats;
};

// One table line into a format; false with the reason for a bad line.
bool ParseLine(const std::string& line, C_Format* format, std::string* reason) {
  std::vector<std::string> fields = Split(line, ",");
  // The description is optional, and a comma inside it would make a sixth field and refuse the
  // line.
  if (fields.size() < 4 || fields.size() > 5) {
    *reason = "expected 'type code, name, extensions, library[, description]'";
    return false;
  }
  for (std::string& f : fields) f = Trim(f);
  if (!ParseTypeCode(fields[0], &format->typeCode)) {
    *reason = "bad type code '" + fields[0] + "'";
    return false;
  }
  format->name = fields[1];
  if (format->name.empty() || format->name.size() > 4) {
    *reason = "a format name has 1 to 4 characters";
    return false;
  }
  for (const std::string& ext : Split(fields[2], " \t")) {
    // Two blanks in a row between extensions yield an empty piece, which is not an error.
    if (ext.empty()) continue;
    if (ext[0] != '.' || ext.size() < 2) {
      *reason = "bad extension '" + ext + "'";
      return false;
    }
    format->extensions.push_back(ext);
  }
  format->library = fields[3];
  if (format->extensions.empty() || format->library.empty()) {
    *reason = "a format needs extensions and a converter library";
    return false;
  }
  if (fields.size() == 5) format->description = fields[4];
  return true;
}

bool ReadTable(const std::string& path, std::vector<C_Format>* formats, std::string* error) {
  std::string bytes;
  if (!platform::ReadWholeFile(path, &bytes)) {
    *error = "cannot read '" + path + "'";
    return false;
  }
  std::vector<std::string> lines = Split(bytes, "\n");
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string line = lines[i];
    // A CRLF file leaves '\r' at the end of each line; it goes first because Trim would stop at it
    // and keep the blanks before it.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    line = Trim(line);
    if (line.empty() || line[0] == ';') continue;
    C_Format format;
    std::string reason;
    if (!ParseLine(line, &format, &reason)) {
      *error = path + "(" + std::to_string(i + 1) + "): " + reason;
      return false;
    }
    formats->push_back(std::move(format));
  }
  if (formats->empty()) {
    *error = path + ": no formats";
    return false;
  }
  return true;
}

}  // namespace

extern "C" PLATFORM_API I_FmtCatalog* CreateInstance() {
  // The address of this very function identifies the library's own module, so the table is looked
  // for beside the library and not beside the program that loaded it.
  platform::HMODULE self = platform::ModuleFromAddress(reinterpret_cast<const void*>(&CreateInstance));
  // The two parts are joined with nothing between them, so the folder text has to end in its own
  // separator.
  std::string path = platform::GetModuleFolder(self) + kTableName;
  std::vector<C_Format> formats;
  std::string error;
  if (!ReadTable(path, &formats, &error)) {
    platform::MessageBox(nullptr, error.c_str(), "Fmtcatalog",
                         platform::MB_OK | platform::MB_ICONERROR);
    return nullptr;
  }
  return new C_Catalog(std::move(formats));
}
