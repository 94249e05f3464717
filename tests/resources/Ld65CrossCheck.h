// Placed pieces of ROM as (label, start, end), and the cross-check that
// hands them to ld65: a linker that refuses overlapping segments and
// segments past their memory area's end, so that it links the pieces only
// when no two overlap and each lies in its bank.
#pragma once
#include "common/ScratchFolder.h"
#include "resources/ObjectTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

struct Piece {
  std::string label;
  uint32_t startBank, startAddress, endBank, endAddress;
  bool operator==(const Piece&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const Piece& p) {
  return os << p.label << " " << std::hex << p.startBank << ":" << p.startAddress << "-"
            << p.endBank << ":" << p.endAddress << std::dec;
}

// The pieces as ld65 sees them: a memory area per bank (bank 0 at 0x0000,
// the others at 0x8000, 32 KB each), a segment per piece at its address in
// ascending order, and ca65 objects (at most 200 segments each) reserving
// each piece's size. The exit status of ld65; `found` gets the start and
// end of each segment ("P<index in `pieces`>") from its map.
using SegmentMap = std::map<std::string, std::pair<uint32_t, uint32_t>>;
inline int LinkWithLd65(std::vector<Piece>* pieces, SegmentMap* found, std::string* output) {
  std::sort(pieces->begin(), pieces->end(), [](const Piece& a, const Piece& b) {
    return std::tie(a.startBank, a.startAddress) < std::tie(b.startBank, b.startAddress);
  });
  ScratchFolder dir;
  std::ostringstream config, source;
  std::vector<std::string> objects;
  config << "MEMORY {\n";
  std::set<uint32_t> banks;
  for (const Piece& p : *pieces) banks.insert(p.startBank);
  for (uint32_t bank : banks)
    config << "  B" << bank << ": start = $" << std::hex << (bank ? 0x8000 : 0) << std::dec
           << ", size = $8000, file = \"\";\n";
  config << "}\nSEGMENTS {\n";
  for (size_t i = 0; i < pieces->size(); ++i) {
    const Piece& p = (*pieces)[i];
    config << "  P" << i << ": load = B" << p.startBank << ", type = bss, start = $" << std::hex
           << p.startAddress << std::dec << ";\n";
    source << ".segment \"P" << i << "\"\n.res " << (p.endAddress - p.startAddress + 1) << "\n";
    if ((i + 1) % 200 == 0 || i + 1 == pieces->size()) {
      const std::string name = "o" + std::to_string(objects.size());
      dir.Write(name + ".s", source.str());
      objects.push_back(name);
      source.str("");
    }
  }
  config << "}\n";
  dir.Write("t.cfg", config.str());
  std::string command = "cd '" + dir.Path() + "'";
  for (const std::string& o : objects) command += " && ca65 -o " + o + ".o " + o + ".s";
  command += " && ld65 -C t.cfg -o /dev/null -m map";
  for (const std::string& o : objects) command += " " + o + ".o";
  int status = -1;
  *output = objtest::Shell(command + " 2>&1", &status);
  // "Name  Start  End  Size  Align" rows of the segment list, in hex.
  std::ifstream map(dir / "map");
  bool inList = false;
  for (std::string line; std::getline(map, line);) {
    if (line.starts_with("Segment list:")) inList = true;
    if (!inList || line.empty() || line[0] != 'P') continue;
    char name[32] = {0};
    unsigned start = 0, end = 0;
    if (std::sscanf(line.c_str(), "%31s %x %x", name, &start, &end) == 3) (*found)[name] = {start, end};
  }
  return status;
}

inline bool HaveCc65() { return objtest::HaveTool("ld65") && objtest::HaveTool("ca65"); }

// ld65 links the pieces, and its map shows our addresses.
inline void CrossCheckWithLd65(std::vector<Piece> pieces) {
  if (pieces.empty() || !HaveCc65()) return;
  SegmentMap found;
  std::string output;
  ASSERT_EQ(LinkWithLd65(&pieces, &found, &output), 0) << output;
  for (size_t i = 0; i < pieces.size(); ++i) {
    const auto at = found.find("P" + std::to_string(i));
    ASSERT_NE(at, found.end()) << pieces[i];
    EXPECT_EQ(at->second, std::make_pair(pieces[i].startAddress, pieces[i].endAddress))
        << pieces[i];
  }
}

