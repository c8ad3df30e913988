// Owning holders for interface pointers and automation strings, so that every early return
// and every exception releases what it holds.
#pragma once

#include <string_view>
#include <utility>

#include "platform/ComInterfaces.h"

namespace platform {

template <typename T>
class ComPtr {
 public:
  ComPtr() = default;
  // Takes a new reference to `p`.
  explicit ComPtr(T* p) : p_(p) {
    if (p_) p_->AddRef();
  }
  ComPtr(const ComPtr& other) : ComPtr(other.p_) {}
  ComPtr(ComPtr&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
  ComPtr& operator=(ComPtr other) noexcept {
    std::swap(p_, other.p_);
    return *this;
  }
  ~ComPtr() { Reset(); }

  // Adopts a reference the caller already owns.
  static ComPtr Attach(T* p) {
    ComPtr out;
    out.p_ = p;
    return out;
  }
  T* Detach() { return std::exchange(p_, nullptr); }
  void Reset() {
    if (T* p = std::exchange(p_, nullptr)) p->Release();
  }

  T* Get() const { return p_; }
  T* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }
  // For out parameters; drops what is held first.
  T** Put() {
    Reset();
    return &p_;
  }
  void** PutVoid() { return reinterpret_cast<void**>(Put()); }

  // QueryInterface into another holder.
  template <typename U>
  HRESULT As(REFIID iid, ComPtr<U>& out) const {
    if (!p_) return E_POINTER;
    return p_->QueryInterface(iid, out.PutVoid());
  }

 private:
  T* p_ = nullptr;
};

class BStr {
 public:
  BStr() = default;
  explicit BStr(const OLECHAR* text) : s_(SysAllocString(text)) {}
  BStr(const BStr&) = delete;
  BStr& operator=(const BStr&) = delete;
  BStr(BStr&& other) noexcept : s_(std::exchange(other.s_, nullptr)) {}
  BStr& operator=(BStr&& other) noexcept {
    std::swap(s_, other.s_);
    return *this;
  }
  ~BStr() { SysFreeString(s_); }

  static BStr Attach(BSTR s) {
    BStr out;
    out.s_ = s;
    return out;
  }
  BSTR Detach() { return std::exchange(s_, nullptr); }
  BSTR Get() const { return s_; }
  BSTR* Put() {
    SysFreeString(std::exchange(s_, nullptr));
    return &s_;
  }
  UINT Length() const { return SysStringLen(s_); }
  std::u16string_view View() const { return Utf16View(s_); }

 private:
  BSTR s_ = nullptr;
};

// A VARIANT cleared on scope exit.
class Variant {
 public:
  Variant() { VariantInit(&v_); }
  Variant(const Variant&) = delete;
  Variant& operator=(const Variant&) = delete;
  ~Variant() { VariantClear(&v_); }
  VARIANT* Ptr() { return &v_; }
  VARIANT* operator->() { return &v_; }
  const VARIANT& Get() const { return v_; }

 private:
  VARIANT v_;
};

}  // namespace platform
