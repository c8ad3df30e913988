// Small integer-keyed map of owned values: 17 buckets, key mod 17, newest node first.
#pragma once

#include <cstdint>
#include <memory>

template <typename T>
class CHashTable {
 public:
  static constexpr unsigned kBuckets = 17;

  CHashTable() = default;
  CHashTable(const CHashTable&) = delete;
  CHashTable& operator=(const CHashTable&) = delete;
  ~CHashTable() { Clear(); }

  // Prepends a node; a null value is ignored. An older node with the same key stays but is
  // shadowed by the new one.
  void Insert(uint32_t key, std::unique_ptr<T> value) {
    if (!value) return;
    Node*& head = buckets_[key % kBuckets];
    head = new Node{key, std::move(value), head};
  }

  // Replaces the value of the first node with this key, or inserts.
  void Set(uint32_t key, std::unique_ptr<T> value) {
    if (Node* node = FindNode(key)) {
      node->value = std::move(value);
      return;
    }
    Insert(key, std::move(value));
  }

  T* Find(uint32_t key) const {
    Node* node = FindNode(key);
    return node ? node->value.get() : nullptr;
  }

  bool Empty() const {
    for (const Node* head : buckets_) {
      if (head) return false;
    }
    return true;
  }

  void Clear() {
    for (Node*& head : buckets_) {
      while (Node* node = head) {
        head = node->next;
        delete node;
      }
    }
  }

 private:
  struct Node {
    uint32_t key;
    std::unique_ptr<T> value;
    Node* next;
  };

  Node* FindNode(uint32_t key) const {
    for (Node* node = buckets_[key % kBuckets]; node; node = node->next) {
      if (node->key == key) return node;
    }
    return nullptr;
  }

  Node* buckets_[kBuckets] = {};
};
