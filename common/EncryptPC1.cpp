/*
 * Enciphers and deciphers whole files with the PC1 stream cipher, with a list of passwords in a
 * header before the body. C_EncryptInput reads the source within its bounds, C_PC1Stream
 * transforms the bytes, and RunBody moves the body in chunks to the output. C_EncryptPC1 handles a
 * header of a count and strings, while C_EncryptNewPC1 replaces the header steps with checked,
 * tagged records after "WENC". Operations on an enciphered file first read its header into the
 * object's members, which the later steps depend on.
 */
#include "common/EncryptPC1.h"

#include "platform/File.h"
#include "platform/Path.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>

namespace {

const uint8_t kKeyTable[16] = {0x5c, 0x1e, 0x9a, 0x37, 0xd4, 0xb8, 0x6f, 0x02,
                               0xe7, 0xa1, 0xc9, 0x3b, 0x58, 0x0d, 0x6e, 0x4f};

// Upper bound of the body buffer, so memory use does not grow with the file.
constexpr size_t kChunk = 64 * 1024;

bool HasText(const char* text) { return text && *text; }

bool Listed(const std::vector<std::string>& list, const std::string& text, size_t from) {
  for (size_t i = from; i < list.size(); ++i) {
    if (list[i] == text) return true;
  }
  return false;
}

// Reports the percentage of a body run: strictly rising, ending at 100.
class ProgressMeter {
public:
  ProgressMeter(I_EncryptProgress* progress, uint64_t total) : progress_(progress), total_(total) {
    if (progress_) progress_->Begin();
  }
  // The number of bytes that can be processed before the next report.
  uint64_t Span(uint64_t done) const {
    // Without a listener, without bytes or after 100 there is nothing more to report, so the
    // caller's own limit decides the span.
    if (!progress_ || total_ == 0 || last_ >= 100) return UINT64_MAX;
    // Smallest k with k * 100 / total > last.
    const uint64_t next = ((uint64_t(last_) + 1) * total_ + 99) / 100;
    // Worked example: with a total of 250 and last_ at 0, next is (250 + 99) / 100 = 3, and 3 *
    // 100 / 250 gives 1 percent. The result is at least 1, because a span of 0 would keep
    // RunBody's inner loop from advancing.
    return next > done ? next - done : 1;
  }
  void At(uint64_t done) {
    if (!progress_ || total_ == 0) return;
    const int percent = static_cast<int>(std::min<uint64_t>(done * 100 / total_, 100));
    // Equal or lower values are dropped, so RunBody may call this again for the same position
    // without a second report.
    if (percent > last_) {
      last_ = percent;
      progress_->SetPercent(percent);
    }
  }
  void Finish() {
    if (!progress_) return;
    // An empty body never passes through a report in At, so its 100 comes from here.
    if (last_ < 100) progress_->SetPercent(100);
    progress_->End();
  }

private:
  I_EncryptProgress* progress_;
  uint64_t total_;
  int last_ = 0;
};

// Runs `total` bytes of input through the stream into out, chunk by chunk.
bool RunBody(C_EncryptInput& in, uint64_t total, C_PC1Stream* stream, bool encipher,
             platform::AtomicFile& out, I_EncryptProgress* progress) {
  // A total of 0 gives an empty buffer, which is harmless because the loop is then not entered.
  std::vector<uint8_t> buffer(static_cast<size_t>(std::min<uint64_t>(total, kChunk)));
  ProgressMeter meter(progress, total);
  uint64_t done = 0;
  while (done < total) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(total - done, buffer.size()));
    if (!in.Read(buffer.data(), n)) return false;
    // Without a stream the bytes are copied unchanged; Rewrite uses this when only the header
    // changes.
    if (stream) {
      for (size_t at = 0; at < n;) {
        // The chunk is cut at the next percent step, so progress moves within a chunk as well. The
        // cut does not alter the output, because the stream keeps its state between calls.
        const size_t span = static_cast<size_t>(std::min<uint64_t>(n - at, meter.Span(done + at)));
        if (encipher) {
          stream->Encipher(buffer.data() + at, span);
        } else {
          stream->Decipher(buffer.data() + at, span);
        }
        at += span;
        meter.At(done + at);
      }
    }
    if (!out.Write(buffer.data(), n)) return false;
    done += n;
    meter.At(done);
  }
  meter.Finish();
  return true;
}

}  // namespace

// ---- C_EncryptInput ------------------------------------------------------

C_EncryptInput::~C_EncryptInput() {
  if (file_) std::fclose(file_);
}

bool C_EncryptInput::Open(const std::string& path) {
  // A reused object closes its earlier file first, and a failed Open leaves it with no file and
  // zero size and position.
  if (file_) std::fclose(file_);
  file_ = nullptr;
  size_ = pos_ = 0;
  if (path.empty()) return false;
  const std::string native = platform::ResolvePathCase(path);
  struct stat st;
  // Folders and other non-regular files are refused here, since the size taken from st_size below
  // sets the bound of every later read.
  if (::stat(native.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  file_ = platform::OpenInputStream(native);
  if (!file_) return false;
  size_ = static_cast<uint64_t>(st.st_size);
  return true;
}

// All or nothing: the request is refused when it exceeds Left(), and a short read puts the file
// back at pos_, so a failure does not move the position.
bool C_EncryptInput::Read(void* dst, size_t n) {
  if (!file_ || n > Left()) return false;
  if (n == 0) return true;
  if (std::fread(dst, 1, n, file_) != n) {
    Seek(pos_);
    return false;
  }
  pos_ += n;
  return true;
}

// Unlike Read, this shortens the request to what is left and returns the number of bytes obtained,
// 0 at the end or without a file.
size_t C_EncryptInput::ReadSome(void* dst, size_t n) {
  if (!file_) return 0;
  n = static_cast<size_t>(std::min<uint64_t>(n, Left()));
  const size_t got = std::fread(dst, 1, n, file_);
  pos_ += got;
  return got;
}

bool C_EncryptInput::Skip(uint64_t n) {
  // Comparing with Left() before adding keeps pos_ + n within the file and free of overflow.
  if (n > Left()) return false;
  return Seek(pos_ + n);
}

bool C_EncryptInput::Seek(uint64_t position) {
  if (!file_ || position > size_) return false;
  if (std::fseek(file_, static_cast<long>(position), SEEK_SET) != 0) return false;
  // pos_ changes only after fseek succeeded, so it keeps matching the real file position.
  pos_ = position;
  return true;
}

// ---- C_PC1Stream -----------------------------------------------------------

C_PC1Stream::C_PC1Stream(const uint8_t key[16]) {
  // The first byte of each pair is the high half: 0x12, 0x34 becomes 0x1234.
  for (int i = 0; i < 8; ++i) key_[i] = static_cast<uint16_t>((key[2 * i] << 8) | key[2 * i + 1]);
}

// One pass of the published PC1 key mixing: eight rounds of the multiply
// step (constants 20021 and 346) over the key words, each round's input
// the key word xor'ed with the previous round's result; the xor of the
// eight round results. All arithmetic is 16-bit.
uint16_t C_PC1Stream::Assemble() {
  // Worked out without the swaps, and modulo 65536, a round with input word does this: x1a2_
  // becomes old si_ + 346 * word + 20021 * (x1a2_ + i), si_ becomes 346 * word, and the round
  // result is 20021 * word + 1. Both members carry over into the next round and the next byte, so
  // the order of the swaps is part of the file format.
  uint16_t inter = 0;
  uint16_t previous = 0;
  for (unsigned i = 0; i < 8; ++i) {
    const uint16_t word = i == 0 ? key_[0] : static_cast<uint16_t>(previous ^ key_[i]);
    uint16_t dx = static_cast<uint16_t>(x1a2_ + i);
    uint16_t ax = word;
    uint16_t cx = 0x015a;
    const uint32_t bx = 0x4e35;
    std::swap(ax, si_);
    std::swap(ax, dx);
    if (ax != 0) ax = static_cast<uint16_t>(uint32_t(ax) * bx);
    std::swap(ax, cx);
    if (ax != 0) {
      ax = static_cast<uint16_t>(uint32_t(ax) * si_);
      cx = static_cast<uint16_t>(ax + cx);
    }
    std::swap(ax, si_);
    ax = static_cast<uint16_t>(uint32_t(ax) * bx);
    dx = static_cast<uint16_t>(cx + dx);
    ax = static_cast<uint16_t>(ax + 1);
    x1a2_ = dx;
    previous = ax;
    // Here ax is the round result and dx the new x1a2_; their xor is this round's share of the
    // returned value.
    inter ^= static_cast<uint16_t>(ax ^ dx);
  }
  return inter;
}

// The key bytes are updated with each plain byte: both bytes of every key
// word are xor'ed with it.
void C_PC1Stream::Encipher(uint8_t* bytes, size_t n) {
  for (size_t k = 0; k < n; ++k) {
    // The mixing runs before the key words take in this byte, as in Decipher, which does not know
    // the plain byte until it has this value.
    const uint16_t inter = Assemble();
    const uint8_t plain = bytes[k];
    // Multiplying by 0x0101 puts the byte in both halves: 0x41 becomes 0x4141.
    const uint16_t both = static_cast<uint16_t>(plain * 0x0101);
    for (uint16_t& word : key_) word ^= both;
    // The 16-bit value is folded to one byte by xor of its halves: 0x1234 gives 0x12 ^ 0x34 =
    // 0x26.
    bytes[k] = static_cast<uint8_t>(plain ^ (inter >> 8) ^ (inter & 0xFF));
  }
}

// Mirrors Encipher: the plain byte is recovered first and then fed into the key words, so both
// directions pass through the same states. Each byte depends on the ones before it, so a body has
// to be run from its first byte with a fresh stream.
void C_PC1Stream::Decipher(uint8_t* bytes, size_t n) {
  for (size_t k = 0; k < n; ++k) {
    const uint16_t inter = Assemble();
    const uint8_t plain = static_cast<uint8_t>(bytes[k] ^ (inter >> 8) ^ (inter & 0xFF));
    const uint16_t both = static_cast<uint16_t>(plain * 0x0101);
    for (uint16_t& word : key_) word ^= both;
    bytes[k] = plain;
  }
}

// ---- C_EncryptPC1 ----------------------------------------------------------

C_EncryptPC1::C_EncryptPC1() = default;
C_EncryptPC1::~C_EncryptPC1() = default;

// The object must have been made with new, and no pointer to it may be used after this call.
void C_EncryptPC1::Release() { delete this; }

// All characters are folded into one byte by xor, and that byte is xor'ed into each table entry.
// For "ab" the fold is 0x61 ^ 0x62 = 0x03. Changing the table or the fold would make existing
// files unreadable.
void C_EncryptPC1::MakeKey(const std::string& text, uint8_t key[16]) {
  uint8_t all = 0;
  for (char c : text) all ^= static_cast<uint8_t>(c);
  for (int i = 0; i < 16; ++i) key[i] = kKeyTable[i] ^ all;
}

// Each call starts a new stream from keyString_, so every header field can be deciphered by
// itself. File bodies do not use this key; their key comes from the password list, the given
// password or the built-in string.
void C_EncryptPC1::EncryptBuffer(const void* source, void* destination, uint32_t length) {
  if (!source || !destination || length == 0) return;
  uint8_t key[16];
  MakeKey(keyString_, key);
  C_PC1Stream stream(key);
  // Source and destination may be the same buffer, as in WriteString; memmove allows that overlap.
  std::memmove(destination, source, length);
  stream.Encipher(static_cast<uint8_t*>(destination), length);
}

void C_EncryptPC1::DecryptBuffer(const void* source, void* destination, uint32_t length) {
  if (!source || !destination || length == 0) return;
  uint8_t key[16];
  MakeKey(keyString_, key);
  C_PC1Stream stream(key);
  std::memmove(destination, source, length);
  stream.Decipher(static_cast<uint8_t*>(destination), length);
}

// Stored inverted, xor'ed with 0x5995, low byte first. For 2: ~2 is 0xFFFD, the xor gives 0xA668,
// and the bytes are 0x68, 0xA6. ReadCount reverses it: ~0xA668 is 0x5997, and the xor gives 2.
void C_EncryptPC1::AppendNumber(std::string& file, uint16_t number) {
  const uint16_t stored = static_cast<uint16_t>(~number ^ 0x5995);
  file.push_back(static_cast<char>(stored & 0xFF));
  file.push_back(static_cast<char>(stored >> 8));
}

bool C_EncryptPC1::ReadCount(C_EncryptInput& file, uint16_t* number) {
  uint8_t b[2];
  if (!file.Read(b, 2)) return false;
  const uint16_t stored = static_cast<uint16_t>(b[0] | (b[1] << 8));
  *number = static_cast<uint16_t>(~stored ^ 0x5995);
  return true;
}

bool C_EncryptPC1::ReadString(C_EncryptInput& file, std::string* text) {
  uint16_t length = 0;
  // The length is compared with the rest of the file before the text is sized by it.
  if (!ReadCount(file, &length) || length > file.Left()) return false;
  text->assign(length, '\0');
  if (!file.Read(text->data(), length)) return false;
  DecryptBuffer(text->data(), text->data(), length);
  return true;
}

bool C_EncryptPC1::WriteCount(std::string& file, uint16_t number) {
  AppendNumber(file, number);
  return true;
}

bool C_EncryptPC1::WriteString(std::string& file, const std::string& text) {
  // The length field has 16 bits, so a longer text is refused before anything is appended.
  if (text.size() > UINT16_MAX) return false;
  AppendNumber(file, static_cast<uint16_t>(text.size()));
  const size_t at = file.size();
  file.append(text);
  EncryptBuffer(file.data() + at, file.data() + at, static_cast<uint32_t>(text.size()));
  return true;
}

void C_EncryptPC1::ResetHeader() {
  passwords_.clear();
  sourceName_.Empty();
  bodyLength_ = 0;
}

bool C_EncryptPC1::ReadHeader(C_EncryptInput& file) {
  ResetHeader();
  uint16_t count = 0;
  if (!ReadCount(file, &count)) return false;
  for (uint16_t i = 0; i < count; ++i) {
    std::string password;
    if (!ReadString(file, &password)) {
      // A half-read list is dropped, so a failed header leaves no passwords behind.
      passwords_.clear();
      return false;
    }
    passwords_.push_back(std::move(password));
  }
  // This header states no body length, so the body is all that follows the last password, limited
  // to what bodyLength_ can hold.
  bodyLength_ = static_cast<uint32_t>(std::min<uint64_t>(file.Left(), UINT32_MAX));
  return true;
}

// Writes through WriteCount and WriteString, which C_EncryptNewPC1 replaces to put a record before
// each item; the loop itself serves both formats.
bool C_EncryptPC1::WriteHeader(std::string& file) {
  if (passwords_.size() > UINT16_MAX) return false;
  if (!WriteCount(file, static_cast<uint16_t>(passwords_.size()))) return false;
  for (const std::string& password : passwords_) {
    if (!WriteString(file, password)) return false;
  }
  return true;
}

std::string C_EncryptPC1::MakeOutputName(const std::string& destination) {
  return platform::PathRenameExtension(destination, ".wmd");
}

int C_EncryptPC1::OpenWithHeader(const char* path, C_EncryptInput& file) {
  ResetHeader();
  // Has to be set before ReadHeader, because C_EncryptNewPC1 decides by this path's extension
  // whether a file without "WENC" is accepted. On success the file stands at the first body byte.
  openPath_ = path ? path : "";
  if (!HasText(path) || !file.Open(path)) return kEncryptCannotOpen;
  if (!ReadHeader(file)) {
    ResetHeader();
    return kEncryptNoHeader;
  }
  return kEncryptOk;
}

bool C_EncryptPC1::GetHeaderInfo(const char* path, uint32_t* count, uint32_t* size) {
  // A missing path or a file that cannot be opened has no header to tell
  // of: false with zero outs, never true with outs left unset, which a
  // caller would take for an enciphered file.
  if (count) *count = 0;
  if (size) *size = 0;
  C_EncryptInput file;
  if (OpenWithHeader(path, file) != kEncryptOk) return false;
  // One byte per password for its NUL, plus 2. A single "abc" gives 2 + 4 = 6, while GetPasswords
  // needs 5, so a buffer of this size is enough for it.
  uint64_t need = 2;
  for (const std::string& p : passwords_) need += p.size() + 1;
  if (count) *count = static_cast<uint32_t>(passwords_.size());
  if (size) *size = static_cast<uint32_t>(need);
  return true;
}

int C_EncryptPC1::GetPasswords(const char* path, char* buffer, uint32_t bufferSize) {
  C_EncryptInput file;
  const int opened = OpenWithHeader(path, file);
  if (opened != kEncryptOk) return opened;
  uint64_t need = 1;
  for (const std::string& p : passwords_) need += p.size() + 1;
  // An empty list is still written as two NULs, hence the minimum of 2. For "ab" and "c" the need
  // is 1 + 3 + 2 = 6 bytes.
  need = std::max<uint64_t>(need, 2);
  // A null or too small buffer gives the same code as an unreadable header, and nothing is written
  // to it.
  if (!buffer || need > bufferSize) return kEncryptNoHeader;
  char* at = buffer;
  for (const std::string& p : passwords_) {
    std::memcpy(at, p.data(), p.size());
    at += p.size();
    *at++ = '\0';
  }
  *at++ = '\0';
  if (passwords_.empty()) *at = '\0';
  return kEncryptOk;
}

int C_EncryptPC1::EncryptFile(const char* source, const char* destination, const char* password,
                              I_EncryptProgress* progress) {
  C_EncryptInput in;
  if (!HasText(source) || !in.Open(source)) return kEncryptCannotOpen;
  // The body length is kept in 32 bits, so a larger source is refused before any output is opened.
  if (!HasText(destination) || in.Left() > UINT32_MAX) return kEncryptCannotWrite;
  // The given password joins the list only while the header is built; the list is restored below,
  // before the failure test, so each path out leaves it as it was.
  const std::vector<std::string> kept = passwords_;
  if (HasText(password)) passwords_.push_back(password);
  sourceName_ = source;
  // The source name and body length must be set before WriteHeader, which in the "WENC" format
  // stores both.
  bodyLength_ = static_cast<uint32_t>(in.Left());
  std::string header;
  const bool headerMade = WriteHeader(header);
  // A reader keys the body with the first password the header lists. The
  // object's list (what the last header read named) comes before the given
  // password, so the body takes the key the header names first: keyed with
  // the given password, a file whose list another read had filled could not
  // be deciphered by anyone.
  const std::string bodyKey = !passwords_.empty() ? passwords_.front()
                                                  : std::string(kBuiltInKeyString);
  passwords_ = kept;
  if (!headerMade) return kEncryptCannotWrite;

  uint8_t key[16];
  MakeKey(bodyKey, key);
  C_PC1Stream stream(key);
  platform::AtomicFile out;
  // The order is fixed: header, body, then Commit, which is reached only when every write before
  // it succeeded.
  if (!out.Open(destination) || !out.Write(header) ||
      !RunBody(in, bodyLength_, &stream, true, out, progress) || !out.Commit()) {
    return kEncryptCannotWrite;
  }
  return kEncryptOk;
}

int C_EncryptPC1::DecryptFile(const char* source, char* destination, uint32_t destinationSize,
                              const char* password, I_EncryptProgress* progress) {
  if (!destination || destinationSize == 0) return kEncryptCannotWrite;
  // The destination buffer is both input and output: it brings the wanted name and later receives
  // the name written. strnlen keeps the read within the buffer even without a NUL.
  const std::string named(destination, strnlen(destination, destinationSize));
  std::string written;
  const int result = Decrypt(source, named, false, &written, password, progress);
  if (result != kEncryptOk) return result;
  // The name is known only after the header was read, so the size can be checked only now. The NUL
  // needs a place too: a name of 10 characters takes a buffer of 11.
  if (written.size() >= destinationSize) {
    // The caller could not learn the name: do not leave the file behind.
    platform::DeleteFile(written);
    return kEncryptCannotWrite;
  }
  std::memcpy(destination, written.c_str(), written.size() + 1);
  return kEncryptOk;
}

// Writes to exactly the given name, whereas DecryptFile lets MakeOutputName choose it.
int C_EncryptPC1::DecryptFileTo(const char* source, const char* destination, const char* password,
                                I_EncryptProgress* progress) {
  if (!HasText(destination)) return kEncryptCannotWrite;
  std::string written;
  return Decrypt(source, destination, true, &written, password, progress);
}

int C_EncryptPC1::Decrypt(const char* source, const std::string& destination, bool exact,
                          std::string* written, const char* password,
                          I_EncryptProgress* progress) {
  C_EncryptInput in;
  const int opened = OpenWithHeader(source, in);
  if (opened != kEncryptOk) return opened;
  // When the header lists passwords, the given one must be among them. An empty list skips this
  // test, and the given password then serves as the key below.
  if (!passwords_.empty() && (!HasText(password) || !Listed(passwords_, password, 0))) {
    return kEncryptBadPassword;
  }
  // The body length that a WENC header states must be there in full.
  if (bodyLength_ > in.Left()) return kEncryptNoHeader;
  // The body is keyed with the first listed password whichever listed one the caller gave; the
  // given password, or else the built-in string, is the key only for an empty list.
  const std::string keyText = !passwords_.empty() ? passwords_.front()
                              : HasText(password) ? std::string(password)
                                                  : std::string(kBuiltInKeyString);
  *written = exact ? destination : MakeOutputName(destination);
  if (written->empty()) return kEncryptCannotWrite;
  uint8_t key[16];
  MakeKey(keyText, key);
  C_PC1Stream stream(key);
  platform::AtomicFile out;
  if (!out.Open(*written) || !RunBody(in, bodyLength_, &stream, false, out, progress) ||
      !out.Commit()) {
    return kEncryptCannotWrite;
  }
  return kEncryptOk;
}

// Replaces the file at path with the header made from the current members, followed by the body
// read from the already open input. The input must still stand at the first body byte, as
// OpenWithHeader leaves it. Two keys encipher the body anew; null keys copy it as it is.
int C_EncryptPC1::Rewrite(const char* path, C_EncryptInput& file, const std::string* oldKey,
                          const std::string* newKey) {
  std::string header;
  if (!WriteHeader(header)) return kEncryptCannotWrite;
  platform::AtomicFile out;
  if (!out.Open(path) || !out.Write(header)) return kEncryptCannotWrite;
  bool ok;
  if (oldKey && newKey) {
    // Re-keying: decipher and encipher again, byte by byte through one
    // buffer, so the plain body never touches the disk.
    uint8_t keyOld[16], keyNew[16];
    MakeKey(*oldKey, keyOld);
    MakeKey(*newKey, keyNew);
    // Both streams live across all chunks, since each one's state continues from the chunk before.
    C_PC1Stream decipher(keyOld), encipher(keyNew);
    std::vector<uint8_t> buffer(kChunk);
    uint64_t left = bodyLength_;
    ok = true;
    while (ok && left > 0) {
      const size_t n = static_cast<size_t>(std::min<uint64_t>(left, buffer.size()));
      ok = file.Read(buffer.data(), n);
      if (!ok) break;
      decipher.Decipher(buffer.data(), n);
      encipher.Encipher(buffer.data(), n);
      ok = out.Write(buffer.data(), n);
      left -= n;
    }
  } else {
    // The rest of the input is copied byte for byte, which is right only while the first listed
    // password, and so the body key, stays the same.
    ok = RunBody(file, file.Left(), nullptr, false, out, nullptr);
  }
  return ok && out.Commit() ? kEncryptOk : kEncryptCannotWrite;
}

int C_EncryptPC1::AddPassword(const char* path, const char* password, const char* newPassword) {
  C_EncryptInput file;
  const int opened = OpenWithHeader(path, file);
  // A code of its own: 1 is also this operation's answer for a password
  // that was added or already listed, so a file that cannot be opened
  // would read as a success.
  if (opened == kEncryptCannotOpen) return kEncryptCannotOpenAdd;
  if (opened != kEncryptOk) return opened;
  if (!HasText(newPassword)) return kEncryptBadPassword;
  if (bodyLength_ > file.Left()) return kEncryptNoHeader;
  if (passwords_.empty()) {
    // No password yet: the body was enciphered with the pass phrase given
    // (or the built-in key string); encipher it again with the new one.
    const std::string oldKey = HasText(password) ? password : kBuiltInKeyString;
    const std::string newKey = newPassword;
    // The list must hold the new password before Rewrite, which builds the header from it; as the
    // first entry it also becomes the body key.
    passwords_.push_back(newKey);
    const int rewritten = Rewrite(path, file, &oldKey, &newKey);
    return rewritten == kEncryptOk ? 1 : rewritten;
  }
  // The list can be changed only with its first password, the one that keys the body; any other
  // listed one is refused.
  if (!HasText(password) || passwords_.front() != password) return kEncryptBadPassword;
  if (Listed(passwords_, newPassword, 0)) return 1;
  // Appending keeps the first password in place, so the body stays valid and only the header is
  // written anew.
  passwords_.push_back(newPassword);
  return Rewrite(path, file, nullptr, nullptr);
}

int C_EncryptPC1::RemovePassword(const char* path, const char* password, const char* remove) {
  C_EncryptInput file;
  const int opened = OpenWithHeader(path, file);
  if (opened != kEncryptOk) return opened;
  // With no passwords there is nothing to remove, and the file is left untouched.
  if (passwords_.empty()) return kEncryptOk;
  if (!HasText(password) || passwords_.front() != password) return kEncryptBadPassword;
  if (!remove) return kEncryptNotListed;
  // The search starts at the second entry, because removing the first would take away the key of
  // the body. The list is not empty here, so begin() + 1 is valid.
  auto it = std::find(passwords_.begin() + 1, passwords_.end(), std::string(remove));
  if (it == passwords_.end()) return kEncryptNotListed;
  passwords_.erase(it);
  return Rewrite(path, file, nullptr, nullptr);
}

// ---- C_EncryptNewPC1 -------------------------------------------------------

C_EncryptNewPC1::C_EncryptNewPC1() = default;
C_EncryptNewPC1::~C_EncryptNewPC1() = default;

void C_EncryptNewPC1::Release() { delete this; }

void C_EncryptNewPC1::ResetHeader() {
  C_EncryptPC1::ResetHeader();
  // The flag tells a name read from a header from one that EncryptFile set, and must not outlast
  // the header it came from.
  haveStoredName_ = false;
}

void C_EncryptNewPC1::WriteRecord(std::string& file, uint16_t tag, uint32_t value) {
  const uint16_t lo = static_cast<uint16_t>(value & 0xFFFF);
  const uint16_t hi = static_cast<uint16_t>(value >> 16);
  // Chosen so that the four words add up to 0 modulo 65536. For tag 257 and value 70000, lo is
  // 4464 and hi is 1; their sum with the tag is 4722, so the check is 60814.
  const uint16_t check = static_cast<uint16_t>(0u - tag - lo - hi);
  const uint16_t words[4] = {check, tag, lo, hi};
  uint8_t bytes[8];
  for (int i = 0; i < 4; ++i) {
    bytes[2 * i] = static_cast<uint8_t>(words[i] & 0xFF);
    bytes[2 * i + 1] = static_cast<uint8_t>(words[i] >> 8);
  }
  EncryptBuffer(bytes, bytes, 8);
  file.append(reinterpret_cast<const char*>(bytes), 8);
}

bool C_EncryptNewPC1::ReadRecord(C_EncryptInput& file, uint16_t* tag, uint32_t* value) {
  uint8_t bytes[8];
  if (!file.Read(bytes, 8)) return false;
  DecryptBuffer(bytes, bytes, 8);
  uint16_t words[4];
  for (int i = 0; i < 4; ++i) words[i] = static_cast<uint16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
  // Undoes WriteRecord's check: the sum of all four words must wrap to 0. The outs are set only
  // after this passes.
  if (static_cast<uint16_t>(words[0] + words[1] + words[2] + words[3]) != 0) return false;
  *tag = words[1];
  *value = words[2] | (uint32_t(words[3]) << 16);
  return true;
}

bool C_EncryptNewPC1::ReadWencHeader(C_EncryptInput& file) {
  // Records up to the body length (tag 257). A record that is cut short or
  // fails its check ends the header before the body is known: unreadable.
  for (;;) {
    uint16_t tag = 0;
    uint32_t value = 0;
    if (!ReadRecord(file, &tag, &value)) return false;
    // For every tag but the body length, value counts the bytes that follow, so it is bounded
    // before a buffer is sized by it. Decrypt checks the body length itself.
    if (value > file.Left() && tag != kTagBodyLength) return false;
    switch (tag) {
      case kTagName: {
        std::string name(value, '\0');
        if (!file.Read(name.data(), value)) return false;
        DecryptBuffer(name.data(), name.data(), value);
        sourceName_ = name.c_str();
        haveStoredName_ = true;
        break;
      }
      case kTagCount: {
        uint16_t count = 0;
        // The count is read past but not used; the list grows from the password records
        // themselves. Bytes beyond the 2 of the number are skipped.
        if (value < 2 || !ReadCount(file, &count) || !file.Skip(value - 2)) return false;
        break;
      }
      case kTagPassword: {
        const uint64_t start = file.Position();
        std::string password;
        // The record's size must match what ReadString consumed, the 2 length bytes plus the text:
        // "abc" needs a value of 5.
        if (!ReadString(file, &password) || file.Position() - start != value) return false;
        passwords_.push_back(std::move(password));
        break;
      }
      case kTagBodyLength:
        bodyLength_ = value;
        return true;
      default:
        // A record with an unknown tag is passed over by its size, so it does not make the file
        // unreadable.
        if (!file.Skip(value)) return false;
        break;
    }
  }
}

bool C_EncryptNewPC1::ReadHeader(C_EncryptInput& file) {
  ResetHeader();
  char tag[4];
  // A file shorter than 4 bytes fails this read without moving and goes on to the extension test.
  // Once "WENC" is found, a bad header is final and the classic form is not tried.
  if (file.Read(tag, 4) && std::memcmp(tag, "WENC", 4) == 0) {
    if (ReadWencHeader(file)) return true;
    ResetHeader();
    return false;
  }
  // Classic files only for ".wif".
  if (platform::CompareNoCase(platform::SplitPath(openPath_).ext.c_str(), ".wif") != 0) {
    return false;
  }
  // The 4 bytes tested above belong to the count and strings of the classic form, so reading
  // starts again at 0.
  return file.Seek(0) && C_EncryptPC1::ReadHeader(file);
}

bool C_EncryptNewPC1::WriteHeader(std::string& file) {
  file.append("WENC", 4);
  // Only the file name is stored, without its folder; MakeOutputName uses it when the file is
  // deciphered.
  const std::string name = platform::PathFileName(sourceName_);
  WriteRecord(file, kTagName, static_cast<uint32_t>(name.size()));
  const size_t at = file.size();
  file.append(name);
  EncryptBuffer(file.data() + at, file.data() + at, static_cast<uint32_t>(name.size()));
  if (!C_EncryptPC1::WriteHeader(file)) return false;  // count and passwords, tagged below
  // This record must come last: ReadWencHeader stops at it and takes the next byte as the start of
  // the body.
  WriteRecord(file, kTagBodyLength, bodyLength_);
  return true;
}

bool C_EncryptNewPC1::WriteCount(std::string& file, uint16_t number) {
  // The value 2 is the size of the number that the base method appends after the record.
  WriteRecord(file, kTagCount, 2);
  return C_EncryptPC1::WriteCount(file, number);
}

bool C_EncryptNewPC1::WriteString(std::string& file, const std::string& text) {
  // Tested here as well as in the base method, so that a refused text does not leave a record
  // without its data in the header.
  if (text.size() > UINT16_MAX) return false;
  WriteRecord(file, kTagPassword, static_cast<uint32_t>(text.size() + 2));
  return C_EncryptPC1::WriteString(file, text);
}

// The stored name is cut to its file name again and joined to the destination's folder, so a
// folder inside it has no effect. A header without a usable name falls back to the base rule on
// the destination.
std::string C_EncryptNewPC1::MakeOutputName(const std::string& destination) {
  const std::string name = haveStoredName_ ? platform::PathFileName(sourceName_) : std::string();
  if (name.empty() || name == "." || name == "..") {
    return C_EncryptPC1::MakeOutputName(destination);
  }
  return platform::PathFolder(destination) + name;
}
