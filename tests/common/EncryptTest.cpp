// The PC1 file cipher: the stream against a reference written in this test
// from the published algorithm, both file layouts, header reading of bad
// files, and the password operations with failed writes.
#include "common/EncryptPC1.h"

#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// ---- Reference PC1 (128-bit), as published, with its own variable names.
struct RefPC1 {
  // Only si, x1a2 and cle carry state from one byte to the next. assemble() rewrites x1a0 and
  // inter before reading them and sets i back to 0, and code() reloads the other registers on
  // entry. si and x1a2 must start at zero, so a new text needs a new object.
  uint16_t ax = 0, bx = 0, cx = 0, dx = 0, si = 0, tmp = 0, x1a2 = 0, x1a0[8] = {}, res = 0,
           i = 0, inter = 0;
  // Has no initialiser, unlike the registers, so all 16 bytes must be filled before the first
  // crypt().
  uint8_t cle[16];

  // One round on word i, everything modulo 65536. With w = x1a0[i], the word becomes w * 0x4e35 +
  // 1, x1a2 becomes (x1a2 + i) * 0x4e35 + w * 0x015a + the old si, and si becomes w * 0x015a. From
  // an all-zero state with w = 1 that gives 0x4e36 and 0x015a, so res is 0x4e36 ^ 0x015a = 0x4f6c.
  void code() {
    dx = uint16_t(x1a2 + i);
    ax = x1a0[i];
    cx = 0x015a;
    bx = 0x4e35;
    // The swaps through tmp are order-sensitive: after these two, si holds the key word, ax holds
    // x1a2 + i, and dx holds the si left by the previous round.
    tmp = ax; ax = si; si = tmp;
    tmp = ax; ax = dx; dx = tmp;
    // The product is formed in 32 bits and cut to its low 16. The zero test changes no result,
    // since zero times bx is zero.
    if (ax != 0) ax = uint16_t(uint32_t(ax) * bx);
    tmp = ax; ax = cx; cx = tmp;
    if (ax != 0) {
      ax = uint16_t(uint32_t(ax) * si);
      cx = uint16_t(ax + cx);
    }
    tmp = ax; ax = si; si = tmp;
    ax = uint16_t(uint32_t(ax) * bx);
    dx = uint16_t(cx + dx);
    ax = uint16_t(ax + 1);
    x1a2 = dx;
    x1a0[i] = ax;
    res = ax ^ dx;
    i = uint16_t(i + 1);
  }
  // Turns the 16 key bytes into one 16-bit stream word by running eight rounds and xor'ing their
  // results into inter.
  void assemble() {
    // Key bytes pair up high byte first, so 0x12, 0x34 gives 0x1234.
    x1a0[0] = uint16_t(cle[0] * 256 + cle[1]);
    code();
    inter = res;
    for (int k = 1; k < 8; ++k) {
      // x1a0[k - 1] is the value code() has just replaced, not the raw key word, so each round
      // must finish before the next word is built. Filling all eight words first would give
      // another stream.
      x1a0[k] = uint16_t(x1a0[k - 1] ^ (cle[2 * k] * 256 + cle[2 * k + 1]));
      code();
      inter ^= res;
    }
    // Eight rounds leave i at 8. Without the reset the next byte would index past the end of x1a0.
    i = 0;
  }
  // Enciphers one byte: both halves of inter are xor'ed into it. This direction only, because c
  // must be the plain byte when it is fed back into the key.
  uint8_t crypt(uint8_t c) {
    assemble();
    const uint8_t cfc = uint8_t(inter >> 8), cfd = uint8_t(inter & 255);
    // Every key byte takes in the plain byte, so the rest of the stream depends on all the text so
    // far. That is why the body cannot be enciphered in pieces with a fresh object for each.
    for (uint8_t& k : cle) k ^= c;
    return uint8_t(c ^ cfc ^ cfd);
  }
};

// The key of a key text: the fixed table, each byte xor'ed with the xor of
// the text's bytes.
std::string RefEncipher(const std::string& keyText, const std::string& plain) {
  const uint8_t table[16] = {0x5c, 0x1e, 0x9a, 0x37, 0xd4, 0xb8, 0x6f, 0x02,
                             0xe7, 0xa1, 0xc9, 0x3b, 0x58, 0x0d, 0x6e, 0x4f};
  // The key text enters only through this xor, so the order of its characters plays no part. For
  // "k" (0x6b) the first key byte is 0x5c ^ 0x6b = 0x37.
  uint8_t x = 0;
  for (char c : keyText) x ^= uint8_t(c);
  RefPC1 pc1;
  for (int k = 0; k < 16; ++k) pc1.cle[k] = table[k] ^ x;
  std::string out;
  for (char c : plain) out.push_back(char(pc1.crypt(uint8_t(c))));
  return out;
}

// A 16-bit number as the file headers hold it: inverted, xor'ed with 0x5995, low byte first. For 1
// that is 0xFFFE ^ 0x5995 = 0xA66B, stored as 6B A6; for 7 it is 6D A6.
std::string HeaderNumber(uint16_t v) {
  const uint16_t s = uint16_t(~v ^ 0x5995);
  return std::string{char(s & 0xFF), char(s >> 8)};
}

using namespace std::string_literals;
// The s suffix keeps the text whole past its zero byte, where a plain C string would end. The
// space after \x80 matters too: a hex escape takes every hex digit that follows, so "\x80binary"
// would swallow the b.
const std::string kPlain = "[Main]\nName = Voice\nRate=8000\n\xFF\x00\x80 binary tail"s;

TEST(PC1Stream, MatchesReferenceOnBuffersAndFileBodies) {
  C_EncryptPC1 pc1;
  std::string out(kPlain.size(), '\0');
  // No key is given to the object, so the result must match the reference run with the built-in
  // key text.
  pc1.EncryptBuffer(kPlain.data(), out.data(), uint32_t(kPlain.size()));
  EXPECT_EQ(out, RefEncipher("QuArTzMoThLiP", kPlain));
  // A hand check of the key: "AB" xors to 0x03.
  uint8_t key[16];
  C_EncryptPC1::MakeKey("AB", key);
  EXPECT_EQ(key[0], 0x5c ^ 0x03);
  EXPECT_EQ(key[15], 0x4f ^ 0x03);
  // Each call starts fresh; decipher gives the bytes back.
  std::string again(kPlain.size(), '\0');
  // Runs on the object that has already enciphered one buffer. State left in it from the first
  // call would make this output differ.
  pc1.EncryptBuffer(kPlain.data(), again.data(), uint32_t(kPlain.size()));
  EXPECT_EQ(again, out);
  pc1.DecryptBuffer(out.data(), again.data(), uint32_t(out.size()));
  EXPECT_EQ(again, kPlain);

  // Classic file: count, one password, then the body keyed by the password.
  ScratchFolder dir;
  const std::string src = dir.Write("voice.txt", kPlain);
  ASSERT_EQ(pc1.EncryptFile(src.c_str(), (dir / "voice.wif").c_str(), "Secret7", nullptr), 0);
  const std::string file = ScratchFolder::Read(dir / "voice.wif");
  // The password itself is enciphered with the built-in key text and only the body with the
  // password. The lengths add up to 2 + 2 + 7 + the body size, as the cipher adds no bytes.
  const std::string expected = HeaderNumber(1) + HeaderNumber(7) +
                               RefEncipher("QuArTzMoThLiP", "Secret7") +
                               RefEncipher("Secret7", kPlain);
  EXPECT_EQ(file, expected);
}

// One test parameter: name becomes the suffix of the test name, wenc picks the class under test.
struct Layout {
  const char* name;
  bool wenc;
};

class CipherRoundTrip : public ::testing::TestWithParam<Layout> {
protected:
  // Hands the caller a new object through the interface; the tests end its use with Release(). The
  // later static_casts to C_EncryptPC1 need both classes made here to be of that type.
  I_Encrypt* Make() {
    if (GetParam().wenc) return new C_EncryptNewPC1;
    return new C_EncryptPC1;
  }
};

TEST_P(CipherRoundTrip, FilesComeBackWithTheirPasswordsAndNames) {
  ScratchFolder dir;
  std::string big(200000, '\0');
  // The k >> 7 term changes every 128 bytes, so neighbouring 256-byte blocks differ and a block
  // written twice or out of turn with its neighbour shows up in the comparison.
  for (size_t k = 0; k < big.size(); ++k) big[k] = char((k * 131) ^ (k >> 7));
  const std::vector<std::string> bodies = {kPlain, "", std::string(1, '\0'), big};
  for (const std::string& body : bodies) {
    I_Encrypt* enc = Make();
    const std::string src = dir.Write("Sample.ini", body);
    const std::string sealed = dir / "sealed.wif";
    ASSERT_EQ(enc->EncryptFile(src.c_str(), sealed.c_str(), "pw", nullptr), 0);
    // Starts at values the header cannot yield here, so outputs left untouched fail the checks.
    uint32_t count = 99, size = 99;
    ASSERT_TRUE(enc->GetHeaderInfo(sealed.c_str(), &count, &size));
    EXPECT_EQ(count, 1u);
    // The size is 2 plus, for each password, its length and a terminating zero: "pw" takes 3.
    EXPECT_EQ(size, 2u + 3u);

    char dest[260];
    // dest is both input and output: it goes in as the wanted path and comes back as the path
    // really written. It must therefore be filled again before each call.
    std::snprintf(dest, sizeof dest, "%s", (dir / "out/placeholder.tmp").c_str());
    platform::CreateDirectory(dir / "out");
    ASSERT_EQ(enc->DecryptFile(sealed.c_str(), dest, sizeof dest, "pw", nullptr), 0);
    // Classic: the destination with ".wmd"; WENC: the stored source name.
    EXPECT_EQ(std::string(dest), dir / (GetParam().wenc ? "out/Sample.ini" : "out/placeholder.wmd"));
    EXPECT_EQ(ScratchFolder::Read(dest), body);
    // Removed so that the next body cannot be compared with a file left from this round.
    platform::DeleteFile(dest);
    enc->Release();
  }
}

TEST_P(CipherRoundTrip, WrongOrMissingPasswordWritesNothing) {
  ScratchFolder dir;
  I_Encrypt* enc = Make();
  const std::string src = dir.Write("a.txt", kPlain);
  const std::string sealed = dir / "a.wif";
  ASSERT_EQ(enc->EncryptFile(src.c_str(), sealed.c_str(), "right", nullptr), 0);
  const std::string target = dir / "plain.out";
  // Taken after the sealed file exists, so any new entry must come from the refused attempts
  // below.
  auto entriesBefore = dir.List();
  for (const char* pw : {"wrong", "", static_cast<const char*>(nullptr)}) {
    char dest[260];
    std::snprintf(dest, sizeof dest, "%s", target.c_str());
    EXPECT_EQ(enc->DecryptFile(sealed.c_str(), dest, sizeof dest, pw, nullptr), 4);
    EXPECT_EQ(static_cast<C_EncryptPC1*>(enc)->DecryptFileTo(sealed.c_str(), target.c_str(), pw, nullptr), 4);
  }
  EXPECT_EQ(dir.List(), entriesBefore);
  enc->Release();
}

TEST_P(CipherRoundTrip, NoPasswordUsesTheBuiltInKeyString) {
  ScratchFolder dir;
  I_Encrypt* enc = Make();
  const std::string src = dir.Write("n.txt", kPlain);
  ASSERT_EQ(enc->EncryptFile(src.c_str(), (dir / "n.wif").c_str(), nullptr, nullptr), 0);
  uint32_t count = 9, size = 9;
  ASSERT_TRUE(enc->GetHeaderInfo((dir / "n.wif").c_str(), &count, &size));
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(size, 2u);
  const std::string file = ScratchFolder::Read(dir / "n.wif");
  // The header length differs between the layouts, but the body is the last part of the file and
  // as long as the plain text, so counting from the end serves both.
  EXPECT_EQ(file.substr(file.size() - kPlain.size()), RefEncipher("QuArTzMoThLiP", kPlain));
  auto* pc1 = static_cast<C_EncryptPC1*>(enc);
  EXPECT_EQ(pc1->DecryptFileTo((dir / "n.wif").c_str(), (dir / "n.out").c_str(), nullptr, nullptr), 0);
  EXPECT_EQ(ScratchFolder::Read(dir / "n.out"), kPlain);
  enc->Release();
}

// One object used for a second file after it read the first one's header:
// the second file opens with every password its header lists, given or
// remembered, with and without a password of its own.
TEST_P(CipherRoundTrip, AReusedObjectWritesFilesItsHeaderOpens) {
  ScratchFolder dir;
  const std::string src1 = dir.Write("g1.txt", "first file");
  const std::string src2 = dir.Write("g2.txt", kPlain);
  struct Case {
    const char* second;                // the password given for g2
    std::vector<const char*> openers;  // each must open g2
  };
  // In the first case "secret" must open g2 although it was passed only for g1: the object
  // remembers it from g1's header. In the second, g2 gets no password of its own and is still
  // sealed with the remembered one.
  const std::vector<Case> cases = {{"other", {"secret", "other"}}, {nullptr, {"secret"}}};
  for (const Case& c : cases) {
    I_Encrypt* enc = Make();
    auto* pc1 = static_cast<C_EncryptPC1*>(enc);
    const std::string g1 = dir / "g1.wif", g2 = dir / "g2.wif";
    ASSERT_EQ(enc->EncryptFile(src1.c_str(), g1.c_str(), "secret", nullptr), 0);
    uint32_t count = 0, size = 0;
    ASSERT_TRUE(enc->GetHeaderInfo(g1.c_str(), &count, &size));
    ASSERT_EQ(enc->EncryptFile(src2.c_str(), g2.c_str(), c.second, nullptr), 0);
    for (const char* opener : c.openers) {
      SCOPED_TRACE(opener);
      const std::string out = dir / "g2.out";
      ASSERT_EQ(pc1->DecryptFileTo(g2.c_str(), out.c_str(), opener, nullptr), 0);
      EXPECT_EQ(ScratchFolder::Read(out), kPlain);
      // Each opener has to produce the output itself, not find the one before it.
      platform::DeleteFile(out);
    }
    enc->Release();
  }
}

// Runs each TEST_P once per layout. The names appear in test names such as
// Layouts/CipherRoundTrip.NoPasswordUsesTheBuiltInKeyString/wenc, so they must be unique and hold
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Layouts, CipherRoundTrip,
                         ::testing::Values(Layout{"classic", false}, Layout{"wenc", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CipherHeader, MissingNullOrPlainFilesHaveNoHeaderAndOutsAreZero) {
  ScratchFolder dir;
  C_EncryptNewPC1 enc;
  uint32_t count = 7, size = 7;
  EXPECT_FALSE(enc.GetHeaderInfo(nullptr, &count, &size));
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(size, 0u);
  // Set back to non-zero, so the zeros checked next must come from this failing call and not the
  // one before.
  count = size = 7;
  EXPECT_FALSE(enc.GetHeaderInfo((dir / "missing.ini").c_str(), &count, &size));
  EXPECT_EQ(count + size, 0u);
  EXPECT_FALSE(enc.GetHeaderInfo(dir.Path().c_str(), &count, &size));  // a folder
  EXPECT_FALSE(enc.GetHeaderInfo(dir.Write("plain.ini", "[A]\nk=v\n").c_str(), &count, &size));
  // A classic file is recognised only as ".wif".
  C_EncryptPC1 classic;
  const std::string src = dir.Write("s.txt", kPlain);
  // Both files are made from the same source and password; only the extension differs. The
  // upper-case one also shows that the match ignores case.
  ASSERT_EQ(classic.EncryptFile(src.c_str(), (dir / "c.wax").c_str(), "pw", nullptr), 0);
  ASSERT_EQ(classic.EncryptFile(src.c_str(), (dir / "c.WIF").c_str(), "pw", nullptr), 0);
  EXPECT_FALSE(enc.GetHeaderInfo((dir / "c.wax").c_str(), &count, &size));
  // enc is the WENC class, which reads the classic layout too. That layout stores no source name,
  // so the output below takes the destination's name with ".wmd".
  EXPECT_TRUE(enc.GetHeaderInfo((dir / "c.WIF").c_str(), &count, &size));
  EXPECT_EQ(count, 1u);
  char dest[260];
  std::snprintf(dest, sizeof dest, "%s", (dir / "c.out").c_str());
  EXPECT_EQ(enc.DecryptFile((dir / "c.WIF").c_str(), dest, sizeof dest, "pw", nullptr), 0);
  EXPECT_EQ(std::string(dest), dir / "c.wmd");
  EXPECT_EQ(ScratchFolder::Read(dest), kPlain);
  EXPECT_EQ(enc.DecryptFile((dir / "missing").c_str(), dest, sizeof dest, "pw", nullptr), 1);
}

TEST(CipherHeader, EveryTruncationOfAWencHeaderIsRefused) {
  ScratchFolder dir;
  C_EncryptNewPC1 enc;
  const std::string src = dir.Write("voice.wav", kPlain);
  ASSERT_EQ(enc.EncryptFile(src.c_str(), (dir / "full.wif").c_str(), "first", nullptr), 0);
  // The second password gives the header another entry, so the cuts also fall inside and between
  // password entries.
  ASSERT_EQ(enc.AddPassword((dir / "full.wif").c_str(), "first", "second"), 0);
  const std::string full = ScratchFolder::Read(dir / "full.wif");
  // Works because the body is exactly as long as the plain text.
  const size_t headerSize = full.size() - kPlain.size();
  for (size_t cut = 0; cut < full.size(); ++cut) {
    const std::string path = dir.Write("cut.wif", full.substr(0, cut));
    uint32_t count = 5, size = 5;
    // With cut equal to headerSize the header is complete and the body empty: the header reads,
    // yet deciphering still returns 6. One byte less and both fail.
    const bool read = enc.GetHeaderInfo(path.c_str(), &count, &size);
    // A header cut anywhere is unreadable; a cut body is refused when deciphering.
    EXPECT_EQ(read, cut >= headerSize) << cut;
    EXPECT_EQ(enc.DecryptFileTo(path.c_str(), (dir / "cut.out").c_str(), "first", nullptr), 6) << cut;
  }
  EXPECT_FALSE(platform::FileExists(dir / "cut.out"));
}

TEST(CipherHeader, ForgedRecordsAndHostileLengthsFailCleanly) {
  ScratchFolder dir;
  C_EncryptNewPC1 enc;
  std::string h = "WENC";
  enc.WriteRecord(h, C_EncryptNewPC1::kTagName, 3);
  h += "abc";
  // Bad check word: flip one bit of the next record.
  std::string bad;
  enc.WriteRecord(bad, C_EncryptNewPC1::kTagBodyLength, 0);
  bad[3] ^= 0x10;
  uint32_t count = 0, size = 0;
  EXPECT_FALSE(enc.GetHeaderInfo(dir.Write("bad.wif", h + bad).c_str(), &count, &size));
  // Lengths larger than the file.
  std::string huge = "WENC";
  // A length near the top of 32 bits: adding 16 to it wraps to 0, so an end position summed in 32
  // bits would seem to lie inside the file.
  enc.WriteRecord(huge, C_EncryptNewPC1::kTagName, 0xFFFFFFF0u);
  EXPECT_FALSE(enc.GetHeaderInfo(dir.Write("huge.wif", huge).c_str(), &count, &size));
  std::string pw = "WENC";
  // The record length agrees with the string length it holds, 65535 plus the 2-byte number, so
  // only the end of the file, two characters on, can show it to be false.
  enc.WriteRecord(pw, C_EncryptNewPC1::kTagPassword, 0xFFFF + 2);
  pw += HeaderNumber(0xFFFF) + "xy";
  EXPECT_FALSE(enc.GetHeaderInfo(dir.Write("pw.wif", pw).c_str(), &count, &size));
  // A password record whose length disagrees with its string.
  std::string odd = "WENC";
  // The number and string take 2 + 3 = 5 bytes while the record claims 3. The body record after it
  // completes the file, leaving the mismatch as the only reason to refuse.
  enc.WriteRecord(odd, C_EncryptNewPC1::kTagPassword, 3);
  odd += HeaderNumber(3) + "abc";
  enc.WriteRecord(odd, C_EncryptNewPC1::kTagBodyLength, 0);
  EXPECT_FALSE(enc.GetHeaderInfo(dir.Write("odd.wif", odd).c_str(), &count, &size));
  // Classic: a count of 65535 with no strings behind it.
  C_EncryptPC1 classic;
  // After the count only one byte is left, too few for even the first password's 2-byte length.
  EXPECT_FALSE(classic.GetHeaderInfo(dir.Write("c.wif", HeaderNumber(0xFFFF) + "z").c_str(), &count, &size));
  EXPECT_EQ(count, 0u);
}

TEST(CipherHeader, UnknownRecordsAreSkipped) {
  ScratchFolder dir;
  C_EncryptNewPC1 enc;
  std::string file = "WENC";
  enc.WriteRecord(file, 0x4242, 5);
  file += "12345";
  enc.WriteRecord(file, C_EncryptNewPC1::kTagName, 6);
  std::string name = "x.wave";
  // Enciphers in place, source and destination being the same buffer. Stored names use the
  // object's built-in key, not the password.
  enc.EncryptBuffer(name.data(), name.data(), 6);
  file += name;
  enc.WriteCount(file, 0);
  // An unknown record of length zero, right before the body record: skipping it must move past the
  // record head alone.
  enc.WriteRecord(file, 0x0300, 0);
  enc.WriteRecord(file, C_EncryptNewPC1::kTagBodyLength, uint32_t(kPlain.size()));
  file += RefEncipher("KDM47302", kPlain);
  const std::string path = dir.Write("extra.wif", file);
  uint32_t count = 9, size = 9;
  EXPECT_TRUE(enc.GetHeaderInfo(path.c_str(), &count, &size));
  EXPECT_EQ(count, 0u);
  char dest[260];
  std::snprintf(dest, sizeof dest, "%s", (dir / "any.tmp").c_str());
  // The header lists no passwords, so there is nothing to match the given one against, and it
  // serves directly as the body key.
  ASSERT_EQ(enc.DecryptFile(path.c_str(), dest, sizeof dest, "KDM47302", nullptr), 0);
  EXPECT_EQ(std::string(dest), dir / "x.wave");
  EXPECT_EQ(ScratchFolder::Read(dest), kPlain);
}

TEST(CipherHeader, StoredNameNeverLeavesTheDestinationFolder) {
  ScratchFolder dir;
  platform::CreateDirectory(dir / "in");
  // Only the part after the last slash or backslash is used, put into the destination's folder.
  // Where that part is empty, "." or "..", the destination's own name with ".wmd" takes over, as
  // for a classic file.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"../../escape.ini", "in/escape.ini"}, {"/etc/abs.ini", "in/abs.ini"},
      {"..\\win\\back.ini", "in/back.ini"},  {"..", "in/dest.wmd"},
      {".", "in/dest.wmd"},                  {"", "in/dest.wmd"},
      {"sub/", "in/dest.wmd"}};
  for (const auto& [stored, expected] : cases) {
    C_EncryptNewPC1 enc;
    std::string file = "WENC";
    enc.WriteRecord(file, C_EncryptNewPC1::kTagName, uint32_t(stored.size()));
    std::string name = stored;
    enc.EncryptBuffer(name.data(), name.data(), uint32_t(name.size()));
    file += name;
    // No password count is written at all; the file still opens, with the given password as the
    // key.
    enc.WriteRecord(file, C_EncryptNewPC1::kTagBodyLength, 1);
    file += RefEncipher("k", "Z");
    const std::string path = dir.Write("named.wif", file);
    char dest[260];
    std::snprintf(dest, sizeof dest, "%s", (dir / "in/dest.tmp").c_str());
    ASSERT_EQ(enc.DecryptFile(path.c_str(), dest, sizeof dest, "k", nullptr), 0) << stored;
    EXPECT_EQ(std::string(dest), dir / expected) << stored;
    EXPECT_EQ(ScratchFolder::Read(dest), "Z");
    platform::DeleteFile(dest);
  }
  // Nothing was written outside "in".
  EXPECT_EQ(dir.List(), (std::vector<std::string>{"in", "named.wif"}));
}

TEST(CipherHeader, DestinationBufferTooSmallForTheNameLeavesNoFile) {
  ScratchFolder dir;
  C_EncryptNewPC1 enc;
  const std::string src = dir.Write("a-rather-long-source-name.txt", kPlain);
  ASSERT_EQ(enc.EncryptFile(src.c_str(), (dir / "s.wif").c_str(), "p", nullptr), 0);
  // The stored name would put the output at this very path, so the source has to go first for the
  // check at the end to mean anything.
  platform::DeleteFile(src);
  std::string small = dir / "d";
  // The buffer holds the short path and its terminator with no room to spare, so the longer path
  // built from the stored name cannot fit and the call returns 3.
  std::vector<char> dest(small.begin(), small.end());
  dest.push_back('\0');
  EXPECT_EQ(enc.DecryptFile((dir / "s.wif").c_str(), dest.data(), uint32_t(dest.size()), "p", nullptr), 3);
  EXPECT_FALSE(platform::FileExists(src));
}

TEST(CipherPasswords, ListAndBufferSizes) {
  ScratchFolder dir;
  C_EncryptNewPC1 enc;
  const std::string src = dir.Write("s.txt", kPlain);
  const std::string sealed = dir / "s.wif";
  ASSERT_EQ(enc.EncryptFile(src.c_str(), sealed.c_str(), "alpha", nullptr), 0);
  ASSERT_EQ(enc.AddPassword(sealed.c_str(), "alpha", "be"), 0);
  uint32_t count = 0, size = 0;
  ASSERT_TRUE(enc.GetHeaderInfo(sealed.c_str(), &count, &size));
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(size, 6u + 3u + 2u);
  // Filled with 'x' so that the zeros compared below must have been written by the call.
  std::vector<char> buf(size, 'x');
  ASSERT_EQ(enc.GetPasswords(sealed.c_str(), buf.data(), size), 0);
  // Strings follow one another, each with its zero, and one more zero ends the list: 6 + 3 + 1 =
  // 10 bytes. The explicit length is needed because the text contains zeros.
  EXPECT_EQ(std::string(buf.data(), 10), std::string("alpha\0be\0\0", 10));
  // Nine bytes would hold both strings but not the closing zero.
  EXPECT_EQ(enc.GetPasswords(sealed.c_str(), buf.data(), 9), 6);  // does not fit
  EXPECT_EQ(enc.GetPasswords((dir / "none").c_str(), buf.data(), size), 1);
  EXPECT_EQ(enc.GetPasswords(src.c_str(), buf.data(), size), 6);
}

TEST(CipherPasswords, AddAndRemoveResults) {
  ScratchFolder dir;
  C_EncryptNewPC1 enc;
  const std::string src = dir.Write("s.txt", kPlain);
  const std::string sealed = dir / "s.wif";
  ASSERT_EQ(enc.EncryptFile(src.c_str(), sealed.c_str(), "owner", nullptr), 0);
  const char* p = sealed.c_str();
  EXPECT_EQ(enc.AddPassword(p, "guest", "x"), 4);        // not the first password
  EXPECT_EQ(enc.AddPassword(p, "owner", "guest"), 0);
  EXPECT_EQ(enc.AddPassword(p, "owner", "guest"), 1);    // already listed
  // A missing file is 2 here but 1 from RemovePassword below, so callers cannot share one reading
  // of the results. A file without a header is 6 from both.
  EXPECT_EQ(enc.AddPassword((dir / "nope").c_str(), "owner", "x"), 2);
  EXPECT_EQ(enc.AddPassword(src.c_str(), "owner", "x"), 6);
  // Both open it; the body key stays the first password.
  EXPECT_EQ(enc.DecryptFileTo(p, (dir / "o1").c_str(), "guest", nullptr), 0);
  EXPECT_EQ(ScratchFolder::Read(dir / "o1"), kPlain);

  // "guest" is listed and opens the file, yet it is refused here: changing the list takes the
  // first password.
  EXPECT_EQ(enc.RemovePassword(p, "guest", "guest"), 4);
  EXPECT_EQ(enc.RemovePassword(p, "owner", "owner"), 5);  // the first stays
  EXPECT_EQ(enc.RemovePassword(p, "owner", "stranger"), 5);
  EXPECT_EQ(enc.RemovePassword((dir / "nope").c_str(), "owner", "guest"), 1);
  EXPECT_EQ(enc.RemovePassword(src.c_str(), "owner", "guest"), 6);
  EXPECT_EQ(enc.RemovePassword(p, "owner", "guest"), 0);
  EXPECT_EQ(enc.DecryptFileTo(p, (dir / "o2").c_str(), "guest", nullptr), 4);
  EXPECT_EQ(enc.DecryptFileTo(p, (dir / "o2").c_str(), "owner", nullptr), 0);
  EXPECT_EQ(ScratchFolder::Read(dir / "o2"), kPlain);
  // No temporary files are left beside it.
  EXPECT_EQ(dir.List(), (std::vector<std::string>{"o1", "o2", "s.txt", "s.wif"}));
}

TEST(CipherPasswords, AddingToAFileWithoutPasswordsReKeysTheBody) {
  ScratchFolder dir;
  C_EncryptNewPC1 enc;
  const std::string src = dir.Write("s.txt", kPlain);
  const std::string sealed = dir / "s.wif";
  ASSERT_EQ(enc.EncryptFile(src.c_str(), sealed.c_str(), nullptr, nullptr), 0);
  EXPECT_EQ(enc.RemovePassword(sealed.c_str(), "a", "b"), 0);  // nothing to remove
  // Returns 1 although the password is added; for a file that already has passwords, 1 means it
  // was listed before. The body has to be enciphered again because its key is the first password,
  // and until now that was the built-in text.
  EXPECT_EQ(enc.AddPassword(sealed.c_str(), nullptr, "fresh"), 1);
  EXPECT_EQ(enc.DecryptFileTo(sealed.c_str(), (dir / "o").c_str(), nullptr, nullptr), 4);
  EXPECT_EQ(enc.DecryptFileTo(sealed.c_str(), (dir / "o").c_str(), "fresh", nullptr), 0);
  EXPECT_EQ(ScratchFolder::Read(dir / "o"), kPlain);
  char dest[260];
  std::snprintf(dest, sizeof dest, "%s", (dir / "x.tmp").c_str());
  ASSERT_EQ(enc.DecryptFile(sealed.c_str(), dest, sizeof dest, "fresh", nullptr), 0);
  // The destination asked for was x.tmp, so this name can only come from the header that was
  // rewritten.
  EXPECT_EQ(std::string(dest), dir / "s.txt");  // the stored name survived
}

TEST(CipherPasswords, FailedRewriteKeepsTheOriginal) {
  ScratchFolder dir;
  C_EncryptNewPC1 enc;
  const std::string src = dir.Write("s.txt", kPlain);
  const std::string sealed = dir / "s.wif";
  ASSERT_EQ(enc.EncryptFile(src.c_str(), sealed.c_str(), "owner", nullptr), 0);
  // Gives RemovePassword something to remove; otherwise it would return 5 before reaching the
  // write that is meant to fail.
  ASSERT_EQ(enc.AddPassword(sealed.c_str(), "owner", "guest"), 0);
  const std::string before = ScratchFolder::Read(sealed);
  const std::vector<platform::FileFaults> faults = {
      {10, false, false, ""}, {-1, true, false, ""}, {-1, false, true, ""}};
  for (const auto& f : faults) {
    // A named local, so the faults last for the whole round and end before the files are read back
    // below.
    ScopedFileFaults scoped(f);
    EXPECT_EQ(enc.AddPassword(sealed.c_str(), "owner", "third"), 3);
    EXPECT_EQ(enc.RemovePassword(sealed.c_str(), "owner", "guest"), 3);
    EXPECT_EQ(enc.EncryptFile(src.c_str(), sealed.c_str(), "other", nullptr), 3);
    // The target already exists, so a failed write must also leave the old contents of that file
    // in place.
    EXPECT_EQ(enc.DecryptFileTo(sealed.c_str(), src.c_str(), "owner", nullptr), 3);
  }
  EXPECT_EQ(ScratchFolder::Read(sealed), before);
  EXPECT_EQ(ScratchFolder::Read(src), kPlain);
  EXPECT_EQ(dir.List(), (std::vector<std::string>{"s.txt", "s.wif"}));
}

struct RecordingProgress : I_EncryptProgress {
  // The two markers are negative so that they cannot be mistaken for a percentage.
  std::vector<int> calls;  // -1 begin, -2 end, else percent
  void Begin() override { calls.push_back(-1); }
  void SetPercent(int p) override { calls.push_back(p); }
  void End() override { calls.push_back(-2); }
};

TEST(CipherProgress, RisesToOneHundredBetweenBeginAndEnd) {
  ScratchFolder dir;
  C_EncryptPC1 enc;
  for (size_t size : {size_t(0), size_t(1), size_t(7), size_t(250), size_t(100000)}) {
    const std::string src = dir.Write("p.txt", std::string(size, 'q'));
    RecordingProgress progress;
    ASSERT_EQ(enc.EncryptFile(src.c_str(), (dir / "p.wif").c_str(), "k", &progress), 0);
    ASSERT_GE(progress.calls.size(), 3u) << size;
    EXPECT_EQ(progress.calls.front(), -1);
    EXPECT_EQ(progress.calls.back(), -2);
    // 100 is reported even for an empty body, where there are no bytes to count.
    EXPECT_EQ(progress.calls[progress.calls.size() - 2], 100);
    // Starts at the second percentage and stops before the end marker. For calls of -1, 100, -2
    // there is no pair to compare and the loop does not run.
    for (size_t k = 2; k + 1 < progress.calls.size(); ++k) {
      EXPECT_GT(progress.calls[k], progress.calls[k - 1]) << size;
    }
    if (size >= 100) {
      EXPECT_EQ(progress.calls.size(), 102u) << size;  // 1 to 100
    }
  }
}

}  // namespace
