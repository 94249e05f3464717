// Source references: the places (source file, line) that mention a build
// statistic.
//
// C_SrcFileLineList owns its pairs. Added with the sorted flag, pairs are
// kept ordered by file name without regard to case, then by line
// (unsigned); the same pair (name without regard to case, equal line) is
// never held twice. Every statistic keeps one such list and adds with the
// sorted flag; pairs appended without it stay in the order they came.
//
// The list also counts its pairs that have a line (a line other than
// kNoLine, which a definition's own reference carries), so that the walks
// over many statistics can tell a source's use without reading the pairs.
#pragma once
#include "common/CUList.h"
#include "common/CUString.h"
#include "interfaces/hub/PrjStat.h"

#include <cstddef>
#include <cstdint>

class C_SrcFileLine final : public I_SrcFileLine, public C_CUItem {
 public:
  // A null file name gives empty text.
  C_SrcFileLine(const char* fileName, uint32_t line) : m_line(line) { SetName(fileName); }
  // Copies name and line; the id is 0 until a list adds the copy.
  C_SrcFileLine(const C_SrcFileLine& other) : I_SrcFileLine(), C_CUItem(), m_line(other.m_line) {
    SetName(other.m_name);
  }
  C_SrcFileLine& operator=(const C_SrcFileLine&) = delete;
  ~C_SrcFileLine();

  const char* GetFileName() const override { return m_name; }
  uint32_t GetLineNo() const override { return m_line; }

  // The file names without regard to case when they differ; otherwise -1,
  // 0 or 1 as a's line is lower, equal or higher.
  static int Compare(const C_SrcFileLine& a, const C_SrcFileLine& b);

 private:
  void SetName(const char* fileName);

  // A statistic keeps a pair for every source line that uses it, hundreds
  // of thousands in a large project: a name that fits (as a source's path
  // mostly does) is kept in the pair itself, which is then one allocation
  // with its name beside its line; a longer one has storage of its own.
  static constexpr size_t kInlineName = 96;
  uint32_t m_line;
  char* m_name;
  char m_inline[kInlineName];
};

class C_SrcFileLineList : public C_CUList<C_SrcFileLine, I_SrcFileLine, 1> {
 public:
  // The line of a reference that is not to a line of a source.
  static constexpr uint32_t kNoLine = static_cast<uint32_t>(-1);

  C_SrcFileLineList() = default;
  // A copy of every pair of the other list, in its order, with new ids.
  C_SrcFileLineList(const C_SrcFileLineList& other);
  C_SrcFileLineList& operator=(const C_SrcFileLineList&) = delete;

  // Adds the pair unless it is there (then 1, nothing added): with the
  // sorted flag at its ordered place, else at the end. 0 for a null file
  // name or when the pair cannot be made.
  int AddLine(const char* fileName, uint32_t line, int sorted);
  // Removes and deletes the pair; 0 for a null file name or when it is not
  // there.
  int RemoveLine(const char* fileName, uint32_t line);
  // Whether a pair names the file.
  bool HasFile(const char* fileName) const;
  // Removes and deletes every pair of the file, from the last to the first;
  // returns how many went.
  int32_t RemoveFile(const char* fileName);

  // Takes over the pair and places it before every pair that does not
  // compare below it. 1, or 0 (the pair not taken) when it cannot be
  // placed.
  int InsertSorted(C_SrcFileLine* pair);
  // The binary step of InsertSorted between two indexes, for a pair that
  // compares above the item at low and not above the item at high. 1, or 0
  // for bounds outside the list.
  int InsertBetween(C_SrcFileLine* pair, int32_t low, int32_t high);

  // Whether a pair has a line other than kNoLine.
  bool HasLinedPair() const { return m_linedCount > 0; }

  // The list's own ways in and out, which keep the counts of lined pairs
  // and of neighbours out of order.
  uint32_t Add(C_SrcFileLine* pair);
  int InsertAt(int32_t index, C_SrcFileLine* pair);
  C_SrcFileLine* RemoveAt(int32_t index);
  void RemoveAll();

 private:
  using Base = C_CUList<C_SrcFileLine, I_SrcFileLine, 1>;

  // Index of the first pair that does not compare below (name, line), in a
  // list that is in order.
  int32_t LowerBound(const char* fileName, uint32_t line) const;
  int32_t IndexOf(const char* fileName, uint32_t line) const;

  // Places the pair at index (the count appends) and counts its line;
  // 1, or 0 when it cannot be placed.
  int PlaceAt(int32_t index, C_SrcFileLine* pair);

  // Whether the pairs at a and b (a before b) stand out of order.
  bool OutOfOrder(int32_t a, int32_t b) const;
  // After a pair came in at index, before one goes from index: the counts
  // of lined pairs and of neighbours out of order.
  void NoteEntered(int32_t index);
  void NoteLeaving(int32_t index);

  // Neighbours out of order. Every way in and out (Add, InsertAt, the
  // sorted and unsorted AddLine, RemoveAt) keeps it, so that the searches
  // halve the list only while it is in order, and walk the whole list
  // (finding the first pair in list order) while a pair a caller placed
  // itself stands out of order.
  int32_t m_outOfOrder = 0;
  // True while every pair came in through a sorted AddLine (since the list
  // was made or emptied): the list is then in order for certain, and a
  // sorted add finds and places a pair with one search. A pair that a
  // caller placed itself (Add, InsertAt, InsertSorted, InsertBetween)
  // clears it.
  bool m_sortedAddsOnly = true;
  int32_t m_linedCount = 0;
};
