// The heap VaCmd sets up before it runs a command. A build allocates tens
// of megabytes in small pieces (project statistics, the objects the linker
// reads, lists of files) and keeps most of them to its end; the first touch
// of each 4 KB page of that memory is a page fault, which is expensive on
// virtual machines. So VaCmd asks the allocator to keep freed memory and to
// grow in large steps, and, where the kernel gives transparent huge pages on
// request, to request them for the heap: one fault per 2 MB instead of per
// 4 KB. It also asks the allocator to keep the blocks the build frees at
// hand for the next requests of their sizes. The allocator reads these two
// settings only as a process starts, so VaCmd starts itself once more with
// them in its environment; that process then lines its heap up with the
// huge pages, which the allocator's first, small step of the heap leaves
// cut.
#pragma once

#include <optional>
#include <string>

// The value of GLIBC_TUNABLES that asks the allocator to keep many freed
// blocks of each size at hand and, when the kernel gives transparent huge
// pages on request, to request them for the heap, given the current value
// (null: not set); nothing when the current value already names each of
// these, so that a user's own choice stands and a process started with the
// settings does not start itself again.
std::optional<std::string> VaHeapTunables(const char* current, bool hugePagesOnRequest);

// True when the value of GLIBC_TUNABLES (null: not set) asks the allocator
// for transparent huge pages on the heap.
bool VaHeapAsksHugePages(const char* current);

// True when the kernel's transparent-huge-page mode, as its settings file
// shows it ("always [madvise] never"), gives huge pages only on request.
bool VaHugePagesOnRequest(const std::string& modeText);

// Sets up the allocator of this process; when the environment does not yet
// hold the settings above, starts this program again with the same
// arguments and returns only if that cannot be done.
void SetUpVaHeap(char** argv);
