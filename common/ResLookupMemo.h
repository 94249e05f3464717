// Answers of a hub's resource look-ups, kept under a text for a caller that
// asks the same questions again and again within a build (the translator:
// every PLAY of thousands of sources asks about the sounds of its equation,
// of a few hundred).
//
// The answers must depend on nothing but the text and the hub's resource
// list (which resource a name or a key finds): they are handed out again
// only for the same hub while its change count for those answers
// (I_ResLookupChanges) stands where it stood when they were given, so the
// resources they point to are still in the list. A count of 0 (a hub that
// counts nothing) keeps nothing. Answers at another hub or count replace
// all kept ones; past a bound on the answers kept, it starts afresh.
// Thread-safe.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

template <typename Answer>
class C_ResLookupMemo {
 public:
  using Answers = std::vector<Answer>;

  // The answers kept under the text at this hub and count, when they are
  // `size` answers (one for each question the caller asks), or null.
  std::shared_ptr<const Answers> Recall(const void* hub, uint64_t count, const std::string& text,
                                        size_t size) {
    std::lock_guard<std::mutex> hold(m_lock);
    StartAt(hub, count);
    auto found = m_entries.find(text);
    if (found == m_entries.end() || found->second->size() != size) return nullptr;
    return found->second;
  }

  void Keep(const void* hub, uint64_t count, const std::string& text, Answers answers) {
    if (count == 0) return;
    auto kept = std::make_shared<const Answers>(std::move(answers));
    std::lock_guard<std::mutex> hold(m_lock);
    StartAt(hub, count);
    if (m_answers + kept->size() > kMaxAnswers) {
      m_entries.clear();
      m_answers = 0;
    }
    m_answers += kept->size();
    m_entries.insert_or_assign(text, std::move(kept));
  }

  size_t GetCount() const {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_entries.size();
  }

 private:
  void StartAt(const void* hub, uint64_t count) {  // with the lock held
    if (hub == m_hub && count == m_count) return;
    m_entries.clear();
    m_answers = 0;
    m_hub = hub;
    m_count = count;
  }

  static constexpr size_t kMaxAnswers = size_t{1} << 18;
  mutable std::mutex m_lock;
  const void* m_hub = nullptr;
  uint64_t m_count = 0;
  std::unordered_map<std::string, std::shared_ptr<const Answers>> m_entries;
  size_t m_answers = 0;
};
