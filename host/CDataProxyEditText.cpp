/*
 * Lists the fifteen members of the edit-text proxy for late binding, pairing each name and
 * dispatch id with its getter, setter and variant type. Flags is the only 16-bit member (VT_I2).
 * FontName, FontChars, VarName and Text travel as BSTR, and all the rest as VT_I4. Ids run 1 to 15
 * in the order listed.
 */
#include "host/CDataProxyEditText.h"

using platform::Property;

std::span<const platform::DispMember> CDataProxyEditText::Members() {
  using I = IDataProxyEditText;
  // The table is static, so the span returned below stays valid after the function returns.
  static const platform::DispMember kMembers[] = {
      Property<VT_I2, &I::get_Flags, &I::put_Flags>(u"Flags", 1),
      Property<VT_BSTR, &I::get_FontName, &I::put_FontName>(u"FontName", 2),
      Property<VT_BSTR, &I::get_FontChars, &I::put_FontChars>(u"FontChars", 3),
      Property<VT_I4, &I::get_Bold, &I::put_Bold>(u"Bold", 4),
      Property<VT_I4, &I::get_Italic, &I::put_Italic>(u"Italic", 5),
      Property<VT_I4, &I::get_FontHeight, &I::put_FontHeight>(u"FontHeight", 6),
      Property<VT_I4, &I::get_MaxLength, &I::put_MaxLength>(u"MaxLength", 7),
      Property<VT_I4, &I::get_Color, &I::put_Color>(u"Color", 8),
      Property<VT_I4, &I::get_Align, &I::put_Align>(u"Align", 9),
      Property<VT_I4, &I::get_LeftMargin, &I::put_LeftMargin>(u"LeftMargin", 10),
      Property<VT_I4, &I::get_RightMargin, &I::put_RightMargin>(u"RightMargin", 11),
      Property<VT_I4, &I::get_Indent, &I::put_Indent>(u"Indent", 12),
      Property<VT_I4, &I::get_Leading, &I::put_Leading>(u"Leading", 13),
      Property<VT_BSTR, &I::get_VarName, &I::put_VarName>(u"VarName", 14),
      Property<VT_BSTR, &I::get_Text, &I::put_Text>(u"Text", 15),
  };
  return kMembers;
}
