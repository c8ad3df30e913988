/*
 * Exercises the OLE Automation helpers: BSTR allocation, VARIANT conversion and copying, and
 * SAFEARRAY bounds and locking. Inputs are built as raw VARIANTs, with Make filling the union
 * member that matches the type tag. Results are read back through the Variant and BStr wrappers.
 * Numeric results are checked by converting once more to VT_R8, so each case carries a single
 * double as its expected value.
 */
#include "platform/OleAuto.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/ComPtr.h"

namespace {

using platform::BStr;
using platform::Variant;

TEST(BSTR, lengths_nulls_and_embedded_zeros) {
  EXPECT_EQ(SysAllocString(nullptr), nullptr);
  EXPECT_EQ(SysStringLen(nullptr), 0u);
  SysFreeString(nullptr);

  const char16_t text[] = u"a\0b";
  // SysAllocStringLen copies by count, not up to a zero, so the embedded zero survives and the
  // length is 3 units, or 6 bytes.
  const BStr s = BStr::Attach(SysAllocStringLen(text, 3));
  ASSERT_NE(s.Get(), nullptr);
  EXPECT_EQ(SysStringLen(s.Get()), 3u);
  EXPECT_EQ(SysStringByteLen(s.Get()), 6u);
  EXPECT_EQ(s.Get()[1], 0);
  EXPECT_EQ(s.Get()[3], 0);  // always terminated

  const BStr zeroed = BStr::Attach(SysAllocStringLen(nullptr, 4));
  EXPECT_EQ(std::u16string_view(zeroed.Get(), 4), std::u16string_view(u"\0\0\0\0", 4));
  // At two bytes per unit, this count needs more bytes than 32 bits can express, so the allocation
  // returns null.
  EXPECT_EQ(SysAllocStringLen(nullptr, 0xFFFFFFF0u), nullptr);
}

// Types with no case, such as VT_EMPTY and VT_NULL, get only the type tag set.
VARIANT Make(VARTYPE vt, double value) {
  VARIANT v;
  VariantInit(&v);
  v.vt = vt;
  switch (vt) {
    case VT_I2:
      v.iVal = static_cast<SHORT>(value);
      break;
    case VT_I4:
      v.lVal = static_cast<LONG>(value);
      break;
    case VT_UI1:
      v.bVal = static_cast<BYTE>(value);
      break;
    case VT_BOOL:
      v.boolVal = static_cast<VARIANT_BOOL>(value);
      break;
    case VT_R8:
      v.dblVal = value;
      break;
    default:
      break;
  }
  return v;
}

TEST(VariantChangeType, numbers_and_booleans) {
  const struct {
    VARIANT from;
    VARTYPE to;
    HRESULT hr;
    double expected;
  } cases[] = {
      {Make(VT_I4, 40000), VT_I2, DISP_E_OVERFLOW, 0},
      {Make(VT_I4, -32768), VT_I2, S_OK, -32768},
      {Make(VT_I4, 256), VT_UI1, DISP_E_OVERFLOW, 0},
      {Make(VT_I4, 5), VT_BOOL, S_OK, -1},
      {Make(VT_I4, 0), VT_BOOL, S_OK, 0},
      {Make(VT_BOOL, -1), VT_I4, S_OK, -1},
      {Make(VT_R8, 2.5), VT_I4, S_OK, 2},  // half to even
      {Make(VT_R8, 3.5), VT_I4, S_OK, 4},
      {Make(VT_R8, 3e9), VT_I4, DISP_E_OVERFLOW, 0},
      {Make(VT_I2, -7), VT_R8, S_OK, -7},
      {Make(VT_EMPTY, 0), VT_I4, S_OK, 0},
      {Make(VT_NULL, 0), VT_I4, DISP_E_TYPEMISMATCH, 0},
  };
  for (const auto& c : cases) {
    Variant out;
    EXPECT_EQ(VariantChangeType(out.Ptr(), &c.from, 0, c.to), c.hr) << c.from.vt << "->" << c.to;
    // Failed conversions get no further checks. For the rest, the tag must equal the target, and
    // the round trip through VT_R8 lets a VT_BOOL true compare as -1.
    if (c.hr != S_OK) continue;
    EXPECT_EQ(out->vt, c.to);
    Variant asReal;
    ASSERT_EQ(VariantChangeType(asReal.Ptr(), out.Ptr(), 0, VT_R8), S_OK);
    EXPECT_EQ(asReal->dblVal, c.expected);
  }
}

TEST(VariantChangeType, strings_both_ways) {
  const struct {
    const char16_t* text;
    VARTYPE to;
    HRESULT hr;
    double expected;
  } cases[] = {
      {u" 42 ", VT_I4, S_OK, 42},
      {u"-1.5", VT_I4, S_OK, -2},
      {u"x1", VT_I4, DISP_E_TYPEMISMATCH, 0},
      {u"", VT_I4, DISP_E_TYPEMISMATCH, 0},
      {u"True", VT_BOOL, S_OK, -1},
      {u"false", VT_BOOL, S_OK, 0},
      {u"70000", VT_I2, DISP_E_OVERFLOW, 0},
  };
  for (const auto& c : cases) {
    // The variant borrows text's buffer and is never cleared, so the BStr stays the only owner of
    // the string.
    const BStr text(c.text);
    VARIANT from;
    VariantInit(&from);
    from.vt = VT_BSTR;
    from.bstrVal = text.Get();
    Variant out;
    EXPECT_EQ(VariantChangeType(out.Ptr(), &from, 0, c.to), c.hr);
    if (c.hr == S_OK) {
      Variant real;
      VariantChangeType(real.Ptr(), out.Ptr(), 0, VT_R8);
      EXPECT_EQ(real->dblVal, c.expected);
    }
  }
  VARIANT number = Make(VT_I4, -12);
  Variant text;
  ASSERT_EQ(VariantChangeType(text.Ptr(), &number, 0, VT_BSTR), S_OK);
  EXPECT_EQ(std::u16string_view(text->bstrVal), u"-12");
  VARIANT flag = Make(VT_BOOL, -1);
  // The text variant already holds the earlier result, and this conversion replaces it.
  // VARIANT_ALPHABOOL selects the word form, so -1 becomes True.
  ASSERT_EQ(VariantChangeType(text.Ptr(), &flag, VARIANT_ALPHABOOL, VT_BSTR), S_OK);
  EXPECT_EQ(std::u16string_view(text->bstrVal), u"True");
}

TEST(VariantChangeType, by_reference_sources_and_in_place) {
  LONG value = 7;
  VARIANT ref;
  VariantInit(&ref);
  ref.vt = VT_I4 | VT_BYREF;
  ref.plVal = &value;
  Variant out;
  ASSERT_EQ(VariantChangeType(out.Ptr(), &ref, 0, VT_I2), S_OK);
  EXPECT_EQ(out->iVal, 7);

  // A reference to a variant holding the number is followed once; a reference to a
  // variant that refers to itself is refused instead of followed for ever.
  VARIANT holder;
  VariantInit(&holder);
  holder.vt = VT_BYREF | VT_VARIANT;
  holder.pvarVal = &ref;
  ASSERT_EQ(VariantChangeType(out.Ptr(), &holder, 0, VT_I4), S_OK);
  EXPECT_EQ(out->lVal, 7);
  VARIANT loop;
  VariantInit(&loop);
  loop.vt = VT_BYREF | VT_VARIANT;
  loop.pvarVal = &loop;
  EXPECT_EQ(VariantChangeType(out.Ptr(), &loop, 0, VT_I4), DISP_E_BADVARTYPE);

  // Converting a string in place frees the old one (a leak would show under the sanitizer).
  Variant v;
  v->vt = VT_BSTR;
  v->bstrVal = SysAllocString(u"9");
  // Source and destination are the same variant, so the old string has to be read before the
  // destination is overwritten with the number.
  ASSERT_EQ(VariantChangeType(v.Ptr(), v.Ptr(), 0, VT_I4), S_OK);
  EXPECT_EQ(v->lVal, 9);
}

TEST(VariantCopy, copies_own_their_contents) {
  Variant a;
  a->vt = VT_BSTR;
  a->bstrVal = SysAllocString(u"text");
  Variant b;
  ASSERT_EQ(VariantCopy(b.Ptr(), a.Ptr()), S_OK);
  // Different pointers with equal contents show the copy got its own string instead of sharing
  // a's. The array check below works the same way, and the element size of 1 shows the element
  // type carried over.
  EXPECT_NE(b->bstrVal, a->bstrVal);
  EXPECT_EQ(std::u16string_view(b->bstrVal), u"text");

  Variant array;
  array->vt = VT_ARRAY | VT_UI1;
  array->parray = SafeArrayCreateVector(VT_UI1, 0, 3);
  Variant arrayCopy;
  ASSERT_EQ(VariantCopy(arrayCopy.Ptr(), array.Ptr()), S_OK);
  EXPECT_NE(arrayCopy->parray, array->parray);
  EXPECT_EQ(SafeArrayGetElemsize(arrayCopy->parray), 1u);
}

TEST(SafeArray, bounds_access_and_locking) {
  SAFEARRAY* array = SafeArrayCreateVector(VT_UI1, 0, 5);
  ASSERT_NE(array, nullptr);
  LONG lower = -1;
  LONG upper = -1;
  EXPECT_EQ(SafeArrayGetLBound(array, 1, &lower), S_OK);
  EXPECT_EQ(SafeArrayGetUBound(array, 1, &upper), S_OK);
  EXPECT_EQ(lower, 0);
  EXPECT_EQ(upper, 4);
  EXPECT_EQ(SafeArrayGetUBound(array, 2, &upper), DISP_E_BADINDEX);
  VARTYPE vt = 0;
  EXPECT_EQ(SafeArrayGetVartype(array, &vt), S_OK);
  EXPECT_EQ(vt, VT_UI1);

  void* data = nullptr;
  ASSERT_EQ(SafeArrayAccessData(array, &data), S_OK);
  static_cast<uint8_t*>(data)[4] = 0xAB;
  // While data access is held, the array is locked and destroying it is refused. Each access needs
  // exactly one unaccess, and a second unaccess with no lock outstanding returns E_UNEXPECTED.
  EXPECT_EQ(SafeArrayDestroy(array), DISP_E_ARRAYISLOCKED);
  EXPECT_EQ(SafeArrayUnaccessData(array), S_OK);
  EXPECT_EQ(SafeArrayUnaccessData(array), E_UNEXPECTED);
  EXPECT_EQ(SafeArrayDestroy(array), S_OK);

  // Each bound is {count, lower bound}, and the getters number dimensions from 1. Dimension 2 is
  // therefore bounds[1], with 3 elements starting at -1.
  SAFEARRAYBOUND bounds[2] = {{2, 1}, {3, -1}};
  SAFEARRAY* grid = SafeArrayCreate(VT_I4, 2, bounds);
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ(SafeArrayGetDim(grid), 2u);
  EXPECT_EQ(SafeArrayGetLBound(grid, 2, &lower), S_OK);
  EXPECT_EQ(lower, -1);
  SafeArrayDestroy(grid);

  EXPECT_EQ(SafeArrayCreateVector(VT_BSTR, 0, 1), nullptr);  // not supported here
  SAFEARRAYBOUND huge[2] = {{0x10000, 0}, {0x10000, 0}};
  // There are 65536 × 65536 elements of 8 bytes each, which is 2^35 bytes, beyond 32 bits, so
  // creation returns null.
  EXPECT_EQ(SafeArrayCreate(VT_R8, 2, huge), nullptr);
}

}  // namespace
