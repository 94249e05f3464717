// ObjDump: prints what the object reader finds in an object file: the
// header, every section, the symbols, expressions, relocations and line
// records. A file the reader refuses gives its error on standard error and
// exit code 1; bad usage exit code 2.
#include "outside/ObjReader/ObjReader.h"

#include <cinttypes>
#include <cstdio>

namespace {

// The type, flags, address, offset and size columns are raw header words in hexadecimal and the
// last four columns are decimal; no type is translated. The index column is the number by which
// symbols, relocations and line records name a section.
void PrintSections(const C_ObjReader& r) {
  std::printf("sections: %zu\n", r.Sections().size());
  std::printf("  idx name                 type     flags    address  offset   size     link info align recsize\n");
  for (size_t i = 0; i < r.Sections().size(); ++i) {
    const C_ObjReader::Section& s = r.Sections()[i];
    std::printf("  %3zu %-20s %08" PRIX32 " %08" PRIX32 " %08" PRIX32 " %08" PRIX32 " %08" PRIX32
                " %4" PRIu32 " %4" PRIu32 " %5" PRIu32 " %7" PRIu32 "\n",
                i, s.name.c_str(), s.type, s.flags, s.address, s.offset, s.size, s.link, s.info,
                s.alignment, s.recordSize);
  }
}

// Without a symbol table the list is empty and the first global prints as 0, a value that an
// accepted table cannot have. The section column is hexadecimal, so kAbsoluteIndex shows as FFF1.
void PrintSymbols(const C_ObjReader& r) {
  std::printf("symbols: %zu (first global %" PRIu32 ")\n", r.Symbols().size(), r.FirstGlobal());
  for (size_t i = 0; i < r.Symbols().size(); ++i) {
    const C_ObjReader::Symbol& s = r.Symbols()[i];
    std::printf("  %4zu %-24s value %08" PRIX32 " type %u bind %u section %04X\n", i, s.name.c_str(),
                s.value, s.Type(), s.Binding(), s.sectionIndex);
  }
}

void PrintRecords(const C_ObjReader& r) {
  std::printf("expressions: %zu\n", r.Expressions().size());
  for (size_t i = 0; i < r.Expressions().size(); ++i) {
    std::printf("  %4zu op %2" PRIu32 " operand %" PRIu32 "\n", i, r.Expressions()[i].operation,
                r.Expressions()[i].operand);
  }
  std::printf("relocations: %zu\n", r.Relocations().size());
  for (const C_ObjReader::Relocation& x : r.Relocations()) {
    // Both ends of the range are included and index the expression list printed above: 3..5 stands
    // for records 3, 4 and 5. The section shown is the patched code section, not the relocation
    // section.
    std::printf("  section %" PRIu32 " offset %08" PRIX32 " kind %u expressions %" PRIu32 "..%" PRIu32 "\n",
                x.target, x.offset, x.fieldKind, x.first, x.last);
  }
  std::printf("lines: %zu\n", r.Lines().size());
  for (const C_ObjReader::Line& l : r.Lines()) {
    std::printf("  section %" PRIu32 " offset %08" PRIX32 " line %" PRIu32 " file %s\n", l.target,
                l.codeOffset, l.line, l.file.c_str());
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: ObjDump OBJECT_FILE\n");
    return 2;
  }
  C_ObjReader reader;
  // The dump starts only after the whole file has passed the reader's checks, so a refused file
  // prints nothing on standard output.
  if (!reader.ReadFile(argv[1])) {
    std::fprintf(stderr, "%s\n", reader.Error().c_str());
    return 1;
  }
  std::printf("file: %s (%zu bytes)\nheader value: %" PRIu32 "\nsection header table: %" PRIu32 "\n",
              argv[1], reader.FileSize(), reader.HeaderValue(), reader.TableOffset());
  PrintSections(reader);
  PrintSymbols(reader);
  PrintRecords(reader);
  return 0;
}
