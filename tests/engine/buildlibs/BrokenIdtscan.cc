// The instrument-table reader's library name whose factory makes no
// service: the build must take it as missing.
extern "C" __attribute__((visibility("default"))) void CreateIdtscanInstance(void** service,
                                                                            void*) {
  if (service) *service = nullptr;
}
