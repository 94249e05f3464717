#include "platform/FileFacts.h"

#include <charconv>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

namespace platform {
namespace {

// Past this many entries the memory starts afresh, so that a long-lived
// process that meets ever new files keeps a bounded memory.
constexpr size_t kFactsMaxEntries = 1u << 18;

struct KeptFacts {
  uint64_t size = 0;
  FileTime lastWrite;
  uint64_t device = 0, inode = 0;
  std::string facts;
  uint64_t round = 0;  // the last round that recalled or kept it
};

struct FactsMemory {
  std::mutex lock;
  std::unordered_map<std::string, KeptFacts> entries;
  uint64_t round = 1;        // advanced by each load
  bool keptInRound = false;  // a keep since the last load
};

constexpr std::string_view kFactsFileHead = "file facts 1";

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
  // A check asks once for each (source, played sound) pair of a build: the
  // key is made in a buffer of the thread's that keeps its room, rather
  // than in a new string each time.
  thread_local std::string key;
  key.assign(topic).push_back('\0');
  key.append(path);
  std::lock_guard<std::mutex> hold(memory.lock);
  auto found = memory.entries.find(key);
  if (found == memory.entries.end()) return false;
  if (!SameFile(found->second, now)) {
    memory.entries.erase(found);
    return false;
  }
  if (facts) *facts = found->second.facts;
  found->second.round = memory.round;
  return true;
}

bool IsWrittenLongAgo(const FileInfo& info) {
  // Two seconds: the coarsest time a common file system keeps.
  constexpr int64_t kSettleNanoseconds = 2'000'000'000;
  const int64_t now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                          std::chrono::system_clock::now().time_since_epoch())
                          .count();
  return now - NanosecondsOf(info.lastWrite) >= kSettleNanoseconds;
}

void KeepFileFacts(std::string_view topic, std::string_view path, const FileInfo& before,
                   std::string_view facts) {
  if (!before.isRegular || !IsWrittenLongAgo(before)) return;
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
  kept.round = memory.round;
  memory.keptInRound = true;
  memory.entries.insert_or_assign(std::move(key), std::move(kept));
}

void ForgetFileFacts() {
  FactsMemory& memory = Facts();
  std::lock_guard<std::mutex> hold(memory.lock);
  memory.entries.clear();
}

namespace {

// A line of the facts file: topic, path, size, seconds, nanoseconds,
// device, inode and the facts in hexadecimal, separated by tabs.
bool Storable(std::string_view text) { return text.find_first_of("\t\r\n") == std::string_view::npos; }

std::string_view NextField(std::string_view* rest) {
  const size_t end = rest->find('\t');
  const std::string_view field = rest->substr(0, end);
  *rest = end == std::string_view::npos ? std::string_view() : rest->substr(end + 1);
  return field;
}

template <typename T>
bool ParseNumber(std::string_view text, T* value) {
  if (text.empty()) return false;
  const char* end = text.data() + text.size();
  const auto [at, error] = std::from_chars(text.data(), end, *value);
  return error == std::errc() && at == end;
}

bool ParseHex(std::string_view text, std::string* bytes) {
  if (text.size() % 2 != 0) return false;
  bytes->clear();
  for (size_t i = 0; i < text.size(); i += 2) {
    unsigned value = 0;
    const auto [at, error] = std::from_chars(text.data() + i, text.data() + i + 2, value, 16);
    if (error != std::errc() || at != text.data() + i + 2) return false;
    bytes->push_back(static_cast<char>(value));
  }
  return true;
}

}  // namespace

bool LoadFileFacts(const std::string& path, std::string_view stamp) {
  FactsMemory& memory = Facts();
  {
    std::lock_guard<std::mutex> hold(memory.lock);
    ++memory.round;
    memory.keptInRound = false;
  }
  std::string text;
  if (path.empty() || !FileExists(path) || !ReadWholeFile(path, &text)) return false;
  std::string_view rest(text);
  auto nextLine = [&rest](std::string_view* line) {
    if (rest.empty()) return false;
    const size_t end = rest.find('\n');
    if (end == std::string_view::npos) return false;  // a file cut short ends with a whole line
    *line = rest.substr(0, end);
    rest = rest.substr(end + 1);
    return true;
  };
  std::string_view line;
  if (!nextLine(&line) || line != kFactsFileHead || !nextLine(&line) || line != stamp) return false;
  std::vector<std::pair<std::string, KeptFacts>> read;
  while (!rest.empty()) {
    // A damaged file gives nothing: each of its facts is made again.
    if (!nextLine(&line)) return false;
    const std::string_view topic = NextField(&line), file = NextField(&line);
    KeptFacts kept;
    if (topic.empty() || file.empty() || !ParseNumber(NextField(&line), &kept.size) ||
        !ParseNumber(NextField(&line), &kept.lastWrite.seconds) ||
        !ParseNumber(NextField(&line), &kept.lastWrite.nanoseconds) ||
        !ParseNumber(NextField(&line), &kept.device) || !ParseNumber(NextField(&line), &kept.inode) ||
        !ParseHex(NextField(&line), &kept.facts) || !line.empty()) {
      return false;
    }
    read.emplace_back(FactsKey(topic, file), std::move(kept));
  }
  std::lock_guard<std::mutex> hold(memory.lock);
  if (memory.entries.size() + read.size() > kFactsMaxEntries) memory.entries.clear();
  for (auto& [key, kept] : read) {
    kept.round = 0;  // written again only when recalled in this round
    memory.entries.try_emplace(std::move(key), std::move(kept));
  }
  return !read.empty();
}

bool SaveFileFacts(const std::string& path, std::string_view stamp) {
  FactsMemory& memory = Facts();
  std::string text;
  {
    std::lock_guard<std::mutex> hold(memory.lock);
    if (!memory.keptInRound || path.empty() || !Storable(stamp)) return true;
    text.append(kFactsFileHead).push_back('\n');
    text.append(stamp).push_back('\n');
    char numbers[128];
    static const char kHex[] = "0123456789abcdef";
    for (const auto& [key, kept] : memory.entries) {
      if (kept.round != memory.round) continue;
      const size_t split = key.find('\0');
      const std::string_view topic(key.data(), split), file(key.data() + split + 1, key.size() - split - 1);
      if (!Storable(topic) || !Storable(file)) continue;
      text.append(topic).push_back('\t');
      text.append(file);
      snprintf(numbers, sizeof numbers, "\t%llu\t%lld\t%lld\t%llu\t%llu\t",
               static_cast<unsigned long long>(kept.size), static_cast<long long>(kept.lastWrite.seconds),
               static_cast<long long>(kept.lastWrite.nanoseconds),
               static_cast<unsigned long long>(kept.device), static_cast<unsigned long long>(kept.inode));
      text += numbers;
      for (const char c : kept.facts) {
        text.push_back(kHex[static_cast<unsigned char>(c) >> 4]);
        text.push_back(kHex[static_cast<unsigned char>(c) & 15]);
      }
      text.push_back('\n');
    }
  }
  if (!WriteWholeFile(path, text)) return false;
  std::lock_guard<std::mutex> hold(memory.lock);
  memory.keptInRound = false;
  return true;
}

}  // namespace platform
