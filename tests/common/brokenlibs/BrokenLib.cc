// A library that carries a service's file name but none of its entries.
extern "C" __attribute__((visibility("default"))) int BrokenLibAnchor() { return 7; }
