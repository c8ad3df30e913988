/*
 * Implements table-driven late binding: members are found by case-insensitive name or by id with a
 * linear scan, DispatchInvoke checks the DISPPARAMS shape and calls the member's invoker, and
 * invokers use Bind, BindPutValue or CheckNoArguments to turn rgvarg into typed values. A member's
 * own failure travels through the thread's error object into EXCEPINFO.
 */
#include "platform/DispatchTable.h"

#include <string_view>

#include "platform/ComPtr.h"

namespace platform {
namespace {

// Folds ASCII letters only; other characters must match exactly.
char16_t Lower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

// Equal only when both strings end together, so "play" matches "Play" but not "Playing".
bool SameName(const char16_t* a, const OLECHAR* wide) {
  const char16_t* b = AsUtf16(wide);
  for (; *a && *b; ++a, ++b) {
    if (Lower(*a) != Lower(*b)) return false;
  }
  return *a == *b;
}

const DispMember* Find(std::span<const DispMember> members, DISPID id) {
  for (const DispMember& m : members) {
    if (m.id == id) return &m;
  }
  return nullptr;
}

// An omitted optional argument arrives as VT_ERROR carrying DISP_E_PARAMNOTFOUND.
bool IsMissing(const VARIANT& v) { return v.vt == VT_ERROR && v.scode == DISP_E_PARAMNOTFOUND; }

void SetArgErr(DispCall& call, UINT index) {
  if (call.argErr) *call.argErr = index;
}

// GetErrorInfo hands over and clears the thread's error object; the strings copied out belong to
// the EXCEPINFO's receiver.
void FillExcepInfo(EXCEPINFO* info, HRESULT hr) {
  *info = EXCEPINFO{};
  info->scode = hr;
  ComPtr<IErrorInfo> error;
  if (GetErrorInfo(0, error.Put()) == S_OK && error) {
    error->GetSource(&info->bstrSource);
    error->GetDescription(&info->bstrDescription);
    error->GetHelpFile(&info->bstrHelpFile);
    error->GetHelpContext(&info->dwHelpContext);
  }
}

}  // namespace

HRESULT DispatchGetIDsOfNames(std::span<const DispMember> members, REFIID riid, LPOLESTR* names,
                              UINT count, DISPID* ids) {
  if (!(riid == IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
  if (count == 0) return S_OK;
  if (!names || !ids) return E_INVALIDARG;
  const DispMember* member = nullptr;
  for (const DispMember& m : members) {
    if (names[0] && SameName(m.name, names[0])) {
      member = &m;
      break;
    }
  }
  HRESULT hr = S_OK;
  // Every id is filled even on failure, DISPID_UNKNOWN for names not found.
  ids[0] = member ? member->id : DISPID_UNKNOWN;
  if (!member) hr = DISP_E_UNKNOWNNAME;
  for (UINT i = 1; i < count; ++i) {
    ids[i] = DISPID_UNKNOWN;
    if (member) {
      // No break, so with duplicate parameter names the last position wins; names {"Seek",
      // "frame"} with frame first give {Seek's id, 0}.
      for (size_t p = 0; p < member->params.size(); ++p) {
        if (names[i] && SameName(member->params[p].name, names[i])) {
          ids[i] = static_cast<DISPID>(p);
        }
      }
    }
    if (ids[i] == DISPID_UNKNOWN) hr = DISP_E_UNKNOWNNAME;
  }
  return hr;
}

HRESULT DispatchInvoke(std::span<const DispMember> members, void* self, DISPID id, REFIID riid,
                       WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* excepInfo,
                       UINT* argErr) {
  if (!(riid == IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
  const DispMember* member = Find(members, id);
  if (!member) return DISP_E_MEMBERNOTFOUND;
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  DispCall call{flags, params ? params : &none, result, argErr};
  // Rejecting more named than total arguments also keeps cArgs - cNamedArgs in Bind from wrapping
  // around.
  if ((call.params->cArgs && !call.params->rgvarg) ||
      (call.params->cNamedArgs && !call.params->rgdispidNamedArgs) ||
      call.params->cNamedArgs > call.params->cArgs) {
    return E_INVALIDARG;
  }
  // Set first so a failing member leaves VT_EMPTY.
  if (result) VariantInit(result);
  const HRESULT hr = member->invoke(self, call);
  // Binding failures return as they are; only a failure after memberCalled, with an EXCEPINFO to
  // fill, becomes DISP_E_EXCEPTION.
  if (FAILED(hr) && call.memberCalled && excepInfo) {
    FillExcepInfo(excepInfo, hr);
    return DISP_E_EXCEPTION;
  }
  return hr;
}

DispArguments::~DispArguments() {
  for (VARIANT& v : args_) VariantClear(&v);
}

HRESULT DispArguments::Bind(std::span<const DispParam> declared, DispCall& call) {
  const DISPPARAMS& p = *call.params;
  if (p.cArgs > declared.size()) return DISP_E_BADPARAMCOUNT;
  const UINT positional = p.cArgs - p.cNamedArgs;
  // Where each declared parameter's argument sits in rgvarg, if anywhere.
  std::vector<int> source(declared.size(), -1);
  // rgvarg holds arguments in reverse, named ones first: with cArgs 3 and cNamedArgs 1, parameters
  // 0 and 1 come from rgvarg[2] and rgvarg[1], the named one from rgvarg[0].
  for (UINT k = 0; k < positional; ++k) source[k] = static_cast<int>(p.cArgs - 1 - k);
  for (UINT i = 0; i < p.cNamedArgs; ++i) {
    const DISPID named = p.rgdispidNamedArgs[i];
    // An out-of-range id or one naming an already filled parameter fails, with argErr set to that
    // argument's index in rgvarg.
    if (named < 0 || static_cast<size_t>(named) >= declared.size() || source[named] >= 0) {
      SetArgErr(call, i);
      return DISP_E_PARAMNOTFOUND;
    }
    source[named] = static_cast<int>(i);
  }
  args_.resize(declared.size());
  // Every slot is initialised before coercion so the destructor can clear them even when binding
  // stops partway.
  for (VARIANT& v : args_) VariantInit(&v);
  for (size_t k = 0; k < declared.size(); ++k) {
    const DispParam& param = declared[k];
    if (source[k] < 0 || IsMissing(p.rgvarg[source[k]])) {
      if (!param.optional) return DISP_E_PARAMNOTOPTIONAL;
      // The default is held as VT_I4 and coerced to the declared type like a passed argument.
      VARIANT fallback;
      VariantInit(&fallback);
      fallback.vt = VT_I4;
      fallback.lVal = param.defaultValue;
      const HRESULT hr = VariantChangeType(&args_[k], &fallback, 0, param.type);
      if (FAILED(hr)) return hr;
      continue;
    }
    const HRESULT hr = VariantChangeType(&args_[k], &p.rgvarg[source[k]], 0, param.type);
    if (FAILED(hr)) {
      // argErr gets the position in rgvarg, not the declared index.
      SetArgErr(call, static_cast<UINT>(source[k]));
      return hr;
    }
  }
  return S_OK;
}

HRESULT BindPutValue(DispCall& call, VARTYPE vt, VARIANT& value) {
  // Initialised up front so the caller can clear it whatever the outcome.
  VariantInit(&value);
  const DISPPARAMS& p = *call.params;
  if (p.cArgs != 1) return DISP_E_BADPARAMCOUNT;
  // A put must carry its single value as the DISPID_PROPERTYPUT named argument.
  if (p.cNamedArgs != 1 || p.rgdispidNamedArgs[0] != DISPID_PROPERTYPUT) {
    return DISP_E_PARAMNOTFOUND;
  }
  const HRESULT hr = VariantChangeType(&value, &p.rgvarg[0], 0, vt);
  if (FAILED(hr)) SetArgErr(call, 0);
  return hr;
}

HRESULT CheckNoArguments(const DispCall& call) {
  if (call.params->cNamedArgs) return DISP_E_NONAMEDARGS;
  if (call.params->cArgs) return DISP_E_BADPARAMCOUNT;
  return S_OK;
}

}  // namespace platform
