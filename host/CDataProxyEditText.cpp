#include "host/CDataProxyEditText.h"

using platform::PropertyInvoker;

std::span<const platform::DispMember> CDataProxyEditText::Members() {
  static const platform::DispMember kMembers[] = {
      {u"Flags", 1,
       &PropertyInvoker<VT_I2, &IDataProxyEditText::get_Flags, &IDataProxyEditText::put_Flags>},
      {u"FontName", 2,
       &PropertyInvoker<VT_BSTR, &IDataProxyEditText::get_FontName,
                        &IDataProxyEditText::put_FontName>},
      {u"FontChars", 3,
       &PropertyInvoker<VT_BSTR, &IDataProxyEditText::get_FontChars,
                        &IDataProxyEditText::put_FontChars>},
      {u"Bold", 4,
       &PropertyInvoker<VT_I4, &IDataProxyEditText::get_Bold, &IDataProxyEditText::put_Bold>},
      {u"Italic", 5,
       &PropertyInvoker<VT_I4, &IDataProxyEditText::get_Italic, &IDataProxyEditText::put_Italic>},
      {u"FontHeight", 6,
       &PropertyInvoker<VT_I4, &IDataProxyEditText::get_FontHeight,
                        &IDataProxyEditText::put_FontHeight>},
      {u"MaxLength", 7,
       &PropertyInvoker<VT_I4, &IDataProxyEditText::get_MaxLength,
                        &IDataProxyEditText::put_MaxLength>},
      {u"Color", 8,
       &PropertyInvoker<VT_I4, &IDataProxyEditText::get_Color, &IDataProxyEditText::put_Color>},
      {u"Align", 9,
       &PropertyInvoker<VT_I4, &IDataProxyEditText::get_Align, &IDataProxyEditText::put_Align>},
      {u"LeftMargin", 10,
       &PropertyInvoker<VT_I4, &IDataProxyEditText::get_LeftMargin,
                        &IDataProxyEditText::put_LeftMargin>},
      {u"RightMargin", 11,
       &PropertyInvoker<VT_I4, &IDataProxyEditText::get_RightMargin,
                        &IDataProxyEditText::put_RightMargin>},
      {u"Indent", 12,
       &PropertyInvoker<VT_I4, &IDataProxyEditText::get_Indent, &IDataProxyEditText::put_Indent>},
      {u"Leading", 13,
       &PropertyInvoker<VT_I4, &IDataProxyEditText::get_Leading, &IDataProxyEditText::put_Leading>},
      {u"VarName", 14,
       &PropertyInvoker<VT_BSTR, &IDataProxyEditText::get_VarName,
                        &IDataProxyEditText::put_VarName>},
      {u"Text", 15,
       &PropertyInvoker<VT_BSTR, &IDataProxyEditText::get_Text, &IDataProxyEditText::put_Text>},
  };
  return kMembers;
}
