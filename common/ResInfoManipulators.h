// The resource-info manipulators of the resource systematizer: what the
// audio-equation checker's questions about each sound item do to the hub's
// resource entries, one class for each systematizer operation.
//
//   C_SystematizerResInfoManipulator  systematizing: unknown resources are
//                                     recorded (state -1) with this use
//   C_UpdateResInfoManipulator        updating an equation in place: known
//                                     and new resources get this use
//   C_DeleteResInfoManipulator        deleting or replacing: only collects
//   C_ReplaceResInfoManipulator       the new text of a replacement: known
//                                     and new (state 1) resources get the
//                                     new use
//
// The Update and Replace manipulators remember in an added list every
// resource whose (source file, line) reference they created themselves, so
// that a failed operation takes back exactly those references and never
// one that was there before.
//
// The hub is not owned. Instances live on the stack of one systematizer
// operation. No manipulator writes output lines.
#pragma once
#include "common/CUString.h"
#include "common/CUStringList.h"
#include "interfaces/hub/ResInfoManipulator.h"

#include <cstdint>

class I_ModuleStatInfoMgr;
class I_PrjStatResInfo;

class C_SystematizerResInfoManipulator : public I_ResInfoManipulator {
 public:
  explicit C_SystematizerResInfoManipulator(I_ModuleStatInfoMgr* hub) : m_hub(hub) {}
  virtual ~C_SystematizerResInfoManipulator() = default;

  // Fills the record from the resource whose file title is the name: name
  // <- the name asked for, first <- state, second <- second value, third
  // <- size, fifth <- type code, text <- key. Records nothing.
  int32_t Lookup(const char* resourceName, I_ResInfo* record) override;
  // Adds the resource of the record's text with the reference and sets
  // state -1, second value 1, type code <- fifth, fourth value 1, size <-
  // third, sixth value 0.
  int32_t Apply(I_ResInfo* record, const char* sourceFile, int32_t line) override;

 protected:
  // The entry found by file title, the record filled; null when unknown.
  I_PrjStatResInfo* Find(const char* resourceName, I_ResInfo* record);
  // The entry added with the record's values and that state; null when the
  // hub gives none. *added tells whether the reference is new.
  I_PrjStatResInfo* Record(I_ResInfo* record, const char* sourceFile, int32_t line,
                           int32_t state, bool* added);
  // Appends the key unless the list holds it (without regard to case).
  static void Remember(C_CUStringList& list, const char* key);
  // Removes (file, line) from the resource of every key of the list.
  void RemoveFrom(const C_CUStringList& list, const char* file, int32_t line,
                  const I_CUStringList* keep);

  I_ModuleStatInfoMgr* m_hub;
};

class C_DeleteResInfoManipulator final : public C_SystematizerResInfoManipulator {
 public:
  explicit C_DeleteResInfoManipulator(I_ModuleStatInfoMgr* hub)
      : C_SystematizerResInfoManipulator(hub) {}

  // As the Systematizer manipulator's, and the key joins the seen list.
  int32_t Lookup(const char* resourceName, I_ResInfo* record) override;
  // Records nothing; 1.
  int32_t Apply(I_ResInfo*, const char*, int32_t) override { return 1; }

  // Removes (file, line) from every seen resource.
  void RemoveReferences(const char* file, int32_t line);
  // The same for every seen resource that the keep list does not hold.
  void RemoveUnusedReferences(const char* file, int32_t line, const I_CUStringList* keep);
  const C_CUStringList& GetSeenList() const { return m_seen; }

 private:
  C_CUStringList m_seen;
};

// Records the use at a fixed source position in every resource it meets.
class C_UpdateResInfoManipulator : public C_SystematizerResInfoManipulator {
 public:
  // A null file is the empty text.
  C_UpdateResInfoManipulator(I_ModuleStatInfoMgr* hub, const char* file, int32_t line)
      : C_SystematizerResInfoManipulator(hub), m_file(file), m_line(line) {}

  // Fills the record, records the reference (this manipulator's position)
  // in the known resource, and remembers the key as seen (and as added
  // when the reference is new).
  int32_t Lookup(const char* resourceName, I_ResInfo* record) override;
  // As the Systematizer manipulator's; remembers the key as seen (and as
  // added when the reference is new).
  int32_t Apply(I_ResInfo* record, const char* sourceFile, int32_t line) override;

  // Removes (file, line) from every resource whose reference this
  // manipulator created.
  void RemoveAddedReferences(const char* file, int32_t line);
  const C_CUStringList& GetSeenList() const { return m_seen; }
  const C_CUStringList& GetAddedList() const { return m_added; }

 protected:
  // The state a resource that Apply adds starts in.
  virtual int32_t NewState() const { return -1; }

  C_CUStringList m_seen;
  C_CUStringList m_added;
  C_CUString m_file;
  int32_t m_line;
};

// The Update manipulator for the new text of a replacement: resources it
// adds start in state 1.
class C_ReplaceResInfoManipulator final : public C_UpdateResInfoManipulator {
 public:
  using C_UpdateResInfoManipulator::C_UpdateResInfoManipulator;

  // Takes back the references this manipulator created (the undo of a
  // failed replacement); references that were there before stay.
  void RemoveReferences(const char* file, int32_t line) { RemoveAddedReferences(file, line); }

 protected:
  int32_t NewState() const override { return 1; }
};
