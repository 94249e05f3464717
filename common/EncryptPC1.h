// The PC1 file cipher: whole files enciphered with the published 128-bit
// PC1 stream cipher behind a small header that lists the passwords allowed
// to open the file.
//
// Two layouts:
//   - classic (C_EncryptPC1): password count, the passwords, the body;
//   - "WENC" (C_EncryptNewPC1): the tag "WENC", tagged records (source file
//     name, password count, passwords, body length), the body. Classic files
//     are still read by C_EncryptNewPC1 when their extension is ".wif".
//
// Header numbers are 16-bit little-endian, stored as (not v) xor 0x5995. A
// header string is its length as a header number followed by its bytes run
// through EncryptBuffer. Every length read from a header is bounded by the
// bytes left in the file; nothing is allocated from a header value alone.
//
// Files are written through a temporary file beside the target that is
// renamed over it, so a failed write never destroys an existing file.
#pragma once

#include "common/CUString.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// Results of the file operations.
enum EncryptResult : int {
  kEncryptOk = 0,
  kEncryptCannotOpen = 1,      // source missing or unreadable
  kEncryptCannotOpenAdd = 2,   // AddPassword: the file cannot be opened
  kEncryptCannotWrite = 3,     // destination or rewritten file not written
  kEncryptBadPassword = 4,     // password refused
  kEncryptNotListed = 5,       // RemovePassword: password to remove not listed
  kEncryptNoHeader = 6,        // no readable header (or a buffer too small)
};

// Progress of a file operation: Begin, percentages 0 to 100, End.
class I_EncryptProgress {
public:
  virtual void Begin() = 0;
  virtual void SetPercent(int percent) = 0;
  virtual void End() = 0;

protected:
  ~I_EncryptProgress() = default;
};

// The open file that the header operations read: a bounded reader.
class C_EncryptInput {
public:
  C_EncryptInput() = default;
  ~C_EncryptInput();
  C_EncryptInput(const C_EncryptInput&) = delete;
  C_EncryptInput& operator=(const C_EncryptInput&) = delete;

  bool Open(const std::string& path);
  // Reads exactly n bytes; false (and nothing consumed) when fewer are left.
  bool Read(void* dst, size_t n);
  bool Skip(uint64_t n);
  // Reads up to n bytes; the number read.
  size_t ReadSome(void* dst, size_t n);
  uint64_t Left() const { return size_ - pos_; }
  uint64_t Position() const { return pos_; }
  bool Seek(uint64_t position);

private:
  std::FILE* file_ = nullptr;
  uint64_t size_ = 0;
  uint64_t pos_ = 0;
};

// The working state of the PC1 stream for one key: the key as eight 16-bit
// words (high byte first) and the two running words of the published
// algorithm. The algorithm's eight intermediate words live only within one
// pass, so they are not kept.
class C_PC1Stream {
public:
  explicit C_PC1Stream(const uint8_t key[16]);
  void Encipher(uint8_t* bytes, size_t n);
  void Decipher(uint8_t* bytes, size_t n);

private:
  uint16_t Assemble();
  uint16_t key_[8];
  uint16_t si_ = 0;
  uint16_t x1a2_ = 0;
};

// Numbered operations in slot order. There is no virtual destructor in the
// interface: an object made with new is released with Release.
class I_Encrypt {
public:
  virtual void Release() = 0;
  // Reads the header: the number of passwords and the size of the buffer
  // that GetPasswords needs (each length plus one, plus 2). False, with both
  // outs 0, for a null path, a file that cannot be opened or no header.
  virtual bool GetHeaderInfo(const char* path, uint32_t* count, uint32_t* size) = 0;
  // The passwords as a double-NUL-terminated list in buffer (bufferSize
  // bytes): 0, 1 cannot open, 6 no header or the list does not fit.
  virtual int GetPasswords(const char* path, char* buffer, uint32_t bufferSize) = 0;
  // Writes header and enciphered body of source to destination. The header
  // lists the object's passwords (those of the last header read) plus the
  // given one (null or "": none). The body is keyed with the first listed
  // password, as a reader keys it; with none listed, with the built-in key
  // string.
  virtual int EncryptFile(const char* source, const char* destination, const char* password,
                          I_EncryptProgress* progress) = 0;
  // Checks the password against the header and deciphers the body. The
  // output is named from the destination (see MakeOutputName); its path is
  // handed back in destination (destinationSize bytes, always terminated).
  virtual int DecryptFile(const char* source, char* destination, uint32_t destinationSize,
                          const char* password, I_EncryptProgress* progress) = 0;
  // A fresh PC1 state keyed with the object's key string for each call.
  virtual void EncryptBuffer(const void* source, void* destination, uint32_t length) = 0;
  virtual void DecryptBuffer(const void* source, void* destination, uint32_t length) = 0;
  // Results: 0 added, 1 nothing to add (already listed) or the file had no
  // password and was re-enciphered with the new one, 2 cannot open, 3 cannot
  // write, 4 password refused, 6 no header.
  virtual int AddPassword(const char* path, const char* password, const char* newPassword) = 0;
  // Results: 0 removed (or the header lists none), 1 cannot open, 3 cannot
  // write, 4 password refused, 5 not listed (the first cannot be removed),
  // 6 no header.
  virtual int RemovePassword(const char* path, const char* password, const char* remove) = 0;
  // Header operations over an open file.
  virtual bool ReadHeader(C_EncryptInput& file) = 0;
  virtual bool WriteHeader(std::string& file) = 0;
  virtual bool WriteCount(std::string& file, uint16_t number) = 0;
  virtual bool WriteString(std::string& file, const std::string& text) = 0;
  // The output path for deciphering towards destination.
  virtual std::string MakeOutputName(const std::string& destination) = 0;

protected:
  ~I_Encrypt() = default;
};

class C_EncryptPC1 : public I_Encrypt {
public:
  // The key string of buffers and of bodies without a password.
  static constexpr const char* kBuiltInKeyString = "QuArTzMoThLiP";
  // The pass phrase of enciphered ini and voice files.
  static constexpr const char* kPassPhrase = "KDM47302";

  C_EncryptPC1();
  virtual ~C_EncryptPC1();

  void Release() override;
  bool GetHeaderInfo(const char* path, uint32_t* count, uint32_t* size) override;
  int GetPasswords(const char* path, char* buffer, uint32_t bufferSize) override;
  int EncryptFile(const char* source, const char* destination, const char* password,
                  I_EncryptProgress* progress) override;
  int DecryptFile(const char* source, char* destination, uint32_t destinationSize,
                  const char* password, I_EncryptProgress* progress) override;
  void EncryptBuffer(const void* source, void* destination, uint32_t length) override;
  void DecryptBuffer(const void* source, void* destination, uint32_t length) override;
  int AddPassword(const char* path, const char* password, const char* newPassword) override;
  int RemovePassword(const char* path, const char* password, const char* remove) override;
  bool ReadHeader(C_EncryptInput& file) override;
  bool WriteHeader(std::string& file) override;
  bool WriteCount(std::string& file, uint16_t number) override;
  bool WriteString(std::string& file, const std::string& text) override;
  std::string MakeOutputName(const std::string& destination) override;

  // Deciphers source into exactly the given file (no naming from the
  // header). The results are those of DecryptFile.
  int DecryptFileTo(const char* source, const char* destination, const char* password,
                    I_EncryptProgress* progress);

  // The 16-byte PC1 key of a key text: the built-in key table, each byte
  // xor'ed with the xor of all bytes of the text.
  static void MakeKey(const std::string& text, uint8_t key[16]);

  const std::vector<std::string>& GetPasswordList() const { return passwords_; }

protected:
  // The header number and header string readers.
  bool ReadCount(C_EncryptInput& file, uint16_t* number);
  bool ReadString(C_EncryptInput& file, std::string* text);
  void AppendNumber(std::string& file, uint16_t number);
  // Opens and reads the header of path; kEncryptOk, kEncryptCannotOpen or
  // kEncryptNoHeader. The file stays open at the first body byte.
  int OpenWithHeader(const char* path, C_EncryptInput& file);
  // Forgets what the last header read said.
  virtual void ResetHeader();

  std::vector<std::string> passwords_;
  C_CUString sourceName_;  // the file the header names (set by EncryptFile / ReadHeader)
  std::string keyString_ = kBuiltInKeyString;
  uint32_t bodyLength_ = 0;
  std::string openPath_;  // the file being read, for layout decisions

private:
  int Decrypt(const char* source, const std::string& destination, bool exact,
              std::string* written, const char* password, I_EncryptProgress* progress);
  // Writes header + the file's remaining bytes (run through the optional
  // re-keying) to path through a temporary file beside it.
  int Rewrite(const char* path, C_EncryptInput& file, const std::string* oldKey,
              const std::string* newKey);
};

// The "WENC" layout. Classic files are read only when their extension is
// ".wif"; everything written uses the WENC layout.
class C_EncryptNewPC1 : public C_EncryptPC1 {
public:
  C_EncryptNewPC1();
  ~C_EncryptNewPC1() override;

  void Release() override;
  bool ReadHeader(C_EncryptInput& file) override;
  bool WriteHeader(std::string& file) override;
  bool WriteCount(std::string& file, uint16_t number) override;
  bool WriteString(std::string& file, const std::string& text) override;
  // The name stored in the header (its last component only) in the
  // destination's folder; without a usable name (none, empty, "." or ".."),
  // the destination with the extension ".wmd".
  std::string MakeOutputName(const std::string& destination) override;

  static constexpr uint16_t kTagName = 256;
  static constexpr uint16_t kTagBodyLength = 257;
  static constexpr uint16_t kTagCount = 512;
  static constexpr uint16_t kTagPassword = 513;

  // One tagged record, enciphered; appended to file.
  void WriteRecord(std::string& file, uint16_t tag, uint32_t value);

protected:
  void ResetHeader() override;

private:
  // Reads one record; false when fewer than 8 bytes are left or its check
  // word fails.
  bool ReadRecord(C_EncryptInput& file, uint16_t* tag, uint32_t* value);
  bool ReadWencHeader(C_EncryptInput& file);

  bool haveStoredName_ = false;
};
