/*
 * Hands out list ids from a stack of released ids before it counts up to new ones.
 */
#include "common/UniqueIDGenerator.h"

#include <algorithm>
#include <functional>


C_UniqueIDGenerator::~C_UniqueIDGenerator() = default;

uint32_t C_UniqueIDGenerator::Allocate() {
  if (!m_released.empty()) {
    uint32_t id = m_released.back();
    m_released.pop_back();
    m_isReleased[id] = false;
    return id;
  }
  return m_nextId++;
}

void C_UniqueIDGenerator::Release(uint32_t id) {
  if (id == 0 || id >= m_nextId) return;
  // Grown to m_nextId, not just to id + 1, so that a run of releases seldom resizes. Allocate may
  // index it unchecked, because a waiting id was marked here.
  if (m_isReleased.size() <= id) m_isReleased.resize(m_nextId, false);
  if (m_isReleased[id]) return;
  m_isReleased[id] = true;
  m_released.push_back(id);
}

void C_UniqueIDGenerator::Reset() {
  m_released.clear();
  m_isReleased.clear();
  m_nextId = 1;
}

void C_UniqueIDGenerator::HandOutSmallestFirst(size_t count) {
  count = std::min(count, m_released.size());
  // The last released is handed out first: the group goes largest first.
  std::sort(m_released.end() - static_cast<std::ptrdiff_t>(count), m_released.end(),
            std::greater<uint32_t>());
}
