// Ownership of the model's memory: every block and attached object a manager hands out is
// listed, and released when the manager is destroyed, so deleting the root of a movie model
// tears the whole model down.
#pragma once

#include <cstddef>
#include <cstdint>

namespace swf {

struct BlockRecord {
  BlockRecord** owner = nullptr;  // the owning manager's list head
  BlockRecord* next = nullptr;
  BlockRecord* previous = nullptr;
  const char* description = nullptr;  // constant text, diagnostics only
  size_t size = 0;
  void* user = nullptr;
};

// Base of everything a manager can own as an object. Deleting an attached object directly
// detaches it, so its manager will not delete it again.
class MemBuffer {
 public:
  MemBuffer() = default;
  MemBuffer(const MemBuffer&) = delete;
  MemBuffer& operator=(const MemBuffer&) = delete;
  virtual ~MemBuffer();

  BlockRecord* Record() const { return record_; }

 private:
  friend class MemoryManager;
  BlockRecord* record_ = nullptr;
};

// Element type of the model's containers and base of every item record.
class ItemBase : public MemBuffer {
 public:
  ~ItemBase() override = default;
};

class MemoryManager {
 public:
  static constexpr uint32_t kRawTag = 0x424C4F43;     // raw memory
  static constexpr uint32_t kObjectTag = 0x4F424A54;  // attached object

  MemoryManager() = default;
  MemoryManager(const MemoryManager&) = delete;
  MemoryManager& operator=(const MemoryManager&) = delete;
  virtual ~MemoryManager();

  // size usable bytes, contents undefined. Throws error 5 when memory runs out.
  void* AllocateBlock(size_t size, const char* description);
  // realloc with the manager's rules: (null, 0) -> null; (p, 0) frees p. On failure the old
  // block stays valid and error 5 is thrown.
  void* ResizeBlock(void* block, size_t size, const char* description);
  void FreeBlock(void* block);
  template <typename T>
  void FreeBlockAndClear(T*& block) {
    FreeBlock(block);
    block = nullptr;
  }

  // Takes ownership of a heap object; a null object raises error 5, so `new` may be passed
  // straight in. Returns the object.
  template <typename T>
  T* AttachObject(T* object, size_t size = sizeof(T), const char* description = "object") {
    AttachMemBuffer(object, size, description);
    return object;
  }

  // Copies in blocks of this manager; a null text yields an empty string.
  char* StrDup(const char* text);
  char16_t* StrDup(const char16_t* text);
  // Puts a copy of `text` (null stays null) in `slot`, freeing the block it held; the copy
  // is made first, so a failure leaves the old string in place.
  void ReplaceString(char*& slot, const char* text);

  // Number of live blocks and objects (diagnostics and tests).
  size_t BlockCount() const;

  // Size of a block handed out by any manager.
  static size_t BlockSize(const void* block);

 private:
  void AttachMemBuffer(MemBuffer* object, size_t size, const char* description);
  // A block of `payload` bytes after the prefix, listed with `size` for diagnostics.
  void* NewBlock(uint32_t tag, size_t payload, size_t size, const char* description);
  BlockRecord* head_ = nullptr;
};

}  // namespace swf
