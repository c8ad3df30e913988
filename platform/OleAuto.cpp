/*
 * Implements automation strings, variants and safe arrays for non-Windows builds. Strings and
 * array descriptors carry a hidden header just before the pointer handed out: the byte length for
 * a BSTR, and the element type for an array. BstrByteLength and ArrayVartype read these back.
 * VariantChangeType first reduces any source to a Scalar with ReadScalar, then Convert builds the
 * target through ToInteger, ToReal or ToText. VariantClear and VariantCopy release and duplicate
 * what a variant owns, and VariantChangeType relies on both.
 */
#include "platform/OleAuto.h"

#ifndef _WIN32

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "platform/ComInterfaces.h"
#include "platform/Encoding.h"

namespace {

// A BSTR is preceded by its length in bytes, as on Windows.
constexpr size_t kBstrPrefix = sizeof(uint32_t);

// Valid only for pointers from SysAllocStringLen: the length sits in the four bytes right before
// the first character.
uint32_t& BstrByteLength(BSTR text) {
  return *reinterpret_cast<uint32_t*>(reinterpret_cast<char*>(text) - kBstrPrefix);
}

// The element type is kept in front of the descriptor (FADF_HAVEVARTYPE); the header is
// padded so that the descriptor stays pointer-aligned.
constexpr size_t kArrayHeader = 16;

// Reads the type from the last four bytes of the 16-byte header, which only AllocateDescriptor
// provides.
VARTYPE& ArrayVartype(SAFEARRAY* psa) {
  return *reinterpret_cast<VARTYPE*>(reinterpret_cast<char*>(psa) - sizeof(uint32_t));
}

// Zero marks a type this layer cannot store in an array; SafeArrayCreate refuses those.
ULONG ElementSize(VARTYPE vt) {
  switch (vt) {
    case VT_I1:
    case VT_UI1:
      return 1;
    case VT_I2:
    case VT_UI2:
    case VT_BOOL:
      return 2;
    case VT_I4:
    case VT_UI4:
    case VT_INT:
    case VT_UINT:
    case VT_R4:
    case VT_ERROR:
      return 4;
    case VT_I8:
    case VT_UI8:
    case VT_R8:
    case VT_CY:
    case VT_DATE:
      return 8;
    default:
      return 0;  // not supported by this layer
  }
}

// The types VariantClear and VariantCopy know how to release or duplicate; any other type makes
// them return DISP_E_BADVARTYPE.
bool IsPlainType(VARTYPE vt) {
  switch (vt) {
    case VT_EMPTY:
    case VT_NULL:
    case VT_BSTR:
    case VT_DISPATCH:
    case VT_UNKNOWN:
      return true;
    default:
      return ElementSize(vt) != 0;
  }
}

// Total element count of an array, or false when it overflows.
bool CountElements(const SAFEARRAY* psa, uint64_t& count) {
  // The product is checked after each factor, so it never exceeds 64 bits; e.g. 70000 x 70000 =
  // 4.9e9 fails. Any zero extent gives 0.
  count = 1;
  for (USHORT d = 0; d < psa->cDims; ++d) {
    count *= psa->rgsabound[d].cElements;
    if (count > UINT32_MAX) return false;
  }
  return true;
}

SAFEARRAY* AllocateDescriptor(VARTYPE vt, UINT cDims) {
  // SAFEARRAY already holds one bound, so only cDims - 1 more are added; callers pass at least one
  // dimension. calloc leaves locks, data pointer and bounds at zero.
  const size_t size = kArrayHeader + sizeof(SAFEARRAY) + (cDims - 1) * sizeof(SAFEARRAYBOUND);
  auto* block = static_cast<char*>(std::calloc(1, size));
  if (!block) return nullptr;
  // The caller sees a pointer 16 bytes into the block; FreeDescriptor subtracts the same amount.
  auto* psa = reinterpret_cast<SAFEARRAY*>(block + kArrayHeader);
  psa->cDims = static_cast<USHORT>(cDims);
  psa->fFeatures = FADF_HAVEVARTYPE;
  psa->cbElements = ElementSize(vt);
  ArrayVartype(psa) = vt;
  return psa;
}

void FreeDescriptor(SAFEARRAY* psa) { std::free(reinterpret_cast<char*>(psa) - kArrayHeader); }

// A source value reduced to what the conversions need.
struct Scalar {
  // kind says which field holds the value; kNone marks a source type with no conversion.
  enum Kind { kEmpty, kInteger, kReal, kString, kNone } kind = kNone;
  int64_t integer = 0;
  double real = 0;
  // Remembers a VT_BOOL origin, so ToText can write True/False.
  bool isBool = false;
  BSTR text = nullptr;  // borrowed from the source
};

HRESULT ReadScalar(const VARIANT& v, Scalar& out) {
  const bool byref = (v.vt & VT_BYREF) != 0;
  const VARTYPE base = v.vt & ~VT_BYREF;
  // Rejects a null reference before anything dereferences it.
  if (byref && !v.byref) return E_INVALIDARG;
  // A VT_VARIANT is read only by reference, and only one level is followed.
  if (base == VT_VARIANT) {
    if (!byref) return DISP_E_BADVARTYPE;
    // A reference to a variant holds a value, not another reference to a variant; a
    // chain (or a variant pointing at itself) would recurse without end.
    if (v.pvarVal->vt == (VT_BYREF | VT_VARIANT)) return DISP_E_BADVARTYPE;
    return ReadScalar(*v.pvarVal, out);
  }
// Picks the stored value or the pointed-to one.
#define TALLIS_VALUE(field, pfield) (byref ? *v.pfield : v.field)
  switch (base) {
    case VT_EMPTY:
      out.kind = Scalar::kEmpty;
      return S_OK;
    case VT_I1:
      out.kind = Scalar::kInteger, out.integer = TALLIS_VALUE(cVal, pcVal);
      return S_OK;
    case VT_UI1:
      out.kind = Scalar::kInteger, out.integer = TALLIS_VALUE(bVal, pbVal);
      return S_OK;
    case VT_I2:
      out.kind = Scalar::kInteger, out.integer = TALLIS_VALUE(iVal, piVal);
      return S_OK;
    case VT_BOOL:
      out.kind = Scalar::kInteger, out.integer = TALLIS_VALUE(boolVal, pboolVal);
      out.isBool = true;
      return S_OK;
    case VT_UI2:
      out.kind = Scalar::kInteger, out.integer = TALLIS_VALUE(uiVal, puiVal);
      return S_OK;
    case VT_I4:
      out.kind = Scalar::kInteger, out.integer = TALLIS_VALUE(lVal, plVal);
      return S_OK;
    case VT_INT:
      out.kind = Scalar::kInteger, out.integer = TALLIS_VALUE(intVal, pintVal);
      return S_OK;
    case VT_UI4:
      out.kind = Scalar::kInteger, out.integer = TALLIS_VALUE(ulVal, pulVal);
      return S_OK;
    case VT_UINT:
      out.kind = Scalar::kInteger, out.integer = TALLIS_VALUE(uintVal, puintVal);
      return S_OK;
    case VT_I8:
      out.kind = Scalar::kInteger, out.integer = TALLIS_VALUE(llVal, pllVal);
      return S_OK;
    case VT_UI8: {
      // Values above INT64_MAX become reals; e.g. 2^64-1 is about 1.8e19, and ToInteger then
      // reports overflow for every integer target.
      const ULONGLONG u = TALLIS_VALUE(ullVal, pullVal);
      if (u > static_cast<ULONGLONG>(INT64_MAX)) {
        out.kind = Scalar::kReal, out.real = static_cast<double>(u);
      } else {
        out.kind = Scalar::kInteger, out.integer = static_cast<int64_t>(u);
      }
      return S_OK;
    }
    case VT_R4:
      out.kind = Scalar::kReal, out.real = TALLIS_VALUE(fltVal, pfltVal);
      return S_OK;
    case VT_R8:
      out.kind = Scalar::kReal, out.real = TALLIS_VALUE(dblVal, pdblVal);
      return S_OK;
    case VT_BSTR:
      // Borrowed, not copied: the text is valid only while the source variant holds it.
      out.kind = Scalar::kString, out.text = TALLIS_VALUE(bstrVal, pbstrVal);
      return S_OK;
    default:
      // VT_NULL, dates, currency, errors and objects land here. Every target except VT_EMPTY then
      // yields DISP_E_TYPEMISMATCH.
      out.kind = Scalar::kNone;
      return S_OK;
  }
#undef TALLIS_VALUE
}

// Reads a whole string as a number: optional blanks around a decimal number.
bool ParseNumber(BSTR text, double& value) {
  // Narrowed to UTF-8 so strtod can read it. A null BSTR becomes empty and fails the blank check.
  const std::string narrow =
      platform::Utf16ToUtf8(std::u16string_view(text ? text : u"", text ? SysStringLen(text) : 0));
  const char* begin = narrow.c_str();
  while (*begin == ' ' || *begin == '\t') ++begin;
  if (!*begin) return false;
  char* end = nullptr;
  // strtod also takes hexadecimal forms such as 0x10. Infinity and NaN parse but are refused by
  // the isfinite check.
  value = std::strtod(begin, &end);
  if (end == begin) return false;
  while (*end == ' ' || *end == '\t') ++end;
  // Only trailing blanks may follow; e.g. " 12.5 " succeeds, but "12abc" stops at 'a' and fails.
  return *end == 0 && std::isfinite(value);
}

// Folds only ASCII A-Z, so `word` must be lowercase.
bool EqualsIgnoringCase(BSTR text, const char16_t* word) {
  const UINT n = SysStringLen(text);
  if (n != std::char_traits<char16_t>::length(word)) return false;
  for (UINT i = 0; i < n; ++i) {
    char16_t c = text[i];
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    if (c != word[i]) return false;
  }
  return true;
}

// The source as an integer in [lo, hi]; reals round half to even as on Windows.
HRESULT ToInteger(const Scalar& s, int64_t lo, int64_t hi, int64_t& out) {
  double real = 0;
  switch (s.kind) {
    case Scalar::kEmpty:
      out = 0;
      return S_OK;
    case Scalar::kInteger:
      // Integers are range-checked exactly, without passing through double.
      if (s.integer < lo || s.integer > hi) return DISP_E_OVERFLOW;
      out = s.integer;
      return S_OK;
    case Scalar::kReal:
      real = s.real;
      break;
    case Scalar::kString:
      if (!ParseNumber(s.text, real)) return DISP_E_TYPEMISMATCH;
      break;
    default:
      return DISP_E_TYPEMISMATCH;
  }
  // Infinity or NaN from a real source reports overflow, not mismatch.
  if (!std::isfinite(real)) return DISP_E_OVERFLOW;
  // Under the default rounding mode, ties go to even; e.g. 2.5 gives 2 and 3.5 gives 4, and
  // "127.5" to VT_I1 rounds to 128 and overflows.
  const double rounded = std::nearbyint(real);
  if (rounded < static_cast<double>(lo) || rounded > static_cast<double>(hi)) {
    return DISP_E_OVERFLOW;
  }
  out = static_cast<int64_t>(rounded);
  return S_OK;
}

HRESULT ToReal(const Scalar& s, double& out) {
  switch (s.kind) {
    case Scalar::kEmpty:
      out = 0;
      return S_OK;
    case Scalar::kInteger:
      out = static_cast<double>(s.integer);
      return S_OK;
    case Scalar::kReal:
      out = s.real;
      return S_OK;
    case Scalar::kString:
      return ParseNumber(s.text, out) ? S_OK : DISP_E_TYPEMISMATCH;
    default:
      return DISP_E_TYPEMISMATCH;
  }
}

// Empty becomes a zero-length string. A string source is copied, and a null one becomes an
// allocated empty BSTR.
HRESULT ToText(const Scalar& s, USHORT flags, BSTR& out) {
  std::string text;
  switch (s.kind) {
    case Scalar::kEmpty:
      break;
    case Scalar::kInteger:
      if (s.isBool && (flags & VARIANT_ALPHABOOL)) {
        text = s.integer ? "True" : "False";
      } else {
        text = std::to_string(s.integer);
      }
      break;
    case Scalar::kReal: {
      char buffer[32];
      // Uses 15 significant digits, with an exponent once it reaches 15; e.g. 1/3 gives
      // "0.333333333333333" and 1e20 gives "1E+20".
      std::snprintf(buffer, sizeof buffer, "%.15G", s.real);
      text = buffer;
      break;
    }
    case Scalar::kString:
      out = SysAllocStringLen(s.text, SysStringLen(s.text));
      return out ? S_OK : E_OUTOFMEMORY;
    default:
      return DISP_E_TYPEMISMATCH;
  }
  // Widening each char is correct because printf and to_string output here is ASCII.
  const std::u16string wide(text.begin(), text.end());  // ASCII only
  out = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
  return out ? S_OK : E_OUTOFMEMORY;
}

HRESULT Convert(const Scalar& s, USHORT flags, VARTYPE vt, VARIANT& out) {
  int64_t integer = 0;
  double real = 0;
  HRESULT hr = S_OK;
  // Stores the result in hr so each case can return the failing code directly.
  auto integral = [&](int64_t lo, int64_t hi) { return hr = ToInteger(s, lo, hi, integer); };
  switch (vt) {
    case VT_EMPTY:
      break;
    case VT_I1:
      if (FAILED(integral(INT8_MIN, INT8_MAX))) return hr;
      out.cVal = static_cast<CHAR>(integer);
      break;
    case VT_UI1:
      if (FAILED(integral(0, UINT8_MAX))) return hr;
      out.bVal = static_cast<BYTE>(integer);
      break;
    case VT_I2:
      if (FAILED(integral(INT16_MIN, INT16_MAX))) return hr;
      out.iVal = static_cast<SHORT>(integer);
      break;
    case VT_UI2:
      if (FAILED(integral(0, UINT16_MAX))) return hr;
      out.uiVal = static_cast<USHORT>(integer);
      break;
    case VT_I4:
    case VT_INT:
      if (FAILED(integral(INT32_MIN, INT32_MAX))) return hr;
      out.lVal = static_cast<LONG>(integer);
      break;
    case VT_UI4:
    case VT_UINT:
      if (FAILED(integral(0, UINT32_MAX))) return hr;
      out.ulVal = static_cast<ULONG>(integer);
      break;
    case VT_I8:
      if (FAILED(integral(INT64_MIN, INT64_MAX))) return hr;
      out.llVal = integer;
      break;
    case VT_BOOL:
      // The words true and false in any ASCII case are tried before numbers. Other strings parse
      // as numbers, so " 2 " gives true and "0.0" gives false.
      if (s.kind == Scalar::kString && EqualsIgnoringCase(s.text, u"true")) {
        out.boolVal = VARIANT_TRUE;
      } else if (s.kind == Scalar::kString && EqualsIgnoringCase(s.text, u"false")) {
        out.boolVal = VARIANT_FALSE;
      } else {
        if (FAILED(hr = ToReal(s, real))) return hr;
        out.boolVal = real != 0 ? VARIANT_TRUE : VARIANT_FALSE;
      }
      break;
    case VT_R4:
      if (FAILED(hr = ToReal(s, real))) return hr;
      // Range check before narrowing; e.g. 1e39 overflows.
      if (std::fabs(real) > FLT_MAX) return DISP_E_OVERFLOW;
      out.fltVal = static_cast<FLOAT>(real);
      break;
    case VT_R8:
      if (FAILED(hr = ToReal(s, real))) return hr;
      out.dblVal = real;
      break;
    case VT_BSTR:
      if (FAILED(hr = ToText(s, flags, out.bstrVal))) return hr;
      break;
    default:
      return DISP_E_TYPEMISMATCH;
  }
  // vt is set only on success, so a failed conversion leaves `out` as its caller initialised it.
  out.vt = vt;
  return S_OK;
}

}  // namespace

BSTR SysAllocString(const OLECHAR* text) {
  if (!text) return nullptr;
  return SysAllocStringLen(text, static_cast<UINT>(std::char_traits<char16_t>::length(text)));
}

BSTR SysAllocStringLen(const OLECHAR* text, UINT length) {
  // Keeps prefix, characters and terminator within the 32-bit length field, so the longest string
  // is 2147483644 units.
  if (length > (UINT32_MAX - kBstrPrefix - sizeof(OLECHAR)) / sizeof(OLECHAR)) return nullptr;
  const size_t bytes = size_t{length} * sizeof(OLECHAR);
  // Layout: a four-byte byte count, the characters, then one zero unit.
  auto* block = static_cast<char*>(std::malloc(kBstrPrefix + bytes + sizeof(OLECHAR)));
  if (!block) return nullptr;
  auto* chars = reinterpret_cast<BSTR>(block + kBstrPrefix);
  if (text) {
    std::memcpy(chars, text, bytes);
  } else {
    // A null text gives a zero-filled string of the requested length.
    std::memset(chars, 0, bytes);
  }
  chars[length] = 0;
  // Stores bytes, not characters; SysStringLen divides by two.
  BstrByteLength(chars) = static_cast<uint32_t>(bytes);
  return chars;
}

void SysFreeString(BSTR text) {
  if (text) std::free(reinterpret_cast<char*>(text) - kBstrPrefix);
}

UINT SysStringLen(BSTR text) { return text ? BstrByteLength(text) / sizeof(OLECHAR) : 0; }

UINT SysStringByteLen(BSTR text) { return text ? BstrByteLength(text) : 0; }

void VariantInit(VARIANTARG* v) {
  // Zeroes the whole union, so pointer members read null afterwards.
  std::memset(v, 0, sizeof(VARIANT));
  v->vt = VT_EMPTY;
}

HRESULT VariantClear(VARIANTARG* v) {
  if (!v) return E_INVALIDARG;
  // A by-reference variant does not own its target, so it is only reset.
  if (!(v->vt & VT_BYREF)) {
    if (v->vt & VT_ARRAY) {
      if (v->parray) {
        const HRESULT hr = SafeArrayDestroy(v->parray);
        // A locked array stays in the variant, and the error is returned without resetting it.
        if (FAILED(hr)) return hr;
      }
    } else if (!IsPlainType(v->vt)) {
      return DISP_E_BADVARTYPE;
    } else if (v->vt == VT_BSTR) {
      SysFreeString(v->bstrVal);
    } else if ((v->vt == VT_DISPATCH || v->vt == VT_UNKNOWN) && v->punkVal) {
      v->punkVal->Release();
    }
  }
  VariantInit(v);
  return S_OK;
}

HRESULT VariantCopy(VARIANTARG* dest, const VARIANTARG* src) {
  if (!dest || !src) return E_INVALIDARG;
  // Copying onto itself would clear the source first.
  if (dest == src) return S_OK;
  // dest is emptied first; if a later step fails, dest is left VT_EMPTY.
  HRESULT hr = VariantClear(dest);
  if (FAILED(hr)) return hr;
  // A shallow copy whose owned parts are then duplicated or given an extra reference.
  VARIANT copy = *src;
  if (!(src->vt & VT_BYREF)) {
    if (src->vt & VT_ARRAY) {
      copy.parray = nullptr;
      if (src->parray && FAILED(hr = SafeArrayCopy(src->parray, &copy.parray))) return hr;
    } else if (!IsPlainType(src->vt)) {
      return DISP_E_BADVARTYPE;
    } else if (src->vt == VT_BSTR && src->bstrVal) {
      copy.bstrVal = SysAllocStringLen(src->bstrVal, SysStringLen(src->bstrVal));
      if (!copy.bstrVal) return E_OUTOFMEMORY;
    } else if ((src->vt == VT_DISPATCH || src->vt == VT_UNKNOWN) && src->punkVal) {
      src->punkVal->AddRef();
    }
  }
  *dest = copy;
  return S_OK;
}

HRESULT VariantChangeType(VARIANTARG* dest, const VARIANTARG* src, USHORT flags, VARTYPE vt) {
  if (!dest || !src) return E_INVALIDARG;
  VARIANT result;
  VariantInit(&result);
  HRESULT hr;
  // The same type is a plain copy, including arrays and by-reference variants.
  if (src->vt == vt) {
    hr = VariantCopy(&result, src);
  } else if ((vt & (VT_BYREF | VT_ARRAY)) || (src->vt & VT_ARRAY)) {
    hr = DISP_E_TYPEMISMATCH;
  } else {
    Scalar scalar;
    hr = ReadScalar(*src, scalar);
    if (SUCCEEDED(hr)) hr = Convert(scalar, flags, vt, result);
  }
  if (FAILED(hr)) return hr;
  // The source may be the destination; the result no longer depends on it.
  if (FAILED(hr = VariantClear(dest))) {
    // The converted value is freed, and dest keeps what it held.
    VariantClear(&result);
    return hr;
  }
  *dest = result;
  return S_OK;
}

SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT cDims, SAFEARRAYBOUND* rgsabound) {
  // Up to 60 dimensions, of element types with a known fixed size.
  if (cDims == 0 || cDims > 60 || !rgsabound || ElementSize(vt) == 0) return nullptr;
  SAFEARRAY* psa = AllocateDescriptor(vt, cDims);
  if (!psa) return nullptr;
  // Windows keeps the bounds with the last dimension first.
  for (UINT d = 0; d < cDims; ++d) psa->rgsabound[d] = rgsabound[cDims - 1 - d];
  uint64_t count = 0;
  // The data must also fit in 32-bit sizes; e.g. 2^30 eight-byte elements need 2^33 bytes and
  // fail.
  if (!CountElements(psa, count) || count * psa->cbElements > UINT32_MAX) {
    FreeDescriptor(psa);
    return nullptr;
  }
  // An empty array keeps pvData null from calloc.
  if (count) {
    psa->pvData = std::calloc(count, psa->cbElements);
    if (!psa->pvData) {
      FreeDescriptor(psa);
      return nullptr;
    }
  }
  return psa;
}

SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lLbound, ULONG cElements) {
  // SAFEARRAYBOUND stores the count before the lower bound.
  SAFEARRAYBOUND bound{cElements, lLbound};
  return SafeArrayCreate(vt, 1, &bound);
}

HRESULT SafeArrayDestroy(SAFEARRAY* psa) {
  if (!psa) return S_OK;
  // An array with any outstanding lock or access cannot be freed.
  if (psa->cLocks) return DISP_E_ARRAYISLOCKED;
  std::free(psa->pvData);
  FreeDescriptor(psa);
  return S_OK;
}

HRESULT SafeArrayLock(SAFEARRAY* psa) {
  if (!psa) return E_INVALIDARG;
  // Locks are capped at 0xFFFF even though cLocks is a ULONG here.
  if (psa->cLocks == 0xFFFF) return E_UNEXPECTED;
  ++psa->cLocks;
  return S_OK;
}

HRESULT SafeArrayUnlock(SAFEARRAY* psa) {
  if (!psa) return E_INVALIDARG;
  if (psa->cLocks == 0) return E_UNEXPECTED;
  --psa->cLocks;
  return S_OK;
}

HRESULT SafeArrayAccessData(SAFEARRAY* psa, void** ppvData) {
  if (!psa || !ppvData) return E_INVALIDARG;
  // Each access holds a lock, so it must be paired with SafeArrayUnaccessData before
  // SafeArrayDestroy succeeds.
  const HRESULT hr = SafeArrayLock(psa);
  if (FAILED(hr)) return hr;
  *ppvData = psa->pvData;
  return S_OK;
}

HRESULT SafeArrayUnaccessData(SAFEARRAY* psa) { return SafeArrayUnlock(psa); }

HRESULT SafeArrayCopy(SAFEARRAY* psa, SAFEARRAY** ppsaOut) {
  if (!ppsaOut) return E_INVALIDARG;
  *ppsaOut = nullptr;
  if (!psa) return S_OK;
  // Keeps the element type and bounds. Locks start at zero in the copy.
  SAFEARRAY* copy = AllocateDescriptor(ArrayVartype(psa), psa->cDims);
  if (!copy) return E_OUTOFMEMORY;
  for (USHORT d = 0; d < psa->cDims; ++d) copy->rgsabound[d] = psa->rgsabound[d];
  uint64_t count = 0;
  CountElements(psa, count);
  if (count) {
    copy->pvData = std::malloc(count * psa->cbElements);
    if (!copy->pvData) {
      FreeDescriptor(copy);
      return E_OUTOFMEMORY;
    }
    // The elements are fixed-size values, so a byte copy duplicates them completely.
    std::memcpy(copy->pvData, psa->pvData, count * psa->cbElements);
  }
  *ppsaOut = copy;
  return S_OK;
}

UINT SafeArrayGetDim(SAFEARRAY* psa) { return psa ? psa->cDims : 0; }

UINT SafeArrayGetElemsize(SAFEARRAY* psa) { return psa ? psa->cbElements : 0; }

HRESULT SafeArrayGetLBound(SAFEARRAY* psa, UINT nDim, LONG* plLbound) {
  if (!psa || !plLbound) return E_INVALIDARG;
  if (nDim == 0 || nDim > psa->cDims) return DISP_E_BADINDEX;
  *plLbound = psa->rgsabound[psa->cDims - nDim].lLbound;
  return S_OK;
}

HRESULT SafeArrayGetUBound(SAFEARRAY* psa, UINT nDim, LONG* plUbound) {
  if (!psa || !plUbound) return E_INVALIDARG;
  if (nDim == 0 || nDim > psa->cDims) return DISP_E_BADINDEX;
  const SAFEARRAYBOUND& bound = psa->rgsabound[psa->cDims - nDim];
  *plUbound = static_cast<LONG>(static_cast<int64_t>(bound.lLbound) + bound.cElements - 1);
  return S_OK;
}

HRESULT SafeArrayGetVartype(SAFEARRAY* psa, VARTYPE* pvt) {
  if (!psa || !pvt) return E_INVALIDARG;
  *pvt = ArrayVartype(psa);
  return S_OK;
}

#endif  // _WIN32
