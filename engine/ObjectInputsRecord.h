// What each resource object of the last builds was made from, kept in one
// file of the intermediate folder, so that a later build can tell an object
// that is still current without making it again.
//
// An object of a resource binary depends on the binary's bytes, on the
// resource's statistic (its key, its kind and its placed ranges), on the
// chip family and on the code that writes it. An entry keeps a digest of
// all of these (the binary by its file's identity, size and time; the
// writing code by its module's) and the identity, size and time of the
// object it left. An object is current when both still match: any change
// of an input, a binary written again, an object deleted or replaced, or
// another build library, makes it again.
//
// Making an object also names the sections of the ranges it was made
// from (the report prints them); an entry keeps those names, so that a
// kept object can name them as its making would have.
#pragma once
#include "interfaces/hub/PrjStat.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

class C_ObjectInputsRecord {
 public:
  // Two independent 64-bit digests of the inputs' text.
  struct S_Digest {
    uint64_t a = 0, b = 0;
    bool operator==(const S_Digest& other) const { return a == other.a && b == other.b; }
  };

  // Reads the record at the path. A missing or unreadable record, or one
  // written by other code than this module's, holds nothing.
  void Load(const std::string& path);
  // Writes the record when an entry changed since Load; false when the
  // write failed (the objects are then made again by the next build: the
  // entries of an older record name objects that are no longer there).
  bool Save();

  // The digest of an object's inputs; false when the binary cannot be
  // looked at (the making itself then reports it).
  static bool DigestInputs(const char* chip, I_PrjStatResInfo* resource, const std::string& binary,
                           const std::string& object, S_Digest* digest);
  // True when the object was recorded with these inputs and is still the
  // file it left; the ranges' section names are then set as its making
  // set them.
  bool KeepIfCurrent(const std::string& object, const S_Digest& inputs, I_PrjStatResInfo* resource);
  // After a good making: the object's file and the ranges' section names
  // are recorded with its inputs.
  void Note(const std::string& object, const S_Digest& inputs, I_PrjStatResInfo* resource);
  // After a failed making, or for an object made outside the record.
  void Forget(const std::string& object);

 private:
  struct S_FileStamp {
    uint64_t device = 0, inode = 0, size = 0;
    int64_t seconds = 0, nanoseconds = 0;
    bool operator==(const S_FileStamp& other) const {
      return device == other.device && inode == other.inode && size == other.size &&
             seconds == other.seconds && nanoseconds == other.nanoseconds;
    }
  };
  struct S_Entry {
    S_Digest inputs;
    S_FileStamp object;
    std::vector<std::string> sections;
  };
  static bool StampOf(const std::string& path, S_FileStamp* stamp);
  static std::string WriterStamp();

  std::string m_path;
  std::unordered_map<std::string, S_Entry> m_entries;
  bool m_changed = false;
};
