// The storage and the placement rules that every statistics list shares.
//
// C_PrjStatSeq<T> is a sequence of values (entry pointers, or element
// records) that is read by index like an array but inserts and erases at
// any index in logarithmic time: the values sit in leaves of up to 64, and
// each inner node keeps how many values lie below each of its children,
// so that an index is found by one walk from the root. A list of a hundred
// thousand statistics therefore no longer shifts its whole tail on every
// sorted insertion or removal. Reads in index order (a cursor walk, an
// index loop, a range-for) cost a constant each: the sequence remembers
// the leaf of the last read (not for readers on several threads at once),
// and a range-for follows the leaves' links. Any insertion or erasure
// forgets that leaf and invalidates iterators.
//
// Besides the array operations the lists use (size, operator[], front,
// back, push_back, insert and erase at an iterator, clear, range-for), the
// iterators carry their index, so that begin() + index names a position as
// it does in a vector.
//
// The placement functions give the index at which a list kept ascending by
// a key (without regard to case) places a new entry, and the lower bound
// of a looked-up key. They probe the entries in exactly the order the
// lists always have, so that a list whose order a caller disturbed (an
// append out of order, a renamed entry) places and finds as before.
#pragma once
#include "platform/Path.h"

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <type_traits>
#include <utility>

// kLeafCap values per leaf and kInnerCap children per inner node (at
// least 8 each).
template <typename T, int kLeafCap = 64, int kInnerCap = 64>
class C_PrjStatSeq {
  static_assert(kLeafCap >= 8 && kInnerCap >= 8, "nodes of at least 8");
  // A node other than the root holds at least a quarter of its capacity
  // (at least 2), so that 32 levels reach beyond any list a 32-bit index
  // can count.
  static constexpr int kMaxDepth = 32;

  struct S_Leaf {
    int n = 0;
    S_Leaf* next = nullptr;
    T items[kLeafCap]{};
  };
  struct S_Inner {
    int n = 0;
    size_t counts[kInnerCap]{};
    void* kids[kInnerCap]{};
  };

 public:
  template <bool kConst>
  class Iter {
    using Seq = std::conditional_t<kConst, const C_PrjStatSeq, C_PrjStatSeq>;

   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = T;
    using difference_type = std::ptrdiff_t;
    using pointer = std::conditional_t<kConst, const T*, T*>;
    using reference = std::conditional_t<kConst, const T&, T&>;

    Iter() = default;
    reference operator*() const { return m_leaf->items[m_pos]; }
    pointer operator->() const { return &m_leaf->items[m_pos]; }
    Iter& operator++() {
      ++m_index;
      if (++m_pos == m_leaf->n) {
        m_leaf = m_leaf->next;
        m_pos = 0;
      }
      return *this;
    }
    Iter operator++(int) {
      Iter before = *this;
      ++*this;
      return before;
    }
    Iter operator+(difference_type n) const {
      return m_seq->IterAt(m_index + static_cast<size_t>(n));
    }
    bool operator==(const Iter& other) const { return m_index == other.m_index; }
    bool operator!=(const Iter& other) const { return m_index != other.m_index; }
    size_t Index() const { return m_index; }

   private:
    friend class C_PrjStatSeq;
    Iter(Seq* seq, size_t index, S_Leaf* leaf, int pos)
        : m_seq(seq), m_index(index), m_leaf(leaf), m_pos(pos) {}

    Seq* m_seq = nullptr;
    size_t m_index = 0;
    S_Leaf* m_leaf = nullptr;
    int m_pos = 0;
  };
  using iterator = Iter<false>;
  using const_iterator = Iter<true>;

  C_PrjStatSeq() = default;
  C_PrjStatSeq(const C_PrjStatSeq& other) {
    for (const T& value : other) push_back(value);
  }
  C_PrjStatSeq(C_PrjStatSeq&& other) noexcept { Swap(other); }
  C_PrjStatSeq& operator=(const C_PrjStatSeq& other) {
    if (this != &other) {
      C_PrjStatSeq copy(other);
      Swap(copy);
    }
    return *this;
  }
  C_PrjStatSeq& operator=(C_PrjStatSeq&& other) noexcept {
    if (this != &other) {
      clear();
      Swap(other);
    }
    return *this;
  }
  ~C_PrjStatSeq() { clear(); }

  size_t size() const { return m_size; }
  bool empty() const { return m_size == 0; }

  // index in [0, size).
  T& operator[](size_t index) { return Ref(index); }
  const T& operator[](size_t index) const { return Ref(index); }
  T& front() { return Ref(0); }
  const T& front() const { return Ref(0); }
  T& back() { return Ref(m_size - 1); }
  const T& back() const { return Ref(m_size - 1); }

  iterator begin() { return IterAt(0); }
  iterator end() { return IterAt(m_size); }
  const_iterator begin() const { return IterAt(0); }
  const_iterator end() const { return IterAt(m_size); }

  void push_back(const T& value) { InsertAtIndex(m_size, value); }
  // Places the value before the position (end() appends).
  template <bool kConst>
  void insert(const Iter<kConst>& at, const T& value) {
    InsertAtIndex(at.Index(), value);
  }
  // Takes out the value at the position (not end()).
  template <bool kConst>
  void erase(const Iter<kConst>& at) {
    EraseAtIndex(at.Index());
  }

  void clear() {
    if (m_root) Free(m_root, m_height);
    m_root = nullptr;
    m_height = 0;
    m_size = 0;
    m_finger = nullptr;
    m_fingerBase = 0;
  }

 private:
  void Swap(C_PrjStatSeq& other) noexcept {
    std::swap(m_root, other.m_root);
    std::swap(m_height, other.m_height);
    std::swap(m_size, other.m_size);
    std::swap(m_finger, other.m_finger);
    std::swap(m_fingerBase, other.m_fingerBase);
  }

  static S_Leaf* AsLeaf(void* node) { return static_cast<S_Leaf*>(node); }
  static S_Inner* AsInner(void* node) { return static_cast<S_Inner*>(node); }

  // Frees a node that stands `height` levels above the leaves, and all
  // below it.
  static void Free(void* node, int height) {
    if (height == 0) {
      delete AsLeaf(node);
      return;
    }
    S_Inner* inner = AsInner(node);
    for (int i = 0; i < inner->n; ++i) Free(inner->kids[i], height - 1);
    delete inner;
  }

  // The leaf that holds the value at index (in [0, size)), and the index
  // of its first value.
  // Each inner node is walked from the end nearer to the index: the last
  // value (a sorted list's usual place for a new key) is reached straight
  // down the right edge.
  S_Leaf* LeafOf(size_t index, size_t* base) const {
    void* node = m_root;
    size_t first = 0;
    size_t below = m_size;  // values under the node
    for (int level = m_height; level > 0; --level) {
      S_Inner* inner = AsInner(node);
      int c = 0;
      if (index - first < below / 2) {
        while (c < inner->n - 1 && index - first >= inner->counts[c]) first += inner->counts[c++];
      } else {
        c = inner->n - 1;
        size_t end = first + below;  // one past the last value of kid c
        while (c > 0 && index < end - inner->counts[c]) end -= inner->counts[c--];
        first = end - inner->counts[c];
      }
      below = inner->counts[c];
      node = inner->kids[c];
    }
    *base = first;
    return AsLeaf(node);
  }

  T& Ref(size_t index) const {
    S_Leaf* leaf = m_finger;
    if (!leaf || index - m_fingerBase >= static_cast<size_t>(leaf->n)) {
      if (leaf && leaf->next && index == m_fingerBase + static_cast<size_t>(leaf->n)) {
        m_fingerBase += static_cast<size_t>(leaf->n);
        leaf = leaf->next;
      } else {
        leaf = LeafOf(index, &m_fingerBase);
      }
      m_finger = leaf;
    }
    return leaf->items[index - m_fingerBase];
  }

  template <typename Self>
  static auto IterAtOf(Self* self, size_t index) {
    using It = Iter<std::is_const_v<Self>>;
    if (index >= self->m_size) return It(self, self->m_size, nullptr, 0);
    size_t base = 0;
    S_Leaf* leaf = self->LeafOf(index, &base);
    return It(self, index, leaf, static_cast<int>(index - base));
  }
  iterator IterAt(size_t index) { return IterAtOf(this, index); }
  const_iterator IterAt(size_t index) const { return IterAtOf(this, index); }

  static size_t Sum(const S_Inner* inner) {
    size_t sum = 0;
    for (int i = 0; i < inner->n; ++i) sum += inner->counts[i];
    return sum;
  }

  static void PutItem(S_Leaf* leaf, int pos, const T& value) {
    for (int i = leaf->n; i > pos; --i) leaf->items[i] = std::move(leaf->items[i - 1]);
    leaf->items[pos] = value;
    ++leaf->n;
  }

  static void PutKid(S_Inner* inner, int pos, void* kid, size_t count) {
    for (int i = inner->n; i > pos; --i) {
      inner->kids[i] = inner->kids[i - 1];
      inner->counts[i] = inner->counts[i - 1];
    }
    inner->kids[pos] = kid;
    inner->counts[pos] = count;
    ++inner->n;
  }

  static void TakeKid(S_Inner* inner, int pos) {
    for (int i = pos; i + 1 < inner->n; ++i) {
      inner->kids[i] = inner->kids[i + 1];
      inner->counts[i] = inner->counts[i + 1];
    }
    --inner->n;
  }

  // index in [0, size].
  void InsertAtIndex(size_t index, const T& value) {
    m_finger = nullptr;
    if (!m_root) {
      m_root = new S_Leaf;
      m_height = 0;
    }
    S_Inner* path[kMaxDepth];
    int slot[kMaxDepth];
    void* node = m_root;
    for (int level = 0; level < m_height; ++level) {
      S_Inner* inner = AsInner(node);
      int c = 0;
      while (c < inner->n - 1 && index > inner->counts[c]) index -= inner->counts[c++];
      ++inner->counts[c];
      path[level] = inner;
      slot[level] = c;
      node = inner->kids[c];
    }
    S_Leaf* leaf = AsLeaf(node);
    const int pos = static_cast<int>(index);
    ++m_size;
    if (leaf->n < kLeafCap) {
      PutItem(leaf, pos, value);
      return;
    }
    // A full leaf splits in halves, and the new right half joins the
    // parent after it.
    auto* right = new S_Leaf;
    const int half = kLeafCap / 2;
    for (int i = half; i < kLeafCap; ++i) right->items[i - half] = std::move(leaf->items[i]);
    right->n = kLeafCap - half;
    leaf->n = half;
    right->next = leaf->next;
    leaf->next = right;
    if (pos <= half) {
      PutItem(leaf, pos, value);
    } else {
      PutItem(right, pos - half, value);
    }
    AddSibling(path, slot, m_height, leaf, static_cast<size_t>(leaf->n), right,
               static_cast<size_t>(right->n));
  }

  // The node at `depth` (the child slot[depth - 1] of path[depth - 1], or
  // the root at depth 0) was split into left and right: right joins the
  // parent after left, splitting the parent in turn when it is full.
  void AddSibling(S_Inner** path, const int* slot, int depth, void* left, size_t leftCount,
                  void* right, size_t rightCount) {
    for (;;) {
      if (depth == 0) {
        auto* root = new S_Inner;
        root->n = 2;
        root->kids[0] = left;
        root->counts[0] = leftCount;
        root->kids[1] = right;
        root->counts[1] = rightCount;
        m_root = root;
        ++m_height;
        return;
      }
      S_Inner* parent = path[depth - 1];
      const int c = slot[depth - 1];
      parent->counts[c] = leftCount;
      if (parent->n < kInnerCap) {
        PutKid(parent, c + 1, right, rightCount);
        return;
      }
      auto* sibling = new S_Inner;
      const int half = kInnerCap / 2;
      for (int i = half; i < kInnerCap; ++i) {
        sibling->kids[i - half] = parent->kids[i];
        sibling->counts[i - half] = parent->counts[i];
      }
      sibling->n = kInnerCap - half;
      parent->n = half;
      if (c + 1 <= half) {
        PutKid(parent, c + 1, right, rightCount);
      } else {
        PutKid(sibling, c + 1 - half, right, rightCount);
      }
      left = parent;
      leftCount = Sum(parent);
      right = sibling;
      rightCount = Sum(sibling);
      --depth;
    }
  }

  // index in [0, size).
  void EraseAtIndex(size_t index) {
    m_finger = nullptr;
    S_Inner* path[kMaxDepth];
    int slot[kMaxDepth];
    void* node = m_root;
    for (int level = 0; level < m_height; ++level) {
      S_Inner* inner = AsInner(node);
      int c = 0;
      while (c < inner->n - 1 && index >= inner->counts[c]) index -= inner->counts[c++];
      --inner->counts[c];
      path[level] = inner;
      slot[level] = c;
      node = inner->kids[c];
    }
    S_Leaf* leaf = AsLeaf(node);
    for (int i = static_cast<int>(index); i + 1 < leaf->n; ++i) {
      leaf->items[i] = std::move(leaf->items[i + 1]);
    }
    leaf->items[leaf->n - 1] = T{};
    --leaf->n;
    if (--m_size == 0) {
      clear();
      return;
    }
    Rebalance(path, slot);
  }

  // After an erasure below path: a node that fell under a quarter of its
  // capacity merges with a neighbour when both fit in one node, or shares
  // the neighbour's entries evenly otherwise; a merge may leave the parent
  // short in turn. A root with a single child gives way to that child.
  void Rebalance(S_Inner** path, const int* slot) {
    for (int depth = m_height; depth > 0; --depth) {
      S_Inner* parent = path[depth - 1];
      const int c = slot[depth - 1];
      const bool leaves = depth == m_height;
      const int n = leaves ? AsLeaf(parent->kids[c])->n : AsInner(parent->kids[c])->n;
      if (n >= (leaves ? kLeafCap : kInnerCap) / 4 || parent->n < 2) break;
      const int left = c + 1 < parent->n ? c : c - 1;
      const bool merged = leaves ? JoinLeaves(parent, left) : JoinInners(parent, left);
      if (!merged) break;
    }
    while (m_height > 0 && AsInner(m_root)->n == 1) {
      S_Inner* old = AsInner(m_root);
      m_root = old->kids[0];
      delete old;
      --m_height;
    }
  }

  // Merges or evens out the leaves at i and i + 1 of the parent; true when
  // they were merged (the parent lost a child).
  static bool JoinLeaves(S_Inner* parent, int i) {
    S_Leaf* a = AsLeaf(parent->kids[i]);
    S_Leaf* b = AsLeaf(parent->kids[i + 1]);
    const int total = a->n + b->n;
    if (total <= kLeafCap) {
      for (int k = 0; k < b->n; ++k) a->items[a->n + k] = std::move(b->items[k]);
      a->n = total;
      a->next = b->next;
      parent->counts[i] = static_cast<size_t>(total);
      TakeKid(parent, i + 1);
      delete b;
      return true;
    }
    const int leftWants = total / 2;
    if (a->n < leftWants) {
      const int move = leftWants - a->n;
      for (int k = 0; k < move; ++k) a->items[a->n + k] = std::move(b->items[k]);
      for (int k = move; k < b->n; ++k) b->items[k - move] = std::move(b->items[k]);
      for (int k = b->n - move; k < b->n; ++k) b->items[k] = T{};
      a->n += move;
      b->n -= move;
    } else {
      const int move = a->n - leftWants;
      for (int k = b->n - 1; k >= 0; --k) b->items[k + move] = std::move(b->items[k]);
      for (int k = 0; k < move; ++k) b->items[k] = std::move(a->items[leftWants + k]);
      for (int k = leftWants; k < a->n; ++k) a->items[k] = T{};
      a->n -= move;
      b->n += move;
    }
    parent->counts[i] = static_cast<size_t>(a->n);
    parent->counts[i + 1] = static_cast<size_t>(b->n);
    return false;
  }

  // The same for two inner nodes.
  static bool JoinInners(S_Inner* parent, int i) {
    S_Inner* a = AsInner(parent->kids[i]);
    S_Inner* b = AsInner(parent->kids[i + 1]);
    const int total = a->n + b->n;
    if (total <= kInnerCap) {
      for (int k = 0; k < b->n; ++k) {
        a->kids[a->n + k] = b->kids[k];
        a->counts[a->n + k] = b->counts[k];
      }
      a->n = total;
      parent->counts[i] += parent->counts[i + 1];
      TakeKid(parent, i + 1);
      delete b;
      return true;
    }
    const int leftWants = total / 2;
    if (a->n < leftWants) {
      const int move = leftWants - a->n;
      for (int k = 0; k < move; ++k) {
        a->kids[a->n + k] = b->kids[k];
        a->counts[a->n + k] = b->counts[k];
      }
      for (int k = move; k < b->n; ++k) {
        b->kids[k - move] = b->kids[k];
        b->counts[k - move] = b->counts[k];
      }
      a->n += move;
      b->n -= move;
    } else {
      const int move = a->n - leftWants;
      for (int k = b->n - 1; k >= 0; --k) {
        b->kids[k + move] = b->kids[k];
        b->counts[k + move] = b->counts[k];
      }
      for (int k = 0; k < move; ++k) {
        b->kids[k] = a->kids[leftWants + k];
        b->counts[k] = a->counts[leftWants + k];
      }
      a->n -= move;
      b->n += move;
    }
    parent->counts[i] = Sum(a);
    parent->counts[i + 1] = Sum(b);
    return false;
  }

  void* m_root = nullptr;
  // Inner levels above the leaves (0: the root is a leaf).
  int m_height = 0;
  size_t m_size = 0;
  // The leaf of the last read and the index of its first value.
  mutable S_Leaf* m_finger = nullptr;
  mutable size_t m_fingerBase = 0;
};

// The halving step of a sorted insertion: for a key above the key at low
// and not above the key at high (low < high), the index in (low, high] of
// the first entry whose key is not smaller. keyAt(i) gives the key of the
// entry at index i.
template <typename KeyAt>
int32_t PrjStatBisect(const char* key, int32_t low, int32_t high, KeyAt keyAt) {
  while (high != low + 1) {
    int32_t mid = (low + high) / 2;
    if (platform::CompareNoCase(key, keyAt(mid)) > 0) {
      low = mid;
    } else {
      high = mid;
    }
  }
  return high;
}

// Where a list of count entries kept ascending by key places an entry of
// this key: before the first entry whose key is not smaller. A key not
// above the first entry's goes to the front, a key above the last entry's
// to the end, any other between them by halving.
template <typename KeyAt>
int32_t PrjStatInsertIndex(const char* key, int32_t count, KeyAt keyAt) {
  if (count == 0 || platform::CompareNoCase(key, keyAt(0)) <= 0) return 0;
  if (platform::CompareNoCase(key, keyAt(count - 1)) > 0) return count;
  return PrjStatBisect(key, 0, count - 1, keyAt);
}

// The look-up's lower bound: the index of the first of count entries whose
// key is not below the text.
template <typename KeyAt>
int32_t PrjStatLowerBound(const char* text, int32_t count, KeyAt keyAt) {
  int32_t lo = 0;
  int32_t hi = count;
  while (lo < hi) {
    int32_t mid = lo + (hi - lo) / 2;
    if (platform::CompareNoCase(keyAt(mid), text) < 0) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return lo;
}
