// The pack stand-in Pack720x.so through its entries, on linked images of
// the chip K640L330 (32 banks of 8000H-FFFFH, 1 MiB) and K630LP320 (the
// same ROM less its 2 KiB tail): the chip object image cross-checked with
// srecord and od, the request form, the settings file and the refusals.
#include "common/CUStringList.h"
#include "common/MessageCapture.h"
#include "common/ScratchFolder.h"
#include "interfaces/tools/PackParamBlock.h"
#include "outside/Asm720x/HeadTail.h"
#include "platform/File.h"
#include "platform/Module.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Runs the pack library's three entries as a host would and checks the files and messages they
// leave. Linked writes and wraps an image, the fixture's Pack puts its path into a parameter block
// and calls the library, and the test then reads the output folder and the errors that
// RecordingWindow collected. The library is loaded when the fixture is built, and SetUp confirms
// the entries before a test body calls them. The window keeps its lines across calls, so loops
// clear it before each case.
struct PackLibrary {
  PackLibrary() {
    module = platform::LoadLibrary(va::test::BinDir("Pack720x.so"));
    // The entries are found by name at run time, so a renamed export shows up in SetUp and not
    // when the tests are built.
    pack = platform::GetProc<PackFn>(module, "Pack");
    form = platform::GetProc<WriteRequestFormFn>(module, "WriteRequestForm");
    options = platform::GetProc<WriteOptionsToFileFn>(module, "WriteOptionsToFile");
  }
  ~PackLibrary() {
    if (module) platform::FreeLibrary(module);
  }
  // A copy would free the same module a second time in its destructor.
  PackLibrary(const PackLibrary&) = delete;
  PackLibrary& operator=(const PackLibrary&) = delete;
  platform::HMODULE module = nullptr;
  PackFn pack = nullptr;
  WriteRequestFormFn form = nullptr;
  WriteOptionsToFileFn options = nullptr;
};

// For paths and texts without a single quote, which would end the quoting early.
std::string Quote(const std::string& text) { return "'" + text + "'"; }

// Each byte becomes a blank and two lower-case digits, the layout od prints: A9 01 gives " a9 01".
// The buffer holds those three characters and the terminator.
std::string Hex(const void* data, size_t size) {
  std::string text;
  char byte[4];
  for (size_t i = 0; i < size; ++i) {
    std::snprintf(byte, sizeof byte, " %02x", static_cast<const uint8_t*>(data)[i]);
    text += byte;
  }
  return text;
}

class Pack720x : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so no test calls a null entry.
    ASSERT_TRUE(lib.pack && lib.form && lib.options) << platform::GetLoadError();
    // The values differ from one another so that swapped fields show in the output; fields not set
    // here stay zero from the member's initializer.
    options.maskOption = 0x11223344;
    options.systemClock = 8000000;
    options.hostValue08 = 0x0808;
    options.libraryVersion = 0x02010034;
    options.hostValue1A = 0x1A1A1A1A;
  }

  // A linked image at (bank << 16 | address), wrapped as the link leaves it.
  std::string Linked(const std::string& name, const std::string& bytes, uint32_t first) {
    // The raw bytes go to disk first, and WrapImageFile then works on that same file, so the
    // returned path names the wrapped image.
    const std::string path = dir.Write(name, bytes);
    std::string error;
    EXPECT_TRUE(WrapImageFile(path, first, &error)) << error;
    return path;
  }
  // Pack with the variant and the output names; the linked images as given.
  uint32_t Pack(const char* variant, const std::vector<std::string>& outputs, const std::string& internal,
                const std::string& image = "") {
    C_CUStringList internals, images;
    // An empty path adds nothing, which leaves the list empty; the case without a linked image
    // relies on this.
    if (!internal.empty()) internals.Add(internal.c_str());
    if (!image.empty()) images.Add(image.c_str());
    std::string names;
    // Each name ends in a null and one more null closes the list: "*" and "ext.bin" become *,
    // null, ext.bin, null, null.
    for (const std::string& o : outputs) names += o + '\0';
    names += '\0';
    PackParamBlock block = {};
    block.hwndOwner = &window;
    // snprintf cuts and terminates the text within its field, so a variant without a terminator
    // cannot be made through this helper.
    std::snprintf(block.chipVariant, sizeof block.chipVariant, "%s", variant);
    std::snprintf(block.projectPath, sizeof block.projectPath, "%s", (dir / "Demo.prj").c_str());
    // The block only points at the names, the lists and the options, so these must live until
    // lib.pack returns.
    block.outputNames = names.c_str();
    block.options = &options;
    block.internalOutputs = &internals;
    block.codeImages = &images;
    return lib.pack(&block);
  }
  // Runs the script from a file of the scratch folder; its exit status.
  int Shell(const std::string& script) {
    // Going through a file leaves only the path to be quoted for the outer shell; the script can
    // use quotes of its own freely.
    const std::string path = dir.Write("check.sh", script + "\n");
    return std::system(("/bin/sh " + Quote(path)).c_str());
  }
  std::vector<std::string> Errors() const {
    std::vector<std::string> out;
    // Other kinds of line are passed over, so progress or warning output does not disturb the
    // exact comparisons.
    for (const auto& line : window.lines) {
      if (line.kind == OUTPUT_ERROR) out.push_back(line.text);
    }
    return out;
  }

  // Members are destroyed in reverse order, so the library, declared first, is unloaded after the
  // window and the folder are gone.
  PackLibrary lib;
  ScratchFolder dir;
  RecordingWindow window;
  PackOptionRecord options = {};
};

// The chip object image, composed by srecord from a header written here,
// the linked body at its linear offset in a 0xFF fill, and the trailer; its
// checksum summed by od.
TEST_F(Pack720x, ChipObjectImageMatchesSrecordsComposition) {
  std::string body(0x300, '\0');
  // The bytes run 1, 8, 15 and so on. As 7 is odd, 256 neighbours hold 256 different values, and a
  // byte that lands in the wrong place shows.
  for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>(i * 7 + 1);
  dir.Write("body.raw", body);
  const std::string linked = Linked("Demo.img", body, 0x018100);  // bank 1, 8100H: linear 8100H
  const std::string packed = dir / "Demo.bin";
  ASSERT_EQ(Pack("K640L330", {packed}, linked), 1u);
  EXPECT_TRUE(Errors().empty());

  // Starts as zeros, so header bytes not set below are expected to be zero in the packed file.
  std::string header(256, '\0');
  const auto put32 = [&header](size_t at, uint32_t v) { std::memcpy(&header[at], &v, 4); };
  header.replace(0, 2, "KF");
  put32(4, 256);
  header.replace(12, 8, "K640L330");
  put32(172, 0x06407330);
  put32(188, 256);
  // The stored length is the body plus the 30 bytes of the option record; the header, the two zero
  // bytes after the record and the checksum are not counted.
  put32(192, 0x100000 + 30);
  header.replace(196, 8, "K640L330");
  dir.Write("head.bin", header);
  dir.Write("trailer.bin", std::string(reinterpret_cast<const char*>(&options), 30) + std::string(2, '\0'));
  const std::string D = dir.Path();
  // The body goes to 0x8200, its linear offset 0x8100 plus the 256 header bytes, and the fill
  // covers the rest up to 0x100100. The 32 trailer bytes end at 1048864, where cmp stops, because
  // the checksum that follows is tested on its own.
  ASSERT_EQ(Shell("cd " + Quote(D) + " && srec_cat head.bin -binary body.raw -binary -offset 0x8200 "
                  "-fill 0xFF 0x100 0x100100 trailer.bin -binary -offset 0x100100 -o expected.bin -binary && "
                  "cmp -n 1048864 expected.bin Demo.bin"),
            0);
  uint64_t size = 0;
  ASSERT_TRUE(platform::GetFileSize(packed, &size));
  // The 290 bytes beyond the body are 256 of header, 30 of option record, 2 zeros and 2 of
  // checksum.
  EXPECT_EQ(size, 0x100000u + 290u);
  // The trailer's record as od shows it, and the checksum: the 16-bit sum
  // of every byte before it.
  EXPECT_EQ(Shell("test \"$(od -An -v -tx1 -j 1048832 -N 30 " + Quote(packed) + " | tr -s ' \\n' ' ')\" = \"" +
                  Hex(&options, 30) + " \""),
            0);
  // head drops the two checksum bytes, awk adds up the rest modulo 65536, and od reads the stored
  // value as one 16-bit number.
  EXPECT_EQ(Shell("test \"$(head -c -2 " + Quote(packed) + " | od -An -v -tu1 | awk '{for(i=1;i<=NF;i++)s+=$i} "
                  "END{print s % 65536}')\" = \"$(od -An -tu2 -j 1048864 " + Quote(packed) + " | tr -d ' ')\""),
            0);
}

TEST_F(Pack720x, AnOtpPartsBodyIsItsRomLessItsTail) {
  const std::string packed = dir / "Otp.obj";
  ASSERT_EQ(Pack("K630LP320", {packed}, Linked("Otp.img", "\xA9\x01", 0x008000)), 1u);
  std::string bytes;
  ASSERT_TRUE(platform::ReadWholeFile(packed, &bytes));
  // 0xFF800 is 1 MiB less 0x800, the 2 KiB tail. Asserted because the copies below read at fixed
  // offsets.
  ASSERT_EQ(bytes.size(), 0xFF800u + 290u);
  uint32_t length = 0, id = 0;
  std::memcpy(&length, &bytes[192], 4);
  std::memcpy(&id, &bytes[172], 4);
  EXPECT_EQ(length, 0xFF800u + 30u);
  EXPECT_EQ(id, 0x06307320u);
  // Address 8000H of bank 0 is linear 0, so the image starts right after the 256-byte header and
  // the first byte behind it is fill.
  EXPECT_EQ(bytes.substr(256, 3), "\xA9\x01\xFF");
}

TEST_F(Pack720x, ExternalOutputOnlyForABodyAndNothingForTheStar) {
  const std::string internal = Linked("int.img", "\x01", 0x008000);
  const std::string external = Linked("ext.img", "EXTERNAL", 0x808000);
  // The second name receives the external image, and the file holds just its eight bytes, with no
  // header, trailer or wrapping.
  ASSERT_EQ(Pack("K640L330", {"*", dir / "ext.bin"}, internal, external), 1u);
  EXPECT_EQ(ScratchFolder::Read(dir / "ext.bin"), "EXTERNAL");
  EXPECT_FALSE(platform::FileExists(dir / "*"));
  // Wrapped correctly but without a body: Pack still succeeds and simply creates no external file.
  const std::string empty = Linked("empty.img", "", 0x808000);
  ASSERT_EQ(Pack("K640L330", {"*", dir / "none.bin"}, internal, empty), 1u);
  EXPECT_FALSE(platform::FileExists(dir / "none.bin"));
  // The window was not cleared in between, so this covers both calls.
  EXPECT_TRUE(Errors().empty());
}

TEST_F(Pack720x, RefusalsKeepTheOldOutput) {
  struct Case {
    const char* what;
    const char* variant;
    std::string internal;
    std::string error;
  };
  // A sound image, used where the fault lies in the chip name, so that the expected refusal is the
  // only one possible.
  const std::string good = Linked("good.img", "\x01\x02", 0x008000);
  dir.Write("plain.img", "not wrapped");
  // The sizes sit close to the limits. K640L330-ABCDEFGH has 17 characters against 15, and 1046528
  // bytes from 8001H start at linear 1 and so end one byte past a ROM of that size. Address 100H
  // lies below the bank window at 8000H.
  const Case cases[] = {
      {"a variant too long for the body name", "K640L330-ABCDEFGH", good,
       "Pack: the variant K640L330-ABCDEFGH is longer than the 15 characters of the body name."},
      {"an image that does not fit the ROM", "K630LP320", Linked("big.img", std::string(0xFF800, 'x'), 0x008001),
       "Pack: the image (1046528 bytes at 008001H) does not fit the 1046528 bytes of K630LP320."},
      {"an address outside the banks", "K640L330", Linked("low.img", "x", 0x000100),
       "Pack: the image (1 bytes at 000100H) does not fit the 1048576 bytes of K640L330."},
      {"an unknown chip", "NOCHIP", good, "Pack: chip NOCHIP is unknown to the chip information."},
      {"a linked image without its head and tail", "K640L330", dir / "plain.img",
       "Pack: " + (dir / "plain.img") + " is no linked image (its head or tail is wrong)."},
      {"no linked image", "K640L330", "", "Pack: no linked internal image is given."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    window.lines.clear();
    // The old content is written again for each case, so a file damaged by one refusal cannot
    // affect the next.
    const std::string packed = dir.Write("out.bin", "old");
    EXPECT_EQ(Pack(c.variant, {packed}, c.internal), 0u);
    // Comparing the whole list also demands that a refusal reports exactly one error.
    EXPECT_EQ(Errors(), std::vector<std::string>{"Error: " + c.error});
    EXPECT_EQ(ScratchFolder::Read(packed), "old");
  }
  // A text that does not end within its field.
  C_CUStringList empty;
  // Built by hand because the fixture's helper would terminate the variant.
  PackParamBlock block = {};
  block.hwndOwner = &window;
  std::memset(block.chipVariant, 'K', sizeof block.chipVariant);
  // The written null and the literal's own terminator together close a list of one name.
  block.outputNames = "x\0";
  block.options = &options;
  block.internalOutputs = &empty;
  block.codeImages = &empty;
  window.lines.clear();
  EXPECT_EQ(lib.pack(&block), 0u);
  EXPECT_EQ(Errors().size(), 1u);
  // Without a block there is no window to report to, so only the return value is checked.
  EXPECT_EQ(lib.pack(nullptr), 0u);
}

// A packed output that cannot be written is refused with the system's
// reason (a full disk) or with the folder that stands in its place; the old
// output stays.
TEST_F(Pack720x, AnUnwrittenOutputIsSaidWithItsReason) {
  const std::string good = Linked("good.img", "\x01\x02", 0x008000);
  const std::string packed = dir / "out.bin", folder = dir / "folder.bin";
  // The folder has to exist before Pack runs, since it is what blocks the output name.
  ASSERT_TRUE(platform::CreateDirectory(folder));
  struct Case {
    const char* what;
    std::string output;
    bool fullDisk;
    std::string reason;
  } cases[] = {
      {"a full disk", packed, true, "No space left on device"},
      {"a folder in its place", folder, false, "a folder stands where the file goes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    window.lines.clear();
    if (c.output == packed) dir.Write("out.bin", "old");
    platform::FileFaults faults;
    // Writing fails from the first byte, but only for paths containing out.bin, so other files are
    // not affected.
    faults.failWriteAfterBytes = 0;
    faults.pathContains = "out.bin";
    if (c.fullDisk) platform::SetFileFaults(&faults);
    EXPECT_EQ(Pack("K640L330", {c.output}, good), 0u);
    // Cleared right after the call, so the checks below and later tests do not run with the fault,
    // and before faults goes out of scope.
    platform::SetFileFaults(nullptr);
    EXPECT_EQ(Errors(), std::vector<std::string>{"Error: Pack: cannot write " + c.output + ": " +
                                                 c.reason + "; the old file stays."});
    if (c.output == packed) {
      EXPECT_EQ(ScratchFolder::Read(packed), "old");
    }
  }
}

TEST_F(Pack720x, RequestFormOfAPackedImage) {
  const std::string packed = dir / "Demo.bin";
  ASSERT_EQ(Pack("K640L330", {packed}, Linked("Demo.img", "\x01\x02\x03", 0x008000)), 1u);
  std::string bytes;
  ASSERT_TRUE(platform::ReadWholeFile(packed, &bytes));
  char checksum[8];
  // The checksum is the last two bytes, low byte first, so 34 12 prints as 1234. The casts keep a
  // negative char from being widened to eight digits.
  std::snprintf(checksum, sizeof checksum, "%02X%02X", uint8_t(bytes[bytes.size() - 1]), uint8_t(bytes[bytes.size() - 2]));
  ASSERT_EQ(lib.form(packed.c_str(), (dir / "Demo.frm").c_str(), nullptr), 1);
  // Image is the file name without its folder, and Length is the ROM body alone. The mask is
  // printed in hexadecimal and the clock in decimal.
  EXPECT_EQ(ScratchFolder::Read(dir / "Demo.frm"),
            std::string("[RequestForm]\nChip=K640L330\nVariant=K640L330\nImage=Demo.bin\nLength=1048576\nChecksum=") +
                checksum + "\nMaskOption=11223344\nClock=8000000\n");
  // A packed image whose checksum is wrong is refused; the old form stays.
  bytes[300] = static_cast<char>(bytes[300] ^ 1);
  // Byte 300 lies in the body, past the three image bytes, and flipping its lowest bit changes the
  // sum by one while the stored checksum stays as it was.
  dir.Write("Bad.bin", bytes);
  dir.Write("Bad.frm", "old form");
  window.lines.clear();
  EXPECT_EQ(lib.form((dir / "Bad.bin").c_str(), (dir / "Bad.frm").c_str(), nullptr), 0);
  EXPECT_EQ(Errors(), std::vector<std::string>{"Error: WriteRequestForm: the checksum of " + (dir / "Bad.bin") + " is wrong."});
  EXPECT_EQ(ScratchFolder::Read(dir / "Bad.frm"), "old form");
  // The header survives this cut but most of the body is lost; neither this nor the null path may
  // create a form.
  dir.Write("Short.bin", bytes.substr(0, 1000));
  EXPECT_EQ(lib.form((dir / "Short.bin").c_str(), (dir / "Short.frm").c_str(), nullptr), 0);
  EXPECT_EQ(lib.form(nullptr, (dir / "Short.frm").c_str(), nullptr), 0);
  EXPECT_FALSE(platform::FileExists(dir / "Short.frm"));
}

TEST_F(Pack720x, SettingsFileAndItsRefusals) {
  int projectData = 0;  // the library only checks that it is given
  auto* data = reinterpret_cast<I_ModuleStatInfoMgr*>(&projectData);
  const std::string ini = dir / "settings.ini";
  ASSERT_EQ(lib.options("K640L330", ini.c_str(), data, 0, &options, 2, "/p/Demo.frm"), 1);
  // MaskOption and LibraryVersion are written in hexadecimal, the other numbers in decimal: 0x0808
  // appears as 2056 and 0x1A1A1A1A as 437918234.
  EXPECT_EQ(ScratchFolder::Read(ini),
            "[PackOptions]\nChip=K640L330\nRequestForm=/p/Demo.frm\nMaskOption=11223344\nSystemClock=8000000\n"
            "Value08=2056\nLibraryVersion=02010034\nValue0E=0\nValue12=0\nValue16=0\nValue1A=437918234\n");
  // Each row spoils one argument and keeps the others valid. The texts are tried both null and
  // empty, the two object pointers as null.
  const struct {
    const char* chip;
    const char* path;
    I_ModuleStatInfoMgr* data;
    const PackOptionRecord* options;
    const char* form;
  } refused[] = {
      {nullptr, ini.c_str(), data, &options, "f"}, {"", ini.c_str(), data, &options, "f"},
      {"K640L330", nullptr, data, &options, "f"},  {"K640L330", "", data, &options, "f"},
      {"K640L330", ini.c_str(), nullptr, &options, "f"}, {"K640L330", ini.c_str(), data, nullptr, "f"},
      {"K640L330", ini.c_str(), data, &options, nullptr}, {"K640L330", ini.c_str(), data, &options, ""},
  };
  for (const auto& r : refused) EXPECT_EQ(lib.options(r.chip, r.path, r.data, 0, r.options, 0, r.form), 0);
  // The refused rows pass "f" as the form, so finding the earlier path shows that none of them
  // rewrote the file.
  EXPECT_NE(ScratchFolder::Read(ini).find("RequestForm=/p/Demo.frm"), std::string::npos);
}

}  // namespace
