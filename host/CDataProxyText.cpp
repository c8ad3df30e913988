/*
 * Late-binding table for the static-text proxy: eleven members with ids 1 to 11 in the order
 * listed. Text and FontName are BSTR. Every other member, Bold, Italic and NeedSub included, is
 * VT_I4, so a late-bound caller sees no boolean on this proxy.
 */
#include "host/CDataProxyText.h"

using platform::Property;

std::span<const platform::DispMember> CDataProxyText::Members() {
  using I = IDataProxyText;
  static const platform::DispMember kMembers[] = {
      Property<VT_BSTR, &I::get_Text, &I::put_Text>(u"Text", 1),
      Property<VT_BSTR, &I::get_FontName, &I::put_FontName>(u"FontName", 2),
      Property<VT_I4, &I::get_Bold, &I::put_Bold>(u"Bold", 3),
      Property<VT_I4, &I::get_Italic, &I::put_Italic>(u"Italic", 4),
      Property<VT_I4, &I::get_height, &I::put_height>(u"height", 5),
      Property<VT_I4, &I::get_Color, &I::put_Color>(u"Color", 6),
      Property<VT_I4, &I::get_Alpha, &I::put_Alpha>(u"Alpha", 7),
      Property<VT_I4, &I::get_x, &I::put_x>(u"x", 8),
      Property<VT_I4, &I::get_y, &I::put_y>(u"y", 9),
      Property<VT_I4, &I::get_Advance, &I::put_Advance>(u"Advance", 10),
      Property<VT_I4, &I::get_NeedSub, &I::put_NeedSub>(u"NeedSub", 11),
  };
  return kMembers;
}
