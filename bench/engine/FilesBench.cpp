// The build library's file comparison (FilesEqual, as the internal code
// check runs it) as a tool run, for bench/engine/run.sh to time against cmp:
//
//   bench_files A B     exit 0 when the files are equal, 1 otherwise
#include "engine/IDEBuildK640.h"

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: bench_files A B\n");
    return 2;
  }
  return C_IDEBuildK640::FilesEqual(argv[1], argv[2]) == 1 ? 0 : 1;
}
