// Helpers of the section-manager tests: vtable slot numbers, an ini object
// built from key/value pairs, and an ini that records the keys written and
// fails the write of one chosen key.
#pragma once
#include "common/VtableSlot.h"
#include "common/CUIniFile.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace section_test {

// The shared slot helper under the short name these tests use.
template <typename M>
size_t Slot(M member) {
  return VtableSlot(member);
}


// A copy of a field of a packed record: the checks of the test framework
// bind references, which a packed field cannot safely take.
template <typename T>
T Val(T value) {
  return value;
}

using KeyValues = std::vector<std::pair<std::string, std::string>>;

// Fills one section of the ini with the pairs, in order.
inline void Fill(C_CUIniFile& ini, const char* section, const KeyValues& pairs) {
  ini.AddSection(section);
  for (const auto& [key, value] : pairs) {
    ini.SetString(section, key.c_str(), value.c_str(), 1, 0, 0);
  }
}

// Every write goes to the inner ini object and its key is recorded, except
// the write of failKey (any setter), which fails and stores nothing.
class RecordingIni : public I_CUIniFile {
 public:
  explicit RecordingIni(std::string failKey = "") : failKey_(std::move(failKey)) {}

  C_CUIniFile& Inner() { return inner_; }
  const std::vector<std::string>& Written() const { return written_; }
  bool WasWritten(const std::string& key) const {
    for (const std::string& k : written_) {
      if (k == key) return true;
    }
    return false;
  }

  const char* GetFileName() override { return inner_.GetFileName(); }
  const char* GetString(const char* s, const char* k, int kind, int mode) override {
    return inner_.GetString(s, k, kind, mode);
  }
  I_CUStringList* GetStringList(const char* s, const char* p, int kind, int mode) override {
    return inner_.GetStringList(s, p, kind, mode);
  }
  int32_t GetInt(const char* s, const char* k, int32_t d) override { return inner_.GetInt(s, k, d); }
  double GetFloat(const char* s, const char* k, double d) override {
    return inner_.GetFloat(s, k, d);
  }
  int SetString(const char* s, const char* k, const char* v, int c, int r, int f) override {
    return Allow(k) ? inner_.SetString(s, k, v, c, r, f) : 0;
  }
  int SetStringList(const char* s, const char* p, I_CUStringList* l, int c, int r,
                    int f) override {
    return inner_.SetStringList(s, p, l, c, r, f);
  }
  int SetInt(const char* s, const char* k, int32_t v, int c) override {
    return Allow(k) ? inner_.SetInt(s, k, v, c) : 0;
  }
  int SetFloat(const char* s, const char* k, double v, int c) override {
    return Allow(k) ? inner_.SetFloat(s, k, v, c) : 0;
  }
  int GetErrorCode() override { return inner_.GetErrorCode(); }
  const char* GetErrorText() override { return inner_.GetErrorText(); }
  int GetSectionCount() override { return inner_.GetSectionCount(); }
  const char* GetSectionName(int i) override { return inner_.GetSectionName(i); }
  int DeleteKey(const char* s, const char* k) override { return inner_.DeleteKey(s, k); }
  int DeleteSection(const char* s) override { return inner_.DeleteSection(s); }
  const char* GetKeyName(const char* s, int i) override { return inner_.GetKeyName(s, i); }
  int FindSection(const char* s) override { return inner_.FindSection(s); }

 private:
  bool Allow(const char* key) {
    written_.push_back(key ? key : "");
    return failKey_.empty() || failKey_ != (key ? key : "");
  }

  C_CUIniFile inner_;
  std::string failKey_;
  std::vector<std::string> written_;
};

// True when `expected` occurs in `keys` in this order (other keys may lie
// between).
inline bool InOrder(const std::vector<std::string>& keys, const std::vector<std::string>& expected) {
  size_t next = 0;
  for (const std::string& key : keys) {
    if (next < expected.size() && key == expected[next]) ++next;
  }
  return next == expected.size();
}

}  // namespace section_test
