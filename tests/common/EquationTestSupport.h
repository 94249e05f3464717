// Helpers of the equation tests: an item written out as one line, so that
// whole lists compare at once, and a result list made by hand.
#pragma once
#include "common/CUErrHandler.h"
#include "common/EquationItem.h"
#include "interfaces/outside/EquationParserApi.h"

#include <cstdint>
#include <string>
#include <vector>

// The codes and texts an error handler collected, as "CODE: text".
inline std::vector<std::string> HandlerLines(C_CUErrHandler& handler) {
  std::vector<std::string> lines;
  for (int32_t i = 0; i < handler.GetCount(); ++i) {
    uint32_t code = 0;
    handler.GetCodeAt(i, &code);
    lines.push_back(std::to_string(code) + ": " + handler.GetTextAt(i));
  }
  return lines;
}

// Releases a list at the end of a scope.
template <typename L>
struct Owned {
  explicit Owned(L* list) : p(list) {}
  ~Owned() {
    if (p) p->Release();
  }
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;
  L* operator->() const { return p; }
  L* p;
};

// "2*Name<ch=CH1 rate=8000 tempo=0 vol=L/R/V pan=L/R fmt=0 trig=-1 f3=-1>"
// for a sound, "3*[200ms ch=X]" for a silence; the repeat prefix always.
inline std::string Describe(I_EquationItem* item) {
  if (!item) return "<null>";
  std::string text = std::to_string(item->GetRepeatCount()) + "*";
  if (item->GetKind() != 0) {
    return text + "[" + std::to_string(item->GetSilenceLength()) + "ms ch=" + item->GetChannel() +
           "]";
  }
  return text + item->GetResourceName() + "<ch=" + item->GetChannel() +
         " rate=" + std::to_string(item->GetSampleRate()) +
         " tempo=" + std::to_string(item->GetTempo()) +
         " vol=" + std::to_string(GetItemLeftVolume(item)) + "/" +
         std::to_string(GetItemRightVolume(item)) + "/" + std::to_string(GetItemVolume(item)) +
         " pan=" + std::to_string(GetItemLeftPan(item)) + "/" +
         std::to_string(GetItemRightPan(item)) +
         " fmt=" + std::to_string(GetItemRequestedFormat(item)) +
         " trig=" + std::to_string(GetItemTriggerSelector(item)) +
         " f3=" + std::to_string(item->GetFurther3()) + ">";
}

inline std::vector<std::string> DescribeAll(I_EquationItemList* list) {
  std::vector<std::string> lines;
  for (int32_t i = 0; list && i < list->GetCount(); ++i) lines.push_back(Describe(list->GetAt(i)));
  return lines;
}

// A sound item with the fields a test names; everything else not given.
inline C_EquationItem Sound(const char* name, const char* channel, int32_t repeat = 1) {
  C_EquationItem item;
  item.SetResourceName(name);
  item.SetChannel(channel);
  item.SetRepeatCount(repeat);
  return item;
}

inline C_EquationItem Silence(uint32_t length, int32_t repeat = 1) {
  C_EquationItem item;
  item.SetKind(1);
  item.SetSilenceLength(length);
  item.SetRepeatCount(repeat);
  return item;
}

// A parser result made by hand. Lives on the stack: Release does nothing.
class FakeResultList : public I_EquationResultList {
 public:
  explicit FakeResultList(std::vector<C_EquationItem> items) : items_(std::move(items)) {}
  void Release() override {}
  int32_t GetCount() override { return static_cast<int32_t>(items_.size()); }
  I_EquationItem* GetItem(int32_t index) override {
    if (index < 0 || index >= GetCount()) return nullptr;
    return &items_[static_cast<size_t>(index)];
  }

 private:
  std::vector<C_EquationItem> items_;
};
