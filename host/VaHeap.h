// The heap VaCmd sets up before it runs a command. A build allocates tens
// of megabytes in small pieces (project statistics, the objects the linker
// reads, lists of files) and keeps most of them to its end; the first touch
// of each 4 KB page of that memory is a page fault. So VaCmd asks its own
// allocator to keep freed memory and to grow in large steps. The settings
// are made inside this process only: the environment stays as the user
// gave it, and every program the build starts gets it unchanged.
#pragma once

void SetUpVaHeap();
