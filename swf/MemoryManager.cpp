/*
 * Keeps every block on a doubly linked list of separately allocated records whose head is the
 * manager's `head_`. Each allocation is one malloc with a 16-byte prefix in front of the caller's
 * memory. The prefix holds a tag and a pointer back to the record, so any user address leads to
 * its record without searching. An attached object's block holds only a pointer to the object. A
 * MemBuffer and its manager can each release that block, and `record_` tells them which one does.
 */
#include "swf/MemoryManager.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "swf/Errors.h"

namespace swf {
namespace {

// Every block starts with this prefix; the record pointer is the word right before the
// caller's address. Padded to 16 bytes so user memory keeps malloc's alignment.
struct alignas(16) BlockPrefix {
  uint32_t tag;
  uint32_t reserved;
  BlockRecord* record;
};
static_assert(sizeof(BlockPrefix) == 16);
static_assert(offsetof(BlockPrefix, record) + sizeof(BlockRecord*) == sizeof(BlockPrefix));

BlockPrefix* PrefixOf(const void* user) {
  return reinterpret_cast<BlockPrefix*>(const_cast<char*>(static_cast<const char*>(user)) -
                                        sizeof(BlockPrefix));
}

void* UserOf(BlockPrefix* prefix) { return reinterpret_cast<char*>(prefix) + sizeof(BlockPrefix); }

// Works without a manager reference: when the record heads the list, `owner` points at the head
// pointer itself. Clearing the links makes a second unlink start from a detached state.
void Unlink(BlockRecord* record) {
  if (record->previous) {
    record->previous->next = record->next;
  } else {
    *record->owner = record->next;
  }
  if (record->next) record->next->previous = record->previous;
  record->next = record->previous = nullptr;
}

// New records go to the front, so the manager's destructor releases the newest block first.
void LinkFront(BlockRecord** head, BlockRecord* record) {
  record->owner = head;
  record->previous = nullptr;
  record->next = *head;
  if (*head) (*head)->previous = record;
  *head = record;
}

}  // namespace

MemBuffer::~MemBuffer() {
  if (BlockRecord* record = record_) {
    record_ = nullptr;
    Unlink(record);
    // The record's `user` is the slot holding this object's pointer. Freeing its prefix and
    // deleting the record leaves the manager's list without this object.
    std::free(PrefixOf(record->user));
    delete record;
  }
}

MemoryManager::~MemoryManager() {
  // Deleting an object may release other blocks of this manager, so re-read the head.
  while (BlockRecord* record = head_) {
    Unlink(record);
    BlockPrefix* prefix = PrefixOf(record->user);
    // Only object blocks hold a MemBuffer pointer; raw blocks are just freed below.
    if (prefix->tag == kObjectTag) {
      auto* object = *static_cast<MemBuffer**>(record->user);
      // `record_` is cleared before the delete, so the object's destructor skips its own unlink
      // and free of the prefix this loop frees next.
      if (object && object->record_) {
        object->record_ = nullptr;
        delete object;
      }
    }
    std::free(prefix);
    delete record;
  }
}

void* MemoryManager::AllocateBlock(size_t size, const char* description) {
  return NewBlock(kRawTag, size, size, description);
}

void* MemoryManager::NewBlock(uint32_t tag, size_t payload, size_t size,
                              const char* description) {
  // Keeps `sizeof(BlockPrefix) + payload` from wrapping around to a small malloc.
  if (payload > SIZE_MAX - sizeof(BlockPrefix)) Raise(kErrOutOfMemory);
  auto* record = new (std::nothrow) BlockRecord;
  if (!record) Raise(kErrOutOfMemory);
  auto* prefix = static_cast<BlockPrefix*>(std::malloc(sizeof(BlockPrefix) + payload));
  if (!prefix) {
    // On failure nothing is left allocated or listed.
    delete record;
    Raise(kErrOutOfMemory);
  }
  prefix->tag = tag;
  prefix->reserved = 0;
  prefix->record = record;
  record->description = description;
  record->size = size;
  record->user = UserOf(prefix);
  LinkFront(&head_, record);
  return record->user;
}

void* MemoryManager::ResizeBlock(void* block, size_t size, const char* description) {
  if (!block) return size ? AllocateBlock(size, description) : nullptr;
  if (size == 0) {
    FreeBlock(block);
    return nullptr;
  }
  if (size > SIZE_MAX - sizeof(BlockPrefix)) Raise(kErrOutOfMemory);
  // realloc may move the prefix, but the record is a separate allocation, so the list links stay
  // valid and only `user` is refreshed.
  auto* grown = static_cast<BlockPrefix*>(std::realloc(PrefixOf(block), sizeof(BlockPrefix) + size));
  if (!grown) Raise(kErrOutOfMemory);
  BlockRecord* record = grown->record;
  record->size = size;
  record->user = UserOf(grown);
  record->description = description;
  return record->user;
}

void MemoryManager::FreeBlock(void* block) {
  if (!block) return;
  BlockPrefix* prefix = PrefixOf(block);
  BlockRecord* record = prefix->record;
  Unlink(record);
  std::free(prefix);
  delete record;
}

void MemoryManager::AttachMemBuffer(MemBuffer* object, size_t size, const char* description) {
  if (!object) Raise(kErrOutOfMemory);
  void* slot;
  try {
    // The payload is one pointer wide; `size` is only the figure recorded for diagnostics.
    slot = NewBlock(kObjectTag, sizeof(MemBuffer*), size, description);
  } catch (...) {
    // Deleted here so a caller passing `new T` straight in does not leak when the block cannot be
    // made.
    delete object;
    throw;
  }
  *static_cast<MemBuffer**>(slot) = object;
  object->record_ = PrefixOf(slot)->record;
}

char* MemoryManager::StrDup(const char* text) {
  const size_t length = text ? std::strlen(text) : 0;
  // One byte more for the terminator: "ab" takes a 3-byte block, and a null text a 1-byte block
  // holding 0.
  auto* copy = static_cast<char*>(AllocateBlock(length + 1, "StrDup() -- duplication of a string"));
  if (length) std::memcpy(copy, text, length);
  copy[length] = 0;
  return copy;
}

void MemoryManager::ReplaceString(char*& slot, const char* text) {
  char* copy = text ? StrDup(text) : nullptr;
  FreeBlock(slot);
  slot = copy;
}

char16_t* MemoryManager::StrDup(const char16_t* text) {
  size_t length = 0;
  if (text) {
    while (text[length]) ++length;
  }
  auto* copy = static_cast<char16_t*>(
      AllocateBlock(2 * length + 2, "StrDup() -- duplication of a string"));
  if (length) std::memcpy(copy, text, 2 * length);
  copy[length] = 0;
  return copy;
}

size_t MemoryManager::BlockCount() const {
  size_t count = 0;
  for (const BlockRecord* r = head_; r; r = r->next) ++count;
  return count;
}

size_t MemoryManager::BlockSize(const void* block) {
  // Static because the prefix alone leads to the record, whichever manager made the block.
  return block ? PrefixOf(block)->record->size : 0;
}

}  // namespace swf
