// The chip object image (OBJ) that the build writes for an OTP part:
//   header (256 bytes) | body (image length bytes) | trailer (34 bytes),
// all numbers little-endian. C_ObjImage opens and validates it, keeps the
// values the conversion needs, and stays open so that the image writer can
// stream the body from it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

class C_PrecodeConsole;

// The value of a text of hexadecimal digits, kept in 16 bits. Any other
// character ends the reading with the result 1; an empty text gives 0.
uint16_t ParseHex16(std::string_view text);
// True when the text is one or more hexadecimal digits and nothing else.
bool IsHexDigits(std::string_view text);
// Reads a word that must be one byte in hexadecimal (digits only, value at
// most 0xFF; leading zeros allowed); false for any other word.
bool ParseHexByte(std::string_view word, uint8_t* value);

constexpr size_t kObjHeaderSize = 256;
constexpr size_t kObjTrailerSize = 34;
// Header byte 192 holds the image length plus this.
constexpr uint32_t kObjLengthBias = 30;
// The bits of the header's chip ID that name the chip; the top four do not.
constexpr uint32_t kObjChipIdMask = 0x0FFFFFFF;

class C_ObjImage {
 public:
  C_ObjImage() = default;
  ~C_ObjImage() { Close(); }
  C_ObjImage(const C_ObjImage&) = delete;
  C_ObjImage& operator=(const C_ObjImage&) = delete;

  // Opens the file at path, reads and checks header, chip ID, trailer and
  // size. name is the OBJ name as the messages show it. On failure the
  // reason is printed (with a beep) and the file is closed.
  bool OpenObjFile(const std::string& path, const std::string& name, C_PrecodeConsole& console,
                   bool diagnostic);
  // True when the stored checksum word equals the 16-bit sum of every byte
  // of the file but the last two.
  bool VerifyObjChecksum();
  // Opens the file again from its start (for the verification).
  bool Reopen();
  void Close();
  bool IsOpen() const { return m_file != nullptr; }

  // Positions the reading at body byte n.
  bool SeekBody(uint64_t n);
  // Reads up to size bytes at the current position; the count read.
  size_t Read(void* buffer, size_t size);

  // The chip ID printed as "K%X": the speech IC name of the OBJ.
  std::string SpeechIcName() const;

  const std::string& CustomerId() const { return m_customerId; }
  uint32_t ChipId() const { return m_chipId; }
  uint64_t BodyOffset() const { return m_bodyOffset; }
  uint64_t ImageLength() const { return m_imageLength; }
  const std::string& BodyName() const { return m_bodyName; }
  uint32_t CustomCode() const { return m_customCode; }
  uint32_t MaskOption() const { return m_maskOption; }
  uint32_t ClockValue() const { return m_clockValue; }
  uint16_t ChecksumWord() const { return m_checksumWord; }
  uint64_t FileSize() const { return m_fileSize; }

 private:
  bool ReadHeader(C_PrecodeConsole& console);
  bool ReadTrailer();

  FILE* m_file = nullptr;
  std::string m_path;
  std::string m_customerId;
  uint32_t m_chipId = 0;
  uint64_t m_bodyOffset = 0;
  uint64_t m_imageLength = 0;
  std::string m_bodyName;
  uint32_t m_customCode = 0;
  uint32_t m_maskOption = 0;
  uint32_t m_clockValue = 0;
  uint16_t m_checksumWord = 0;
  uint64_t m_fileSize = 0;
};
