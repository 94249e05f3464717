/*
 * Keeps a list of pairs of file name and line, ordered by name without regard to case and then by
 * line. Single adds and removals also update a count of neighbours that stand out of order. While
 * that count is 0, lookups use a binary search; otherwise they walk the list. A second flag
 * records that only sorted AddLine calls built the list, which lets AddLine find a pair or its
 * place in one search.
 */
#include "common/SrcFileLineList.h"

#include "platform/Path.h"

#include <cstring>
#include <new>

namespace {

int ComparePair(const char* nameA, uint32_t lineA, const char* nameB, uint32_t lineB) {
  int byName = platform::CompareNoCase(nameA, nameB);
  if (byName != 0) return byName;
  if (lineA == lineB) return 0;
  return lineA < lineB ? -1 : 1;
}

}  // namespace

C_SrcFileLine::~C_SrcFileLine() {
  // The name is on the heap only when it did not fit the inline buffer, which must not be passed
  // to delete.
  if (m_name != m_inline) delete[] m_name;
}

void C_SrcFileLine::SetName(const char* fileName) {
  const size_t length = fileName ? std::strlen(fileName) : 0;
  // The strict comparison leaves room for the terminator, so a name of exactly kInlineName
  // characters already goes to the heap. A null name becomes an empty one.
  m_name = length < kInlineName ? m_inline : new char[length + 1];
  if (length) std::memcpy(m_name, fileName, length);
  m_name[length] = '\0';
}

int C_SrcFileLine::Compare(const C_SrcFileLine& a, const C_SrcFileLine& b) {
  return ComparePair(a.GetFileName(), a.m_line, b.GetFileName(), b.m_line);
}

C_SrcFileLineList::C_SrcFileLineList(const C_SrcFileLineList& other)
    : C_CUList<C_SrcFileLine, I_SrcFileLine, 1>() {
  for (const C_SrcFileLine* pair : other.m_entries) {
    auto* copy = new (std::nothrow) C_SrcFileLine(*pair);
    // PlaceAt rebuilds both counters for the copy and leaves the sorted flag alone. A pair that
    // cannot be allocated is left out.
    if (copy) PlaceAt(GetCount(), copy);
  }
  m_sortedAddsOnly = other.m_sortedAddsOnly;
}

bool C_SrcFileLineList::OutOfOrder(int32_t a, int32_t b) const {
  const C_SrcFileLine* first = m_entries[static_cast<size_t>(a)];
  const C_SrcFileLine* second = m_entries[static_cast<size_t>(b)];
  return ComparePair(first->GetFileName(), first->GetLineNo(), second->GetFileName(),
                     second->GetLineNo()) > 0;
}

void C_SrcFileLineList::NoteEntered(int32_t index) {
  if (m_entries[static_cast<size_t>(index)]->GetLineNo() != kNoLine) ++m_linedCount;
  const bool hasPrev = index > 0;
  const bool hasNext = index + 1 < GetCount();
  // The neighbours the pair came between, and the two pairs it makes.
  if (hasPrev && hasNext && OutOfOrder(index - 1, index + 1)) --m_outOfOrder;
  if (hasPrev && OutOfOrder(index - 1, index)) ++m_outOfOrder;
  if (hasNext && OutOfOrder(index, index + 1)) ++m_outOfOrder;
}

void C_SrcFileLineList::NoteLeaving(int32_t index) {
  // Must run before the removal, as it reads the pair and both neighbours at their old places. It
  // undoes exactly what NoteEntered counted.
  if (m_entries[static_cast<size_t>(index)]->GetLineNo() != kNoLine) --m_linedCount;
  const bool hasPrev = index > 0;
  const bool hasNext = index + 1 < GetCount();
  if (hasPrev && OutOfOrder(index - 1, index)) --m_outOfOrder;
  if (hasNext && OutOfOrder(index, index + 1)) --m_outOfOrder;
  if (hasPrev && hasNext && OutOfOrder(index - 1, index + 1)) ++m_outOfOrder;
}

int C_SrcFileLineList::PlaceAt(int32_t index, C_SrcFileLine* pair) {
  // Calls the base class directly because this class's own Add and InsertAt clear
  // m_sortedAddsOnly.
  const bool placed = index == GetCount() ? Base::Add(pair) != 0 : Base::InsertAt(index, pair) != 0;
  if (placed) NoteEntered(index);
  return placed ? 1 : 0;
}

uint32_t C_SrcFileLineList::Add(C_SrcFileLine* pair) {
  m_sortedAddsOnly = false;
  const int32_t index = GetCount();
  const uint32_t id = Base::Add(pair);
  if (id) NoteEntered(index);
  return id;
}

int C_SrcFileLineList::InsertAt(int32_t index, C_SrcFileLine* pair) {
  m_sortedAddsOnly = false;
  const int inserted = Base::InsertAt(index, pair);
  if (inserted) NoteEntered(index);
  return inserted;
}

C_SrcFileLine* C_SrcFileLineList::RemoveAt(int32_t index) {
  // An index out of range must not touch the counters; the base class decides what to return for
  // it.
  if (index >= 0 && index < GetCount()) NoteLeaving(index);
  return Base::RemoveAt(index);
}

void C_SrcFileLineList::RemoveAll() {
  Base::RemoveAll();
  m_linedCount = 0;
  m_outOfOrder = 0;
  // An empty list is in order again, so AddLine may go back to its single search.
  m_sortedAddsOnly = true;
}

int32_t C_SrcFileLineList::LowerBound(const char* fileName, uint32_t line) const {
  int32_t lo = 0;
  int32_t hi = GetCount();
  while (lo < hi) {
    int32_t mid = lo + (hi - lo) / 2;
    const C_SrcFileLine* item = m_entries[static_cast<size_t>(mid)];
    if (ComparePair(item->GetFileName(), item->GetLineNo(), fileName, line) < 0) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return lo;
}

int32_t C_SrcFileLineList::IndexOf(const char* fileName, uint32_t line) const {
  if (m_outOfOrder == 0) {
    int32_t index = LowerBound(fileName, line);
    if (index < GetCount()) {
      const C_SrcFileLine* item = m_entries[static_cast<size_t>(index)];
      if (ComparePair(item->GetFileName(), item->GetLineNo(), fileName, line) == 0) return index;
    }
    return -1;
  }
  for (int32_t i = 0; i < GetCount(); ++i) {
    const C_SrcFileLine* item = m_entries[static_cast<size_t>(i)];
    if (ComparePair(item->GetFileName(), item->GetLineNo(), fileName, line) == 0) return i;
  }
  return -1;
}

// Returns 1 when the pair is in the list afterwards, including when it was there before; a null
// name or a failed allocation gives 0.
int C_SrcFileLineList::AddLine(const char* fileName, uint32_t line, int sorted) {
  if (!fileName) return 0;
  if (sorted && m_outOfOrder == 0 && m_sortedAddsOnly) {
    // In a list that sorted adds alone made, and so in order, one search
    // finds both: the pair when it is there, else the place InsertSorted
    // would give it (before every pair that does not compare below it). A
    // pair that sorts last, as the pairs of one source translated line by
    // line do, is placed without a search.
    const int32_t count = GetCount();
    int32_t at = count;
    if (count > 0) {
      const C_SrcFileLine* last = m_entries.back();
      // The last pair does not sort below the new one, so LowerBound stays under the count and the
      // entry at that index can be read.
      if (ComparePair(last->GetFileName(), last->GetLineNo(), fileName, line) >= 0) {
        at = LowerBound(fileName, line);
        const C_SrcFileLine* item = m_entries[static_cast<size_t>(at)];
        if (ComparePair(item->GetFileName(), item->GetLineNo(), fileName, line) == 0) return 1;
      }
    }
    auto* pair = new (std::nothrow) C_SrcFileLine(fileName, line);
    if (!pair) return 0;
    if (PlaceAt(at, pair)) return 1;
    delete pair;
    return 0;
  }
  if (IndexOf(fileName, line) >= 0) return 1;
  auto* pair = new (std::nothrow) C_SrcFileLine(fileName, line);
  if (!pair) return 0;
  if (sorted) {
    if (InsertSorted(pair)) return 1;
    // The list did not take the pair, so it still belongs to this method.
    delete pair;
    return 0;
  }
  Add(pair);
  return 1;
}

int C_SrcFileLineList::RemoveLine(const char* fileName, uint32_t line) {
  if (!fileName) return 0;
  int32_t index = IndexOf(fileName, line);
  if (index < 0) return 0;
  delete RemoveAt(index);
  return 1;
}

bool C_SrcFileLineList::HasFile(const char* fileName) const {
  if (!fileName) return false;
  if (m_outOfOrder == 0) {
    // Line 0 sorts first among the file's pairs.
    int32_t index = LowerBound(fileName, 0);
    return index < GetCount() &&
           platform::CompareNoCase(m_entries[static_cast<size_t>(index)]->GetFileName(),
                                   fileName) == 0;
  }
  for (const C_SrcFileLine* pair : m_entries) {
    if (platform::CompareNoCase(pair->GetFileName(), fileName) == 0) return true;
  }
  return false;
}

int32_t C_SrcFileLineList::RemoveFile(const char* fileName) {
  if (!fileName) return 0;
  int32_t removed = 0;
  // Walks backwards so that a removal shifts only pairs already visited.
  for (int32_t i = GetCount() - 1; i >= 0; --i) {
    if (platform::CompareNoCase(m_entries[static_cast<size_t>(i)]->GetFileName(), fileName) != 0) {
      continue;
    }
    delete RemoveAt(i);
    ++removed;
  }
  return removed;
}

int C_SrcFileLineList::InsertSorted(C_SrcFileLine* pair) {
  if (!pair) return 0;
  if (m_entries.empty()) return Add(pair) != 0;
  // A pair equal to the front goes before it. With a single entry, a greater pair is also greater
  // than the back and is appended, so InsertBetween gets at least two entries.
  if (C_SrcFileLine::Compare(*pair, *m_entries.front()) > 0) {
    if (C_SrcFileLine::Compare(*pair, *m_entries.back()) > 0) return Add(pair) != 0;
    return InsertBetween(pair, 0, GetCount() - 1);
  }
  return InsertAt(0, pair);
}

int C_SrcFileLineList::InsertBetween(C_SrcFileLine* pair, int32_t low, int32_t high) {
  if (!pair || low < 0 || high >= GetCount() || low >= high) return 0;
  while (high != low + 1) {
    int32_t mid = (low + high) / 2;
    if (C_SrcFileLine::Compare(*pair, *m_entries[static_cast<size_t>(mid)]) <= 0) {
      high = mid;
    } else {
      low = mid;
    }
  }
  return InsertAt(high, pair);
}
