// The frame-file reader Slabscan ("Slabscan.Dll" beside the build library),
// which the resource systematizer loads for one frame file at a time. Both
// sides include this one header.
//
// A frame file lists further resource files, one per frame. The reader
// opens one frame file and hands out its frame list; the list and its items
// belong to the reader and stay valid until the reader is released.
#pragma once
#include <cstdint>

// One frame, in slot order.
class I_SlabscanFrame {
 public:
  virtual int32_t Reserved0() { return 0; }  // 0
  virtual int32_t Reserved1() { return 0; }  // 1
  // 2: the frame's file name as the frame file gives it (name and
  // extension; any folder is dropped). 0 with *name set on success.
  virtual int32_t GetName(const char** name) = 0;
  // 3: the path the caller resolved the name to (null: empty); the reader
  // keeps a copy. 1.
  virtual int32_t TakeResolvedPath(const char* path) = 0;

 protected:
  ~I_SlabscanFrame() = default;
};

// The frames of the open file, in slot order.
class I_SlabscanFrameList {
 public:
  virtual int32_t GetCount() = 0;                     // 0
  virtual I_SlabscanFrame* GetItem(int32_t index) = 0;  // 1: null outside [0, count)

 protected:
  ~I_SlabscanFrameList() = default;
};

// The reader, in slot order.
class I_SlabscanReader {
 public:
  // 0: reads the frame file; non-zero on success. A missing or unreadable
  // file, or one with an empty frame name, fails and leaves no list.
  virtual int32_t Open(const char* path) = 0;
  // 1: the frames of the last successful Open; null before one.
  virtual I_SlabscanFrameList* GetFrameList() = 0;
  // 2: destroys the reader with its list.
  virtual void Release() = 0;

 protected:
  ~I_SlabscanReader() = default;
};

// "CreateSlabscan"(out): non-zero with a new reader in *out; 0 for a null
// out pointer.
using PFN_CreateSlabscan = int32_t (*)(I_SlabscanReader** reader);
constexpr const char* kCreateSlabscanName = "CreateSlabscan";
constexpr const char* kSlabscanLibraryName = "Slabscan.Dll";
