#include "platform/FileFacts.h"

#include <chrono>
#include <mutex>
#include <unordered_map>

namespace platform {
namespace {

// A file written more recently than this before it was read is not kept
// (two seconds: the coarsest time a common file system keeps).
constexpr int64_t kFactsSettleNanoseconds = 2'000'000'000;
// Past this many entries the memory starts afresh, so that a long-lived
// process that meets ever new files keeps a bounded memory.
constexpr size_t kFactsMaxEntries = 1u << 18;

struct KeptFacts {
  uint64_t size = 0;
  FileTime lastWrite;
  uint64_t device = 0, inode = 0;
  std::string facts;
};

struct FactsMemory {
  std::mutex lock;
  std::unordered_map<std::string, KeptFacts> entries;
};

FactsMemory& Facts() {
  // Never destroyed: a library's unload hook may still ask at process exit.
  static FactsMemory* memory = new FactsMemory();
  return *memory;
}

std::string FactsKey(std::string_view topic, std::string_view path) {
  std::string key;
  key.reserve(topic.size() + 1 + path.size());
  key.append(topic).push_back('\0');
  key.append(path);
  return key;
}

bool SameFile(const KeptFacts& kept, const FileInfo& now) {
  return now.isRegular && kept.size == now.size && kept.lastWrite.seconds == now.lastWrite.seconds &&
         kept.lastWrite.nanoseconds == now.lastWrite.nanoseconds && kept.device == now.device &&
         kept.inode == now.inode;
}

int64_t NanosecondsOf(const FileTime& time) { return time.seconds * 1'000'000'000 + time.nanoseconds; }

}  // namespace

bool RecallFileFacts(std::string_view topic, std::string_view path, const FileInfo& now,
                     std::string* facts) {
  FactsMemory& memory = Facts();
  const std::string key = FactsKey(topic, path);
  std::lock_guard<std::mutex> hold(memory.lock);
  auto found = memory.entries.find(key);
  if (found == memory.entries.end()) return false;
  if (!SameFile(found->second, now)) {
    memory.entries.erase(found);
    return false;
  }
  if (facts) *facts = found->second.facts;
  return true;
}

void KeepFileFacts(std::string_view topic, std::string_view path, const FileInfo& before,
                   std::string_view facts) {
  if (!before.isRegular) return;
  const int64_t now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                          std::chrono::system_clock::now().time_since_epoch())
                          .count();
  if (now - NanosecondsOf(before.lastWrite) < kFactsSettleNanoseconds) return;
  KeptFacts kept;
  kept.size = before.size;
  kept.lastWrite = before.lastWrite;
  kept.device = before.device;
  kept.inode = before.inode;
  kept.facts.assign(facts);
  FactsMemory& memory = Facts();
  std::string key = FactsKey(topic, path);
  std::lock_guard<std::mutex> hold(memory.lock);
  if (memory.entries.size() >= kFactsMaxEntries) memory.entries.clear();
  memory.entries.insert_or_assign(std::move(key), std::move(kept));
}

void ForgetFileFacts() {
  FactsMemory& memory = Facts();
  std::lock_guard<std::mutex> hold(memory.lock);
  memory.entries.clear();
}

}  // namespace platform
