// The plain form of a sound file for readers that cannot decipher: a
// ".wax" file recognised by the PC1 cipher (new layout) is deciphered with
// the built-in pass phrase into a temporary ".wav" made exclusively in the
// temporary folder ("xxx" prefix, mode 0600), which is deleted again by
// Remove or at the latest with the object, on every path. Any other file
// is used as it is.
#pragma once
#include <string>

class C_PlainSoundCopy {
 public:
  C_PlainSoundCopy() = default;
  ~C_PlainSoundCopy() { Remove(); }
  C_PlainSoundCopy(const C_PlainSoundCopy&) = delete;
  C_PlainSoundCopy& operator=(const C_PlainSoundCopy&) = delete;

  // False, with Error() telling why, for a ".wax" that the cipher does not
  // recognise or that cannot be deciphered.
  bool Open(const char* path);
  // The file to read: the temporary copy or the file itself.
  const std::string& Path() const { return m_path; }
  bool IsTemporary() const { return !m_temporary.empty(); }
  const std::string& Error() const { return m_error; }
  // Deletes the temporary copy, if any.
  void Remove();

 private:
  std::string m_path;
  std::string m_temporary;
  std::string m_error;
};
