// The ini-file reader and writer of the system: project files, the
// configuration files beside the build library, chip files and IR protocol
// files. The whole file is held in memory as an ordered list of sections,
// each with a hash table of keys; typed getters and setters work on it, and
// Save writes it back. Files enciphered with the PC1 cipher are read
// through a deciphered temporary copy, and such an object never saves.
//
// Sections are matched without regard to case: two headers that differ only
// in case are one section. Keys that differ only in case are kept apart, as
// the file writes them, and Save writes each. A lookup, and a write to an
// existing key, finds the key written exactly so first, else the first key
// stored that equals it without regard to case. Save and GetKeyName list a
// section's keys in the bucket order of a hash table over their exact bytes
// (CUIniFile.cpp says which); an index finds a key whatever its letter case.
//
// Texts returned by GetString and GetStringList live in the object and stay
// valid until the next call of the same getter.
#pragma once

#include "common/CUString.h"
#include "common/CUStringList.h"
#include "common/SymbolTab.h"
#include "platform/File.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Error codes of GetErrorCode.
constexpr int INI_NO_ERROR = 0;
constexpr int INI_SECTION_NOT_FOUND = 1;
constexpr int INI_KEY_NOT_FOUND = 2;
constexpr int INI_NOT_A_FILE = 3;
constexpr int INI_NOT_A_FOLDER = 4;
constexpr int INI_CANNOT_OPEN = 5;   // the file could not be opened (or deciphered)
constexpr int INI_CANNOT_WRITE = 6;  // writing the file failed; the old file is kept

// The ini-file interface, operations in slot order. There is no destructor
// slot: an ini object handed out through this interface belongs to whoever
// made it.
class I_CUIniFile {
public:
  virtual const char* GetFileName() = 0;
  // The value (path-checked by kind, failures reported by mode), or null.
  virtual const char* GetString(const char* section, const char* key, int kind, int mode) = 0;
  // Values of keys prefix1, prefix2, ... (empty list when none).
  virtual I_CUStringList* GetStringList(const char* section, const char* prefix, int kind,
                                        int mode) = 0;
  virtual int32_t GetInt(const char* section, const char* key, int32_t defaultValue) = 0;
  virtual double GetFloat(const char* section, const char* key, double defaultValue) = 0;
  // create: make a missing section or key; relative: store the value as
  // "relative path,value as passed". The last flag has no effect.
  virtual int SetString(const char* section, const char* key, const char* value, int create,
                        int relative, int flag) = 0;
  virtual int SetStringList(const char* section, const char* prefix, I_CUStringList* list,
                            int create, int relative, int flag) = 0;
  virtual int SetInt(const char* section, const char* key, int32_t value, int create) = 0;
  virtual int SetFloat(const char* section, const char* key, double value, int create) = 0;
  virtual int GetErrorCode() = 0;
  virtual const char* GetErrorText() = 0;
  virtual int GetSectionCount() = 0;
  virtual const char* GetSectionName(int index) = 0;
  virtual int DeleteKey(const char* section, const char* key) = 0;
  virtual int DeleteSection(const char* section) = 0;
  virtual const char* GetKeyName(const char* section, int index) = 0;
  virtual int FindSection(const char* section) = 0;

protected:
  ~I_CUIniFile() = default;
};

class C_CUIniFile : public I_CUIniFile {
public:
  // The pass phrase of enciphered ini files.
  static constexpr const char* kPassPhrase = "KDM47302";

  C_CUIniFile();
  explicit C_CUIniFile(const char* path);
  virtual ~C_CUIniFile();
  C_CUIniFile(const C_CUIniFile&) = delete;
  C_CUIniFile& operator=(const C_CUIniFile&) = delete;

  const char* GetFileName() override;
  const char* GetString(const char* section, const char* key, int kind, int mode) override;
  I_CUStringList* GetStringList(const char* section, const char* prefix, int kind,
                                int mode) override;
  int32_t GetInt(const char* section, const char* key, int32_t defaultValue) override;
  double GetFloat(const char* section, const char* key, double defaultValue) override;
  int SetString(const char* section, const char* key, const char* value, int create,
                int relative, int flag) override;
  int SetStringList(const char* section, const char* prefix, I_CUStringList* list, int create,
                    int relative, int flag) override;
  int SetInt(const char* section, const char* key, int32_t value, int create) override;
  int SetFloat(const char* section, const char* key, double value, int create) override;
  int GetErrorCode() override;
  const char* GetErrorText() override;
  int GetSectionCount() override;
  const char* GetSectionName(int index) override;
  int DeleteKey(const char* section, const char* key) override;
  int DeleteSection(const char* section) override;
  const char* GetKeyName(const char* section, int index) override;
  int FindSection(const char* section) override;

  // The path (null: empty); nothing is read.
  void SetFileName(const char* path);
  // Reads the file at the stored path into this object (merging with what
  // it holds). False with error 5 when it cannot be opened or deciphered.
  bool Load();
  bool LoadFile(const char* path);
  // Writes all sections to the stored path through a temporary file beside
  // it, with the line ends of the file read (CR LF or LF). False (the old file untouched) when the object was read from a
  // deciphered copy, or with error 5 or 6 when the file cannot be written.
  // A user's file (the project file, the user configuration) is saved as
  // platform::WriteKind::kUserFile: written through a symbolic link in its
  // place and put on the disk; anything else replaces such a link.
  bool Save(platform::WriteKind kind = platform::WriteKind::kBuildOutput);

  // Index of the section; appended (empty) when there is none.
  int AddSection(const char* name);
  // The key's entry in the section at index, or null (errors 1, 2).
  IniKeyEntry* FindKey(int sectionIndex, const char* key);
  // The same lookup for a reader that asks many keys which may be absent:
  // it leaves the error state alone.
  const IniKeyEntry* PeekKey(int sectionIndex, const char* key) const;
  // The key's entry in the first of `count` sections (indexes) that has
  // it, or null: for a section read with its bases.
  const IniKeyEntry* PeekKeyAlong(const int* sections, size_t count, const char* key) const;
  // The section's key count (deleted keys included), -1 when missing.
  int GetKeyCount(const char* section);
  // Appends the names of all the section's keys (deleted keys included) in
  // the order they were stored, which is not GetKeyName's order; the number
  // appended, -1 when the section is missing.
  int AppendKeyNames(const char* section, std::vector<std::string>& names);
  // The central getter: see GetString. 1 on success, 0 on failure.
  int GetValueChecked(const char* section, const char* key, C_CUString& out, int kind, int mode);
  // Fills the list with prefix1, prefix2, ... up to the first missing or
  // deleted key; values failing a kind 5/6 check are reported and skipped.
  int GetValueList(const char* section, const char* prefix, C_CUStringList& list, int kind,
                   int mode);

  bool IsDecipheredCopy() const { return decipheredCopy_ != 0; }

private:
  struct Section;

  Section* SectionAt(int index) const;
  // exactOnly: a key that differs in letter case does not count.
  IniKeyEntry* FindInSection(Section& section, const char* key, bool exactOnly) const;
  // Stores key = value in the section (create: add a missing key; exactKey:
  // a key that differs in letter case counts as missing).
  int StoreValue(Section& section, const char* key, const char* value, int create,
                 bool exactKey);
  void ParseText(const std::string& text);
  void ParseLine(std::string& line, Section*& current);
  C_CUString IniFolder() const;
  void ReportError(int mode);

  int errorCode_ = INI_NO_ERROR;
  C_CUString errorText_;
  C_CUString errorSection_;
  C_CUString errorKey_;
  C_CUString errorValue_;
  C_CUString path_;
  std::vector<std::unique_ptr<Section>> sections_;
  C_CUString valueBuffer_;
  C_CUStringList listBuffer_;
  int32_t decipheredCopy_ = 0;
  C_CUString tempPath_;
  size_t lastSection_ = SIZE_MAX;  // the index FindSection found last
  // The line end that Save writes: that of most lines of the text read
  // last (CR LF when more of its lines end so than with a lone LF).
  const char* lineEnd_ = "\n";
};
