// Late binding from a table of members, in place of the type-library driven dispatch that
// Windows offers: names to dispatch ids (case-insensitive, with parameter names), argument
// binding in declaration order with coercion and optional defaults, property get and put,
// and member failures turned into exception information.
#pragma once

#include <cstddef>
#include <span>
#include <type_traits>
#include <vector>

#include "platform/ComInterfaces.h"

namespace platform {

struct DispParam {
  const char16_t* name;
  VARTYPE type;
  bool optional = false;
  LONG defaultValue = 0;  // used when an optional argument is missing
};

struct DispCall {
  WORD flags;
  DISPPARAMS* params;
  VARIANT* result;  // may be null
  UINT* argErr;     // may be null
  // Set just before the typed member runs, so that its failure is told from a binding one.
  bool memberCalled = false;
};

// `self` is the interface pointer the table belongs to.
using DispInvoker = HRESULT (*)(void* self, DispCall& call);

struct DispMember {
  const char16_t* name;
  DISPID id;
  DispInvoker invoke;
  std::span<const DispParam> params = {};
  VARTYPE type = VT_EMPTY;  // a property's type (see Property); VT_EMPTY for a method
};

// The first name is a member, the others its parameters (ids are their positions).
HRESULT DispatchGetIDsOfNames(std::span<const DispMember> members, REFIID riid, LPOLESTR* names,
                              UINT count, DISPID* ids);

// Runs member `id`. A failing member's error object fills `excepInfo` (when given), and the
// call then returns DISP_E_EXCEPTION.
HRESULT DispatchInvoke(std::span<const DispMember> members, void* self, DISPID id, REFIID riid,
                       WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* excepInfo,
                       UINT* argErr);

// The arguments of a method call in declaration order, each coerced to its declared type.
class DispArguments {
 public:
  DispArguments() = default;
  DispArguments(const DispArguments&) = delete;
  DispArguments& operator=(const DispArguments&) = delete;
  ~DispArguments();

  HRESULT Bind(std::span<const DispParam> declared, DispCall& call);
  VARIANT& operator[](size_t i) { return args_[i]; }

 private:
  std::vector<VARIANT> args_;
};

// The value of a property put: exactly one argument, named DISPID_PROPERTYPUT.
HRESULT BindPutValue(DispCall& call, VARTYPE vt, VARIANT& value);
// A property get takes no arguments.
HRESULT CheckNoArguments(const DispCall& call);

namespace detail {

template <typename>
struct Getter;
template <typename I, typename T>
struct Getter<HRESULT (I::*)(T*)> {
  using Interface = I;
};

template <VARTYPE Vt>
auto& Slot(VARIANT& v) {
  if constexpr (Vt == VT_I4) {
    return v.lVal;
  } else if constexpr (Vt == VT_I2) {
    return v.iVal;
  } else if constexpr (Vt == VT_BOOL) {
    return v.boolVal;
  } else if constexpr (Vt == VT_BSTR) {
    return v.bstrVal;
  } else if constexpr (Vt == VT_R8) {
    return v.dblVal;
  } else {
    static_assert(Vt == VT_UI1, "unsupported property type");
    return v.bVal;
  }
}

}  // namespace detail

// A property of type `Vt` with typed accessors; `Put` is nullptr for a read-only one.
template <VARTYPE Vt, auto Get, auto Put = nullptr>
HRESULT PropertyInvoker(void* self, DispCall& call) {
  auto* object = static_cast<typename detail::Getter<decltype(Get)>::Interface*>(self);
  if (call.flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
    if constexpr (std::is_same_v<decltype(Put), std::nullptr_t>) {
      return DISP_E_MEMBERNOTFOUND;
    } else {
      // Only objects are put by reference.
      if (!(call.flags & DISPATCH_PROPERTYPUT)) return DISP_E_MEMBERNOTFOUND;
      VARIANT value;
      HRESULT hr = BindPutValue(call, Vt, value);
      if (FAILED(hr)) return hr;
      call.memberCalled = true;
      hr = (object->*Put)(detail::Slot<Vt>(value));
      VariantClear(&value);
      return hr;
    }
  }
  if (!(call.flags & (DISPATCH_PROPERTYGET | DISPATCH_METHOD))) return DISP_E_MEMBERNOTFOUND;
  HRESULT hr = CheckNoArguments(call);
  if (FAILED(hr)) return hr;
  VARIANT value;
  VariantInit(&value);
  call.memberCalled = true;
  hr = (object->*Get)(&detail::Slot<Vt>(value));
  if (FAILED(hr)) return hr;
  value.vt = Vt;
  if (call.result) {
    *call.result = value;
  } else {
    VariantClear(&value);
  }
  return S_OK;
}

// The member for a property of type `Vt`: its type is the one its invoker converts to, so
// that whoever reads the table (the rules engine) sees what late binding hands out.
template <VARTYPE Vt, auto Get, auto Put = nullptr>
constexpr DispMember Property(const char16_t* name, DISPID id) {
  return {name, id, &PropertyInvoker<Vt, Get, Put>, {}, Vt};
}

}  // namespace platform
