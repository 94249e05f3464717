/*
 * Gives readers a path they can open directly. Open drops the copy of an earlier call, passes
 * other files through, and deciphers a ".wax" into a new temporary file. m_temporary names the
 * file to delete and is empty when there is none.
 */
#include "resources/locator/PlainSoundCopy.h"

#include "common/EncryptPC1.h"
#include "platform/File.h"

#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace {

bool HasWaxExtension(const char* path) {
  const size_t n = std::strlen(path);
  // The length test keeps path + n - 4 inside the string.
  return n >= 4 && strcasecmp(path + n - 4, ".wax") == 0;
}

}  // namespace

bool C_PlainSoundCopy::Open(const char* path) {
  Remove();
  m_error.clear();
  m_path = path ? path : "";
  if (!HasWaxExtension(m_path.c_str())) return true;
  C_EncryptNewPC1 cipher;
  uint32_t count = 0, size = 0;
  if (!cipher.GetHeaderInfo(m_path.c_str(), &count, &size)) {
    m_error = "the file is not an enciphered sound";
    return false;
  }
  // Made exclusively, so that no other file of that name is overwritten.
  std::string name = platform::GetTempPath() + "xxxXXXXXX.wav";
  // The 4 is the length of ".wav", which mkstemps keeps while it replaces the six X characters
  // before it.
  const int fd = mkstemps(name.data(), 4);
  if (fd < 0) {
    m_error = "no temporary file can be made in " + platform::GetTempPath();
    return false;
  }
  close(fd);
  // Noted before deciphering, so that Remove also deletes a half-written copy.
  m_temporary = name;
  if (cipher.DecryptFileTo(m_path.c_str(), name.c_str(), C_EncryptPC1::kPassPhrase, nullptr) !=
      0) {
    Remove();
    m_error = "the file cannot be deciphered";
    return false;
  }
  chmod(name.c_str(), S_IRUSR | S_IWUSR);
  m_path = name;
  return true;
}

void C_PlainSoundCopy::Remove() {
  if (m_temporary.empty()) return;
  unlink(m_temporary.c_str());
  m_temporary.clear();
}
