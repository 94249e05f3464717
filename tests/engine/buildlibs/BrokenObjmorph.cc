// A library named like the object-converter library but without its
// factory: the build object must free it and forget its handle.
extern "C" __attribute__((visibility("default"))) int BrokenObjmorphAnchor() { return 3; }
