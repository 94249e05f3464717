// Two modules that call and address each other across modules and banks,
// assembled and linked twice: by our assembler and the linker core (CODE
// placed by a LOCATE line in bank 1, DATA by the default rule at the program
// start of bank 0), and by ca65 + ld65 with a configuration that puts the
// same segments at the same addresses. The placed code and data must agree
// byte for byte. ld65 checks that a 2-byte field holds the whole value, so
// the ca65 text takes .loword() of a banked address where ours takes the
// field's low bits. Skipped when ca65 is not installed (CI installs it).
#include "AsmTestSupport.h"
#include "outside/L720x/Linker.h"

namespace {

using namespace asmtest;

// Module A: the caller. Module B: a DATA table and the routines A calls.
const char* const kOursA =
    "\tEXTERN\tSub, Table, Far\n"
    "\tPUBLIC\tStart\n"
    "Start:\n"
    "\tJSR\tSub\n"
    "\tLDA\t#.LOW. Sub\n"
    "\tLDX\t#.HIGH. Sub\n"
    "\tLDY\t#.HIGH8. Sub\n"
    "\tLDA\tTable+2,X\n"
    "\tLDA\t#.HIGH8. Table\n"
    "\tLDA\t#.HIGH. Ptrs\n"
    "\tBNE\tStart\n"
    "\tJMP\tStart\n"
    "Ptrs:\n"
    "\tDW\tSub, Table, Start+1\n"
    "\tDB\t.LOW. Far, .HIGH. Far, .HIGH8. Far\n";
const char* const kTheirsA =
    ".import Sub, Table, Far\n"
    ".export Start\n"
    ".segment \"CODE\"\n"
    "Start:\n"
    "\tjsr\t.loword(Sub)\n"
    "\tlda\t#<Sub\n"
    "\tldx\t#>Sub\n"
    "\tldy\t#^Sub\n"
    "\tlda\tTable+2,x\n"
    "\tlda\t#^Table\n"
    "\tlda\t#>Ptrs\n"
    "\tbne\tStart\n"
    "\tjmp\t.loword(Start)\n"
    "Ptrs:\n"
    "\t.word\t.loword(Sub), Table, .loword(Start+1)\n"
    "\t.faraddr\tFar\n";

const char* const kOursB =
    "\tPUBLIC\tSub, Table, Far\n"
    "\tEXTERN\tStart\n"
    "DATA:\tSECTION\n"
    "Table:\n"
    "\tDB\t1, 2, 4, 8\n"
    "\tDW\tTable+1, Start\n"
    "\tDB\t.HIGH8. Start, .LOW. Far\n"
    "\tENDS\n"
    "Sub:\n"
    "\tLDA\tTable,X\n"
    "\tRTS\n"
    "Far:\n"
    "\tJSR\tStart\n"
    "\tJMP\tSub\n";
const char* const kTheirsB =
    ".export Sub, Table, Far\n"
    ".import Start\n"
    ".segment \"DATA\"\n"
    "Table:\n"
    "\t.byte\t1, 2, 4, 8\n"
    "\t.word\tTable+1, .loword(Start)\n"
    "\t.byte\t^Start, <Far\n"
    ".segment \"CODE\"\n"
    "Sub:\n"
    "\tlda\tTable,x\n"
    "\trts\n"
    "Far:\n"
    "\tjsr\t.loword(Start)\n"
    "\tjmp\t.loword(Sub)\n";

// Two internal banks of 8000H-FFFFH, the program from 100H into bank 0.
LinkChip TwoBankChip() {
  LinkChip chip;
  chip.name = "TWOBANK";
  chip.banks = {{0x8000, 0xFFFF}, {0x8000, 0xFFFF}};
  chip.romSize = 0x10000;
  chip.programStart = 0x100;
  chip.extBanks = {{0x8000, 0xFFFF}};
  chip.ram = {{"PAGE0", 0x80, 0xFF}};
  return chip;
}

class ListSink : public I_LinkSink {
 public:
  void Error(const std::string& file, int line, const std::string& text) override {
    lines += file + "(" + std::to_string(line) + "): " + text + "\n";
  }
  void Warning(const std::string& file, int line, const std::string& text) override { Error(file, line, text); }
  std::string lines;
};

std::string AssembleModule(const ScratchFolder& folder, const std::string& name, const std::string& text) {
  C_AsmAssembler assembler;
  const bool ok = assembler.AssembleText(folder / (name + ".APP"), text);
  const std::vector<std::string> errors = ErrorLines(assembler);
  EXPECT_TRUE(ok) << (errors.empty() ? "" : errors[0]);
  EXPECT_TRUE(assembler.WriteObject(folder / (name + ".oc")));
  return ScratchFolder::Read(folder / (name + ".oc"));
}

TEST(LinkCrossCheck, TwoModulesAcrossBanksLinkToLd65sBytes) {
  if (!Ca65Installed()) GTEST_SKIP() << "ca65 is not installed (Debian package cc65)";
  ScratchFolder folder;

  ListSink sink;
  C_Linker linker(TwoBankChip(), sink);
  ASSERT_TRUE(linker.AddObject("a.oc", AssembleModule(folder, "a", kOursA)));
  ASSERT_TRUE(linker.AddObject("b.oc", AssembleModule(folder, "b", kOursB)));
  std::vector<LocateRule> rules;
  std::vector<LocateError> errors;
  ASSERT_TRUE(C_LocateFile::Parse("LOCATE  :  CODE   AT   18000H\n", "p.loc", &rules, &errors));
  linker.AddRules(rules);
  ASSERT_TRUE(linker.Link()) << sink.lines;
  const std::string& image = linker.InternalImage();

  folder.Write("a.s", kTheirsA);
  folder.Write("b.s", kTheirsB);
  folder.Write("t.cfg",
               "MEMORY {\n"
               "  LOW:   start = $8100,  size = $7F00, file = \"data.bin\";\n"
               "  BANK1: start = $18000, size = $8000, file = \"code.bin\";\n"
               "}\n"
               "SEGMENTS { DATA: load = LOW, type = ro; CODE: load = BANK1, type = ro; }\n");
  const std::string command = "cd '" + folder.Path() +
                              "' && ca65 --cpu 65C02 -o a.o a.s >log 2>&1 && ca65 --cpu 65C02 -o b.o b.s >>log 2>&1"
                              " && ld65 -C t.cfg -o t.bin a.o b.o >>log 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << ScratchFolder::Read(folder / "log");
  const std::string code = ScratchFolder::Read(folder / "code.bin");
  const std::string data = ScratchFolder::Read(folder / "data.bin");
  ASSERT_FALSE(code.empty());
  ASSERT_FALSE(data.empty());

  // Bank 1's 8000H lies 8000H bytes into the image, bank 0's 8100H at 100H.
  ASSERT_EQ(image.size(), 0x8000u + code.size());
  const auto same = [](const std::string& ours, const std::string& theirs, const char* what) {
    ASSERT_EQ(ours.size(), theirs.size()) << what;
    for (size_t i = 0; i < ours.size(); ++i) {
      ASSERT_EQ(static_cast<uint8_t>(ours[i]), static_cast<uint8_t>(theirs[i])) << what << " at offset " << i;
    }
  };
  same(image.substr(0x8000), code, "CODE");
  same(image.substr(0x100, data.size()), data, "DATA");
}

}  // namespace
