#include "common/UniqueIDGenerator.h"

#include <algorithm>

C_UniqueIDGenerator::~C_UniqueIDGenerator() = default;

uint32_t C_UniqueIDGenerator::Allocate() {
  if (!m_released.empty()) {
    uint32_t id = m_released.back();
    m_released.pop_back();
    return id;
  }
  return m_nextId++;
}

void C_UniqueIDGenerator::Release(uint32_t id) {
  if (id == 0 || id >= m_nextId) return;
  if (std::find(m_released.begin(), m_released.end(), id) != m_released.end()) return;
  m_released.push_back(id);
}

void C_UniqueIDGenerator::Reset() {
  m_released.clear();
  m_nextId = 1;
}
