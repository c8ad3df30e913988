#include "host/CDataProxyString.h"

using platform::PropertyInvoker;

std::span<const platform::DispMember> CDataProxyString::Members() {
  static const platform::DispMember kMembers[] = {
      {u"String", 1,
       &PropertyInvoker<VT_BSTR, &IDataProxyString::get_String, &IDataProxyString::put_String>},
      {u"NeedSub", 2,
       &PropertyInvoker<VT_I4, &IDataProxyString::get_NeedSub, &IDataProxyString::put_NeedSub>},
  };
  return kMembers;
}
