// Lists of texts.
//
// Each entry is a copy of the text that was added, owned by the list; the
// texts the list hands out stay valid until their entry is removed. The
// cursor follows the rules of the object lists (CUList.h).
#pragma once
#include "common/CUList.h"

#include "platform/Path.h"

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

// The string-list interface, in slot order. No destructor slot.
class I_CUStringList {
 public:
  virtual int32_t GetCount() const = 0;
  virtual void ResetToHead() = 0;
  // Returns the count.
  virtual int32_t ResetToTail() = 0;
  // Text of the next / previous entry, or null.
  virtual const char* GetNext() = 0;
  virtual const char* GetPrev() = 0;
  // Text at a 0-based index, or null.
  virtual const char* GetAt(int32_t index) const = 0;
  // Appends a copy of the text; returns 1. A null text adds nothing (0).
  virtual int Add(const char* text) = 0;
  // Appends a copy of every text of the other list, in order. A list added
  // to itself appends one copy of what it held at the call; a null list
  // adds nothing.
  virtual void AddList(const I_CUStringList* other) = 0;
  // The same as GetAt.
  virtual const char* GetItem(int32_t index) const = 0;

 protected:
  ~I_CUStringList() = default;
};

class C_CUStringList : public I_CUStringList {
 public:
  C_CUStringList() = default;
  // An empty list, then AddList of the other (null: stays empty).
  explicit C_CUStringList(const I_CUStringList* other);
  C_CUStringList(const C_CUStringList& other);
  virtual ~C_CUStringList();

  // RemoveAll, then AddList; assigning a list to itself changes nothing.
  C_CUStringList& operator=(const I_CUStringList& other);
  C_CUStringList& operator=(const C_CUStringList& other);

  int32_t GetCount() const override;
  void ResetToHead() override;
  int32_t ResetToTail() override;
  const char* GetNext() override;
  const char* GetPrev() override;
  const char* GetAt(int32_t index) const override;
  int Add(const char* text) override;
  void AddList(const I_CUStringList* other) override;
  const char* GetItem(int32_t index) const override;

  // Deletes every text, empties the list, restarts ids at 1 and puts the
  // cursor before the first entry.
  void RemoveAll();
  // Inserts a copy of the text before the entry at index (into an empty
  // list only at 0; never after the last entry). Returns 1, or 0 for a
  // refused index or a null text.
  int InsertAt(int32_t index, const char* text);
  // Sorts by text, case-sensitive (unsigned bytes), ascending or
  // descending; the order of equal texts is not fixed. Then, when asked,
  // RemoveDuplicates.
  void Sort(int ascending, int removeDuplicates);
  // Keeps the first of the texts that are equal without regard to case.
  void RemoveDuplicates();

 private:
  // One entry: its id first, then the list it belongs to, then its text
  // with the ending NUL, all in one block, so that an entry costs one
  // allocation (a list of many paths fills half the memory it would with a
  // separately allocated string each).
  class _String : public C_CUItem {
   public:
    // A new entry holding a copy of the text (not null); freed by Free.
    static _String* Make(const char* text, C_CUStringList* owner);
    static void Free(_String* entry);
    const char* Text() const { return reinterpret_cast<const char*>(this + 1); }
    C_CUStringList* m_owner;

   private:
    explicit _String(C_CUStringList* owner) : m_owner(owner) {}
  };

  static const char* TextOf(const _String* entry) { return entry ? entry->Text() : nullptr; }
  void DeleteAt(int32_t index);

  // The embedded list, opened up so that Sort can reorder the entries in
  // place (each keeps its id). It does not own its entries: the string list
  // deletes them itself.
  class C_Entries : public C_CUList<_String, _String, 0> {
   public:
    std::vector<_String*>& Entries() { return m_entries; }
  };

  C_Entries m_list;
};

// Index of the first entry equal to the text without regard to case; -1
// when absent, or when the text or the list is null.
int FindStringInList(const char* text, const I_CUStringList* list);
// Whether the list holds the text (without regard to case).
bool IsStringInList(const char* text, const I_CUStringList* list);

// The texts of a list, for the test "is it listed?" (without regard to
// case, as IsStringInList) without a walk over the list: for loops that
// add many texts once each. It knows the texts the list held when it was
// made and those noted since; whoever adds to the list notes the text.
class C_CUStringListIndex {
 public:
  explicit C_CUStringListIndex(const I_CUStringList* list);
  bool Contains(const char* text) const;
  void Note(const char* text);

 private:
  std::unordered_set<std::string, platform::NoCaseHash, platform::NoCaseEqual> m_texts;
};
bool StringListContains(const I_CUStringList* list, const char* text);
