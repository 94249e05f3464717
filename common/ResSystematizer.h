// The resource systematizer: keeps the project's resource and equation
// statistics (the hub's entries) in step with what the sources use.
//
// Whenever a source names an audio equation or a single resource file, the
// systematizer resolves the files, has the audio-equation checker parse
// and test the equation, and records one resource entry for every sound
// file and silence and one equation entry for the equation, each use with
// the source file and line that made it, so that edits can add, move or
// drop exactly those uses. The result for the caller comes back in a
// C_ResInfo record and, for equations, the parsed item list (owned by the
// caller).
//
// Modes (1 to 4) decide the state of the entries an operation touches; the
// build's resource collection uses 3, the script translator 3 or 4. Every
// failure sends an error line to the owner window at the use's position
// and returns null (0); nothing throws. Returned entries belong to the hub.
#pragma once
#include "common/CUString.h"
#include "common/CUStringList.h"
#include "common/EquationItem.h"
#include "common/ResInfo.h"
#include "common/ResLookupMemo.h"
#include "platform/Window.h"

#include <cstdint>
#include <string>

class I_ModuleStatInfoMgr;
class I_PrjStatResInfo;
class I_PrjStatAudioEquInfo;
class I_ResLookupChanges;

// What Systematize's look-ups of one of an equation's items found: the
// resource of the item's name (FindResource) and the one of that
// resource's key (FindResInfo). Kept, for all the items of an equation,
// under the text of their names, for a caller that records the same
// equations again and again (the translator); only the answers of a use
// that found every item's resource and changed no answer are kept.
struct S_ItemLookupAnswer {
  I_PrjStatResInfo* byName = nullptr;
  I_PrjStatResInfo* byKey = nullptr;
};
using C_ItemLookupMemo = C_ResLookupMemo<S_ItemLookupAnswer>;

// Operations in slot order.
class I_ResSystematizer {
 public:
  // 0: records the equation `name` (its text, or the source text of the
  // equation of that name) used at (file, line): its resources and its own
  // entry. `info` gives the caller's name and values and receives the
  // entry's state, fourth value, key (text) and name.
  virtual I_PrjStatAudioEquInfo* Systematize(const char* name, const char* file, int32_t line,
                                             C_ResInfo* info, int32_t mode,
                                             I_CUStringList* folders, I_EquationItemList** out,
                                             const char* tag) = 0;
  // 1: the equation `name` gets a new text and moves from the old position
  // to the new one.
  virtual I_PrjStatAudioEquInfo* ReplaceEquation(const char* name, const char* newText,
                                                 const char* oldFile, int32_t oldLine,
                                                 const char* newFile, int32_t newLine,
                                                 I_CUStringList* folders,
                                                 I_EquationItemList** out) = 0;
  // 2: the equation used at (file, line) changes its text in place.
  virtual I_PrjStatAudioEquInfo* UpdateEquation(const char* oldText, const char* newText,
                                                const char* file, int32_t line, int32_t mode,
                                                I_CUStringList* folders, I_EquationItemList** out,
                                                const char* tag) = 0;
  // 3: the use of the equation at (file, line) goes away. 1, or 0.
  virtual int32_t DeleteEquation(const char* text, const char* file, int32_t line, int32_t mode,
                                 I_CUStringList* folders, I_EquationItemList** out) = 0;
  // 4-9: single resource files and frame files (ResSystematizerFiles.cpp).
  virtual I_PrjStatResInfo* AddFileResource(const char* fileName, const char* file, int32_t line,
                                            C_ResInfo* info, int32_t mode,
                                            I_CUStringList* folders, const char* tag) = 0;
  // 5: stores the type code, state, second value, count value and size; a
  // null entry is ignored.
  virtual void SetResourceValues(I_PrjStatResInfo* entry, int32_t typeCode, int32_t state,
                                 int32_t second, int32_t count, int32_t size) = 0;
  virtual I_PrjStatResInfo* ResolveResourceSource(const char* name, const char* fileName,
                                                  const char* file, int32_t line,
                                                  C_ResInfo* info, I_CUStringList* folders) = 0;
  virtual I_PrjStatResInfo* ReplaceFileResource(const char* oldName, const char* newName,
                                                const char* file, int32_t line, C_ResInfo* info,
                                                int32_t mode, I_CUStringList* folders,
                                                const char* tag) = 0;
  virtual int32_t DeleteFileResource(const char* name, const char* file, int32_t line) = 0;
  virtual I_PrjStatResInfo* AddFrameFileResource(const char* fileName, const char* file,
                                                 int32_t line, C_ResInfo* info, int32_t mode,
                                                 I_CUStringList* folders, const char* tag) = 0;
  // 10-17: lookups and the kind rules.
  virtual I_PrjStatAudioEquInfo* FindEquationByName(const char* name) = 0;
  virtual I_PrjStatAudioEquInfo* FindEquationByKey(const char* key) = 0;
  // The resource whose key has this file title (name without folder and
  // extension).
  virtual I_PrjStatResInfo* FindResourceByFile(const char* fileName) = 0;
  // FindResourceByFile, else the resource of that key.
  virtual I_PrjStatResInfo* FindResource(const char* name) = 0;
  virtual I_PrjStatAudioEquInfo* FindOrAddEquation(const char* key, const char* file,
                                                   int32_t line, int32_t mode,
                                                   const char* name) = 0;
  virtual I_PrjStatResInfo* AddOrUpdateResource(const char* key, const char* file, int32_t line,
                                                int32_t kind, int32_t typeCode) = 0;
  virtual I_PrjStatResInfo* AddOrUpdateEquationResource(const char* key, const char* file,
                                                        int32_t line, int32_t kind,
                                                        int32_t typeCode, int32_t forced) = 0;
  // 17: clears every entry's fixed bit and tag text.
  virtual void ResetMarks() = 0;

 protected:
  ~I_ResSystematizer() = default;
};

class C_ResSystematizer : public I_ResSystematizer {
 public:
  // A null chip name is the empty text. The hub is not owned.
  C_ResSystematizer(platform::HWND owner, const char* chipName, I_ModuleStatInfoMgr* hub);
  virtual ~C_ResSystematizer() = default;
  C_ResSystematizer(const C_ResSystematizer&) = delete;
  C_ResSystematizer& operator=(const C_ResSystematizer&) = delete;

  I_PrjStatAudioEquInfo* Systematize(const char* name, const char* file, int32_t line,
                                     C_ResInfo* info, int32_t mode, I_CUStringList* folders,
                                     I_EquationItemList** out, const char* tag) override;
  I_PrjStatAudioEquInfo* ReplaceEquation(const char* name, const char* newText,
                                         const char* oldFile, int32_t oldLine,
                                         const char* newFile, int32_t newLine,
                                         I_CUStringList* folders,
                                         I_EquationItemList** out) override;
  I_PrjStatAudioEquInfo* UpdateEquation(const char* oldText, const char* newText,
                                        const char* file, int32_t line, int32_t mode,
                                        I_CUStringList* folders, I_EquationItemList** out,
                                        const char* tag) override;
  int32_t DeleteEquation(const char* text, const char* file, int32_t line, int32_t mode,
                         I_CUStringList* folders, I_EquationItemList** out) override;
  I_PrjStatResInfo* AddFileResource(const char* fileName, const char* file, int32_t line,
                                    C_ResInfo* info, int32_t mode, I_CUStringList* folders,
                                    const char* tag) override;
  void SetResourceValues(I_PrjStatResInfo* entry, int32_t typeCode, int32_t state,
                         int32_t second, int32_t count, int32_t size) override;
  I_PrjStatResInfo* ResolveResourceSource(const char* name, const char* fileName,
                                          const char* file, int32_t line, C_ResInfo* info,
                                          I_CUStringList* folders) override;
  I_PrjStatResInfo* ReplaceFileResource(const char* oldName, const char* newName,
                                        const char* file, int32_t line, C_ResInfo* info,
                                        int32_t mode, I_CUStringList* folders,
                                        const char* tag) override;
  int32_t DeleteFileResource(const char* name, const char* file, int32_t line) override;
  I_PrjStatResInfo* AddFrameFileResource(const char* fileName, const char* file, int32_t line,
                                         C_ResInfo* info, int32_t mode, I_CUStringList* folders,
                                         const char* tag) override;
  I_PrjStatAudioEquInfo* FindEquationByName(const char* name) override;
  I_PrjStatAudioEquInfo* FindEquationByKey(const char* key) override;
  I_PrjStatResInfo* FindResourceByFile(const char* fileName) override;
  I_PrjStatResInfo* FindResource(const char* name) override;
  I_PrjStatAudioEquInfo* FindOrAddEquation(const char* key, const char* file, int32_t line,
                                           int32_t mode, const char* name) override;
  I_PrjStatResInfo* AddOrUpdateResource(const char* key, const char* file, int32_t line,
                                        int32_t kind, int32_t typeCode) override;
  I_PrjStatResInfo* AddOrUpdateEquationResource(const char* key, const char* file, int32_t line,
                                                int32_t kind, int32_t typeCode,
                                                int32_t forced) override;
  void ResetMarks() override;

  // The kind for file resources (0 for mode 2 and unknown modes) and for
  // equations, with the equation's forced flag.
  static int32_t FileResourceKind(int32_t mode, int32_t callerState);
  static int32_t EquationKind(int32_t mode, int32_t callerState, bool* forced);

  // With a memo (not owned; null, the default, keeps nothing) Systematize
  // takes the look-ups of an equation's items from the answers kept there
  // while they hold, and keeps those it makes.
  void SetItemLookupMemo(C_ItemLookupMemo* memo) { m_itemLookups = memo; }

 private:
  void Error(const char* file, int32_t line, const char* format, ...)
      __attribute__((format(printf, 4, 5)));
  // The key of an equation's item list by the mode rule; false (reported)
  // when the list's family must print and cannot.
  bool MakeEquationKey(I_EquationItemList* list, const char* text, int32_t mode,
                       const char* file, int32_t line, C_CUString& key);
  // The key under which an item's resource is looked up (its name, or
  // "{n}" for a silence) and the entry's key and type code when known.
  void ItemResourceKey(I_EquationItem* item, C_CUString& key, int32_t* typeCode,
                       I_PrjStatResInfo** entry);
  // What ItemResourceKey gave for one item of an equation.
  struct S_ItemLookup {
    C_CUString key;
    int32_t typeCode = 0;
    I_PrjStatResInfo* entry = nullptr;
    bool looked = false;
  };
  // How many resources the hub holds (-1 without a list).
  int32_t ResourceCount();
  // The hub's change count of its look-up answers, or 0 when it keeps none.
  uint64_t LookupChangeCount() const;
  // The text of an item list's look-up names, as C_ItemLookupMemo keys it.
  static std::string NamesKey(I_EquationItemList* list);
  // Applies the equation-kind rule (Systematize step 7) to an entry.
  static void ApplyEquationKind(I_PrjStatAudioEquInfo* entry, int32_t kind, bool forced);
  static void ApplyEquationKind(I_PrjStatResInfo* entry, int32_t kind, bool forced);
  // Resolves a resource name to its file (search path or absolute name);
  // false after reporting.
  bool ResolveName(const char* name, int32_t typeCode, I_CUStringList* folders,
                   const char* file, int32_t line, bool mustExist, C_CUString& path);
  void FillInfo(C_ResInfo* info, I_PrjStatResInfo* entry);

  platform::HWND m_owner;
  C_CUString m_chipName;
  I_ModuleStatInfoMgr* m_hub;
  const I_ResLookupChanges* m_lookupChanges;
  C_ItemLookupMemo* m_itemLookups = nullptr;
  // The resource that AddOrUpdateResource's look-up of a key is answered
  // with: kept answers hand it in for the next call with that key text, at
  // the count they hold for; every call notes what its look-up found.
  struct S_KeyAnswer {
    const char* key = nullptr;
    I_PrjStatResInfo* entry = nullptr;
    uint64_t count = 0;
  };
  S_KeyAnswer m_keyGiven;
  S_KeyAnswer m_keyFound;
};

// The memo that the translator's systematizers of this library share.
C_ItemLookupMemo& SystematizedItemLookups();
