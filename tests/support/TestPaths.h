// Where the tests find what the build made and what the source tree holds.
// The folders are compiled into TestPaths.cpp alone, so that no other test
// source carries the absolute paths of one checkout: those sources compile
// the same in every clone of the project (and share the compiler cache).
//
// Each function answers its folder, ending in '/', followed by `name`. The
// answer lives as long as the program, so it may stand wherever a string
// literal stood (kept in tables, handed on as const char*).
#pragma once

namespace va::test {

// The output folder of the deliverables, stand-ins and their data files.
const char* BinDir(const char* name = "");
// The folder of the test executables.
const char* TestDir(const char* name = "");
// The root of the source tree.
const char* SourceDir(const char* name = "");
// tests/fixtures/ in the source tree.
const char* FixturesDir(const char* name = "");
// The folders of the libraries made for single tests, below TestDir().
const char* TestlibDir(const char* name = "");
const char* BrokenlibsDir(const char* name = "");
const char* BuildlibsDir(const char* name = "");
const char* ConvlibsDir(const char* name = "");

}  // namespace va::test
