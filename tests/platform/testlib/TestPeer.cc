// A library built into several folders; it tells which copy was loaded.
extern "C" __attribute__((visibility("default"))) const char* TestPeerWhere() {
  return VA_TESTLIB_WHERE;
}
