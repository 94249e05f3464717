// The package service stand-in Bundlekit, opened from the output folder:
// packages written and read back through it, checked by the system's zip
// tools where they are installed, and hand-made archives for what it must
// refuse.
#include "ServiceLibrary.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Bit-by-bit CRC-32 with the reflected polynomial, the checksum zip headers carry. The subtraction
// turns the lowest bit into a mask: 1 gives all ones and applies the polynomial, 0 gives zero and
// leaves a plain shift. Empty input returns 0, since the start value is inverted at the end.
uint32_t Crc32(const std::string& bytes) {
  uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char byte : bytes) {
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// Zip fields are little-endian whatever the host is, so the bytes are pushed one at a time, low
// byte first: 0x1234 becomes 34 12. Bits above the lowest 16 are dropped.
void Put16(std::string* out, uint32_t value) {
  out->push_back(static_cast<char>(value & 0xFF));
  out->push_back(static_cast<char>((value >> 8) & 0xFF));
}
// The low half goes first to keep the little-endian order: 0x04034b50 is written as 50 4B 03 04,
// the "PK" mark of a local header.
void Put32(std::string* out, uint32_t value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}

struct StoredEntry {
  std::string name, data;
};

// A zip archive of stored (uncompressed) entries, names taken as they are,
// so that a test can make entries that the service itself never writes.
std::string StoredZip(const std::vector<StoredEntry>& entries) {
  // Both parts grow in one pass: each entry's header, name and data go to zip at once, while its
  // directory record waits in a second string, because the directory must follow the last entry.
  std::string zip, directory;
  for (const StoredEntry& entry : entries) {
    // Taken before anything of this entry is appended, as the directory record must point at the
    // start of the local header.
    uint32_t offset = static_cast<uint32_t>(zip.size());
    uint32_t crc = Crc32(entry.data), size = static_cast<uint32_t>(entry.data.size());
    // These 26 bytes stand in the same order in the local header and in the directory record, so
    // one lambda keeps the two copies equal. With the 4-byte signature the local header is 30
    // bytes long, which the checksum case in DamagedPackagesDoNotOpen counts on.
    auto common = [&](std::string* out) {
      Put16(out, 20);  // version needed
      Put16(out, 0);   // flags
      Put16(out, 0);   // stored
      Put16(out, 0);   // time
      // The date packs year since 1980, month and day as 7, 4 and 5 bits: month 1 shifted by 5
      // plus day 1 is 0x21. A zero here would mean month 0 and day 0.
      Put16(out, 0x21);  // date: 1980-01-01
      Put32(out, crc);
      Put32(out, size);
      Put32(out, size);
      Put16(out, static_cast<uint32_t>(entry.name.size()));
      Put16(out, 0);  // extra field
    };
    Put32(&zip, 0x04034b50);
    common(&zip);
    zip += entry.name + entry.data;
    Put32(&directory, 0x02014b50);
    Put16(&directory, 20);  // version made by
    common(&directory);
    Put16(&directory, 0);  // comment
    Put16(&directory, 0);  // disk
    Put16(&directory, 0);  // internal attributes
    Put32(&directory, 0);  // external attributes
    Put32(&directory, offset);
    directory += entry.name;
  }
  // Must be read before the directory is appended; the end record gives readers this offset to
  // find it.
  uint32_t directoryOffset = static_cast<uint32_t>(zip.size());
  zip += directory;
  Put32(&zip, 0x06054b50);
  Put16(&zip, 0);
  Put16(&zip, 0);
  // The entry count is written twice, for this disk and for the whole archive. They are equal
  // because the archive is a single part, numbered disk 0 in the two fields before.
  Put16(&zip, static_cast<uint32_t>(entries.size()));
  Put16(&zip, static_cast<uint32_t>(entries.size()));
  Put32(&zip, static_cast<uint32_t>(directory.size()));
  Put32(&zip, directoryOffset);
  Put16(&zip, 0);
  return zip;
}

// The exit status and standard output of a shell command.
std::pair<int, std::string> RunShell(const std::string& command) {
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return {-1, output};
  std::array<char, 4096> buffer;
  // Reads to the end of the output before pclose, so that the command can't stall on a full pipe
  // and no output is lost.
  for (size_t got; (got = fread(buffer.data(), 1, buffer.size(), pipe)) > 0;) {
    output.append(buffer.data(), got);
  }
  // pclose gives a wait status rather than the bare exit code, so on Linux an exit code of 1 comes
  // back as 256. Compare it only with 0, as the callers here do.
  return {pclose(pipe), output};
}

bool HaveTool(const char* tool) {
  // "command -v" fails for a name the shell can't find. A pipe that could not be started gives -1
  // and so also counts as a missing tool.
  return RunShell(std::string("command -v ") + tool + " >/dev/null 2>&1").first == 0;
}

// Each test gets a freshly loaded service and its own temporary folder tree. Source files go to a,
// b and c, which lets them share a base name, packages go to ZipLocked, and extracted files go to
// out. A package object must be closed exactly once on every path, even after a refused Create or
// Open, because TearDown expects no live object.
class BundlekitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(library.Loaded()) << dlerror();
    service = library.Create<I_BundlekitService>();
    ASSERT_NE(service, nullptr);
    ASSERT_TRUE(platform::CreateDirectory(folder / "a"));
    ASSERT_TRUE(platform::CreateDirectory(folder / "b"));
    ASSERT_TRUE(platform::CreateDirectory(folder / "c"));
    ASSERT_TRUE(platform::CreateDirectory(folder / "ZipLocked"));
    ASSERT_TRUE(platform::CreateDirectory(folder / "out"));
  }
  void TearDown() override {
    // TearDown also runs when an assertion in SetUp failed, so the service may still be null here.
    if (service) service->Release();
    EXPECT_EQ(library.Live(), 0);
  }

  // Packs the files; the Close answer.
  int32_t Pack(const std::string& package, const std::vector<std::string>& files) {
    // Returns -1 when the package could not be started, which keeps that case apart from the 0 or
    // 1 that Close answers.
    I_BundlePackage* writer = service->NewPackage(1);
    if (!writer) return -1;
    if (writer->Create(package.c_str()) == 0) {
      // A refused Create leaves the object alive, so it still has to be closed. The answer of this
      // Close is 1 and would look like success, hence the -1.
      writer->Close(0);
      return -1;
    }
    // A non-fatal check, so a refused file marks the test as failed but Close below is still
    // reached.
    for (const std::string& file : files) EXPECT_EQ(writer->AddFile(file.c_str()), 1) << file;
    return writer->Close(0);
  }

  // Every temporary file is gone once the package is closed.
  std::vector<std::string> PackageFolder() const {
    return platform::ListDirectory(folder / "ZipLocked");
  }

  ServiceLibrary library{"Bundlekit"};
  I_BundlekitService* service = nullptr;
  TempFolder folder;
  // Built from folder, so it has to be declared after it: members are initialised in the order of
  // their declaration.
  std::string package = folder / "ZipLocked/Demo.WZP";
};

TEST_F(BundlekitTest, PackagesAreMadeOnlyOfKindOneAndCounted) {
  EXPECT_EQ(service->NewPackage(0), nullptr);
  EXPECT_EQ(service->NewPackage(2), nullptr);
  I_BundlePackage* one = service->NewPackage(1);
  ASSERT_NE(one, nullptr);
  // The service and the package count as one object each. Close below brings the count back to 1,
  // so it also ends the package's life and the pointer must not be used afterwards.
  EXPECT_EQ(library.Live(), 2);
  EXPECT_EQ(one->GetEntryCount(), 0);
  EXPECT_EQ(one->GetEntry(0), nullptr);
  EXPECT_EQ(one->Close(0), 1);
  EXPECT_EQ(library.Live(), 1);
}

TEST_F(BundlekitTest, EntriesKeepPlainUniqueNamesAndTheirPaths) {
  // Three files share a name apart from its case. Data has no extension and holds 70003 bytes, so
  // its content passes the 64 KB mark.
  std::vector<std::string> files = {
      folder.Write("a/Main.asm", "first main\n"),
      folder.Write("b/main.ASM", "second main\n"),
      folder.Write("a/Data", std::string(70000, 'x') + "end"),
      folder.Write("c/Main.asm", "third main\n"),
  };
  ASSERT_EQ(Pack(package, files), 1);
  EXPECT_EQ(PackageFolder(), std::vector<std::string>{"Demo.WZP"});

  I_BundlePackage* reader = service->NewPackage(1);
  ASSERT_EQ(reader->Open(package.c_str()), 1);
  ASSERT_EQ(reader->GetEntryCount(), 4);
  // Names are compared without regard to case, but each keeps its own spelling. The first Main.asm
  // stays as it is, main.ASM collides with it and becomes main~2.ASM, with the suffix before the
  // extension, and the third file finds ~2 used and gets ~3.
  const char* names[] = {"Main.asm", "main~2.ASM", "Data", "Main~3.asm"};
  for (uint16_t i = 0; i < 4; ++i) {
    I_BundleEntry* entry = reader->GetEntry(i);
    ASSERT_NE(entry, nullptr);
    char name[kBundleTextSize], path[kBundleTextSize];
    ASSERT_EQ(entry->GetFileName(name, sizeof name), 1);
    ASSERT_EQ(entry->GetOriginalPath(path, sizeof path), 1);
    EXPECT_STREQ(name, names[i]);
    EXPECT_EQ(path, files[i]);
    ASSERT_EQ(reader->ExtractEntry(i, (folder / "out").c_str()), 1) << name;
    EXPECT_EQ(ReadText(folder / "out/" + name), ReadText(files[i])) << name;
    platform::FileTime packed, extracted;
    ASSERT_TRUE(platform::GetFileTime(files[i], &packed));
    ASSERT_TRUE(platform::GetFileTime(folder / "out/" + name, &extracted));
    EXPECT_LE(std::llabs(packed.seconds - extracted.seconds), 2) << "zip times are 2-second steps";
  }
  EXPECT_EQ(reader->GetEntry(4), nullptr);
  EXPECT_EQ(reader->ExtractEntry(4, (folder / "out").c_str()), 0);
  EXPECT_EQ(reader->AddFile(files[0].c_str()), 0) << "added to a package opened for reading";
  EXPECT_EQ(reader->Close(0), 1);
}

TEST_F(BundlekitTest, ASuffixedNameAlreadyTakenIsSkipped) {
  // The first file already owns the name Main~2.asm. So b/Main.asm can take neither Main.asm nor
  // ~2 and moves on to ~3, and c/Main.asm then gets ~4.
  std::vector<std::string> files = {folder.Write("a/Main~2.asm", "1"), folder.Write("a/Main.asm", "2"),
                                    folder.Write("b/Main.asm", "3"), folder.Write("c/Main.asm", "4")};
  ASSERT_EQ(Pack(package, files), 1);
  I_BundlePackage* reader = service->NewPackage(1);
  ASSERT_EQ(reader->Open(package.c_str()), 1);
  std::vector<std::string> names;
  for (uint16_t i = 0; i < reader->GetEntryCount(); ++i) {
    char name[kBundleTextSize];
    ASSERT_EQ(reader->GetEntry(i)->GetFileName(name, sizeof name), 1);
    names.push_back(name);
  }
  reader->Close(0);
  EXPECT_EQ(names, (std::vector<std::string>{"Main~2.asm", "Main.asm", "Main~3.asm", "Main~4.asm"}));
}

TEST_F(BundlekitTest, TheSystemZipToolsReadThePackage) {
  if (!HaveTool("unzip") || !HaveTool("zipinfo")) GTEST_SKIP() << "unzip or zipinfo not installed";
  std::vector<std::string> files = {folder.Write("a/Main.asm", "first\n"),
                                    folder.Write("b/Main.asm", "second\n")};
  ASSERT_EQ(Pack(package, files), 1);
  // The -t option makes unzip read every entry and compare its checksum, so status 0 covers the
  // data as well as the directory.
  EXPECT_EQ(RunShell("unzip -tqq '" + package + "'").first, 0);
  EXPECT_EQ(RunShell("zipinfo -1 '" + package + "'").second, "Main.asm\nMain~2.asm\n");
  std::string verbose = RunShell("zipinfo -v '" + package + "'").second;
  EXPECT_NE(verbose.find(files[0]), std::string::npos) << "the comment names the original path";
  EXPECT_NE(verbose.find(files[1]), std::string::npos);
  EXPECT_EQ(RunShell("unzip -p '" + package + "' Main~2.asm").second, "second\n");
}

TEST_F(BundlekitTest, AnEmptyPackageIsStillAPackage) {
  ASSERT_EQ(Pack(package, {}), 1);
  I_BundlePackage* reader = service->NewPackage(1);
  EXPECT_EQ(reader->Open(package.c_str()), 1);
  EXPECT_EQ(reader->GetEntryCount(), 0);
  reader->Close(0);
}

TEST_F(BundlekitTest, AFailedWriteKeepsThePreviousPackage) {
  std::string kept = folder.Write("a/Kept.asm", "kept\n");
  ASSERT_EQ(Pack(package, {kept}), 1);
  std::string before = ReadText(package);

  I_BundlePackage* writer = service->NewPackage(1);
  ASSERT_EQ(writer->Create(package.c_str()), 1);
  std::string gone = folder.Write("a/Gone.asm", "gone\n");
  ASSERT_EQ(writer->AddFile(gone.c_str()), 1);
  ASSERT_TRUE(platform::DeleteFile(gone));  // vanishes before the package is written
  // AddFile answered 1 while the file was there, yet the package fails as a whole. The answer of
  // Close is the one that tells whether a package was written.
  EXPECT_EQ(writer->Close(0), 0);
  EXPECT_EQ(ReadText(package), before);
  EXPECT_EQ(PackageFolder(), std::vector<std::string>{"Demo.WZP"});
}

TEST_F(BundlekitTest, RefusesPackagesThatCannotBeMade) {
  // Blocked is a regular file, so no path below it can exist. Folder.WZP is a directory, which a
  // package file can't replace.
  folder.Write("Blocked", "a file where the package folder should be");
  ASSERT_TRUE(platform::CreateDirectory(folder / "ZipLocked/Folder.WZP"));
  const std::string paths[] = {
      folder / "Blocked/Demo.WZP",
      folder / "Missing/Demo.WZP",
      folder / "ZipLocked/Folder.WZP",
      "",
  };
  for (const std::string& path : paths) {
    I_BundlePackage* writer = service->NewPackage(1);
    EXPECT_EQ(writer->Create(path.c_str()), 0) << path;
    EXPECT_EQ(writer->AddFile(folder.Write("a/x", "x").c_str()), 0) << "added without a package";
    // Closing a package that never started answers 1: there was nothing to write, so nothing
    // failed. It still has to be called to free the object.
    EXPECT_EQ(writer->Close(0), 1);
  }
  EXPECT_EQ(PackageFolder(), std::vector<std::string>{"Folder.WZP"});
}

TEST_F(BundlekitTest, RefusesFilesThatCannotBeAdded) {
  I_BundlePackage* writer = service->NewPackage(1);
  ASSERT_EQ(writer->Create(package.c_str()), 1);
  // The refused second start must not disturb the first one: Good.asm is still accepted below and
  // is the only entry counted.
  EXPECT_EQ(writer->Create(package.c_str()), 0) << "a second start";
  EXPECT_EQ(writer->AddFile((folder / "a/Missing.asm").c_str()), 0);
  EXPECT_EQ(writer->AddFile((folder / "a").c_str()), 0);
  EXPECT_EQ(writer->AddFile(""), 0);
  EXPECT_EQ(writer->AddFile(folder.Write("a/Good.asm", "good").c_str()), 1);
  EXPECT_EQ(writer->GetEntryCount(), 1);
  EXPECT_EQ(writer->Close(0), 1);
}

TEST_F(BundlekitTest, DamagedPackagesDoNotOpen) {
  std::string text = "a text long enough to be compressed, a text long enough to be compressed\n";
  ASSERT_EQ(Pack(package, {folder.Write("a/Text.asm", text), folder.Write("a/More.asm", text)}), 1);
  std::string good = ReadText(package);
  std::string flipped = good;
  // With a 30-byte header, the 8-byte name Text.asm and no extra field, the data begins at 38, so
  // offset 40 is its third byte.
  flipped[40] = static_cast<char>(flipped[40] ^ 0x55);  // inside the first entry's data
  std::string badCrc = StoredZip({{"x.asm", "abc"}});
  // The header takes 30 bytes and x.asm 5, so this turns the stored "abc" into "zbc" while both
  // headers keep the checksum of "abc".
  badCrc[30 + 5] = 'z';  // the stored data no longer matches its checksum
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"empty file", ""},
      {"not a zip", "plain text, not an archive"},
      {"cut in half", good.substr(0, good.size() / 2)},
      {"last byte missing", good.substr(0, good.size() - 1)},
      {"damaged data", flipped},
      {"checksum mismatch", badCrc},
  };
  for (const Case& c : cases) {
    std::string path = folder.Write("ZipLocked/Damaged.WZP", c.bytes);
    I_BundlePackage* reader = service->NewPackage(1);
    // The checksum case has intact headers and a complete directory, so Open can refuse it only by
    // reading the entry data. Damage has to show here, not first at extraction.
    EXPECT_EQ(reader->Open(path.c_str()), 0) << c.what;
    EXPECT_EQ(reader->GetEntryCount(), 0) << c.what;
    EXPECT_EQ(reader->Close(0), 1);
  }
  I_BundlePackage* reader = service->NewPackage(1);
  EXPECT_EQ(reader->Open((folder / "ZipLocked/Missing.WZP").c_str()), 0);
  reader->Close(0);
}

TEST_F(BundlekitTest, ExtractsOnlyPlainNames) {
  std::string path = folder.Write(
      "ZipLocked/Crafted.WZP",
      StoredZip({{"../escape.txt", "1"}, {"sub/inner.txt", "2"}, {"..", "3"}, {"c:drive.txt", "4"},
                 {"back\\slash.txt", "5"}, {"plain.txt", "6"}}));
  std::string target = folder / "out/";
  I_BundlePackage* reader = service->NewPackage(1);
  ASSERT_EQ(reader->Open(path.c_str()), 1);
  ASSERT_EQ(reader->GetEntryCount(), 6);
  // The archive opens and lists all six names; the refusal comes for each entry at extraction. The
  // first five hold a slash, a backslash, a drive colon or are "..", and "../escape.txt" would
  // land beside out, where the check below looks for it.
  for (uint16_t i = 0; i < 5; ++i) EXPECT_EQ(reader->ExtractEntry(i, target.c_str()), 0) << i;
  EXPECT_EQ(reader->ExtractEntry(5, target.c_str()), 1);
  reader->Close(0);
  EXPECT_EQ(platform::ListDirectory(target), std::vector<std::string>{"plain.txt"});
  EXPECT_FALSE(platform::PathFileExists(folder / "escape.txt"));
  EXPECT_EQ(ReadText(target + "plain.txt"), "6");
}

TEST_F(BundlekitTest, ExtractionReplacesAReadOnlyFileAndNeedsItsFolder) {
  std::string source = folder.Write("a/Main.asm", "packed\n");
  ASSERT_EQ(Pack(package, {source}), 1);
  std::string existing = folder.Write("out/Main.asm", "older\n");
  ASSERT_TRUE(platform::SetReadOnly(existing, true));
  I_BundlePackage* reader = service->NewPackage(1);
  ASSERT_EQ(reader->Open(package.c_str()), 1);
  // A target folder that does not exist is refused, while the read-only file in out is replaced by
  // the packed text.
  EXPECT_EQ(reader->ExtractEntry(0, (folder / "none").c_str()), 0);
  EXPECT_EQ(reader->ExtractEntry(0, (folder / "out").c_str()), 1);
  reader->Close(0);
  EXPECT_EQ(ReadText(existing), "packed\n");
}

TEST_F(BundlekitTest, EntryTextsNeverOverrunTheBuffer) {
  std::string source = folder.Write("a/Main.asm", "x");
  ASSERT_EQ(Pack(package, {source}), 1);
  I_BundlePackage* reader = service->NewPackage(1);
  ASSERT_EQ(reader->Open(package.c_str()), 1);
  I_BundleEntry* entry = reader->GetEntry(0);
  ASSERT_NE(entry, nullptr);
  // Filled with marks so that the empty string expected below can only come from the call itself.
  char buffer[9] = "########";
  // Eight characters and the closing null need 9 bytes. With 8 the text is not cut short: the
  // answer is 0 and the buffer is emptied.
  EXPECT_EQ(entry->GetFileName(buffer, 8), 0) << "\"Main.asm\" needs 9 bytes";
  EXPECT_STREQ(buffer, "");
  EXPECT_EQ(entry->GetFileName(buffer, 9), 1);
  EXPECT_STREQ(buffer, "Main.asm");
  // The original path ends in a/Main.asm, 10 characters already, so it can't fit into 9 bytes.
  EXPECT_EQ(entry->GetOriginalPath(buffer, sizeof buffer), 0);
  EXPECT_EQ(entry->GetFileName(nullptr, 9), 0);
  reader->Close(0);
}

}  // namespace
