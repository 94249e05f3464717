// The generated table sources assembled twice: by the assembler stand-in
// (its sections relocated here as a linker would) and, rewritten by
// tests/tools/to_ca65.sed, by ca65 + ld65 into a raw binary at the same
// address with the same values for the externals. The bytes must agree.
// Skipped when ca65 is not installed (CI installs it).
#include "outside/AsmTestSupport.h"

#include "engine/PlayByIndexFiles.h"
#include "engine/ReservedAddrRanges.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using namespace asmtest;

namespace {

struct CrossCheckCase {
  std::string source;                        // the generated file
  std::vector<std::string> sections;         // in the order ld65 places them
  std::map<std::string, uint32_t> externals;
};

// Our bytes: the sections one behind the other from 0x8000.
Bytes OurBytes(const ScratchFolder& folder, const CrossCheckCase& c) {
  C_AsmAssembler assembler;
  const bool ok = assembler.Assemble(c.source) && assembler.WriteObject(folder / "ours.oc");
  EXPECT_TRUE(ok) << (ErrorLines(assembler).empty() ? "" : ErrorLines(assembler)[0]);
  C_ObjReader object;
  EXPECT_TRUE(object.ReadFile(folder / "ours.oc")) << object.Error();
  std::map<std::string, uint32_t> bases;
  uint32_t at = 0x8000;
  for (const std::string& section : c.sections) {
    bases[section] = at;
    at += static_cast<uint32_t>(BodyOf(object, section).size());
  }
  Bytes bytes;
  for (const std::string& section : c.sections) {
    const Bytes body = LinkedBody(object, section, bases, c.externals);
    bytes.insert(bytes.end(), body.begin(), body.end());
  }
  return bytes;
}

// ca65's bytes of the rewritten source, linked by ld65 at 0x8000.
std::string TheirBytes(const ScratchFolder& folder, const CrossCheckCase& c) {
  std::string segments;
  for (const std::string& section : c.sections) segments += section + ": load = ROM, type = ro; ";
  folder.Write("t.cfg", "MEMORY { ROM: start = $8000, size = $8000, file = %O; }\nSEGMENTS { " + segments + "}\n");
  std::string defines;
  for (const auto& [name, value] : c.externals) {
    char text[64];
    std::snprintf(text, sizeof text, " -D %s=\\$%08X", name.c_str(), value);
    defines += text;
  }
  const std::string command = "cd '" + folder.Path() + "' && sed -f '" + va::test::SourceDir() +
                              "tests/tools/to_ca65.sed' '" + c.source + "' > t.s && " +
                              "ca65 --cpu 65c02 --feature labels_without_colons -o t.o t.s >log 2>&1 && " +
                              "ld65 -C t.cfg" + defines + " -o t.bin t.o >>log 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0) << ScratchFolder::Read(folder / "log");
  return ScratchFolder::Read(folder / "t.bin");
}

TEST(GeneratedCa65CrossCheck, TablesAndReservedRangesGiveCa65sBytes) {
  if (!Ca65Installed()) GTEST_SKIP() << "ca65 is not installed (Debian package cc65)";
  ScratchFolder folder;
  const PlayByIndexEntries entries = {{{"Hello", 0x01}, {"BEACH", 0x11}}, {{"Wave", 0x08}}};
  PlayByIndexOutputs out;
  ASSERT_TRUE(C_PlayByIndexFiles(folder.Path(), 0, nullptr).Write(entries, true, false, &out));
  const std::string reserved = folder / kReservedAddrRangeSource;
  ASSERT_TRUE(WriteReservedAddrRangeFile(reserved, {{0x200, 0x209}, {5, 4}, {0x9000, 0x90FF}}));
  const CrossCheckCase cases[] = {
      {out.internalTablePath, {"INTERNAL_TABLE"}, {{"HELLO", 0x12345678}, {"BEACH", 0x0A0B0C0D}}},
      {out.externalTablePath, {"EXTERNAL_TABLE"}, {{"WAVE", 0x87654321}}},
      {reserved, {"SECTION_ReservedAddrRange1", "SECTION_ReservedAddrRange2"}, {}},
  };
  for (const CrossCheckCase& c : cases) {
    const Bytes ours = OurBytes(folder, c);
    const std::string theirs = TheirBytes(folder, c);
    ASSERT_EQ(ours.size(), theirs.size()) << c.source;
    for (size_t i = 0; i < ours.size(); ++i) {
      ASSERT_EQ(ours[i], static_cast<uint8_t>(theirs[i])) << c.source << " at offset " << i;
    }
  }
}

}  // namespace
