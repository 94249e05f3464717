// C_StLHashT: the chained hash table of the system.
//
// The table stores pointers to records; hashing and key comparison come from
// a subclass (Hash, Compare). Buckets are a power of two so that a mask picks
// the bucket; the table grows by doubling and splits each chain in place, so
// no record is hashed into a fresh table from scratch.
//
// The build library and the script translator carry different flavours of
// the table. A policy type says how they differ, and both are instantiated
// here so that one test binary can exercise both:
//   - StLHashBuildPolicy (C_StLHash): equal keys are kept, a new record is
//     pushed at the head of its chain (a lookup finds the newest), Insert
//     gives 1 when stored;
//   - StLHashTranslatorPolicy (C_StLHashTr): an equal key already present is
//     refused (Insert gives 1 and stores nothing), a new record is appended at
//     the tail of its chain (a walk meets a bucket's records oldest first),
//     Insert gives 2 when stored.
// Insert gives 0 on failure in both.
//
// Ownership: the caller keeps ownership of the records unless the table was
// given a record destructor, which the table then calls on every record it
// still holds when it is destroyed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstdlib>

// Each policy also names the hash of its C_SymbolTab (SymbolTab.cpp).
struct StLHashBuildPolicy {
  static uint32_t SymbolHash(const char* key);  // HashStringPJW
  static constexpr bool kRefuseDuplicates = false;
  static constexpr bool kAppendAtTail = false;
  static constexpr int kStored = 1;
  static constexpr int kDuplicate = 1;  // never returned: duplicates are stored
};

struct StLHashTranslatorPolicy {
  static uint32_t SymbolHash(const char* key);  // HashStringLookup2
  static constexpr bool kRefuseDuplicates = true;
  static constexpr bool kAppendAtTail = true;
  static constexpr int kStored = 2;
  static constexpr int kDuplicate = 1;
};

template <class Policy>
class C_StLHashT {
public:
  using RecordDestructor = void (*)(void* record);

  // Growth limits: beyond 2^24 buckets the table no longer grows; once the
  // threshold would pass 2^24 it is pinned at 2^28.
  static constexpr size_t kMaxBuckets = size_t(1) << 30;
  static constexpr size_t kMaxGrowBuckets = size_t(1) << 24;
  static constexpr size_t kPinnedThreshold = size_t(1) << 28;

  // Makes the table with at least `size` buckets (a power of two between 2
  // and 2^30) and a growth threshold of buckets x loadFactor. When the
  // bucket memory cannot be had the table stays empty: Find gives null and
  // Insert 0.
  C_StLHashT(size_t size, uint16_t loadFactor, RecordDestructor destructor)
      : loadFactor_(loadFactor), destructor_(destructor) {
    size_t count = 2;
    while (count < size && count < kMaxBuckets) count <<= 1;
    buckets_ = static_cast<Node**>(std::calloc(count, sizeof(Node*)));
    if (!buckets_) return;
    bucketCount_ = count;
    mask_ = count - 1;
    threshold_ = MultiplyCapped(count, loadFactor);
  }

  virtual ~C_StLHashT() { Clear(); }

  C_StLHashT(const C_StLHashT&) = delete;
  C_StLHashT& operator=(const C_StLHashT&) = delete;

  // The stored record whose key equals that of `key` (a record of the same
  // shape), or null. With the build policy, the newest of equal keys.
  void* Find(const void* key) const {
    if (!buckets_ || !key) return nullptr;
    for (Node* n = buckets_[Hash(key) & mask_]; n; n = n->next) {
      if (Compare(n->record, key)) return n->record;
    }
    return nullptr;
  }

  // Stores the record (see the policies for the results). The table grows
  // first when the record count already exceeds the threshold; the record is
  // then stored in the grown table.
  int Insert(void* record) {
    if (!buckets_ || !record) return 0;
    if (count_ > threshold_ && !Grow()) return 0;
    Node** head = &buckets_[Hash(record) & mask_];
    Node** tail = head;
    if constexpr (Policy::kRefuseDuplicates || Policy::kAppendAtTail) {
      for (; *tail; tail = &(*tail)->next) {
        if (Policy::kRefuseDuplicates && Compare((*tail)->record, record)) {
          return Policy::kDuplicate;
        }
      }
    }
    Node* node = NewNode(record);
    if (!node) return 0;
    if constexpr (Policy::kAppendAtTail) {
      *tail = node;
    } else {
      node->next = *head;
      *head = node;
    }
    ++count_;
    return Policy::kStored;
  }

  // Walks all records: by rising bucket index, within a bucket in chain
  // order. Null at the end. Inserting during a walk is not supported.
  void* GetFirst() {
    iterBucket_ = 0;
    iterNode_ = nullptr;
    return SeekFrom(0);
  }
  void* GetNext() {
    if (!iterNode_) return nullptr;
    if (iterNode_->next) {
      iterNode_ = iterNode_->next;
      return iterNode_->record;
    }
    return SeekFrom(iterBucket_ + 1);
  }

  size_t GetCount() const { return count_; }
  size_t GetBucketCount() const { return bucketCount_; }
  size_t GetThreshold() const { return threshold_; }
  uint16_t GetLoadFactor() const { return loadFactor_; }

protected:
  // 32-bit hash of the record's key; non-zero when the keys are equal.
  virtual uint32_t Hash(const void* record) const = 0;
  virtual int Compare(const void* record, const void* key) const = 0;

private:
  struct Node {
    void* record;
    Node* next;
  };
  // Nodes come from chunks that double in size (8 to 1024 nodes) and are
  // freed together with the table: records are never taken out one by one,
  // so a node is never freed alone.
  struct Chunk {  // followed by `size` nodes
    Chunk* next;
    size_t size;
  };
  static constexpr size_t kFirstChunk = 8;
  static constexpr size_t kLargestChunk = 1024;

  Node* NewNode(void* record) {
    if (!chunks_ || chunkUsed_ == chunks_->size) {
      const size_t size = chunks_ ? std::min(chunks_->size * 2, kLargestChunk) : kFirstChunk;
      void* block = std::malloc(sizeof(Chunk) + size * sizeof(Node));
      if (!block) return nullptr;
      Chunk* chunk = static_cast<Chunk*>(block);
      chunk->next = chunks_;
      chunk->size = size;
      chunks_ = chunk;
      chunkUsed_ = 0;
    }
    Node* node = reinterpret_cast<Node*>(chunks_ + 1) + chunkUsed_++;
    node->record = record;
    node->next = nullptr;
    return node;
  }

  static size_t MultiplyCapped(size_t count, uint16_t factor) {
    // Bucket count x load factor, stopping before it would pass 2^32 - 1.
    uint64_t total = 0;
    for (uint16_t i = 0; i < factor; ++i) {
      if (total + count > UINT32_MAX) break;
      total += count;
    }
    return static_cast<size_t>(total);
  }

  void* SeekFrom(size_t bucket) {
    if (!buckets_) return nullptr;
    for (; bucket < bucketCount_; ++bucket) {
      if (buckets_[bucket]) {
        iterBucket_ = bucket;
        iterNode_ = buckets_[bucket];
        return iterNode_->record;
      }
    }
    iterBucket_ = bucketCount_;
    iterNode_ = nullptr;
    return nullptr;
  }

  // Doubles the bucket array. Each old chain i keeps the nodes that still
  // belong to i; the others move, in their order, to the end of chain
  // i + old count (the only other bucket they can land in).
  bool Grow() {
    if (bucketCount_ > kMaxGrowBuckets) return false;
    const size_t oldCount = bucketCount_;
    void* grown = std::realloc(buckets_, oldCount * 2 * sizeof(Node*));
    if (!grown) return false;
    buckets_ = static_cast<Node**>(grown);
    for (size_t i = oldCount; i < oldCount * 2; ++i) buckets_[i] = nullptr;
    mask_ = mask_ * 2 + 1;
    for (size_t i = 0; i < oldCount; ++i) SplitChain(i, i + oldCount);
    bucketCount_ = oldCount * 2;
    threshold_ = threshold_ < kMaxGrowBuckets ? threshold_ * 2 : kPinnedThreshold;
    return true;
  }

  void SplitChain(size_t from, size_t to) {
    Node** link = &buckets_[from];
    Node** moved = &buckets_[to];
    while (Node* n = *link) {
      if ((Hash(n->record) & mask_) == from) {
        link = &n->next;
        continue;
      }
      *link = n->next;
      n->next = nullptr;
      *moved = n;
      moved = &n->next;
    }
  }

  void Clear() {
    if (buckets_ && destructor_) {
      for (size_t i = 0; i < bucketCount_; ++i) {
        for (Node* n = buckets_[i]; n; n = n->next) destructor_(n->record);
      }
    }
    std::free(buckets_);
    buckets_ = nullptr;
    while (Chunk* chunk = chunks_) {
      chunks_ = chunk->next;
      std::free(chunk);
    }
  }

  Node** buckets_ = nullptr;
  size_t bucketCount_ = 0;
  size_t mask_ = 0;
  size_t count_ = 0;
  uint16_t loadFactor_ = 0;
  size_t threshold_ = 0;
  RecordDestructor destructor_ = nullptr;
  size_t iterBucket_ = 0;
  Node* iterNode_ = nullptr;
  Chunk* chunks_ = nullptr;  // newest first
  size_t chunkUsed_ = 0;     // nodes handed out of the newest chunk
};

// The build library's and the script translator's tables.
using C_StLHash = C_StLHashT<StLHashBuildPolicy>;
using C_StLHashTr = C_StLHashT<StLHashTranslatorPolicy>;
