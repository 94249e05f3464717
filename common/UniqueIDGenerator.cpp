#include "common/UniqueIDGenerator.h"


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

bool C_UniqueIDGenerator::Restore(uint32_t nextId, const std::vector<uint32_t>& released) {
  if (nextId == 0) return false;
  std::vector<bool> isReleased(nextId, false);
  for (uint32_t id : released) {
    if (id == 0 || id >= nextId || isReleased[id]) return false;
    isReleased[id] = true;
  }
  m_nextId = nextId;
  m_released = released;
  m_isReleased.swap(isReleased);
  return true;
}
