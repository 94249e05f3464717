// Unique ids for the entries of one list.
//
// Ids start at 1; 0 never comes out, so that 0 can mean "not in a list".
// Released ids are handed out again, the one released last first.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

class C_UniqueIDGenerator {
 public:
  C_UniqueIDGenerator() = default;
  virtual ~C_UniqueIDGenerator();

  // A released id when one is waiting (last in, first out), otherwise the
  // next new id.
  uint32_t Allocate();
  // Gives an id back. Ignored for 0, for an id not yet handed out and for
  // one already released.
  void Release(uint32_t id);
  // Forgets the released ids; the next id is 1 again.
  void Reset();
  // How many released ids wait to be handed out again.
  size_t WaitingCount() const { return m_released.size(); }
  // The last `count` ids released are handed out again smallest first, so
  // that entries taken out together and made again in the order they were
  // first made get back the ids they had.
  void HandOutSmallestFirst(size_t count);

 private:
  uint32_t m_nextId = 1;
  std::vector<uint32_t> m_released;
  // Whether each id below m_nextId waits in m_released, so that a release
  // is checked at once instead of by a walk over the waiting ids.
  std::vector<bool> m_isReleased;
};
