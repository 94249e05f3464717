#include "host/VaHeap.h"

#include <malloc.h>

void SetUpVaHeap() {
  // Freed memory stays for the next allocation instead of going back to the
  // kernel (and being faulted in again), and the heap grows 32 MB at a time.
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
  mallopt(M_TOP_PAD, 32 << 20);
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
}
