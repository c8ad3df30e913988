// An enumerator over a snapshot of referenced items (connections or connection points), so
// that advising or unadvising while a client enumerates does not disturb it.
#pragma once

#include <new>
#include <utility>
#include <vector>

#include "platform/ComInterfaces.h"

namespace platform {

inline IUnknown* ReferenceOf(const CONNECTDATA& item) { return item.pUnk; }
inline IUnknown* ReferenceOf(IConnectionPoint* item) { return item; }

template <typename IEnum, typename Item, const IID& Iid>
class EnumSnapshot final : public IEnum {
 public:
  // Takes a reference of its own on every item. Null when out of memory.
  static IEnum* Create(std::vector<Item> items, size_t position = 0) {
    auto* e = new (std::nothrow) EnumSnapshot;
    if (!e) return nullptr;
    e->items_ = std::move(items);
    e->position_ = position;
    for (const Item& item : e->items_) ReferenceOf(item)->AddRef();
    return e;
  }

  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    if (riid == IID_IUnknown || riid == Iid) {
      *ppv = static_cast<IEnum*>(this);
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++refs_; }
  STDMETHODIMP_(ULONG) Release() override {
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }

  // Hands out up to `count` items, each with a reference for the caller.
  STDMETHODIMP Next(ULONG count, Item* out, ULONG* fetched) override {
    if (!out || (count > 1 && !fetched)) return E_POINTER;
    ULONG n = 0;
    for (; n < count && position_ < items_.size(); ++n, ++position_) {
      out[n] = items_[position_];
      ReferenceOf(out[n])->AddRef();
    }
    if (fetched) *fetched = n;
    return n == count ? S_OK : S_FALSE;
  }
  STDMETHODIMP Skip(ULONG count) override {
    const size_t left = items_.size() - position_;
    position_ += count < left ? count : left;
    return count <= left ? S_OK : S_FALSE;
  }
  STDMETHODIMP Reset() override {
    position_ = 0;
    return S_OK;
  }
  STDMETHODIMP Clone(IEnum** out) override {
    if (!out) return E_POINTER;
    try {
      *out = Create(items_, position_);
    } catch (const std::bad_alloc&) {
      *out = nullptr;
    }
    return *out ? S_OK : E_OUTOFMEMORY;
  }

 private:
  EnumSnapshot() = default;
  ~EnumSnapshot() {
    for (const Item& item : items_) ReferenceOf(item)->Release();
  }

  ULONG refs_ = 1;
  std::vector<Item> items_;
  size_t position_ = 0;
};

}  // namespace platform
