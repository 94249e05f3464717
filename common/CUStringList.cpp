/*
 * Keeps copies of texts as single-block entries behind an embedded list of pointers, and answers
 * case-insensitive lookups over string lists. Texts enter through Add and InsertAt, which have
 * Make copy them, and the blocks go back through Free. The embedded list holds bare pointers, so
 * whoever takes an entry out must also free it. Sort and RemoveAll reach into its vector directly.
 * The index class hashes the texts once and from then on learns of additions only through Note.
 */
#include "common/CUStringList.h"

#include "platform/Path.h"

#include <algorithm>
#include <cstring>
#include <new>

C_CUStringList::_String* C_CUStringList::_String::Make(const char* text, C_CUStringList* owner) {
  const size_t size = std::strlen(text) + 1;
  // The header is constructed at the start of a raw block and the text follows directly behind it,
  // where Text() looks. "abc" takes sizeof(_String) + 4 bytes.
  _String* entry = new (::operator new(sizeof(_String) + size)) _String(owner);
  std::memcpy(entry + 1, text, size);
  return entry;
}

void C_CUStringList::_String::Free(_String* entry) {
  if (!entry) return;
  // The block came from ::operator new with extra room, so the destructor is run by hand and the
  // block goes to the matching ::operator delete.
  entry->~_String();
  ::operator delete(entry);
}

C_CUStringList::C_CUStringList(const I_CUStringList* other) { AddList(other); }

C_CUStringList::C_CUStringList(const C_CUStringList& other) : I_CUStringList() { AddList(&other); }

C_CUStringList::~C_CUStringList() { RemoveAll(); }

C_CUStringList& C_CUStringList::operator=(const I_CUStringList& other) {
  // Without this test RemoveAll would free the very texts that AddList is about to read.
  if (&other == static_cast<const I_CUStringList*>(this)) return *this;
  RemoveAll();
  AddList(&other);
  return *this;
}

C_CUStringList& C_CUStringList::operator=(const C_CUStringList& other) {
  return *this = static_cast<const I_CUStringList&>(other);
}

int32_t C_CUStringList::GetCount() const { return m_list.GetCount(); }

void C_CUStringList::ResetToHead() { m_list.ResetToHead(); }

int32_t C_CUStringList::ResetToTail() { return m_list.ResetToTail(); }

const char* C_CUStringList::GetNext() { return TextOf(m_list.GetNext()); }

const char* C_CUStringList::GetPrev() { return TextOf(m_list.GetPrev()); }

const char* C_CUStringList::GetAt(int32_t index) const { return TextOf(m_list.GetAt(index)); }

const char* C_CUStringList::GetItem(int32_t index) const { return GetAt(index); }

int C_CUStringList::Add(const char* text) {
  if (!text) return 0;
  m_list.Add(_String::Make(text, this));
  return 1;
}

void C_CUStringList::AddList(const I_CUStringList* other) {
  if (!other) return;
  // Read by index with the count taken first: the other list's cursor is
  // left alone, and a list added to itself stops after one copy.
  int32_t count = other->GetCount();
  for (int32_t i = 0; i < count; ++i) Add(other->GetAt(i));
}

void C_CUStringList::RemoveAll() {
  // The entries are freed while the list still knows them; the next call then drops the stale
  // pointers.
  for (_String* entry : m_list.Entries()) _String::Free(entry);
  m_list.RemoveAll();
}

int C_CUStringList::InsertAt(int32_t index, const char* text) {
  if (!text) return 0;
  _String* entry = _String::Make(text, this);
  if (m_list.InsertAt(index, entry)) return 1;
  // A refused entry is in no list, so nothing else would free it.
  _String::Free(entry);
  return 0;
}

void C_CUStringList::Sort(int ascending, int removeDuplicates) {
  std::vector<_String*>& entries = m_list.Entries();
  // strcmp compares unsigned bytes, as the case-sensitive order of the
  // system's sorted lists needs (texts hold no inner NUL).
  std::stable_sort(entries.begin(), entries.end(), [ascending](const _String* a, const _String* b) {
    const int order = std::strcmp(a->Text(), b->Text());
    // Equal texts give false in both directions, as the sort requires of its comparison.
    return ascending ? order < 0 : order > 0;
  });
  if (removeDuplicates) RemoveDuplicates();
}

void C_CUStringList::RemoveDuplicates() {
  // Sorting by case does not bring "B" and "b" together, so every later entry is compared. For
  // "B", "a", "b" the last one goes and "B" stays. The count is read anew because removals shrink
  // the list.
  for (int32_t i = 0; i < GetCount(); ++i) {
    const char* text = GetAt(i);
    // From the last entry down, so that removing does not shift the entries
    // still to be compared.
    for (int32_t j = GetCount() - 1; j > i; --j) {
      if (platform::CompareNoCase(GetAt(j), text) == 0) DeleteAt(j);
    }
  }
}

void C_CUStringList::DeleteAt(int32_t index) { _String::Free(m_list.RemoveAt(index)); }

int FindStringInList(const char* text, const I_CUStringList* list) {
  if (!text || !list) return -1;
  int32_t count = list->GetCount();
  for (int32_t i = 0; i < count; ++i) {
    const char* entry = list->GetAt(i);
    if (entry && platform::CompareNoCase(entry, text) == 0) return i;
  }
  return -1;
}

bool IsStringInList(const char* text, const I_CUStringList* list) {
  return FindStringInList(text, list) >= 0;
}

C_CUStringListIndex::C_CUStringListIndex(const I_CUStringList* list) {
  const int32_t count = list ? list->GetCount() : 0;
  // A negative count cast to size_t would ask for an enormous reserve.
  m_texts.reserve(static_cast<size_t>(std::max(count, 0)));
  for (int32_t i = 0; i < count; ++i) {
    if (const char* text = list->GetAt(i)) m_texts.emplace(text);
  }
}

bool C_CUStringListIndex::Contains(const char* text) const {
  return text && m_texts.count(std::string_view(text)) > 0;
}

void C_CUStringListIndex::Note(const char* text) {
  if (text) m_texts.emplace(text);
}

bool StringListContains(const I_CUStringList* list, const char* text) {
  return IsStringInList(text, list);
}
