#include "host/CDataProxyText.h"

using platform::PropertyInvoker;

std::span<const platform::DispMember> CDataProxyText::Members() {
  static const platform::DispMember kMembers[] = {
      {u"Text", 1, &PropertyInvoker<VT_BSTR, &IDataProxyText::get_Text, &IDataProxyText::put_Text>},
      {u"FontName", 2,
       &PropertyInvoker<VT_BSTR, &IDataProxyText::get_FontName, &IDataProxyText::put_FontName>},
      {u"Bold", 3, &PropertyInvoker<VT_I4, &IDataProxyText::get_Bold, &IDataProxyText::put_Bold>},
      {u"Italic", 4,
       &PropertyInvoker<VT_I4, &IDataProxyText::get_Italic, &IDataProxyText::put_Italic>},
      {u"height", 5,
       &PropertyInvoker<VT_I4, &IDataProxyText::get_height, &IDataProxyText::put_height>},
      {u"Color", 6,
       &PropertyInvoker<VT_I4, &IDataProxyText::get_Color, &IDataProxyText::put_Color>},
      {u"Alpha", 7,
       &PropertyInvoker<VT_I4, &IDataProxyText::get_Alpha, &IDataProxyText::put_Alpha>},
      {u"x", 8, &PropertyInvoker<VT_I4, &IDataProxyText::get_x, &IDataProxyText::put_x>},
      {u"y", 9, &PropertyInvoker<VT_I4, &IDataProxyText::get_y, &IDataProxyText::put_y>},
      {u"Advance", 10,
       &PropertyInvoker<VT_I4, &IDataProxyText::get_Advance, &IDataProxyText::put_Advance>},
      {u"NeedSub", 11,
       &PropertyInvoker<VT_I4, &IDataProxyText::get_NeedSub, &IDataProxyText::put_NeedSub>},
  };
  return kMembers;
}
