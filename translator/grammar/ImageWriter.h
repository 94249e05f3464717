// Little-endian bytes of a table image, appended in order.
#pragma once

#include <cstdint>
#include <vector>

namespace tablegen {

class ImageWriter {
 public:
  void U32(uint32_t value) {
    for (int i = 0; i < 4; ++i) m_bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
  }
  void U16(uint16_t value) {
    m_bytes.push_back(static_cast<uint8_t>(value));
    m_bytes.push_back(static_cast<uint8_t>(value >> 8));
  }
  // `count` zero words.
  void Zeros(int count) {
    for (int i = 0; i < count; ++i) U32(0);
  }
  uint32_t Size() const { return static_cast<uint32_t>(m_bytes.size()); }
  const std::vector<uint8_t>& Bytes() const { return m_bytes; }

 private:
  std::vector<uint8_t> m_bytes;
};

}  // namespace tablegen
