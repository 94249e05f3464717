// The common library's string type and split file path.
//
// C_CUString is a std::string with the helpers the rest of the system uses:
// formatting, trimming, case-insensitive comparison, parts of the text and
// loading numbered texts from this library's string table. Texts are
// single-byte and never hold an inner NUL.
//
// C_CUFilePath keeps a whole path and its four parts (drive, directory,
// name, extension) as the Windows runtime's path splitter gives them.
#pragma once
#include <cstdarg>
#include <cstdint>
#include <string>

class C_CUString : public std::string {
 public:
  C_CUString() = default;
  C_CUString(const std::string& text) : std::string(text) {}
  C_CUString(std::string&& text) : std::string(std::move(text)) {}
  // A null pointer gives empty text.
  C_CUString(const C_CUString* other);
  C_CUString(const char* text);
  C_CUString(const C_CUString&) = default;
  C_CUString(C_CUString&&) = default;
  virtual ~C_CUString();

  C_CUString& operator=(const C_CUString&) = default;
  C_CUString& operator=(C_CUString&&) = default;
  C_CUString& operator=(const std::string& text);
  C_CUString& operator=(std::string&& text);
  // Null assigns empty text.
  C_CUString& operator=(const C_CUString* other);
  C_CUString& operator=(const char* text);

  // The characters; valid until the string is next changed.
  const char* GetText() const { return c_str(); }
  void Empty() { clear(); }

  // ASCII case folding, unsigned bytes: 0 when equal, negative or positive
  // for the order. A null text compares as empty text.
  int CompareNoCase(const char* text) const;
  // Index of the first occurrence of c, -1 when absent.
  int Find(char c) const;

  // The first / last n characters; the whole text when n exceeds the
  // length, empty text when n is below 1.
  C_CUString Left(int count) const;
  C_CUString Right(int count) const;
  // From start to the end, or at most count characters from start. A start
  // below 0 or past the end, or a negative count, gives empty text.
  C_CUString Mid(int start) const;
  C_CUString Mid(int start, int count) const;

  // Remove the longest leading (TrimLeft) or trailing (TrimRight) run of
  // characters that belong to the set. Without arguments the set is exactly
  // space, tab and line feed (carriage return is kept). A null set trims
  // nothing.
  void TrimLeft(const char* set);
  void TrimLeft();
  void TrimLeft(char c);
  void TrimRight(const char* set);
  void TrimRight();
  void TrimRight(char c);

  // printf-style formatting. The whole text is built in the library's one
  // formatting buffer before it is assigned, so the string's own text may be
  // one of the arguments. The buffer grows as needed: nothing is cut.
  // Not thread-safe (one buffer for the library).
  void Format(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void FormatV(const char* format, va_list args) __attribute__((format(printf, 2, 0)));

  // Upper-cases the text in place (ASCII letters).
  void MakeUpper();

  // Loads text `id` of this library's string table (the module recorded by
  // CUInitModule). Returns 1 when at least one character was loaded;
  // otherwise assigns empty text and returns 0. While no module handle is
  // recorded, returns 0 and leaves the string unchanged.
  int LoadString(uint32_t id);
};

// Concatenation; a null C text counts as empty text.
C_CUString operator+(const C_CUString& a, const C_CUString& b);
C_CUString operator+(const C_CUString& a, const char* b);
C_CUString operator+(const char* a, const C_CUString& b);

class C_CUFilePath : public C_CUString {
 public:
  // Stores and splits the path (null: empty).
  C_CUFilePath(const char* path = nullptr);

  // A null or empty path stores empty text and empties all four parts.
  // Otherwise the path is stored unchanged and split into drive ("C:"),
  // directory (with its leading and trailing separator, either '\' or '/'),
  // name without extension, and extension with its dot. A path without a
  // drive letter whose text before the first colon holds no separator
  // ('ROM:data\voice.wav') takes everything up to and including that colon
  // as its drive and splits only the rest.
  void SetPath(const char* path);

  C_CUString GetPath() const { return C_CUString(static_cast<const std::string&>(*this)); }
  C_CUString GetDrive() const { return m_drive; }
  C_CUString GetDir() const { return m_dir; }
  C_CUString GetName() const { return m_name; }
  C_CUString GetExt() const { return m_ext; }
  // Name and extension.
  C_CUString GetFileName() const { return m_name + m_ext; }
  // Drive and directory: ends with a separator whenever the path had a
  // directory.
  C_CUString GetFolder() const { return m_drive + m_dir; }
  // Drive, directory and name.
  C_CUString GetPathWithoutExt() const { return m_drive + m_dir + m_name; }

 private:
  std::string m_drive;
  std::string m_dir;
  std::string m_name;
  std::string m_ext;
};

// The extension that C_CUFilePath(path).GetExt() gives (with its dot; "" for
// none or a null path), as a pointer into the path: for a check that runs
// for every sound of every PLAY and needs no other part.
const char* FilePathExtension(const char* path);
// The name and extension that C_CUFilePath(path).GetFileName() gives ("" for
// a null path), as a pointer into the path: for a loop over thousands of
// resources that needs only each one's file name.
const char* FilePathFileName(const char* path);
